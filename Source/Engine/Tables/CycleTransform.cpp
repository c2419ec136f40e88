#include "CycleTransform.h"

#include "Engine/Kernels/KernelLevel.h"
#include "Engine/Kernels/KernelTarget.h"

#include <array>
#include <cmath>
#include <cstdint>

#if defined (__GNUC__) || defined (__clang__)
 #define TVX_CYCLE_INLINE inline __attribute__ ((always_inline))
#else
 #define TVX_CYCLE_INLINE inline
#endif

namespace
{
    constexpr int half = CycleTransform::size / 2; // points of the complex transform
    constexpr int halfBits = 7;

    struct Tables
    {
        Tables()
        {
            const double pi = 3.14159265358979323846;

            for (int k = 0; k < half; ++k)
            {
                splitCos[(size_t) k] = (float) std::cos (2.0 * pi * k / CycleTransform::size);
                splitSin[(size_t) k] = (float) std::sin (2.0 * pi * k / CycleTransform::size);

                int r = 0;
                for (int b = 0; b < halfBits; ++b)
                    if ((k >> b) & 1)
                        r |= 1 << (halfBits - 1 - b);
                reversed[(size_t) k] = (uint8_t) r;
            }

            // The twiddles of the stage that joins transforms of length h sit at
            // h .. 2h - 1, so every stage reads one contiguous run.
            for (int h = 1; h < half; h *= 2)
            {
                for (int j = 0; j < h; ++j)
                {
                    stageCos[(size_t) (h + j)] = (float) std::cos (pi * j / h);
                    stageSin[(size_t) (h + j)] = (float) std::sin (pi * j / h);
                }
            }
        }

        std::array<float, half> splitCos {}, splitSin {};
        std::array<float, half> stageCos {}, stageSin {};
        std::array<uint8_t, half> reversed {};
    };

    // Built while the library loads, so the audio thread only ever reads it.
    const Tables tables;

    TVX_CYCLE_INLINE void butterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                             const float* __restrict wr, const float* __restrict wi, int count) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            const float tr = br[j] * wr[j] - bi[j] * wi[j];
            const float ti = br[j] * wi[j] + bi[j] * wr[j];
            br[j] = ar[j] - tr;
            bi[j] = ai[j] - ti;
            ar[j] += tr;
            ai[j] += ti;
        }
    }
}

#define TVX_KERNEL_BODY "Engine/Tables/CycleTransformKernels.inl"
#include "Engine/Kernels/KernelForms.inl"

namespace
{
// The stages that join transforms of length h and up, each with its length known
// when compiled, so that every butterfly loop is vectorised whole, without the
// checks and remainders of a loop whose count is known only at run time. The
// operations per element are the same, so are the results.
template <int h>
TVX_CYCLE_INLINE void stagesFrom (float* re, float* im) noexcept
{
    if constexpr (h < half)
    {
        for (int g = 0; g < half; g += 2 * h)
            butterflies (re + g, im + g, re + g + h, im + g + h, tables.stageCos.data() + h, tables.stageSin.data() + h, h);

        stagesFrom<2 * h> (re, im);
    }
}

// The split's bins past the four-lane loop, one by one.
struct SplitRestOneByOne
{
    static constexpr int fourAtATimeUpTo = half;

