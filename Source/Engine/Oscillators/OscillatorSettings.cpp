/*
 * Records which source types hold over which part of a host block, and derives scaled values from
 * the mix, pulse width and sample rate settings. A type change closes the running stretch with the
 * old types before it stores the new one, so a stretch carries the types in force up to its end.
 */
#include "OscillatorSettings.h"

#include "Oscillators.h"

void OscillatorSettings::allocateSegments (int capacity)
{
    segments.assign ((size_t) (capacity > 0 ? capacity : 0), OscillatorSegment {});
    segmentCount = 0;
}

void OscillatorSettings::closeSegment (int time) noexcept
{
    // A second change at the same time finds the stretch already closed and adds none.
    if (segmentCount > 0 && segments[(size_t) segmentCount - 1].end == time)
        return;

    if (segmentCount >= (int) segments.size())
        return;

    auto& s = segments[(size_t) segmentCount++];
    s.osc1Type = waveType[0];
    s.osc2Type = waveType[1];
    s.noiseType = noiseType;
    s.end = time;
}

void OscillatorSettings::setSourceType (int which, int value, int time) noexcept
{
    int& stored = which == 0 ? noiseType : waveType[(size_t) (which == 1 ? 0 : 1)];
    if (value == stored)
        return;

    closeSegment (time);
    stored = value;

    if (which != 0 && value == wavetableType && oscillators != nullptr)
        oscillators->bindWavetables (which - 1);
}

void OscillatorSettings::latchMix() noexcept
{
    currentNoiseMix = noiseMix;
    if (currentOscMix != oscMix)
    {
        currentOscMix = oscMix;
        oscMixScaled = (float) oscMix * 0.01f;
    }
    driveChanged = 0;
}

void OscillatorSettings::setSampleRate (float fs)
{
    pitchRateScale = 0.23712f / fs;

    if (oscillators != nullptr)
    {
        if (auto* mipMap = oscillators->getMipMap())
            mipMap->prepare (fs);
        oscillators->setSampleRate (fs);
    }
}

void OscillatorSettings::setPulseWidth (int row, int value) noexcept
{
    pulseWidth[(size_t) row] = value;
    // The factor is 10.24 in 16.16 format, rounded up: 50 gives 33554450 >> 16 = 512.
    pulseWidthScaled[(size_t) row] = (int16_t) ((value * 671089) >> 16);
}
