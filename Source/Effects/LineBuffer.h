#pragma once

#include <cstddef>

// The zeroed storage of an effect's delay line, every page of it in memory before
// the first block (the audio thread never takes a page fault on it).
//
// Large lines (the echo's, and every line at a host's extreme rate) come straight
// from the system, in 2 MB pages where it has them: the system hands them out
// zeroed, so nothing is written twice, and one fault maps 2 MB instead of 4 kB, for
// the same memory. Small lines come from the heap.
class LineBuffer
{
public:
    LineBuffer() = default;
    ~LineBuffer() { release(); }

    LineBuffer (LineBuffer&& other) noexcept;
    LineBuffer& operator= (LineBuffer&& other) noexcept;
    LineBuffer (const LineBuffer&) = delete;
    LineBuffer& operator= (const LineBuffer&) = delete;

    // Replaces the storage with `count` zeros (none for 0). Allocates: never on the
    // audio thread. Throws std::bad_alloc when the system has no room.
    void allocate (std::size_t count);
    void release() noexcept;

    float* data() noexcept { return samples; }
    const float* data() const noexcept { return samples; }
    std::size_t size() const noexcept { return count; }
    float* begin() noexcept { return samples; }
    float* end() noexcept { return samples + count; }

private:
    float* samples = nullptr;
    std::size_t count = 0;
    void* mapping = nullptr;      // the whole mapping, for large lines
    std::size_t mappedBytes = 0;
};
