#pragma once

#include <cmath>

// A two-pole resonator used by the echo and the chorus. As a lowpass its output is
// the resonator itself with unity gain at 0 Hz; as a highpass the resonator is
// followed by a double differentiator.
struct TwoPoleFilter
{
    float y1 = 0.0f, y2 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float gain = 1.0f;

    // Frequency f at rate 2 R (w = f / (2 R)); the two rates of the chain enter as R.
    void setCoefficients (float f, float q, float halfRate) noexcept
    {
        const float w = f * 0.5f / halfRate;
        a1 = (float) (2.0 * std::cos ((double) (6.2831855f * w)) * std::exp ((double) (-3.1415927f * w / q)));
        a2 = (float) std::exp ((double) (-6.2831855f * w / q));
        gain = 1.0f;
    }

    void setLowpassCoefficients (float f, float q, float halfRate) noexcept
    {
        setCoefficients (f, q, halfRate);
        gain = 1.0f - a1 + a2;
    }

    float lowpass (float x) noexcept
    {
        const float y = gain * x - a2 * y2 + a1 * y1;
        y2 = y1;
        y1 = y;
        return y;
    }

    float highpass (float x) noexcept
    {
        const float oldY1 = y1, oldY2 = y2;
        const float y = gain * x - a2 * y2 + a1 * y1;
        y2 = y1;
        y1 = y;
        return y - 2.0f * oldY1 + oldY2 + 1e-16f;
    }

    void flushDenormals() noexcept
    {
        y1 += 1e-16f; y1 -= 1e-16f;
        y2 += 1e-16f; y2 -= 1e-16f;
    }

    void clearState() noexcept { y1 = y2 = 0.0f; }
};
