#include "DualFilterStandard.h"

#include "FilterTables.h"

#include <cmath>
#include <cstring>

namespace
{
    // NaN passes through unchanged, so that a broken state stays visible to the
    // finiteness check instead of being hidden inside the clip range.
    inline float clampTo (float x, float lo, float hi) noexcept
    {
        return x < lo ? lo : (x > hi ? hi : x);
    }

    inline float floorAt (float x, float lo) noexcept
    {
        return x < lo ? lo : x;
    }

    // A working copy of one stage, so that the per-sample loop runs in registers.
    struct Stage
    {
        float bandState, lowState, high, lowOut, bandOut, clipError, g, q;

        void load (const DualFilterStandard& f, int k) noexcept
        {
            bandState = f.bandState[k];
            lowState  = f.lowState[k];
            high      = f.high[k];
            lowOut    = f.lowOut[k];
            bandOut   = f.bandOut[k];
            clipError = f.clipError[k];
            g         = f.g[k];
            q         = f.q[k];
        }

        void store (DualFilterStandard& f, int k) const noexcept
        {
            f.bandState[k] = bandState;
            f.lowState[k]  = lowState;
            f.high[k]      = high;
            f.lowOut[k]    = lowOut;
            f.bandOut[k]   = bandOut;
            f.clipError[k] = clipError;
            f.g[k]         = g;
            f.q[k]         = q;
        }

        inline void step (float x) noexcept
        {
            using F = DualFilterStandard;

            // Only the bandpass beyond the threshold feeds back: small signals see a
            // plain state-variable filter, loud ones are pulled back into range.
            const float d = bandOut - clipError;
            const float excess = d - clampTo (d, -F::feedbackThreshold, F::feedbackThreshold);
            const float fb = F::feedbackGain * excess;

            lowState = clampTo (lowState + g * bandOut, -F::lowClamp, F::lowClamp);
            lowOut = floorAt (lowState - F::lowOffset, F::lowFloor);

            const float h = x - fb - q * (bandOut - F::feedbackScale * fb) - lowOut;
            high = clampTo (h, -F::highClamp, F::highClamp);
            clipError = high - h;

            bandState = clampTo (bandState + g * high, -F::bandClamp, F::bandClamp);
            bandOut = floorAt (bandState - F::bandOffset, F::bandFloor);
        }
    };

    enum Output { low, band, highOut };

    template <int which>
    inline float outputOf (const Stage& s) noexcept
    {
        return which == low ? s.lowOut : (which == band ? s.bandOut : s.high);
    }

    template <int out0, int out1, bool serial>
    void runKernel (Stage& s0, Stage& s1, const float* steps, const float* in, float* out, int numSamples) noexcept
    {
        const float gStep0 = steps[0], qStep0 = steps[1], gStep1 = steps[2], qStep1 = steps[3];

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = in[i];

            s0.g += gStep0;
            s0.q += qStep0;
            s0.step (x);
            const float a = outputOf<out0> (s0);
            s0.step (x);
            const float b = outputOf<out0> (s0);

            s1.g += gStep1;
            s1.q += qStep1;

            if (serial)
            {
                const float y = (a + b) * 0.5f;
                s1.step (y);
                const float c = outputOf<out1> (s1);
                s1.step (y);
                const float d = outputOf<out1> (s1);
                out[i] = (c + d) * 2.0f;
            }
            else
            {
                s1.step (x);
                const float c = outputOf<out1> (s1);
                s1.step (x);
                const float d = outputOf<out1> (s1);
                out[i] = (c + d) + (a + b);
            }
        }
    }

    inline bool isFilterType (int type) noexcept
    {
        return type >= 0 && type < FilterType::passThrough;
    }
}

void DualFilterStandard::resetPair (int type) noexcept
{
    resetVoice (0, type);
    resetVoice (1, type);
}

void DualFilterStandard::resetVoice (int voice, int type) noexcept
{
    // The second stage of the serial types is fed half the sum of two stage-0
    // outputs; its integrators start one offset higher.
    const float s = FilterType::isSerial (type) ? 2.0f : 1.0f;

    for (int stageIndex = 0; stageIndex < 2; ++stageIndex)
    {
        const int k = 2 * voice + stageIndex;
        bandState[k] = stageIndex == 0 ? bandOffset : s * bandOffset;
        lowState[k] = stageIndex == 0 ? lowOffset : s * lowOffset;
        high[k] = lowOut[k] = bandOut[k] = clipError[k] = 0.0f;
        g[k] = q[k] = gStep[k] = qStep[k] = 0.0f;
    }
}

void DualFilterStandard::stage (float x, int voice, int stageIndex) noexcept
{
    const int k = 2 * voice + stageIndex;
    Stage s;
    s.load (*this, k);
    s.step (x);
    s.store (*this, k);
}

void DualFilterStandard::process (const FilterIO* io, const uint32_t* const* controlWords, int pairState,
                                  int inputOffset, int carriedCount, int newCount, int type) noexcept
{
    for (int v = 0; v < 2; ++v)
    {
        if ((pairState & (1 << v)) == 0)
            continue;

        const float* in = io[v].input - inputOffset;
        float* out = io[v].output - inputOffset;

        processVoice (v, in, out, controlWords[v], carriedCount, newCount, type);
    }
}

