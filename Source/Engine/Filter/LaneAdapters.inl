// The kernel's adapters (see DualFilterKernels.inl), written once over the form's lane
// type: pair w of a register is the lane type's group of four w (lanes 4w .. 4w + 3),
// so that the four-lane form holds one pair and the wider ones two or four side by
// side. The including namespace defines Lanes and Mask. No include guard: it is meant
// to be included once per form.

constexpr int W = Lanes::width / 4;

TVX_FILTER_INLINE Lanes loadLanes (const float* const* p) noexcept { return Lanes::loadGroups (p); }
TVX_FILTER_INLINE void storeLanes (Lanes x, float* const* p) noexcept { x.storeGroups (p); }
TVX_FILTER_INLINE Lanes loadRow (const float* p) noexcept { return Lanes::load (p); }
TVX_FILTER_INLINE void storeRow (Lanes x, float* p) noexcept { x.store (p); }
TVX_FILTER_INLINE Lanes repeated (float a, float b, float c, float d) noexcept { return Lanes::eachGroup (a, b, c, d); }

TVX_FILTER_INLINE Mask pairMask (const int* states) noexcept
{
    int bits = 0;
    for (int w = 0; w < W; ++w)
        bits |= ((states[w] & 1) != 0 ? 0x3 : 0) << (4 * w) | ((states[w] & 2) != 0 ? 0xc : 0) << (4 * w);
    return Mask::ofBits (bits);
}

TVX_FILTER_INLINE Mask firstStageMask() noexcept { return Mask::ofBits (0x5555); }

TVX_FILTER_INLINE Lanes loadInputs (const float* const* in, int i) noexcept
{
    float lanes[Lanes::width];
    for (int v = 0; v < 2 * W; ++v)
        lanes[2 * v] = lanes[2 * v + 1] = in[v][i];
    return Lanes::ofEach (lanes);
}

template <int lane>
TVX_FILTER_INLINE void storeOutputs (Lanes x, float* const* out, int i) noexcept
{
    alignas (64) float lanes[Lanes::width];
    x.store (lanes);
    for (int w = 0; w < W; ++w)
    {
        out[2 * w][i] = lanes[4 * w + lane];
        out[2 * w + 1][i] = lanes[4 * w + lane + 2];
    }
}

// A run's inputs, four samples at a time: the even voices' four samples in the groups
// of one register, the odd voices' in another, interleaved in every group, then each
// voice's sample taken twice; the last few one by one.
TVX_FILTER_INLINE void expandInputs (const float* const* in, int n, Lanes* x) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const float* even[W];
        const float* odd[W];
        for (int w = 0; w < W; ++w)
        {
            even[w] = in[2 * w] + i;
            odd[w] = in[2 * w + 1] + i;
        }

        const Lanes a = Lanes::loadGroups (even), b = Lanes::loadGroups (odd);
        const Lanes early = Lanes::interleaveLow (a, b), late = Lanes::interleaveHigh (a, b);
        x[i]     = Lanes::interleaveLow (early, early);
        x[i + 1] = Lanes::interleaveHigh (early, early);
        x[i + 2] = Lanes::interleaveLow (late, late);
        x[i + 3] = Lanes::interleaveHigh (late, late);
    }
    for (; i < n; ++i)
        x[i] = loadInputs (in, i);
}

// The reverse, for lane `lane` of each voice: in every group, lanes `lane` and
// `lane` + 2 of four samples picked into one register, then sorted by voice.
template <int lane>
TVX_FILTER_INLINE void collectOutputs (const Lanes* y, float* const* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        float* even[W];
        float* odd[W];
        for (int w = 0; w < W; ++w)
        {
            even[w] = out[2 * w] + i;
            odd[w] = out[2 * w + 1] + i;
        }

        const Lanes early = Lanes::pickTwo<lane, lane + 2> (y[i], y[i + 1]);
        const Lanes late = Lanes::pickTwo<lane, lane + 2> (y[i + 2], y[i + 3]);
        Lanes::pickTwo<0, 2> (early, late).storeGroups (even);
        Lanes::pickTwo<1, 3> (early, late).storeGroups (odd);
    }
    for (; i < n; ++i)
        storeOutputs<lane> (y[i], out, i);
}

// One voice a lane, lane l voice l: voices r, 4 + r, ... in the groups of row r, four
// samples each, then a transpose in every group; the last few one by one.
TVX_FILTER_INLINE void expandVoices (const float* const* in, int n, Lanes* x) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Lanes rows[4];
        for (int r = 0; r < 4; ++r)
        {
            const float* p[W];
            for (int w = 0; w < W; ++w)
                p[w] = in[4 * w + r] + i;
            rows[r] = Lanes::loadGroups (p);
        }

        Lanes::transposeGroups (rows[0], rows[1], rows[2], rows[3]);
        for (int r = 0; r < 4; ++r)
            x[i + r] = rows[r];
    }
    for (; i < n; ++i)
    {
        float lanes[Lanes::width];
        for (int l = 0; l < Lanes::width; ++l)
            lanes[l] = in[l][i];
        x[i] = Lanes::ofEach (lanes);
    }
}

TVX_FILTER_INLINE void collectVoices (const Lanes* y, float* const* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Lanes rows[4] = { y[i], y[i + 1], y[i + 2], y[i + 3] };
        Lanes::transposeGroups (rows[0], rows[1], rows[2], rows[3]);

        for (int r = 0; r < 4; ++r)
        {
            float* p[W];
            for (int w = 0; w < W; ++w)
                p[w] = out[4 * w + r] + i;
            rows[r].storeGroups (p);
        }
    }
    for (; i < n; ++i)
    {
        alignas (64) float lanes[Lanes::width];
        y[i].store (lanes);
        for (int l = 0; l < Lanes::width; ++l)
            out[l][i] = lanes[l];
    }
}
