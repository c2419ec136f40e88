#include "../../Engine/Kernels/KernelLevels.h"
#include "Engine/Tables/TableSet.h"
#include "Engine/Voice/TvxOscillators.h"
#include "TableStorage/TableState.h"
#include "Engine/Tables/WavetableVoices.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    constexpr int32_t pitchOf (int note) { return (note + 120) * 65536; }

    struct Player
    {
        explicit Player (float hostRate) : voices (tables.getWavetable (0), tables.getWavetable (1))
        {
            tables.setSampleRate (hostRate);
            voices.setSampleRate (hostRate);
        }

        std::vector<float> render (int row, int voice, int32_t pitch, int subBlocks, int offset = 0)
        {
            std::vector<float> out ((size_t) subBlocks * 64);
            for (int i = 0; i < subBlocks; ++i)
                voices.renderSubBlock (row, voice, pitch, offset, out.data() + i * 64);
            return out;
        }

        TableSet tables;
        WavetableVoices voices;
    };

    // Magnitude spectrum (Hann window) of the first 2^order samples, normalised so
    // that a full-scale sine peaks near 1.
    std::vector<float> spectrum (const std::vector<float>& x, int order)
    {
        const int n = 1 << order;
        std::vector<float> data ((size_t) n * 2, 0.0f);
        for (int i = 0; i < n; ++i)
            data[(size_t) i] = x[(size_t) i] * (0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) n));

        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (data.data());
        data.resize ((size_t) n / 2);
        for (auto& v : data)
            v *= 4.0f / (float) n;
        return data;
    }

    float peakNear (const std::vector<float>& mag, double frequency, double binWidth)
    {
        const int centre = (int) std::lround (frequency / binWidth);
        float peak = 0.0f;
        for (int b = juce::jmax (0, centre - 2); b <= juce::jmin ((int) mag.size() - 1, centre + 2); ++b)
            peak = juce::jmax (peak, mag[(size_t) b]);
        return peak;
    }
}

// Frame 255 of a fresh table is a ramp: every harmonic k at about 1/k. Played at
// the engine rate (twice the host rate), only the harmonics below half the table's
// rate remain.
TEST (WavetablePlayback, KeepsTheHarmonicsBelowHalfTheRateAtEachPitch)
{
    for (float hostRate : { 44100.0f, 48000.0f })
    {
        for (int note : { 57, 81, 93 })
        {
            Player p (hostRate);
            p.voices.setTablePosition (0, 255);
            const auto out = p.render (0, 3, pitchOf (note), 300);

            const int order = 14;
            const auto mag = spectrum (out, order);
            const double engineRate = 2.0 * hostRate;
            const double binWidth = engineRate / (1 << order);
            const double f0 = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            const int kept = (int) (hostRate * 0.5 / f0);

            const float fundamental = peakNear (mag, f0, binWidth);
            EXPECT_NEAR (fundamental, 2.0f / juce::MathConstants<float>::pi, 0.1f) << hostRate << " note " << note;

            // The last kept harmonic is there at about 1/k of the fundamental.
            const float last = peakNear (mag, kept * f0, binWidth);
            EXPECT_GT (last, fundamental / (float) kept * 0.5f) << hostRate << " note " << note << " k " << kept;

            // The first removed harmonic is gone: at least 12 dB below what the
            // ramp would put there.
            EXPECT_LT (peakNear (mag, (kept + 1) * f0, binWidth), fundamental / (float) (kept + 1) * 0.25f) << hostRate << " note " << note;

            auto worstIn = [&] (double from, double to)
            {
                float worst = 0.0f;
                for (int b = (int) (from / binWidth); b < juce::jmin ((int) mag.size(), (int) (to / binWidth)); ++b)
                    worst = juce::jmax (worst, mag[(size_t) b]);
                return worst;
            };

            // Nothing folds into the band the host hears. Above the host's Nyquist
            // only the faint images of the cubic interpolation remain, which the
            // decimator removes.
            EXPECT_LT (worstIn (kept * f0 + 50.0, hostRate * 0.5), fundamental * 0.001f) << hostRate << " note " << note;
            EXPECT_LT (worstIn (hostRate * 0.5, engineRate * 0.5), fundamental * 0.02f) << hostRate << " note " << note;
        }
    }
}

