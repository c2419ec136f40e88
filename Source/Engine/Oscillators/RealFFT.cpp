#include "RealFFT.h"

#include "Engine/Kernels/KernelLevel.h"

#include <algorithm>
#include <cmath>
#include <utility>

RealFFT::RealFFT (int size, const float* cosTable, int tableSize, float* scratch)
    : n (size), cosTab (cosTable), tableMask (tableSize - 1), work (scratch)
{
    while ((1 << numBits) < n)
        ++numBits;

    auto built = std::make_shared<Tables>();
    auto& bitReversed = built->bitReversed;
    auto& stageCos = built->stageCos;
    auto& stageSin = built->stageSin;

    const int m = n / 2;
    const int mBits = numBits - 1;
    bitReversed.resize ((size_t) m);

    for (int i = 0; i < m; ++i)
    {
        uint32_t r = 0;
        for (int b = 0; b < mBits; ++b)
            if ((i >> b) & 1)
                r |= 1u << (mBits - 1 - b);
        bitReversed[(size_t) i] = r;
    }

    // Every stage's twiddles, in the order its butterflies use them: the stage whose
    // butterflies are `half` apart keeps its `half` values from index half - 1.
    stageCos.resize ((size_t) std::max (1, m - 1));
    stageSin.resize ((size_t) std::max (1, m - 1));

    for (int span = 2; span <= m; span <<= 1)
    {
        const int half = span / 2;
        const int step = (tableMask + 1) / span;
        for (int j = 0; j < half; ++j)
        {
            stageCos[(size_t) (half - 1 + j)] = cosAt (j * step);
            stageSin[(size_t) (half - 1 + j)] = sinAt (j * step);
        }
    }

    tables = std::move (built);
}

RealFFT::RealFFT (const RealFFT& other, float* scratch) noexcept
    : n (other.n), numBits (other.numBits), cosTab (other.cosTab), tableMask (other.tableMask),
      work (scratch), tables (other.tables)
{
}

void RealFFT::makeCosTable (float* table, int tableSize)
{
    const double twoPi = 6.283185307179586476925286766559;
    for (int k = 0; k < tableSize; ++k)
        table[k] = (float) std::cos (twoPi * k / tableSize);
}

namespace
{
    // One stage's butterflies, block by block, each block's butterflies in memory
    // order. The butterflies of a stage are independent and each does the same
    // operations whatever the order they run in, so the result is the same, bit for
    // bit, as when they run twiddle by twiddle across the blocks; walking the memory
    // in order is what makes the large sizes fast.
    template <bool inverseDirection>
    void runStage (float* data, int m, int half, const float* cosines, const float* sines) noexcept
    {
        for (int start = 0; start < m; start += 2 * half)
        {
            float* a = data + 2 * start;
            float* b = a + 2 * half;

            for (int j = 0; j < half; ++j)
            {
                const float wr = cosines[j];
                const float wi = inverseDirection ? sines[j] : -sines[j];
                const float br = b[2 * j], bi = b[2 * j + 1];
                const float tr = br * wr - bi * wi;
                const float ti = br * wi + bi * wr;
                b[2 * j] = a[2 * j] - tr;
                b[2 * j + 1] = a[2 * j + 1] - ti;
                a[2 * j] += tr;
                a[2 * j + 1] += ti;
            }
        }
    }
}

// The same stages and the split passes in registers (RealFFTKernels.inl), for the
// AVX2 and AVX-512 levels; below them the plain loops run.
#define TVX_KERNEL_BODY "Engine/Oscillators/RealFFTKernels.inl"
#include "Engine/Kernels/KernelForms.inl"

namespace
{
    // The widest form that fits a stage: butterflies `half` apart come in runs of
    // `half` complex values, and a short stage's register holds whole blocks.
    template <bool inverseDirection>
    void runStageOfLevel (KernelLevel::Level level, float* data, int m, int half, const float* cosines, const float* sines) noexcept
    {
        constexpr int complexPerAvx512 = avx512Form::Lanes::width / 2, complexPerAvx2 = avx2Form::Lanes::width / 2;

        if (level >= KernelLevel::avx512 && m >= complexPerAvx512)
            return half >= complexPerAvx512 ? avx512Form::runStage<inverseDirection> (data, m, half, cosines, sines)
                                            : avx512Form::runShortStage<inverseDirection> (data, m, half, cosines, sines);

        if (level >= KernelLevel::avx2 && m >= complexPerAvx2)
            return half >= complexPerAvx2 ? avx2Form::runStage<inverseDirection> (data, m, half, cosines, sines)
                                          : avx2Form::runShortStage<inverseDirection> (data, m, half, cosines, sines);

        runStage<inverseDirection> (data, m, half, cosines, sines);
    }

