#include "EffectsTestRig.h"
#include "ReverbPresetValues.h"

#include "../Engine/Kernels/KernelLevels.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace effects_test;

namespace
{
    using reverb_test::presetValues;

    struct ReverbRig
    {
        ReverbRig() : reverb (48000.0f)
        {
            reverb.setSampleRate (48000.0f);
            reverb.prepare (1024);
        }

        void setPresetValues (int index)
        {
            const auto* v = presetValues[index];
            reverb.predelay = (float) v[0];
            reverb.size = (float) v[1];
            reverb.decay = (float) v[2];
            reverb.modulationFrequency = (float) v[3];
            reverb.modulationDepth = (float) v[4];
            reverb.damping = (float) v[5];
            reverb.mix = (float) v[6];
        }

        // In place, in blocks of 1000.
        void run (std::vector<float>& left, std::vector<float>& right)
        {
            for (size_t pos = 0; pos < left.size(); pos += 1000)
            {
                const int n = (int) std::min<size_t> (1000, left.size() - pos);
                reverb.process (left.data() + pos, right.data() + pos, left.data() + pos, right.data() + pos, n);
            }
        }

        ReverbUnit reverb;
    };
}

TEST (Reverb, ZeroMixLeavesTheSignalBitIdentical)
{
    Rig on, off;
    on.sendFloat (EffectsCode::reverbSize, 1.5f);
    on.sendFloat (EffectsCode::reverbDecay, 0.9f);
    on.sendFloat (EffectsCode::reverbMix, 0.0f);
    on.sendInt (EffectsCode::reverbState, 1);

    juce::Random random (3);
    std::vector<float> in (9000 * 4);
    for (auto& x : in)
        x = random.nextFloat() - 0.5f;

    std::vector<float> l1, r1, l2, r2;
    on.render (in, l1, r1);
    off.render (in, l2, r2);
    EXPECT_EQ (l1, l2);
    EXPECT_EQ (r1, r2);
}

// Decay 0, size 0, no modulation: each channel's wet signal is line 0 alone, at
// 7 ms -/+ 0.5 ms after the predelay, scaled by 0.35 and the damping.
TEST (Reverb, FirstReflectionsFollowPredelayAndStereoOffset)
{
    for (float predelay : { 0.0f, 0.01f, 1.0f })
    {
        SCOPED_TRACE (predelay);
        ReverbRig rig;
        rig.reverb.mix = 1.0f;
        rig.reverb.modulationFrequency = 1.0f;

        std::vector<float> left (100000, 0.0f), right (100000, 0.0f);
        left[0] = right[0] = 1.0f;
        rig.reverb.predelay = predelay;
        rig.run (left, right);
        left[0] -= 1.0f; // keep the wet part only
        right[0] -= 1.0f;

        const int start = (int) (predelay * 48000.0f);
        const int l = argMaxAbs (left), r = argMaxAbs (right);
        EXPECT_NEAR (l, start + 0.0065 * 48000.0, 1.0);
        EXPECT_NEAR (r, start + 0.0075 * 48000.0, 1.0);
        EXPECT_GT (left[(size_t) l], 0.3f);
        EXPECT_LE (left[(size_t) l], 0.35f);
        EXPECT_EQ (rms (left, 0, start + 300), 0.0);

        // No recirculation: the reflection is all there is.
        EXPECT_LT (rms (left, l + 200, (int) left.size()), 1e-4);
    }
}

// Longer decays ring longer; every preset's tail dies away and stays finite.
TEST (Reverb, PresetTailsDecay)
{
    std::vector<double> lateEnergy;

    for (int p = 0; p < (int) std::size (presetValues); ++p)
    {
        SCOPED_TRACE ("preset " + std::to_string (p + 1));
        ReverbRig rig;
        rig.setPresetValues (p);

        std::vector<float> left (48000 * 6, 0.0f), right (left.size(), 0.0f);
        for (int i = 0; i < 480; ++i)
            left[(size_t) i] = right[(size_t) i] = (i % 2 == 0 ? 0.5f : -0.5f) * (i % 3 == 0 ? 1.0f : 0.3f);
        rig.run (left, right);

        EXPECT_TRUE (allFinite (left) && allFinite (right));
        const double early = rms (left, 4800, 24000);
        const double late = rms (left, 48000 * 5, 48000 * 6);
        EXPECT_GT (early, 1e-4);
        EXPECT_LT (late, early * 0.5);
        EXPECT_GT (rms (right, 4800, 24000), 1e-4);
        lateEnergy.push_back (rms (left, 48000, 96000));
    }

    // The huge preset (decay 0.98) rings far longer than the slapback (0.43).
    EXPECT_GT (lateEnergy[4], lateEnergy[0] * 100.0);
}

