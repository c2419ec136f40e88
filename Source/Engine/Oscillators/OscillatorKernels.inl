// The oscillators' four-point interpolation, for a sample (T = float) or a lane type's
// worth of samples (included by Oscillators.cpp through KernelForms.inl, once per
// form), so that every form computes alike.

template <typename T>
inline T hermite (T x0, T x1, T x2, T x3, T f) noexcept
{
    const T c3 = 0.5f * (x3 - x0) + 1.5f * (x1 - x2);
    const T c1 = 0.5f * (x2 - x0);
    const T c2 = (x0 - x1) + (c1 - c3);
    return ((c2 + c3 * f) * f + c1) * f + x1;
}

// One sub-block of four-point interpolation, Lanes::width samples at a time, from
// phase ph on: for a pulse, the table minus itself `width` points on. The table
// indices come from scalar copies of the phases (moving them out of a vector
// register costs more); each sample's four points are loaded and turned round so
// that a register holds one point of every sample.
template <bool pulse>
inline void interpolateSubBlock (float* dest, uint32_t ph, uint32_t increment, const float* table, uint32_t mask, uint32_t width) noexcept
{
    constexpr int lanes = Lanes::width;
    static_assert (Oscillators::subBlockLength % lanes == 0, "sub-blocks run in whole steps of the lanes");

    int first[lanes];
    for (int l = 0; l < lanes; ++l)
        first[l] = (int) (ph + (uint32_t) l * increment);
    IntLanes phases = IntLanes::load (first);
    const IntLanes step = IntLanes::filled ((int) ((uint32_t) lanes * increment));

    for (int n = 0; n < Oscillators::subBlockLength; n += lanes)
    {
        int at[lanes];
        for (int l = 0; l < lanes; ++l)
            at[l] = (int) (((ph + (uint32_t) l * increment) >> 16) & mask);

        Lanes x0, x1, x2, x3;
        loadNeighbours (table, at, x0, x1, x2, x3);

        if constexpr (pulse)
        {
            for (auto& a : at)
                a = (int) (((uint32_t) a + width) & mask);

            Lanes y0, y1, y2, y3;
            loadNeighbours (table, at, y0, y1, y2, y3);
            x0 = x0 - y0;
            x1 = x1 - y1;
            x2 = x2 - y2;
            x3 = x3 - y3;
        }

        const Lanes f = toFloat (phases & 0xFFFF) * Lanes (phaseFractionScale);
        hermite<Lanes> (x0, x1, x2, x3, f).store (dest + n);
        phases = phases + step;
        ph += (uint32_t) lanes * increment;
    }
}