    // The last bin the AVX-512 form's split passes take, whole registers from bin 1
    // on and below m; 0 where that form does not run (or m is not above a register).
    constexpr int splitWidth = avx512Form::Lanes::width;

    int lastWideSplitBin (int m) noexcept
    {
        return KernelLevel::current() >= KernelLevel::avx512 && m > splitWidth ? splitWidth * ((m - 1) / splitWidth) : 0;
    }
}

void RealFFT::complexTransform (float* data, bool inverseDirection) const noexcept
{
    const int m = n / 2;
    const auto level = KernelLevel::current();

    for (int half = 1; half < m; half <<= 1)
    {
        const float* cosines = tables->stageCos.data() + (half - 1);
        const float* sines = tables->stageSin.data() + (half - 1);

        if (inverseDirection)
            runStageOfLevel<true> (level, data, m, half, cosines, sines);
        else
            runStageOfLevel<false> (level, data, m, half, cosines, sines);
    }
}

void RealFFT::forward (float* spectrum, const float* signal) const noexcept
{
    const int m = n / 2;
    const int step = (tableMask + 1) / n;

    // Into bit-reversed order on the way in: one pass of moves reading from the
    // reversed places, where swapping in place took a branch per element that the
    // processor could not predict (and scattered writes cost more than scattered
    // reads).
    const uint32_t* const reversed = tables->bitReversed.data();
    for (int i = 0; i < m; ++i)
    {
        const auto j = (size_t) reversed[i];
        work[2 * i] = signal[2 * j];
        work[2 * i + 1] = signal[2 * j + 1];
    }

    complexTransform (work, false);

    auto split = [&] (int k)
    {
        // Z[k] and conj (Z[m - k]), indices taken modulo m
        const int ka = k & (m - 1), kb = (m - k) & (m - 1);
        const float ar = work[2 * ka], ai = work[2 * ka + 1];
        const float br = work[2 * kb], bi = -work[2 * kb + 1];

        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        const float or_ = 0.5f * (ai - bi), oi = -0.5f * (ar - br);

        const float c = cosAt (k * step), s = -sinAt (k * step);
        spectrum[k] = er + c * or_ - s * oi;
        if (k > 0 && k < m)
            spectrum[m + k] = ei + c * oi + s * or_;
    };

    int k = 0;
    if (const int last = lastWideSplitBin (m); last > 0)
    {
        split (0);
        avx512Form::splitForward (work, spectrum, m, last, { cosTab, tableMask, step });
        k = last + 1;
    }

    for (; k <= m; ++k)
        split (k);
}

void RealFFT::inverse (const float* spectrum, float* signal) const noexcept
{
    const int m = n / 2;
    const int step = (tableMask + 1) / n;

    auto imag = [spectrum, m] (int bin) { return (bin > 0 && bin < m) ? spectrum[m + bin] : 0.0f; };

    // The complex values are staged in signal in bin order, then read into work in
    // bit-reversed order (see forward).
    auto split = [&] (int k)
    {
        const float xr = spectrum[k], xi = imag (k);
        const float yr = spectrum[m - k], yi = -imag (m - k); // conj (X[m - k])

        const float er = xr + yr, ei = xi + yi;
        const float dr = xr - yr, di = xi - yi;
        const float c = cosAt (k * step), s = sinAt (k * step);
        const float or_ = dr * c - di * s;
        const float oi = dr * s + di * c;

        signal[2 * k] = er - oi;
        signal[2 * k + 1] = ei + or_;
    };

    int k = 0;
    if (const int last = lastWideSplitBin (m); last > 0)
    {
        split (0);
        avx512Form::splitInverse (spectrum, signal, m, last, { cosTab, tableMask, step });
        k = last + 1;
    }

    for (; k < m; ++k)
        split (k);

    const uint32_t* const reversed = tables->bitReversed.data();
    for (int i = 0; i < m; ++i)
    {
        const auto j = (size_t) reversed[i];
        work[2 * i] = signal[2 * j];
        work[2 * i + 1] = signal[2 * j + 1];
    }

    complexTransform (work, true);

    for (int i = 0; i < n; ++i)
        signal[i] = work[i];
}
