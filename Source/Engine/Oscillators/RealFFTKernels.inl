// The real transform's wide stages and split passes, written once over the form's
// lane type (included by RealFFT.cpp through KernelForms.inl, once per form). A
// butterfly computes exactly what the plain loop computes: tr = br wr - bi wi,
// ti = bi wr + br wi (the plain loop's sum with its terms swapped, which is the same
// float), then a - t and a + t; a split pass computes for each bin what the plain
// loop computes for it, in the same order.

// A stage whose butterflies come in runs of at least half a register of complex
// values (half >= width / 2), block by block as the plain loop runs them.
template <bool inverseDirection>
inline void runStage (float* data, int m, int half, const float* cosines, const float* sines) noexcept
{
    constexpr int complexPerRegister = Lanes::width / 2;

    for (int start = 0; start < m; start += 2 * half)
    {
        float* a = data + 2 * start;
        float* b = a + 2 * half;

        for (int j = 0; j < half; j += complexPerRegister)
        {
            const Lanes wr = Lanes::eachTwice (cosines + j);
            const Lanes sn = Lanes::eachTwice (sines + j);
            const Lanes wi = inverseDirection ? sn : -sn;
            const Lanes bv = Lanes::load (b + 2 * j);
            const Lanes t = Lanes::subtractEvenAddOdd (bv * wr, bv.swapNeighbours() * wi);
            const Lanes av = Lanes::load (a + 2 * j);
            (av - t).store (b + 2 * j);
            (av + t).store (a + 2 * j);
        }
    }
}

// A stage whose butterfly blocks are shorter than a register (half < width / 2):
// each register holds whole blocks; every lane takes its a and its b by a permute.
template <bool inverseDirection>
inline void runShortStage (float* data, int m, int half, const float* cosines, const float* sines) noexcept
{
    constexpr int width = Lanes::width;
    alignas (64) int aIndex[width], bIndex[width];
    alignas (64) float wr[width], wi[width];
    bool takesDifference[width];

    for (int f = 0; f < width; ++f)
    {
        const int c = f / 2, p = c % (2 * half), j = p % half, base = c - p;
        aIndex[f] = 2 * (base + j) + (f & 1);
        bIndex[f] = 2 * (base + half + j) + (f & 1);
        wr[f] = cosines[j];
        wi[f] = inverseDirection ? sines[j] : -sines[j];
        takesDifference[f] = p >= half; // the lane holds a b: it takes a - t
    }

    const IntLanes ia = IntLanes::load (aIndex), ib = IntLanes::load (bIndex);
    const Lanes vr = Lanes::load (wr), vi = Lanes::load (wi);
    const Mask difference = Mask::ofEach (takesDifference);

    for (int i = 0; i < 2 * m; i += width)
    {
        const Lanes v = Lanes::load (data + i);
        const Lanes av = ia.pickFrom (v), bv = ib.pickFrom (v);
        const Lanes t = Lanes::subtractEvenAddOdd (bv * vr, bv.swapNeighbours() * vi);
        select (difference, av - t, av + t).store (data + i);
    }
}

// The split passes between the real transform and its half-length complex one, a
// register of bins at a time for bins 1 .. last (last a multiple of the width below
// m). The bins from the far end (m - k) are loaded as a run and turned round; the
// twiddles are gathered from the cosine table at (k step) and (k step + 3/4 of the
// table), wrapped, as the plain loop's cosAt and sinAt read them.
struct SplitTwiddles
{
    const float* cosTable;
    int tableMask, step;

    IntLanes firstPlaces() const noexcept { return IntLanes::stepping (step, step); } // bins 1 .. width
    IntLanes advance() const noexcept     { return IntLanes::filled (Lanes::width * step); }
    Lanes cosines (IntLanes at) const noexcept { return gather (cosTable, at & tableMask); }
    Lanes sines (IntLanes at) const noexcept   { return gather (cosTable, (at + IntLanes::filled (3 * (tableMask + 1) / 4)) & tableMask); }
};

inline void splitForward (const float* work, float* spectrum, int m, int last, SplitTwiddles twiddles) noexcept
{
    constexpr int width = Lanes::width;
    const Lanes half (0.5f), minusHalf (-0.5f);
    IntLanes at = twiddles.firstPlaces();

    for (int k0 = 1; k0 + width - 1 <= last; k0 += width, at = at + twiddles.advance())
    {
        const Lanes a0 = Lanes::load (work + 2 * k0), a1 = Lanes::load (work + 2 * k0 + width);
        const int far = m - k0 - (width - 1);
        const Lanes b0 = Lanes::load (work + 2 * far), b1 = Lanes::load (work + 2 * far + width);

        const Lanes ar = evenLanes (a0, a1), ai = oddLanes (a0, a1);
        const Lanes br = evenLanesBackwards (b0, b1), bi = -oddLanesBackwards (b0, b1);

        const Lanes er = half * (ar + br), ei = half * (ai + bi);
        const Lanes od = half * (ai - bi), oi = minusHalf * (ar - br);

        const Lanes c = twiddles.cosines (at), sn = -twiddles.sines (at);

        (er + c * od - sn * oi).store (spectrum + k0);
        (ei + c * oi + sn * od).store (spectrum + m + k0);
    }
}

inline void splitInverse (const float* spectrum, float* staged, int m, int last, SplitTwiddles twiddles) noexcept
{
    constexpr int width = Lanes::width;
    IntLanes at = twiddles.firstPlaces();

    for (int k0 = 1; k0 + width - 1 <= last; k0 += width, at = at + twiddles.advance())
    {
        const Lanes xr = Lanes::load (spectrum + k0), xi = Lanes::load (spectrum + m + k0);
        const Lanes yr = Lanes::load (spectrum + m - k0 - (width - 1)).backwards();
        const Lanes yi = -Lanes::load (spectrum + 2 * m - k0 - (width - 1)).backwards();

        const Lanes er = xr + yr, ei = xi + yi;
        const Lanes dr = xr - yr, di = xi - yi;

        const Lanes c = twiddles.cosines (at), sn = twiddles.sines (at);
        const Lanes od = dr * c - di * sn;
        const Lanes oi = dr * sn + di * c;

        // Staged in bin order, real and imaginary parts interleaved again.
        const Lanes re = er - oi, im = ei + od;
        Lanes::interleaveLowerHalves (re, im).store (staged + 2 * k0);
        Lanes::interleaveUpperHalves (re, im).store (staged + 2 * k0 + width);
    }
}
