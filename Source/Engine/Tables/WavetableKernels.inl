// The wavetable oscillator's interpolation on every lane of the form's lane type
// (included by WavetableOscillator.cpp through KernelForms.inl, once per form): the
// arithmetic of its plain interpolate, operation for operation, so every lane's
// sample is the one the plain form gives.

// interpolate's c1, (y2 - y0) / 2 computed in double and rounded to float, in float:
// the float difference of two floats is their double difference rounded once more
// (double has more than twice float's precision), and halving commutes with that
// rounding, into and out of the subnormal range and under flush-to-zero too. Only a
// float difference that overflows, where double does not, differs: a group with one
// (or with an infinite one) takes the double path.
inline Lanes halfDifference (Lanes y2, Lanes y0) noexcept
{
    const Lanes d = y2 - y0;
    if ((magnitude (d) >= Lanes (0x1p127f)).bits() == 0)
        return d * Lanes (0.5f);
    return halfDifferenceInDouble (y2, y0);
}

// Lane l's sample at fraction t past index where[l] of a cycle starting at base
// (its guard after it, so the four neighbours are where[l] .. where[l] + 3).
inline Lanes sampleAt (const float* base, const int* where, Lanes t) noexcept
{
    Lanes y0, y1, y2, y3;
    loadNeighbours (base, where, y0, y1, y2, y3);

    const Lanes c1 = halfDifference (y2, y0);
    const Lanes d12 = y1 - y2;
    const Lanes c3 = ((y3 - y1) * Lanes (0.5f) + Lanes (2.0f) * d12) + c1;
    const Lanes c2 = -((d12 + c1) + c3);
    Lanes value = c3 * t + c2;
    value = value * t + c1;
    value = value * t + y1;

    // max (lower, v) and min (upper, v) keep v where jlimit keeps it.
    return clampTo (value, -1.0f, 1.0f);
}

// Lanes::width phases, then their samples, group after group: the running phase sum
// is the only chain from sample to sample, and the processor interpolates one group
// while it adds up the next. The table indices come from the phases one by one,
// which keeps them off the shuffle unit that the loads' transpose already keeps busy.
// Returns how many samples it wrote (a multiple of the width); phase moves past them.
inline int render (const float* cycle, float& phase, float increment, float* out, int n) noexcept
{
    constexpr int width = Lanes::width;
    float p = phase;
    int k = 0;
    for (; k + width <= n; k += width)
    {
        // Kept in registers (the array only names them): a vector load of phases
        // just stored one by one would wait for the stores.
        float phases[width];
        int at[width];
        for (int l = 0; l < width; ++l)
        {
            phases[l] = p;
            at[l] = (int) p & 255;
            p = advanced (p, increment);
        }

        const Lanes ph = Lanes::ofEach (phases);
        sampleAt (cycle, at, ph - toFloat (truncated (ph))).store (out + k);
    }
    phase = p;
    return k;
}