    template <typename OneBin>
    static void splitRest (const float*, float*, float*, int k, OneBin&& one) noexcept
    {
        for (; k < half; ++k)
            one (k);
    }
};

// Where the split's outputs go: straight to their bit-reversed places, one by one.
struct ScatteredSplit : SplitRestOneByOne
{
    static constexpr bool inOrder = false;
    static void reverse (const float*, const float*, float*, float*) noexcept {}
};

// The whole transform. Inlined into each form below, so that the compiler
// vectorises its loops for that form's instruction set: the operations per
// element, and so the results, are the same in every form. Split::inOrder: the
// split writes its outputs in bin order and Split::reverse moves them to their
// bit-reversed places afterwards, which a form with wide registers does a row
// at a time; the values are the same either way.
template <typename Split>
TVX_CYCLE_INLINE void inverseTransform (const float* bins, float* out, bool fourAtATime) noexcept
{
    alignas (64) float re[half];
    alignas (64) float im[half];
    alignas (64) float splitRe[Split::inOrder ? half : 1];
    alignas (64) float splitIm[Split::inOrder ? half : 1];
    constexpr float scale = 1.0f / (float) CycleTransform::size;

    auto put = [&] (int k, float r, float i) noexcept
    {
        if constexpr (Split::inOrder)
        {
            splitRe[k] = r;
            splitIm[k] = i;
        }
        else
        {
            const int at = tables.reversed[(size_t) k];
            re[at] = r;
            im[at] = i;
        }
    };

    // The real cycle as a complex sequence of its even (real part) and odd
    // (imaginary part) samples: split the spectrum into the spectra of the two
    // halves and recombine them, storing in bit-reversed order for the transform.
    {
        // Bins 0 and 128 are real for a real cycle; their imaginary parts are ignored.
        const float a = bins[0], b = bins[2 * half];
        const float er = a + b, dr = a - b;
        put (0, er * scale, dr * scale);
    }

    auto splitBin = [&] (int k) noexcept
    {
        const float ar = bins[2 * k], ai = bins[2 * k + 1];
        const float br = bins[2 * (half - k)], bi = -bins[2 * (half - k) + 1];
        const float er = ar + br, ei = ai + bi;
        const float dr = ar - br, di = ai - bi;
        const float c = tables.splitCos[(size_t) k], s = tables.splitSin[(size_t) k];
        const float or_ = dr * c - di * s;
        const float oi = dr * s + di * c;
        put (k, (er - oi) * scale, (ei + or_) * scale);
    };

    int k = 1;
    for (; fourAtATime && k < 4; ++k)
        splitBin (k);

    // The same arithmetic four bins at a time: bins k..k+3 and, read backwards,
    // bins 128-k .. 125-k, de-interleaved. A form with wider registers takes over
    // at Split::fourAtATimeUpTo.
    for (; fourAtATime && k < Split::fourAtATimeUpTo; k += 4)
    {
        sse2Form::Lanes zr, zi;
        sse2Form::splitBins (bins, k, zr, zi);

        if constexpr (Split::inOrder)
        {
            zr.store (splitRe + k);
            zi.store (splitIm + k);
        }
        else
        {
            alignas (16) float r4[4], i4[4];
            zr.store (r4);
            zi.store (i4);

            for (int l = 0; l < 4; ++l)
                put (k + l, r4[l], i4[l]);
        }
    }

    // The bins left, one by one, or as wide as the form goes.
    Split::splitRest (bins, splitRe, splitIm, k, splitBin);

    if constexpr (Split::inOrder)
        Split::reverse (splitRe, splitIm, re, im);
    else
        (void) splitRe, (void) splitIm;

    // Lengths 1 -> 2 and 2 -> 4 (twiddles 1 and i) in one pass.
    for (int g = 0; g < half; g += 4)
    {
        const float r0 = re[g] + re[g + 1], i0 = im[g] + im[g + 1];
        const float r1 = re[g] - re[g + 1], i1 = im[g] - im[g + 1];
        const float r2 = re[g + 2] + re[g + 3], i2 = im[g + 2] + im[g + 3];
        const float r3 = re[g + 2] - re[g + 3], i3 = im[g + 2] - im[g + 3];

        re[g] = r0 + r2;
        im[g] = i0 + i2;
        re[g + 2] = r0 - r2;
        im[g + 2] = i0 - i2;
        // (r3 + i i3) * i = -i3 + i r3
        re[g + 1] = r1 - i3;
        im[g + 1] = i1 + r3;
        re[g + 3] = r1 + i3;
        im[g + 3] = i1 - r3;
    }

    stagesFrom<4> (re, im);

    for (int m = 0; m < half; ++m)
    {
        out[2 * m] = re[m];
        out[2 * m + 1] = im[m];
    }
}
}

