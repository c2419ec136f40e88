/*
 * Replaces the global operator new and delete so that a test can ask how many heap allocations its
 * own thread made. The throwing and nothrow forms defined here go through allocate or
 * allocateAligned, which raise a thread-local total while countingDepth is above zero. An
 * AllocationCounter raises that depth, remembers the total at its start and reports the
 * difference. The total is never reset, so nested counters each see their own span.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    // A depth and not a flag: closing an inner counter must not stop an outer one.
    thread_local int countingDepth = 0;
    thread_local std::size_t allocations = 0;

    [[maybe_unused]] void* allocate (std::size_t size)
    {
        if (countingDepth > 0)
            ++allocations;

        // malloc may answer a zero size with null, which would look like a failure here, so one
        // byte is asked for.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    [[maybe_unused]] void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (countingDepth > 0)
            ++allocations;

        const auto a = static_cast<std::size_t> (alignment);
        // Rounds up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at 16
        // become 35 / 16 * 16 = 32.
        const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
        if (void* p = std::aligned_alloc (a, rounded))
            return p;
        throw std::bad_alloc();
    }
}

AllocationCounter::AllocationCounter() noexcept : start (allocations) { ++countingDepth; }
AllocationCounter::~AllocationCounter() { --countingDepth; }
std::size_t AllocationCounter::count() const noexcept { return allocations - start; }

// ThreadSanitizer's runtime defines the global allocation operators itself, and
// a second definition does not link: under it nothing is counted (the other builds
// count, ThreadSanitizer looks for races).
#if defined(__SANITIZE_THREAD__)
 #define TVX_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define TVX_COUNTS_ALLOCATIONS 0
 #endif
#endif
#ifndef TVX_COUNTS_ALLOCATIONS
 #define TVX_COUNTS_ALLOCATIONS 1
#endif

#if TVX_COUNTS_ALLOCATIONS
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // A nothrow form must report failure as null, so the bad_alloc from allocate stops here.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif
