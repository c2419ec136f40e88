/*
 * Loads the plug-in through the hosting helpers and checks what a host sees of it: its identity, a
 * finite render, a state chunk handed from one instance to another, and the pitch and level of a
 * held note. Each parameterised test takes its format and location from GetParam() and loads its
 * own instances, so no settings carry over between tests. Two plain tests at the end give the
 * helpers a missing plug-in and a malformed MIDI file and expect an error text back.
 */
#include "HostedFormats.h"
#include "PluginHost.h"
#include "RenderSession.h"
#include "../support/AudioChecks.h"
#include "../Source/Engine/Voice/PitchMeter.h"

#include <gtest/gtest.h>

class HostedPlugin : public ::testing::TestWithParam<tvxtest::FormatCase> {};

TEST_P (HostedPlugin, ReportsItsIdentity)
{
    auto loaded = tvxhost::loadPlugin (GetParam().format, GetParam().location, 48000.0, 512);
    // A failed load leaves the instance null, so the test has to stop here, before the lines below
    // dereference it.
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;

    const auto description = loaded.instance->getPluginDescription();
    EXPECT_EQ (loaded.instance->getName(), juce::String ("Tarnovex3"));
    EXPECT_EQ (description.manufacturerName, juce::String ("Varnek"));
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (loaded.instance->acceptsMidi());
    EXPECT_EQ (loaded.instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (loaded.instance->getTotalNumOutputChannels(), 2);

    // The version text is compared for VST3 alone; the checks above hold for every format.
    if (GetParam().format == tvxhost::Format::vst3)
    {
        EXPECT_EQ (description.version, juce::String ("1.0.0"));
    }
}

TEST_P (HostedPlugin, RendersABlockWithMidi)
{
    auto loaded = tvxhost::loadPlugin (GetParam().format, GetParam().location, 48000.0, 256);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;

    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    // At the 48 kHz the instance is loaded with, 0.05 s is 2400 samples, a little over nine blocks
    // of 256, so the note starts and ends in different blocks.
    notes.addEvent (juce::MidiMessage::noteOff (1, 60), 0.05);

    tvxhost::RenderOptions options;
    options.blockSize = 256;
    options.tailSeconds = 0.1;
    const auto audio = tvxhost::render (*loaded.instance, notes, options);

    EXPECT_GT (audio.getNumSamples(), 0);
    // Level is not judged here; ANoteSoundsAtItsPitch does that.
    EXPECT_TRUE (tvxtest::allFinite (audio));
}

TEST_P (HostedPlugin, AcceptsTheStateItGivesBack)
{
    auto first = tvxhost::loadPlugin (GetParam().format, GetParam().location, 48000.0, 512);
    ASSERT_NE (first.instance, nullptr) << first.error;

    juce::MemoryBlock state;
    first.instance->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = tvxhost::loadPlugin (GetParam().format, GetParam().location, 48000.0, 512);
    ASSERT_NE (second.instance, nullptr) << second.error;
    // The chunk goes into a newly loaded instance, not back into the one that wrote it, so it has
    // to stand on its own.
    second.instance->setStateInformation (state.getData(), (int) state.getSize());

    juce::MemoryBlock again;
    second.instance->getStateInformation (again);
    EXPECT_GT (again.getSize(), 0u);

    // Garbage must be refused without harm.
    const char garbage[] = "definitely not a state chunk";
    // sizeof counts the closing zero too, so 29 bytes are passed.
    second.instance->setStateInformation (garbage, (int) sizeof (garbage));
}

namespace
{
    // Sets a parameter of a hosted plug-in, found by its identifier or by the name the
    // host shows, to a normalised value.
    bool setNormalised (juce::AudioProcessor& plugin, const juce::String& identifier, float value)
    {
        for (auto* p : plugin.getParameters())
        {
            // A parameter that is not a hosted one gives null here and can then be matched by its
            // shown name only.
            auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
            if ((withId != nullptr && withId->getParameterID() == identifier) || p->getName (256) == identifier)
            {
                // The first match in the plug-in's own order wins and ends the search.
                p->setValueNotifyingHost (value);
                return true;
            }
        }
        return false;
    }
}

TEST_P (HostedPlugin, ANoteSoundsAtItsPitch)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        auto loaded = tvxhost::loadPlugin (GetParam().format, GetParam().location, rate, 512);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        auto& plugin = *loaded.instance;

        // Saw on oscillator 1 (choice 1 of 0..10), filter open, drive full, volume
        // 0 dB, amplifier sustain full and its attack shortest, effects off.
        const std::pair<const char*, float> reference[] = {
            { "Filter Type", 0.0f }, { "Filter Freq", 1.0f }, { "Filter Q", 0.0f }, { "Filter Drive", 1.0f },
            { "Osc1 Wave", 0.1f }, { "Osc Mix", 0.0f }, { "Noise Mix", 0.0f }, { "Volume", 1.0f },
            { "Amp Attack", 0.0f }, { "Amp Sustain", 1.0f },
            { "Chorus State", 0.0f }, { "Delay State", 0.0f }, { "Reverb State", 0.0f } };
        // An unknown name stops the test, because a setting left out would change the sound being
        // measured.
        for (const auto& [id, value] : reference)
            ASSERT_TRUE (setNormalised (plugin, id, value)) << id;

        juce::MidiMessageSequence notes;
        // Note 69 is the A at 440 Hz. It is held for a full second, the same stretch that is
        // measured below.
        notes.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0.0);
        notes.addEvent (juce::MidiMessage::noteOff (1, 69), 1.0);

        tvxhost::RenderOptions options;
        options.sampleRate = rate;
        options.blockSize = 512;
        options.tailSeconds = 0.1;
        const auto audio = tvxhost::render (plugin, notes, options);
        // Guards the copy below, which reads `rate` samples from the left channel.
        ASSERT_GE (audio.getNumSamples(), (int) rate);

        std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + (int) rate);
        const double f = PitchMeter::measure (left, rate, 440.0, (size_t) (0.05 * rate));
        // A tenth of a cent at 440 Hz is about 0.025 Hz.
        EXPECT_NEAR (PitchMeter::cents (f, 440.0), 0.0, 0.1) << f << " Hz at " << rate;
        EXPECT_GT (audio.getMagnitude (0, 0, (int) rate), 0.01f);
    }
}

TVX_FOR_EVERY_HOSTED_FORMAT (HostedPlugin);

TEST (RenderTool, ReportsAMissingPlugin)
{
    auto loaded = tvxhost::loadPlugin (tvxhost::Format::vst3, "/nonexistent/Nothing.vst3", 48000.0, 512);
    EXPECT_EQ (loaded.instance, nullptr);
    EXPECT_TRUE (loaded.error.contains ("No plug-in"));
}

TEST (RenderTool, ReportsAnUnreadableMidiFile)
{
    const juce::TemporaryFile temp (".mid");
    // The text opens with the tag of a MIDI header, but " but" stands where the header's length
    // belongs, so the tag alone must not be enough.
    temp.getFile().replaceWithText ("MThd but not really");
    juce::MidiMessageSequence seq;
    juce::String error;
    EXPECT_FALSE (tvxhost::readMidiFile (temp.getFile(), seq, error));
    EXPECT_TRUE (error.contains ("Not a readable MIDI file"));
}
