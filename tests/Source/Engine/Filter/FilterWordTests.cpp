/*
 * Checks how a voice's filter settings and modulation inputs become one packed 32-bit control
 * word. Each call to compute reads the bank and the inputs, moves the two cutoff smoothers on by
 * one sub-block, or straight to the target when its last argument is true, and returns the word
 * that unpack splits for comparison. The smoothers carry state between calls, so the order of
 * calls in the ramp test is part of what it checks. The other tests cover the position-to-byte
 * conversion and the absence of allocations.
 */
#include "Engine/Filter/FilterBank.h"
#include "Engine/Filter/FilterTables.h"
#include "Engine/Filter/FilterWord.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // Pitch is in semitones with 16 fractional bits, so note (66) is 4325376.
    constexpr int32_t note (int n) { return n * 65536; }

    struct Bytes { int low; int high; int resonance; };

    // The low cutoff sits in bits 0 to 7 and the high cutoff in bits 16 to 23, with a damping byte
    // above each. A resonance of 37 is stored as 218 in both damping bytes and read back as 255 -
    // 218.
    Bytes unpack (uint32_t w)
    {
        // Both damping bytes carry 255 - resonance.
        EXPECT_EQ ((w >> 8) & 0xff, w >> 24);
        return { (int) (w & 0xff), (int) ((w >> 16) & 0xff), 255 - (int) (w >> 24) };
    }

    struct Case
    {
        const char* what;
        // Changes only the fields a case is about; the rest keep their defaults, apart from the
        // pitch set before the call.
        std::function<void (FilterBank&, FilterWordInputs&)> setUp;
        Bytes expected;
    };
}

TEST (FilterWord, RoutingValuesBecomeCutoffAndResonanceBytes)
{
    // One cutoff entry is 32 position units, and fractions round down. Separation 80 moves each
    // stage by 320 units, 10 entries, giving 118 and 138. Envelope amount 127 at level 64 adds 127
    // * 64 / 128 = 63.5 entries, so 191.5 becomes 191, and the negative amount gives 64.5, hence
    // 64. A frequency sum of 131072 is 4 entries at 32768 each. The 248 limit holds before the
    // stages are spread, which is why separation can still take the high stage to 255.
    const Case cases[] = {
        { "knob bytes pass unchanged", [] (FilterBank& b, FilterWordInputs&) { b.currentFrequency = 100; b.currentResonance = 37; }, { 100, 100, 37 } },
        { "bottom of the knob", [] (FilterBank& b, FilterWordInputs&) { b.currentFrequency = 0; }, { 0, 0, 0 } },
        { "top of the knob stops at the cutoff limit", [] (FilterBank& b, FilterWordInputs&) { b.currentFrequency = 255; }, { 248, 248, 0 } },
        { "separation spreads the stages", [] (FilterBank& b, FilterWordInputs&) { b.currentFrequency = 128; b.currentSeparation = 80; }, { 118, 138, 0 } },
        { "separation saturates low", [] (FilterBank& b, FilterWordInputs&) { b.currentFrequency = 10; b.currentSeparation = 255; }, { 0, 41, 0 } },
        { "separation saturates high", [] (FilterBank& b, FilterWordInputs&) { b.currentFrequency = 245; b.currentSeparation = 255; }, { 213, 255, 0 } },
        { "key tracking centres on F#4", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; b.keyTracking = 256; in.pitch = note (66); }, { 128, 128, 0 } },
        { "full key tracking: an octave up is 24 entries", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; b.keyTracking = 256; in.pitch = note (78); }, { 152, 152, 0 } },
        { "half key tracking an octave down", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; b.keyTracking = 128; in.pitch = note (54); }, { 116, 116, 0 } },
        { "controller sum on the frequency", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; in.frequencySum = 131072; }, { 132, 132, 0 } },
        { "full controller sweeps the whole range", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; in.frequencySum = -8519680; }, { 0, 0, 0 } },
        { "filter envelope of the chosen source", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; b.envelopeAmount = 127; b.envelopeSource = 1; in.envelopeLevel[0] = 255; in.envelopeLevel[1] = 64; }, { 191, 191, 0 } },
        { "envelope scaled by velocity", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; b.envelopeAmount = 127; in.envelopeLevel[0] = 64; in.envelopeVelocity = 0.5f; }, { 159, 159, 0 } },
        { "negative envelope amount closes", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; b.envelopeAmount = -127; in.envelopeLevel[0] = 64; }, { 64, 64, 0 } },
        { "LFO 1 at its peak", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; b.lfoAmount = 127; in.intro[0] = 16777215; in.lfoOut[0] = 127; }, { 248, 248, 0 } },
        { "LFO 1 at its trough", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; b.lfoAmount = 127; in.intro[0] = 16777215; in.lfoOut[0] = -128; }, { 2, 2, 0 } },
        { "source 4 hears only LFO 2", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; b.lfoAmount = 127; b.lfoSource = 4; in.intro[0] = in.intro[1] = 16777215; in.lfoOut[0] = 127; in.lfoOut[1] = -128; }, { 2, 2, 0 } },
        { "LFO silent before its intro", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; b.lfoAmount = 127; in.lfoOut[0] = 127; }, { 128, 128, 0 } },
        { "resonance saturates at 255", [] (FilterBank& b, FilterWordInputs& in) { b.currentResonance = 200; in.resonanceSum = 3276 * 2600; }, { 0, 0, 255 } },
        { "aux modulation to resonance", [] (FilterBank& b, FilterWordInputs& in) { b.currentResonance = 200; in.auxDestination = 6; in.auxValue = -100 * 4096; }, { 0, 0, 100 } },
        { "aux to resonance ignored for other destinations", [] (FilterBank& b, FilterWordInputs& in) { b.currentResonance = 200; in.auxDestination = 7; in.auxValue = -100 * 4096; }, { 0, 0, 200 } },
        { "aux modulation to separation", [] (FilterBank& b, FilterWordInputs& in) { b.currentFrequency = 128; in.auxDestination = 5; in.auxValue = 320 * 1024; }, { 118, 138, 0 } },
    };

    for (const auto& c : cases)
    {
        FilterBank bank;
        FilterWordInputs in;
        // Note 66 is the centre of key tracking, so pitch adds nothing unless a case changes it.
        in.pitch = note (66);
        c.setUp (bank, in);

        // Fresh smoothers and a snap make the first word show the full target instead of the first
        // quarter of a ramp.
        CutoffSmoother low, high;
        const Bytes b = unpack (FilterWord::compute (bank, in, low, high, true));

        EXPECT_EQ (b.low, c.expected.low) << c.what;
        EXPECT_EQ (b.high, c.expected.high) << c.what;
        EXPECT_EQ (b.resonance, c.expected.resonance) << c.what;
    }

    // Full key tracking follows the keyboard: 24 entries are about an octave.
    EXPECT_NEAR (FilterTables::cutoffFrequencies[152] / FilterTables::cutoffFrequencies[128], 2.0, 0.06);
}

