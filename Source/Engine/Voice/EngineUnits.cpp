/*
 * Turns parameter values given in seconds, percent, semitones or as a normalised fraction into the
 * integers the engine steps with. The envelope times and the amplifier sustain go through
 * EnvelopeParameters; the rest is scaled and clamped here, with NaN mapped to a fixed result.
 */
#include "EngineUnits.h"

#include "Engine/Amp/ModEnvelope.h"

#include <cmath>

namespace EngineUnits
{

int envelopeRate (float hostRate, float seconds) noexcept
{
    return EnvelopeParameters::rateForTime (hostRate, seconds);
}

int filterSustain (float percent) noexcept
{
    // 100 percent gives 16777215.5, which the cap below brings to 16777215.
    const double x = (double) percent * 167772.15 + 0.5;
    if (! (x > 0.0))
        return 0;
    return x >= 16777215.0 ? 16777215 : (int) x;
}

int ampSustain (float normalised) noexcept
{
    return EnvelopeParameters::sustainFromNormalised (normalised);
}

int envelopeDelay (float hostRate, float seconds) noexcept
{
    return EnvelopeParameters::delayForTime (hostRate, seconds);
}

int glideRate (float hostRate, float seconds) noexcept
{
    if (! (seconds >= 0.01f) || ! (hostRate > 0.0f))
        return immediateGlide;

    // 786432 is 12 semitones of 65536 units: at 48000 Hz, 0.5 s spans 750 sub-blocks, so the step
    // is 1048.
    const float r = 786432.0f / (hostRate * 0.03125f * seconds);
    return r >= (float) immediateGlide ? immediateGlide : (int) r;
}

int filterByte (float normalised) noexcept
{
    if (! (normalised > 0.0f))
        return 0;
    const int b = (int) (normalised * 255.0f + 0.5f);
    return b > 255 ? 255 : b;
}

int separationTarget (float semitones) noexcept
{
    if (! std::isfinite (semitones))
        return 0;
    // 12 semitones give 128, but -12 give -127, as the cast truncates towards zero.
    const float x = semitones / 24.0f * 255.0f + 0.5f;
    const int t = (int) (x < -32768.0f ? -32768.0f : (x > 32767.0f ? 32767.0f : x));
    return t;
}

int introIncrement (float hostRate, float seconds) noexcept
{
    return EnvelopeParameters::rateForTime (hostRate, seconds);
}

} // namespace EngineUnits
