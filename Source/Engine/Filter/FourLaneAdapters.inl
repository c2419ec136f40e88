// The kernel's adapters (see DualFilterKernels.inl) for a four-lane type, one pair
// per register; the including namespace defines Lanes and Mask. No include guard: it
// is meant to be included once per four-lane form.

constexpr int W = 1;

TVX_FILTER_INLINE Lanes loadLanes (const float* const* p) noexcept { return Lanes::load (p[0]); }
TVX_FILTER_INLINE void storeLanes (Lanes x, float* const* p) noexcept { x.store (p[0]); }
TVX_FILTER_INLINE Lanes loadRow (const float* p) noexcept { return Lanes::load (p); }
TVX_FILTER_INLINE void storeRow (Lanes x, float* p) noexcept { x.store (p); }
TVX_FILTER_INLINE Lanes repeated (float a, float b, float c, float d) noexcept { return Lanes::of (a, b, c, d); }

TVX_FILTER_INLINE Mask pairMask (const int* states) noexcept
{
    const bool even = (states[0] & 1) != 0, odd = (states[0] & 2) != 0;
    return Mask::of (even, even, odd, odd);
}

TVX_FILTER_INLINE Mask firstStageMask() noexcept { return Mask::of (true, false, true, false); }

TVX_FILTER_INLINE Lanes loadInputs (const float* const* in, int i) noexcept { return Lanes::pairs (in[0][i], in[1][i]); }

template <int lane>
TVX_FILTER_INLINE void storeOutputs (Lanes x, float* const* out, int i) noexcept
{
    out[0][i] = x.template get<lane>();
    out[1][i] = x.template get<lane + 2>();
}

// A run's inputs and outputs, four samples of both voices at a time through the
// form's expandFour and collectFour<lane>, the last few one by one.
TVX_FILTER_INLINE void expandInputs (const float* const* in, int n, Lanes* x) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        expandFour (in[0] + i, in[1] + i, x + i);
    for (; i < n; ++i)
        x[i] = loadInputs (in, i);
}

template <int lane>
TVX_FILTER_INLINE void collectOutputs (const Lanes* y, float* const* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        collectFour<lane> (y + i, out[0] + i, out[1] + i);
    for (; i < n; ++i)
        storeOutputs<lane> (y[i], out, i);
}

// Four voices a register, lane l voice l: four samples at a time through the lane
// type's transpose (row r becomes column r), the last few one by one.
TVX_FILTER_INLINE void expandVoices (const float* const* in, int n, Lanes* x) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Lanes r0 = Lanes::load (in[0] + i), r1 = Lanes::load (in[1] + i);
        Lanes r2 = Lanes::load (in[2] + i), r3 = Lanes::load (in[3] + i);
        transpose (r0, r1, r2, r3);
        x[i] = r0;
        x[i + 1] = r1;
        x[i + 2] = r2;
        x[i + 3] = r3;
    }
    for (; i < n; ++i)
        x[i] = Lanes::of (in[0][i], in[1][i], in[2][i], in[3][i]);
}

TVX_FILTER_INLINE void collectVoices (const Lanes* y, float* const* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Lanes r0 = y[i], r1 = y[i + 1], r2 = y[i + 2], r3 = y[i + 3];
        transpose (r0, r1, r2, r3);
        r0.store (out[0] + i);
        r1.store (out[1] + i);
        r2.store (out[2] + i);
        r3.store (out[3] + i);
    }
    for (; i < n; ++i)
    {
        out[0][i] = y[i].template get<0>();
        out[1][i] = y[i].template get<1>();
        out[2][i] = y[i].template get<2>();
        out[3][i] = y[i].template get<3>();
    }
}
