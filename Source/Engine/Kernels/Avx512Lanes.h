#pragma once

// The AVX-512 forms' lane type, sixteen floats with the operations of FloatLanes (so
// that a kernel is written once over either, see KernelForms.inl; its masks live in
// mask registers, and its loads and stores can leave lanes out), and small pieces for
// kernels that keep four-lane groups side by side in one register: quarter q of a
// 512-bit register is lanes 4q .. 4q + 3. Include this only
// between TVX_KERNELS_AVX512_BEGIN and TVX_KERNELS_AVX512_END (KernelTarget.h): the
// functions are compiled for AVX-512 there and have internal linkage, one copy per
// file.

#include "Engine/Kernels/KernelTarget.h"

#if TVX_KERNELS_AVX512
namespace
{
namespace avx512Lanes
{
    struct Lanes
    {
        static constexpr int width = 16;
        static constexpr bool maskedTail = true;
        // permute() is one instruction (see FloatLanes).
        static constexpr bool pairPermute = true;

        __m512 v;

        Lanes() noexcept = default;
        Lanes (__m512 x) noexcept : v (x) {}
        Lanes (float x) noexcept : v (_mm512_set1_ps (x)) {}

        static Lanes load (const float* p) noexcept { return _mm512_loadu_ps (p); }
        void store (float* p) const noexcept        { _mm512_storeu_ps (p, v); }

        static Lanes ofEach (const float (&x)[16]) noexcept
        {
            return _mm512_setr_ps (x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7],
                                   x[8], x[9], x[10], x[11], x[12], x[13], x[14], x[15]);
        }

        // The first `count` lanes (0 to 16) from p, the others zero; nothing beyond
        // them is read. storeFirst writes those lanes only.
        static Lanes loadFirst (const float* p, int count) noexcept { return _mm512_maskz_loadu_ps (first (count), p); }
        void storeFirst (float* p, int count) const noexcept       { _mm512_mask_storeu_ps (p, first (count), v); }

        static Lanes alternating (float a, float b) noexcept
        {
            return _mm512_setr_ps (a, b, a, b, a, b, a, b, a, b, a, b, a, b, a, b);
        }

        Lanes lowerHalfTwice() const noexcept
        {
            return _mm512_permutexvar_ps (_mm512_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7), v);
        }

        Lanes upperHalfTwice() const noexcept
        {
            return _mm512_permutexvar_ps (_mm512_setr_epi32 (8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15), v);
        }

        static __mmask16 first (int count) noexcept
        {
            return (__mmask16) (count >= 16 ? 0xffffu : (1u << (count < 0 ? 0 : count)) - 1u);
        }

        // Groups of four, as FloatLanes: the quarters are groups 0 to 3, and every
        // operation is the four-lane one in each quarter (defined at the end).
        static Lanes loadGroups (const float* const* p) noexcept;
        void storeGroups (float* const* p) const noexcept;
        static Lanes eachGroup (float a, float b, float c, float d) noexcept;
        static Lanes interleaveLow (Lanes x, Lanes y) noexcept  { return _mm512_unpacklo_ps (x.v, y.v); }
        static Lanes interleaveHigh (Lanes x, Lanes y) noexcept { return _mm512_unpackhi_ps (x.v, y.v); }

        template <int i, int j>
        static Lanes pickTwo (Lanes x, Lanes y) noexcept { return _mm512_shuffle_ps (x.v, y.v, _MM_SHUFFLE (j, i, j, i)); }

        static void transposeGroups (Lanes& r0, Lanes& r1, Lanes& r2, Lanes& r3) noexcept;

