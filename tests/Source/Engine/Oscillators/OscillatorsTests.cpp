/*
 * Renders the reference oscillator bank in whole blocks and checks the sound by measurement:
 * spectrum, frequency, duty cycle, noise sequences and phases. A rig joins the settings, the bank
 * and the voice mask; a test sets wave types, activates voices and fills the control values, then
 * renders. The bank takes up a new wave type while rendering, and its band-limited tables are then
 * built one step per block, so tests that measure finished waves settle the rig before they
 * capture. The engine renders at twice the host rate, which is why the measurements use 88200 or
 * 96000. The last tests check the settings' segments and the buffer layout without rendering.
 */
#include "Engine/Oscillators/Oscillators.h"
#include "Engine/Oscillators/VoiceBufferPointers.h"
#include "AllocationCounter.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
    // A pitch word holds semitones in 16.16 fixed point, with note -120 at zero. Note 69 becomes
    // 189 * 65536, and a fractional note keeps its fraction in the low 16 bits.
    constexpr int32_t noteToPitch (double note) { return (int32_t) ((note + 120.0) * 65536.0); }

    // An oscillator bank wired the way the engine wires it, rendering whole blocks of
    // sub-blocks with constant control values.
    struct Rig
    {
        // Counted in sub-blocks of 64 samples, so a full block is 1024 engine samples.
        static constexpr int capacity = 16;

        OscillatorSettings settings;
        OscillatorsReference bank;
        // One bit per voice: voice 17 is bit 1 of byte 2.
        uint8_t mask[Oscillators::maskBytes] {};

        // Once these calls are done the mip-map already answers for the host rate, so increments
        // can be read before anything is rendered.
        explicit Rig (float hostRate)
        {
            settings.allocateSegments (capacity);
            bank.setSettings (&settings);
            settings.setSampleRate (hostRate);
            bank.allocateBuffers (capacity);
        }

        void activate (int v, bool on = true)
        {
            if (on)
                mask[v >> 3] = (uint8_t) (mask[v >> 3] | (1 << (v & 7)));
            else
                mask[v >> 3] = (uint8_t) (mask[v >> 3] & ~(1 << (v & 7)));
        }

        // Fills the entry of every sub-block in the block. Nothing in the rig rewrites them, so
        // one call holds for all the blocks that follow.
        void setControls (int row, int v, int32_t pitch, int16_t width = 512)
        {
            for (int i = 0; i < capacity; ++i)
            {
                bank.getPitch (row, v)[i] = pitch;
                bank.getPulseWidth (row, v)[i] = width;
            }
        }

        // Runs at most one rebuild step, and only after rendering, so a block that picks up a new
        // wave type still plays the unfiltered tables.
        void renderBlock (int subBlocks = capacity)
        {
            settings.clearSegments();
            settings.closeSegment (subBlocks);
            bank.renderSegments (subBlocks, mask);
            if (bank.getMipMap()->isRebuildPending())
                bank.getMipMap()->advanceRebuild();
        }

        // The first block is rendered unconditionally because the rebuild becomes pending only
        // when the bank sees the new type. At 44.1 or 48 kHz each row takes 12 steps and the rows
        // follow one another, so two changed rows need 24 blocks.
        void settle()
        {
            renderBlock();
            while (bank.getMipMap()->isRebuildPending())
                renderBlock();
        }

        // numSamples engine samples of one voice's row (0, 1) or noise (2).
        std::vector<float> capture (int source, int v, int numSamples)
        {
            // Only whole blocks are rendered and the surplus is cut off, so the voice may end up
            // further on than the returned samples. For 88200 samples, 87 blocks are rendered and
            // the last 888 samples dropped.
            std::vector<float> out;
            while ((int) out.size() < numSamples)
            {
                renderBlock();
                const float* p = source == 2 ? bank.getNoiseOutput (v) : bank.getOutput (source, v);
                out.insert (out.end(), p, p + capacity * Oscillators::subBlockLength);
            }
            out.resize ((size_t) numSamples);
            return out;
        }
    };

    // Frequency from the upward zero crossings, interpolated between samples.
    double measureFrequency (const std::vector<float>& x, double rate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t n = 1; n < x.size(); ++n)
        {
            if (x[n - 1] < 0.0f && x[n] >= 0.0f)
            {
                // The divisor cannot be zero, since the earlier sample is below zero and the later
                // one is not. Going from -0.25 to 0.75 puts the crossing a quarter of a sample
                // after n - 1.
                const double t = (double) n - 1.0 + (double) -x[n - 1] / (double) (x[n] - x[n - 1]);
                if (first < 0.0)
                    first = t;
                last = t;
                ++crossings;
            }
        }
        // N crossings enclose N - 1 periods. With fewer than two crossings the result is not
        // finite, and the caller's comparison then fails rather than passing by accident.
        return (crossings - 1) * rate / (last - first);
    }

    // Power outside the harmonics of f0 (and DC) relative to the fundamental, in dB,
    // from a Blackman-Harris windowed FFT.
    double nonHarmonicToFundamentalDb (const std::vector<float>& x, double rate, double f0)
    {
        // The transform takes 32768 samples and the copy below reads exactly that many, so x must
        // not be shorter.
        const int order = 15;
        const int n = 1 << order;
        juce::dsp::FFT fft (order);
        // The window is left unnormalised; its gain scales both sums alike and cancels in the
        // ratio.
        juce::dsp::WindowingFunction<float> window ((size_t) n, juce::dsp::WindowingFunction<float>::blackmanHarris, false);

        // JUCE's real transform works in place and needs room for twice its size.
        std::vector<float> data ((size_t) n * 2, 0.0f);
        std::copy (x.begin(), x.begin() + n, data.begin());
        window.multiplyWithWindowingTable (data.data(), (size_t) n);
        fft.performFrequencyOnlyForwardTransform (data.data(), true);

        const double binHz = rate / n;
        // Bins on each side of a harmonic that still count as part of it, to take in the window's
        // main lobe. At 96 kHz a bin is about 2.93 Hz, so this is about 17.6 Hz each way. The
        // fundamental must lie well above twice that, or no bin would count as outside.
        const int lobe = 6;
        double fundamental = 0.0, outside = 0.0;

        for (int k = 0; k <= n / 2; ++k)
        {
            const double power = (double) data[(size_t) k] * data[(size_t) k];
            const double hz = k * binHz;
            // The nearest harmonic number. Zero stands for DC, which goes into neither sum, as do
            // the harmonics from the second up.
            const double h = std::round (hz / f0);
            const bool onHarmonic = std::abs (hz - h * f0) <= lobe * binHz;

            if (onHarmonic && h == 1.0)
                fundamental += power;
            else if (! onHarmonic)
                outside += power;
        }

        return 10.0 * std::log10 (outside / fundamental);
    }

    // A cycle is 256 table samples in 16.16 fixed point, or 16777216 phase units. An increment of
    // 1555 at 88200 Hz gives about 8.175 Hz.
    double incrementToHz (int32_t increment, double engineRate)
    {
        return increment * engineRate / (256.0 * 65536.0);
    }
}

