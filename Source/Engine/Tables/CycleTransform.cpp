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
    // The split's outputs to their bit-reversed places a row of eight at a time.
    struct TransposedSplit : SplitRestOneByOne
    {
        static constexpr bool inOrder = true;

        static void reverse (const float* splitRe, const float* splitIm, float* re, float* im) noexcept
        {
            avx2Form::reverseByRows (splitRe, re);
            avx2Form::reverseByRows (splitIm, im);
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

        static void reverse (const float* splitRe, const float* splitIm, float* re, float* im) noexcept
        {
            avx512Form::reverseByRows (splitRe, re);
            avx512Form::reverseByRows (splitIm, im);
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
