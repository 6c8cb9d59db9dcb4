// The test program's heap use, counted, so that a test can tell whether a call
// took memory from the heap: operator new, and every C-runtime allocation the
// program's code makes (the binding's string copies are malloc blocks). The
// C runtime is msvcrt.dll, reached through the program's import table; while
// a HeapCount lives, the table's entries for the allocation functions point at
// counting stand-ins, so whatever code of this program allocates is seen.
#include "counting_heap.h"

#include "import_patch.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

std::atomic<long> newCalls{0};

void *operator new(std::size_t size) {
    ++newCalls;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}

namespace {

std::atomic<long> heapAllocations{0};

using Malloc = void *(__cdecl *)(size_t);
using Calloc = void *(__cdecl *)(size_t, size_t);
using Realloc = void *(__cdecl *)(void *, size_t);
using Strdup = char *(__cdecl *)(const char *);
Malloc realMalloc;
Calloc realCalloc;
Realloc realRealloc;
Strdup realStrdup;

void *__cdecl countingMalloc(size_t n) {
    ++heapAllocations;
    return realMalloc(n);
}
void *__cdecl countingCalloc(size_t n, size_t m) {
    ++heapAllocations;
    return realCalloc(n, m);
}
void *__cdecl countingRealloc(void *p, size_t n) {
    ++heapAllocations;
    return realRealloc(p, n);
}
char *__cdecl countingStrdup(const char *s) {
    ++heapAllocations;
    return realStrdup(s);
}

struct Hook {
    const char *name;
    void *standIn;
    void **real;
};
const Hook hooks[] = {
    {"malloc", reinterpret_cast<void *>(&countingMalloc), reinterpret_cast<void **>(&realMalloc)},
    {"calloc", reinterpret_cast<void *>(&countingCalloc), reinterpret_cast<void **>(&realCalloc)},
    {"realloc", reinterpret_cast<void *>(&countingRealloc),
     reinterpret_cast<void **>(&realRealloc)},
    {"_strdup", reinterpret_cast<void *>(&countingStrdup), reinterpret_cast<void **>(&realStrdup)},
};

}  // namespace

HeapCount::HeapCount() {
    HMODULE runtime = GetModuleHandleA("msvcrt.dll");
    for (const Hook &h : hooks) {
        // The stand-in passes calls on, so its target is set before any call
        // can reach it (making the next patch allocates).
        void *real = runtime ? reinterpret_cast<void *>(GetProcAddress(runtime, h.name)) : nullptr;
        if (!real)
            continue;
        *h.real = real;
        try {
            patches_.push_back(std::make_unique<ImportPatch>("msvcrt.dll", h.name, h.standIn));
        } catch (const std::runtime_error &) {
            // The program imports no such function: nothing of it to count.
        }
    }
    start_ = heapAllocations.load();
}

HeapCount::~HeapCount() = default;

long HeapCount::allocations() const {
    return heapAllocations.load() - start_;
}

void *HeapCount::mallocForTest(size_t size) {
    return std::malloc(size);
}