TEST (Oscillators, SawtoothAtNote100Is48kBandLimited)
{
    Rig rig (48000.0f);
    rig.settings.waveType = { 1, 1 };
    rig.activate (0);
    rig.setControls (0, 0, noteToPitch (100));
    rig.settle();

    const double engineRate = 96000.0;
    // The frequency comes from the truncated increment the bank really uses. With the ideal note
    // frequency the error would grow with each harmonic and could move energy outside the lobes.
    const double f0 = incrementToHz (rig.bank.getMipMap()->incrementFor (noteToPitch (100)), engineRate);
    const auto x = rig.capture (0, 0, 1 << 15);

    const double db = nonHarmonicToFundamentalDb (x, engineRate, f0);
    // The tables hold nothing above the harmonic limit, so only the interpolation's
    // images remain outside the harmonics: about -89 dB here, near the window's own
    // leakage floor. Anything near -50 dB would mean aliasing tables.
    EXPECT_LT (db, -85.0) << "measured " << db << " dB";

    // Before the rebuild the raw, stepped cycle aliases clearly: the measurement sees it.
    Rig raw (48000.0f);
    raw.settings.waveType = { 1, 1 };
    raw.activate (0);
    raw.setControls (0, 0, noteToPitch (100));
    raw.bank.getMipMap()->prepare (48000.0f);
    raw.settings.clearSegments();
    raw.settings.closeSegment (Rig::capacity);
    std::vector<float> unfiltered;
    // Renders 32 blocks of 1024 samples, exactly the transform's length. The bank is driven
    // directly because the rig's own block would advance the rebuild and filter the tables.
    for (int b = 0; b < 32; ++b)
    {
        raw.settings.clearSegments();
        raw.settings.closeSegment (Rig::capacity);
        raw.bank.renderSegments (Rig::capacity, raw.mask); // no rebuild steps
        const float* p = raw.bank.getOutput (0, 0);
        unfiltered.insert (unfiltered.end(), p, p + Rig::capacity * 64);
    }
    EXPECT_GT (nonHarmonicToFundamentalDb (unfiltered, engineRate, f0), -50.0);
}

