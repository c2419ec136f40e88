#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Four floats processed together: the lane type of the kernels' SSE2 forms (the filter
// chains side by side, the amplifier's falls, ...). On x86-64 this is one SSE
// register (SSE2 is part of the base instruction set); other targets, or a build
// defining TVX_FLOAT_LANES_SCALAR, get the plain four-float form (ScalarLanes) that
// the compiler is free to vectorise. The eight- and sixteen-lane types of the AVX2 and
// AVX-512 forms (Avx2Lanes.h, Avx512Lanes.h) offer the same operations, so that a
// kernel is written once over its lane type (KernelForms.inl).
//
// Every operation is the lane-wise IEEE operation of its scalar counterpart, so a
// computation written once as a template over float and FloatLanes gives, lane for
// lane, exactly the scalar results, provided the build does not contract a * b + c into
// fused multiply-adds differently in the two instantiations (x86-64 without an -march
// beyond the baseline has no FMA instructions to contract into).

#if ! defined (TVX_FLOAT_LANES_SCALAR) && (defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2))
 #define TVX_FLOAT_LANES_SSE2 1
 #include <emmintrin.h>
#else
 #define TVX_FLOAT_LANES_SSE2 0
#endif

#if TVX_FLOAT_LANES_SSE2

struct FloatLanes
{
    static constexpr int width = 4;
    // Whether loadFirst and storeFirst touch only the lanes asked for (only where the
    // processor masks loads and stores): without, a kernel's last few samples go one
    // by one.
    static constexpr bool maskedTail = false;
    // Whether permute (low, high, index) is one instruction (only where the processor
    // has a two-register permute): without, a kernel picks its points by loads.
    static constexpr bool pairPermute = false;

    __m128 v;

    FloatLanes() noexcept = default;
    FloatLanes (__m128 x) noexcept : v (x) {}
    FloatLanes (float x) noexcept : v (_mm_set1_ps (x)) {}

    static FloatLanes load (const float* p) noexcept           { return _mm_loadu_ps (p); }
    void store (float* p) const noexcept                       { _mm_storeu_ps (p, v); }
    static FloatLanes of (float a, float b, float c, float d) noexcept { return _mm_setr_ps (a, b, c, d); }

    // Lane l from x[l]: values the compiler may hold in registers, where a load of
    // floats just stored one by one would wait for the stores.
    static FloatLanes ofEach (const float (&x)[4]) noexcept    { return of (x[0], x[1], x[2], x[3]); }

