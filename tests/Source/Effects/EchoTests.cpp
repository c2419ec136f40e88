#include "EffectsTestRig.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

using namespace effects_test;

namespace
{
    // An echo prepared at a doubled rate of 96 kHz, driven directly, frame by frame.
    struct EchoRig
    {
        explicit EchoRig (float internalRate = 96000.0f)
        {
            echo.setSampleRate (internalRate);
            echo.setMix (0, 1.0f);
            echo.setMix (1, 1.0f);
            echo.setActive (1);
            echo.reset();
        }

        std::vector<float> run (const std::vector<float>& frames)
        {
            std::vector<float> out (frames.size());
            for (size_t pos = 0; pos < frames.size(); pos += 2 * 333) // odd-sized calls
            {
                const int n = (int) std::min<size_t> (333, (frames.size() - pos) / 2);
                echo.process (frames.data() + pos, out.data() + pos, n);
            }
            return out;
        }

        Echo echo;
    };

    std::vector<float> channel (const std::vector<float>& frames, int c)
    {
        std::vector<float> v (frames.size() / 2);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = frames[2 * i + (size_t) c];
        return v;
    }

    std::vector<float> impulseFrames (int frames, bool left, bool right)
    {
        std::vector<float> v ((size_t) frames * 2, 0.0f);
        v[0] = left ? 1.0f : 0.0f;
        v[1] = right ? 1.0f : 0.0f;
        return v;
    }
}

// Through the whole chain: the echo of an impulse lands delay / 2 host samples after
// the dry impulse, and the energies follow the mix and the feedback.
TEST (Echo, FreeAndSyncedDelaysOnAnImpulse)
{
    struct Case { bool synced; int lengthMs; int division; float bpm; double expectedMs; };
    const Case cases[] = {
        { false, 125,  0,  0.0f,  125.0 },
        { false, 333,  0,  0.0f,  333.0 },
        { false, 1000, 0,  0.0f,  1000.0 },
        { true,  0,    8,  120.0f, 500.0 },          // 1/4 at 120 bpm
        { true,  0,    4,  120.0f, 500.0 / 3.0 },    // 1/8t
        { true,  0,    3,  90.0f,  60000.0 / 90.0 * 3.0 / 8.0 }, // 1/16d
        { true,  0,    13, 10.0f,  60000.0 / 16.0 * 4.0 },       // 4/4, tempo clamped to 16
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "synced " << c.synced << " ms " << c.lengthMs << " div " << c.division);
        Rig rig (48000.0f, 256);
        const float mix = 0.4f, feedback = 0.5f;
        rig.sendFloat (EffectsCode::delayMixLeft, mix * 100.0f);
        rig.sendFloat (EffectsCode::delayMixRight, mix * 100.0f);
        rig.sendInt (EffectsCode::delayFeedbackLeft, 50);
        rig.sendInt (EffectsCode::delayFeedbackRight, 50);
        rig.sendInt (EffectsCode::delaySync, c.synced ? 1 : 0);
        rig.sendInt (c.synced ? EffectsCode::delayLengthLeftSync : EffectsCode::delayLengthLeft,
                     c.synced ? c.division : c.lengthMs);
        rig.sendInt (EffectsCode::delayState, 1);

        const double delayHost = c.expectedMs * 0.001 * 48000.0;
        const int total = (int) (delayHost * 2.5) + 2000;
        std::vector<float> in = silence (total), l, r;
        in[0] = 1.0f;
        rig.render (in, l, r, c.bpm);

        const int dry = argMaxAbs (l, 0, 100);
        const int first = argMaxAbs (l, (int) delayHost - 100, (int) delayHost + 100);
        const int second = argMaxAbs (l, (int) (2 * delayHost) - 100, (int) (2 * delayHost) + 100);
        EXPECT_NEAR (first - dry, delayHost, 1.0);
        EXPECT_NEAR (second - dry, 2.0 * delayHost, 1.0);

        // The decimator keeps an impulse's energy whatever its phase, so energies
        // give the gains: dry (1 - mix), first repeat mix, second mix x feedback.
        const double eDry = energy (l, dry - 60, dry + 60);
        const double eFirst = energy (l, first - 60, first + 60);
        const double eSecond = energy (l, second - 60, second + 60);
        EXPECT_NEAR (std::sqrt (eFirst / eDry), mix / (1.0 - mix), 0.01);
        EXPECT_NEAR (std::sqrt (eSecond / eFirst), feedback, 0.01);
        EXPECT_LT (rms (r, 100, total), 1e-6); // nothing crosses without crossed feedback
    }
}