// A tenth of a cent at 440 Hz is about 0.025 Hz. One second of sound gives some 440 periods to
// average over, and the three waves used each rise through zero once per cycle, as the crossing
// count requires.
TEST (Oscillators, A4IsIn440HzWithinATenthOfACent)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        SCOPED_TRACE (rate);
        for (int type : { 0, 1, 2 })
        {
            Rig rig (rate);
            rig.settings.waveType = { type, type };
            rig.activate (0);
            rig.setControls (0, 0, noteToPitch (69));
            rig.settle();

            const auto x = rig.capture (0, 0, (int) (2 * rate));
            const double hz = measureFrequency (x, 2.0 * rate);
            EXPECT_LT (std::abs (1200.0 * std::log2 (hz / 440.0)), 0.1) << "type " << type << ": " << hz << " Hz";
        }
    }

    // MIDI note 0 at 44.1 kHz: about 8.175 Hz.
    Rig low (44100.0f);
    EXPECT_NEAR (incrementToHz (low.bank.getMipMap()->incrementFor (noteToPitch (0)), 88200.0), 8.1758, 0.005);
}

// Width is in 1/1024 of a cycle. The low note keeps the ringing at the edges short against the
// cycle, so counting samples above the middle gives the duty.
TEST (Oscillators, PulseWidthRunsFromNarrowToWide)
{
    struct Case { int16_t width; double duty; };
    for (const Case c : { Case { 10, 10.0 / 1024 }, Case { 512, 0.5 }, Case { 1013, 1013.0 / 1024 } })
    {
        SCOPED_TRACE (c.width);
        Rig rig (44100.0f);
        rig.settings.waveType = { 3, 4 };
        rig.activate (0);
        rig.setControls (0, 0, noteToPitch (36), c.width);
        rig.settle();

        const auto x = rig.capture (0, 0, 88200);
        const auto [lo, hi] = std::minmax_element (x.begin(), x.end());
        // Zero would not do as the threshold. Without DC, a step of 2 at a duty of 10/1024 runs
        // from about -0.02 to 1.98, and ringing on the low level would cross zero.
        const float middle = 0.5f * (*lo + *hi); // the edges ring alike on both sides
        double sum = 0.0;
        int high = 0;
        for (float s : x)
        {
            sum += s;
            high += s > middle ? 1 : 0;
        }

        EXPECT_NEAR (sum / (double) x.size(), 0.0, 0.01) << "a pulse has no DC";
        EXPECT_NEAR ((double) high / (double) x.size(), c.duty, 0.004);
        EXPECT_NEAR (*hi - *lo, 2.4f, 0.4f); // a step of 2 plus the ringing of band-limited edges
    }
}

