// The processor used the way a host uses it, all at once: an audio thread renders
// blocks with notes, pitch bend and controllers (learnt ones among them); two
// automation threads move every parameter (the mode parameters on one, the
// parameters whose range or unit follow them on the other); the message thread
// loads patch files (with macro mappings) and restores host states while it runs
// its timers and asynchronous callbacks; a second case makes the state calls on a
// host thread of their own. Built with ThreadSanitizer this is the race check of
// the whole processor; in any build the output must stay finite.

#include "AllocationCounter.h"
#include "MessagePump.h"
#include "Editor/TableEditor/TableEditor.h"
#include "TableStorage/TableFiles.h"
#include "PluginProcessor.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/GUI/Tooltips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    // The run lasts a few seconds (TVX_STRESS_SECONDS sets a longer hunt) and at
    // least as long as it takes to render the blocks and loads below (a sanitizer
    // build renders many times slower).
    int stressMilliseconds()
    {
        const auto seconds = juce::SystemStats::getEnvironmentVariable ("TVX_STRESS_SECONDS", "3").getIntValue();
        return juce::jlimit (1, 3600, seconds) * 1000;
    }

    constexpr int minimumBlocks = 60;
    constexpr int minimumLoads = 12;
    constexpr int giveUpMilliseconds = 120000; // beyond any requested length

    // A host automates per block: each automation thread makes at most this many
    // gestures (of four values each) per rendered block.
    constexpr int gesturesPerBlock = 2;
    constexpr int blocksPerLoad = 4;

    // Parameters that change what others mean (their range, unit or mode), moved by
    // the first automation thread ...
    const char* const modeParameters[] = {
        "FilterType", "AuxModDestination", "ModWheelDest", "AftertouchDest", "ExpressionDest", "VelocityDest",
        "LFO1Sync", "LFO2Sync", "ChordMemory", "DelaySync", "TempoExternal", "Osc1Waveform", "Osc2Waveform",
        "LFO1Waveform", "LFO2Waveform", "UnisonMode", "Arpeggio", "EffectActive", "ChorusMode", "NoiseType"
    };

    // ... and the ones that follow them, moved by the second, so a range changes on
    // one thread while a value in it is set on another.
    const char* const dependentParameters[] = {
        "FilterSep", "AuxModAmount", "AuxModEnvelope", "ModWheelAuxAmount", "AftertouchAuxAmount",
        "ExpressionAuxAmount", "VelocityAuxAmount", "LFO1Rate", "LFO2Rate", "KeyboardHold", "DelayLengthLeft",
        "DelayLengthRight", "DelayLengthLeftSync", "DelayLengthRightSync", "Tempo", "Osc1WavetablePosition",
        "Osc2WavetablePosition", "LFO1TablePosition", "LFO2TablePosition", "FilterFreq", "FilterQ", "ArpeggioRate"
    };

    template <size_t n>
    bool listed (const char* const (&ids)[n], const juce::String& id)
    {
        for (auto* listedId : ids)
            if (id == listedId)
                return true;
        return false;
    }

    juce::String idOf (juce::AudioProcessorParameter* p)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            return withId->getParameterID();
        return {};
    }

    // Each parameter belongs to one automation thread, so no two gestures on the same
    // parameter overlap (a host never does that either).
    std::array<std::vector<juce::AudioProcessorParameter*>, 2> splitParameters (juce::AudioProcessor& processor)
    {
        std::array<std::vector<juce::AudioProcessorParameter*>, 2> lists;
        int other = 0;
        for (auto* p : processor.getParameters())
        {
            const auto id = idOf (p);
            if (listed (modeParameters, id))
                lists[0].push_back (p);
            else if (listed (dependentParameters, id))
                lists[1].push_back (p);
            else
                lists[(size_t) (other++ & 1)].push_back (p);
        }
        return lists;
    }

    // A host's automation thread: gestures and automated values, and what a host
    // reads back for its automation lanes.
    void automate (const std::vector<juce::AudioProcessorParameter*>& parameters, int seed,
                   const std::atomic<bool>& stop, const std::atomic<int>& blocks, std::atomic<int>& moves)
    {
        juce::Random random (seed);
        for (int gestures = 0; ! stop.load(); ++gestures)
        {
            while (gestures >= gesturesPerBlock * (blocks.load() + 1) && ! stop.load())
                std::this_thread::sleep_for (std::chrono::microseconds (200));

            auto* p = parameters[(size_t) random.nextInt ((int) parameters.size())];
            p->beginChangeGesture();
            for (int i = 0; i < 4; ++i)
                p->setValueNotifyingHost (random.nextFloat());
            p->endChangeGesture();

            const auto value = p->getValue();
            if (! std::isfinite (value))
                ADD_FAILURE() << idOf (p) << " holds a value that is not finite";
            (void) p->getText (value, 32);
            moves.fetch_add (1);
        }
    }

    struct RenderStats
    {
        std::atomic<int> blocks { 0 };
        int nonFiniteSamples = 0;
        float peak = 0.0f;
    };

    // Controllers learnt onto parameters: a mode parameter and a table position move
    // from the audio thread too.
    const struct { int controller; const char* id; } learntControllers[] = {
        { 20, "FilterType" }, { 21, "Osc1WavetablePosition" }, { 22, "LFO1Sync" }, { 23, "FilterSep" }
    };

    // Macros that move a filter, a table position and a mode-dependent amount.
    const struct { int macro; const char* id; float amount; } macroMappings[] = {
        { 0, "FilterFreq", 0.4f }, { 1, "Osc2WavetablePosition", 0.3f }, { 2, "AuxModAmount", 0.2f }, { 3, "FilterSep", 0.25f }
    };

    // The host's audio thread: notes on and off (chords, so several voices play),
    // pitch bend, mod wheel, expression, aftertouch and the learnt controllers.
    void render (Tarnovex3AudioProcessor& processor, const std::atomic<bool>& stop, RenderStats& stats)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (3);
        std::vector<int> held;

        while (! stop.load())
        {
            midi.clear();
            if (held.size() > 6 || (! held.empty() && random.nextInt (4) == 0))
            {
                midi.addEvent (juce::MidiMessage::noteOff (1, held.front()), random.nextInt (blockSize));
                held.erase (held.begin());
            }
            if (random.nextInt (3) == 0)
            {
                const int note = 36 + random.nextInt (48);
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))),
                               random.nextInt (blockSize));
                held.push_back (note);
            }
            if (random.nextInt (5) == 0)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), random.nextInt (blockSize));
            if (random.nextInt (5) == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), random.nextInt (blockSize));
            if (random.nextInt (7) == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, random.nextInt (128)), random.nextInt (blockSize));
            if (random.nextInt (7) == 0)
                midi.addEvent (juce::MidiMessage::channelPressureChange (1, random.nextInt (128)), random.nextInt (blockSize));
            if (random.nextInt (4) == 0)
            {
                const auto& learnt = learntControllers[random.nextInt ((int) std::size (learntControllers))];
                midi.addEvent (juce::MidiMessage::controllerEvent (1, learnt.controller, random.nextInt (128)),
                               random.nextInt (blockSize));
            }

            buffer.clear();
            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float sample = buffer.getSample (channel, i);
                    if (! std::isfinite (sample))
                        ++stats.nonFiniteSamples;
                    else
                        stats.peak = std::max (stats.peak, std::abs (sample));
                }
            ++stats.blocks;
        }
    }
}