TEST (FilterWord, CutoffJumpsRampOverFourSubBlocksUnlessSnapped)
{
    // The bank and both smoothers live through the whole test; each step below starts from where
    // the previous one left them.
    FilterBank bank;
    FilterWordInputs in;
    in.pitch = note (66);
    CutoffSmoother low, high;

    bank.currentFrequency = 40;
    EXPECT_EQ (unpack (FilterWord::compute (bank, in, low, high, true)).low, 40);

    // A jump of 80 entries arrives in four equal steps.
    bank.currentFrequency = 120;
    // From 40 to 120 the step is 80 / 4 = 20. The fifth call checks that the ramp stops at its
    // target.
    const int expected[] = { 60, 80, 100, 120, 120 };
    for (int step : expected)
    {
        const Bytes b = unpack (FilterWord::compute (bank, in, low, high, false));
        EXPECT_EQ (b.low, step);
        EXPECT_EQ (b.high, step);
    }

    // A new target mid-ramp restarts from where the ramp is.
    bank.currentFrequency = 40;
    // The step is worked out anew from the current place: (40 - 120) / 4 = -20 gives 100, then
    // (200 - 100) / 4 = 25 gives 125.
    EXPECT_EQ (unpack (FilterWord::compute (bank, in, low, high, false)).low, 100);
    bank.currentFrequency = 200;
    EXPECT_EQ (unpack (FilterWord::compute (bank, in, low, high, false)).low, 125);

    // A snap lands in the same sub-block.
    bank.currentFrequency = 10;
    EXPECT_EQ (unpack (FilterWord::compute (bank, in, low, high, true)).low, 10);
    // Three steps towards 200 were still due when the snap came; staying at 10 shows that it
    // cancelled them.
    EXPECT_EQ (unpack (FilterWord::compute (bank, in, low, high, false)).low, 10);
}

TEST (FilterWord, CutoffPositionToByte)
{
    struct Case { int32_t position; int byte; };
    // The byte is 128 plus position / 32 rounded down: -4065 / 32 is just below -127 and gives 0,
    // where rounding towards zero would give 1. Above 3840 the result jumps from 248 straight to
    // 255.
    const Case cases[] = { { -100000, 0 }, { -4097, 0 }, { -4096, 0 }, { -4065, 0 }, { -4064, 1 },
                           { 0, 128 }, { 3839, 247 }, { 3840, 248 }, { 3841, 255 }, { 100000, 255 } };

    for (const auto& c : cases)
        EXPECT_EQ (FilterWord::cutoffByte (c.position), c.byte) << c.position;
}

TEST (FilterWord, ComputingAllocatesNothing)
{
    FilterBank bank;
    FilterWordInputs in;
    CutoffSmoother low, high;
    uint32_t sum = 0;

    // Counting starts after the bank, inputs and smoothers are built, so only the compute calls
    // are measured.
    AllocationCounter counter;
    for (int i = 0; i < 1000; ++i)
    {
        bank.currentFrequency = (uint8_t) (i * 7);
        // Every fifth call snaps and the others ramp, so both paths are counted while the knob
        // value wraps round its byte.
        sum += FilterWord::compute (bank, in, low, high, i % 5 == 0);
    }
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_NE (sum, 0u);
}
