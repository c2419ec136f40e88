#include "Engine/Amp/Amp.h"
#include "AllocationCounter.h"
#include "../Kernels/KernelLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <iterator>
#include <vector>

namespace
{
    // One amplifier fed a constant 1.0, rendered span by span; the level is read
    // back from the centre-panned output (left = level / 2).
    struct AmpRig
    {
        static constexpr int span = 64;

        AmpParameters p;
        Amp amp { &p };
        std::vector<float> ones = std::vector<float> (span, 1.0f);
        std::vector<float> mix = std::vector<float> (2 * span, 0.0f);
        double engineRate;

        explicit AmpRig (float hostRate) : engineRate (2.0 * hostRate) { p.setSampleRate (hostRate); }

        // Renders one span; returns the level of each frame.
        std::vector<float> renderSpan (int length = span)
        {
            bool written = false;
            amp.render (ones.data(), mix.data(), 0, length, written);
            std::vector<float> levels ((size_t) length);
            for (int n = 0; n < length; ++n)
                levels[(size_t) n] = mix[(size_t) (2 * n)] * 2.0f;
            return levels;
        }

        // Frames rendered until the state changes to the one given (or limit).
        long framesUntilState (int state, long limit = 20000000)
        {
            long frames = 0;
            while (amp.getState() != state && frames < limit)
            {
                bool written = false;
                amp.render (ones.data(), mix.data(), 0, 1, written);
                ++frames;
            }
            return frames;
        }

        // Frames until the level first reaches x or more.
        long framesUntilLevelAtLeast (float x, long limit = 20000000)
        {
            long frames = 0;
            while (amp.getLevel() < x && frames < limit)
            {
                bool written = false;
                amp.render (ones.data(), mix.data(), 0, 1, written);
                ++frames;
            }
            return frames;
        }

        long framesUntilLevelBelow (float x, long limit = 20000000)
        {
            long frames = 0;
            while (amp.getLevel() >= x && amp.getState() != Amp::idle && frames < limit)
            {
                bool written = false;
                amp.render (ones.data(), mix.data(), 0, 1, written);
                ++frames;
            }
            return frames;
        }
    };
}

TEST (Amp, LevelTable)
{
    AmpParameters p;
    EXPECT_NEAR (p.levels[0], 8.07626e-05f, 1e-9f);
    EXPECT_EQ (p.levels[15], 1.0f);
    EXPECT_EQ (p.sustain, p.levels[0]);
    p.setSustain (0.0f);
    EXPECT_EQ (p.sustain, p.levels[0]) << "sustain never goes below the bottom level";
}

TEST (Amp, AttackDecayReleaseTimingAtThreeRates)
{
    for (float fs : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (fs);
        AmpRig r (fs);
        r.p.attackTime = 0.2f;
        r.p.decayTime = 0.4f;
        r.p.releaseTime = 0.8f;
        r.p.sustain = r.p.levels[7]; // -30.33 dB: the decay crosses the four upper pairs

        r.amp.noteOn (64, 0.0f);
        const double c = 0.2 * r.engineRate / 121.0;

        // Attack: segment 1 takes 2c, segment j + 1 takes (j + 1) c; 121 c in all.
        const long toLevel7 = r.framesUntilLevelAtLeast (r.p.levels[7]);
        EXPECT_NEAR ((double) toLevel7, 2 * c + (2 + 3 + 4 + 5 + 6 + 7) * c, 8.0);
        const long toTop = toLevel7 + r.framesUntilState (Amp::decayState);
        EXPECT_NEAR ((double) toTop, 0.2 * r.engineRate, 16.0);
        EXPECT_EQ (r.amp.getLevel(), 1.0f);

        // Decay to -30.33 dB: four pairs of A / 8 samples each, A = decay time.
        const long decay = r.framesUntilState (Amp::sustainState);
        EXPECT_NEAR ((double) decay, 0.5 * 0.4 * r.engineRate, 0.002 * decay + 8.0);
        r.renderSpan();
        EXPECT_EQ (r.amp.getLevel(), r.p.sustain) << "the level settles on the sustain target";

        // Release from -30.33 dB to the bottom: the lower half of a full fall.
        r.amp.noteOff (0);
        const long release = r.framesUntilState (Amp::idle);
        EXPECT_NEAR ((double) release, 0.5 * 0.8 * r.engineRate, 0.002 * release + 8.0);
        EXPECT_EQ (r.amp.getLevel(), 0.0f);

        // Silence afterwards, and the frames really are written.
        r.mix.assign (r.mix.size(), 123.0f);
        for (float x : r.renderSpan())
            ASSERT_EQ (x, 0.0f);
    }
}