// Crossed feedback: left repeat after dL, then right after dL + dR scaled by the
// right feedback, then left again one frame later than 2 dL + dR.
TEST (Echo, CrossedFeedbackAlternatesBetweenChannels)
{
    EchoRig rig;

    // Synced at 120 bpm: 1/32 is 62.5 ms = 6000 frames, 1/16t is 1/6 beat = 8000 frames.
    rig.echo.setTempo (120);
    rig.echo.setSync (true);
    rig.echo.setSyncDivision (0, 0);
    rig.echo.setSyncDivision (1, 1);
    rig.echo.setFeedback (0, 0.8f);
    rig.echo.setFeedback (1, 0.5f);
    rig.echo.setFeedbackMode (1);
    rig.echo.reset();

    const auto out = rig.run (impulseFrames (40000, true, false));
    const auto left = channel (out, 0), right = channel (out, 1);

    EXPECT_EQ (rig.echo.getDelaySamples (0), 6000);
    EXPECT_EQ (rig.echo.getDelaySamples (1), 8000);
    EXPECT_FLOAT_EQ (left[6000], 1.0f);
    EXPECT_NEAR (right[14000], 0.5f, 1e-6f);
    EXPECT_NEAR (left[20001], 0.5f * 0.8f, 1e-6f);
    EXPECT_NEAR (right[28001], 0.5f * 0.8f * 0.5f, 1e-6f);
    EXPECT_EQ (right[6000], 0.0f);
    EXPECT_EQ (left[14000], 0.0f);
}

// The lowpass sits in the feedback path, the highpass in front of the lines; below
// 10 Hz and above 19 kHz they are switched off entirely.
TEST (Echo, FeedbackFiltersShapeTheRepeats)
{
    struct Case { float highpassHz; float lowpassHz; double toneHz; bool attenuated; int flags; };
    // Both filters take their Q from the highpass corner (below 64 Hz it drops and
    // the lowpass widens), so the lowpass cases keep the highpass at 64 Hz.
    const Case cases[] = {
        { 8.0f,    20000.0f, 8000.0, false, 0 },
        { 8.0f,    1000.0f,  100.0,  false, Echo::lowpassOn },
        { 64.0f,   1000.0f,  8000.0, true,  Echo::highpassOn | Echo::lowpassOn },
        { 64.0f,   1000.0f,  300.0,  false, Echo::highpassOn | Echo::lowpassOn },
        { 2000.0f, 20000.0f, 100.0,  true,  Echo::highpassOn },
        { 2000.0f, 20000.0f, 8000.0, false, Echo::highpassOn },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.highpassHz << " / " << c.lowpassHz << " tone " << c.toneHz);
        EchoRig rig;
        rig.echo.setHighpass (c.highpassHz);
        rig.echo.setLowpass (c.lowpassHz);
        rig.echo.setDelayLength (0, 125);
        rig.echo.setDelayLength (1, 125);
        rig.echo.setFeedback (0, 0.5f);
        rig.echo.setFeedback (1, 0.5f);
        rig.echo.reset();
        EXPECT_EQ (rig.echo.getFlags(), c.flags);

        // A 50 ms tone burst, then its first repeat at 125 ms (mix 100 %: wet only).
        const int burst = 4800, delay = 12000;
        std::vector<float> in ((size_t) delay * 2 * 2, 0.0f);
        for (int i = 0; i < burst; ++i)
            in[(size_t) (2 * i)] = in[(size_t) (2 * i + 1)] = 0.5f * (float) std::sin (2.0 * 3.14159265358979 * c.toneHz * i / 96000.0);

        const auto out = channel (rig.run (in), 0);
        const double repeat = rms (out, delay + 1000, delay + burst - 200);
        const double ratio = repeat / (0.5 / std::sqrt (2.0));

        if (c.attenuated)
            EXPECT_LT (ratio, 0.1);
        else
            EXPECT_NEAR (ratio, 1.0, 0.2);
    }
}

