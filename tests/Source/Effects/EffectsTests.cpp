#include "EffectsTestRig.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

using namespace effects_test;

namespace
{
    // Every stage on, with values inside their ranges.
    void switchEverythingOn (Rig& rig)
    {
        rig.sendInt (EffectsCode::chorusMode, 2);
        rig.sendFloat (EffectsCode::chorusRate, 0.7f);
        rig.sendFloat (EffectsCode::chorusDepth, 2.0f);
        rig.sendInt (EffectsCode::chorusState, 1);
        rig.sendInt (EffectsCode::chorusLevel, 80);
        rig.sendFloat (EffectsCode::delayMixLeft, 40.0f);
        rig.sendFloat (EffectsCode::delayMixRight, 30.0f);
        rig.sendInt (EffectsCode::delayFeedbackLeft, 60);
        rig.sendInt (EffectsCode::delayFeedbackRight, 50);
        rig.sendInt (EffectsCode::delayLengthLeft, 300);
        rig.sendInt (EffectsCode::delayLengthRight, 450);
        rig.sendFloat (EffectsCode::delayHighpass, 120.0f);
        rig.sendFloat (EffectsCode::delayLowpass, 6.0f);
        rig.sendInt (EffectsCode::delayDucking, -40);
        rig.sendInt (EffectsCode::delayFeedbackMode, 1);
        rig.sendInt (EffectsCode::delayState, 1);
        rig.sendFloat (EffectsCode::reverbSize, 1.2f);
        rig.sendFloat (EffectsCode::reverbPredelay, 0.02f);
        rig.sendFloat (EffectsCode::reverbModFreq, 1.3f);
        rig.sendFloat (EffectsCode::reverbModDepth, 0.5f);
        rig.sendFloat (EffectsCode::reverbDamping, -0.3f);
        rig.sendFloat (EffectsCode::reverbDecay, 0.8f);
        rig.sendFloat (EffectsCode::reverbMix, 0.4f);
        rig.sendInt (EffectsCode::reverbState, 1);
        rig.sendFloat (EffectsCode::volume, 1.0f);
    }

    std::vector<float> noise (int hostSamples, float amplitude, int seed)
    {
        juce::Random random (seed);
        std::vector<float> v ((size_t) hostSamples * 4);
        for (auto& x : v)
            x = amplitude * (random.nextFloat() * 2.0f - 1.0f);
        return v;
    }
}

TEST (EffectsChain, WithoutStagesTheMixIsOnlyDecimatedAtTheStartingGain)
{
    Rig rig;
    EXPECT_EQ (rig.effects.getStageMode(), 0);

    std::vector<float> l, r;
    rig.render (std::vector<float> (2000 * 4, 0.4f), l, r);

    // Gain 0.25 per branch until the first "Volume" event: 0.5 overall.
    EXPECT_NEAR (l.back(), 0.2f, 1e-6f);
    EXPECT_NEAR (r.back(), 0.2f, 1e-6f);
}