TEST (Amp, EveryFallSegmentHasItsSlope)
{
    AmpRig r (48000.0f);
    r.p.attackTime = 0.001f;
    r.p.decayTime = 1.0f;
    r.p.sustain = r.p.levels[0];
    r.amp.noteOn (64, 0.0f);
    r.framesUntilState (Amp::decayState);

    // Upper pairs: each in A / 8; below dB[7], 103.05 dB per A. The single-precision
    // factors of long segments are good to about 0.2 %.
    const double a = r.engineRate;
    const long pair1 = r.framesUntilLevelBelow (r.p.levels[13] * 1.0001f);
    EXPECT_NEAR ((double) pair1, a / 8, 0.002 * a / 8 + 4.0);
    const long toLevel7 = pair1 + r.framesUntilLevelBelow (r.p.levels[7] * 1.0001f);
    EXPECT_NEAR ((double) toLevel7, a / 2, 0.002 * a / 2 + 4.0);
    const long toBottom = r.framesUntilState (Amp::sustainState);
    EXPECT_NEAR ((double) toBottom, a * (AmpParameters::levelDb[7] - AmpParameters::levelDb[0]) / 103.053955, 0.002 * a / 2 + 4.0);
    r.renderSpan();
    EXPECT_EQ (r.amp.getLevel(), r.p.levels[0]) << "decay ends in sustain at -81.86 dB, not in silence";
    EXPECT_EQ (r.amp.getState(), Amp::sustainState);
}

TEST (Amp, StateMachineEdgeCases)
{
    {
        SCOPED_TRACE ("sustain 1.0 ends the attack in sustain");
        AmpRig r (44100.0f);
        r.p.sustain = 1.0f;
        r.amp.noteOn (64, 0.0f);
        r.framesUntilLevelAtLeast (1.0f);
        EXPECT_EQ (r.amp.getState(), Amp::sustainState);
    }
    {
        SCOPED_TRACE ("gate off in the attack goes to decay, then release, in the same span");
        AmpRig r (44100.0f);
        r.p.attackTime = 1.0f;
        r.p.decayTime = 2.0f;
        r.p.releaseTime = 1.0f;
        r.p.sustain = r.p.levels[0];
        r.amp.noteOn (64, 0.0f);
        r.renderSpan();
        EXPECT_EQ (r.amp.getState(), Amp::attackState);
        r.amp.noteOff (0);
        r.renderSpan();
        EXPECT_EQ (r.amp.getState(), Amp::releaseState);
    }
    struct CurveCase { float decay, release; bool followsDecay; };
    for (const CurveCase c : { CurveCase { 1.0f, 3.0f, true }, CurveCase { 3.0f, 1.0f, false } })
    {
        SCOPED_TRACE (c.decay);
        AmpRig r (44100.0f);
        r.p.decayTime = c.decay;
        r.p.releaseTime = c.release;
        r.p.sustain = 0.01f;
        r.amp.noteOn (64, 0.0f);
        r.framesUntilState (Amp::decayState);
        r.renderSpan();
        r.amp.noteOff (0);
        r.renderSpan();
        EXPECT_EQ (r.amp.getState(), Amp::releaseState);
        EXPECT_EQ (r.amp.usesDecayCurve(), c.followsDecay);

        const long rest = r.framesUntilState (Amp::idle);
        // Remaining fall from the upper part takes at most the slower curve's full time.
        EXPECT_LT ((double) rest, 88200.0 * (c.followsDecay ? c.decay : c.release));
    }
    {
        SCOPED_TRACE ("a retriggered voice climbs from its current level");
        AmpRig r (44100.0f);
        r.p.sustain = 0.5f;
        r.p.releaseTime = 1.0f;
        r.amp.noteOn (64, 0.0f);
        r.framesUntilState (Amp::sustainState);
        r.p.attackTime = 1.0f;
        r.amp.noteOff (0);
        for (int i = 0; i < 100; ++i)
            r.renderSpan();
        const float released = r.amp.getLevel();
        r.amp.noteOn (100, 0.0f);
        const auto levels = r.renderSpan();
        EXPECT_GE (levels[0], released);
        EXPECT_EQ (r.amp.getState(), Amp::attackState);

        // With the segment restarted, the attack begins at the bottom level instead.
        r.amp.restartSegment();
        r.amp.noteOn (100, 0.0f);
        EXPECT_LT (r.renderSpan()[0], 2.0f * r.p.levels[0]);
    }
}

