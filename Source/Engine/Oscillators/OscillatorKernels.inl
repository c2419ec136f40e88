// The oscillators' four-point interpolation and noise generator, for a sample (T =
// float) or a lane type's worth of samples (included by Oscillators.cpp through
// KernelForms.inl, once per form), so that every form computes alike.

template <typename T>
inline T hermite (T x0, T x1, T x2, T x3, T f) noexcept
{
    const T c3 = 0.5f * (x3 - x0) + 1.5f * (x1 - x2);
    const T c1 = 0.5f * (x2 - x0);
    const T c2 = (x0 - x1) + (c1 - c3);
    return ((c2 + c3 * f) * f + c1) * f + x1;
}

// Each sample's four table points, for a group of L::width samples from phase ph on:
// for a pulse, the table minus itself `width` points on. The table indices come from
// scalar copies of the phases (moving them out of a vector register costs more);
// each sample's four points are loaded and turned round so that a register holds one
// point of every sample.
template <bool pulse, typename L>
inline void loadPoints (const float* table, uint32_t mask, uint32_t width, uint32_t ph, uint32_t increment,
                        L& x0, L& x1, L& x2, L& x3) noexcept
{
    int at[L::width];
    for (int l = 0; l < L::width; ++l)
        at[l] = (int) (((ph + (uint32_t) l * increment) >> 16) & mask);

    if constexpr (pulse)
    {
        int less[L::width];
        for (int l = 0; l < L::width; ++l)
            less[l] = (int) (((uint32_t) at[l] + width) & mask);
        loadNeighbourDifferences (table, at, less, x0, x1, x2, x3);
    }
    else
        loadNeighbours (table, at, x0, x1, x2, x3);
}

// The fractions of the phases, as the scalar form computes them.
template <typename L, typename I>
inline L fractions (I phases) noexcept
{
    return toFloat (phases & 0xFFFF) * L (phaseFractionScale);
}

// Where a lane type permutes from two registers in one instruction, a group's points
// can come from one window of 2 * width consecutive table points: when the last
// sample starts at most 2 * width - 4 points after the first (it reads three more) and
// the window does not run past the end of the table (the table's wrap is left to the
// loads). For sixteen lanes, up to a little under two points per sample: all but the
// top two or three semitones of each octave's level, below the highest octaves.
template <bool pulse, typename L>
struct Window
{
    static constexpr uint32_t lanes = (uint32_t) L::width;
    static constexpr uint32_t maxReach = 2 * lanes - 4;

    // The largest increment whose whole group always fits one window, whatever the
    // fraction of the first sample's phase; and whose half group does.
    static constexpr uint32_t maxIncrement = (maxReach << 16) / (lanes - 1);
    static_assert (0xFFFFu + (lanes - 1) * maxIncrement < ((maxReach + 1u) << 16), "the window holds a group's points");
    static constexpr uint32_t maxHalfIncrement = (maxReach << 16) / (lanes / 2 - 1);
    static_assert (0xFFFFu + (lanes / 2 - 1) * maxHalfIncrement < ((maxReach + 1u) << 16), "the window holds half a group's points");

    const float* table;
    uint32_t mask, width;

    // `count` points from index a (the rest of the window's lanes zero): the first
    // `lanes` in `low`, the others in `high`; for a pulse, minus those a width on. The
    // masked loads read no further than the scalar form does.
    void load (uint32_t a, uint32_t count, L& low, L& high) const noexcept
    {
        low = L::loadFirst (table + a, (int) count);
        high = L::loadFirst (table + a + lanes, (int) count - (int) lanes);

        if constexpr (pulse)
        {
            const uint32_t b = (a + width) & mask;
            low = low - L::loadFirst (table + b, (int) count);
            high = high - L::loadFirst (table + b + lanes, (int) count - (int) lanes);
        }
    }

    // The whole window from index a, for a pulse minus the one a width on.
    void loadWhole (uint32_t a, L& low, L& high) const noexcept
    {
        low = L::load (table + a);
        high = L::load (table + a + lanes);

        if constexpr (pulse)
        {
            const uint32_t b = (a + width) & mask;
            low = low - L::load (table + b);
            high = high - L::load (table + b + lanes);
        }
    }

    // Whether the window of `reach` + 4 points from index a stays inside the table
    // (for a pulse, the shifted one too), so no sample's index wraps.
    bool fits (uint32_t a, uint32_t reach) const noexcept
    {
        return a + reach <= mask && (! pulse || ((a + width) & mask) + reach <= mask);
    }

