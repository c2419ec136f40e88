#pragma once

// The AVX2 forms' lane type, eight floats with the operations of FloatLanes (so that
// a kernel is written once over either, see KernelForms.inl), and small pieces the
// kernels' eight-sample forms share: samples 0..3 of a group in the low half of every
// register, 4..7 in the high half, so that work written for four lanes runs on both
// halves at once. Include this only between
// TVX_KERNELS_AVX2_BEGIN and TVX_KERNELS_AVX2_END (KernelTarget.h): the functions are
// compiled for AVX2 there and have internal linkage, one copy per file.

#include "Engine/Kernels/KernelTarget.h"

#if TVX_KERNELS_AVX2
namespace
{
namespace avx2Lanes
{
    struct Lanes
    {
        static constexpr int width = 8;
        static constexpr bool maskedTail = false;
        // permute() takes a permute of each register and a blend (see FloatLanes).
        static constexpr bool pairPermute = false;

        __m256 v;

        Lanes() noexcept = default;
        Lanes (__m256 x) noexcept : v (x) {}
        Lanes (float x) noexcept : v (_mm256_set1_ps (x)) {}

        static Lanes load (const float* p) noexcept { return _mm256_loadu_ps (p); }
        void store (float* p) const noexcept        { _mm256_storeu_ps (p, v); }