// Gate: the wet signal follows the input's envelope; duck: the opposite.
TEST (Echo, GateAndDuckFollowTheInput)
{
    // A square wave of full scale keeps the follower at 1; its repeat differs from
    // it because the delay is not a whole number of periods.
    auto square = [] (int frames)
    {
        std::vector<float> v ((size_t) frames * 2);
        for (int i = 0; i < frames; ++i)
            v[(size_t) (2 * i)] = v[(size_t) (2 * i + 1)] = ((i / 37) % 2 == 0) ? 1.0f : -1.0f;
        return v;
    };

    const int delay = 48000, loud = 96000; // 500 ms and 1 s at 96 kHz

    for (int ducking : { 0, 100, -100 })
    {
        SCOPED_TRACE (ducking);
        EchoRig rig;
        rig.echo.setDelayLength (0, 500);
        rig.echo.setDelayLength (1, 500);
        rig.echo.setDucking (ducking);
        rig.echo.reset();

        // Loud input for 1 s, then silence while the last repeats arrive.
        auto in = square (loud);
        in.resize ((size_t) (loud + delay) * 2, 0.0f);
        const auto out = channel (rig.run (in), 0);
        const auto x = channel (in, 0);

        double wetWhileLoud = 0.0, dryWhileLoud = 0.0;
        for (int i = delay + 10000; i < loud; ++i)
        {
            wetWhileLoud = std::max (wetWhileLoud, (double) std::abs (out[(size_t) i] - x[(size_t) (i - delay)]));
            dryWhileLoud = std::max (dryWhileLoud, (double) std::abs (out[(size_t) i] - x[(size_t) i]));
        }

        // While the input is loud: the wet signal alone (no ducking, gate) or the
        // dry signal alone (duck).
        if (ducking >= 0)
            EXPECT_LT (wetWhileLoud, 1e-3);
        else
            EXPECT_LT (dryWhileLoud, 1e-3);

        // After the input stops the repeats sound, except through the gate.
        const double tail = rms (out, loud + 20000, loud + delay - 100);
        if (ducking > 0)
            EXPECT_LT (tail, 1e-3);
        else
            EXPECT_GT (tail, 0.9);
    }
}

// A changed delay crossfades over 20 ms from the old read position to the new one,
// on that channel only, without a jump in the output.
TEST (Echo, LengthChangeCrossfadesWithoutClick)
{
    Rig rig (48000.0f, 64);
    rig.sendFloat (EffectsCode::delayMixLeft, 100.0f);
    rig.sendFloat (EffectsCode::delayMixRight, 100.0f);
    rig.sendInt (EffectsCode::delayLengthLeft, 250);
    rig.sendInt (EffectsCode::delayLengthRight, 250);
    rig.sendInt (EffectsCode::delayState, 1);
    rig.sendFloat (EffectsCode::volume, 1.0f);

    const auto tone = sine (48000, 110.0, 96000.0, 0.8f);
    std::vector<float> l, r;
    rig.render (tone, l, r);

    auto maxStep = [] (const std::vector<float>& v, int from, int to)
    {
        double m = 0.0;
        for (int i = from + 1; i < to; ++i)
            m = std::max (m, (double) std::abs (v[(size_t) i] - v[(size_t) (i - 1)]));
        return m;
    };
    const double steady = maxStep (l, 20000, 48000);

    // 110 Hz: 250 ms and 254.5 ms are half a period apart, the worst case.
    rig.sendInt (EffectsCode::delayLengthLeft, 254, 10);
    const auto& echo = rig.effects.getEcho();
    rig.render (sine (64, 110.0, 96000.0, 0.8f), l, r);
    EXPECT_EQ (echo.getReadState (0), Echo::crossfading);
    EXPECT_EQ (echo.getReadState (1), Echo::steady);

    std::vector<float> l2, r2;
    rig.render (sine (4800, 110.0, 96000.0, 0.8f), l2, r2);
    l.insert (l.end(), l2.begin(), l2.end());

    EXPECT_LT (maxStep (l, 0, (int) l.size()), steady * 1.5);
    EXPECT_EQ (echo.getReadState (0), Echo::steady);
    EXPECT_EQ (echo.getCurrentDelay (0), (int) (254.0f / 1000.0f * 96000.0f));
    EXPECT_EQ (echo.getCurrentDelay (1), 24000);
    EXPECT_EQ (echo.getCrossfadeLength(), 1920);
}

