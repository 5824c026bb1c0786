// Replaces every form of new and delete together, so the pairs stay matched under
// AddressSanitizer, and counts the allocations.
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Relaxed ordering is enough because the count is only a tally that is read before and after; no
// other data is published through it.
static std::atomic<long> Allocations{0};

static void* CountedAlloc(size_t n) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte, so a null result means only that memory ran
    // out, which the throwing forms turn into bad_alloc.
    return std::malloc(n ? n : 1);
}

long AllocationCount() { return Allocations.load(); }

void* operator new(size_t n) {
    if (void* p = CountedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    if (void* p = CountedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
// Every delete form frees with free to match the malloc in CountedAlloc, including the sized and
// nothrow forms; deletes are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