#if TVX_KERNELS_AVX2
TVX_KERNELS_AVX2_BEGIN
namespace
{
    // The split's outputs to their bit-reversed places eight at a time. The 128
    // points as 8 rows of 16 (index 16a + b): bit reversal takes (a, b) to row
    // rev4 (b) of 8, column rev3 (a), with revN the reversal of N bits. Each half
    // of the 16 columns, b = 8h + c, is an 8 x 8 transpose with its rows taken in
    // rev3 order, and its result row c goes to row 2 rev3 (c) + h.
    struct TransposedSplit : SplitRestOneByOne
    {
        static constexpr bool inOrder = true;

        static void reverseHalf (const float* from, float* to, int h) noexcept
        {
            static constexpr int rev[8] { 0, 4, 2, 6, 1, 5, 3, 7 };

            __m256 r[8];
            for (int a = 0; a < 8; ++a)
                r[a] = _mm256_load_ps (from + 16 * rev[a] + 8 * h);

            const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
            const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
            const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
            const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);

            const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));

            // Column c of the rows, stored as row 2 rev3 (c) + h.
            auto row = [to, h] (int c) noexcept { return to + 8 * (2 * rev[c] + h); };
            _mm256_store_ps (row (0), _mm256_permute2f128_ps (u0, u4, 0x20));
            _mm256_store_ps (row (1), _mm256_permute2f128_ps (u1, u5, 0x20));
            _mm256_store_ps (row (2), _mm256_permute2f128_ps (u2, u6, 0x20));
            _mm256_store_ps (row (3), _mm256_permute2f128_ps (u3, u7, 0x20));
            _mm256_store_ps (row (4), _mm256_permute2f128_ps (u0, u4, 0x31));
            _mm256_store_ps (row (5), _mm256_permute2f128_ps (u1, u5, 0x31));
            _mm256_store_ps (row (6), _mm256_permute2f128_ps (u2, u6, 0x31));
            _mm256_store_ps (row (7), _mm256_permute2f128_ps (u3, u7, 0x31));
        }

        static void reverse (const float* splitRe, const float* splitIm, float* re, float* im) noexcept
        {
            static_assert (half == 128 && halfBits == 7, "8 rows of 16");

            for (int h = 0; h < 2; ++h)
            {
                reverseHalf (splitRe, re, h);
                reverseHalf (splitIm, im, h);
            }
        }
    };

    // The AVX2 form: the same transform with its butterflies eight at a time, and
    // the split's outputs put in bit-reversed order a row at a time.
    void inverseAvx2 (const float* bins, float* out) noexcept
    {
        inverseTransform<TransposedSplit> (bins, out, true);
    }
}
TVX_KERNELS_AVX2_END
#endif

#if TVX_KERNELS_AVX512
TVX_KERNELS_AVX512_BEGIN
#if defined (__GNUC__) && ! defined (__clang__)
 // Let the compiler vectorise the butterflies sixteen at a time here.
 #pragma GCC push_options
 #pragma GCC target ("avx,avx2,avx512f,avx512vl,avx512dq,avx512bw,prefer-vector-width=512")
#endif
namespace
{
    // The split sixteen bins at a time and its outputs to their bit-reversed places a
    // row of sixteen at a time.
    struct SixteenLaneSplit
    {
        static constexpr bool inOrder = true;
        static constexpr int fourAtATimeUpTo = 16;

        // Any bins below 16 one by one, then bins k .. k + 15 and, read backwards, bins
        // 128 - k .. 113 - k: the four-lane arithmetic, operation for operation.
        template <typename OneBin>
        static void splitRest (const float* bins, float* splitRe, float* splitIm, int k, OneBin&& one) noexcept
        {
            static_assert (half % 16 == 0, "whole rows of sixteen");

            for (; k < 16; ++k)
                one (k);

            for (; k < half; k += 16)
            {
                avx512Form::Lanes zr, zi;
                avx512Form::splitBins (bins, k, zr, zi);
                zr.store (splitRe + k);
                zi.store (splitIm + k);
            }
        }

