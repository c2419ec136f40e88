#include "FilterTestRig.h"

#include "Engine/Filter/FilterTables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace filtertest;

namespace
{
    // Finds the frequency of the response's extreme near `around` (within about +-20 %):
    // sine probes on a grid of 1/48 octave, refined by a parabola through the best
    // three probes in decibels over log frequency.
    double findExtreme (int type, uint32_t word, double around, double hostRate, bool peak)
    {
        const int steps = 12;
        std::vector<double> level;

        for (int i = -steps; i <= steps; ++i)
            level.push_back (toDecibels (measureGain (type, word, around * std::pow (2.0, i / 48.0), hostRate)));

        int best = 0;
        for (int i = 1; i < (int) level.size(); ++i)
            if (peak ? level[(size_t) i] > level[(size_t) best] : level[(size_t) i] < level[(size_t) best])
                best = i;

        double offset = 0.0;

        if (best > 0 && best < (int) level.size() - 1)
        {
            const double l = level[(size_t) best - 1], c = level[(size_t) best], r = level[(size_t) best + 1];
            const double denominator = l - 2.0 * c + r;
            if (denominator != 0.0)
                offset = 0.5 * (l - r) / denominator;
        }

        return around * std::pow (2.0, (best - steps + offset) / 48.0);
    }

    constexpr int resonant = 160; // damping entry 95: a clear, narrow peak
}

TEST (FilterResponse, ResonancePeaksAtTheTableFrequency)
{
    // Both stages on one cutoff: every type but "LP // HP" peaks there; lowpass plus
    // highpass of the same cutoff cancel there instead.
    struct Case { double rate; int cutoff; };
    const Case cases[] = { { 48000.0, 64 }, { 48000.0, 128 }, { 48000.0, 200 }, { 44100.0, 160 } };

    for (const auto& c : cases)
        for (int type = 0; type < FilterType::passThrough; ++type)
        {
            const double table = FilterTables::cutoffFrequencies[c.cutoff];
            const bool notch = type == FilterType::lowPassHighPass;
            const double found = findExtreme (type, FilterBank::packControlWord (c.cutoff, c.cutoff, resonant),
                                              table, c.rate, ! notch);

            EXPECT_NEAR (found / table, 1.0, 0.02) << "type " << type << ", entry " << c.cutoff
                                                  << " at " << c.rate << " Hz: " << found << " Hz, table " << table;
        }
}

TEST (FilterResponse, SlopesAndPassbandsFollowTheType)
{
    // A mild resonance (damping entry 176) at 524 Hz; the slope is the level change
    // from 4 to 8 times the cutoff above and from 1/4 to 1/8 of it below, in decibels.
    const int cutoff = 96;
    const uint32_t word = FilterBank::packControlWord (cutoff, cutoff, 255 - 176);
    const double fc = FilterTables::cutoffFrequencies[cutoff];

    struct Case { int type; double below; double above; double passband; double passbandAt; };
    const Case cases[] = {
        { FilterType::lowPass,          0.0,  -24.0, 4.0, 1.0 / 16 },
        { FilterType::bandPass,         12.0, -12.0, 0.0, 0.0 },
        { FilterType::highPass,         24.0,   0.0, 4.0, 16.0 },
        { FilterType::lowPass2Pole,     0.0,  -12.0, 4.0, 1.0 / 16 },
        { FilterType::bandPass2Pole,    6.0,   -6.0, 0.0, 0.0 },
        { FilterType::highPass2Pole,    12.0,   0.0, 4.0, 16.0 },
        { FilterType::lowPassBandPass,  0.0,   -6.0, 2.0, 1.0 / 16 },
        { FilterType::lowPassHighPass,  0.0,    0.0, 2.0, 1.0 / 16 },
        { FilterType::bandPassHighPass, 6.0,    0.0, 2.0, 16.0 },
    };

    const double amplitude = 0.02;
    auto level = [&] (int type, double ratio) { return toDecibels (measureGain (type, word, fc * ratio, 48000.0, amplitude)); };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (level (c.type, 1.0 / 4) - level (c.type, 1.0 / 8), c.below, 1.5) << "below, type " << c.type;
        EXPECT_NEAR (level (c.type, 8.0) - level (c.type, 4.0), c.above, 1.5) << "above, type " << c.type;

        if (c.passband > 0.0)
        {
            EXPECT_NEAR (measureGain (c.type, word, fc * c.passbandAt, 48000.0, amplitude), c.passband, 0.1 * c.passband)
                << "passband, type " << c.type;
        }
    }
}

TEST (FilterResponse, ControlWordBytesReachTheirStages)
{
    // "LP 2 Pole" with its stages apart: stage 0 (bytes 0 and 1) resonant at 524 Hz,
    // stage 1 (bytes 2 and 3) at 3509 Hz without resonance. Only the first rings.
    const uint32_t word = 96u | (0u << 8) | (160u << 16) | (255u << 24);
    const double f0 = FilterTables::cutoffFrequencies[96];
    const double f1 = FilterTables::cutoffFrequencies[160];

    const double atStage0 = measureGain (FilterType::lowPass2Pole, word, f0);
    const double atStage1 = measureGain (FilterType::lowPass2Pole, word, f1);
    const double found = findExtreme (FilterType::lowPass2Pole, word, f0, 48000.0, true);

    EXPECT_NEAR (found / f0, 1.0, 0.02);
    EXPECT_GT (toDecibels (atStage0), 40.0) << "damping entry 0 rings strongly";
    EXPECT_LT (toDecibels (atStage1), 12.5) << "no peak at stage 1's cutoff";

    // The same with the damping bytes exchanged: now stage 1 rings.
    const uint32_t swapped = 96u | (255u << 8) | (160u << 16) | (0u << 24);
    EXPECT_NEAR (findExtreme (FilterType::lowPass2Pole, swapped, f1, 48000.0, true) / f1, 1.0, 0.02);
}

TEST (FilterResponse, LoudInputSaturatesSmoothly)
{
    // Driving harder raises the output less and less: the stages clip instead of
    // growing without bound or folding over.
    const uint32_t word = FilterBank::packControlWord (128, 128, 200);
    const double fc = FilterTables::cutoffFrequencies[128];
    double previous = 0.0;

    for (double amplitude : { 0.01, 0.1, 1.0, 4.0, 16.0 })
    {
        const double out = measureGain (FilterType::lowPass, word, fc * 0.5, 48000.0, amplitude) * amplitude / std::sqrt (2.0);
        EXPECT_GT (out, previous) << amplitude;
        EXPECT_LT (out, outputLimit) << amplitude;
        previous = out;
    }

    const double quiet = measureGain (FilterType::lowPass, word, fc * 0.5, 48000.0, 0.01);
    const double loud = measureGain (FilterType::lowPass, word, fc * 0.5, 48000.0, 16.0);
    EXPECT_LT (loud, 0.25 * quiet) << "the gain drops once the stages clip";
}