    // { a, a, b, b }
    static FloatLanes pairs (float a, float b) noexcept
    {
        const __m128 ab = _mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b));
        return _mm_unpacklo_ps (ab, ab);
    }

    // { x0, x0, x2, x2 }: lanes 0 and 2 copied one lane up.
    FloatLanes evenLanesUp() const noexcept    { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0)); }

    // { x1, x0, x3, x2 }
    FloatLanes swapNeighbours() const noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)); }

    // The first `count` lanes (0 to 4) one by one, the others zero; nothing beyond
    // them is read or written. Slow: only a type with maskedTail set masks them.
    static FloatLanes loadFirst (const float* p, int count) noexcept
    {
        float x[4] = {};
        for (int k = 0; k < count && k < 4; ++k)
            x[k] = p[k];
        return load (x);
    }

    void storeFirst (float* p, int count) const noexcept
    {
        float x[4];
        store (x);
        for (int k = 0; k < count && k < 4; ++k)
            p[k] = x[k];
    }

    // { a, b, a, b }
    static FloatLanes alternating (float a, float b) noexcept  { return _mm_setr_ps (a, b, a, b); }

    // The lower half's lanes each twice, { x0, x0, x1, x1 }, and the upper half's,
    // { x2, x2, x3, x3 }: a mono run spread over interleaved stereo frames.
    FloatLanes lowerHalfTwice() const noexcept { return _mm_unpacklo_ps (v, v); }
    FloatLanes upperHalfTwice() const noexcept { return _mm_unpackhi_ps (v, v); }

    // { x2, x3, x2, x3 }: the upper half brought down beside the lower.
    FloatLanes upperHalfDown() const noexcept  { return _mm_movehl_ps (v, v); }

    template <int lane>
    float get() const noexcept
    {
        static_assert (lane >= 0 && lane < 4, "four lanes");
        return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane)));
    }

    // Two values side by side in lanes 0 and 1 (the chorus's two channels), lanes 2
    // and 3 zero: { a, b, 0, 0 }, two floats loaded from p, and lanes 0 and 1
    // stored to p. Nothing beyond the two floats is read or written.
    static FloatLanes lowerPair (float a, float b) noexcept { return _mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)); }
    static FloatLanes loadLowerPair (const float* p) noexcept
    {
        return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p)));
    }
    void storeLowerPair (float* p) const noexcept { _mm_store_sd (reinterpret_cast<double*> (p), _mm_castps_pd (v)); }

    // Groups of four: lanes 4g .. 4g + 3 are group g (here the one group), for kernels
    // that run four-lane work in every group of a wider type at once (the filter's
    // pairs of stages).

    // Group g from p[g], four floats each (unaligned); and back.
    static FloatLanes loadGroups (const float* const* p) noexcept { return load (p[0]); }
    void storeGroups (float* const* p) const noexcept             { store (p[0]); }

    // { a, b, c, d } in every group.
    static FloatLanes eachGroup (float a, float b, float c, float d) noexcept { return of (a, b, c, d); }

    // In every group { x0, y0, x1, y1 } (low) and { x2, y2, x3, y3 } (high).
    static FloatLanes interleaveLow (FloatLanes x, FloatLanes y) noexcept  { return _mm_unpacklo_ps (x.v, y.v); }
    static FloatLanes interleaveHigh (FloatLanes x, FloatLanes y) noexcept { return _mm_unpackhi_ps (x.v, y.v); }

    // In every group { x[i], x[j], y[i], y[j] }.
    template <int i, int j>
    static FloatLanes pickTwo (FloatLanes x, FloatLanes y) noexcept { return _mm_shuffle_ps (x.v, y.v, _MM_SHUFFLE (j, i, j, i)); }

    // A four-by-four transpose in every group: row r of a group becomes its column r
    // (transpose, below).
    static void transposeGroups (FloatLanes& r0, FloatLanes& r1, FloatLanes& r2, FloatLanes& r3) noexcept;

    // The transforms' moves (RealFFT, CycleTransform).

    // { p0, p0, p1, p1 }: width / 2 floats from p, each twice (one twiddle for the
    // real and the imaginary lane of a complex value); nothing beyond them is read.
    static FloatLanes eachTwice (const float* p) noexcept
    {
        return loadLowerPair (p).lowerHalfTwice();
    }

    // x - y in the even lanes, x + y in the odd ones (x + (-y) is x - y, bit for bit).
    static FloatLanes subtractEvenAddOdd (FloatLanes x, FloatLanes y) noexcept
    {
        return _mm_add_ps (x.v, _mm_xor_ps (y.v, _mm_setr_ps (-0.0f, 0.0f, -0.0f, 0.0f)));
    }

    // The lanes last first.
    FloatLanes backwards() const noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3)); }

    // { a0, b0, a1, b1, ... }: the lower halves of a and b interleaved, or the upper
    // (across the whole register; in four lanes the one group of interleaveLow).
    static FloatLanes interleaveLowerHalves (FloatLanes a, FloatLanes b) noexcept { return interleaveLow (a, b); }
    static FloatLanes interleaveUpperHalves (FloatLanes a, FloatLanes b) noexcept { return interleaveHigh (a, b); }
};

// Lanes chosen by a mask: all bits set takes the first operand.
struct LaneMask
{
    __m128 m;

    static LaneMask of (bool l0, bool l1, bool l2, bool l3) noexcept
    {
        return { _mm_castsi128_ps (_mm_setr_epi32 (l0 ? -1 : 0, l1 ? -1 : 0, l2 ? -1 : 0, l3 ? -1 : 0)) };
    }

    static LaneMask all() noexcept { return { _mm_castsi128_ps (_mm_set1_epi32 (-1)) }; }

    // Bit l set for lane l.
    int bits() const noexcept { return _mm_movemask_ps (m); }

    // The reverse of bits(): lane l set where bit l is (bits beyond the lanes ignored).
    static LaneMask ofBits (int bits) noexcept
    {
        const __m128i lanes = _mm_setr_epi32 (1, 2, 4, 8);
        return { _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (_mm_set1_epi32 (bits), lanes), lanes)) };
    }

    // Lane l set where set[l] is (the transforms' per-lane choices).
    static LaneMask ofEach (const bool (&set)[4]) noexcept { return of (set[0], set[1], set[2], set[3]); }
};

