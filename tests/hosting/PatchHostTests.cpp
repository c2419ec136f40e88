#include "HostedFormats.h"
#include "PatchRoundTrip.h"
#include "PluginHost.h"
#include "RenderSession.h"

#include "../support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// A patch saved by the product's own processor after edits to parameters, a macro
// mapping and a table, reached by the built plug-in in a host the way a host can
// reach it: MIDI program changes select the program slots that the library
// properties assign to Init and to the saved patch. After Init, the saved patch
// renders bit for bit as the processor rendered it before saving.
namespace
{
    // JUCE's LV2 host, like other LV2 hosts, prepares by creating a new instance and
    // restoring the old one's state into it once it is prepared (see the reference
    // writer for what that changes).
    bool restoresIntoPreparedInstance (const tvxtest::FormatCase& format)
    {
        return format.format == tvxhost::Format::lv2;
    }

    struct Prepared
    {
        juce::String error; // empty on success
        juce::String patchPath;
        juce::AudioBuffer<float> reference;         // before saving
        juce::AudioBuffer<float> restoredReference; // restored into a prepared instance
    };

    // Runs the reference writer once per test process, in the data root this process
    // and the plug-ins it hosts share.
    const Prepared& prepareRoundTrip()
    {
        static const Prepared prepared = []
        {
            Prepared p;
            const juce::File root (juce::SystemStats::getEnvironmentVariable ("TARNOVEX_DATA_ROOT", {}));
            const auto renderFile = root.getChildFile ("round-trip-reference.raw");

            juce::ChildProcess child;
            if (! child.start (juce::StringArray { TVX_PATCH_REFERENCE, renderFile.getFullPathName() },
                               juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            {
                p.error = "could not start " + juce::String (TVX_PATCH_REFERENCE);
                return p;
            }

            const auto output = child.readAllProcessOutput();
            // The writer's own checks fail the test as well.
            if (! child.waitForProcessToFinish (60000) || child.getExitCode() != 0
                || output.contains ("JUCE Assertion failure") || output.contains ("Leaked objects"))
            {
                p.error = "the reference writer failed: " + output;
                return p;
            }

            // The writer's last line names the saved patch (JUCE may print before it).
            p.patchPath = juce::StringArray::fromLines (output.trim()).strings.getLast().trim();
            if (! tvxpatch::readRender (renderFile, p.reference)
                || ! tvxpatch::readRender (renderFile.withFileExtension ("restored"), p.restoredReference))
                p.error = "the reference renders do not read back";
            return p;
        }();
        return prepared;
    }

    // Plays silent blocks, as a host does between notes, and runs this process's
    // messages until the condition holds. The plug-in applies program changes on its
    // own message thread; an LV2 host hears of the new values when a block runs.
    template <typename Condition>
    bool playUntil (juce::AudioProcessor& plugin, Condition condition, int timeoutMs = 10000)
    {
        juce::AudioBuffer<float> silence (2, tvxpatch::blockSize);
        juce::MidiBuffer nothing;
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return condition();

            silence.clear();
            nothing.clear();
            plugin.processBlock (silence, nothing);
            tvxtest::pumpMessagesFor (5);
        }
        return true;
    }

    void sendProgramChange (juce::AudioProcessor& plugin, int program)
    {
        juce::AudioBuffer<float> block (2, tvxpatch::blockSize);
        block.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        plugin.processBlock (block, midi);
    }

    // Plays on until no parameter the host sees has changed for `quietMs`. The rest
    // of a load lands in the same message-thread call as the value that told the
    // patches apart, but the host hears of some values later (restated on the
    // plug-in's timer, passed on in a later block); on a loaded machine that can take
    // longer than any fixed while, and a value heard during the render would change it.
    bool playUntilSettled (juce::AudioProcessor& plugin, juce::uint32 quietMs = 300)
    {
        auto values = [&plugin]
        {
            std::vector<float> v;
            for (auto* parameter : plugin.getParameters())
                v.push_back (parameter->getValue());
            return v;
        };

        auto last = values();
        auto quietSince = juce::Time::getMillisecondCounter();
        return playUntil (plugin, [&]
        {
            if (auto now = values(); now != last)
            {
                last = std::move (now);
                quietSince = juce::Time::getMillisecondCounter();
            }
            return juce::Time::getMillisecondCounter() - quietSince >= quietMs;
        });
    }

    // Selects a program, waits until the host sees the parameter that tells the two
    // patches apart at the patch's value, then until the load has finished and settled.
    //
    // The marker moves early in the load: the patch's tables are built after its
    // parameters, and the load ends after them. Under a sanitizer on a loaded machine
    // that can outlast any quiet spell of the parameters, and a render begun meanwhile
    // hears the rest of the load in its first blocks. A host that saves its project
    // gets the state of a finished load (the plug-in takes a state under the same lock
    // as a load), so taking one here waits for the load to end.
    bool selectProgram (juce::AudioProcessor& plugin, int program, juce::AudioProcessorParameter& marker, float expected)
    {
        sendProgramChange (plugin, program);
        const bool arrived = playUntil (plugin, [&] { return std::abs (marker.getValue() - expected) < 1.0e-4f; });

        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return playUntilSettled (plugin) && arrived;
    }

}

class HostedPatch : public ::testing::TestWithParam<tvxtest::FormatCase> {};

TEST_P (HostedPatch, ProgramChangesLoadInitThenTheSavedPatchWhichRendersAsBeforeSaving)
{
    const auto& prepared = prepareRoundTrip();
    ASSERT_TRUE (prepared.error.isEmpty()) << prepared.error;
    ASSERT_TRUE (juce::File (prepared.patchPath).existsAsFile()) << prepared.patchPath;

    auto loaded = tvxhost::loadPlugin (GetParam().format, GetParam().location, tvxpatch::sampleRate, tvxpatch::blockSize);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    // The oscillator waveform tells the patches apart.
    auto* waveform = tvxhost::findParameter (plugin, "Osc1Waveform");
    ASSERT_NE (waveform, nullptr);

    plugin.setPlayConfigDetails (0, 2, tvxpatch::sampleRate, tvxpatch::blockSize);
    plugin.prepareToPlay (tvxpatch::sampleRate, tvxpatch::blockSize);

    // A new instance starts on Init; a program change naming the current patch does
    // not reload it, so the saved patch comes first, then Init, then the saved one.
    // An LV2 host learns the plug-in's own values from the blocks it runs.
    playUntil (plugin, [] { return false; }, 200);
    const float initWaveform = waveform->getValue();
    ASSERT_GT (std::abs (initWaveform - tvxpatch::savedWaveform), 0.05f);
    ASSERT_TRUE (selectProgram (plugin, tvxpatch::savedProgram, *waveform, tvxpatch::savedWaveform)) << waveform->getValue();
    ASSERT_TRUE (selectProgram (plugin, tvxpatch::initProgram, *waveform, initWaveform)) << waveform->getValue() << " " << initWaveform;
    ASSERT_TRUE (selectProgram (plugin, tvxpatch::savedProgram, *waveform, tvxpatch::savedWaveform)) << waveform->getValue();
    plugin.releaseResources();

    // The product's own processor rendered the reference in the same circumstances.
    const auto& reference = restoresIntoPreparedInstance (GetParam()) ? prepared.restoredReference : prepared.reference;

    const auto hosted = tvxpatch::render (plugin);
    EXPECT_GT (tvxpatch::peak (hosted), 0.01f);
    EXPECT_TRUE (tvxpatch::identical (hosted, reference)) << tvxpatch::firstDifference (hosted, reference)
        << ", largest difference " << tvxpatch::largestDifference (hosted, reference);

    // The host's state, restored into a new instance, sounds the same.
    juce::MemoryBlock chunk;
    plugin.getStateInformation (chunk);
    auto restored = tvxhost::loadPlugin (GetParam().format, GetParam().location, tvxpatch::sampleRate, tvxpatch::blockSize);
    ASSERT_NE (restored.instance, nullptr) << restored.error;
    restored.instance->setStateInformation (chunk.getData(), (int) chunk.getSize());

    const auto fromState = tvxpatch::render (*restored.instance);
    EXPECT_TRUE (tvxpatch::identical (fromState, reference)) << tvxpatch::firstDifference (fromState, reference);
}

TVX_FOR_EVERY_HOSTED_FORMAT (HostedPatch);
