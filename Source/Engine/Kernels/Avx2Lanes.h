#pragma once

// Small AVX2 pieces the kernels' eight-sample forms share: samples 0..3 of a group in
// the low half of every register, 4..7 in the high half, so that work written for
// four lanes runs on both halves at once. Include this only between
// TVX_KERNELS_AVX2_BEGIN and TVX_KERNELS_AVX2_END (KernelTarget.h): the functions are
// compiled for AVX2 there and have internal linkage, one copy per file.

#include "Engine/Kernels/KernelTarget.h"

#if TVX_KERNELS_AVX2
namespace
{
namespace avx2Lanes
{
    // The low half from `low`, the high half from `high`.
    inline __m256 halves (__m128 low, __m128 high) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
    }

    // A four-by-four transpose within each half: row r of a half becomes its column r.
    inline void transposeEachHalf (__m256& r0, __m256& r1, __m256& r2, __m256& r3) noexcept
    {
        const __m256 t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpacklo_ps (r2, r3);
        const __m256 t2 = _mm256_unpackhi_ps (r0, r1), t3 = _mm256_unpackhi_ps (r2, r3);
        r0 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (1, 0, 1, 0));
        r1 = _mm256_shuffle_ps (t0, t1, _MM_SHUFFLE (3, 2, 3, 2));
        r2 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (1, 0, 1, 0));
        r3 = _mm256_shuffle_ps (t2, t3, _MM_SHUFFLE (3, 2, 3, 2));
    }
}
}
#endif
