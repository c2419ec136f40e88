#pragma once

// Small AVX-512 pieces for kernels that keep four-lane groups side by side in one
// register: quarter q of a 512-bit register is lanes 4q .. 4q + 3. Include this only
// between TVX_KERNELS_AVX512_BEGIN and TVX_KERNELS_AVX512_END (KernelTarget.h): the
// functions are compiled for AVX-512 there and have internal linkage, one copy per
// file.

#include "Engine/Kernels/KernelTarget.h"

#if TVX_KERNELS_AVX512
namespace
{
namespace avx512Lanes
{
    // Four 128-bit values as the quarters of one register, q0 lowest. Two independent
    // 256-bit halves, then one insert: a shorter chain than three inserts in a row.
    inline __m512 quarters (__m128 q0, __m128 q1, __m128 q2, __m128 q3) noexcept
    {
        const __m256 low = _mm256_insertf128_ps (_mm256_castps128_ps256 (q0), q1, 1);
        const __m256 high = _mm256_insertf128_ps (_mm256_castps128_ps256 (q2), q3, 1);
        return _mm512_insertf32x8 (_mm512_castps256_ps512 (low), high, 1);
    }

    // Four floats from each of four places (unaligned) as the quarters of one register.
    inline __m512 loadQuarters (const float* p0, const float* p1, const float* p2, const float* p3) noexcept
    {
        return quarters (_mm_loadu_ps (p0), _mm_loadu_ps (p1), _mm_loadu_ps (p2), _mm_loadu_ps (p3));
    }

    // The reverse: quarter q to pq (unaligned).
    inline void storeQuarters (__m512 x, float* p0, float* p1, float* p2, float* p3) noexcept
    {
        _mm_storeu_ps (p0, _mm512_castps512_ps128 (x));
        _mm_storeu_ps (p1, _mm512_extractf32x4_ps (x, 1));
        _mm_storeu_ps (p2, _mm512_extractf32x4_ps (x, 2));
        _mm_storeu_ps (p3, _mm512_extractf32x4_ps (x, 3));
    }

    // A four-by-four transpose within each quarter: row r of a quarter becomes its
    // column r.
    inline void transposeEachQuarter (__m512& r0, __m512& r1, __m512& r2, __m512& r3) noexcept
    {
        const __m512 t0 = _mm512_unpacklo_ps (r0, r1), t1 = _mm512_unpacklo_ps (r2, r3);
        const __m512 t2 = _mm512_unpackhi_ps (r0, r1), t3 = _mm512_unpackhi_ps (r2, r3);
        r0 = _mm512_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0));
        r1 = _mm512_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
        r2 = _mm512_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0));
        r3 = _mm512_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));
    }

    // { a, b, c, d } in every quarter.
    inline __m512 repeatedQuarter (float a, float b, float c, float d) noexcept
    {
        return _mm512_setr_ps (a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d);
    }
}
}
#endif