TEST (Amp, SustainChangeGlidesWithinTheSpan)
{
    AmpRig r (48000.0f);
    r.p.sustain = 0.5f;
    r.amp.noteOn (64, 0.0f);
    r.framesUntilState (Amp::sustainState);
    r.renderSpan();

    r.p.setSustain (0.25f);
    r.amp.refreshSustain();
    const auto levels = r.renderSpan();

    // 240 / fs dB per engine sample: from -6 dB to -12 dB takes about 1200 frames at
    // 48 kHz, so within one span the level still glides and then jumps to the target.
    const float perFrame = std::pow (10.0f, -240.0f / 48000.0f / 20.0f);
    EXPECT_NEAR (levels[1] / levels[0], perFrame, 1e-6f);
    EXPECT_EQ (r.amp.getLevel(), 0.25f);
    EXPECT_EQ (r.renderSpan()[10], 0.25f);
}

TEST (Amp, PanRampsOnASoundingVoiceAndJumpsOnAnIdleOne)
{
    AmpRig r (44100.0f);
    r.amp.setPan (1.0f);
    EXPECT_EQ (r.amp.getGainLeft(), 0.0f);
    EXPECT_EQ (r.amp.getGainRight(), 1.0f);

    r.p.sustain = 1.0f;
    r.amp.noteOn (64, -1.0f);
    EXPECT_EQ (r.amp.getGainLeft(), 1.0f) << "idle: the note's pan applies at once";
    r.framesUntilState (Amp::sustainState);

    r.amp.setPan (1.0f);
    const int ramp = r.p.rampLength;
    EXPECT_EQ (ramp, 441);
    std::vector<float> left;
    for (int n = 0; n < ramp + 10; ++n)
    {
        bool written = false;
        r.amp.render (r.ones.data(), r.mix.data(), 0, 1, written);
        left.push_back (r.mix[0]);
    }
    EXPECT_EQ (left[0], 1.0f);
    EXPECT_NEAR (left[1], 1.0f - 1.0f / (float) ramp, 1e-5f);
    EXPECT_NEAR (left[(size_t) ramp / 2], 0.5f, 0.01f);
    EXPECT_NEAR (left[(size_t) ramp - 1], 1.0f / (float) ramp, 1e-4f);
    EXPECT_EQ (left[(size_t) ramp], 0.0f);
    EXPECT_EQ (r.amp.getGainRight(), 1.0f);
}

TEST (Amp, SecondVoiceAddsIntoTheMix)
{
    AmpParameters p;
    p.setSampleRate (44100.0f);
    p.sustain = 1.0f;
    Amp a { &p }, b { &p };
    a.noteOn (64, -1.0f);
    b.noteOn (64, 1.0f);

    std::vector<float> sig (256, 1.0f), mix (512, 9.0f);
    for (int block = 0; block < 200; ++block)
    {
        bool written = false;
        a.render (sig.data(), mix.data(), 0, 256, written);
        EXPECT_TRUE (written);
        b.render (sig.data(), mix.data(), 0, 256, written);
    }
    EXPECT_FLOAT_EQ (mix[0], 1.0f);
    EXPECT_FLOAT_EQ (mix[1], 1.0f);

    // A span in the middle of the buffer touches only its own frames.
    mix.assign (mix.size(), 9.0f);
    bool written = false;
    a.render (sig.data(), mix.data(), 10, 20, written);
    EXPECT_EQ (mix[19], 9.0f);
    EXPECT_EQ (mix[20], 1.0f);
    EXPECT_EQ (mix[40], 9.0f);
}