TEST (Oscillators, NoiseStartsFromItsStateAfterAReset)
{
    Rig rig (44100.0f);
    rig.settings.noiseType = 0;
    rig.activate (3);
    rig.activate (9);

    rig.bank.resetAllVoices();
    const auto a = rig.capture (2, 3, 2048);
    // The generator's first value after a reset is fixed, so it can be compared exactly.
    EXPECT_EQ (a[0], 0.5f);
    for (float s : a)
        ASSERT_TRUE (std::abs (s) >= 0.5f && std::abs (s) <= 1.0f);

    // Every voice starts the same sequence after a reset; seeds make them differ.
    const auto b = std::vector<float> (rig.bank.getNoiseOutput (9), rig.bank.getNoiseOutput (9) + 64);
    // Voice 9's buffer still holds the last block captured. As 2048 samples are exactly two
    // blocks, that block matches the final 1024 samples of voice 3.
    EXPECT_TRUE (std::equal (b.begin(), b.end(), a.end() - (Rig::capacity * 64)));

    rig.bank.setNoiseSeed (9, 12345u);
    rig.renderBlock();
    EXPECT_NE (rig.bank.getNoiseOutput (9)[0], rig.bank.getNoiseOutput (3)[0]);

    // A type other than white or pink leaves the noise buffer untouched.
    rig.settings.noiseType = 2;
    const float before = rig.bank.getNoiseOutput (3)[17];
    rig.renderBlock();
    EXPECT_EQ (rig.bank.getNoiseOutput (3)[17], before);
}