    // Each sample's offset, in points, from the first sample's (whose phase is
    // firstPhase): exact while they fit a window.
    template <typename I>
    static I offsetsFrom (I phases, uint32_t firstPhase) noexcept
    {
        return (phases - I::filled ((int) (firstPhase & 0xFFFF0000u))).shiftedDown (16);
    }

    // Each sample's four points from a window: lane n's points start offset[n] points
    // into low and high.
    template <typename I>
    static void pick (L low, L high, I offset, L& x0, L& x1, L& x2, L& x3) noexcept
    {
        const I one = I::filled (1);
        const I offset1 = offset + one;
        const I offset2 = offset1 + one;
        const I offset3 = offset2 + one;
        x0 = permute (low, high, offset);
        x1 = permute (low, high, offset1);
        x2 = permute (low, high, offset2);
        x3 = permute (low, high, offset3);
    }
};

// One sub-block of four-point interpolation from windows (see Window). A sub-block
// whose every window is sure to fit, as most are, skips the checks group by group; so
// does one whose every half group's window is (up to four points per sample for
// sixteen lanes): the two halves of each group are picked from their own windows and
// blended. Elsewhere (high pitches, a wrap of the table) each group checks its own
// window, and the points of a group that does not fit are loaded as loadPoints does.
// Whichever way, every sample's points are the same table values the scalar form reads.
template <bool pulse, typename L, typename I>
inline void interpolateFromWindows (float* dest, uint32_t ph, uint32_t increment, const float* table, uint32_t mask, uint32_t width) noexcept
{
    using W = Window<pulse, L>;
    constexpr uint32_t lanes = W::lanes;
    const W window { table, mask, width };

    I phases = I::filled ((int) ph) + I::counting (0) * I::filled ((int) increment);
    const I step = I::filled ((int) (lanes * increment));

    // The common case first: every group fits a window, and the whole window of the
    // last group lies inside the table, so no group needs its own checks or masks.
    const auto lastReach = (uint32_t) (((uint64_t) (ph & 0xFFFFu) + (uint64_t) (Oscillators::subBlockLength - lanes) * increment) >> 16);
    if (increment <= W::maxIncrement && window.fits ((ph >> 16) & mask, lastReach + W::maxReach))
    {
        for (int n = 0; n < Oscillators::subBlockLength; n += (int) lanes)
        {
            L low, high, x0, x1, x2, x3;
            window.loadWhole ((ph >> 16) & mask, low, high);

            W::pick (low, high, W::offsetsFrom (phases, ph), x0, x1, x2, x3);
            hermite<L> (x0, x1, x2, x3, fractions<L> (phases)).store (dest + n);
            phases = phases + step;
            ph += lanes * increment;
        }
        return;
    }

    // Each half group has a window of its own: when every one is sure to fit, the
    // halves are picked from their windows and blended.
    const auto lastHalfReach = (uint32_t) (((uint64_t) (ph & 0xFFFFu) + (uint64_t) (Oscillators::subBlockLength - lanes / 2) * increment) >> 16);
    if (increment <= W::maxHalfIncrement && window.fits ((ph >> 16) & mask, lastHalfReach + W::maxReach))
    {
        const auto upperHalf = I::counting (0) > I::filled ((int) lanes / 2 - 1);
        for (int n = 0; n < Oscillators::subBlockLength; n += (int) lanes)
        {
            const uint32_t phHalf = ph + lanes / 2 * increment;
            L lowA, highA, lowB, highB, x0, x1, x2, x3, y0, y1, y2, y3;
            window.loadWhole ((ph >> 16) & mask, lowA, highA);
            window.loadWhole ((phHalf >> 16) & mask, lowB, highB);

            const I base = select (upperHalf, I::filled ((int) (phHalf & 0xFFFF0000u)), I::filled ((int) (ph & 0xFFFF0000u)));
            const I offset = (phases - base).shiftedDown (16);
            W::pick (lowA, highA, offset, x0, x1, x2, x3);
            W::pick (lowB, highB, offset, y0, y1, y2, y3);
            x0 = select (upperHalf, y0, x0);
            x1 = select (upperHalf, y1, x1);
            x2 = select (upperHalf, y2, x2);
            x3 = select (upperHalf, y3, x3);

            hermite<L> (x0, x1, x2, x3, fractions<L> (phases)).store (dest + n);
            phases = phases + step;
            ph += lanes * increment;
        }
        return;
    }

    for (int n = 0; n < Oscillators::subBlockLength; n += (int) lanes)
    {
        L x0, x1, x2, x3;

        // How many points the last sample starts after the first.
        const auto reach = (uint32_t) (((uint64_t) (ph & 0xFFFFu) + (lanes - 1) * (uint64_t) increment) >> 16);
        const uint32_t first = (ph >> 16) & mask;

        if (reach <= W::maxReach && window.fits (first, reach))
        {
            L low, high;
            window.load (first, reach + 4u, low, high);
            W::pick (low, high, W::offsetsFrom (phases, ph), x0, x1, x2, x3);
        }
        else
            loadPoints<pulse> (table, mask, width, ph, increment, x0, x1, x2, x3);

        hermite<L> (x0, x1, x2, x3, fractions<L> (phases)).store (dest + n);
        phases = phases + step;
        ph += lanes * increment;
    }
}

