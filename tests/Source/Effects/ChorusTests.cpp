#include "EffectsTestRig.h"
#include "../Engine/Kernels/KernelLevels.h"

#include <gtest/gtest.h>

using namespace effects_test;

namespace
{
    // A chorus at 48 kHz driven directly, in blocks of `block` host samples.
    struct ChorusRig
    {
        explicit ChorusRig (int mode, float depthMs, float rateHz, int level = 100)
        {
            chorus.setSampleRate (48000.0f);
            chorus.setMode (mode);
            chorus.setDepth (depthMs);
            chorus.setRate (rateHz);
            chorus.setLevel (level);
            chorus.clear();
        }

        std::vector<float> run (const std::vector<float>& in, int block = 300)
        {
            std::vector<float> out (in.size());
            const int hostSamples = (int) in.size() / 4;
            for (int pos = 0; pos < hostSamples; pos += block)
                result = chorus.process (in.data() + 4 * pos, out.data() + 4 * pos, std::min (block, hostSamples - pos));
            return out;
        }

        ChorusIntReference chorus;
        int result = 0;
    };
}

// Level changes ramp over 100 ms; at level 0 the chorus leaves the chain when its
// ramp ends and comes back with the next non-zero level.
TEST (Chorus, LevelRampsAndLeavesTheChainAtZero)
{
    Rig rig (48000.0f, 240);
    rig.sendInt (EffectsCode::chorusMode, 2);
    rig.sendFloat (EffectsCode::chorusRate, 1.0f);
    rig.sendFloat (EffectsCode::chorusDepth, 1.0f);
    rig.sendInt (EffectsCode::chorusState, 1);
    rig.sendInt (EffectsCode::chorusLevel, 100);
    const auto& chorus = rig.effects.getChorus();

    std::vector<float> l, r;
    rig.render (sine (2400, 300.0, 96000.0, 0.5f), l, r);
    EXPECT_NEAR (chorus.getDryGain(), 0.75f, 1e-3f);
    EXPECT_NEAR (chorus.getWetGain(), 0.25f, 1e-3f);
    EXPECT_EQ (rig.effects.getStageMode(), 1);

    rig.render (sine (2400, 300.0, 96000.0, 0.5f), l, r);
    EXPECT_FLOAT_EQ (chorus.getDryGain(), 0.5f);
    EXPECT_FLOAT_EQ (chorus.getWetGain(), 0.5f);
    EXPECT_FLOAT_EQ (chorus.getLowGain(), 1.0f);

    rig.sendInt (EffectsCode::chorusLevel, 0);
    rig.render (sine (4560, 300.0, 96000.0, 0.5f), l, r);
    EXPECT_EQ (rig.effects.getStageMode(), 1); // 5 ms of the ramp still to go
    rig.render (sine (480, 300.0, 96000.0, 0.5f), l, r);
    EXPECT_EQ (rig.effects.getStageMode(), 0);
    EXPECT_FALSE (chorus.isLevelActive());
    EXPECT_FLOAT_EQ (chorus.getDryGain(), 1.0f);
    EXPECT_FLOAT_EQ (chorus.getWetGain(), 0.0f);

    rig.sendInt (EffectsCode::chorusLevel, 30);
    rig.renderSilence (16);
    EXPECT_EQ (rig.effects.getStageMode(), 1);

    // "ChorusState" off takes it out at once, whatever the level.
    rig.sendInt (EffectsCode::chorusState, 0, 5);
    rig.renderSilence (16);
    EXPECT_EQ (rig.effects.getStageMode(), 0);
}