        // The 128 points as 8 rows of 16 (index 16a + b) go to 16 a' + i with
        // a' = rev3 (b mod 8) and i = rev3 (a) + 8 (b / 8). With the rows read in
        // rev3 order (row c holds a = rev3 (c)), that is lane c + 8 (b / 8) of row
        // rev3 (b mod 8): the row number and the low three bits of the lane trade
        // places, one bit per round of shuffles.
        static void reverseRows (const float* from, float* to) noexcept
        {
            static constexpr int rev[8] { 0, 4, 2, 6, 1, 5, 3, 7 };

            __m512 r[8];
            for (int c = 0; c < 8; ++c)
                r[c] = _mm512_load_ps (from + 16 * rev[c]);

            // Row bit 0 with lane bit 0.
            __m512 s[8];
            for (int c = 0; c < 8; c += 2)
            {
                // (The zero-masking forms with every lane kept are the plain instructions;
                // the plain intrinsics trip a false uninitialised warning in GCC 12.)
                s[c] = _mm512_maskz_unpacklo_ps (0xffff, r[c], r[c + 1]);     // lanes 4q + (0, 1) from rows c, c + 1
                s[c + 1] = _mm512_maskz_unpackhi_ps (0xffff, r[c], r[c + 1]); // the same for lanes 4q + 2 + (0, 1)
            }
            // s[c + e] lane 4q + 2x + y = r[c + y] lane 4q + 2e + x.

            // Row bit 1 with lane bit 1.
            __m512 u[8];
            for (int c = 0; c < 8; c += 4)
                for (int e = 0; e < 2; ++e)
                {
                    u[c + e] = _mm512_shuffle_ps (s[c + e], s[c + 2 + e], _MM_SHUFFLE (1, 0, 1, 0));
                    u[c + 2 + e] = _mm512_shuffle_ps (s[c + e], s[c + 2 + e], _MM_SHUFFLE (3, 2, 3, 2));
                }
            // u[c + 2f + e] lane 4q + 2z + y = r[c + 2z + y] lane 4q + 2e + f: within each
            // quarter q the rows c .. c + 3, at lane 2e + f of theirs.

            // u[c + m] lane 4q + j is row c + j at column 4q + rev2 (m), c = 0 or 4. The
            // row of bit-reversed places for column b is, by halves of eight, rows 0 .. 7 at
            // b and at b + 8: quarters q and q + 2 of u[m] and u[4 + m], interleaved, with
            // m = rev2 (b mod 4) and q = b / 4 (0 or 1); it is stored as row rev3 (b),
            // which for b = rev2 (g) + 4h is 2g + h.
            const __m512i firstQuarters = _mm512_setr_epi32 (0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
            const __m512i secondQuarters = _mm512_add_epi32 (firstQuarters, _mm512_set1_epi32 (4));
            for (int g = 0; g < 4; ++g)
            {
                _mm512_store_ps (to + 16 * (2 * g), _mm512_permutex2var_ps (u[g], firstQuarters, u[4 + g]));
                _mm512_store_ps (to + 16 * (2 * g + 1), _mm512_permutex2var_ps (u[g], secondQuarters, u[4 + g]));
            }
        }

        static void reverse (const float* splitRe, const float* splitIm, float* re, float* im) noexcept
        {
            static_assert (half == 128 && halfBits == 7, "8 rows of 16");
            reverseRows (splitRe, re);
            reverseRows (splitIm, im);
        }
    };

    // The AVX-512 form: the split and the reversal a row of sixteen at a time, the
    // butterflies as wide as each stage allows.
    void inverseAvx512 (const float* bins, float* out) noexcept
    {
        inverseTransform<SixteenLaneSplit> (bins, out, true);
    }
}
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC pop_options
#endif
TVX_KERNELS_AVX512_END
#endif

namespace
{
    void inverseSse2 (const float* bins, float* out) noexcept { inverseTransform<ScatteredSplit> (bins, out, true); }
    void inversePortable (const float* bins, float* out) noexcept { inverseTransform<ScatteredSplit> (bins, out, false); }
}

void CycleTransform::inverse (const float* bins, float* out) noexcept
{
    const auto level = KernelLevel::current();

   #if TVX_KERNELS_AVX512
    if (level >= KernelLevel::avx512)
        return inverseAvx512 (bins, out);
   #endif

   #if TVX_KERNELS_AVX2
    if (level >= KernelLevel::avx2)
        return inverseAvx2 (bins, out);
   #endif

    if (level == KernelLevel::portable)
        return inversePortable (bins, out);

    inverseSse2 (bins, out);
}