inline LaneMask operator& (LaneMask a, LaneMask b) noexcept { return { _mm_and_ps (a.m, b.m) }; }

// a > b, lane-wise (false where either is NaN).
inline LaneMask operator> (FloatLanes a, FloatLanes b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }

// A four-by-four transpose: row r becomes column r.
inline void transpose (FloatLanes& r0, FloatLanes& r1, FloatLanes& r2, FloatLanes& r3) noexcept
{
    _MM_TRANSPOSE4_PS (r0.v, r1.v, r2.v, r3.v);
}

// De-interleaving: lanes 0, 2, 4, 6 (evenLanes) or 1, 3, 5, 7 (oddLanes) of the eight
// floats of a then b; the Backwards forms give the same lanes last first.
inline FloatLanes evenLanes (FloatLanes a, FloatLanes b) noexcept          { return _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)); }
inline FloatLanes oddLanes (FloatLanes a, FloatLanes b) noexcept           { return _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 1, 3, 1)); }
inline FloatLanes evenLanesBackwards (FloatLanes a, FloatLanes b) noexcept { return _mm_shuffle_ps (b.v, a.v, _MM_SHUFFLE (0, 2, 0, 2)); }
inline FloatLanes oddLanesBackwards (FloatLanes a, FloatLanes b) noexcept  { return _mm_shuffle_ps (b.v, a.v, _MM_SHUFFLE (1, 3, 1, 3)); }

// -x (the sign bit flipped, as the scalar negation does) and |x| (the sign bit cleared).
inline FloatLanes operator- (FloatLanes x) noexcept { return _mm_xor_ps (x.v, _mm_set1_ps (-0.0f)); }
inline FloatLanes magnitude (FloatLanes x) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x.v); }

inline LaneMask operator>= (FloatLanes a, FloatLanes b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }

// (a - b) / 2 worked out in double and rounded to float once, lane-wise.
inline FloatLanes halfDifferenceInDouble (FloatLanes a, FloatLanes b) noexcept
{
    const __m128d half = _mm_set1_pd (0.5);
    const __m128d lo = _mm_mul_pd (_mm_sub_pd (_mm_cvtps_pd (a.v), _mm_cvtps_pd (b.v)), half);
    const __m128d hi = _mm_mul_pd (_mm_sub_pd (_mm_cvtps_pd (_mm_movehl_ps (a.v, a.v)), _mm_cvtps_pd (_mm_movehl_ps (b.v, b.v))), half);
    return _mm_movelh_ps (_mm_cvtpd_ps (lo), _mm_cvtpd_ps (hi));
}

// Four integers: counters and indices kept beside the float lanes.
struct IntLanes
{
    __m128i v;

    static IntLanes zero() noexcept { return { _mm_setzero_si128() }; }
    static IntLanes filled (int x) noexcept { return { _mm_set1_epi32 (x) }; }

    // { from, from + 1, from + 2, from + 3 }
    static IntLanes counting (int from) noexcept { return { _mm_add_epi32 (_mm_set1_epi32 (from), _mm_setr_epi32 (0, 1, 2, 3)) }; }

    static IntLanes load (const int* p) noexcept { return { _mm_loadu_si128 ((const __m128i*) p) }; }
    void store (int* p) const noexcept { _mm_storeu_si128 ((__m128i*) p, v); }
    int first() const noexcept { return _mm_cvtsi128_si32 (v); }

    // For the chorus's fixed-point tap positions: lanes set one by one, and every
    // lane shifted down as an unsigned number (zeros come in at the top).
    static IntLanes of (int a, int b, int c, int d) noexcept { return { _mm_setr_epi32 (a, b, c, d) }; }
    IntLanes shiftedDown (int bits) const noexcept { return { _mm_srli_epi32 (v, bits) }; }

    // The transforms' indices (RealFFT).

    // { from, from + step, from + 2 step, from + 3 step }
    static IntLanes stepping (int from, int step) noexcept { return { _mm_setr_epi32 (from, from + step, from + 2 * step, from + 3 * step) }; }

    // Lane l of the result is lane v[l] (0 to 3) of x. SSE2 has no variable
    // permute: lane by lane.
    FloatLanes pickFrom (FloatLanes x) const noexcept
    {
        alignas (16) float from[4];
        alignas (16) int at[4];
        x.store (from);
        store (at);
        return FloatLanes::of (from[at[0]], from[at[1]], from[at[2]], from[at[3]]);
    }
};

