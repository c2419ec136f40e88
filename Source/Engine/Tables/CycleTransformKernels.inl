// The cycle transform's split, written once over the form's lane type (included by
// CycleTransform.cpp through KernelForms.inl, once per form): splitBin's arithmetic,
// operation for operation, on Lanes::width bins at a time.

// Bins k .. k + width - 1 and, read backwards, bins half - k .. half - k - width + 1,
// de-interleaved into real and imaginary parts; their outputs, scaled, in zr and zi.
TVX_CYCLE_INLINE void splitBins (const float* bins, int k, Lanes& zr, Lanes& zi) noexcept
{
    constexpr int width = Lanes::width;
    constexpr float scale = 1.0f / (float) CycleTransform::size;

    const Lanes v0 = Lanes::load (bins + 2 * k), v1 = Lanes::load (bins + 2 * k + width);
    const float* back = bins + 2 * (half - k - (width - 1));
    const Lanes w0 = Lanes::load (back), w1 = Lanes::load (back + width);
    const Lanes ar = evenLanes (v0, v1);
    const Lanes ai = oddLanes (v0, v1);
    const Lanes br = evenLanesBackwards (w0, w1);
    const Lanes bi = -oddLanesBackwards (w0, w1);

    const Lanes er = ar + br, ei = ai + bi;
    const Lanes dr = ar - br, di = ai - bi;
    const Lanes c = Lanes::load (tables.splitCos.data() + k), s = Lanes::load (tables.splitSin.data() + k);
    const Lanes or_ = dr * c - di * s;
    const Lanes oi = dr * s + di * c;

    zr = (er - oi) * Lanes (scale);
    zi = (ei + or_) * Lanes (scale);
}

// The split's outputs, in bin order in `from`, to their bit-reversed places in `to`,
// a row of eight or sixteen at a time (a template, so that only the forms of eight
// lanes or more compile it). The 128 points as 8 rows of 16 (index 16a + b): bit
// reversal takes (a, b) to row rev4 (b) of 16 rows of 8, column rev3 (a), with revN
// the reversal of N bits. For b = 8h + c that row is 2 rev3 (c) + h: with the rows
// at column 8h read in rev3 order, an 8 x 8 transpose whose row c goes to row
// 2 rev3 (c) + h. Sixteen lanes hold both h at once, each half transposed on its own.
template <typename Rows = Lanes>
TVX_CYCLE_INLINE void reverseByRows (const float* from, float* to) noexcept
{
    static_assert (half == 128 && halfBits == 7, "8 rows of 16");
    static_assert (Rows::width == 8 || Rows::width == 16, "rows of eight, or two side by side");
    static constexpr int rev[8] { 0, 4, 2, 6, 1, 5, 3, 7 };

    for (int h = 0; h < 2; h += Rows::width / 8)
    {
        Rows rows[8];
        for (int a = 0; a < 8; ++a)
            rows[a] = Rows::load (from + 16 * rev[a] + 8 * h);

        Rows::transposeEights (rows);

        for (int c = 0; c < 8; ++c)
            rows[c].store (to + 8 * (2 * rev[c] + h));
    }
}
