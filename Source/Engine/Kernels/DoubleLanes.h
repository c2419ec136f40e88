#pragma once

#include "Engine/Kernels/FloatLanes.h"

// Two doubles processed together, beside FloatLanes' four floats: for recurrences a
// kernel keeps in double precision (the chorus's smoothed tap positions). On x86-64
// this is one SSE2 register; other targets, or a build defining
// TVX_FLOAT_LANES_SCALAR, get the plain two-double form (ScalarDoubleLanes). As with
// FloatLanes, every operation is the lane-wise IEEE operation of its scalar
// counterpart, so a computation written over double and DoubleLanes gives the same
// numbers lane for lane.

#if TVX_FLOAT_LANES_SSE2

struct DoubleLanes
{
    static constexpr int width = 2;

    __m128d v;

    DoubleLanes() noexcept = default;
    DoubleLanes (__m128d x) noexcept : v (x) {}
    DoubleLanes (double x) noexcept : v (_mm_set1_pd (x)) {}

    static DoubleLanes of (double a, double b) noexcept { return _mm_setr_pd (a, b); }
    void store (double* p) const noexcept               { _mm_storeu_pd (p, v); }
};

inline DoubleLanes operator+ (DoubleLanes a, DoubleLanes b) noexcept { return _mm_add_pd (a.v, b.v); }
inline DoubleLanes operator- (DoubleLanes a, DoubleLanes b) noexcept { return _mm_sub_pd (a.v, b.v); }
inline DoubleLanes operator* (DoubleLanes a, DoubleLanes b) noexcept { return _mm_mul_pd (a.v, b.v); }

// Four integers' lanes 0 and 1 (lowerToDouble) or 2 and 3 (upperToDouble), exactly.
inline DoubleLanes lowerToDouble (IntLanes x) noexcept { return _mm_cvtepi32_pd (x.v); }
inline DoubleLanes upperToDouble (IntLanes x) noexcept { return _mm_cvtepi32_pd (_mm_unpackhi_epi64 (x.v, x.v)); }

// Toward zero, as a cast to int does: `lower` into lanes 0 and 1, `upper` into 2 and 3.
inline IntLanes truncated (DoubleLanes lower, DoubleLanes upper) noexcept
{
    return { _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (lower.v), _mm_cvttpd_epi32 (upper.v)) };
}

#endif

// The two-double form, the counterpart of ScalarLanes.
struct ScalarDoubleLanes
{
    static constexpr int width = 2;

    double v[2];

    ScalarDoubleLanes() noexcept = default;
    ScalarDoubleLanes (double x) noexcept : v { x, x } {}

    static ScalarDoubleLanes of (double a, double b) noexcept { ScalarDoubleLanes r; r.v[0] = a; r.v[1] = b; return r; }
    void store (double* p) const noexcept                     { p[0] = v[0]; p[1] = v[1]; }
};

inline ScalarDoubleLanes operator+ (ScalarDoubleLanes a, ScalarDoubleLanes b) noexcept { return ScalarDoubleLanes::of (a.v[0] + b.v[0], a.v[1] + b.v[1]); }
inline ScalarDoubleLanes operator- (ScalarDoubleLanes a, ScalarDoubleLanes b) noexcept { return ScalarDoubleLanes::of (a.v[0] - b.v[0], a.v[1] - b.v[1]); }
inline ScalarDoubleLanes operator* (ScalarDoubleLanes a, ScalarDoubleLanes b) noexcept { return ScalarDoubleLanes::of (a.v[0] * b.v[0], a.v[1] * b.v[1]); }

inline ScalarDoubleLanes lowerToDouble (ScalarIntLanes x) noexcept { return ScalarDoubleLanes::of ((double) x.v[0], (double) x.v[1]); }
inline ScalarDoubleLanes upperToDouble (ScalarIntLanes x) noexcept { return ScalarDoubleLanes::of ((double) x.v[2], (double) x.v[3]); }

inline ScalarIntLanes truncated (ScalarDoubleLanes lower, ScalarDoubleLanes upper) noexcept
{
    return { { (int) lower.v[0], (int) lower.v[1], (int) upper.v[0], (int) upper.v[1] } };
}

#if ! TVX_FLOAT_LANES_SSE2
using DoubleLanes = ScalarDoubleLanes;
#endif
