#include "RealFFT.h"

#include "Engine/Kernels/KernelLevel.h"
#include "Engine/Kernels/KernelTarget.h"

#include <algorithm>
#include <cmath>
#include <utility>

RealFFT::RealFFT (int size, const float* cosTable, int tableSize, float* scratch)
    : n (size), cosTab (cosTable), tableMask (tableSize - 1), work (scratch)
{
    while ((1 << numBits) < n)
        ++numBits;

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

// The same stages in registers, for stages whose butterflies come in runs of at
// least a register's worth of complex values. A butterfly computes exactly what the
// plain loop computes: tr = br wr - bi wi, ti = bi wr + br wi (the plain loop's sum
// with its terms swapped, which is the same float), then a - t and a + t.
#if TVX_KERNELS_AVX2
TVX_KERNELS_AVX2_BEGIN
namespace
{
    template <bool inverseDirection>
    void runStageAvx2 (float* data, int m, int half, const float* cosines, const float* sines) noexcept
    {
        const __m256 signOfSine = _mm256_set1_ps (inverseDirection ? 0.0f : -0.0f);

        for (int start = 0; start < m; start += 2 * half)
        {
            float* a = data + 2 * start;
            float* b = a + 2 * half;

            for (int j = 0; j < half; j += 4)
            {
                const __m128 c = _mm_loadu_ps (cosines + j), sn = _mm_loadu_ps (sines + j);
                const __m256 wr = _mm256_set_m128 (_mm_unpackhi_ps (c, c), _mm_unpacklo_ps (c, c));
                const __m256 wi = _mm256_xor_ps (_mm256_set_m128 (_mm_unpackhi_ps (sn, sn), _mm_unpacklo_ps (sn, sn)),
                                                 signOfSine);
                const __m256 bv = _mm256_loadu_ps (b + 2 * j);
                const __m256 x = _mm256_mul_ps (bv, wr);
                const __m256 y = _mm256_mul_ps (_mm256_permute_ps (bv, 0xb1), wi);
                const __m256 t = _mm256_addsub_ps (x, y);
                const __m256 av = _mm256_loadu_ps (a + 2 * j);
                _mm256_storeu_ps (b + 2 * j, _mm256_sub_ps (av, t));
                _mm256_storeu_ps (a + 2 * j, _mm256_add_ps (av, t));
            }
        }
    }

    // A stage whose butterfly blocks are shorter than a register (half 1 or 2): each
    // register holds whole blocks; every lane takes its a and its b by a permute.
    template <bool inverseDirection>
    void runShortStageAvx2 (float* data, int m, int half, const float* cosines, const float* sines) noexcept
    {
        alignas (32) int aIndex[8], bIndex[8];
        alignas (32) float wr[8], wi[8], bLanes[8];

        for (int f = 0; f < 8; ++f)
        {
            const int c = f / 2, p = c % (2 * half), j = p % half, base = c - p;
            aIndex[f] = 2 * (base + j) + (f & 1);
            bIndex[f] = 2 * (base + half + j) + (f & 1);
            wr[f] = cosines[j];
            wi[f] = inverseDirection ? sines[j] : -sines[j];
            bLanes[f] = p >= half ? -0.0f : 0.0f; // sign bit set: the lane takes a - t
        }

        const __m256i ia = _mm256_load_si256 ((const __m256i*) aIndex), ib = _mm256_load_si256 ((const __m256i*) bIndex);
        const __m256 vr = _mm256_load_ps (wr), vi = _mm256_load_ps (wi), takesDifference = _mm256_load_ps (bLanes);

        for (int i = 0; i < 2 * m; i += 8)
        {
            const __m256 v = _mm256_loadu_ps (data + i);
            const __m256 av = _mm256_permutevar8x32_ps (v, ia), bv = _mm256_permutevar8x32_ps (v, ib);
            const __m256 t = _mm256_addsub_ps (_mm256_mul_ps (bv, vr), _mm256_mul_ps (_mm256_permute_ps (bv, 0xb1), vi));
            _mm256_storeu_ps (data + i, _mm256_blendv_ps (_mm256_add_ps (av, t), _mm256_sub_ps (av, t), takesDifference));
        }
    }
}
TVX_KERNELS_AVX2_END
#endif

#if TVX_KERNELS_AVX512
TVX_KERNELS_AVX512_BEGIN
namespace
{
    template <bool inverseDirection>
    void runStageAvx512 (float* data, int m, int half, const float* cosines, const float* sines) noexcept
    {
        const __m512 signOfSine = _mm512_set1_ps (inverseDirection ? 0.0f : -0.0f);
        const __m512i twice = _mm512_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);

        for (int start = 0; start < m; start += 2 * half)
        {
            float* a = data + 2 * start;
            float* b = a + 2 * half;

            for (int j = 0; j < half; j += 8)
            {
                const __m512 wr = _mm512_permutexvar_ps (twice, _mm512_castps256_ps512 (_mm256_loadu_ps (cosines + j)));
                const __m512 wi = _mm512_xor_ps (_mm512_permutexvar_ps (twice, _mm512_castps256_ps512 (_mm256_loadu_ps (sines + j))),
                                                 signOfSine);
                const __m512 bv = _mm512_loadu_ps (b + 2 * j);
                const __m512 x = _mm512_mul_ps (bv, wr);
                const __m512 y = _mm512_mul_ps (_mm512_permute_ps (bv, 0xb1), wi);
                const __m512 t = _mm512_mask_add_ps (_mm512_sub_ps (x, y), (__mmask16) 0xaaaa, x, y);
                const __m512 av = _mm512_loadu_ps (a + 2 * j);
                _mm512_storeu_ps (b + 2 * j, _mm512_sub_ps (av, t));
                _mm512_storeu_ps (a + 2 * j, _mm512_add_ps (av, t));
            }
        }
    }

    template <bool inverseDirection>
    void runShortStageAvx512 (float* data, int m, int half, const float* cosines, const float* sines) noexcept
    {
        alignas (64) int aIndex[16], bIndex[16];
        alignas (64) float wr[16], wi[16];
        unsigned bLanes = 0;

        for (int f = 0; f < 16; ++f)
        {
            const int c = f / 2, p = c % (2 * half), j = p % half, base = c - p;
            aIndex[f] = 2 * (base + j) + (f & 1);
            bIndex[f] = 2 * (base + half + j) + (f & 1);
            wr[f] = cosines[j];
            wi[f] = inverseDirection ? sines[j] : -sines[j];
            bLanes |= (p >= half ? 1u : 0u) << f;
        }

        const __m512i ia = _mm512_load_si512 (aIndex), ib = _mm512_load_si512 (bIndex);
        const __m512 vr = _mm512_load_ps (wr), vi = _mm512_load_ps (wi);
        const auto takesDifference = (__mmask16) bLanes;

        for (int i = 0; i < 2 * m; i += 16)
        {
            const __m512 v = _mm512_loadu_ps (data + i);
            const __m512 av = _mm512_permutexvar_ps (ia, v), bv = _mm512_permutexvar_ps (ib, v);
            const __m512 x = _mm512_mul_ps (bv, vr), y = _mm512_mul_ps (_mm512_permute_ps (bv, 0xb1), vi);
            const __m512 t = _mm512_mask_add_ps (_mm512_sub_ps (x, y), (__mmask16) 0xaaaa, x, y);
            _mm512_storeu_ps (data + i, _mm512_mask_sub_ps (_mm512_add_ps (av, t), takesDifference, av, t));
        }
    }

    // The split passes between the real transform and its half-length complex one,
    // sixteen bins at a time for bins 1 .. last (last a multiple of 16 below m); each
    // bin computes what the plain loop computes for it, in the same order. The bins
    // from the far end (m - k) are loaded as a run and reversed.
   #if defined (__GNUC__) && ! defined (__clang__)
    #pragma GCC diagnostic push
    // Unoptimised builds expand the gather as a macro whose all-lanes mask GCC warns about.
    #pragma GCC diagnostic ignored "-Wsign-conversion"
   #endif
    struct SplitTables
    {
        const float* cosTable;
        int tableMask, step;

        __m512 cosines (__m512i k) const noexcept
        {
            const __m512i at = _mm512_and_si512 (_mm512_mullo_epi32 (k, _mm512_set1_epi32 (step)), _mm512_set1_epi32 (tableMask));
            return _mm512_i32gather_ps (at, cosTable, 4);
        }

        __m512 sines (__m512i k) const noexcept
        {
            const __m512i at = _mm512_and_si512 (_mm512_add_epi32 (_mm512_mullo_epi32 (k, _mm512_set1_epi32 (step)),
                                                                   _mm512_set1_epi32 (3 * (tableMask + 1) / 4)),
                                                 _mm512_set1_epi32 (tableMask));
            return _mm512_i32gather_ps (at, cosTable, 4);
        }
    };
   #if defined (__GNUC__) && ! defined (__clang__)
    #pragma GCC diagnostic pop
   #endif

    inline __m512i binsFrom (int k0) noexcept
    {
        return _mm512_add_epi32 (_mm512_set1_epi32 (k0), _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    }

    void splitForwardAvx512 (const float* work, float* spectrum, int m, int last, SplitTables tables) noexcept
    {
        const __m512i even = _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        const __m512i odd = _mm512_add_epi32 (even, _mm512_set1_epi32 (1));
        const __m512i evenReversed = _mm512_setr_epi32 (30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
        const __m512i oddReversed = _mm512_add_epi32 (evenReversed, _mm512_set1_epi32 (1));
        const __m512 half = _mm512_set1_ps (0.5f), minusHalf = _mm512_set1_ps (-0.5f), sign = _mm512_set1_ps (-0.0f);

        for (int k0 = 1; k0 + 15 <= last; k0 += 16)
        {
            const __m512 a0 = _mm512_loadu_ps (work + 2 * k0), a1 = _mm512_loadu_ps (work + 2 * k0 + 16);
            const int far = m - k0 - 15;
            const __m512 b0 = _mm512_loadu_ps (work + 2 * far), b1 = _mm512_loadu_ps (work + 2 * far + 16);

            const __m512 ar = _mm512_permutex2var_ps (a0, even, a1), ai = _mm512_permutex2var_ps (a0, odd, a1);
            const __m512 br = _mm512_permutex2var_ps (b0, evenReversed, b1);
            const __m512 bi = _mm512_xor_ps (_mm512_permutex2var_ps (b0, oddReversed, b1), sign);

            const __m512 er = _mm512_mul_ps (half, _mm512_add_ps (ar, br)), ei = _mm512_mul_ps (half, _mm512_add_ps (ai, bi));
            const __m512 od = _mm512_mul_ps (half, _mm512_sub_ps (ai, bi)), oi = _mm512_mul_ps (minusHalf, _mm512_sub_ps (ar, br));

            const __m512i k = binsFrom (k0);
            const __m512 c = tables.cosines (k), sn = _mm512_xor_ps (tables.sines (k), sign);

            _mm512_storeu_ps (spectrum + k0, _mm512_sub_ps (_mm512_add_ps (er, _mm512_mul_ps (c, od)), _mm512_mul_ps (sn, oi)));
            _mm512_storeu_ps (spectrum + m + k0, _mm512_add_ps (_mm512_add_ps (ei, _mm512_mul_ps (c, oi)), _mm512_mul_ps (sn, od)));
        }
    }

    void splitInverseAvx512 (const float* spectrum, float* staged, int m, int last, SplitTables tables) noexcept
    {
        const __m512i reversed = _mm512_setr_epi32 (15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        const __m512i low = _mm512_setr_epi32 (0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const __m512i high = _mm512_add_epi32 (low, _mm512_set1_epi32 (8));
        const __m512 sign = _mm512_set1_ps (-0.0f);

        for (int k0 = 1; k0 + 15 <= last; k0 += 16)
        {
            const __m512 xr = _mm512_loadu_ps (spectrum + k0), xi = _mm512_loadu_ps (spectrum + m + k0);
            const __m512 yr = _mm512_permutexvar_ps (reversed, _mm512_loadu_ps (spectrum + m - k0 - 15));
            const __m512 yi = _mm512_xor_ps (_mm512_permutexvar_ps (reversed, _mm512_loadu_ps (spectrum + 2 * m - k0 - 15)), sign);

            const __m512 er = _mm512_add_ps (xr, yr), ei = _mm512_add_ps (xi, yi);
            const __m512 dr = _mm512_sub_ps (xr, yr), di = _mm512_sub_ps (xi, yi);

            const __m512i k = binsFrom (k0);
            const __m512 c = tables.cosines (k), sn = tables.sines (k);
            const __m512 od = _mm512_sub_ps (_mm512_mul_ps (dr, c), _mm512_mul_ps (di, sn));
            const __m512 oi = _mm512_add_ps (_mm512_mul_ps (dr, sn), _mm512_mul_ps (di, c));

            // Staged in bin order, real and imaginary parts interleaved again.
            const __m512 re = _mm512_sub_ps (er, oi), im = _mm512_add_ps (ei, od);
            _mm512_storeu_ps (staged + 2 * k0, _mm512_permutex2var_ps (re, low, im));
            _mm512_storeu_ps (staged + 2 * k0 + 16, _mm512_permutex2var_ps (re, high, im));
        }
    }
}
TVX_KERNELS_AVX512_END
#endif

namespace
{
    // The widest form that fits a stage: butterflies `half` apart come in runs of
    // `half` complex values.
    template <bool inverseDirection>
    void runStageOfLevel (KernelLevel::Level level, float* data, int m, int half, const float* cosines, const float* sines) noexcept
    {
       #if TVX_KERNELS_AVX512
        if (level >= KernelLevel::avx512 && m >= 8)
            return half >= 8 ? runStageAvx512<inverseDirection> (data, m, half, cosines, sines)
                             : runShortStageAvx512<inverseDirection> (data, m, half, cosines, sines);
       #endif
       #if TVX_KERNELS_AVX2
        if (level >= KernelLevel::avx2 && m >= 4)
            return half >= 4 ? runStageAvx2<inverseDirection> (data, m, half, cosines, sines)
                             : runShortStageAvx2<inverseDirection> (data, m, half, cosines, sines);
       #endif
        (void) level;
        runStage<inverseDirection> (data, m, half, cosines, sines);
    }
}

void RealFFT::complexTransform (float* data, bool inverseDirection) const noexcept
{
    const int m = n / 2;
    const auto level = KernelLevel::current();

    for (int half = 1; half < m; half <<= 1)
    {
        const float* cosines = stageCos.data() + (half - 1);
        const float* sines = stageSin.data() + (half - 1);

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
    for (int i = 0; i < m; ++i)
    {
        const auto j = (size_t) bitReversed[(size_t) i];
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
   #if TVX_KERNELS_AVX512
    if (KernelLevel::current() >= KernelLevel::avx512 && m > 16)
    {
        split (0);
        const int last = 16 * ((m - 1) / 16);
        splitForwardAvx512 (work, spectrum, m, last, { cosTab, tableMask, step });
        k = last + 1;
    }
   #endif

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
   #if TVX_KERNELS_AVX512
    if (KernelLevel::current() >= KernelLevel::avx512 && m > 16)
    {
        split (0);
        const int last = 16 * ((m - 1) / 16);
        splitInverseAvx512 (spectrum, signal, m, last, { cosTab, tableMask, step });
        k = last + 1;
    }
   #endif

    for (; k < m; ++k)
        split (k);

    for (int i = 0; i < m; ++i)
    {
        const auto j = (size_t) bitReversed[(size_t) i];
        work[2 * i] = signal[2 * j];
        work[2 * i + 1] = signal[2 * j + 1];
    }

    complexTransform (work, true);

    for (int i = 0; i < n; ++i)
        signal[i] = work[i];
}