inline IntLanes operator+ (IntLanes a, IntLanes b) noexcept { return { _mm_add_epi32 (a.v, b.v) }; }
inline IntLanes operator- (IntLanes a, IntLanes b) noexcept { return { _mm_sub_epi32 (a.v, b.v) }; }
inline LaneMask operator> (IntLanes a, IntLanes b) noexcept  { return { _mm_castsi128_ps (_mm_cmpgt_epi32 (a.v, b.v)) }; }
inline LaneMask operator== (IntLanes a, IntLanes b) noexcept { return { _mm_castsi128_ps (_mm_cmpeq_epi32 (a.v, b.v)) }; }

inline IntLanes select (LaneMask mask, IntLanes a, IntLanes b) noexcept
{
    const __m128i m = _mm_castps_si128 (mask.m);
    return { _mm_or_si128 (_mm_and_si128 (m, a.v), _mm_andnot_si128 (m, b.v)) };
}

// base[index[l]] in lane l (SSE2 has no gather: one load per lane).
inline FloatLanes gather (const float* base, IntLanes index) noexcept
{
    alignas (16) int at[4];
    index.store (at);
    return FloatLanes::of (base[at[0]], base[at[1]], base[at[2]], base[at[3]]);
}

// One more in every lane the mask holds.
inline IntLanes countWhere (IntLanes counts, LaneMask mask) noexcept
{
    return { _mm_sub_epi32 (counts.v, _mm_castps_si128 (mask.m)) };
}

inline IntLanes operator& (IntLanes a, int bits) noexcept { return { _mm_and_si128 (a.v, _mm_set1_epi32 (bits)) }; }

// Toward zero, as a cast to int does; and back.
inline IntLanes truncated (FloatLanes x) noexcept { return { _mm_cvttps_epi32 (x.v) }; }
inline FloatLanes toFloat (IntLanes x) noexcept   { return _mm_cvtepi32_ps (x.v); }

inline FloatLanes select (LaneMask mask, FloatLanes a, FloatLanes b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask.m, a.v), _mm_andnot_ps (mask.m, b.v));
}

inline FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept { return _mm_add_ps (a.v, b.v); }
inline FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept { return _mm_sub_ps (a.v, b.v); }
inline FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept { return _mm_mul_ps (a.v, b.v); }

// x < lo ? lo : x, lane-wise; NaN passes through (maxps returns its second operand
// when the comparison fails).
inline FloatLanes floorAt (FloatLanes x, float lo) noexcept { return _mm_max_ps (_mm_set1_ps (lo), x.v); }

// x < lo ? lo : (x > hi ? hi : x), lane-wise; NaN passes through.
inline FloatLanes clampTo (FloatLanes x, float lo, float hi) noexcept
{
    return _mm_min_ps (_mm_set1_ps (hi), _mm_max_ps (_mm_set1_ps (lo), x.v));
}

// clampTo (x, -limit, limit); NaN passes through. (The sixteen-lane form lets NaN out
// as limit: see Avx512Lanes.h.)
inline FloatLanes clampMagnitude (FloatLanes x, float limit) noexcept { return clampTo (x, -limit, limit); }

inline void FloatLanes::transposeGroups (FloatLanes& r0, FloatLanes& r1, FloatLanes& r2, FloatLanes& r3) noexcept
{
    transpose (r0, r1, r2, r3);
}

// Integer products, bit patterns and two-register permutes (the oscillators' noise
// generator and windows).

// The low 32 bits of each product, as uint32_t multiplication gives them. SSE2
// multiplies two lanes at once: the even lanes, then the odd ones.
inline IntLanes operator* (IntLanes a, IntLanes b) noexcept
{
    const __m128i even = _mm_mul_epu32 (a.v, b.v);
    const __m128i odd = _mm_mul_epu32 (_mm_srli_epi64 (a.v, 32), _mm_srli_epi64 (b.v, 32));
    return { _mm_unpacklo_epi32 (_mm_shuffle_epi32 (even, _MM_SHUFFLE (0, 0, 2, 0)), _mm_shuffle_epi32 (odd, _MM_SHUFFLE (0, 0, 2, 0))) };
}

inline IntLanes operator& (IntLanes a, IntLanes b) noexcept { return { _mm_and_si128 (a.v, b.v) }; }
inline IntLanes operator| (IntLanes a, IntLanes b) noexcept { return { _mm_or_si128 (a.v, b.v) }; }

