#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Real-input FFT of a power-of-two size N (at least 4) in the half-complex layout:
// element k (0 <= k <= N/2) is the real part of bin k, element N/2 + k
// (1 <= k < N/2) its imaginary part. Neither direction scales, so
// inverse (forward (x)) == N * x.
//
// The transform runs as a complex FFT of N/2 points over the even/odd samples plus
// one split pass. Twiddles come from a cosine table shared by every size up to the
// table's own length; the work area is a caller-owned buffer of N floats, so a
// transform never allocates. The bit-reversal and twiddle tables never change once
// built: a transform made from another (see the second constructor) shares them and
// keeps only its own work area, so that instances at one rate hold them once.
class RealFFT
{
public:
    // cosTable holds cos (2 pi k / tableSize) for k = 0 .. tableSize - 1, with
    // tableSize a power of two not below size. scratch holds at least size floats.
    RealFFT (int size, const float* cosTable, int tableSize, float* scratch);

    // The same transform with its work in another scratch area of at least size
    // floats: it shares other's tables (and other's cosine table, which must outlive
    // it), so that each can run on its own thread.
    RealFFT (const RealFFT& other, float* scratch) noexcept;

    int getSize() const noexcept { return n; }

    // spectrum and signal are separate buffers of N floats (the inverse stages its
    // work in signal before it writes the result there).
    void forward (float* spectrum, const float* signal) const noexcept;
    void inverse (const float* spectrum, float* signal) const noexcept;

    // Fills a table suitable for the constructor.
    static void makeCosTable (float* table, int tableSize);

private:
    // data holds the N/2 complex values in bit-reversed order.
    void complexTransform (float* data, bool inverseDirection) const noexcept;
    float cosAt (int index) const noexcept { return cosTab[index & tableMask]; }
    float sinAt (int index) const noexcept { return cosTab[(index + 3 * (tableMask + 1) / 4) & tableMask]; }

    int n = 0;
    int numBits = 0;
    const float* cosTab = nullptr;
    int tableMask = 0;
    float* work = nullptr;

    struct Tables
    {
        std::vector<uint32_t> bitReversed; // N/2 entries
        std::vector<float> stageCos, stageSin; // every stage's twiddles, N/2 - 1 entries
    };

    std::shared_ptr<const Tables> tables;
};
