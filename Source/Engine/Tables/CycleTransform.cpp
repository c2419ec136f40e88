#include "CycleTransform.h"

#include "Engine/Kernels/KernelLevel.h"
#include "Engine/Kernels/KernelTarget.h"

#include <array>
#include <cmath>
#include <cstdint>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define TVX_CYCLE_TRANSFORM_SSE2 1
#else
 #define TVX_CYCLE_TRANSFORM_SSE2 0
#endif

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

// The whole transform. Inlined into each form below, so that the compiler
// vectorises its loops for that form's instruction set: the operations per
// element, and so the results, are the same in every form.
TVX_CYCLE_INLINE void inverseTransform (const float* bins, float* out, bool fourAtATime) noexcept
{
    alignas (32) float re[half];
    alignas (32) float im[half];
    constexpr float scale = 1.0f / (float) CycleTransform::size;

    // The real cycle as a complex sequence of its even (real part) and odd
    // (imaginary part) samples: split the spectrum into the spectra of the two
    // halves and recombine them, storing in bit-reversed order for the transform.
    {
        // Bins 0 and 128 are real for a real cycle; their imaginary parts are ignored.
        const float a = bins[0], b = bins[2 * half];
        const float er = a + b, dr = a - b;
        re[0] = er * scale;
        im[0] = dr * scale;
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
        const int r = tables.reversed[(size_t) k];
        re[r] = (er - oi) * scale;
        im[r] = (ei + or_) * scale;
    };

    int k = 1;
   #if TVX_CYCLE_TRANSFORM_SSE2
    for (; fourAtATime && k < 4; ++k)
        splitBin (k);

    // The same arithmetic four bins at a time: bins k..k+3 and, read backwards,
    // bins 128-k .. 125-k, de-interleaved by shuffles.
    for (; fourAtATime && k < half; k += 4)
    {
        const __m128 v0 = _mm_loadu_ps (bins + 2 * k), v1 = _mm_loadu_ps (bins + 2 * k + 4);
        const __m128 w0 = _mm_loadu_ps (bins + 2 * (half - k - 3)), w1 = _mm_loadu_ps (bins + 2 * (half - k - 1));
        const __m128 ar = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (2, 0, 2, 0));
        const __m128 ai = _mm_shuffle_ps (v0, v1, _MM_SHUFFLE (3, 1, 3, 1));
        const __m128 br = _mm_shuffle_ps (w1, w0, _MM_SHUFFLE (0, 2, 0, 2));
        const __m128 bi = _mm_xor_ps (_mm_shuffle_ps (w1, w0, _MM_SHUFFLE (1, 3, 1, 3)), _mm_set1_ps (-0.0f));

        const __m128 er = _mm_add_ps (ar, br), ei = _mm_add_ps (ai, bi);
        const __m128 dr = _mm_sub_ps (ar, br), di = _mm_sub_ps (ai, bi);
        const __m128 c = _mm_loadu_ps (tables.splitCos.data() + k), s = _mm_loadu_ps (tables.splitSin.data() + k);
        const __m128 or_ = _mm_sub_ps (_mm_mul_ps (dr, c), _mm_mul_ps (di, s));
        const __m128 oi = _mm_add_ps (_mm_mul_ps (dr, s), _mm_mul_ps (di, c));

        alignas (16) float zr[4], zi[4];
        _mm_store_ps (zr, _mm_mul_ps (_mm_sub_ps (er, oi), _mm_set1_ps (scale)));
        _mm_store_ps (zi, _mm_mul_ps (_mm_add_ps (ei, or_), _mm_set1_ps (scale)));

        for (int l = 0; l < 4; ++l)
        {
            const int r = tables.reversed[(size_t) (k + l)];
            re[r] = zr[l];
            im[r] = zi[l];
        }
    }
   #else
    (void) fourAtATime;
   #endif

    for (; k < half; ++k)
        splitBin (k);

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
    // The AVX2 form: the same transform with its butterflies eight at a time.
    void inverseAvx2 (const float* bins, float* out) noexcept
    {
        inverseTransform (bins, out, true);
    }
}
TVX_KERNELS_AVX2_END
#endif

namespace
{
    void inverseSse2 (const float* bins, float* out) noexcept { inverseTransform (bins, out, true); }
    void inversePortable (const float* bins, float* out) noexcept { inverseTransform (bins, out, false); }
}

void CycleTransform::inverse (const float* bins, float* out) noexcept
{
    const auto level = KernelLevel::current();

   #if TVX_KERNELS_AVX2
    if (level == KernelLevel::avx2)
        return inverseAvx2 (bins, out);
   #endif

    if (level == KernelLevel::portable)
        return inversePortable (bins, out);

    inverseSse2 (bins, out);
}
