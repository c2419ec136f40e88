#pragma once

#include "PluginHost.h"
#include "RenderSession.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <cmath>
#include <utility>
#include <vector>

// Measuring the built plug-in the way a host hears it: a loaded VST3 set up by
// parameter identifiers, rendered offline, and analysed by averaged spectra and by
// cross-correlation against a second render.
namespace measure
{
    constexpr double pi = 3.14159265358979323846;

    // A parameter value for a hosted plug-in: either a normalised value or a text that
    // the parameter parses itself.
    struct Setting
    {
        const char* identifier;
        float normalised = -1.0f;
        const char* text = nullptr;
    };

    inline Setting value (const char* identifier, float normalised) { return { identifier, normalised, nullptr }; }
    inline Setting text (const char* identifier, const char* t) { return { identifier, -1.0f, t }; }

    // Loads a fresh instance of the built VST3 and applies the settings in order. A
    // setting that names no parameter fails the calling test.
    inline std::unique_ptr<juce::AudioPluginInstance> loadWith (const std::vector<Setting>& settings,
                                                                double rate = 48000.0, int block = 512)
    {
        auto loaded = tvxhost::loadPlugin (tvxhost::Format::vst3, TVX_DEFAULT_VST3, rate, block);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
        if (loaded.instance == nullptr)
            return nullptr;

        for (const auto& s : settings)
        {
            auto* p = tvxhost::findParameter (*loaded.instance, s.identifier);
            EXPECT_NE (p, nullptr) << s.identifier;
            if (p == nullptr)
                continue;
            const float v = juce::jlimit (0.0f, 1.0f, s.text != nullptr ? p->getValueForText (s.text) : s.normalised);
            p->setValueNotifyingHost (v);
            EXPECT_NEAR (p->getValue(), v, 1.0e-6f) << s.identifier << " did not take its value";
        }
        return std::move (loaded.instance);
    }

