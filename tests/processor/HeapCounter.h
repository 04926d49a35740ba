#pragma once

// Counts the heap allocations this thread makes while a HeapCounter is alive. The test binary
// that links HeapCounter.cpp replaces malloc, calloc, realloc, the aligned allocators and the
// global operator new for the whole process, the plug-in's code included.
class HeapCounter
{
public:
    HeapCounter();
    ~HeapCounter();
    HeapCounter(const HeapCounter&) = delete;
    HeapCounter& operator=(const HeapCounter&) = delete;

    long count() const;
};