class ConcurrencyStress : public ::testing::Test
{
protected:
    ConcurrencyStress()
    {
        varnek::getUserPatchFolder().deleteRecursively();
        processor = std::make_unique<Tarnovex3AudioProcessor>();
        processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    ~ConcurrencyStress() override
    {
        // The processor keeps the controller map in the user data file on its way out.
        processor->getMidiCCManager().clearAllMappings();
        processor.reset();
        varnek::getUserPatchFolder().deleteRecursively();
    }

    // Patches of random values (as a user leaves them), saved through the patch
    // manager, and the host state of each.
    void makePatches (int count)
    {
        auto& controllers = processor->getMidiCCManager();
        for (const auto& learnt : learntControllers)
        {
            controllers.getMidiCCTree().setProperty ("param", learnt.id, nullptr);
            controllers.assignController (learnt.controller);
            ASSERT_EQ (controllers.getMappedController (learnt.id), learnt.controller) << learnt.id;
        }

        auto& manager = processor->getPatchManager();
        const auto folder = varnek::getUserPatchFolder().getChildFile ("Stress");
        juce::Random random (11);

        for (int n = 0; n < count; ++n)
        {
            for (auto* p : processor->getParameters())
                if (auto* product = dynamic_cast<TarnovexParameter*> (p); product == nullptr || product->inPatches)
                    p->setValueNotifyingHost (random.nextFloat());

            // Each patch maps a different share of the macros.
            for (const auto& mapping : macroMappings)
            {
                auto* macro = processor->getTreeState().getMacro (mapping.macro);
                ASSERT_NE (macro, nullptr);
                macro->removeAllMappings();
                if ((mapping.macro + n) % 2 == 0)
                {
                    macro->addMapping (mapping.id);
                    macro->setMappingAmount (mapping.id, mapping.amount);
                }
            }

            juce::ValueTree inputs ("inputs");
            inputs.setProperty ("name", "Stress " + juce::String (n), nullptr);
            inputs.setProperty ("collection", "Stress", nullptr);
            ASSERT_EQ (manager.savePatch (inputs, folder.getFullPathName(), false),
                       varnek::lyx::PatchManager::FileResult::done);
            patchPaths.add (folder.getChildFile ("Stress " + juce::String (n) + ".xml").getFullPathName());

            juce::MemoryBlock state;
            processor->getStateInformation (state);
            states.push_back (state);
        }
    }

    std::unique_ptr<Tarnovex3AudioProcessor> processor;
    juce::StringArray patchPaths;
    std::vector<juce::MemoryBlock> states;
};

TEST_F (ConcurrencyStress, AutomationPatchLoadsAndStateRestoresWhileRenderingKeepTheOutputFinite)
{
    makePatches (4);
    ASSERT_EQ (patchPaths.size(), 4);

    const auto parameterLists = splitParameters (*processor);
    ASSERT_FALSE (parameterLists[0].empty());
    ASSERT_FALSE (parameterLists[1].empty());

    std::atomic<bool> stop { false };
    std::atomic<int> moves { 0 };
    RenderStats stats;

    std::thread audio ([&] { render (*processor, stop, stats); });
    std::thread automation1 ([&] { automate (parameterLists[0], 101, stop, stats.blocks, moves); });
    std::thread automation2 ([&] { automate (parameterLists[1], 202, stop, stats.blocks, moves); });

    // The message thread: patch files through the patch manager (directly and as a
    // browser selection), host states (stored ones, and one saved just now), with
    // timers and asynchronous callbacks running in between.
    auto& manager = processor->getPatchManager();
    const int length = stressMilliseconds();
    const auto start = juce::Time::getMillisecondCounter();
    auto elapsed = [start] { return (int) (juce::Time::getMillisecondCounter() - start); };
    int loads = 0;
    for (int step = 0; elapsed() < length + giveUpMilliseconds; ++step)
    {
        if (elapsed() >= length && loads >= minimumLoads && stats.blocks.load() >= minimumBlocks)
            break;

        // A load now and then, as a user or a host does; messages run meanwhile.
        while (stats.blocks.load() < blocksPerLoad * loads && elapsed() < length + giveUpMilliseconds)
            tvxtest::pumpMessagesFor (1);

        switch (step % 4)
        {
            case 0:
                EXPECT_TRUE (manager.loadPatchFile (patchPaths[(step / 4 + 2) % patchPaths.size()]));
                break;
            case 1:
                manager.selectPatchInLibrary (patchPaths[(step / 4) % patchPaths.size()]);
                break;
            case 2:
            {
                const auto& state = states[(size_t) (step / 4) % states.size()];
                processor->setStateInformation (state.getData(), (int) state.getSize());
                break;
            }
            default:
            {
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                processor->setStateInformation (state.getData(), (int) state.getSize());
                break;
            }
        }
        ++loads;
        tvxtest::pumpMessagesFor (1);
    }

    stop = true;
    audio.join();
    automation1.join();
    automation2.join();
    tvxtest::pumpMessagesFor (100);

    std::printf ("%d loads, %d automation gestures, %d blocks in %d ms\n", loads, moves.load(), stats.blocks.load(), elapsed());
    EXPECT_GE (loads, minimumLoads);
    EXPECT_GE (stats.blocks.load(), minimumBlocks);
    EXPECT_GE (moves.load(), minimumBlocks);
    EXPECT_EQ (stats.nonFiniteSamples, 0);
    EXPECT_GT (stats.peak, 0.0f);

    // Once everything is quiet, the instance still plays from the last state.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    int nonFinite = 0;
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
        midi.clear();
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                nonFinite += std::isfinite (buffer.getSample (channel, i)) ? 0 : 1;
    }
    EXPECT_EQ (nonFinite, 0);
}