TEST (Amp, BadValuesStayFiniteAndNeverReadBeforeTheTable)
{
    for (float bad : { 0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf ("") })
    {
        SCOPED_TRACE (bad);
        AmpRig r (44100.0f);
        r.p.attackTime = bad;
        r.p.decayTime = bad;
        r.p.releaseTime = bad;
        r.p.attackVelocityCoefficient = bad;
        r.p.sustain = 0.5f;
        r.amp.noteOn (127, 0.0f);
        for (int i = 0; i < 50; ++i)
            for (float x : r.renderSpan())
                ASSERT_TRUE (std::isfinite (x) && x <= 1.0f && x >= 0.0f);
        r.amp.noteOff (1);
        for (int i = 0; i < 50; ++i)
            for (float x : r.renderSpan())
                ASSERT_TRUE (std::isfinite (x));
    }

    // A restart of the segment during a release (no note-on) still falls to idle.
    AmpRig r (44100.0f);
    r.p.sustain = 0.5f;
    r.p.releaseTime = 0.01f;
    r.amp.noteOn (64, 0.0f);
    r.framesUntilState (Amp::sustainState);
    r.amp.noteOff (0);
    r.renderSpan();
    r.amp.restartSegment();
    const long frames = r.framesUntilState (Amp::idle, 10000000);
    EXPECT_EQ (r.amp.getState(), Amp::idle) << frames;
    EXPECT_GE (r.amp.getSegment(), 0);
}

TEST (Amp, BankEventsAndRefreshes)
{
    AmpBank bank;
    bank.setSampleRate (44100.0f);
    uint8_t mask[16] {};
    mask[0] = 0x03; // voices 0 and 1

    bank.amps[0].noteOn (64, 0.0f);
    std::vector<float> sig (64, 1.0f), mix (128);
    bool written = false;
    bank.amps[0].render (sig.data(), mix.data(), 0, 64, written);

    EXPECT_TRUE (bank.applyParameterEvent (VoiceEvent (27, ParameterValue (0.0f), 0)));
    EXPECT_EQ (bank.parameters.sustain, bank.parameters.levels[0]);
    EXPECT_TRUE (bank.applyParameterEvent (VoiceEvent (21, ParameterValue (4.0f), 0)));
    EXPECT_NEAR (bank.parameters.attackVelocityCoefficient, std::log (0.25) / 64.0, 1e-7);
    EXPECT_TRUE (bank.applyParameterEvent (VoiceEvent (21, ParameterValue (0.0f), 0))) << "ignored, not infinite";
    EXPECT_TRUE (std::isfinite (bank.parameters.attackVelocityCoefficient));
    EXPECT_TRUE (bank.applyParameterEvent (VoiceEvent (EventCode::holdTwoPedal, ParameterValue (127), 0)));
    EXPECT_EQ (bank.parameters.hold2, 127);
    EXPECT_FALSE (bank.applyParameterEvent (VoiceEvent (EventCode::gateOff, ParameterValue (0), 0)));

    EXPECT_TRUE (bank.hasPendingChanges());
    AllocationCounter allocations;
    bank.refreshVoices (mask);
    EXPECT_FALSE (bank.hasPendingChanges());
    EXPECT_EQ (allocations.count(), 0u);

    bank.resetAll();
    EXPECT_EQ (bank.amps[0].getState(), Amp::idle);
}

