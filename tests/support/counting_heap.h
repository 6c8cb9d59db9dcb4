// Counts the heap allocations of the test program's own code (see
// counting_heap.cpp): operator new, malloc, calloc, realloc and _strdup.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

class ImportPatch;

// Every operator new since the start.
extern std::atomic<long> newCalls;

// C-runtime allocations made through the program's imports while it lives;
// operator new is among them, as it takes its blocks from malloc.
class HeapCount {
public:
    HeapCount();
    ~HeapCount();
    HeapCount(const HeapCount &) = delete;
    HeapCount &operator=(const HeapCount &) = delete;

    long allocations() const;
    // Import entries rewritten: 0 means nothing could be counted.
    int hookedImports() const { return static_cast<int>(patches_.size()); }
    // A malloc made in another file of the program, to show the count sees one.
    static void *mallocForTest(size_t size);

private:
    std::vector<std::unique_ptr<ImportPatch>> patches_;
    long start_ = 0;
};