TEST (Reverb, ExtremeSettingsStayFinite)
{
    for (float damping : { -1.0f, 1.0f })
    {
        ReverbRig rig;
        rig.reverb.size = 2.0f;
        rig.reverb.decay = 1.0f;
        rig.reverb.predelay = 1.0f;
        rig.reverb.modulationFrequency = 5.0f;
        rig.reverb.modulationDepth = 1.0f;
        rig.reverb.damping = damping;
        rig.reverb.mix = 1.0f;

        juce::Random random (11);
        std::vector<float> left (48000 * 5), right (left.size());
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = random.nextFloat() * 2.0f - 1.0f;
            right[i] = random.nextFloat() * 2.0f - 1.0f;
        }

        rig.run (left, right);
        EXPECT_TRUE (allFinite (left) && allFinite (right));
        float peak = 0.0f;
        for (float x : left)
            peak = std::max (peak, std::abs (x));
        EXPECT_LT (peak, 20.0f);
    }

    // A block longer than prepared passes through dry.
    ReverbRig rig;
    rig.reverb.mix = 1.0f;
    std::vector<float> l (2000, 0.5f), r (2000, 0.5f);
    rig.reverb.process (l.data(), r.data(), l.data(), r.data(), 2000);
    EXPECT_EQ (l, std::vector<float> (2000, 0.5f));
}

// Through the whole chain the reverb runs after the decimator, so its first
// reflection is the decimated dry impulse again, predelay + 6.5 ms later on the
// left and 7.5 ms later on the right, at 0.35 x mix (less the damping filters).
TEST (Reverb, FirstReflectionThroughTheChain)
{
    Rig rig (48000.0f, 256);
    rig.sendFloat (EffectsCode::reverbPredelay, 0.01f);
    rig.sendFloat (EffectsCode::reverbModFreq, 1.0f);
    rig.sendFloat (EffectsCode::reverbMix, 0.8f);
    rig.sendInt (EffectsCode::reverbState, 1);

    auto in = silence (4000);
    in[0] = in[1] = 1.0f;
    std::vector<float> l, r;
    rig.render (in, l, r);

    const int dry = argMaxAbs (l, 0, 100);
    EXPECT_EQ (argMaxAbs (l, 200, 4000) - dry, 480 + 312);
    EXPECT_EQ (argMaxAbs (r, 200, 4000) - argMaxAbs (r, 0, 100), 480 + 360);

    const double gain = std::sqrt (energy (l, 700, 900) / energy (l, 0, 200));
    EXPECT_GT (gain, 0.3 * 0.8);
    EXPECT_LT (gain, 0.35 * 0.8);
}

