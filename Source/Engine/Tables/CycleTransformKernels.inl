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