// Hosts may save and restore on a thread of their own while the message thread
// runs its timers (the parameter tree's flush among them) and loads patches.
TEST_F (ConcurrencyStress, HostStateCallsOnTheirOwnThreadWhileRenderingAndLoading)
{
    makePatches (3);
    ASSERT_EQ (patchPaths.size(), 3);

    const auto parameterLists = splitParameters (*processor);
    std::atomic<bool> stop { false }, stateThreadDone { false };
    std::atomic<int> moves { 0 }, stateCalls { 0 };
    RenderStats stats;

    std::thread audio ([&] { render (*processor, stop, stats); });
    std::thread automation ([&] { automate (parameterLists[0], 303, stop, stats.blocks, moves); });
    std::thread stateThread ([&]
    {
        for (int call = 0; ! stop.load(); ++call)
        {
            while (stats.blocks.load() < blocksPerLoad * call && ! stop.load())
                std::this_thread::sleep_for (std::chrono::microseconds (200));

            if (call % 2 == 0)
            {
                const auto& state = states[(size_t) (call / 2) % states.size()];
                processor->setStateInformation (state.getData(), (int) state.getSize());
            }
            else
            {
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                EXPECT_GT (state.getSize(), (size_t) 0);
            }
            stateCalls.fetch_add (1);
        }
        stateThreadDone = true;
    });

    auto& manager = processor->getPatchManager();
    const int length = stressMilliseconds();
    const auto start = juce::Time::getMillisecondCounter();
    auto elapsed = [start] { return (int) (juce::Time::getMillisecondCounter() - start); };
    int loads = 0;
    while (elapsed() < length + giveUpMilliseconds)
    {
        if (elapsed() >= length && stateCalls.load() >= minimumLoads && stats.blocks.load() >= minimumBlocks)
            break;

        if (stats.blocks.load() >= 2 * blocksPerLoad * loads)
        {
            EXPECT_TRUE (manager.loadPatchFile (patchPaths[loads % patchPaths.size()]));
            ++loads;
        }
        tvxtest::pumpMessagesFor (1);
    }

    // A state call from the other thread may be waiting for the message thread.
    stop = true;
    tvxtest::pumpMessagesUntil ([&] { return stateThreadDone.load(); }, 60000);
    stateThread.join();
    audio.join();
    automation.join();
    tvxtest::pumpMessagesFor (100);

    std::printf ("%d state calls, %d loads, %d automation gestures, %d blocks in %d ms\n",
                 stateCalls.load(), loads, moves.load(), stats.blocks.load(), elapsed());
    EXPECT_GE (stateCalls.load(), minimumLoads);
    EXPECT_GE (stats.blocks.load(), minimumBlocks);
    EXPECT_EQ (stats.nonFiniteSamples, 0);
    EXPECT_GT (stats.peak, 0.0f);
}