// The floats whose bits the lanes hold.
inline FloatLanes floatsWithBits (IntLanes x) noexcept { return _mm_castsi128_ps (x.v); }

// Lane l from the eight floats of low then high, the one at index[l] (0 to 7). SSE2
// has no variable permute: one lane at a time.
inline FloatLanes permute (FloatLanes low, FloatLanes high, IntLanes index) noexcept
{
    alignas (16) float x[8];
    alignas (16) int at[4];
    low.store (x);
    high.store (x + 4);
    index.store (at);
    return FloatLanes::of (x[at[0]], x[at[1]], x[at[2]], x[at[3]]);
}

#endif

// The four-float form, also on x86-64: the portable kernels run on it when a test
// or a benchmark chooses them (see KernelLevel).
struct ScalarLanes
{
    static constexpr int width = 4;
    static constexpr bool maskedTail = false;
    static constexpr bool pairPermute = false;

    float v[4];

    ScalarLanes() noexcept = default;
    ScalarLanes (float x) noexcept : v { x, x, x, x } {}

    static ScalarLanes load (const float* p) noexcept           { return of (p[0], p[1], p[2], p[3]); }
    void store (float* p) const noexcept                       { for (int k = 0; k < 4; ++k) p[k] = v[k]; }
    static ScalarLanes of (float a, float b, float c, float d) noexcept { ScalarLanes r; r.v[0] = a; r.v[1] = b; r.v[2] = c; r.v[3] = d; return r; }
    static ScalarLanes ofEach (const float (&x)[4]) noexcept    { return of (x[0], x[1], x[2], x[3]); }
    static ScalarLanes pairs (float a, float b) noexcept        { return of (a, a, b, b); }
    ScalarLanes evenLanesUp() const noexcept                    { return of (v[0], v[0], v[2], v[2]); }
    ScalarLanes swapNeighbours() const noexcept                 { return of (v[1], v[0], v[3], v[2]); }
    static ScalarLanes alternating (float a, float b) noexcept  { return of (a, b, a, b); }
    static ScalarLanes loadFirst (const float* p, int count) noexcept
    {
        ScalarLanes r (0.0f);
        for (int k = 0; k < count && k < 4; ++k)
            r.v[k] = p[k];
        return r;
    }
    void storeFirst (float* p, int count) const noexcept        { for (int k = 0; k < count && k < 4; ++k) p[k] = v[k]; }
    ScalarLanes lowerHalfTwice() const noexcept                 { return of (v[0], v[0], v[1], v[1]); }
    ScalarLanes upperHalfTwice() const noexcept                 { return of (v[2], v[2], v[3], v[3]); }
    ScalarLanes upperHalfDown() const noexcept                  { return of (v[2], v[3], v[2], v[3]); }

    template <int lane>
    float get() const noexcept
    {
        static_assert (lane >= 0 && lane < 4, "four lanes");
        return v[lane];
    }

    // Two values side by side in lanes 0 and 1, as FloatLanes.
    static ScalarLanes lowerPair (float a, float b) noexcept   { return of (a, b, 0.0f, 0.0f); }
    static ScalarLanes loadLowerPair (const float* p) noexcept { return of (p[0], p[1], 0.0f, 0.0f); }
    void storeLowerPair (float* p) const noexcept              { p[0] = v[0]; p[1] = v[1]; }

    // Groups of four, as FloatLanes: here the one group.
    static ScalarLanes loadGroups (const float* const* p) noexcept { return load (p[0]); }
    void storeGroups (float* const* p) const noexcept              { store (p[0]); }
    static ScalarLanes eachGroup (float a, float b, float c, float d) noexcept { return of (a, b, c, d); }
    static ScalarLanes interleaveLow (ScalarLanes x, ScalarLanes y) noexcept  { return of (x.v[0], y.v[0], x.v[1], y.v[1]); }
    static ScalarLanes interleaveHigh (ScalarLanes x, ScalarLanes y) noexcept { return of (x.v[2], y.v[2], x.v[3], y.v[3]); }

    template <int i, int j>
    static ScalarLanes pickTwo (ScalarLanes x, ScalarLanes y) noexcept { return of (x.v[i], x.v[j], y.v[i], y.v[j]); }

    static void transposeGroups (ScalarLanes& r0, ScalarLanes& r1, ScalarLanes& r2, ScalarLanes& r3) noexcept;

    // The transforms' moves, as FloatLanes.
    static ScalarLanes eachTwice (const float* p) noexcept { return of (p[0], p[0], p[1], p[1]); }