        static Lanes ofEach (const float (&x)[8]) noexcept
        {
            return _mm256_setr_ps (x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
        }

        // The first `count` lanes (0 to 8), the others zero; nothing beyond them is
        // read or written. Slow: only a type with maskedTail set masks them.
        static Lanes loadFirst (const float* p, int count) noexcept
        {
            alignas (32) float x[8] = {};
            for (int k = 0; k < count && k < 8; ++k)
                x[k] = p[k];
            return _mm256_load_ps (x);
        }

        void storeFirst (float* p, int count) const noexcept
        {
            alignas (32) float x[8];
            _mm256_store_ps (x, v);
            for (int k = 0; k < count && k < 8; ++k)
                p[k] = x[k];
        }

        static Lanes alternating (float a, float b) noexcept { return _mm256_setr_ps (a, b, a, b, a, b, a, b); }

        // { x0, x0, x2, x2 } and { x1, x0, x3, x2 } in each half, as FloatLanes.
        Lanes evenLanesUp() const noexcept    { return _mm256_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0)); }
        Lanes swapNeighbours() const noexcept { return _mm256_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)); }

        Lanes lowerHalfTwice() const noexcept { return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3)); }
        Lanes upperHalfTwice() const noexcept { return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (4, 4, 5, 5, 6, 6, 7, 7)); }

        // Groups of four, as FloatLanes: the two halves are groups 0 and 1, and every
        // operation is the four-lane one in each half (defined at the end).
        static Lanes loadGroups (const float* const* p) noexcept;
        void storeGroups (float* const* p) const noexcept;
        static Lanes eachGroup (float a, float b, float c, float d) noexcept { return _mm256_setr_ps (a, b, c, d, a, b, c, d); }
        static Lanes interleaveLow (Lanes x, Lanes y) noexcept  { return _mm256_unpacklo_ps (x.v, y.v); }
        static Lanes interleaveHigh (Lanes x, Lanes y) noexcept { return _mm256_unpackhi_ps (x.v, y.v); }

        template <int i, int j>
        static Lanes pickTwo (Lanes x, Lanes y) noexcept { return _mm256_shuffle_ps (x.v, y.v, _MM_SHUFFLE (j, i, j, i)); }

        static void transposeGroups (Lanes& r0, Lanes& r1, Lanes& r2, Lanes& r3) noexcept;

        // The transforms' moves, as FloatLanes (RealFFT, CycleTransform).
        static Lanes eachTwice (const float* p) noexcept
        {
            const __m128 c = _mm_loadu_ps (p);
            return _mm256_set_m128 (_mm_unpackhi_ps (c, c), _mm_unpacklo_ps (c, c));
        }

        static Lanes subtractEvenAddOdd (Lanes x, Lanes y) noexcept { return _mm256_addsub_ps (x.v, y.v); }

        Lanes backwards() const noexcept { return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0)); }

        static Lanes interleaveLowerHalves (Lanes a, Lanes b) noexcept
        {
            return _mm256_permute2f128_ps (_mm256_unpacklo_ps (a.v, b.v), _mm256_unpackhi_ps (a.v, b.v), 0x20);
        }

        static Lanes interleaveUpperHalves (Lanes a, Lanes b) noexcept
        {
            return _mm256_permute2f128_ps (_mm256_unpacklo_ps (a.v, b.v), _mm256_unpackhi_ps (a.v, b.v), 0x31);
        }

        // Eight rows, rows[0] .. rows[7], transposed: rows[s] lane r becomes rows[r]
        // lane s.
        static void transposeEights (Lanes* rows) noexcept
        {
            const __m256 t0 = _mm256_unpacklo_ps (rows[0].v, rows[1].v), t1 = _mm256_unpackhi_ps (rows[0].v, rows[1].v);
            const __m256 t2 = _mm256_unpacklo_ps (rows[2].v, rows[3].v), t3 = _mm256_unpackhi_ps (rows[2].v, rows[3].v);
            const __m256 t4 = _mm256_unpacklo_ps (rows[4].v, rows[5].v), t5 = _mm256_unpackhi_ps (rows[4].v, rows[5].v);
            const __m256 t6 = _mm256_unpacklo_ps (rows[6].v, rows[7].v), t7 = _mm256_unpackhi_ps (rows[6].v, rows[7].v);

            const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
            const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0));
            const __m256 u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));

            rows[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
            rows[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
            rows[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
            rows[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
            rows[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
            rows[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
            rows[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
            rows[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
        }
    };

    inline Lanes operator+ (Lanes a, Lanes b) noexcept { return _mm256_add_ps (a.v, b.v); }
    inline Lanes operator- (Lanes a, Lanes b) noexcept { return _mm256_sub_ps (a.v, b.v); }
    inline Lanes operator* (Lanes a, Lanes b) noexcept { return _mm256_mul_ps (a.v, b.v); }

    // All bits set in a lane that holds.
    struct Mask
    {
        __m256 m;

        static Mask all() noexcept { return { _mm256_castsi256_ps (_mm256_set1_epi32 (-1)) }; }
        int bits() const noexcept  { return _mm256_movemask_ps (m); }

        // The reverse of bits(), as LaneMask::ofBits.
        static Mask ofBits (int bits) noexcept
        {
            const __m256i lanes = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
            return { _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 (bits), lanes), lanes)) };
        }

        static Mask ofEach (const bool (&set)[8]) noexcept
        {
            return { _mm256_castsi256_ps (_mm256_setr_epi32 (set[0] ? -1 : 0, set[1] ? -1 : 0, set[2] ? -1 : 0, set[3] ? -1 : 0,
                                                             set[4] ? -1 : 0, set[5] ? -1 : 0, set[6] ? -1 : 0, set[7] ? -1 : 0)) };
        }
    };

    inline Mask operator& (Mask a, Mask b) noexcept { return { _mm256_and_ps (a.m, b.m) }; }
    inline Mask operator> (Lanes a, Lanes b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ) }; }

    inline Mask operator>= (Lanes a, Lanes b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GE_OQ) }; }

    inline Lanes select (Mask mask, Lanes a, Lanes b) noexcept { return _mm256_blendv_ps (b.v, a.v, mask.m); }

    // De-interleaving, as FloatLanes: the even or odd lanes of a then b, in order or
    // last first.
    inline Lanes evenLanes (Lanes a, Lanes b) noexcept
    {
        const __m256 pairs = _mm256_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)); // a0 a2 b0 b2 | a4 a6 b4 b6
        return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (pairs), _MM_SHUFFLE (3, 1, 2, 0)));
    }

    inline Lanes oddLanes (Lanes a, Lanes b) noexcept
    {
        const __m256 pairs = _mm256_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 1, 3, 1));
        return _mm256_castpd_ps (_mm256_permute4x64_pd (_mm256_castps_pd (pairs), _MM_SHUFFLE (3, 1, 2, 0)));
    }

    inline Lanes backwards (Lanes x) noexcept { return _mm256_permutevar8x32_ps (x.v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0)); }
    inline Lanes evenLanesBackwards (Lanes a, Lanes b) noexcept { return backwards (evenLanes (a, b)); }
    inline Lanes oddLanesBackwards (Lanes a, Lanes b) noexcept  { return backwards (oddLanes (a, b)); }

    inline Lanes operator- (Lanes x) noexcept { return _mm256_xor_ps (x.v, _mm256_set1_ps (-0.0f)); }
    inline Lanes magnitude (Lanes x) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x.v); }

    // Operands in FloatLanes' order, so NaN passes the same way: x < lo ? lo : x.
    inline Lanes floorAt (Lanes x, float lo) noexcept { return _mm256_max_ps (_mm256_set1_ps (lo), x.v); }

    // x < lo ? lo : (x > hi ? hi : x), lane-wise; NaN passes through.
    inline Lanes clampTo (Lanes x, float lo, float hi) noexcept
    {
        return _mm256_min_ps (_mm256_set1_ps (hi), _mm256_max_ps (_mm256_set1_ps (lo), x.v));
    }

    struct IntLanes
    {
        __m256i v;

        static IntLanes zero() noexcept { return { _mm256_setzero_si256() }; }
        static IntLanes filled (int x) noexcept { return { _mm256_set1_epi32 (x) }; }
        static IntLanes counting (int from) noexcept
        {
            return { _mm256_add_epi32 (_mm256_set1_epi32 (from), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7)) };
        }

        static IntLanes load (const int* p) noexcept { return { _mm256_loadu_si256 ((const __m256i*) p) }; }
        void store (int* p) const noexcept { _mm256_storeu_si256 ((__m256i*) p, v); }
        int first() const noexcept { return _mm256_cvtsi256_si32 (v); }

        // Every lane shifted down as an unsigned number, as IntLanes.
        IntLanes shiftedDown (int bits) const noexcept { return { _mm256_srli_epi32 (v, bits) }; }

        // The transforms' indices, as FloatLanes' IntLanes.
        static IntLanes stepping (int from, int step) noexcept
        {
            return { _mm256_setr_epi32 (from, from + step, from + 2 * step, from + 3 * step,
                                        from + 4 * step, from + 5 * step, from + 6 * step, from + 7 * step) };
        }

        Lanes pickFrom (Lanes x) const noexcept { return _mm256_permutevar8x32_ps (x.v, v); }
    };

    inline IntLanes operator+ (IntLanes a, IntLanes b) noexcept { return { _mm256_add_epi32 (a.v, b.v) }; }
    inline IntLanes operator- (IntLanes a, IntLanes b) noexcept { return { _mm256_sub_epi32 (a.v, b.v) }; }
    inline IntLanes operator& (IntLanes a, int bits) noexcept   { return { _mm256_and_si256 (a.v, _mm256_set1_epi32 (bits)) }; }
    inline Mask operator> (IntLanes a, IntLanes b) noexcept  { return { _mm256_castsi256_ps (_mm256_cmpgt_epi32 (a.v, b.v)) }; }
    inline Mask operator== (IntLanes a, IntLanes b) noexcept { return { _mm256_castsi256_ps (_mm256_cmpeq_epi32 (a.v, b.v)) }; }

    inline IntLanes select (Mask mask, IntLanes a, IntLanes b) noexcept
    {
        return { _mm256_castps_si256 (_mm256_blendv_ps (_mm256_castsi256_ps (b.v), _mm256_castsi256_ps (a.v), mask.m)) };
    }

    inline IntLanes truncated (Lanes x) noexcept { return { _mm256_cvttps_epi32 (x.v) }; }
    inline Lanes toFloat (IntLanes x) noexcept   { return _mm256_cvtepi32_ps (x.v); }

    inline Lanes gather (const float* base, IntLanes index) noexcept { return _mm256_i32gather_ps (base, index.v, 4); }

    inline IntLanes countWhere (IntLanes counts, Mask mask) noexcept
    {
        return { _mm256_sub_epi32 (counts.v, _mm256_castps_si256 (mask.m)) };
    }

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

    // (a - b) / 2 worked out in double and rounded to float once, lane-wise.
    inline Lanes halfDifferenceInDouble (Lanes a, Lanes b) noexcept
    {
        const __m256d half = _mm256_set1_pd (0.5);
        const __m256d lo = _mm256_mul_pd (_mm256_sub_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (a.v)),
                                                         _mm256_cvtps_pd (_mm256_castps256_ps128 (b.v))), half);
        const __m256d hi = _mm256_mul_pd (_mm256_sub_pd (_mm256_cvtps_pd (_mm256_extractf128_ps (a.v, 1)),
                                                         _mm256_cvtps_pd (_mm256_extractf128_ps (b.v, 1))), half);
        return halves (_mm256_cvtpd_ps (lo), _mm256_cvtpd_ps (hi));
    }

    // Lane l's four neighbours base[where[l]] .. base[where[l] + 3] as y0 .. y3: one
    // unaligned 128-bit load per lane, turned round within each half.
    inline void loadNeighbours (const float* base, const int* where, Lanes& y0, Lanes& y1, Lanes& y2, Lanes& y3) noexcept
    {
        __m256 r0 = halves (_mm_loadu_ps (base + where[0]), _mm_loadu_ps (base + where[4]));
        __m256 r1 = halves (_mm_loadu_ps (base + where[1]), _mm_loadu_ps (base + where[5]));
        __m256 r2 = halves (_mm_loadu_ps (base + where[2]), _mm_loadu_ps (base + where[6]));
        __m256 r3 = halves (_mm_loadu_ps (base + where[3]), _mm_loadu_ps (base + where[7]));
        transposeEachHalf (r0, r1, r2, r3);
        y0 = r0;
        y1 = r1;
        y2 = r2;
        y3 = r3;
    }

    // The lane type's groups of four (declared in Lanes), and the symmetric clamp.
    inline Lanes Lanes::loadGroups (const float* const* p) noexcept { return halves (_mm_loadu_ps (p[0]), _mm_loadu_ps (p[1])); }

    inline void Lanes::storeGroups (float* const* p) const noexcept
    {
        _mm_storeu_ps (p[0], _mm256_castps256_ps128 (v));
        _mm_storeu_ps (p[1], _mm256_extractf128_ps (v, 1));
    }

    inline void Lanes::transposeGroups (Lanes& r0, Lanes& r1, Lanes& r2, Lanes& r3) noexcept
    {
        transposeEachHalf (r0.v, r1.v, r2.v, r3.v);
    }

    // clampTo (x, -limit, limit), as FloatLanes.
    inline Lanes clampMagnitude (Lanes x, float limit) noexcept { return clampTo (x, -limit, limit); }

    // Integer products, bit patterns and two-register permutes, as FloatLanes.
    inline IntLanes operator* (IntLanes a, IntLanes b) noexcept { return { _mm256_mullo_epi32 (a.v, b.v) }; }
    inline IntLanes operator& (IntLanes a, IntLanes b) noexcept { return { _mm256_and_si256 (a.v, b.v) }; }
    inline IntLanes operator| (IntLanes a, IntLanes b) noexcept { return { _mm256_or_si256 (a.v, b.v) }; }
    inline Lanes floatsWithBits (IntLanes x) noexcept           { return _mm256_castsi256_ps (x.v); }

    // Lane l from the sixteen floats of low then high, the one at index[l] (0 to 15):
    // the lane from each register, blended by index bit 3 (moved to the sign bit).
    inline Lanes permute (Lanes low, Lanes high, IntLanes index) noexcept
    {
        const __m256 fromLow = _mm256_permutevar8x32_ps (low.v, index.v);
        const __m256 fromHigh = _mm256_permutevar8x32_ps (high.v, index.v);
        return _mm256_blendv_ps (fromLow, fromHigh, _mm256_castsi256_ps (_mm256_slli_epi32 (index.v, 28)));
    }

    // Lane l's four neighbours from where[l] on less those from less[l] on, as y0 ..
    // y3: subtracted before they are turned round, so one transpose serves both.
    inline void loadNeighbourDifferences (const float* base, const int* where, const int* less,
                                          Lanes& y0, Lanes& y1, Lanes& y2, Lanes& y3) noexcept
    {
        const auto at = [&] (int l) noexcept { return _mm_sub_ps (_mm_loadu_ps (base + where[l]), _mm_loadu_ps (base + less[l])); };
        __m256 r0 = halves (at (0), at (4));
        __m256 r1 = halves (at (1), at (5));
        __m256 r2 = halves (at (2), at (6));
        __m256 r3 = halves (at (3), at (7));
        transposeEachHalf (r0, r1, r2, r3);
        y0 = r0;
        y1 = r1;
        y2 = r2;
        y3 = r3;
    }
}
}
#endif