        // { x0, x0, x2, x2 } and { x1, x0, x3, x2 } in each quarter, as FloatLanes.
        Lanes evenLanesUp() const noexcept    { return _mm512_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0)); }
        Lanes swapNeighbours() const noexcept { return _mm512_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)); }

        // The transforms' moves, as FloatLanes (RealFFT, CycleTransform).
        static Lanes eachTwice (const float* p) noexcept
        {
            return Lanes (_mm512_castps256_ps512 (_mm256_loadu_ps (p))).lowerHalfTwice();
        }

        static Lanes subtractEvenAddOdd (Lanes x, Lanes y) noexcept
        {
            return _mm512_mask_add_ps (_mm512_sub_ps (x.v, y.v), (__mmask16) 0xaaaa, x.v, y.v);
        }

        Lanes backwards() const noexcept
        {
            return _mm512_permutexvar_ps (_mm512_setr_epi32 (15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), v);
        }

        static Lanes interleaveLowerHalves (Lanes a, Lanes b) noexcept
        {
            return _mm512_permutex2var_ps (a.v, _mm512_setr_epi32 (0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23), b.v);
        }

        static Lanes interleaveUpperHalves (Lanes a, Lanes b) noexcept
        {
            return _mm512_permutex2var_ps (a.v, _mm512_setr_epi32 (8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31), b.v);
        }

        // Eight rows, rows[0] .. rows[7], transposed within each half: rows[s] lane
        // 8h + r becomes rows[r] lane 8h + s. The rows' bit 0 trades places with the
        // lanes' bit 0, then bit 1 with bit 1, then bit 2 with bit 2 together with the
        // rows' order put right.
        static void transposeEights (Lanes* rows) noexcept
        {
            // (The zero-masking forms with every lane kept are the plain instructions;
            // the plain intrinsics trip a false uninitialised warning in GCC 12.)
            __m512 s[8];
            for (int c = 0; c < 8; c += 2)
            {
                s[c] = _mm512_maskz_unpacklo_ps (0xffff, rows[c].v, rows[c + 1].v);
                s[c + 1] = _mm512_maskz_unpackhi_ps (0xffff, rows[c].v, rows[c + 1].v);
            }
            // s[c + e] lane 4q + 2x + y = rows[c + y] lane 4q + 2e + x.

            __m512 u[8];
            for (int c = 0; c < 8; c += 4)
                for (int e = 0; e < 2; ++e)
                {
                    u[c + e] = _mm512_shuffle_ps (s[c + e], s[c + 2 + e], _MM_SHUFFLE (1, 0, 1, 0));
                    u[c + 2 + e] = _mm512_shuffle_ps (s[c + e], s[c + 2 + e], _MM_SHUFFLE (3, 2, 3, 2));
                }
            // u[c + m] lane 4q + j is rows[c + j] lane 4q + rev2 (m), c = 0 or 4: lane
            // 8h + 4i + rev2 (m) of the eight rows is quarter 2h + i of u[m], then of
            // u[4 + m].

            const __m512i firstQuarters = _mm512_setr_epi32 (0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
            const __m512i secondQuarters = _mm512_add_epi32 (firstQuarters, _mm512_set1_epi32 (4));
            static constexpr int rev2[4] { 0, 2, 1, 3 };
            for (int m = 0; m < 4; ++m)
            {
                rows[rev2[m]] = _mm512_permutex2var_ps (u[m], firstQuarters, u[4 + m]);
                rows[4 + rev2[m]] = _mm512_permutex2var_ps (u[m], secondQuarters, u[4 + m]);
            }
        }
    };

    inline Lanes operator+ (Lanes a, Lanes b) noexcept { return _mm512_add_ps (a.v, b.v); }
    inline Lanes operator- (Lanes a, Lanes b) noexcept { return _mm512_sub_ps (a.v, b.v); }
    inline Lanes operator* (Lanes a, Lanes b) noexcept { return _mm512_mul_ps (a.v, b.v); }

    // Bit l of a mask register for lane l.
    struct Mask
    {
        __mmask16 m;

        static Mask all() noexcept { return { (__mmask16) 0xffff }; }
        int bits() const noexcept  { return (int) m; }

        static Mask ofBits (int bits) noexcept { return { (__mmask16) bits }; }

        static Mask ofEach (const bool (&set)[16]) noexcept
        {
            unsigned lanes = 0;
            for (int l = 0; l < 16; ++l)
                lanes |= (set[l] ? 1u : 0u) << l;
            return { (__mmask16) lanes };
        }
    };

    inline Mask operator& (Mask a, Mask b) noexcept { return { (__mmask16) (a.m & b.m) }; }
    inline Mask operator> (Lanes a, Lanes b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_GT_OQ) }; }

    inline Mask operator>= (Lanes a, Lanes b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_GE_OQ) }; }

    inline Lanes select (Mask mask, Lanes a, Lanes b) noexcept { return _mm512_mask_blend_ps (mask.m, b.v, a.v); }

    // De-interleaving, as FloatLanes: the even or odd lanes of a then b, in order or
    // last first.
    inline Lanes evenLanes (Lanes a, Lanes b) noexcept
    {
        return _mm512_permutex2var_ps (a.v, _mm512_setr_epi32 (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), b.v);
    }

    inline Lanes oddLanes (Lanes a, Lanes b) noexcept
    {
        return _mm512_permutex2var_ps (a.v, _mm512_setr_epi32 (1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), b.v);
    }

    inline Lanes evenLanesBackwards (Lanes a, Lanes b) noexcept
    {
        return _mm512_permutex2var_ps (a.v, _mm512_setr_epi32 (30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0), b.v);
    }

    inline Lanes oddLanesBackwards (Lanes a, Lanes b) noexcept
    {
        return _mm512_permutex2var_ps (a.v, _mm512_setr_epi32 (31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1), b.v);
    }

    inline Lanes operator- (Lanes x) noexcept { return _mm512_xor_ps (x.v, _mm512_set1_ps (-0.0f)); }
    inline Lanes magnitude (Lanes x) noexcept { return _mm512_andnot_ps (_mm512_set1_ps (-0.0f), x.v); }

    // x < lo ? lo : (x > hi ? hi : x), lane-wise; NaN passes through.
    inline Lanes clampTo (Lanes x, float lo, float hi) noexcept
    {
        return _mm512_min_ps (_mm512_set1_ps (hi), _mm512_max_ps (_mm512_set1_ps (lo), x.v));
    }

    struct IntLanes
    {
        __m512i v;

        static IntLanes zero() noexcept { return { _mm512_setzero_si512() }; }
        static IntLanes filled (int x) noexcept { return { _mm512_set1_epi32 (x) }; }
        static IntLanes counting (int from) noexcept
        {
            return { _mm512_add_epi32 (_mm512_set1_epi32 (from),
                                       _mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)) };
        }

        static IntLanes load (const int* p) noexcept { return { _mm512_loadu_si512 (p) }; }
        void store (int* p) const noexcept { _mm512_storeu_si512 (p, v); }
        int first() const noexcept { return _mm_cvtsi128_si32 (_mm512_castsi512_si128 (v)); }

        // Every lane shifted down as an unsigned number, as IntLanes.
        IntLanes shiftedDown (int bits) const noexcept { return { _mm512_srli_epi32 (v, (unsigned) bits) }; }

        // The transforms' indices, as FloatLanes' IntLanes.
        static IntLanes stepping (int from, int step) noexcept
        {
            return { _mm512_add_epi32 (_mm512_set1_epi32 (from),
                                       _mm512_mullo_epi32 (_mm512_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                                           _mm512_set1_epi32 (step))) };
        }

        Lanes pickFrom (Lanes x) const noexcept { return _mm512_permutexvar_ps (v, x.v); }
    };

    inline IntLanes operator+ (IntLanes a, IntLanes b) noexcept { return { _mm512_add_epi32 (a.v, b.v) }; }
    inline IntLanes operator- (IntLanes a, IntLanes b) noexcept { return { _mm512_sub_epi32 (a.v, b.v) }; }
    inline IntLanes operator& (IntLanes a, int bits) noexcept   { return { _mm512_and_si512 (a.v, _mm512_set1_epi32 (bits)) }; }
    inline Mask operator> (IntLanes a, IntLanes b) noexcept  { return { _mm512_cmpgt_epi32_mask (a.v, b.v) }; }
    inline Mask operator== (IntLanes a, IntLanes b) noexcept { return { _mm512_cmpeq_epi32_mask (a.v, b.v) }; }

    inline IntLanes select (Mask mask, IntLanes a, IntLanes b) noexcept { return { _mm512_mask_blend_epi32 (mask.m, b.v, a.v) }; }

    inline IntLanes truncated (Lanes x) noexcept { return { _mm512_cvttps_epi32 (x.v) }; }
    inline Lanes toFloat (IntLanes x) noexcept   { return _mm512_cvtepi32_ps (x.v); }

    // (GCC 12's gather macro converts its all-lanes mask to a signed short.)
   #if defined (__GNUC__) && ! defined (__clang__)
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wsign-conversion"
   #endif
    inline Lanes gather (const float* base, IntLanes index) noexcept { return _mm512_i32gather_ps (index.v, base, 4); }
   #if defined (__GNUC__) && ! defined (__clang__)
    #pragma GCC diagnostic pop
   #endif

    inline IntLanes countWhere (IntLanes counts, Mask mask) noexcept
    {
        return { _mm512_mask_add_epi32 (counts.v, mask.m, counts.v, _mm512_set1_epi32 (1)) };
    }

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

    // (a - b) / 2 worked out in double and rounded to float once, lane-wise.
    inline Lanes halfDifferenceInDouble (Lanes a, Lanes b) noexcept
    {
        const __m512d half = _mm512_set1_pd (0.5);
        const __m512d lo = _mm512_mul_pd (_mm512_sub_pd (_mm512_cvtps_pd (_mm512_castps512_ps256 (a.v)),
                                                         _mm512_cvtps_pd (_mm512_castps512_ps256 (b.v))), half);
        const __m512d hi = _mm512_mul_pd (_mm512_sub_pd (_mm512_cvtps_pd (_mm512_extractf32x8_ps (a.v, 1)),
                                                         _mm512_cvtps_pd (_mm512_extractf32x8_ps (b.v, 1))), half);
        return _mm512_insertf32x8 (_mm512_castps256_ps512 (_mm512_cvtpd_ps (lo)), _mm512_cvtpd_ps (hi), 1);
    }

    // Lane l's four neighbours base[where[l]] .. base[where[l] + 3] as y0 .. y3: one
    // unaligned 128-bit load per lane (lane 4q + i's in quarter q of row i), turned
    // round within the quarters. (Four 32-bit gathers, or two pairs of 64-bit ones
    // sorted by permutes, measured slower for the wavetable oscillator: a gather
    // costs far more than its loads.)
    inline void loadNeighbours (const float* base, const int* where, Lanes& y0, Lanes& y1, Lanes& y2, Lanes& y3) noexcept
    {
        __m512 r0 = loadQuarters (base + where[0], base + where[4], base + where[8], base + where[12]);
        __m512 r1 = loadQuarters (base + where[1], base + where[5], base + where[9], base + where[13]);
        __m512 r2 = loadQuarters (base + where[2], base + where[6], base + where[10], base + where[14]);
        __m512 r3 = loadQuarters (base + where[3], base + where[7], base + where[11], base + where[15]);
        transposeEachQuarter (r0, r1, r2, r3);
        y0 = r0;
        y1 = r1;
        y2 = r2;
        y3 = r3;
    }

    // Sixteen registers into sixteen: rows[s] lane r becomes rows[r] lane s.
    inline void transposeRows (Lanes (&rows)[16]) noexcept
    {
        // Within each quarter first: afterwards quarter q of rows[4g + j] holds lane
        // 4q + j of rows 4g .. 4g + 3.
        for (int g = 0; g < 4; ++g)
            transposeEachQuarter (rows[4 * g].v, rows[4 * g + 1].v, rows[4 * g + 2].v, rows[4 * g + 3].v);

        // Then the quarters: lane 4q + j gathers quarter q of rows j, 4 + j, 8 + j
        // and 12 + j.
        for (int j = 0; j < 4; ++j)
        {
            const __m512 a = rows[j].v, b = rows[4 + j].v, c = rows[8 + j].v, d = rows[12 + j].v;
            const __m512 ab02 = _mm512_shuffle_f32x4 (a, b, _MM_SHUFFLE (2, 0, 2, 0));
            const __m512 ab13 = _mm512_shuffle_f32x4 (a, b, _MM_SHUFFLE (3, 1, 3, 1));
            const __m512 cd02 = _mm512_shuffle_f32x4 (c, d, _MM_SHUFFLE (2, 0, 2, 0));
            const __m512 cd13 = _mm512_shuffle_f32x4 (c, d, _MM_SHUFFLE (3, 1, 3, 1));
            rows[j] = _mm512_shuffle_f32x4 (ab02, cd02, _MM_SHUFFLE (2, 0, 2, 0));
            rows[4 + j] = _mm512_shuffle_f32x4 (ab13, cd13, _MM_SHUFFLE (2, 0, 2, 0));
            rows[8 + j] = _mm512_shuffle_f32x4 (ab02, cd02, _MM_SHUFFLE (3, 1, 3, 1));
            rows[12 + j] = _mm512_shuffle_f32x4 (ab13, cd13, _MM_SHUFFLE (3, 1, 3, 1));
        }
    }

    // { a, b, c, d } in every quarter.
    inline __m512 repeatedQuarter (float a, float b, float c, float d) noexcept
    {
        return _mm512_setr_ps (a, b, c, d, a, b, c, d, a, b, c, d, a, b, c, d);
    }

    // The lane type's groups of four (declared in Lanes), the floor and the symmetric
    // clamp.
    inline Lanes Lanes::loadGroups (const float* const* p) noexcept { return loadQuarters (p[0], p[1], p[2], p[3]); }
    inline void Lanes::storeGroups (float* const* p) const noexcept { storeQuarters (v, p[0], p[1], p[2], p[3]); }
    inline Lanes Lanes::eachGroup (float a, float b, float c, float d) noexcept { return repeatedQuarter (a, b, c, d); }

    inline void Lanes::transposeGroups (Lanes& r0, Lanes& r1, Lanes& r2, Lanes& r3) noexcept
    {
        transposeEachQuarter (r0.v, r1.v, r2.v, r3.v);
    }

    // Operands in FloatLanes' order, so NaN passes the same way: x < lo ? lo : x.
    inline Lanes floorAt (Lanes x, float lo) noexcept { return _mm512_max_ps (_mm512_set1_ps (lo), x.v); }

    // x clamped to [-limit, limit] in one instruction instead of two: the smaller
    // magnitude of x and limit, with x's sign. Unlike FloatLanes' clampMagnitude it lets
    // NaN out as limit, so it serves only a kernel that finds a NaN by other means (the
    // filter stage: see its step).
   #if defined (__GNUC__) && ! defined (__clang__)
    #pragma GCC diagnostic push
    // Unoptimised builds expand the range instruction as a macro whose all-lanes mask
    // GCC warns about.
    #pragma GCC diagnostic ignored "-Wsign-conversion"
   #endif
    inline Lanes clampMagnitude (Lanes x, float limit) noexcept
    {
        return _mm512_range_ps (x.v, _mm512_set1_ps (limit), 0x02); // minimum magnitude, x's sign
    }
   #if defined (__GNUC__) && ! defined (__clang__)
    #pragma GCC diagnostic pop
   #endif

    // Integer products, bit patterns and two-register permutes, as FloatLanes.
    inline IntLanes operator* (IntLanes a, IntLanes b) noexcept { return { _mm512_mullo_epi32 (a.v, b.v) }; }
    inline IntLanes operator& (IntLanes a, IntLanes b) noexcept { return { _mm512_and_si512 (a.v, b.v) }; }
    inline IntLanes operator| (IntLanes a, IntLanes b) noexcept { return { _mm512_or_si512 (a.v, b.v) }; }
    inline Lanes floatsWithBits (IntLanes x) noexcept           { return _mm512_castsi512_ps (x.v); }

    // Lane l from the 32 floats of low then high, the one at index[l] (0 to 31).
    inline Lanes permute (Lanes low, Lanes high, IntLanes index) noexcept { return _mm512_permutex2var_ps (low.v, index.v, high.v); }

    // Lane l's four neighbours from where[l] on less those from less[l] on, as y0 ..
    // y3: subtracted before they are turned round, so one transpose serves both.
    inline void loadNeighbourDifferences (const float* base, const int* where, const int* less,
                                          Lanes& y0, Lanes& y1, Lanes& y2, Lanes& y3) noexcept
    {
        const auto at = [&] (int l) noexcept { return _mm_sub_ps (_mm_loadu_ps (base + where[l]), _mm_loadu_ps (base + less[l])); };
        __m512 r0 = quarters (at (0), at (4), at (8), at (12));
        __m512 r1 = quarters (at (1), at (5), at (9), at (13));
        __m512 r2 = quarters (at (2), at (6), at (10), at (14));
        __m512 r3 = quarters (at (3), at (7), at (11), at (15));
        transposeEachQuarter (r0, r1, r2, r3);
        y0 = r0;
        y1 = r1;
        y2 = r2;
        y3 = r3;
    }
}
}
#endif