    static ScalarLanes subtractEvenAddOdd (ScalarLanes x, ScalarLanes y) noexcept
    {
        return of (x.v[0] - y.v[0], x.v[1] + y.v[1], x.v[2] - y.v[2], x.v[3] + y.v[3]);
    }

    ScalarLanes backwards() const noexcept { return of (v[3], v[2], v[1], v[0]); }
    static ScalarLanes interleaveLowerHalves (ScalarLanes a, ScalarLanes b) noexcept { return interleaveLow (a, b); }
    static ScalarLanes interleaveUpperHalves (ScalarLanes a, ScalarLanes b) noexcept { return interleaveHigh (a, b); }
};

struct ScalarLaneMask
{
    bool on[4];

    static ScalarLaneMask of (bool l0, bool l1, bool l2, bool l3) noexcept { return { { l0, l1, l2, l3 } }; }
    static ScalarLaneMask all() noexcept { return of (true, true, true, true); }
    int bits() const noexcept { return (on[0] ? 1 : 0) | (on[1] ? 2 : 0) | (on[2] ? 4 : 0) | (on[3] ? 8 : 0); }

    static ScalarLaneMask ofBits (int bits) noexcept { return of ((bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0); }

    static ScalarLaneMask ofEach (const bool (&set)[4]) noexcept { return of (set[0], set[1], set[2], set[3]); }
};

inline ScalarLaneMask operator& (ScalarLaneMask a, ScalarLaneMask b) noexcept
{
    return ScalarLaneMask::of (a.on[0] && b.on[0], a.on[1] && b.on[1], a.on[2] && b.on[2], a.on[3] && b.on[3]);
}

inline ScalarLaneMask operator> (ScalarLanes a, ScalarLanes b) noexcept
{
    return ScalarLaneMask::of (a.v[0] > b.v[0], a.v[1] > b.v[1], a.v[2] > b.v[2], a.v[3] > b.v[3]);
}

inline void transpose (ScalarLanes& r0, ScalarLanes& r1, ScalarLanes& r2, ScalarLanes& r3) noexcept
{
    const ScalarLanes a = r0, b = r1, c = r2, d = r3;
    r0 = ScalarLanes::of (a.v[0], b.v[0], c.v[0], d.v[0]);
    r1 = ScalarLanes::of (a.v[1], b.v[1], c.v[1], d.v[1]);
    r2 = ScalarLanes::of (a.v[2], b.v[2], c.v[2], d.v[2]);
    r3 = ScalarLanes::of (a.v[3], b.v[3], c.v[3], d.v[3]);
}

inline ScalarLanes evenLanes (ScalarLanes a, ScalarLanes b) noexcept          { return ScalarLanes::of (a.v[0], a.v[2], b.v[0], b.v[2]); }
inline ScalarLanes oddLanes (ScalarLanes a, ScalarLanes b) noexcept           { return ScalarLanes::of (a.v[1], a.v[3], b.v[1], b.v[3]); }
inline ScalarLanes evenLanesBackwards (ScalarLanes a, ScalarLanes b) noexcept { return ScalarLanes::of (b.v[2], b.v[0], a.v[2], a.v[0]); }
inline ScalarLanes oddLanesBackwards (ScalarLanes a, ScalarLanes b) noexcept  { return ScalarLanes::of (b.v[3], b.v[1], a.v[3], a.v[1]); }

inline ScalarLanes operator- (ScalarLanes x) noexcept { return ScalarLanes::of (-x.v[0], -x.v[1], -x.v[2], -x.v[3]); }
inline ScalarLanes magnitude (ScalarLanes x) noexcept
{
    return ScalarLanes::of (std::fabs (x.v[0]), std::fabs (x.v[1]), std::fabs (x.v[2]), std::fabs (x.v[3]));
}

inline ScalarLaneMask operator>= (ScalarLanes a, ScalarLanes b) noexcept
{
    return ScalarLaneMask::of (a.v[0] >= b.v[0], a.v[1] >= b.v[1], a.v[2] >= b.v[2], a.v[3] >= b.v[3]);
}

inline ScalarLanes halfDifferenceInDouble (ScalarLanes a, ScalarLanes b) noexcept
{
    ScalarLanes r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = (float) (((double) a.v[k] - (double) b.v[k]) * 0.5);
    return r;
}

struct ScalarIntLanes
{
    int v[4];