// The tank reads its lines a stretch ahead in the wider kernel forms; it must play
// what the sample-by-sample form plays, bit for bit, also where the modulation pulls
// a delay shorter than a stretch (deep modulation on the smallest size) and for
// blocks that split the stretches unevenly.
TEST (Reverb, EveryKernelFormPlaysTheSameSamples)
{
    struct Case { const char* name; int preset; float modulationDepthMs; float size; int block; };
    const Case cases[] = {
        { "slapback preset",                  0, -1.0f, -1.0f, 1000 },
        { "huge preset, odd blocks",          4, -1.0f, -1.0f, 37 },
        { "delays modulated below a stretch", 1, 6.0f,  0.0f,  1000 },
        { "delays down to nothing",           2, 9.0f,  0.0f,  256 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> referenceLeft, referenceRight;

        for (auto level : kerneltest::availableLevels())
        {
            SCOPED_TRACE (KernelLevel::name (level));
            kerneltest::ScopedLevel scoped (level);

            ReverbRig rig;
            rig.setPresetValues (c.preset);
            rig.reverb.mix = 1.0f;
            if (c.modulationDepthMs >= 0.0f)
                rig.reverb.modulationDepth = c.modulationDepthMs;
            if (c.size >= 0.0f)
                rig.reverb.size = c.size;

            juce::Random random (5);
            std::vector<float> left (48000 * 2, 0.0f), right (left.size(), 0.0f);
            for (size_t i = 0; i < 4800; ++i)
            {
                left[i] = random.nextFloat() - 0.5f;
                right[i] = random.nextFloat() - 0.5f;
            }

            for (size_t pos = 0; pos < left.size(); pos += (size_t) c.block)
            {
                const int n = (int) std::min<size_t> ((size_t) c.block, left.size() - pos);
                rig.reverb.process (left.data() + pos, right.data() + pos, left.data() + pos, right.data() + pos, n);
            }

            EXPECT_GT (rms (left, 24000, 48000), 1e-5);
            if (referenceLeft.empty())
            {
                referenceLeft = left;
                referenceRight = right;
                continue;
            }

            EXPECT_EQ (left, referenceLeft);
            EXPECT_EQ (right, referenceRight);
        }
    }
}

// The idle path moves the modulation over a stretch of silence in a few exact steps
// rather than sample by sample: afterwards it must play the very samples it would
// have played had it rendered the stretch, for slow and fast rates, rates that
// leave the phase still, at the host rates a session uses, over many wraps, from
// a fresh phase and from one left anywhere by odd blocks.
TEST (Reverb, SkippedModulationLandsOnTheRenderedPhase)
{
    struct Case { float rate; float hz; int block; int blocks; };
    const Case cases[] = {
        { 48000.0f, 0.71f, 512, 2000 },   { 48000.0f, 2.44f, 256, 4000 },  { 44100.0f, 1.92f, 37, 9000 },
        { 96000.0f, 0.05f, 1024, 500 },   { 192000.0f, 1.41f, 4096, 400 }, { 48000.0f, 0.0f, 512, 10 },
        { 48000.0f, 1.0e-6f, 512, 100 },  { 8000.0f, 3000.0f, 300, 50 },   { 48000.0f, 12000.0f, 512, 10 },
        { 48000.0f, 7.0f, 16384, 40 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hz) + " Hz at " + juce::String (c.rate) + ", blocks of " + juce::String (c.block));

        for (const int lead : { 0, 13 })
        {
            ReverbCore rendered, skipped;
            std::vector<float> a ((size_t) c.block), b ((size_t) c.block);

            for (auto* core : { &rendered, &skipped })
            {
                core->setSampleRate (c.rate);
                core->renderLfo (c.hz, a.data(), lead);
            }

            for (int k = 0; k < c.blocks; ++k)
            {
                rendered.renderLfo (c.hz, a.data(), c.block);
                skipped.skip (c.hz, c.block);
            }

            rendered.renderLfo (c.hz, a.data(), c.block);
            skipped.renderLfo (c.hz, b.data(), c.block);
            EXPECT_EQ (0, std::memcmp (a.data(), b.data(), a.size() * sizeof (float)));
        }
    }
}

// A tank's lines hold only what the parameters can reach. At every delay they can
// reach, the top of the range included (largest size, deepest modulation, the
// stereo offset, float rounding), a line so sized must read what a one-second line
// reads.
TEST (Reverb, LinesSizedToTheirReachReadAsOneSecondLines)
{
    for (float rate : { 8000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        for (int k = 0; k < ReverbTank::numLines; ++k)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, line " + juce::String (k));
            const float longest = ReverbTank::longestDelaySeconds (k);
            ReverbDelayLine sized, full;
            sized.setSampleRate (rate, longest);
            full.setSampleRate (rate, 1.0f);
            ASSERT_LT (sized.getCapacity(), full.getCapacity());

            // Delays from well inside the range up to the longest, and the longest
            // itself often.
            juce::Random random (k + 1);
            const int samples = (int) rate;
            for (int i = 0; i < samples; ++i)
            {
                const float x = random.nextFloat() - 0.5f;
                const float delay = i % 5 == 0 ? longest : longest * (0.1f + 0.9f * random.nextFloat());
                const float a = sized.tick (x, delay), b = full.tick (x, delay);
                if (a != b)
                {
                    ADD_FAILURE() << "sample " << i << " at " << delay << " s: " << a << " against " << b;
                    break;
                }
            }
        }
    }
}
