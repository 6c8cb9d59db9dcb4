// The test program's operator new, counted, so that a test can tell whether
// a call took memory from the heap.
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