TEST (Amp, ASpanRendersExactlyAsItsFramesOneByOne)
{
    // Two amplifiers per rig, the second adding into the first's mix, over a note's
    // whole life with pan ramps while holding and while falling: rendering whole spans
    // must give the very bits of rendering frame by frame, and each frame the level
    // times the signal times the gain. (A sustain change is left out: its glide ends
    // with its span by design.)
    struct Pair
    {
        AmpParameters p;
        Amp a { &p }, b { &p };
        Pair()
        {
            p.setSampleRate (48000.0f);
            p.sustain = 0.4f;
            p.decayTime = 0.05f;
            p.releaseTime = 0.08f;
        }
    };

    Pair spans, frames;
    const int length = 256;
    std::vector<float> signal ((size_t) length);
    std::vector<float> mixSpans (2 * (size_t) length), mixFrames (2 * (size_t) length);
    const int spanLengths[] = { 256, 37, 1, 100, 64 };

    for (int block = 0; block < 900; ++block)
    {
        for (auto* r : { &spans, &frames })
        {
            if (block == 1)   { r->a.noteOn (100, -0.5f); r->b.noteOn (30, 0.75f); }
            if (block == 200) { r->a.setPan (0.9f); r->b.setPan (-1.0f); }
            if (block == 420) { r->a.setPan (-0.2f); }
            if (block == 500) { r->a.noteOff (64); r->b.noteOff (10); r->a.setPan (0.1f); }
        }

        for (int n = 0; n < length; ++n)
            signal[(size_t) n] = std::sin (0.05f * (float) (block * length + n));

        int start = 0;
        for (int k = 0; start < length; ++k)
        {
            const int end = std::min (length, start + spanLengths[(size_t) (block + k) % std::size (spanLengths)]);
            bool written = false;
            spans.a.render (signal.data(), mixSpans.data(), start, end, written);
            spans.b.render (signal.data(), mixSpans.data(), start, end, written);

            for (int n = start; n < end; ++n)
            {
                // One frame is the level reached times the signal, times the gain
                // before the pan steps; the second voice adds to the first.
                const float leftA = frames.a.getGainLeft(), leftB = frames.b.getGainLeft();
                bool w = false;
                frames.a.render (signal.data(), mixFrames.data(), n, n + 1, w);
                const float firstLeft = mixFrames[2 * (size_t) n];
                frames.b.render (signal.data(), mixFrames.data(), n, n + 1, w);

                const float x = signal[(size_t) n];
                if (frames.a.getState() != Amp::idle && frames.b.getState() != Amp::idle)
                {
                    ASSERT_EQ (firstLeft, (frames.a.getLevel() * x) * leftA) << "block " << block << " frame " << n;
                    ASSERT_EQ (mixFrames[2 * (size_t) n], firstLeft + (frames.b.getLevel() * x) * leftB)
                        << "block " << block << " frame " << n;
                }
            }
            start = end;
        }

        for (size_t i = 0; i < mixSpans.size(); ++i)
            ASSERT_EQ (mixSpans[i], mixFrames[i]) << "block " << block << " sample " << i;
    }

    EXPECT_EQ (spans.a.getState(), Amp::idle) << "the note has run its course";
}

TEST (Amp, EveryKernelFormRendersTheHeldLevelWithThePortableBits)
{
    // A sustained voice, written or added into a mix, over spans of every residue the
    // wide forms treat apart, from odd starts, with ramps, denormals and signed zeros
    // in the signal and full, centred and nearly silent pans.
    struct Case { int start, end; float pan; float sustain; bool accumulate; };
    const Case cases[] = {
        { 0, 1, 0.0f, 0.4f, false },   { 0, 64, -1.0f, 0.9f, true },  { 3, 20, 0.3f, 0.25f, true },
        { 5, 36, 1.0f, 0.6f, false },  { 1, 128, -0.7f, 1.0f, true }, { 17, 200, 0.999999f, 0.0002f, false },
        { 7, 15, 0.5f, 0.8f, true },   { 9, 41, -0.25f, 0.33f, false },
    };

    const int frames = 256;
    std::vector<float> signal ((size_t) frames);
    for (int n = 0; n < frames; ++n)
    {
        const float ramp = (float) (n % 23) / 11.0f - 1.0f;
        signal[(size_t) n] = (n % 4) == 1 ? std::numeric_limits<float>::denorm_min() * (float) (n % 9 - 4)
                           : (n % 13) == 0 ? -0.0f
                           : ramp * ((n % 3) == 0 ? 1.0e-37f : 1.0f);
    }

    auto render = [&] (const Case& c, KernelLevel::Level level)
    {
        AmpParameters p;
        p.setSampleRate (48000.0f);
        p.sustain = c.sustain;
        Amp amp { &p };
        amp.noteOn (100, c.pan);
        std::vector<float> ones ((size_t) frames, 1.0f), scratch (2 * (size_t) frames);
        for (int k = 0; k < 4000 && amp.getState() != Amp::sustainState; ++k)
        {
            bool w = false;
            amp.render (ones.data(), scratch.data(), 0, 1, w);
        }
        EXPECT_EQ (amp.getState(), Amp::sustainState);

        // What lies outside the span must stay as it was.
        std::vector<float> mix (2 * (size_t) frames + 8);
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] = 0.25f * (float) (i % 17) - 2.0f;

        const kerneltest::ScopedLevel use (level);
        bool written = c.accumulate;
        amp.render (signal.data(), mix.data(), c.start, c.end, written);
        return mix;
    };

    for (const auto& c : cases)
    {
        const auto expected = render (c, KernelLevel::portable);
        for (const auto level : kerneltest::availableLevels())
        {
            const auto actual = render (c, level);
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ (0, std::memcmp (&actual[i], &expected[i], sizeof (float)))
                    << KernelLevel::name (level) << ", frames " << c.start << ".." << c.end << ", sample " << i
                    << ": " << actual[i] << " against " << expected[i];
        }
    }
}

