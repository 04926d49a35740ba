#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property is a finding: report it and stop, so the fuzzer keeps the input.
inline void fuzzCheck(bool holds, const char* what)
{
    if (!holds)
    {
        std::fprintf(stderr, "property violated: %s\n", what);
        std::abort();
    }
}