// Value tips while two threads automate every parameter: panels of tip clients are
// built, registered and destroyed on the message thread, and so is the tip handler
// itself, so its listening starts and stops while changes arrive.
TEST_F (ConcurrencyStress, ValueTipsWhileAutomationRunsAndPanelsComeAndGo)
{
    struct TipClient : juce::Component, varnek::gui::TooltipClient
    {
        explicit TipClient (juce::RangedAudioParameter* p)
        {
            component = this;
            parameter = p;
            setSize (40, 40);
        }

        juce::Point<int> getTipPosition() override { return { 40, 0 }; }
        juce::String getTipText() override { return parameter->getCurrentValueAsText(); }
        void setValueFromText (const juce::String&) override {}
    };

    auto& state = processor->getTreeState();
    std::vector<juce::RangedAudioParameter*> parameters;
    for (auto* p : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameters.push_back (ranged);
    ASSERT_FALSE (parameters.empty());

    std::atomic<bool> running { true };
    std::atomic<int> changes { 0 };
    auto automate = [&] (int seed)
    {
        juce::Random random (seed);
        while (running.load())
        {
            auto* p = parameters[(size_t) random.nextInt ((int) parameters.size())];
            p->setValueNotifyingHost (random.nextFloat());
            changes.fetch_add (1);
        }
    };
    std::thread audio (automate, 1), host (automate, 2);

    juce::Component parent;
    parent.setSize (1200, 800);
    std::unique_ptr<varnek::gui::TooltipHandler> handler;
    juce::Random random (3);
    int panels = 0;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) stressMilliseconds();

    while (juce::Time::getMillisecondCounter() < end || panels < 20)
    {
        if (handler == nullptr || random.nextInt (4) == 0)
        {
            handler.reset();
            handler = std::make_unique<varnek::gui::TooltipHandler> (&parent, &state);
        }

        juce::Component panel;
        std::vector<std::unique_ptr<TipClient>> clients;
        for (size_t i = 0; i < parameters.size(); i += 3)
            panel.addAndMakeVisible (*clients.emplace_back (std::make_unique<TipClient> (parameters[i])));
        parent.addAndMakeVisible (panel);
        handler->registerAllClients (panel);

        tvxtest::pumpMessagesFor (random.nextInt (40));

        // Half of the clients go first (a rebuilt page of knobs), then the panel.
        for (size_t i = 0; i < clients.size(); i += 2)
            clients[i].reset();
        tvxtest::pumpMessagesFor (random.nextInt (10));
        parent.removeChildComponent (&panel);
        clients.clear();
        ++panels;
    }

    running = false;
    audio.join();
    host.join();
    handler.reset();

    EXPECT_GT (changes.load(), 1000);
}

