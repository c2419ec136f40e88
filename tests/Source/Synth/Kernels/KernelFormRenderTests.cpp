// The whole instrument renders the same samples, bit for bit, whichever kernel form
// runs its filter stages, oscillators and wavetable frames: a render made on a
// processor without AVX2 equals one made with it.

#include "../../Engine/Kernels/KernelLevels.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    // The value is the text a user would see or type, such as "LP 2 Pole", so the cases do not
    // depend on choice indices or normalised numbers.
    struct Setting
    {
        const char* id;
        const char* text;
    };

    // getValueForText turns the text into the normalised value that setValueNotifyingHost takes. A
    // missing parameter ends only this call, so the render goes on, but the test is marked as
    // failed.
    void set (Tarnovex3AudioProcessor& processor, const Setting& s)
    {
        auto* p = processor.getTreeState().getParameter (s.id);
        ASSERT_NE (p, nullptr) << s.id;
        p->setValueNotifyingHost (p->getValueForText (s.text));
    }

    // Eight notes struck and released in odd blocks, at 48 kHz.
    std::vector<float> render (const std::vector<Setting>& settings)
    {
        auto processor = std::make_unique<Tarnovex3AudioProcessor>();
        // The settings are applied in list order before prepareToPlay, so a later entry for the
        // same parameter would win over an earlier one.
        for (const auto& s : settings)
            set (*processor, s);

        const double rate = 48000.0;
        const int maxBlock = 300;
        processor->setPlayConfigDetails (0, 2, rate, maxBlock);
        processor->setNonRealtime (true);
        processor->prepareToPlay (rate, maxBlock);

        // One round of these sizes is 766 samples. After 31 rounds 254 samples of the 24000 are
        // left, so the last block is cut from 300 to 254.
        const int blockSizes[] = { 300, 17, 256, 129, 64 };
        const int length = 24000;
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, maxBlock);
        int next = 0;

        for (int position = 0; position < length;)
        {
            const int n = std::min (blockSizes[next++ % 5], length - position);
            // The view borrows the memory of the larger buffer and only shortens its length, so
            // the processor sees exactly n samples without a new allocation of sample data.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            view.clear();
            juce::MidiBuffer midi;
            for (int k = 0; k < 8; ++k)
            {
                // The range checks put each event into exactly one block and make its time
                // relative to that block. The second note starts at sample 700, which lies in the
                // block from 573 to 701, and is sent with offset 127.
                const int on = 700 * k, off = 15000 + 500 * k;
                if (on >= position && on < position + n)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 5 * k, (juce::uint8) (70 + 7 * k)), on - position);
                if (off >= position && off < position + n)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 40 + 5 * k), off - position);
            }
            processor->processBlock (view, midi);
            // Each block adds its left samples and then its right ones, so the result alternates
            // by block. That order is the same for every render, which is all the comparison
            // needs.
            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), view.getReadPointer (c), view.getReadPointer (c) + n);
            position += n;
        }

        processor->releaseResources();
        return out;
    }
}

TEST (KernelForms, EveryFormRendersTheInstrumentBitForBit)
{
    const std::vector<Setting> common {
        { "Function", "Poly 16" }, { "UnisonMode", "Poly 4Vc" }, { "UnisonDetune", "15" },
        { "AmpSustain", "80" }, { "FilterFreq", "1800" }, { "EnvToFilter", "40" }, { "Volume", "-12" },
        { "LFO1Rate", "5.5" }, { "LFOtoPitch", "0.3" }, { "NoiseMix", "20" },
    };

    // Wavetables with moving positions, classic and pulse waves, serial and parallel
    // filter types.
    const std::vector<std::vector<Setting>> cases {
        { { "Osc1Waveform", "Wavetable (WT)" }, { "Osc2Waveform", "Wavetable (WT)" }, { "FilterType", "LP 2 Pole" },
          { "Osc1WavetablePosition", "64" }, { "LFOToTable1Position", "60" }, { "LFOToTable1Source", "LFO 1" } },
        { { "Osc1Waveform", "Sawtooth" }, { "Osc2Waveform", "Square" }, { "FilterType", "Low Pass" }, { "FilterQ", "0.8" } },
        { { "Osc1Waveform", "Triangle" }, { "Osc2Waveform", "Sawtooth" }, { "FilterType", "BP // HP" } },
    };

    for (size_t c = 0; c < cases.size(); ++c)
    {
        // The common settings come first and those of the case after them, so a case could
        // override a common value.
        auto settings = common;
        settings.insert (settings.end(), cases[c].begin(), cases[c].end());

        std::vector<float> expected;
        {
            // The level must stay in force for the whole render. The braces end it before another
            // level is chosen below.
            const kerneltest::ScopedLevel use (KernelLevel::portable);
            expected = render (settings);
        }

        double energy = 0.0;
        for (float x : expected)
            energy += (double) x * x;
        // Two silent renders would match in any form, so the reference must have an RMS level
        // above 0.001 for the comparison to mean something.
        EXPECT_GT (std::sqrt (energy / (double) expected.size()), 1.0e-3) << "case " << c << " is silent";

        for (const auto level : kerneltest::availableLevels())
        {
            const kerneltest::ScopedLevel use (level);
            const auto actual = render (settings);
            ASSERT_EQ (actual.size(), expected.size());
            // The size stands for "no difference found". The loop stops at the first mismatch, so
            // a failure reports the earliest sample that departs.
            size_t first = actual.size();
            for (size_t i = 0; i < actual.size() && first == actual.size(); ++i)
                if (std::memcmp (&actual[i], &expected[i], sizeof (float)) != 0)
                    first = i;
            EXPECT_EQ (first, actual.size()) << "case " << c << ", " << KernelLevel::name (level) << " departs from the portable form";
        }
    }
}
