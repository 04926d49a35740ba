#pragma once

// A case that may take its process down runs in a child process that starts the test binary
// afresh and runs the test up to the case (the threadsafe death-test style, set in Main.cpp):
// a crash fails that case alone, with the child's output, and the suite goes on. The child
// exits 0 when the case returns true; it says on its error output why it did not.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define OVRA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRA_ASAN 1
#endif
#endif

namespace survival
{
// A host whose plug-in asks for gigabytes must not take the machine's memory with it: the child
// may reserve 6 GiB of address space at most, and an allocation beyond fails there. (The address
// sanitizer reserves terabytes of shadow memory, so under it the binary's allocator refuses
// single allocations over 4 GiB instead: see Main.cpp.)
inline void limitMemory()
{
#if !defined(OVRA_ASAN)
    const rlimit limit { 6ull << 30, 6ull << 30 };
    setrlimit(RLIMIT_AS, &limit);
#endif
}
} // namespace survival

#define OVRA_EXPECT_SURVIVES(check)                                                                \
    EXPECT_EXIT(                                                                                   \
        {                                                                                          \
            survival::limitMemory();                                                               \
            const bool ok = (check);                                                               \
            std::fflush(nullptr);                                                                  \
            std::_Exit(ok ? 0 : 1);                                                                \
        },                                                                                         \
        testing::ExitedWithCode(0), "")
