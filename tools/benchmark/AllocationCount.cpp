#include "AllocationCount.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>

#include <execinfo.h>
#include <link.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define TVX_BENCH_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TVX_BENCH_SANITIZED 1
#endif

namespace
{
    // Plain integers in the executable's own thread-local block: reading them
    // never allocates, which matters inside malloc itself.
    thread_local int countingDepth = 0;
    thread_local std::size_t allocations = 0;

}

// A place to set a debugger breakpoint: called for every counted allocation, so
// `break tvx_counted_allocation` in gdb stops with the offending stack.
extern "C" __attribute__ ((noinline)) void tvx_counted_allocation() noexcept
{
    asm volatile ("");
}

namespace
{
    // The address ranges of the object that counting is restricted to (its loaded
    // segments), written before any counting scope opens; no ranges count all. A
    // frame is tested against them directly: asking dladdr for every frame of every
    // host-side allocation cost the timed loop a few per cent.
    struct AddressRange { std::uintptr_t begin = 0, end = 0; };
    constexpr int maxRanges = 16;
    AddressRange moduleRanges[maxRanges];
    std::atomic<int> numModuleRanges { 0 };
    thread_local bool inside = false;

    bool stackReachesModule (int numRanges) noexcept
    {
        void* frames[96];
        const int n = backtrace (frames, 96);
        for (int i = 0; i < n; ++i)
        {
            const auto address = (std::uintptr_t) frames[i];
            for (int r = 0; r < numRanges; ++r)
                if (address >= moduleRanges[r].begin && address < moduleRanges[r].end)
                    return true;
        }
        return false;
    }

    inline void noteAllocation() noexcept
    {
        if (countingDepth <= 0 || inside)
            return;

        inside = true;
        const int numRanges = numModuleRanges.load (std::memory_order_acquire);
        if (numRanges == 0 || stackReachesModule (numRanges))
        {
            ++allocations;
            tvx_counted_allocation();
        }
        inside = false;
    }
}

namespace
{
    // The path with every link resolved, or as given when it does not exist.
    std::string resolvedPath (const char* path)
    {
        if (path == nullptr || *path == 0)
            return {};
        char resolved[PATH_MAX];
        return realpath (path, resolved) != nullptr ? std::string (resolved) : std::string (path);
    }
}

namespace tvxbench
{
ScopedAllocationCount::ScopedAllocationCount() noexcept : start (allocations) { ++countingDepth; }
ScopedAllocationCount::~ScopedAllocationCount() { --countingDepth; }
std::size_t ScopedAllocationCount::count() const noexcept { return allocations - start; }

bool countOnlyWithin (const char* pathPrefix)
{
    // backtrace() loads the unwinder on its first call: do that here, not
    // inside a counted allocation.
    void* frames[4];
    backtrace (frames, 4);

    // Both sides are compared with their links resolved: a host may load a bundle
    // through a link to it (the LV2 loader here searches a folder holding only a
    // link to the bundle), and the loader then names the object by the link's path.
    struct Search { std::string prefix; int numRanges = 0; } search { resolvedPath (pathPrefix), 0 };
    numModuleRanges.store (0);
    if (! search.prefix.empty())
    {
        dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
        {
            auto& s = *static_cast<Search*> (data);
            const auto name = resolvedPath (info->dlpi_name);
            if (name.empty() || name.compare (0, s.prefix.size(), s.prefix) != 0)
                return 0;

            for (int h = 0; h < (int) info->dlpi_phnum && s.numRanges < maxRanges; ++h)
            {
                const auto& segment = info->dlpi_phdr[h];
                if (segment.p_type != PT_LOAD)
                    continue;
                const auto begin = (std::uintptr_t) info->dlpi_addr + (std::uintptr_t) segment.p_vaddr;
                moduleRanges[s.numRanges++] = { begin, begin + (std::uintptr_t) segment.p_memsz };
            }
            return 1;
        }, &search);
    }
    numModuleRanges.store (search.numRanges, std::memory_order_release);
    return search.numRanges != 0;
}

bool allocationCountIsAvailable() noexcept
{
#if TVX_BENCH_SANITIZED
    return false;
#else
    return true;
#endif
}
}

#if ! TVX_BENCH_SANITIZED
// glibc allows a program to replace malloc and its family; these forward to
// glibc's own allocator after counting. The executable exports them (see the
// CMake target), so a plug-in loaded later binds to them as well.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer) { __libc_free (pointer); }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        noteAllocation();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr && size != 0)
            return ENOMEM;
        *result = p;
        return 0;
    }
}
#endif