TEST (Amp, FallsWorkedOutAheadGiveTheLevelsOfTheVoiceAlone)
{
    // Twenty voices of a bank, struck, released and panned at different times, with
    // decays and releases of several lengths, over spans of odd lengths: a bank whose
    // falls are worked out ahead, in every kernel form, must render the very bits of
    // one that renders each voice by itself.
    struct Bank
    {
        std::unique_ptr<AmpBank> bank = std::make_unique<AmpBank>();
        std::vector<float> mix = std::vector<float> (2 * 512, 0.0f);
        Bank()
        {
            auto& p = bank->parameters;
            p.setSampleRate (48000.0f);
            p.sustain = 0.3f;
            p.decayTime = 0.02f;
            p.releaseTime = 0.03f;
        }
    };

    const int voices = 20;
    const int spanLengths[] = { 512, 37, 1, 300, 64, 255, 17 };
    uint8_t mask[16] = {};
    for (int v = 0; v < voices; ++v)
        mask[v >> 3] = (uint8_t) (mask[v >> 3] | (1u << (v & 7)));

    std::vector<float> signal (512);
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] = (n % 7) == 3 ? std::numeric_limits<float>::denorm_min() : std::sin (0.07f * (float) n);

    for (const auto level : kerneltest::availableLevels())
    {
        Bank alone, ahead;
        const kerneltest::ScopedLevel use (level);

        for (int block = 0; block < 120; ++block)
        {
            for (auto* b : { &alone, &ahead })
            {
                auto& amps = b->bank->amps;
                for (int v = 0; v < voices; ++v)
                {
                    if (block == (v % 5))
                        amps[(size_t) v].noteOn (20 + 5 * v, (float) (v % 9) / 4.0f - 1.0f);
                    if (block == 6 + (v * 7) % 23)
                        amps[(size_t) v].noteOff ((v * 13) % 128);
                    if (block == 10 + v && (v % 3) == 0)
                        amps[(size_t) v].setPan (-0.5f); // a pan ramp in the middle of a fall
                    if (block == 40 + (v % 4) && (v % 2) == 0)
                        amps[(size_t) v].noteOn (127 - v, 0.2f); // struck again while releasing
                    if (block == 60)
                        amps[(size_t) v].noteOff (0);
                }
                if (block == 30)
                    b->bank->parameters.releaseTime = 0.2f, b->bank->changeFlags |= AmpBank::releaseChanged;
            }
            ahead.bank->refreshVoices (mask);
            alone.bank->refreshVoices (mask);

            for (int start = 0, k = 0; start < 512; ++k)
            {
                const int end = std::min (512, start + spanLengths[(size_t) (block + k) % std::size (spanLengths)]);
                ahead.bank->computeFallsAhead (mask, start, end);
                bool writtenAhead = false, writtenAlone = false;
                for (int v = 0; v < voices; ++v)
                {
                    ahead.bank->amps[(size_t) v].render (signal.data(), ahead.mix.data(), start, end, writtenAhead);
                    alone.bank->amps[(size_t) v].render (signal.data(), alone.mix.data(), start, end, writtenAlone);
                }
                start = end;
            }

            for (size_t i = 0; i < ahead.mix.size(); ++i)
                ASSERT_EQ (0, std::memcmp (&ahead.mix[i], &alone.mix[i], sizeof (float)))
                    << KernelLevel::name (level) << ", block " << block << ", sample " << i << ": " << ahead.mix[i]
                    << " against " << alone.mix[i];
            for (int v = 0; v < voices; ++v)
                ASSERT_EQ (ahead.bank->amps[(size_t) v].getLevel(), alone.bank->amps[(size_t) v].getLevel()) << v;
        }

        for (int v = 0; v < voices; ++v)
            EXPECT_EQ (ahead.bank->amps[(size_t) v].getState(), Amp::idle) << "voice " << v << " has run its course";
    }
}