// With the taps held at the base delay (depth 0) each mode's routing shows in its
// impulse response: 9.5 ms is 912 frames at 96 kHz, heard one frame later.
TEST (Chorus, ModesRouteTheirTaps)
{
    struct Case { int mode; bool leftInput; float left; float right; };
    const Case cases[] = {
        { 1, false, 0.5f,  -0.21f * 0.5f }, // left: right input at P0; right: -0.21 HP(P0)
        { 1, true, -0.21f * 0.5f, 0.5f },   // right: left input at P1
        { 2, false, 1.0f,  -0.5f },          // left: P0 + P2; right: -HP(P0)
        { 3, true,  0.5f,   0.5f },          // left: P1; right: P3
        { 3, false, 0.0f,   0.0f },          // P0 and P2 cancel against their highpassed twins
        { 4, false, 1.0f,  -0.5f },          // as mode 2, with smoothed positions
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << (c.leftInput ? " left" : " right"));
        ChorusRig rig (c.mode, 0.0f, 0.0f);

        const int settle = 96000; // host samples: 2 s for the ramp and the smoothed taps
        std::vector<float> in ((size_t) (settle + 2000) * 4, 0.0f);
        in[(size_t) settle * 4 + (c.leftInput ? 0 : 1)] = 1.0f;
        const auto out = rig.run (in);

        const size_t at = (size_t) settle * 4 + 913 * 2;
        EXPECT_NEAR (out[at], c.left, 2e-3f);
        EXPECT_NEAR (out[at + 1], c.right, 2e-3f);

        // The dry path: the input at 1 - level / 200.
        EXPECT_NEAR (out[(size_t) settle * 4 + (c.leftInput ? 0 : 1)], 0.5f, 1e-6f);
    }
}

// Mode 1 at depth 0.1 ms and 2 Hz: the taps stay within 9.5 +- 0.1 ms (plus one
// chunk of overshoot) and turn about four times a second.
TEST (Chorus, TapsSweepWithinTheDepthAtTheRate)
{
    ChorusRig rig (1, 0.1f, 2.0f);
    const auto& taps = static_cast<const ChorusIntIndex&> (rig.chorus);

    const double base = 912.0 + 1.0, depth = 0.1e-3 * 96000.0;
    const double overshoot = 2.0 * 2.0 / 48000.0 * depth * 256; // one chunk's travel
    std::vector<float> in (300 * 4, 0.1f), out (in.size());

    double last = taps.getTapDelayFrames (0), lastDirection = 0.0;
    double lowest = last, highest = last;
    int turns = 0;

    for (int block = 0; block < 160 * 2; ++block) // 2 s in blocks of 300
    {
        rig.chorus.process (in.data(), out.data(), 300);
        const double now = taps.getTapDelayFrames (0);
        const double direction = now > last ? 1.0 : -1.0;
        if (lastDirection != 0.0 && direction != lastDirection)
            ++turns;
        lastDirection = direction;
        last = now;
        lowest = std::min (lowest, now);
        highest = std::max (highest, now);

        // P1 mirrors P0 around the base delay.
        EXPECT_NEAR (taps.getTapDelayFrames (0) + taps.getTapDelayFrames (1), 2.0 * base, 1e-3);
    }

    EXPECT_GE (lowest, base - depth - overshoot);
    EXPECT_LE (highest, base + depth + overshoot);
    EXPECT_GT (highest - lowest, 1.8 * depth);
    EXPECT_NEAR (turns, 8, 1);

    // Mode 1 reads the A pair only: the B taps stand still.
    EXPECT_EQ (taps.getTapDelayFrames (2), base);
}

TEST (Chorus, EveryModeIsFiniteAndDeterministic)
{
    for (int mode = 1; mode <= 4; ++mode)
    {
        SCOPED_TRACE (mode);
        ChorusRig a (mode, 3.0f, 2.0f), b (mode, 3.0f, 2.0f);
        const auto in = sine (48000, 220.0, 96000.0, 0.9f);
        const auto outA = a.run (in, 97), outB = b.run (in, 97);
        EXPECT_EQ (outA, outB);
        EXPECT_TRUE (allFinite (outA));
        EXPECT_LT (rms (outA, 0, (int) outA.size()), 1.5);
        EXPECT_GT (rms (outA, 0, (int) outA.size()), 0.1);
    }
}