    static ScalarIntLanes zero() noexcept { return { { 0, 0, 0, 0 } }; }
    static ScalarIntLanes filled (int x) noexcept { return { { x, x, x, x } }; }
    static ScalarIntLanes counting (int from) noexcept { return { { from, from + 1, from + 2, from + 3 } }; }
    static ScalarIntLanes load (const int* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    void store (int* p) const noexcept { for (int k = 0; k < 4; ++k) p[k] = v[k]; }
    int first() const noexcept { return v[0]; }

    // As IntLanes.
    static ScalarIntLanes of (int a, int b, int c, int d) noexcept { return { { a, b, c, d } }; }
    ScalarIntLanes shiftedDown (int bits) const noexcept
    {
        ScalarIntLanes r;
        for (int k = 0; k < 4; ++k)
            r.v[k] = (int) ((unsigned) v[k] >> bits);
        return r;
    }

    // The transforms' indices, as IntLanes.
    static ScalarIntLanes stepping (int from, int step) noexcept { return { { from, from + step, from + 2 * step, from + 3 * step } }; }

    ScalarLanes pickFrom (ScalarLanes x) const noexcept
    {
        return ScalarLanes::of (x.v[v[0]], x.v[v[1]], x.v[v[2]], x.v[v[3]]);
    }
};

// Sums and differences wrap as a register's lanes do (in unsigned arithmetic, since a
// signed int that overflows is undefined).
inline ScalarIntLanes operator+ (ScalarIntLanes a, ScalarIntLanes b) noexcept
{
    for (int k = 0; k < 4; ++k)
        a.v[k] = (int) ((uint32_t) a.v[k] + (uint32_t) b.v[k]);
    return a;
}

inline ScalarIntLanes operator- (ScalarIntLanes a, ScalarIntLanes b) noexcept
{
    for (int k = 0; k < 4; ++k)
        a.v[k] = (int) ((uint32_t) a.v[k] - (uint32_t) b.v[k]);
    return a;
}

inline ScalarLaneMask operator> (ScalarIntLanes a, ScalarIntLanes b) noexcept
{
    return ScalarLaneMask::of (a.v[0] > b.v[0], a.v[1] > b.v[1], a.v[2] > b.v[2], a.v[3] > b.v[3]);
}

inline ScalarLaneMask operator== (ScalarIntLanes a, ScalarIntLanes b) noexcept
{
    return ScalarLaneMask::of (a.v[0] == b.v[0], a.v[1] == b.v[1], a.v[2] == b.v[2], a.v[3] == b.v[3]);
}

inline ScalarIntLanes select (ScalarLaneMask mask, ScalarIntLanes a, ScalarIntLanes b) noexcept
{
    for (int k = 0; k < 4; ++k)
        a.v[k] = mask.on[k] ? a.v[k] : b.v[k];
    return a;
}

inline ScalarLanes gather (const float* base, ScalarIntLanes index) noexcept
{
    return ScalarLanes::of (base[index.v[0]], base[index.v[1]], base[index.v[2]], base[index.v[3]]);
}

inline ScalarIntLanes countWhere (ScalarIntLanes counts, ScalarLaneMask mask) noexcept
{
    for (int k = 0; k < 4; ++k)
        counts.v[k] += mask.on[k] ? 1 : 0;
    return counts;
}

inline ScalarIntLanes operator& (ScalarIntLanes a, int bits) noexcept
{
    for (int k = 0; k < 4; ++k)
        a.v[k] &= bits;
    return a;
}

inline ScalarIntLanes truncated (ScalarLanes x) noexcept
{
    return { { (int) x.v[0], (int) x.v[1], (int) x.v[2], (int) x.v[3] } };
}

inline ScalarLanes toFloat (ScalarIntLanes x) noexcept
{
    return ScalarLanes::of ((float) x.v[0], (float) x.v[1], (float) x.v[2], (float) x.v[3]);
}

inline ScalarLanes select (ScalarLaneMask mask, ScalarLanes a, ScalarLanes b) noexcept
{
    ScalarLanes r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = mask.on[k] ? a.v[k] : b.v[k];
    return r;
}

inline ScalarLanes operator+ (ScalarLanes a, ScalarLanes b) noexcept { ScalarLanes r; for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] + b.v[k]; return r; }
inline ScalarLanes operator- (ScalarLanes a, ScalarLanes b) noexcept { ScalarLanes r; for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] - b.v[k]; return r; }
inline ScalarLanes operator* (ScalarLanes a, ScalarLanes b) noexcept { ScalarLanes r; for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] * b.v[k]; return r; }

