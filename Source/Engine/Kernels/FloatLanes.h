#pragma once

// Four floats processed together, for running independent filter chains side by side.
// On x86-64 this is one SSE register (SSE2 is part of the base instruction set); other
// targets, or a build defining TVX_FLOAT_LANES_SCALAR, get the plain four-float form
// (ScalarLanes) that the compiler is free to vectorise.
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
    __m128 v;

    FloatLanes() noexcept = default;
    FloatLanes (__m128 x) noexcept : v (x) {}
    FloatLanes (float x) noexcept : v (_mm_set1_ps (x)) {}

    static FloatLanes load (const float* p) noexcept           { return _mm_loadu_ps (p); }
    void store (float* p) const noexcept                       { _mm_storeu_ps (p, v); }
    static FloatLanes of (float a, float b, float c, float d) noexcept { return _mm_setr_ps (a, b, c, d); }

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

    template <int lane>
    float get() const noexcept
    {
        static_assert (lane >= 0 && lane < 4, "four lanes");
        return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane)));
    }
};

// Lanes chosen by a mask: all bits set takes the first operand.
struct LaneMask
{
    __m128 m;

    static LaneMask of (bool l0, bool l1, bool l2, bool l3) noexcept
    {
        return { _mm_castsi128_ps (_mm_setr_epi32 (l0 ? -1 : 0, l1 ? -1 : 0, l2 ? -1 : 0, l3 ? -1 : 0)) };
    }
};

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

#endif

// The four-float form, also on x86-64: the portable kernels run on it when a test
// or a benchmark chooses them (see KernelLevel).
struct ScalarLanes
{
    float v[4];

    ScalarLanes() noexcept = default;
    ScalarLanes (float x) noexcept : v { x, x, x, x } {}

    static ScalarLanes load (const float* p) noexcept           { return of (p[0], p[1], p[2], p[3]); }
    void store (float* p) const noexcept                       { for (int k = 0; k < 4; ++k) p[k] = v[k]; }
    static ScalarLanes of (float a, float b, float c, float d) noexcept { ScalarLanes r; r.v[0] = a; r.v[1] = b; r.v[2] = c; r.v[3] = d; return r; }
    static ScalarLanes pairs (float a, float b) noexcept        { return of (a, a, b, b); }
    ScalarLanes evenLanesUp() const noexcept                    { return of (v[0], v[0], v[2], v[2]); }
    ScalarLanes swapNeighbours() const noexcept                 { return of (v[1], v[0], v[3], v[2]); }

    template <int lane>
    float get() const noexcept
    {
        static_assert (lane >= 0 && lane < 4, "four lanes");
        return v[lane];
    }
};

struct ScalarLaneMask
{
    bool on[4];

    static ScalarLaneMask of (bool l0, bool l1, bool l2, bool l3) noexcept { return { { l0, l1, l2, l3 } }; }
};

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


#if ! TVX_FLOAT_LANES_SSE2
using FloatLanes = ScalarLanes;
using LaneMask = ScalarLaneMask;
#endif