// The taps are read four at a time in the wider kernel forms; every form must play
// the plain form's samples bit for bit and leave the taps where it leaves them: in
// every mode (two taps, four, smoothed positions), through a level ramp, a rate
// change mid-sweep, odd blocks and more than one trip round the ring.
TEST (Chorus, EveryKernelFormPlaysTheSameSamples)
{
    struct Case { const char* name; int mode; float depthMs; float rateHz; int block; int hostSamples; };
    const Case cases[] = {
        { "two taps",                        1, 3.0f, 2.0f,  300, 48000 },
        { "four taps, deep and fast",        2, 9.0f, 8.0f,  97,  48000 },
        { "four taps summed sideways",       3, 1.2f, 0.6f,  256, 24000 },
        { "smoothed positions, odd blocks",  4, 5.0f, 3.0f,  37,  48000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Random random (11);
        auto in = sine (c.hostSamples, 330.0, 96000.0, 0.7f);
        for (auto& x : in)
            x += 0.3f * (random.nextFloat() - 0.5f);

        std::vector<float> reference;
        std::array<double, 4> referenceTaps {};

        for (auto level : kerneltest::availableLevels())
        {
            SCOPED_TRACE (KernelLevel::name (level));
            kerneltest::ScopedLevel scoped (level);

            ChorusRig rig (c.mode, c.depthMs, c.rateHz, 30);
            rig.chorus.setLevel (100); // ramps from 30 over the first 100 ms
            std::vector<float> out (in.size());
            for (int pos = 0; pos < c.hostSamples; pos += c.block)
            {
                if (pos >= c.hostSamples / 2 && pos - c.block < c.hostSamples / 2)
                    rig.chorus.setRate (c.rateHz * 1.7f);
                const int n = std::min (c.block, c.hostSamples - pos);
                rig.chorus.process (in.data() + 4 * pos, out.data() + 4 * pos, n);
            }

            std::array<double, 4> taps {};
            for (int t = 0; t < 4; ++t)
                taps[(size_t) t] = rig.chorus.getTapDelayFrames (t);

            EXPECT_GT (rms (out, 0, (int) out.size()), 0.1);
            if (reference.empty())
            {
                reference = out;
                referenceTaps = taps;
                continue;
            }

            EXPECT_EQ (out, reference);
            EXPECT_EQ (taps, referenceTaps);
        }
    }
}

// Passed over in silence, a level ramp goes on as rendering would take it: the gains
// step as the passes step them, bit for bit, the ramp ends where it would (a ramp to
// level 0 leaves the chain), and what the chorus plays next is the rendered chorus's
// but for the filters' denormal-guard residue (some 1e-16), which a skip drops. Ramps
// up and down, ending inside a block or not yet ended, in every mode's chunking.
TEST (Chorus, ARampPassedOverInSilenceEndsAsARenderedOne)
{
    struct Case { const char* name; int mode; int from; int to; int block; int hostSamples; bool active; };
    const Case cases[] = {
        { "up, ending inside a block",       2, 30, 100, 333, 6000, true },
        { "down to 0, leaving the chain",    1, 60, 0,   256, 6000, false },
        { "smoothed taps, still ramping",    4, 0,  80,  37,  2000, true },
        { "four taps summed, ramp of zero",  3, 50, 50,  300, 1000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ChorusRig rendered (c.mode, 3.0f, 2.0f, c.from), passed (c.mode, 3.0f, 2.0f, c.from);
        for (auto* rig : { &rendered, &passed })
        {
            rig->chorus.finishLevelRamp();
            rig->chorus.setLevel (c.to);
        }

        const std::vector<float> silence ((size_t) c.block * 4, 0.0f);
        std::vector<float> out (silence.size());
        for (int pos = 0; pos < c.hostSamples; pos += c.block)
        {
            const int n = std::min (c.block, c.hostSamples - pos);
            rendered.chorus.process (silence.data(), out.data(), n);
            passed.chorus.skip (n);
        }

        EXPECT_EQ (passed.chorus.getDryGain(), rendered.chorus.getDryGain());
        EXPECT_EQ (passed.chorus.getWetGain(), rendered.chorus.getWetGain());
        EXPECT_EQ (passed.chorus.getLowGain(), rendered.chorus.getLowGain());
        EXPECT_EQ (passed.chorus.isLevelActive(), c.active);
        EXPECT_EQ (rendered.chorus.isLevelActive(), c.active);

        const auto in = sine (9600, 330.0, 96000.0, 0.7f);
        const auto next = passed.run (in, 300), expected = rendered.run (in, 300);
        double widest = 0.0;
        for (size_t i = 0; i < next.size(); ++i)
            widest = std::max (widest, (double) std::abs (next[i] - expected[i]));
        EXPECT_LT (widest, 1.0e-12);
    }
}