void DualFilterStandard::processVoice (int v, const float* in, float* out, const uint32_t* words,
                                       int carriedCount, int newCount, int type) noexcept
{
    if (! isFilterType (type))
    {
        const int total = carriedCount + newCount;

        if (total > 0)
            std::memmove (out, in, sizeof (float) * (size_t) total);

        return;
    }

    const float* const G = frequencyTable;
    const float* const R = FilterTables::dampingValues;
    int position = 0;

    if (carriedCount > 0)
    {
        if ((inactiveVoices & (1 << v)) != 0)
        {
            // A voice that was idle: ramp up from zero so that the coefficients sit on
            // the table values when the carried samples end.
            const uint32_t w = words[0];
            gStep[2 * v]     = G[w & 0xff] / 64.0f;
            qStep[2 * v]     = R[(w >> 8) & 0xff] / 64.0f;
            gStep[2 * v + 1] = G[(w >> 16) & 0xff] / 64.0f;
            qStep[2 * v + 1] = R[w >> 24] / 64.0f;

            const float lead = (float) (64 - carriedCount);

            for (int k = 2 * v; k < 2 * v + 2; ++k)
            {
                g[k] = lead * gStep[k];
                q[k] = lead * qStep[k];
            }
        }

        runSamples (v, in, out, carriedCount, type);
        position = carriedCount;
    }

    for (int remaining = newCount, j = 0; remaining > 0; ++j)
    {
        setStepsTowards (v, words[j]);

        const int n = remaining < 64 ? remaining : 64;
        runSamples (v, in + position, out + position, n, type);
        position += n;
        remaining -= n;
    }
}

void DualFilterStandard::setStepsTowards (int v, uint32_t w) noexcept
{
    const float* const G = frequencyTable;
    const float* const R = FilterTables::dampingValues;
    const int k0 = 2 * v, k1 = 2 * v + 1;

    gStep[k0] = (G[w & 0xff] - g[k0]) / 64.0f;
    qStep[k0] = (R[(w >> 8) & 0xff] - q[k0]) / 64.0f;
    gStep[k1] = (G[(w >> 16) & 0xff] - g[k1]) / 64.0f;
    qStep[k1] = (R[w >> 24] - q[k1]) / 64.0f;
}

void DualFilterStandard::runSamples (int v, const float* in, float* out, int numSamples, int type) noexcept
{
    const int k0 = 2 * v, k1 = 2 * v + 1;
    Stage s0, s1;
    s0.load (*this, k0);
    s1.load (*this, k1);

    const float steps[4] = { gStep[k0], qStep[k0], gStep[k1], qStep[k1] };

    switch (type)
    {
        case FilterType::lowPass:          runKernel<low,     low,     true>  (s0, s1, steps, in, out, numSamples); break;
        case FilterType::bandPass:         runKernel<highOut, low,     true>  (s0, s1, steps, in, out, numSamples); break;
        case FilterType::highPass:         runKernel<highOut, highOut, true>  (s0, s1, steps, in, out, numSamples); break;
        case FilterType::lowPass2Pole:     runKernel<low,     low,     false> (s0, s1, steps, in, out, numSamples); break;
        case FilterType::bandPass2Pole:    runKernel<band,    band,    false> (s0, s1, steps, in, out, numSamples); break;
        case FilterType::highPass2Pole:    runKernel<highOut, highOut, false> (s0, s1, steps, in, out, numSamples); break;
        case FilterType::lowPassBandPass:  runKernel<low,     band,    false> (s0, s1, steps, in, out, numSamples); break;
        case FilterType::lowPassHighPass:  runKernel<low,     highOut, false> (s0, s1, steps, in, out, numSamples); break;
        case FilterType::bandPassHighPass: runKernel<band,    highOut, false> (s0, s1, steps, in, out, numSamples); break;
        default: break;
    }

    s0.store (*this, k0);
    s1.store (*this, k1);

    if (! stateIsFinite (v))
        recoverVoice (v, out, numSamples);
}

bool DualFilterStandard::stateIsFinite (int v) const noexcept
{
    // Every state is clipped to a few units, so their sum overflows only when one of
    // them is already infinite or NaN.
    float sum = 0.0f;

    for (int k = 2 * v; k < 2 * v + 2; ++k)
        sum += bandState[k] + lowState[k] + high[k] + lowOut[k] + bandOut[k] + clipError[k]
             + g[k] + q[k] + gStep[k] + qStep[k];

    return std::isfinite (sum);
}

void DualFilterStandard::recoverVoice (int v, float* out, int numSamples) noexcept
{
    // A non-finite input (or anything else) broke the voice's stages: start them
    // afresh and silence the span rather than let NaN reach the mix. The coefficient
    // ramp survives when it is still sound, so the cutoff does not sweep up from zero.
    float coefficients[8];
    bool coefficientsFinite = true;

    for (int i = 0; i < 2; ++i)
    {
        const int k = 2 * v + i;
        coefficients[4 * i + 0] = g[k];
        coefficients[4 * i + 1] = q[k];
        coefficients[4 * i + 2] = gStep[k];
        coefficients[4 * i + 3] = qStep[k];

        for (int c = 0; c < 4; ++c)
            coefficientsFinite = coefficientsFinite && std::isfinite (coefficients[4 * i + c]);
    }

    // Back to rest; a serial reset would leave the second stage ringing.
    resetVoice (v, FilterType::lowPass2Pole);

    if (coefficientsFinite)
    {
        for (int i = 0; i < 2; ++i)
        {
            const int k = 2 * v + i;
            g[k]     = coefficients[4 * i + 0];
            q[k]     = coefficients[4 * i + 1];
            gStep[k] = coefficients[4 * i + 2];
            qStep[k] = coefficients[4 * i + 3];
        }
    }

    for (int i = 0; i < numSamples; ++i)
        out[i] = 0.0f;
}
