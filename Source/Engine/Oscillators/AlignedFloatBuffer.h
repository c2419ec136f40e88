/*
 * Owns one heap array of floats as a raw pointer and a length that change together. The
 * destructor, release and allocate all free through the same path, which ends in the empty state:
 * null and 0.
 */
#pragma once

#include <cstddef>
#include <cstring>
#include <new>

// A zero-initialised float array on a 16-byte boundary, for the vectorised audio
// loops. Allocated only from prepare paths, never while rendering.
class AlignedFloatBuffer
{
public:
    AlignedFloatBuffer() noexcept = default;
    ~AlignedFloatBuffer() { release(); }

    // Copying is off because two owners would free the same array.
    AlignedFloatBuffer (const AlignedFloatBuffer&) = delete;
    AlignedFloatBuffer& operator= (const AlignedFloatBuffer&) = delete;

    void allocate (std::size_t numFloats)
    {
        // Released first, so a request for 0 floats, or an allocation that throws, leaves the
        // buffer empty.
        release();
        if (numFloats == 0)
            return;

        data = static_cast<float*> (::operator new (numFloats * sizeof (float), std::align_val_t (alignment)));
        size = numFloats;
        std::memset (data, 0, numFloats * sizeof (float));
    }

    void release() noexcept
    {
        // Memory from the aligned new must go back through the aligned delete, with the same
        // alignment.
        if (data != nullptr)
            ::operator delete (data, std::align_val_t (alignment));
        data = nullptr;
        size = 0;
    }

    void clear() noexcept
    {
        if (data != nullptr)
            std::memset (data, 0, size * sizeof (float));
    }

    float* get() noexcept { return data; }
    const float* get() const noexcept { return data; }
    std::size_t getSize() const noexcept { return size; }
    bool isAllocated() const noexcept { return data != nullptr; }

    static constexpr std::size_t alignment = 16;

private:
    float* data = nullptr;
    std::size_t size = 0;
};
