// The amplifier's wide kernels, written once over the form's lane type (included by
// Amp.cpp through KernelForms.inl, once per form; see there). Their plain forms in
// Amp.cpp are the reference: these give the same numbers, operation for operation.

// A run of frames at one held level (or, with ownLevels, each frame's own level)
// onto the interleaved stereo mix: Lanes::width frames a step.
template <bool accumulate, bool ownLevels>
void heldRun (float* mix, const float* signal, const float* levels, int n, int end, float l, float left, float right) noexcept
{
    constexpr int width = Lanes::width;
    const Lanes level (l);
    const Lanes gains = Lanes::alternating (left, right);

    // `frames` frames from `at`: a full step (std::true_type), or fewer, only where the
    // lane type masks its loads and stores.
    auto step = [&] (int at, int frames, auto whole) noexcept
    {
        constexpr bool full = decltype (whole)::value;
        auto load = [] (const float* p, int count) noexcept
        {
            if constexpr (full)
                return Lanes::load (p);
            else
                return Lanes::loadFirst (p, count);
        };

        const Lanes o = (ownLevels ? load (levels + at, frames) : level) * load (signal + at, frames);
        Lanes first = o.lowerHalfTwice() * gains;
        Lanes second = o.upperHalfTwice() * gains;
        float* const frame = mix + 2 * at;
        if constexpr (accumulate)
        {
            first = load (frame, 2 * frames) + first;
            second = load (frame + width, 2 * frames - width) + second;
        }
        if constexpr (full)
        {
            first.store (frame);
            second.store (frame + width);
        }
        else
        {
            first.storeFirst (frame, 2 * frames);
            second.storeFirst (frame + width, 2 * frames - width);
        }
    };

    for (; n + width <= end; n += width)
        step (n, width, std::true_type());

    if constexpr (Lanes::maskedTail)
    {
        // The last frames, fewer than a step, masked: nothing beyond the run is read
        // or written.
        if (n < end)
            step (n, end - n, std::false_type());
    }
    else
    {
        heldRunPortable<accumulate, ownLevels> (mix, signal, levels, n, end, l, left, right);
    }
}

// A group's falls, all sixteen lanes side by side in 16 / Lanes::width registers, so
// that the chains of products overlap rather than wait on each other. A lane stops
// for good once its level is no longer above its bound; the group stops when every
// lane has.
void falls (FallLanes& g, int frames) noexcept
{
    constexpr int width = Lanes::width, registers = FallLanes::maxLanes / width;
    float* const byFrame = g.byFrame;

    Lanes l[registers], f[registers], lower[registers];
    Mask running[registers];
    IntLanes counts[registers];
    for (int r = 0; r < registers; ++r)
    {
        l[r] = Lanes::load (g.from + width * r);
        f[r] = Lanes::load (g.factor + width * r);
        lower[r] = Lanes::load (g.lower + width * r);
        running[r] = Mask::all();
        counts[r] = IntLanes::zero();
    }

    for (int j = 0; j < frames; ++j)
    {
        int any = 0;
        for (int r = 0; r < registers; ++r)
        {
            running[r] = running[r] & (l[r] > lower[r]);
            any |= running[r].bits();
            l[r] = select (running[r], l[r] * f[r], l[r]);
            counts[r] = countWhere (counts[r], running[r]);
            l[r].store (byFrame + FallLanes::maxLanes * j + width * r);
        }
        if (any == 0)
            break;
    }

    for (int r = 0; r < registers; ++r)
        counts[r].store (g.count + width * r);
    scatterLevels (g, byFrame);
}