inline ScalarLanes floorAt (ScalarLanes x, float lo) noexcept
{
    ScalarLanes r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = x.v[k] < lo ? lo : x.v[k];
    return r;
}

inline ScalarLanes clampTo (ScalarLanes x, float lo, float hi) noexcept
{
    ScalarLanes r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = x.v[k] < lo ? lo : (x.v[k] > hi ? hi : x.v[k]);
    return r;
}

inline ScalarLanes clampMagnitude (ScalarLanes x, float limit) noexcept { return clampTo (x, -limit, limit); }

inline void ScalarLanes::transposeGroups (ScalarLanes& r0, ScalarLanes& r1, ScalarLanes& r2, ScalarLanes& r3) noexcept
{
    transpose (r0, r1, r2, r3);
}

// Integer products, bit patterns and two-register permutes, as FloatLanes.
inline ScalarIntLanes operator* (ScalarIntLanes a, ScalarIntLanes b) noexcept
{
    for (int k = 0; k < 4; ++k)
        a.v[k] = (int) ((uint32_t) a.v[k] * (uint32_t) b.v[k]);
    return a;
}

inline ScalarIntLanes operator& (ScalarIntLanes a, ScalarIntLanes b) noexcept { for (int k = 0; k < 4; ++k) a.v[k] &= b.v[k]; return a; }
inline ScalarIntLanes operator| (ScalarIntLanes a, ScalarIntLanes b) noexcept { for (int k = 0; k < 4; ++k) a.v[k] |= b.v[k]; return a; }

inline ScalarLanes floatsWithBits (ScalarIntLanes x) noexcept
{
    ScalarLanes r;
    std::memcpy (r.v, x.v, sizeof (r.v));
    return r;
}

inline ScalarLanes permute (ScalarLanes low, ScalarLanes high, ScalarIntLanes index) noexcept
{
    const float x[8] = { low.v[0], low.v[1], low.v[2], low.v[3], high.v[0], high.v[1], high.v[2], high.v[3] };
    return ScalarLanes::of (x[index.v[0]], x[index.v[1]], x[index.v[2]], x[index.v[3]]);
}

#if ! TVX_FLOAT_LANES_SSE2
using FloatLanes = ScalarLanes;
using LaneMask = ScalarLaneMask;
using IntLanes = ScalarIntLanes;
#endif

// Lane l's four neighbours base[where[l]] .. base[where[l] + 3] as y0 .. y3, for the
// four-lane types (FloatLanes, ScalarLanes): one load per lane, turned round.
template <typename FourLanes, typename = std::enable_if_t<FourLanes::width == 4>>
inline void loadNeighbours (const float* base, const int* where, FourLanes& y0, FourLanes& y1, FourLanes& y2, FourLanes& y3) noexcept
{
    y0 = FourLanes::load (base + where[0]);
    y1 = FourLanes::load (base + where[1]);
    y2 = FourLanes::load (base + where[2]);
    y3 = FourLanes::load (base + where[3]);
    transpose (y0, y1, y2, y3);
}

// Lane l's four neighbours from where[l] on less those from less[l] on, as y0 .. y3:
// subtracted before they are turned round, so one transpose serves both.
template <typename FourLanes, typename = std::enable_if_t<FourLanes::width == 4>>
inline void loadNeighbourDifferences (const float* base, const int* where, const int* less,
                                      FourLanes& y0, FourLanes& y1, FourLanes& y2, FourLanes& y3) noexcept
{
    y0 = FourLanes::load (base + where[0]) - FourLanes::load (base + less[0]);
    y1 = FourLanes::load (base + where[1]) - FourLanes::load (base + less[1]);
    y2 = FourLanes::load (base + where[2]) - FourLanes::load (base + less[2]);
    y3 = FourLanes::load (base + where[3]) - FourLanes::load (base + less[3]);
    transpose (y0, y1, y2, y3);
}

// One float or a lane type's worth from p, and back: a step written once over float
// and FloatLanes serves a run's full groups and its last few samples alike.
template <typename Lanes>
inline Lanes lanesAt (const float* p) noexcept
{
    if constexpr (std::is_same_v<Lanes, float>)
        return *p;
    else
        return Lanes::load (p);
}

inline void storeAt (float* p, float x) noexcept { *p = x; }

template <typename Lanes>
inline void storeAt (float* p, Lanes x) noexcept { x.store (p); }