    // One note held from `start` to `end` seconds, rendered with `tail` seconds after it.
    inline juce::AudioBuffer<float> renderNote (juce::AudioProcessor& plugin, int note, double start, double end,
                                                double tail, double rate = 48000.0, int block = 512)
    {
        juce::MidiMessageSequence notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), start);
        notes.addEvent (juce::MidiMessage::noteOff (1, note), end);
        tvxhost::RenderOptions options;
        options.sampleRate = rate;
        options.blockSize = block;
        options.tailSeconds = tail;
        return tvxhost::render (plugin, notes, options);
    }

    // Renders `seconds` of audio block by block with the notes given (times in
    // seconds), calling beforeBlock (start sample) ahead of each block so that a test
    // can move parameters at block boundaries the way host automation does.
    inline juce::AudioBuffer<float> renderWithChanges (juce::AudioProcessor& plugin, const juce::MidiMessageSequence& notes,
                                                       double seconds, const std::function<void (int)>& beforeBlock,
                                                       double rate = 48000.0, int block = 512)
    {
        tvxhost::RenderOptions options;
        options.sampleRate = rate;
        options.blockSize = block;
        options.tailSeconds = std::max (0.0, seconds - notes.getEndTime());
        options.beforeBlock = beforeBlock;
        return tvxhost::render (plugin, notes, options);
    }

    // The first sample whose magnitude reaches `threshold`, or -1.
    inline int onset (const float* x, int length, float threshold)
    {
        for (int i = 0; i < length; ++i)
            if (std::abs (x[i]) >= threshold)
                return i;
        return -1;
    }

    // The largest |a[i + shift] - gain * b[i]| over the samples where both exist,
    // relative to the largest |gain * b[i]|.
    inline double shiftedMismatch (const float* a, int lengthA, const float* b, int lengthB, int shift, double gain)
    {
        double worst = 0.0, top = 0.0;
        for (int i = 0; i < lengthB; ++i)
        {
            const int j = i + shift;
            top = std::max (top, std::abs (gain * b[i]));
            if (j >= 0 && j < lengthA)
                worst = std::max (worst, std::abs ((double) a[j] - gain * b[i]));
        }
        return top > 0.0 ? worst / top : worst;
    }

    // Power spectrum of x[from, to), averaged over Hann-windowed frames of 2^order
    // samples that overlap by half (Welch). Entry k belongs to k * rate / 2^order Hz.
    inline std::vector<double> averagedPowerSpectrum (const float* x, int from, int to, int order)
    {
        const int size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<float> frame ((size_t) size * 2);
        std::vector<double> power ((size_t) size / 2 + 1, 0.0);
        std::vector<float> window ((size_t) size);
        for (int i = 0; i < size; ++i)
            window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / size));

        int frames = 0;
        for (int start = from; start + size <= to; start += size / 2, ++frames)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (int i = 0; i < size; ++i)
                frame[(size_t) i] = x[start + i] * window[(size_t) i];
            fft.performFrequencyOnlyForwardTransform (frame.data(), true);
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += (double) frame[k] * (double) frame[k];
        }

        for (auto& p : power)
            p /= std::max (1, frames);
        return power;
    }

    inline double toDb (double power) { return 10.0 * std::log10 (std::max (power, 1.0e-30)); }

    // The lag (in samples, with a parabolic sub-sample refinement) at which `wet`
    // best matches `reference`, searched over [minLag, maxLag]: the delay of wet
    // behind reference. `peak` receives the normalised correlation there.
    inline double delayByCorrelation (const float* reference, const float* wet, int length, int minLag, int maxLag,
                                      double* peak = nullptr)
    {
        auto correlation = [&] (int lag)
        {
            double sum = 0.0;
            for (int i = 0; i < length; ++i)
            {
                const int j = i + lag;
                if (j >= 0 && j < length)
                    sum += (double) reference[i] * (double) wet[j];
            }
            return sum;
        };

        double energyRef = 0.0, energyWet = 0.0;
        for (int i = 0; i < length; ++i)
        {
            energyRef += (double) reference[i] * reference[i];
            energyWet += (double) wet[i] * wet[i];
        }

        int best = minLag;
        double bestValue = -1.0e300;
        std::vector<double> values;
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            const double c = correlation (lag);
            values.push_back (c);
            if (c > bestValue)
            {
                bestValue = c;
                best = lag;
            }
        }

        if (peak != nullptr)
            *peak = bestValue / std::sqrt (std::max (1.0e-30, energyRef * energyWet));

        const auto at = (size_t) (best - minLag);
        if (at == 0 || at + 1 >= values.size())
            return best;
        const double a = values[at - 1], b = values[at], c = values[at + 1];
        const double denominator = a - 2.0 * b + c;
        return denominator < 0.0 ? best + 0.5 * (a - c) / denominator : best;
    }

    // Difference of two renders, channel by channel.
    inline juce::AudioBuffer<float> difference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        juce::AudioBuffer<float> d (a.getNumChannels(), std::min (a.getNumSamples(), b.getNumSamples()));
        for (int c = 0; c < d.getNumChannels(); ++c)
            for (int i = 0; i < d.getNumSamples(); ++i)
                d.setSample (c, i, a.getSample (c, i) - b.getSample (c, i));
        return d;
    }

    inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }

    // Bit for bit the same wherever either holds a sample at or above `floor`; below it
    // the two may differ. An instance goes idle (exact zeros) once every tail it holds
    // has fallen below its idle threshold, so two set-ups that sound the same but hold
    // different inaudible tails part only there.
    inline bool identicalAbove (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float floor)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const float x = a.getSample (c, i), y = b.getSample (c, i);
                if (std::memcmp (&x, &y, sizeof (float)) != 0 && (std::abs (x) >= floor || std::abs (y) >= floor))
                    return false;
            }
        return true;
    }
}