// "Volume" changes the gain in one step at its sample; several events at one
// position are all applied, in cue order, before that sample.
TEST (EffectsChain, EventsTakeEffectAtTheirSample)
{
    Rig rig (48000.0f, 256);
    std::vector<float> l, r;
    rig.render (std::vector<float> (1024 * 4, 0.4f), l, r); // settle the decimator on DC

    rig.sendFloat (EffectsCode::volume, 0.25f, 37);
    rig.sendFloat (EffectsCode::volume, 0.5f, 100);
    rig.sendFloat (EffectsCode::volume, 1.0f, 100);
    rig.render (std::vector<float> (256 * 4, 0.4f), l, r);

    EXPECT_NEAR (l[36], 0.2f, 1e-6f);
    EXPECT_NEAR (l[37], 0.4f * 0.125f * 0.25f, 1e-6f);
    EXPECT_NEAR (l[99], 0.4f * 0.125f * 0.25f, 1e-6f);
    EXPECT_NEAR (l[100], 0.4f * 0.125f * 1.0f, 1e-6f);
    EXPECT_NEAR (r[255], 0.4f * 0.125f * 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ (rig.effects.getDecimator().getGain(), 0.0625f);
}

// Events out of order or stamped past the block's end are applied, not lost, and
// nothing is rendered outside the block.
TEST (EffectsChain, BadlyStampedEventsAreAppliedInsideTheBlock)
{
    Rig rig (48000.0f, 64);
    std::vector<float> l, r;
    rig.render (std::vector<float> (1024 * 4, 0.4f), l, r);

    rig.sendFloat (EffectsCode::volume, 0.5f, 40);
    rig.sendFloat (EffectsCode::volume, 1.0f, 10);   // before the current position
    rig.sendInt (EffectsCode::delayState, 0, 9999);  // past the end
    rig.sendFloat (EffectsCode::volume, 0.25f, 500); // past the end

    std::vector<float> frames (64 * 4 + 16, 0.4f);   // guard floats past the block
    std::vector<float> left (64 + 4, 7.0f), right (64 + 4, 7.0f);
    rig.cue.prepare();
    rig.effects.renderBlock (rig.cue, frames.data(), left.data(), right.data(), 64);

    EXPECT_NEAR (left[39], 0.2f, 1e-6f);
    EXPECT_NEAR (left[40], 0.4f * 0.125f * 1.0f, 1e-6f);  // 0.5, then at once 1.0 ...
    EXPECT_NEAR (left[62], 0.4f * 0.125f * 1.0f, 1e-6f);
    EXPECT_NEAR (left[63], 0.4f * 0.125f * 0.25f, 1e-6f); // ... and the late ones in the last sample
    EXPECT_EQ (left[64], 7.0f);
    EXPECT_EQ (right[64], 7.0f);
    EXPECT_EQ (rig.cue.pop().code, -1);
}

TEST (EffectsChain, FullChainIsFiniteDeterministicAndDoesNotAllocate)
{
    Rig a (44100.0f, 512), b (44100.0f, 512);
    switchEverythingOn (a);
    switchEverythingOn (b);
    a.effects.setTempo (97.0f);
    b.effects.setTempo (97.0f);

    const auto input = noise (44100 * 2, 0.8f, 7);
    std::vector<float> la (input.size() / 4), ra (la.size()), lb, rb;

    {
        AllocationCounter allocations;
        a.render (input, la, ra);
        EXPECT_EQ (allocations.count(), 0u);
    }

    b.render (input, lb, rb);

    EXPECT_EQ (a.effects.getStageMode(), 3);
    EXPECT_TRUE (a.effects.isReverbEnabled());
    EXPECT_TRUE (allFinite (la) && allFinite (ra));
    EXPECT_EQ (la, lb);
    EXPECT_EQ (ra, rb);
    EXPECT_GT (rms (la, 0, (int) la.size()), 0.01);
    EXPECT_LT (rms (la, 0, (int) la.size()), 1.0);

}

// A prepare at the rate in force keeps the delay lines but nothing they held: after
// it a chain that played loud noise plays what one that played silence for as long
// does, bit for bit. Another rate replaces the lines.
TEST (EffectsChain, PrepareAgainKeepsTheLinesButNothingTheyHeld)
{
    auto playThenPrepareAgain = [] (const std::vector<float>& before, std::vector<float>& l, std::vector<float>& r,
                                    const float** lineKept)
    {
        Rig rig;
        switchEverythingOn (rig);
        rig.render (before, l, r);

        const float* line = rig.effects.getEcho().getLine (0);
        rig.effects.setSampleRate (48000.0f);
        rig.effects.prepare (rig.block);
        rig.effects.clear();
        *lineKept = rig.effects.getEcho().getLine (0) == line ? line : nullptr;

        rig.render (noise (24000, 0.5f, 11), l, r);
    };

    std::vector<float> loudL, loudR, quietL, quietR;
    const float* loudLine = nullptr;
    const float* quietLine = nullptr;
    playThenPrepareAgain (noise (48000, 0.8f, 3), loudL, loudR, &loudLine);
    playThenPrepareAgain (silence (48000), quietL, quietR, &quietLine);

    EXPECT_NE (loudLine, nullptr);
    EXPECT_NE (quietLine, nullptr);
    EXPECT_GT (rms (loudL, 0, (int) loudL.size()), 0.001);
    EXPECT_EQ (loudL, quietL);
    EXPECT_EQ (loudR, quietR);

    Rig rig;
    rig.effects.setSampleRate (96000.0f);
    rig.effects.prepare (rig.block);
    EXPECT_EQ (rig.effects.getEcho().getLineLength(), (int) std::ceil (Echo::maxDelaySeconds() * 192000.0f) + 3840 + 2);
}

// A reset request silences the echo repeats and the reverb tail, faded out over the
// 20 ms after the next sub-block; the echo is heard again only for new input.
TEST (EffectsChain, ResetRequestClearsEchoAndReverbTails)
{
    auto setUp = [] (Rig& rig)
    {
        rig.sendFloat (EffectsCode::delayMixLeft, 50.0f);
        rig.sendFloat (EffectsCode::delayMixRight, 50.0f);
        rig.sendInt (EffectsCode::delayFeedbackLeft, 90);
        rig.sendInt (EffectsCode::delayFeedbackRight, 90);
        rig.sendInt (EffectsCode::delayLengthLeft, 125);
        rig.sendInt (EffectsCode::delayLengthRight, 125);
        rig.sendInt (EffectsCode::delayState, 1);
        rig.sendFloat (EffectsCode::reverbSize, 1.0f);
        rig.sendFloat (EffectsCode::reverbDecay, 0.95f);
        rig.sendFloat (EffectsCode::reverbMix, 1.0f);
        rig.sendInt (EffectsCode::reverbState, 1);
    };

    Rig rig (48000.0f, 128), control (48000.0f, 128);
    setUp (rig);
    setUp (control);

    auto burst = silence (48000);
    for (int i = 0; i < 400; ++i)
        burst[(size_t) i] = (i % 2 == 0 ? 0.5f : -0.5f);

    std::vector<float> l, r, lc, rc;
    rig.render (burst, l, r);
    control.render (burst, lc, rc);

    rig.effects.requestReset();
    rig.render (silence (128), l, r); // served at the end of this block's only sub-block
    control.render (silence (128), lc, rc);
    rig.render (silence (48000), l, r);
    control.render (silence (48000), lc, rc);

    // After the fade, what is left is the decimator's own short decay (it is never
    // reset) and the reverb of it, 40 dB and more below the tails that would have
    // sounded.
    const int faded = (int) (ReverbUnit::fadeSeconds * 48000.0f);
    EXPECT_LT (rms (l, faded, 48000), 1e-2 * rms (lc, faded, 48000));
    EXPECT_LT (rms (r, faded, 48000), 1e-2 * rms (rc, faded, 48000));

    // New input is echoed again after the delay has filled (6000 host samples).
    auto click = silence (24000);
    click[0] = click[1] = 1.0f;
    rig.render (click, l, r);
    EXPECT_GT (std::abs (l[(size_t) argMaxAbs (l, 5000, 7000)]), 0.05f);
}

// Echo repeats or a reverb tail that stop dead click. When a reset comes (a patch
// loads, the transport stops) or the reverb is switched off while they ring, they
// fade out: no step from one sample to the next is larger than the tail's own, and
// 30 ms later they are gone.
TEST (EffectsChain, TailsFadeOutWhenResetOrSwitchedOff)
{
    struct Case
    {
        const char* name;
        bool echo, reverb, switchReverbOff;
    };
    const Case cases[] = {
        { "echo, reset", true, false, false },
        { "reverb, reset", false, true, false },
        { "reverb, switched off", false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (48000.0f, 256);
        if (c.echo)
        {
            rig.sendFloat (EffectsCode::delayMixLeft, 50.0f);
            rig.sendFloat (EffectsCode::delayMixRight, 50.0f);
            rig.sendInt (EffectsCode::delayFeedbackLeft, 90);
            rig.sendInt (EffectsCode::delayFeedbackRight, 90);
            rig.sendInt (EffectsCode::delayLengthLeft, 50);
            rig.sendInt (EffectsCode::delayLengthRight, 50);
            rig.sendInt (EffectsCode::delayState, 1);
        }
        if (c.reverb)
        {
            rig.sendFloat (EffectsCode::reverbSize, 1.0f);
            rig.sendFloat (EffectsCode::reverbDecay, 0.95f);
            rig.sendFloat (EffectsCode::reverbMix, 1.0f);
            rig.sendInt (EffectsCode::reverbState, 1);
        }

        // A low tone for half a second, so the tail moves little from sample to
        // sample, then a second of silence in which only the tail sounds.
        auto tone = silence (24000);
        for (size_t i = 0; i < 24000; ++i)
            for (size_t k = 0; k < 4; ++k)
                tone[4 * i + k] = 0.5f * (float) std::sin (2.0 * 3.14159265358979 * 110.0 * (double) i / 48000.0);
        std::vector<float> l, r;
        rig.render (tone, l, r);
        rig.render (silence (24000), l, r);
        const std::vector<float> before = l;

        if (c.switchReverbOff)
            rig.sendInt (EffectsCode::reverbState, 0);
        else
            rig.effects.requestReset();
        rig.render (silence (24000), l, r);

        auto largestStep = [] (const std::vector<float>& v, size_t from, size_t to)
        {
            float step = 0.0f;
            for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
                step = std::max (step, std::abs (v[i] - v[i - 1]));
            return step;
        };

        const float ringing = largestStep (before, 12000, 24000);
        ASSERT_GT (rms (before, 20000, 24000), 1e-3) << "the tail rings before";
        EXPECT_LT (std::max (largestStep (l, 0, 4800), std::abs (l[0] - before.back())), 1.5f * ringing);
        EXPECT_LT (rms (l, 1440, 24000), 1e-2 * rms (before, 20000, 24000)) << "the tail is gone";
    }
}

TEST (EffectsChain, UnpreparedOrOversizedBlocksStayInBounds)
{
    Effects unprepared;
    ControlCue<VoiceEvent> cue;
    cue.prepare();

    std::vector<float> mix (64 * 4, 0.5f), l (64, 3.0f), r (64, 3.0f);
    unprepared.renderBlock (cue, mix.data(), l.data(), r.data(), 64);
    EXPECT_EQ (l, std::vector<float> (64, 0.0f));

    // A block longer than the prepared size is processed in pieces.
    Rig rig (48000.0f, 32);
    rig.sendInt (EffectsCode::chorusState, 1);
    rig.sendInt (EffectsCode::chorusLevel, 100);
    rig.sendInt (EffectsCode::delayState, 1);
    rig.sendInt (EffectsCode::reverbState, 1);
    rig.sendFloat (EffectsCode::reverbMix, 0.5f);
    std::vector<float> big (1000 * 4, 0.25f), bl (1000), br (1000);
    rig.cue.prepare();
    rig.effects.renderBlock (rig.cue, big.data(), bl.data(), br.data(), 1000);
    EXPECT_TRUE (allFinite (bl) && allFinite (br));
    EXPECT_GT (std::abs (bl.back()), 0.01f);
}
