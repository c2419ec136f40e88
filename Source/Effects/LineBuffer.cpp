#include "Effects/LineBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace
{
    constexpr std::size_t hugePage = std::size_t { 2 } << 20;

    // Writing one value per page maps the page now rather than on the first block.
    void touchPages (void* start, std::size_t bytes) noexcept
    {
        const auto page = (std::size_t) std::max (4096L, sysconf (_SC_PAGESIZE));
        auto* p = static_cast<volatile char*> (start);
        for (std::size_t i = 0; i < bytes; i += page)
            p[i] = 0;
    }
}

LineBuffer::LineBuffer (LineBuffer&& other) noexcept
    : samples (std::exchange (other.samples, nullptr)),
      count (std::exchange (other.count, 0)),
      mapping (std::exchange (other.mapping, nullptr)),
      mappedBytes (std::exchange (other.mappedBytes, 0))
{
}

LineBuffer& LineBuffer::operator= (LineBuffer&& other) noexcept
{
    if (this != &other)
    {
        release();
        samples = std::exchange (other.samples, nullptr);
        count = std::exchange (other.count, 0);
        mapping = std::exchange (other.mapping, nullptr);
        mappedBytes = std::exchange (other.mappedBytes, 0);
    }
    return *this;
}

void LineBuffer::allocate (std::size_t newCount)
{
    release();

    if (newCount == 0)
        return;

    const std::size_t bytes = newCount * sizeof (float);

    if (bytes >= hugePage)
    {
        // One huge page of slack, so that the line can start on a 2 MB boundary
        // (never written, so never in memory).
        const std::size_t total = bytes + hugePage;
        void* m = mmap (nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

        if (m != MAP_FAILED)
        {
            const auto base = reinterpret_cast<std::uintptr_t> (m);
            const auto aligned = (base + hugePage - 1) & ~(std::uintptr_t) (hugePage - 1);
            void* start = reinterpret_cast<void*> (aligned);
            // Whole huge pages for all but the line's last part, which takes small
            // pages: the line costs its own size, not the next 2 MB above it. Where
            // the system has no huge pages this changes nothing.
            madvise (start, bytes / hugePage * hugePage, MADV_HUGEPAGE);
            touchPages (start, bytes);

            mapping = m;
            mappedBytes = total;
            samples = static_cast<float*> (start);
            count = newCount;
            return;
        }
    }

    // calloc leaves fresh pages from the system unwritten; touching them maps them.
    samples = static_cast<float*> (std::calloc (newCount, sizeof (float)));
    if (samples == nullptr)
        throw std::bad_alloc();

    touchPages (samples, bytes);
    count = newCount;
}

void LineBuffer::release() noexcept
{
    if (mapping != nullptr)
        munmap (mapping, mappedBytes);
    else
        std::free (samples);

    samples = nullptr;
    count = 0;
    mapping = nullptr;
    mappedBytes = 0;
}