// White noise the mixer mutes is not computed, only its sequence moves on: once the
// gain opens, the voice plays what it would have played had it been computed all
// along. Muted in some sub-blocks only, or pink, it is computed as before.
TEST (Oscillators, MutedWhiteNoiseMovesItsSequenceOn)
{
    struct Case { const char* name; int noiseType; int mutedSubBlocks; bool skipped; };
    const Case cases[] = {
        { "white, muted throughout", 0, Rig::capacity, true },
        { "white, muted in part",    0, Rig::capacity - 1, false },
        { "pink, muted throughout",  1, Rig::capacity, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig muted (48000.0f), plain (48000.0f);
        std::vector<VoiceBufferPointers> records (Oscillators::numVoices);
        std::vector<float> gains ((size_t) Rig::capacity, 1.0f);
        // In the second case only the last sub-block stays open, which is enough to have the whole
        // block computed.
        std::fill (gains.begin(), gains.begin() + c.mutedSubBlocks, 0.0f);
        muted.bank.publishBufferPointers (records.data());
        // The record points into the gains vector, so refilling it later in place opens the gain
        // without another call; resizing it could leave the pointer dangling.
        records[5].noiseGain = gains.data();
        muted.bank.setNoiseGainSource (records.data());

        for (auto* rig : { &muted, &plain })
        {
            rig->settings.noiseType = c.noiseType;
            rig->activate (5);
            rig->bank.resetAllVoices();
            // White noise has magnitudes from 0.5 to 1, so a 7 that survives shows that nothing
            // was written.
            std::fill (rig->bank.getNoiseOutput (5), rig->bank.getNoiseOutput (5) + Rig::capacity * 64, 7.0f);
        }

        for (int block = 0; block < 3; ++block)
        {
            muted.renderBlock();
            plain.renderBlock();
        }

        EXPECT_EQ (muted.bank.getNoiseState (5), plain.bank.getNoiseState (5));
        const float* m = muted.bank.getNoiseOutput (5);
        EXPECT_EQ (m[0] == 7.0f, c.skipped);

        std::fill (gains.begin(), gains.end(), 1.0f);
        muted.renderBlock();
        plain.renderBlock();
        EXPECT_TRUE (std::equal (m, m + Rig::capacity * 64, plain.bank.getNoiseOutput (5)));
    }
}

TEST (Oscillators, PinkNoiseSharesOneFilterAcrossVoices)
{
    // Voice 5 has the same seed in both renders, so its output can change only through what voice
    // 2 leaves in the filter. The seeds are set after the reset, which would otherwise put the
    // starting state back.
    auto render = [] (bool withVoice2)
    {
        Rig rig (44100.0f);
        rig.settings.noiseType = 1;
        rig.activate (5);
        if (withVoice2)
            rig.activate (2);
        rig.bank.resetAllVoices();
        rig.bank.setNoiseSeed (5, 777u);
        rig.bank.setNoiseSeed (2, 999u);
        return rig.capture (2, 5, 4096);
    };

    const auto alone = render (false);
    const auto shared = render (true);
    EXPECT_NE (alone, shared);
    EXPECT_EQ (alone, render (false)) << "deterministic";

    // Pink: more energy in the low half of the spectrum than white noise has.
    double lowDiff = 0.0, total = 0.0;
    for (size_t n = 1; n < alone.size(); ++n)
    {
        // The energy of the sample-to-sample differences over the total is about 2 for
        // uncorrelated noise. A ratio below 0.5 means neighbouring samples correlate by more than
        // about 0.75, so low frequencies dominate.
        lowDiff += (double) (alone[n] - alone[n - 1]) * (alone[n] - alone[n - 1]);
        total += (double) alone[n] * alone[n];
    }
    EXPECT_LT (lowDiff / total, 0.5);
}

TEST (Oscillators, WaveChangeRestartsIdleVoicesOnly)
{
    Rig rig (44100.0f);
    rig.settings.waveType = { 1, 1 };
    rig.activate (0);
    rig.setControls (0, 0, noteToPitch (60));
    rig.setControls (0, 1, noteToPitch (60));
    rig.settle();

    // Voice 1 is not in the mask. A phase other than zero makes its restart visible.
    rig.bank.setPhase (0, 1, 0x123456u);
    const uint32_t activeBefore = rig.bank.getPhase (0, 0);
    const uint32_t inc = (uint32_t) rig.bank.getMipMap()->incrementFor (noteToPitch (60));

    rig.settings.setSourceType (1, 2, 3); // square from sub-block 3
    rig.renderBlock();

    EXPECT_EQ (rig.bank.getCurrentType (0), 2);
    EXPECT_EQ (rig.bank.getPhase (0, 1), 0u) << "idle voice restarts at phase 0";
    // Only the low 24 bits, one table cycle, are compared. The unsigned product may wrap at 32
    // bits without harm, as 2^32 is a whole number of cycles. Here the voice advances by about
    // three cycles.
    EXPECT_EQ (rig.bank.getPhase (0, 0) & 0xFFFFFFu, (activeBefore + inc * 64u * Rig::capacity) & 0xFFFFFFu)
        << "a sounding voice keeps its phase through the change";
}

// There is no settling here. Each type gets ten blocks, one per pitch, while a row's rebuild takes
// 12 steps at 48 kHz and 16 at 192 kHz, so unfinished tables are played too. Pitch words outside
// the range are clamped by the mip-map.
TEST (Oscillators, EveryTypeAndPitchStaysFiniteAndBounded)
{
    const int32_t pitches[] = { std::numeric_limits<int32_t>::min(), -1, 0, noteToPitch (0), noteToPitch (69),
                                noteToPitch (127), noteToPitch (127) + 36 * 65536, WaveMipMap::maxPitch,
                                312 * 65536, std::numeric_limits<int32_t>::max() };

    // The highest rates have the longest tables (65536 samples at level 0).
    for (float rate : { 48000.0f, 192000.0f })
    {
        SCOPED_TRACE (rate);
        Rig rig (rate);
        rig.activate (0);

        for (int type = 0; type <= 9; ++type)
        {
            rig.settings.waveType = { type, type };
            for (int32_t p : pitches)
            {
                rig.setControls (0, 0, p, 1013);
                rig.setControls (1, 0, p, 10);
                rig.renderBlock();
                for (int row = 0; row < 2; ++row)
                {
                    for (int n = 0; n < Rig::capacity * 64; ++n)
                    {
                        const float s = rig.bank.getOutput (row, 0)[n];
                        ASSERT_TRUE (std::isfinite (s) && std::abs (s) < 4.0f) << "type " << type << " pitch " << p;
                    }
                }
            }
        }
    }
}

TEST (Oscillators, RenderingIsDeterministicAndAllocationFree)
{
    auto run = []
    {
        Rig rig (44100.0f);
        rig.settings.waveType = { 4, 6 };
        rig.settings.noiseType = 1;
        for (int v : { 0, 17, 127 })
        {
            rig.activate (v);
            rig.setControls (0, v, noteToPitch (40 + v / 4), (int16_t) (100 + v));
            rig.setControls (1, v, noteToPitch (52 + v / 8));
        }

        std::vector<float> out;
        // Room for all 5120 samples is reserved before counting starts, so that the vector's
        // growth is not mistaken for an allocation by the bank.
        out.reserve (40 * 2 * 64);
        AllocationCounter allocations;
        for (int b = 0; b < 40; ++b)
        {
            if (b == 20)
                rig.settings.setSourceType (2, 9, 5);
            rig.renderBlock();
            for (int row = 0; row < 2; ++row)
                out.insert (out.end(), rig.bank.getOutput (row, 17), rig.bank.getOutput (row, 17) + 64);
        }
        EXPECT_EQ (allocations.count(), 0u);
        return out;
    };

    // Two fresh rigs must agree exactly, sample for sample, with no tolerance.
    EXPECT_EQ (run(), run());
}

TEST (Oscillators, SettingsSegmentsAndMix)
{
    OscillatorSettings s;
    s.allocateSegments (4);

    s.setSourceType (1, 0, 0); // unchanged type: no segment
    EXPECT_EQ (s.segmentCount, 0);
    // Sources are 0 for noise, 1 and 2 for the oscillators. A change closes the running segment
    // with the old types, so the segments cover sub-blocks 0 to 1, 1 to 3 and 3 to 4. A second
    // close at the same end adds nothing.
    s.setSourceType (1, 2, 1);
    s.setSourceType (0, 1, 1); // same time: one boundary
    s.setSourceType (2, 5, 3);
    s.closeSegment (4);
    s.closeSegment (4);
    ASSERT_EQ (s.segmentCount, 3);
    EXPECT_EQ (s.segments[0].end, 1);
    EXPECT_EQ (s.segments[0].osc1Type, 0);
    EXPECT_EQ (s.segments[1].osc1Type, 2);
    EXPECT_EQ (s.segments[1].noiseType, 1);
    EXPECT_EQ (s.segments[1].end, 3);
    EXPECT_EQ (s.segments[2].osc2Type, 5);
    EXPECT_EQ (s.segments[2].end, 4);

    s.setPulseWidth (0, 50);
    s.setPulseWidth (1, 99);
    // Percent scaled to 1024 and truncated: 99 gives 1013.76, stored as 1013.
    EXPECT_EQ (s.pulseWidthScaled[0], 512);
    EXPECT_EQ (s.pulseWidthScaled[1], 1013);

    s.oscMix = 40;
    s.noiseMix = 7;
    s.driveChanged = 1;
    s.latchMix();
    EXPECT_EQ (s.currentOscMix, 40);
    EXPECT_FLOAT_EQ (s.oscMixScaled, 0.4f);
    EXPECT_EQ (s.currentNoiseMix, 7);
    EXPECT_EQ (s.driveChanged, 0);
}

TEST (Oscillators, BufferLayoutAndPointers)
{
    Rig rig (44100.0f);
    // Each voice's buffer has one sub-block more than the capacity: 17 * 64 = 1088 floats.
    EXPECT_EQ (rig.bank.getStride(), (Rig::capacity + 1) * 64);

    std::vector<VoiceBufferPointers> records (Oscillators::numVoices);
    rig.bank.publishBufferPointers (records.data());
    for (int v : { 0, 1, 127 })
    {
        EXPECT_EQ (records[(size_t) v].pitch2, rig.bank.getPitch (1, v));
        EXPECT_EQ (records[(size_t) v].output1, rig.bank.getOutput (0, v));
        EXPECT_EQ (records[(size_t) v].noiseOutput, rig.bank.getNoiseOutput (v));
        // A stride is 4352 bytes, a multiple of 16, so the alignment of a row's first voice
        // carries over to all the others.
        EXPECT_EQ (reinterpret_cast<uintptr_t> (records[(size_t) v].output2) % 16, 0u);
    }
    EXPECT_EQ (records[1].output1 - records[0].output1, rig.bank.getStride());
}