// One sub-block of four-point interpolation, Lanes::width samples at a time, from
// phase ph on: for a pulse, the table minus itself `width` points on. Lane types that
// permute from two registers at once pick the points from windows of the table;
// the others load each sample's points (loadPoints).
template <bool pulse>
inline void interpolateSubBlock (float* dest, uint32_t ph, uint32_t increment, const float* table, uint32_t mask, uint32_t width) noexcept
{
    constexpr int lanes = Lanes::width;
    static_assert (Oscillators::subBlockLength % lanes == 0, "sub-blocks run in whole steps of the lanes");

    if constexpr (Lanes::pairPermute)
        interpolateFromWindows<pulse, Lanes, IntLanes> (dest, ph, increment, table, mask, width);
    else
    {
        int first[lanes];
        for (int l = 0; l < lanes; ++l)
            first[l] = (int) (ph + (uint32_t) l * increment);
        IntLanes phases = IntLanes::load (first);
        const IntLanes step = IntLanes::filled ((int) ((uint32_t) lanes * increment));

        for (int n = 0; n < Oscillators::subBlockLength; n += lanes)
        {
            Lanes x0, x1, x2, x3;
            loadPoints<pulse> (table, mask, width, ph, increment, x0, x1, x2, x3);

            hermite<Lanes> (x0, x1, x2, x3, fractions<Lanes> (phases)).store (dest + n);
            phases = phases + step;
            ph += (uint32_t) lanes * increment;
        }
    }
}

alignas (64) constexpr NoiseLaneJumps<Lanes::width> noiseLaneJumps {};

// The noise sequence 4 * Lanes::width steps at a time: four registers of states a
// step apart, each register Lanes::width steps after the one before, every one moved
// on 4 * Lanes::width steps per round (the same arithmetic modulo 2^32 as the plain
// form's; four independent chains, so the multiplications overlap). Writes
// out[begin..end) (a multiple of 4 * Lanes::width long) and returns the state after.
inline uint32_t noise (float* out, int begin, int end, uint32_t state) noexcept
{
    constexpr int lanes = Lanes::width;
    static_assert (Oscillators::subBlockLength % (4 * lanes) == 0, "sub-blocks run in whole rounds of four registers");
    constexpr NoiseJump perRegister = noiseJump (lanes);
    constexpr NoiseJump perRound = noiseJump (4 * lanes);

    const auto jump = [] (IntLanes s, NoiseJump j) noexcept
    {
        return s * IntLanes::filled ((int) j.multiplier) + IntLanes::filled ((int) j.increment);
    };

    IntLanes s0 = IntLanes::filled ((int) state) * IntLanes::load (noiseLaneJumps.multiplier) + IntLanes::load (noiseLaneJumps.increment);
    IntLanes s1 = jump (s0, perRegister);
    IntLanes s2 = jump (s1, perRegister);
    IntLanes s3 = jump (s2, perRegister);

    const IntLanes keep = IntLanes::filled ((int) noiseKeptBits);
    const IntLanes exponent = IntLanes::filled ((int) noiseExponentBits);
    const auto sample = [&] (IntLanes s) noexcept { return floatsWithBits ((s & keep) | exponent); };

    for (int n = begin; n < end; n += 4 * lanes)
    {
        sample (s0).store (out + n);
        sample (s1).store (out + n + lanes);
        sample (s2).store (out + n + 2 * lanes);
        sample (s3).store (out + n + 3 * lanes);
        s0 = jump (s0, perRound);
        s1 = jump (s1, perRound);
        s2 = jump (s2, perRound);
        s3 = jump (s3, perRound);
    }

    return (uint32_t) s0.first();
}
