#pragma once

#include <cstddef>

// Counts heap allocations (malloc and everything built on it, operator new
// included) made on the calling thread while a scope is open. The benchmark
// replaces the C library's allocator entry points, so allocations made inside a
// loaded plug-in count too. Under a sanitizer, which owns the allocator itself,
// nothing is replaced and isAvailable() is false.
namespace tvxbench
{
    class ScopedAllocationCount
    {
    public:
        ScopedAllocationCount() noexcept;
        ~ScopedAllocationCount();

        // Allocations so far inside this scope on this thread.
        std::size_t count() const noexcept;

        ScopedAllocationCount (const ScopedAllocationCount&) = delete;
        ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    private:
        std::size_t start;
    };

    bool allocationCountIsAvailable() noexcept;

    // Restricts counting to allocations with a frame of the shared object whose
    // file path starts with `pathPrefix` on the stack (a plug-in bundle's folder),
    // so the hosting code's own allocations are not blamed on the plug-in. An
    // empty prefix, or one that matches no loaded object, counts every allocation.
    // Returns true when such an object is loaded.
    bool countOnlyWithin (const char* pathPrefix);
}
