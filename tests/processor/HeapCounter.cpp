/*
 * Replaces the program's C allocation functions and the C++ new and delete operators so that
 * allocations can be counted while a HeapCounter lives. Each allocating replacement goes through
 * note() and then to glibc's own __libc_ entry points, which do not lead back here. Releases are
 * passed on uncounted. Flag and count belong to the thread, so a counter sees only the work of the
 * thread that created it.
 */
#include "HeapCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// Declared by hand; these names tie the file to glibc.
extern "C"
{
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace
{
// Thread-local, so that allocations of other threads (the framework's, the test runner's)
// do not count; plain data, so that reading it never allocates.
thread_local bool counting = false;
thread_local long allocations = 0;

void note()
{
    if (counting)
        ++allocations;
}
} // namespace

// The count is shared by all counters of a thread: a second one would zero it, and its end would
// stop counting for both.
HeapCounter::HeapCounter()
{
    allocations = 0;
    counting = true;
}

HeapCounter::~HeapCounter() { counting = false; }

long HeapCounter::count() const { return allocations; }

extern "C"
{
void* malloc(std::size_t size)
{
    note();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    note();
    return __libc_calloc(count, size);
}

// Counts once per call, even when the block stays in place or shrinks.
void* realloc(void* pointer, std::size_t size)
{
    note();
    return __libc_realloc(pointer, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign(alignment, size);
}

// Reports failure by its return value and leaves *out untouched then.
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    note();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return 12;  // ENOMEM
    *out = p;
    return 0;
}

void free(void* pointer) { __libc_free(pointer); }
}

void* operator new(std::size_t size)
{
    // Counted before the attempt, so a failed allocation counts too. Calling __libc_malloc and not
    // malloc keeps it at one.
    note();
    // new must return a non-null pointer even for size 0, hence the 1.
    if (void* p = __libc_malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Not counted here, because the operator it forwards to does so.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    note();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    note();
    if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }

// All the forms of delete end in __libc_free, which takes plain and aligned blocks alike and needs
// neither size nor alignment.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
