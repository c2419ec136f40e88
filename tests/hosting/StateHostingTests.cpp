#include "HostedFormats.h"
#include "PluginHost.h"
#include "RenderSession.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // The performance inputs follow the player, not the project: a restore leaves them
    // alone. The VST3 wrapper adds a bypass and controller stand-ins of its own.
    bool isPerformanceInput (juce::AudioProcessorParameter& parameter)
    {
        const auto name = parameter.getName (64);
        return name == "Pitch Bend" || name == "Mod Wheel" || name == "Bypass" || name.startsWith ("MIDI CC ");
    }

    juce::AudioBuffer<float> renderPhrase (juce::AudioProcessor& plugin)
    {
        // The engine's random choices start from one seed whenever it is prepared,
        // which each render does: both instances draw alike.
        tvxhost::RenderOptions options;
        options.tailSeconds = 0.5;
        return tvxhost::render (plugin, tvxhost::makeDemoPhrase(), options);
    }
}

class HostedState : public ::testing::TestWithParam<tvxtest::FormatCase> {};

TEST_P (HostedState, AFreshInstanceRestoredFromTheChunkRendersTheSameAudio)
{
    auto source = tvxhost::loadPlugin (GetParam().format, GetParam().location, 48000.0, 512);
    ASSERT_NE (source.instance, nullptr) << source.error;

    juce::Random random (23);
    for (auto* parameter : source.instance->getParameters())
        if (! isPerformanceInput (*parameter))
            parameter->setValueNotifyingHost (random.nextFloat());

    // Random values alone leave this phrase all but silent (the velocity's drive
    // amount alone shuts the filter's input), and any two silent renders match: a
    // few settings make it sound, with the LFOs, the arpeggiator and the effects
    // that the random values switched on.
    for (const auto* setting : { "Volume=-3", "FilterFreq=8000", "FilterDrive=100", "AmpAttack=0.005",
                                 "AmpSustain=90", "OscMix=50" })
    {
        const juce::String text (setting);
        ASSERT_TRUE (tvxhost::setParameterByText (*source.instance, text.upToFirstOccurrenceOf ("=", false, false),
                                                  text.fromFirstOccurrenceOf ("=", false, false))) << text;
    }

    // An LV2 host hands control values to the plug-in's ports when it processes: run
    // one block so the ports the host saves beside the chunk are current.
    auto runOneBlock = [] (juce::AudioProcessor& plugin)
    {
        juce::MidiMessageSequence nothing;
        tvxhost::RenderOptions options;
        options.tailSeconds = 0.001;
        tvxhost::render (plugin, nothing, options);
    };
    runOneBlock (*source.instance);

    // Ranges that follow a mode switch on the plug-in's own message thread, whenever
    // it gets to them; a save brings them in force at once. The block after it hands
    // an LV2 host the values in their new ranges, as any later block would before the
    // project is saved. The extra block also leaves the source with a longer history
    // than the restored instance, which a prepared engine must not hear.
    juce::MemoryBlock settling;
    source.instance->getStateInformation (settling);
    runOneBlock (*source.instance);

    juce::MemoryBlock saved;
    source.instance->getStateInformation (saved);

    auto restored = tvxhost::loadPlugin (GetParam().format, GetParam().location, 48000.0, 512);
    ASSERT_NE (restored.instance, nullptr) << restored.error;
    restored.instance->setStateInformation (saved.getData(), (int) saved.getSize());
    runOneBlock (*restored.instance);

    const auto& a = source.instance->getParameters();
    const auto& b = restored.instance->getParameters();
    ASSERT_EQ (a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
    {
        if (! isPerformanceInput (*a[i]))
        {
            // A stepped parameter may hold any value inside its step; a restore gives
            // the step's own, which reads the same.
            EXPECT_EQ (a[i]->getText (a[i]->getValue(), 64), b[i]->getText (b[i]->getValue(), 64)) << a[i]->getName (64);
        }
    }

    // Saving what was restored and restoring that again changes nothing more.
    juce::MemoryBlock again;
    restored.instance->getStateInformation (again);
    auto third = tvxhost::loadPlugin (GetParam().format, GetParam().location, 48000.0, 512);
    ASSERT_NE (third.instance, nullptr) << third.error;
    third.instance->setStateInformation (again.getData(), (int) again.getSize());
    juce::MemoryBlock onceMore;
    third.instance->getStateInformation (onceMore);
    EXPECT_EQ (onceMore, again);

    const auto first = renderPhrase (*source.instance);
    const auto second = renderPhrase (*restored.instance);
    ASSERT_EQ (first.getNumSamples(), second.getNumSamples());
    ASSERT_EQ (first.getNumChannels(), second.getNumChannels());
    ASSERT_GT (first.getMagnitude (0, first.getNumSamples()), 0.01f);
    for (int channel = 0; channel < first.getNumChannels(); ++channel)
        EXPECT_EQ (std::memcmp (first.getReadPointer (channel), second.getReadPointer (channel),
                                sizeof (float) * (size_t) first.getNumSamples()), 0) << "channel " << channel;
}

TEST_P (HostedState, CutAndForeignChunksChangeNothing)
{
    auto loaded = tvxhost::loadPlugin (GetParam().format, GetParam().location, 48000.0, 512);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;

    for (auto* parameter : loaded.instance->getParameters())
        if (! isPerformanceInput (*parameter))
            parameter->setValueNotifyingHost (0.25f);

    // A host's own framing wraps the chunk; cutting it or handing over a patch must not
    // reach the instance as a change.
    juce::MemoryBlock before;
    loaded.instance->getStateInformation (before);

    const juce::MemoryBlock cut (before.getData(), before.getSize() / 2);
    juce::MemoryBlock patchFile; // a patch is no state
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("patch"), patchFile);

    for (const juce::MemoryBlock* block : { &cut, static_cast<const juce::MemoryBlock*> (&patchFile) })
        loaded.instance->setStateInformation (block->getData(), (int) block->getSize());

    juce::MemoryBlock after;
    loaded.instance->getStateInformation (after);
    EXPECT_EQ (after, before);
}

TVX_FOR_EVERY_HOSTED_FORMAT (HostedState);