// The table editor writes the voice engine's tables in place while the audio thread
// plays them: with many wavetable voices sounding, the message thread stamps shapes,
// sweeps harmonic faders, adds and removes keys, bends LFO shapes, loads table files,
// copies and reverts. The output stays finite and the audio thread never allocates.
TEST_F (ConcurrencyStress, TableEditsWhileWavetableVoicesRender)
{
    auto set = [this] (const char* id, float real)
    {
        auto* p = processor->getTreeState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (real));
    };
    auto end = [this] (const char* id) { return processor->getTreeState().getParameter (id)->getNormalisableRange().end; };
    set ("Osc1Waveform", end ("Osc1Waveform"));
    set ("Osc2Waveform", end ("Osc2Waveform"));
    set ("LFO1Waveform", end ("LFO1Waveform"));
    set ("OscMix", 0.5f);

    TableEditor editor (processor->getTreeState());
    editor.setSize (1940, 1110);
    for (auto* page : { editor.getPage (0), editor.getPage (1), editor.getPage (2), editor.getPage (3) })
        page->setBounds (0, 120, 1940, 990);

    // A table file to load, as the user saved it.
    const auto file = juce::File::createTempFile (".vkwv");
    ASSERT_TRUE (TableFiles::saveTable (*editor.getPage (1)->getTable(), file, "Saved", "").saved);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<size_t> allocations { 0 };
    std::atomic<int> nonFinite { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int note = 0; note < 32; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + note, (juce::uint8) 100), note);
        // The first block starts the notes; what follows must not allocate.
        buffer.clear();
        processor->processBlock (buffer, midi);
        midi.clear();
        while (! stop.load())
        {
            buffer.clear();
            const AllocationCounter counter;
            processor->processBlock (buffer, midi);
            allocations += counter.count();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        ++nonFinite;
            ++blocks;
        }
    });

    juce::Random random (5);
    auto& osc1 = editor.osc1Page;
    const auto start = juce::Time::getMillisecondCounter();
    int edits = 0;
    // Every kind of edit at least twice, however slow the build.
    constexpr int minimumEdits = 16;
    auto elapsed = [start] { return (int) (juce::Time::getMillisecondCounter() - start); };
    while ((elapsed() < stressMilliseconds() || blocks.load() < minimumBlocks || edits < minimumEdits)
           && elapsed() < stressMilliseconds() + giveUpMilliseconds)
    {
        editor.clickPageButton (0);
        osc1.setFramePosition (0.0f);
        switch (edits % 8)
        {
            case 0:
                osc1.setDivisions (1 << random.nextInt (4), 1 << random.nextInt (4));
                osc1.palette.setValue (random.nextInt (WaveshapePalette::numShapes), juce::sendNotificationSync);
                if (auto* shown = osc1.getShownEditor())
                    osc1.stampShape (*shown);
                break;
            case 1:
                for (int h = 1; h < 48; ++h)
                    osc1.harmonics.getFader (h).setValue (random.nextDouble(), juce::sendNotificationSync);
                break;
            case 2: osc1.addKeyFrame (1 + random.nextInt (250)); break;
            case 3:
                if (osc1.getTable()->getNumKeySources() > 2)
                    osc1.removeKeyFrame (osc1.getTable()->getKeySource (1)->getPosition());
                break;
            case 4:
                editor.clickPageButton (2);
                editor.lfo1Page.setFramePosition (0.0f);
                if (auto* line = editor.lfo1Page.getShownEditor())
                {
                    line->setBounds (0, 0, 1375, 451);
                    line->bendSegment (line->findSegment ({ 600.0f, 200.0f }), { 600.0f, (float) random.nextInt (451) });
                    line->movePoint (1, { (float) random.nextInt (1375), (float) random.nextInt (451) }, false);
                }
                break;
            case 5: editor.loadTableFile (file); break;
            case 6: editor.copyTable (0, 1); break;
            case 7: editor.revertCurrentTable(); break;
            default: break;
        }
        ++edits;
        tvxtest::pumpMessagesFor (2);
    }

    stop = true;
    audio.join();
    file.deleteFile();

    EXPECT_GE (edits, minimumEdits);
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_EQ (allocations.load(), 0u) << "the audio thread allocated while the tables were edited";
}
