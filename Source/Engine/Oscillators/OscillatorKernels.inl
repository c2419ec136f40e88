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
