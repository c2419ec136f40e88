// An instance with nothing to play passes its blocks over instead of rendering them
// once every tail has fallen below the effects' idle threshold. Rendered with and
// without that path, the output is the same sample for sample until the tail is
// below the threshold, silence after that instead of the rest of the tail, and the
// next note sounds as it does in an instance that never went idle, to within the
// threshold: the modulations (LFOs, chorus taps, reverb modulation) moved on exactly.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    struct Setting
    {
        const char* id;
        float real;
    };

    // The benchmark's idle workload: all three effects at settings a user keeps,
    // with a voice whose LFOs run free (vibrato and filter) and a short release.
    const std::vector<Setting> allEffects {
        { "ChorusState", 1.0f }, { "ChorusLevel", 40.0f }, { "ChorusRate", 0.6f }, { "ChorusDepth", 1.2f },
        { "DelayState", 1.0f }, { "DelayMixLeft", 30.0f }, { "DelayMixRight", 30.0f },
        { "DelayFeedbackLeft", 40.0f }, { "DelayFeedbackRight", 40.0f },
        { "DelayLengthLeft", 375.0f }, { "DelayLengthRight", 500.0f },
        { "ReverbState", 1.0f }, { "ReverbMix", 0.3f }, { "ReverbSize", 0.6f }, { "ReverbDecay", 0.3f },
        { "ReverbModDepth", 0.8f }, { "ReverbModFreq", 1.5f },
        { "LFO1Rate", 5.5f }, { "LFOtoPitch", 0.3f }, { "LFO2Rate", 0.8f }, { "LFOtoFilter", 20.0f },
        { "AmpRelease", 0.05f },
    };

    struct Case
    {
        const char* name;
        std::vector<Setting> settings;
        std::vector<int> blocks;
        int firstNoteAt = 100;
    };

    struct Render
    {
        std::vector<float> samples; // left, then right
        long long skipped = 0;
    };

    // A note, silence long enough for every tail to die, a second note.
    Render render (const Case& c, bool idlePath, int secondNoteAt, int total)
    {
        Tarnovex3AudioProcessor processor;
        const double rate = 48000.0;
        const int maxBlock = *std::max_element (c.blocks.begin(), c.blocks.end());
        processor.setPlayConfigDetails (0, 2, rate, maxBlock);

        for (const auto* list : { &allEffects, &c.settings })
            for (const auto& s : *list)
            {
                auto* p = processor.getTreeState().getParameter (s.id);
                EXPECT_NE (p, nullptr) << s.id;
                if (p != nullptr)
                    p->setValueNotifyingHost (p->convertTo0to1 (s.real));
            }

        processor.prepareToPlay (rate, maxBlock);
        processor.getSynth().setIdlePathEnabled (idlePath);

        juce::MidiBuffer notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), c.firstNoteAt);
        notes.addEvent (juce::MidiMessage::noteOff (1, 57), c.firstNoteAt + 8900);
        notes.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), secondNoteAt);
        notes.addEvent (juce::MidiMessage::noteOff (1, 64), secondNoteAt + 12000);

        Render r;
        std::vector<float> right;
        size_t next = 0;
        for (int done = 0; done < total;)
        {
            const int n = std::min (c.blocks[next++ % c.blocks.size()], total - done);
            juce::AudioBuffer<float> buffer (2, n);
            juce::MidiBuffer midi;
            midi.addEvents (notes, done, n, -done);
            processor.processBlock (buffer, midi);
            r.samples.insert (r.samples.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
            done += n;
        }

        r.samples.insert (r.samples.end(), right.begin(), right.end());
        r.skipped = processor.getSynth().getSkippedBlocks();
        processor.releaseResources();
        return r;
    }
}

TEST (IdlePath, TheSameRenderUntilTheTailIsBelowTheThresholdAndTheNextNoteAlike)
{
    const std::vector<Case> cases {
        { "all effects, blocks of 256", {}, { 256 } },
        { "odd blocks", {}, { 77, 300, 1, 31, 512 } },
        { "smoothed chorus taps, pulse-width wave", { { "ChorusMode", 4.0f }, { "Osc1Waveform", 4.0f } }, { 128 } },
        { "no echo, synced LFO", { { "DelayState", 0.0f }, { "LFO1Sync", 1.0f } }, { 256 } },
        // The settings reach the engine with the first block and settle in silence:
        // the chorus ramps to its level for 0.1 s and both oscillators' tables are
        // rebuilt step by step. Passed over, the ramp and the rebuild go on as
        // rendered; the first note comes in the middle of both, or after them.
        { "settling in silence, the first note mid-ramp", { { "Osc1Waveform", 3.0f }, { "Osc2Waveform", 6.0f } }, { 256 }, 2400 + 37 },
        { "settling in silence, the first note after it", { { "Osc1Waveform", 3.0f }, { "Osc2Waveform", 6.0f } }, { 200 }, 12000 },
    };

    // Ten seconds of silence after the first note: the reverb and the echo ring for
    // a few of them.
    const int secondNoteAt = 48000 * 10 + 123, total = secondNoteAt + 48000;
    const float threshold = Effects::idleThreshold;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto unbroken = render (c, false, secondNoteAt, total);
        const auto idle = render (c, true, secondNoteAt, total);

        EXPECT_EQ (unbroken.skipped, 0);
        EXPECT_GT (idle.skipped, 0);
        ASSERT_EQ (idle.samples.size(), unbroken.samples.size());

        const auto half = (size_t) total;
        double loudest = 0.0, widest = 0.0;
        size_t firstDifference = half;
        for (size_t channel = 0; channel < 2; ++channel)
        {
            for (size_t i = 0; i < half; ++i)
            {
                const float a = unbroken.samples[channel * half + i], b = idle.samples[channel * half + i];
                loudest = std::max (loudest, (double) std::abs (a));
                if (a == b)
                    continue;

                // Before the first note both are silence, or for a render that passed
                // the settling over, the dropped guard residue of the effects.
                if (i >= (size_t) c.firstNoteAt)
                    firstDifference = std::min (firstDifference, i);
                widest = std::max (widest, (double) std::abs (a - b));
                // Between the notes a difference is the dropped rest of a tail.
                if (i < (size_t) secondNoteAt)
                {
                    EXPECT_LT (std::abs (a), threshold) << "sample " << i << " of channel " << channel;
                }
            }
        }

        EXPECT_GT (loudest, 0.01);
        // Not one sample differs while the first note and its tails sound...
        EXPECT_GT (firstDifference, (size_t) c.firstNoteAt + 48000);
        // ...and the second note sounds as if the instance had never gone idle.
        EXPECT_LT (widest, threshold);
    }
}