TEST (WavetablePlayback, PitchWordGivesTheFrequencyWithCents)
{
    WavetableOscillator o;
    EXPECT_FLOAT_EQ (WavetableVoices::frequencyOf (pitchOf (69), o), 440.0f);
    EXPECT_NEAR (WavetableVoices::frequencyOf (pitchOf (57), o), 220.0f, 1.0e-3f);
    EXPECT_NEAR (WavetableVoices::frequencyOf (pitchOf (69) + 655 * 50, o), 440.0f * std::pow (2.0f, 50.0f / 1200.0f), 1.0e-3f);
    EXPECT_NEAR (WavetableVoices::frequencyOf (pitchOf (69) + 0xFFFF, o), 440.0f * std::pow (2.0f, 99.0f / 1200.0f), 1.0e-3f);
}

// Sweeping the position moves through neighbouring frames with the phase running
// on: the largest sample step stays that of the frames themselves.
TEST (WavetablePlayback, PositionSweepsHaveNoClicks)
{
    for (float hostRate : { 44100.0f, 48000.0f })
    {
        Player p (hostRate);
        const int32_t pitch = pitchOf (45);

        auto maxStep = [] (const std::vector<float>& x, size_t from)
        {
            float m = 0.0f;
            for (size_t i = from + 1; i < x.size(); ++i)
                m = juce::jmax (m, std::abs (x[i] - x[i - 1]));
            return m;
        };

        // The steepest step any single frame has on its own.
        float reference = 0.0f;
        for (int frame = 0; frame < 256; ++frame)
            reference = juce::jmax (reference, maxStep (p.render (0, 0, pitch, 12, frame), 64));

        // Base position sweep, then a modulation sweep back, one frame per sub-block.
        p.voices.setTablePosition (0, 0);
        p.render (0, 0, pitch, 1, 0);
        std::vector<float> sweep;
        std::vector<float> block (64);
        sweep.reserve (512 * 64);
        {
            AllocationCounter allocations;
            for (int i = 0; i < 256; ++i)
            {
                p.voices.setTablePosition (0, i);
                p.voices.renderSubBlock (0, 0, pitch, 0, block.data());
                sweep.insert (sweep.end(), block.begin(), block.end());
            }
            for (int i = 0; i < 256; ++i)
            {
                p.voices.renderSubBlock (0, 0, pitch, -i, block.data());
                sweep.insert (sweep.end(), block.begin(), block.end());
            }
            EXPECT_EQ (allocations.count(), 0u);
        }

        EXPECT_EQ (p.voices.getVoice (0, 0).oscillator.getFrame(), 0);
        EXPECT_LE (maxStep (sweep, 0), reference * 1.05f + 0.005f) << hostRate;
        for (float v : sweep)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (WavetablePlayback, RowsReadTheirOwnTableAndRenderDeterministically)
{
    Player p (48000.0f);
    auto& second = p.tables.getWavetable (1);
    juce::ValueTree flat ("Table");
    for (int position : { 0, 255 })
    {
        WaveSource s;
        for (int i = 0; i < 256; ++i)
            s.getSamples()[i] = i < 128 ? 0.5f : -0.5f;
        s.setPositionQuietly (position);
        flat.appendChild (TableState::getKeyState (s), nullptr);
    }
    ASSERT_TRUE (TableState::setState (second, flat));

    const auto a = p.render (0, 10, pitchOf (60), 8);
    const auto b = p.render (1, 10, pitchOf (60), 8);
    EXPECT_NE (a, b);

    Player q (48000.0f);
    EXPECT_EQ (q.render (0, 10, pitchOf (60), 8), a);
    EXPECT_EQ (p.voices.getVoice (1, 10).oscillator.getReaderIndex(), 21);
}

// A position event renders nothing at once: each voice renders its new frame when
// it next plays, and a new frame with a new harmonic count costs one render. What
// plays is exactly what an oscillator rendering every change at once plays.
TEST (WavetablePlayback, FramesRenderWhenTheVoicePlaysAndSoundTheSame)
{
    Player p (48000.0f);
    WavetableOscillator reference;
    reference.setSampleRate (96000.0f);
    reference.setTable (&p.tables.getWavetable (0));
    reference.setReaderIndex (200);

    struct Step { int basePosition; int32_t pitch; int32_t offset; };
    const Step steps[] = { { 0, pitchOf (69), 0 },   { 40, pitchOf (69), 0 },    { 40, pitchOf (71), 3 },
                           { 90, pitchOf (71), 3 },  { 90, pitchOf (71) + 20000, -50 }, { 255, pitchOf (40), 10 },
                           { 255, pitchOf (93), 0 }, { 7, pitchOf (93), 0 },     { 7, pitchOf (93), 0 } };

    std::vector<float> played (64), expected (64);
    int basePosition = 0, offset = 0;

    for (const auto& s : steps)
    {
        const int othersBefore = p.voices.getVoice (0, 5).oscillator.getRenderCount();
        const int before = p.voices.getVoice (0, 3).oscillator.getRenderCount();
        p.voices.setTablePosition (0, s.basePosition);
        EXPECT_EQ (p.voices.getVoice (0, 3).oscillator.getRenderCount(), before);
        p.voices.renderSubBlock (0, 3, s.pitch, s.offset, played.data());
        EXPECT_LE (p.voices.getVoice (0, 3).oscillator.getRenderCount(), before + 1);
        EXPECT_EQ (p.voices.getVoice (0, 5).oscillator.getRenderCount(), othersBefore);

        // The old order: the frequency first, then every frame change rendered at once.
        reference.setFrequency (WavetableVoices::frequencyOf (s.pitch, reference));
        if (s.basePosition != basePosition || s.offset != offset)
            reference.setFrame (s.basePosition + s.offset);
        basePosition = s.basePosition;
        offset = s.offset;
        for (auto& v : expected)
            v = reference.tick();

        EXPECT_EQ (played, expected) << "base " << s.basePosition << " offset " << s.offset;
        EXPECT_EQ (p.voices.getVoice (0, 3).oscillator.getFrame(), juce::jlimit (0, 255, s.basePosition + s.offset));
    }
}

// The semitone part of the frequency comes from a table inside the usual range and
// is computed outside it: both equal the formula in double precision.
TEST (WavetablePlayback, FrequencyOfEveryPitchWordEqualsTheFormula)
{
    WavetableOscillator o;
    for (int semitone = -40; semitone < 560; ++semitone)
    {
        for (int32_t fraction : { 0, 655 * 37, 0xFFFF })
        {
            const int32_t word = semitone * 65536 + fraction;
            const auto base = (float) (440.0 * std::pow (2.0, (double) (semitone - 189) / 12.0));
            const int cents = juce::jmin (99, (int) ((double) fraction / 655.0));
            ASSERT_EQ (WavetableVoices::frequencyOf (word, o), base * o.getCentsFactor (cents)) << semitone;
        }
    }

    // Every fraction of one semitone, through each step of the cents and past 99.
    for (int32_t fraction = 0; fraction <= 0xFFFF; ++fraction)
    {
        const int32_t word = 189 * 65536 + fraction;
        const int cents = juce::jmin (99, (int) ((double) fraction / 655.0));
        ASSERT_EQ (WavetableVoices::frequencyOf (word, o), 440.0f * o.getCentsFactor (cents)) << fraction;
    }
}

// The bank's wavetable rows play the same in every kernel form, also where the bank
// reads many voices together: pitches and table positions that differ per voice and
// change every sub-block, a block in two passes (the second starting mid-block),
// voices falling silent and joining again (twenty, then thirteen, then twenty), and a
// voice that starts over, whose reader must go back to the cycle's start.
TEST (WavetablePlayback, BankVoicesPlayTheSameInEveryKernelForm)
{
    constexpr int capacity = 8;
    constexpr int numVoices = 20;

    auto play = [] (KernelLevel::Level level)
    {
        const kerneltest::ScopedLevel use (level);

        TableSet tables;
        tables.setSampleRate (48000.0f);
        tvx3::Oscillators bank (tables);
        OscillatorSettings settings;
        settings.allocateSegments (capacity);
        bank.setSettings (&settings);
        settings.setSampleRate (48000.0f);
        bank.setSampleRate (48000.0f);
        bank.allocateBuffers (capacity);
        settings.setSourceType (1, tvx3::Oscillators::wavetableType, 0);
        settings.setSourceType (2, tvx3::Oscillators::wavetableType, 0);
        bank.setTablePosition (0, 30);
        bank.setTablePosition (1, 200);

        std::vector<float> out;
        for (int block = 0; block < 6; ++block)
        {
            uint8_t mask[Oscillators::maskBytes] {};
            for (int v = 0; v < numVoices; ++v)
                if (! (block >= 2 && block < 4 && v >= 3 && v < 10))
                    mask[v >> 3] = (uint8_t) (mask[v >> 3] | (1 << (v & 7)));

            for (int row = 0; row < 2; ++row)
            {
                for (int v = 0; v < numVoices; ++v)
                {
                    for (int i = 0; i < capacity; ++i)
                    {
                        const int t = block * capacity + i;
                        bank.getPitch (row, v)[i] = pitchOf (30 + 3 * v + 7 * row) + t * 2500 * (v % 3);
                        bank.getTablePosition (row, v)[i] = (v * 7 + t * (v % 4)) % 90 - 20;
                    }
                }

                // Voice 9 starts a new note as it sounds again.
                if (block == 4)
                    bank.setPhase (row, 9, 0);
            }

            settings.clearSegments();
            settings.closeSegment (3);
            settings.closeSegment (capacity);
            bank.renderSegments (capacity, mask);

            for (int row = 0; row < 2; ++row)
                for (int v = 0; v < numVoices; ++v)
                    if (Oscillators::isActive (mask, v))
                        out.insert (out.end(), bank.getOutput (row, v), bank.getOutput (row, v) + capacity * 64);
        }
        return out;
    };

    const auto expected = play (KernelLevel::portable);
    for (const auto level : kerneltest::availableLevels())
    {
        const auto actual = play (level);
        ASSERT_EQ (actual.size(), expected.size());
        size_t first = actual.size();
        for (size_t i = 0; i < actual.size() && first == actual.size(); ++i)
            if (std::memcmp (&actual[i], &expected[i], sizeof (float)) != 0)
                first = i;
        EXPECT_EQ (first, actual.size()) << KernelLevel::name (level) << " departs from the portable form";
    }
}

// A reader works the harmonic count out only for frequencies outside the range it
// has seen give its count; inside, it relies on the count never rising with the
// frequency. Whatever path the frequencies take (a vibrato across a count's edge, a
// glide down through many counts and back, frequencies at and below zero, NaN, an
// infinity) and when the table's rate changes under a frequency that stays, the
// reader's cycle is the table's own render at that frequency, and it renders
// exactly when the count changes.
TEST (WavetablePlayback, ReaderFollowsTheHarmonicCountOfEveryFrequency)
{
    Wavetable table;
    table.setSampleRate (96000.0f);

    WavetableOscillator reader;
    reader.setSampleRate (96000.0f);
    reader.setReaderIndex (7);
    reader.setTable (&table);
    reader.setFrame (200);

    struct Step { float frequency; float tableRate; };
    std::vector<Step> steps;

    // A vibrato across the edge between 48000 / f = 100 and 101 harmonics, both ways.
    for (int i = 0; i < 40; ++i)
        steps.push_back ({ 48000.0f / 100.5f * (1.0f + 0.01f * std::sin ((float) i)), 96000.0f });
    // A glide down through many counts, then up again past where it started.
    for (float f = 4000.0f; f > 300.0f; f *= 0.93f)
        steps.push_back ({ f, 96000.0f });
    for (float f = 300.0f; f < 9000.0f; f *= 1.21f)
        steps.push_back ({ f, 96000.0f });
    // Frequencies that keep every harmonic, and ones that make no sense.
    for (float f : { 0.0f, -0.0f, -50.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 372.0f,
                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 372.0f })
        steps.push_back ({ f, 96000.0f });
    // The table's rate halves and comes back: 473 and 475 Hz keep 102 harmonics at
    // 96 kHz, and 474 Hz between them keeps 51 at 48 kHz.
    for (const auto& s : { Step { 473.0f, 96000.0f }, Step { 475.0f, 96000.0f }, Step { 474.0f, 48000.0f },
                           Step { 473.5f, 48000.0f }, Step { 474.5f, 96000.0f } })
        steps.push_back (s);
    // The rate moves while the frequency stays: a held note when the host's rate
    // changes.
    for (const auto& s : { Step { 474.5f, 48000.0f }, Step { 474.5f, 96000.0f }, Step { 474.5f, 96000.0f },
                           Step { 2000.0f, 96000.0f }, Step { 2000.0f, 44100.0f } })
        steps.push_back (s);

    int keyBefore = table.getRenderKey (reader.getFrequency());
    int renders = reader.getRenderCount();

    for (const auto& s : steps)
    {
        table.setSampleRate (s.tableRate);
        reader.setFrequency (s.frequency);

        float expected[TableBase::renderBufferLength];
        ASSERT_TRUE (table.renderFrame (s.frequency, 200, expected));
        ASSERT_EQ (0, std::memcmp (expected, reader.getBuffer(), sizeof (float) * TableBase::frameLength))
            << "at " << s.frequency << " Hz, table rate " << s.tableRate;

        const int key = table.getRenderKey (s.frequency);
        EXPECT_EQ (reader.getRenderCount() - renders, key != keyBefore ? 1 : 0)
            << "at " << s.frequency << " Hz, table rate " << s.tableRate;
        keyBefore = key;
        renders = reader.getRenderCount();
    }
}
