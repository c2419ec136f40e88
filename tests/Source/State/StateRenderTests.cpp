/*
 * Checks that a saved state carries what a processor's sound depends on. One instance gets random
 * parameter values and two per-instance settings, its state is loaded into a second instance, and
 * both render the same phrase. The state is taken before either one renders, so both begin the
 * phrase without having played.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // Renders a short phrase and returns every output sample.
    std::vector<float> renderPhrase (Tarnovex3AudioProcessor& processor)
    {
        constexpr int blockSize = 256;
        processor.setPlayConfigDetails (0, 2, 48000.0, blockSize);
        processor.prepareToPlay (48000.0, blockSize);

        std::vector<float> rendered;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int block = 0; block < 64; ++block)
        {
            juce::MidiBuffer midi;
            // The last argument is the position inside the block: the first note starts at sample
            // 256 + 17 = 273 and ends at 30 * 256 + 3 = 7683, so neither falls on a block edge.
            if (block == 1)  midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 17);
            if (block == 2)  midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 80), 200);
            if (block == 30) midi.addEvent (juce::MidiMessage::noteOff (1, 60), 3);
            if (block == 31) midi.addEvent (juce::MidiMessage::noteOff (1, 67), 90);

            buffer.clear();
            processor.processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                rendered.insert (rendered.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + blockSize);
        }
        return rendered;
    }
}

TEST (StateRender, ARestoredInstanceRendersTheSameAudio)
{
    Tarnovex3AudioProcessor source;
    // The fixed seed repeats the same parameter values on each run, and nextFloat stays within the
    // 0 to 1 range that setValueNotifyingHost expects.
    juce::Random random (5);
    for (auto* p : source.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() != "PitchBend" && ranged->getParameterID() != "ModWheelInput")
                ranged->setValueNotifyingHost (random.nextFloat());

    source.getPerInstanceSettings().setProperty ("reverbPreset", 1, nullptr);
    source.getPerInstanceSettings().setProperty ("delayLock", true, nullptr);

    juce::MemoryBlock state;
    source.getStateInformation (state);

    Tarnovex3AudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    const auto a = renderPhrase (source);
    const auto b = renderPhrase (restored);
    ASSERT_EQ (a.size(), b.size());
    // Compares bit patterns, so even 0.0 against -0.0 counts as a difference.
    EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0);
}
