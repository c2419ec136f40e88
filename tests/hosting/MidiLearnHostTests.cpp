#include "HostedFormats.h"
#include "HostedSettings.h"
#include "../support/MessagePump.h"

#include "Settings/UserDataFile.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A learnt controller as a DAW user meets it: the controller map in the per-user data
// file, a controller moving "FilterFreq" in the hosted plug-in, and the map still in
// force in the next instance. Learning itself needs the editor; the map is stored
// through the product's own user-data-file writer, as learning leaves it.
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int learntController = 20;

    // A held saw through a low-pass filter without resonance or envelope, so the
    // cutoff alone sets how bright it sounds; effects off.
    const std::vector<tvxtest::Setting> sustainedPatch {
        { "Osc1Waveform", "Sawtooth" }, { "OscMix", "0" }, { "NoiseMix", "0" },
        { "FilterType", "Low Pass" }, { "FilterQ", "0" }, { "EnvToFilter", "0" }, { "KbdPitchToFilter", "0" },
        { "AmpAttack", "0.001" }, { "AmpSustain", "100" }, { "AmpRelease", "0.001" },
        { "ChorusState", "Off" }, { "DelayState", "Off" }, { "ReverbState", "Off" },
    };

    // The controller map learning "FilterFreq" on controller 20 leaves behind.
    juce::ValueTree learntMap()
    {
        juce::ValueTree map (varnek::IDs::MIDICC);
        map.setProperty (varnek::IDs::learn, false, nullptr);
        map.setProperty (varnek::IDs::param, "FilterFreq", nullptr);

        juce::ValueTree mapping (varnek::IDs::MAPPING);
        mapping.setProperty (varnek::IDs::id, "FilterFreq", nullptr);
        mapping.setProperty (varnek::IDs::cc, learntController, nullptr);
        map.appendChild (mapping, nullptr);
        return map;
    }

    // High-frequency share of a stretch: the energy of the first difference over
    // the energy of the signal, which grows with the spectrum's centroid.
    double brightness (const juce::AudioBuffer<float>& audio, int start, int end)
    {
        double signal = 0.0, difference = 0.0;
        const float* x = audio.getReadPointer (0);
        for (int i = start + 1; i < end; ++i)
        {
            signal += (double) x[i] * x[i];
            difference += (double) (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        }
        return signal > 0.0 ? difference / signal : 0.0;
    }

    struct Played
    {
        juce::AudioBuffer<float> audio;
        double bright = 0.0;
        double level = 0.0;
    };

    // A held note with the controller moved to `value` just before it.
    Played playWithController (juce::AudioPluginInstance& plugin, int controller, int value)
    {
        juce::MidiMessageSequence events;
        events.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0.0);
        events.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0.0);
        events.addEvent (juce::MidiMessage::noteOff (1, 48), 0.5);
        events.updateMatchedPairs();

        tvxhost::RenderOptions options;
        options.sampleRate = sampleRate;
        options.blockSize = 512;
        options.tailSeconds = 0.05;

        Played played;
        played.audio = tvxhost::render (plugin, events, options);
        const int from = (int) (0.2 * sampleRate), to = (int) (0.5 * sampleRate);
        played.bright = brightness (played.audio, from, to);
        played.level = played.audio.getRMSLevel (0, from, to - from);
        return played;
    }

    // The host's view of a parameter after the plug-in moved it on its audio
    // thread. JUCE's LV2 host takes the change from the plug-in's output; its VST3
    // host passes it on to the plug-in's edit controller and takes it into its own
    // parameters when it next reloads the plug-in's state (as when a project is
    // saved and reopened), so that is where it is looked for when it is not there yet.
    float hostValueAfterChange (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& parameter, float expected)
    {
        const auto arrived = [&] { return std::abs (parameter.getValue() - expected) < 1.0e-4f; };
        if (tvxtest::pumpMessagesUntil (arrived, 200))
            return parameter.getValue();

        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        tvxtest::pumpMessagesUntil (arrived, 200);
        return parameter.getValue();
    }
}

class HostedMidiLearn : public ::testing::TestWithParam<tvxtest::FormatCase>
{
protected:
    void SetUp() override
    {
        UserDataFile file (varnek::getUserDataFile());
        ASSERT_TRUE (file.save (juce::ValueTree ("user"), {}, learntMap()));
    }

    void TearDown() override
    {
        // Every instance has saved the map on its way out: later tests in this
        // process start without it.
        varnek::getUserDataFile().deleteFile();
    }
};

TEST_P (HostedMidiLearn, TheLearntControllerMovesFilterFreqAndTheSoundFollows)
{
    auto loaded = tvxhost::loadPlugin (GetParam().format, GetParam().location, sampleRate, 512);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    ASSERT_TRUE (tvxtest::applySettings (plugin, sustainedPatch));

    auto* filterFreq = tvxhost::findParameter (plugin, "FilterFreq");
    ASSERT_NE (filterFreq, nullptr);

    double lastBrightness = 0.0;
    for (int value : { 45, 75, 105 })
    {
        const auto played = playWithController (plugin, learntController, value);
        // The controller sets the position value / 127; the host keeps it in its own terms.
        const float expected = tvxtest::hostValueOf (plugin, "FilterFreq", (float) value / 127.0f);

        EXPECT_NEAR (hostValueAfterChange (plugin, *filterFreq, expected), expected, 1.0e-3f) << "controller value " << value;
        EXPECT_GT (played.level, 1.0e-3) << "controller value " << value;
        EXPECT_GT (played.bright, lastBrightness * 1.5) << "controller value " << value;
        lastBrightness = played.bright;
    }

    // A controller nobody learnt leaves the parameter where the learnt one put it.
    const float before = filterFreq->getValue();
    playWithController (plugin, learntController + 1, 0);
    tvxtest::pumpMessagesFor (100);
    EXPECT_FLOAT_EQ (filterFreq->getValue(), before);
}

TEST_P (HostedMidiLearn, EveryNewInstanceKeepsTheMapping)
{
    // Each instance reads the map at its start and stores it again at its end, so
    // the mapping holds instance after instance.
    for (int instance = 0; instance < 2; ++instance)
    {
        {
            auto loaded = tvxhost::loadPlugin (GetParam().format, GetParam().location, sampleRate, 512);
            ASSERT_NE (loaded.instance, nullptr) << loaded.error;

            auto* filterFreq = tvxhost::findParameter (*loaded.instance, "FilterFreq");
            ASSERT_NE (filterFreq, nullptr);

            const int value = instance == 0 ? 30 : 110;
            playWithController (*loaded.instance, learntController, value);
            const float expected = tvxtest::hostValueOf (*loaded.instance, "FilterFreq", (float) value / 127.0f);
            EXPECT_NEAR (hostValueAfterChange (*loaded.instance, *filterFreq, expected), expected, 1.0e-3f)
                << "instance " << instance;
        }

        UserDataFile file (varnek::getUserDataFile());
        const auto stored = file.load().getChildWithName (varnek::IDs::MIDICC);
        ASSERT_TRUE (stored.isValid()) << "instance " << instance;
        EXPECT_TRUE (stored.isEquivalentTo (learntMap())) << stored.toXmlString();
    }
}

TVX_FOR_EVERY_HOSTED_FORMAT (HostedMidiLearn);
