// The reverb tank's read-ahead, written once over the form's lane type (included by
// Reverb.cpp through KernelForms.inl, once per form): readAheadPlain Lanes::width
// samples at a time, every operation the plain form's in the same order (no fused
// multiply-adds), so the two give the same samples. Returns how many samples it read
// (a multiple of the width; the caller reads the rest), or -1 where readAheadPlain
// would return false. It returns rather than calling the plain form itself, so that
// the compiler clears the wide registers' upper halves on the way out: a tail call
// skipped that, and the plain SSE code run after it (the chorus, the echo, the
// decimator) slowed down several times over.
inline int readAhead (const LineView& line, float base, float sign, float offset, const float* lfo,
                      float* out, int n) noexcept
{
    constexpr int width = Lanes::width;
    const Lanes shortest ((float) (n + 4));
    const Lanes zero (0.0f);
    const Lanes addressCapacityF ((float) line.addressCapacity);
    const IntLanes capacity = IntLanes::filled (line.capacity);
    const IntLanes last = IntLanes::filled (line.capacity - 1);
    const IntLanes addressCapacity = IntLanes::filled (line.addressCapacity);
    const IntLanes addressLast = IntLanes::filled (line.addressCapacity - 1);
    const IntLanes one = IntLanes::filled (1), two = IntLanes::filled (2);
    const int all = Mask::all().bits();

    // Beyond the end wraps to the start; below zero to the end: in the store, and on
    // the address ring.
    auto wrapHigh = [&] (IntLanes x) noexcept { return select (x > last, x - capacity, x); };
    auto wrapLow = [&] (IntLanes x) noexcept { return select (IntLanes::zero() > x, x + capacity, x); };
    auto addressHigh = [&] (IntLanes x) noexcept { return select (x > addressLast, x - addressCapacity, x); };
    auto addressLow = [&] (IntLanes x) noexcept { return select (IntLanes::zero() > x, x + addressCapacity, x); };

    IntLanes w = IntLanes::counting (line.writeIndex);
    IntLanes a = IntLanes::counting (line.addressIndex);
    int i = 0;

    for (; i + width <= n; i += width)
    {
        const IntLanes here = wrapHigh (w);
        const IntLanes address = addressHigh (a);
        w = w + IntLanes::filled (width);
        a = a + IntLanes::filled (width);

        const Lanes delaySeconds = Lanes (base) + Lanes (sign) * (Lanes (offset) + Lanes::load (lfo + i));
        const Lanes d = clampTo (delaySeconds * Lanes (line.rate), 0.0f, line.maxDelay);
        if ((d >= shortest).bits() != all)
            return -1;

        Lanes p = toFloat (address) - d;
        p = select (zero > p, p + addressCapacityF, p);

        IntLanes k = truncated (p);
        const Lanes f = p - toFloat (k);
        k = addressHigh (k);

        // The frame k stands for, that many frames behind the write head in the store.
        k = wrapLow (here - addressLow (address - k));

        // The delay moves by far less than a sample per sample, so the reads are
        // nearly always neighbours: then plain loads fetch what the gathers would,
        // at a fraction of their cost.
        Lanes ym1, y0, y1, y2;
        const int k0 = k.first();

        if (k0 >= 1 && k0 + width + 1 < line.capacity && (k == IntLanes::counting (k0)).bits() == all)
        {
            ym1 = Lanes::load (line.b + k0 - 1);
            y0 = Lanes::load (line.b + k0);
            y1 = Lanes::load (line.b + k0 + 1);
            y2 = Lanes::load (line.b + k0 + 2);
        }
        else
        {
            ym1 = gather (line.b, wrapLow (k - one));
            y0 = gather (line.b, k);
            y1 = gather (line.b, wrapHigh (k + one));
            y2 = gather (line.b, wrapHigh (k + two));
        }

        const Lanes c1 = (y1 - ym1) * Lanes (0.5f);
        const Lanes c2 = ((ym1 - Lanes (2.5f) * y0) + Lanes (2.0f) * y1) - Lanes (0.5f) * y2;
        const Lanes c3 = (y2 - ym1) * Lanes (0.5f) + Lanes (1.5f) * (y0 - y1);

        Lanes y = c3 * f + c2;
        y = y * f + c1;
        y = y * f + y0;
        y.store (out + i);
    }

    return i;
}
