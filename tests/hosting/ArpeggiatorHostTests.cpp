#include "HostedFormats.h"
#include "HostedSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

// The arpeggiator as a DAW drives it: a held triad, the host's transport playing at
// 120 bpm, the arpeggio following the host's bar at sixteenths.
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double bpm = 120.0;
    constexpr int sixteenth = 6000; // samples at 48 kHz and 120 bpm
    constexpr int subBlock = 32;
    const int triad[] = { 72, 76, 79 };

    double frequencyOf (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }

    // A plain saw through an open filter that dies away well within a sixteenth, so
    // every arpeggio note starts out of silence; effects off.
    const std::vector<tvxtest::Setting> percussivePatch {
        { "Osc1Waveform", "Sawtooth" }, { "OscMix", "0" }, { "NoiseMix", "0" },
        { "FilterType", "Low Pass" }, { "FilterFreq", "16000" }, { "FilterQ", "0" }, { "EnvToFilter", "0" },
        { "AmpAttack", "0.001" }, { "AmpDecay", "0.01" }, { "AmpSustain", "0" }, { "AmpRelease", "0.001" },
        { "ChorusState", "Off" }, { "DelayState", "Off" }, { "ReverbState", "Off" },
    };

    // The arpeggiator up over the held keys at sixteenths of the host's bar.
    const std::vector<tvxtest::Setting> arpeggio {
        { "Function", "Poly 8" }, { "Arpeggio", "Up" }, { "ArpeggioOrder", "Pitch" },
        { "ArpeggioOctM1", "Off" }, { "ArpeggioOctP1", "Off" }, { "ArpeggioOctP2", "Off" },
        { "TempoExternal", "External" }, { "ArpeggioRate", "16" }, { "GateTime", "50" },
    };

    // Sample positions where sound starts after at least `gap` samples of silence.
    std::vector<int> findOnsets (const std::vector<float>& x, float threshold, int gap)
    {
        std::vector<int> onsets;
        int quiet = gap;
        for (int i = 0; i < (int) x.size(); ++i)
        {
            if (std::abs (x[(size_t) i]) > threshold)
            {
                if (quiet >= gap)
                    onsets.push_back (i);
                quiet = 0;
            }
            else
            {
                ++quiet;
            }
        }
        return onsets;
    }

    // Magnitude of the component at f in a Hann-windowed stretch.
    double magnitudeAt (const std::vector<float>& x, size_t start, size_t length, double f)
    {
        const double pi = 3.14159265358979323846;
        std::complex<double> sum;
        for (size_t n = 0; n < length && start + n < x.size(); ++n)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) n / (double) length);
            sum += w * (double) x[start + n] * std::polar (1.0, -2.0 * pi * f * (double) n / sampleRate);
        }
        return std::abs (sum);
    }

    // The key of the triad whose fundamental is strongest just after the onset.
    int keyAt (const std::vector<float>& x, int onset)
    {
        int best = -1;
        double strongest = -1.0;
        for (int key : triad)
        {
            const double m = magnitudeAt (x, (size_t) onset, 1200, frequencyOf (key));
            if (m > strongest)
            {
                strongest = m;
                best = key;
            }
        }
        return best;
    }
}

class HostedArpeggiator : public ::testing::TestWithParam<tvxtest::FormatCase> {};

TEST_P (HostedArpeggiator, AHeldTriadStepsUpOnTheSixteenthGridOfTheHostBar)
{
    auto loaded = tvxhost::loadPlugin (GetParam().format, GetParam().location, sampleRate, 512);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    ASSERT_TRUE (tvxtest::applySettings (plugin, percussivePatch));
    ASSERT_TRUE (tvxtest::applySettings (plugin, arpeggio));

    // The triad is struck at the first bar's start and held for two bars (about
    // four seconds); the host plays from sample 0.
    const double held = 2 * 16 * sixteenth / sampleRate;
    juce::MidiMessageSequence notes;
    for (int key : triad)
    {
        notes.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0.0);
        notes.addEvent (juce::MidiMessage::noteOff (1, key), held);
    }
    notes.updateMatchedPairs();

    tvxhost::RenderOptions options;
    options.sampleRate = sampleRate;
    options.blockSize = 512; // not a divisor of a sixteenth: steps fall inside blocks
    options.tailSeconds = 0.2;
    options.bpm = bpm;
    const auto audio = tvxhost::render (plugin, notes, options);

    std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    const float peak = audio.getMagnitude (0, 0, audio.getNumSamples());
    ASSERT_GT (peak, 0.01f);

    const auto onsets = findOnsets (left, peak * 1.0e-3f, sixteenth / 3);
    const int expected = (int) std::lround (held * sampleRate) / sixteenth;
    ASSERT_EQ ((int) onsets.size(), expected) << "one note per sixteenth while the keys are held";

    // The walk starts on the lowest key at the bar start (the chord is struck on
    // the step), rises through the triad and starts over at the bottom.
    for (size_t k = 0; k < onsets.size(); ++k)
    {
        const int gridPoint = (int) k * sixteenth;
        EXPECT_LT (std::abs (onsets[k] - gridPoint), subBlock) << "step " << k << " at sample " << onsets[k];
        EXPECT_EQ (keyAt (left, onsets[k]), triad[k % 3]) << "step " << k << " at sample " << onsets[k];
    }
}

TVX_FOR_EVERY_HOSTED_FORMAT (HostedArpeggiator);
