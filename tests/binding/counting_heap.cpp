// The test program's heap use, counted, so that a test can tell whether a call
// took memory from the heap: operator new, and every C-runtime allocation the
// program's code makes (the binding's string copies are malloc blocks). The
// C runtime is msvcrt.dll, reached through the program's import table; while
// a HeapCount lives, the table's entries for the allocation functions point at
// counting stand-ins, so whatever code of this program allocates is seen.
#include "counting_heap.h"

#include "import_hook.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

std::atomic<long> newCalls{0};

void* operator new(std::size_t size) {
    ++newCalls;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::atomic<long> heapAllocations{0};

using Malloc = void*(__cdecl*)(size_t);
using Calloc = void*(__cdecl*)(size_t, size_t);
using Realloc = void*(__cdecl*)(void*, size_t);
using Strdup = char*(__cdecl*)(const char*);
Malloc realMalloc;
Calloc realCalloc;
Realloc realRealloc;
Strdup realStrdup;

void* __cdecl countingMalloc(size_t n) { ++heapAllocations; return realMalloc(n); }
void* __cdecl countingCalloc(size_t n, size_t m) { ++heapAllocations; return realCalloc(n, m); }
void* __cdecl countingRealloc(void* p, size_t n) { ++heapAllocations; return realRealloc(p, n); }
char* __cdecl countingStrdup(const char* s) { ++heapAllocations; return realStrdup(s); }

struct Hook {
    const char* name;
    void* standIn;
    void** real;
};
const Hook hooks[] = {
    {"malloc", reinterpret_cast<void*>(&countingMalloc), reinterpret_cast<void**>(&realMalloc)},
    {"calloc", reinterpret_cast<void*>(&countingCalloc), reinterpret_cast<void**>(&realCalloc)},
    {"realloc", reinterpret_cast<void*>(&countingRealloc), reinterpret_cast<void**>(&realRealloc)},
    {"_strdup", reinterpret_cast<void*>(&countingStrdup), reinterpret_cast<void**>(&realStrdup)},
};

int installHooks() {
    int hooked = 0;
    for (const Hook& h : hooks) {
        if (void* real = import_hook::replace("msvcrt.dll", h.name, h.standIn)) {
            if (real != h.standIn) *h.real = real;  // not our own from an earlier count
            ++hooked;
        }
    }
    return hooked;
}

void removeHooks() {
    for (const Hook& h : hooks)
        if (*h.real) import_hook::replace("msvcrt.dll", h.name, *h.real);
}

}  // namespace

HeapCount::HeapCount() : hookedImports_(installHooks()), start_(heapAllocations.load()) {}

HeapCount::~HeapCount() { removeHooks(); }

long HeapCount::allocations() const { return heapAllocations.load() - start_; }

void* HeapCount::mallocForTest(size_t size) { return std::malloc(size); }