// After a silence ("EffectActive") the wet signal stays quiet until the delay has
// filled with new input, then fades in; "DelayState" off takes the echo out.
TEST (Echo, SilenceAndStateSwitching)
{
    EchoRig rig;
    rig.echo.setDelayLength (0, 125);
    rig.echo.setDelayLength (1, 125);
    rig.echo.setFeedback (0, 0.9f);
    rig.echo.reset();

    std::vector<float> in = impulseFrames (20000, true, true);
    rig.run (in);
    rig.echo.silence();

    // Input continues with a constant: the old repeats never return, the new input
    // comes back after 12000 frames with a 1920-frame fade.
    std::vector<float> dc ((size_t) 30000 * 2, 0.25f);
    const auto out = channel (rig.run (dc), 0);
    EXPECT_EQ (rms (out, 0, 12000), 0.0);

    // The fade starts at the first call after the history has filled.
    int start = 0;
    while (start < 30000 && out[(size_t) start + 1] == 0.0f)
        ++start;
    EXPECT_GE (start, 12000);
    EXPECT_LE (start, 12000 + 333);
    EXPECT_NEAR (out[(size_t) start + 960], 0.25f * 0.5f, 1e-3f);
    EXPECT_NEAR (out[(size_t) start + 1920 + 10], 0.25f, 1e-6f);

    // Silenced while repeats are sounding: not one old sample comes back, also not
    // through the feedback once the read heads open again.
    EchoRig loud;
    loud.echo.setDelayLength (0, 125);
    loud.echo.setDelayLength (1, 125);
    loud.echo.setFeedback (0, 0.9f);
    loud.echo.setFeedback (1, 0.9f);
    loud.echo.reset();
    loud.run (std::vector<float> ((size_t) 30000 * 2, 0.25f));
    loud.echo.silence();
    const auto after = loud.run (std::vector<float> ((size_t) 60000 * 2, 0.0f));
    EXPECT_EQ (after, std::vector<float> (after.size(), 0.0f));

    Rig chain;
    chain.sendInt (EffectsCode::delayState, 1);
    chain.renderSilence (64);
    EXPECT_EQ (chain.effects.getStageMode(), 2);
    chain.sendInt (EffectsCode::delayState, 0);
    chain.renderSilence (64);
    EXPECT_EQ (chain.effects.getStageMode(), 0);
}

// The lines are sized once for the whole range: the longest free and synced delays
// run without allocating.
TEST (Echo, LongestDelaysFitWithoutAllocation)
{
    for (float hostRate : { 44100.0f, 96000.0f, 192000.0f })
    {
        Rig rig (hostRate, 512);
        rig.sendInt (EffectsCode::delayLengthLeft, 4000);
        rig.sendInt (EffectsCode::delaySync, 1);
        rig.sendInt (EffectsCode::delayLengthRightSync, 13);
        rig.sendInt (EffectsCode::delayState, 1);

        const auto input = sine (2048, 440.0, 2.0 * hostRate, 0.5f);
        std::vector<float> l (2048), r (2048);
        {
            AllocationCounter allocations;
            rig.render (input, l, r, 16.0f);
            rig.effects.setTempo (5.0f);   // clamped to 16
            rig.render (input, l, r, 0.0f);
            EXPECT_EQ (allocations.count(), 0u);
        }

        const auto& echo = rig.effects.getEcho();
        EXPECT_EQ (echo.getTempo(), 16);
        EXPECT_EQ (echo.getDelaySamples (1), (int) (60000.0f / 16.0f * 4.0f / 1000.0f * 2.0f * hostRate));
        EXPECT_LT (echo.getDelaySamples (1) + echo.getCrossfadeLength(), echo.getLineLength());

        // The lines hold that and no more: memory in proportion to the rate, not the
        // next power of two (at 48 kHz that was 16 MB where 11.5 MB serve).
        EXPECT_LE (echo.getLineLength(), echo.getDelaySamples (1) + echo.getCrossfadeLength() + 3);
    }
}

// The idle path passes over silence while a read head is silenced, fading in or
// crossfading to a new delay: skip must take the heads through the same states, at
// the same frames, as processing that silence takes them, and the next input must
// come back through the echo the same way.
TEST (Echo, SkipMovesTheReadHeadsAsProcessingSilence)
{
    struct Case { const char* name; bool silenced; int newDelayMs; int chunk; };
    const Case cases[] = {
        { "silenced, fading back in", true, 0, 333 },
        { "silenced, whole blocks", true, 0, 512 },
        { "crossfading to a shorter delay", false, 60, 333 },
        { "crossfading to a longer delay", false, 200, 97 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EchoRig processed, skipped;

        for (auto* rig : { &processed, &skipped })
        {
            rig->echo.setDelayLength (0, 125);
            rig->echo.setDelayLength (1, 100);
            rig->echo.reset();
            if (c.silenced)
                rig->echo.silence();
            if (c.newDelayMs > 0)
                rig->echo.setDelayLength (0, c.newDelayMs);
        }

        std::vector<float> zeros ((size_t) c.chunk * 2, 0.0f), out (zeros.size());
        for (int pos = 0; pos < 40000; pos += c.chunk)
        {
            processed.echo.process (zeros.data(), out.data(), c.chunk);
            skipped.echo.skip (c.chunk);

            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_EQ (processed.echo.getReadState (ch), skipped.echo.getReadState (ch)) << "at frame " << pos;
                ASSERT_EQ (processed.echo.getCurrentDelay (ch), skipped.echo.getCurrentDelay (ch)) << "at frame " << pos;
            }
        }

        EXPECT_EQ (skipped.echo.getReadState (0), Echo::steady);
        EXPECT_EQ (channel (processed.run (impulseFrames (30000, true, true)), 0),
                   channel (skipped.run (impulseFrames (30000, true, true)), 0));
    }
}
