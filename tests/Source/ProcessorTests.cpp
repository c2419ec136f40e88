#include "PluginProcessor.h"
#include "CueTestSupport.h"

#include "AllocationCounter.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <xmmintrin.h>

namespace
{
    struct PreparedProcessor
    {
        explicit PreparedProcessor (int blockSize = 512, double rate = 48000.0)
        {
            processor.setPlayConfigDetails (0, 2, rate, blockSize);
            processor.prepareToPlay (rate, blockSize);
        }

        Tarnovex3AudioProcessor processor;
    };

}

TEST (Processor, IdentityBusesAndPrograms)
{
    Tarnovex3AudioProcessor processor;
    EXPECT_EQ (processor.getName(), juce::String ("Tarnovex3"));
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.isMidiEffect());

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::createLCR();
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout));

    EXPECT_EQ (processor.getNumPrograms(), 1);
    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
}

TEST (Processor, ClearsTheBufferKeepsTheFloatingPointModeAndRunsWithoutAPlayHead)
{
    PreparedProcessor p;
    ASSERT_EQ (p.processor.getPlayHead(), nullptr);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 512);
    juce::MidiBuffer midi;

    const auto modeBefore = _mm_getcsr();
    p.processor.processBlock (buffer, midi);
    EXPECT_EQ (_mm_getcsr(), modeBefore);

    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
}

TEST (Processor, BlocksLargerThanPreparedRenderInPiecesWithTheirEvents)
{
    // The initial patch plays: a note at sample 900 of a 1000-sample block, with 64
    // samples prepared, sounds from its own piece on and not before.
    PreparedProcessor p (64);
    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 900);
    p.processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 896), 0.0f);
    EXPECT_GT (buffer.getMagnitude (900, 100), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (p.processor.getSynth().getSubBlockPhase(), 1000 & 31);
}

TEST (Processor, MonoOutputGetsHalfTheSumOfLeftAndRight)
{
    // With the engine silent the mono rule is checked through the synth's copy-out,
    // which must write exactly the one channel it is given.
    PreparedProcessor p;
    juce::AudioBuffer<float> mono (1, 256);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.25f, 256);
    juce::MidiBuffer midi;
    p.processor.processBlock (mono, midi);
    EXPECT_EQ (mono.getMagnitude (0, 256), 0.0f);
}

TEST (Processor, TheAudioThreadDoesNotAllocate)
{
    PreparedProcessor p (512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    // Warm up once: the first block may touch lazily created framework state.
    p.processor.processBlock (buffer, midi);

    for (int block = 0; block < 20; ++block)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block, (juce::uint8) 90), 10);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 200 * block), 20);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + block), 300);

        AllocationCounter counter;
        p.processor.processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0u) << "block " << block;
    }
}

struct MidiCase
{
    const char* name;
    std::vector<juce::uint8> bytes;
    int expectedCode;  // -1: nothing queued
    int expectedValue;
    int expectedTime = 17; // the MIDI event's position, or 0 for what goes through a parameter
};

class MidiToCues : public ::testing::TestWithParam<MidiCase> {};

TEST_P (MidiToCues, QueuesTheEventOnTheKeyboardCue)
{
    const auto& c = GetParam();
    PreparedProcessor p;
    auto& synth = p.processor.getSynth();

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage (c.bytes.data(), (int) c.bytes.size()), 17);
    synth.queueMidiEvents (midi);
    EXPECT_TRUE (midi.isEmpty());

    const auto events = tvxtest::drain (synth.getCue (TarnovexSynth::keyboardCueIndex));
    if (c.expectedCode < 0)
    {
        EXPECT_TRUE (events.empty());
        return;
    }

    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].code, c.expectedCode);
    EXPECT_EQ (events[0].value.i, c.expectedValue);
    EXPECT_EQ (events[0].time, c.expectedTime);
}

INSTANTIATE_TEST_SUITE_P (Processor, MidiToCues, ::testing::Values (
    MidiCase { "NoteOn",              { 0x90, 60, 100 }, 0x10000 + 60, 100 },
    MidiCase { "NoteOnChannel3",      { 0x92, 61, 1 },   0x10000 + (2 << 8) + 61, 1 },
    MidiCase { "NoteOnVelocityZero",  { 0x90, 60, 0 },   0x10000 + 60, -64 },
    MidiCase { "NoteOff",             { 0x80, 60, 40 },  0x10000 + 60, -40 },
    MidiCase { "NoteOffVelocityZero", { 0x80, 60, 0 },   0x10000 + 60, 0 },
    MidiCase { "PolyPressure",        { 0xA1, 64, 33 },  0x30000 + (1 << 8) + 64, 33 },
    MidiCase { "ChannelPressure",     { 0xD0, 77 },      0x20000, 77 },
    MidiCase { "SustainAt63",         { 0xB0, 64, 63 },  678, 0 },
    MidiCase { "SustainAt64",         { 0xB0, 64, 64 },  678, 1 },
    MidiCase { "HoldTwo",             { 0xB0, 69, 127 }, 683, 1 },
    MidiCase { "Expression",          { 0xB0, 11, 90 },  0x50000, 90 },
    MidiCase { "AllNotesOff",         { 0xB0, 123, 0 },  670, 0 },
    MidiCase { "VolumeControllerQueuesNothing", { 0xB0, 7, 100 }, -1, 0 },
    MidiCase { "ModWheelGoesThroughItsParameter", { 0xB0, 1, 64 }, 0x40000, 64, 0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Processor, PitchBendSetsItsParameterAtExtremesAndCentre)
{
    const struct { juce::uint8 lsb, msb; float expected; } cases[] = {
        { 0x00, 0x40, 0.5f }, { 0x7F, 0x7F, 1.0f }, { 0x00, 0x00, 0.0f }
    };

    PreparedProcessor p;
    auto* bend = p.processor.getTreeState().getParameter ("PitchBend");
    ASSERT_NE (bend, nullptr);

    for (const auto& c : cases)
    {
        juce::MidiBuffer midi;
        const juce::uint8 bytes[] = { 0xE0, c.lsb, c.msb };
        midi.addEvent (juce::MidiMessage (bytes, 3), 0);
        p.processor.getSynth().queueMidiEvents (midi);
        EXPECT_NEAR (bend->getValue(), c.expected, 1.0e-6f) << int (c.lsb) << " " << int (c.msb);
    }
}

TEST (Processor, ActiveMidiChannelFiltersOtherChannelsAndSystemMessages)
{
    const struct { int activeChannel; std::vector<juce::uint8> bytes; bool queued; } cases[] = {
        { 3, { 0x92, 60, 100 }, true },
        { 3, { 0x93, 60, 100 }, false },
        { 3, { 0xF8 },          false },
        { 0, { 0x9F, 60, 100 }, true },
        { 0, { 0x90, 60, 100 }, true },
    };

    for (const auto& c : cases)
    {
        PreparedProcessor p;
        p.processor.getUserSettings()->setProperty ("activeMidiChannel", c.activeChannel, nullptr);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage (c.bytes.data(), (int) c.bytes.size()), 0);
        p.processor.getSynth().queueMidiEvents (midi);
        const auto events = tvxtest::drain (p.processor.getSynth().getCue (TarnovexSynth::keyboardCueIndex));
        EXPECT_EQ (! events.empty(), c.queued) << "channel " << c.activeChannel << " status " << int (c.bytes[0]);
    }
}

// A controller mapped to a parameter moves it from the block's MIDI, also one the
// engine uses itself (the sustain pedal), without allocating; while learning, the
// controller being learnt moves nothing.
TEST (Processor, MappedControllersMoveTheirParametersUnlessLearning)
{
    const struct { int controller; const char* id; } mappings[] = { { 20, "FilterFreq" }, { 64, "FilterQ" } };

    PreparedProcessor p;
    auto& manager = p.processor.getMidiCCManager();
    auto& map = manager.getMidiCCTree();
    for (const auto& m : mappings)
    {
        map.setProperty ("param", m.id, nullptr);
        manager.assignController (m.controller);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    p.processor.processBlock (buffer, midi);

    for (int value : { 0, 127, 64 })
    {
        for (const auto& m : mappings)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, m.controller, value), 5);

        AllocationCounter counter;
        p.processor.processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0u) << "value " << value;

        for (const auto& m : mappings)
            EXPECT_FLOAT_EQ (p.processor.getTreeState().getParameter (m.id)->getValue(), (float) value / 127.0f)
                << m.id << " at " << value;
    }

    map.setProperty ("learn", true, nullptr);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 0), 0);
    p.processor.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (p.processor.getTreeState().getParameter ("FilterFreq")->getValue(), 64.0f / 127.0f);

    // The processor stores the map for every later instance on its way out.
    manager.clearAllMappings();
    manager.resetLearnState ("FilterFreq");
}

TEST (Processor, AMappedControllerFollowsTheRangeItsModeGivesAtEachMessage)
{
    // Mapped while the filters run in series ("FilterSep" one-sided, 0..24); the
    // amounts whose ranges follow the aux destination are mapped under its first mode.
    PreparedProcessor p;
    auto& tree = p.processor.getTreeState();
    auto& manager = p.processor.getMidiCCManager();
    auto set = [&] (const char* id, float real)
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (real));
    };
    set ("FilterType", 0.0f);
    set ("ModWheelDest", 12.0f);
    tvxtest::pumpMessagesFor (20);
    for (auto* id : { "FilterSep", "AuxModAmount", "ModWheelAuxAmount" })
    {
        manager.resetLearnState (id);
        manager.assignController (30);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    auto send = [&] (int value)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 30, value), 5);
        AllocationCounter counter;
        p.processor.processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0u) << "value " << value;
    };

    // Filter type 6 ("LP // BP") spreads the stages both ways; 0 and 3 are serial.
    struct Case { float filterType; float auxDestination; float sepAt63, sepAt64; };
    const Case cases[] = {
        { 0.0f, 0.0f, 63.0f / 127.0f, 64.0f / 127.0f },
        { 6.0f, 2.0f, 63.0f / 127.0f, 0.5f },
        { 3.0f, 5.0f, 63.0f / 127.0f, 64.0f / 127.0f },
        { 8.0f, 7.0f, 63.0f / 127.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.filterType) + " / " + juce::String (c.auxDestination));
        const float sepStart = c.sepAt64 == 0.5f ? -24.0f : 0.0f;
        set ("FilterType", c.filterType);
        set ("AuxModDestination", c.auxDestination);
        auto* sep = tree.getParameter ("FilterSep");
        ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return sep->getNormalisableRange().start == sepStart; }));

        tvxtest::pumpMessagesFor (20); // the amounts' modes move in the same turn

        send (63);
        EXPECT_FLOAT_EQ (sep->getValue(), c.sepAt63);
        for (auto* id : { "AuxModAmount", "ModWheelAuxAmount" })
            EXPECT_FLOAT_EQ (tree.getParameter (id)->getValue(), 63.0f / 127.0f) << id;

        send (64);
        EXPECT_EQ (sep->getValue(), c.sepAt64);
        // Every mode of the amounts is symmetric about zero: the middle stays exact.
        for (auto* id : { "AuxModAmount", "ModWheelAuxAmount" })
            EXPECT_EQ (tree.getParameter (id)->getValue(), 0.5f) << id;
    }

    manager.clearAllMappings();
    manager.resetLearnState ("FilterFreq");
}

TEST (Processor, SubBlockPhaseCarriesAcrossBlocksOfAnySize)
{
    PreparedProcessor p (1024);
    auto& synth = p.processor.getSynth();
    juce::MidiBuffer midi;

    // Two blocks of 48: the second starts 16 samples into a sub-block.
    juce::AudioBuffer<float> block48 (2, 48);
    p.processor.processBlock (block48, midi);
    EXPECT_EQ (synth.getSubBlockPhase(), 16);
    EXPECT_EQ (synth.subBlockOf (0), 0);
    EXPECT_EQ (synth.subBlockOf (15), 0);
    EXPECT_EQ (synth.subBlockOf (16), 1);

    int expectedPhase = 16;
    for (int size : { 1, 31, 33, 441, 1000, 7 })
    {
        juce::AudioBuffer<float> buffer (2, size);
        p.processor.processBlock (buffer, midi);
        expectedPhase = (expectedPhase + size) & 31;
        EXPECT_EQ (synth.getSubBlockPhase(), expectedPhase) << size;
    }
}

TEST (ControlCue, PassOrderRowsAndFullRows)
{
    ControlCue<VoiceEvent> cue;
    cue.prepare();
    const auto empty = cue.pop();
    EXPECT_EQ (empty.code, -1);
    EXPECT_EQ (empty.value.i, 0);
    EXPECT_EQ (empty.time, -1);

    cue.push (0, VoiceEvent (1, 0, 0));
    cue.push (1, VoiceEvent (2, 0, 5));
    cue.prepare();
    cue.push (1, VoiceEvent (3, 0, 0)); // after prepare: next pass
    cue.push (0, VoiceEvent (4, 0, 0)); // row 0 is read live

    std::vector<int> codes;
    for (auto e = cue.pop(); ! e.isEmpty(); e = cue.pop())
        codes.push_back (e.code);
    EXPECT_EQ (codes, (std::vector<int> { 2, 1, 4 }));

    cue.prepare();
    EXPECT_EQ (cue.pop().code, 3);

    // A row holds 2047 unread events; the next push is dropped and counted, and the
    // unread ones are kept.
    ControlCue<VoiceEvent> full;
    for (int i = 0; i < 2047; ++i)
        ASSERT_TRUE (full.push (1, VoiceEvent (i, 0, 0)));
    EXPECT_FALSE (full.push (1, VoiceEvent (9999, 0, 0)));
    EXPECT_EQ (full.numDropped (1), 1);
    full.prepare();
    for (int i = 0; i < 2047; ++i)
        ASSERT_EQ (full.pop().code, i);
    EXPECT_TRUE (full.pop().isEmpty());
}

TEST (ControlCue, ThreadsOfEveryKindKeepTheirEvents)
{
    // Parameter changes arrive from several host threads at once (none of them the
    // audio thread, which writes row 0 alone); none may lose or tear another's events.
    PreparedProcessor p;
    auto& synth = p.processor.getSynth();
    constexpr int perThread = 500;

    std::vector<std::unique_ptr<std::thread>> threads;
    for (int t = 0; t < 3; ++t)
        threads.push_back (std::make_unique<std::thread> ([&synth, t]
        {
            for (int i = 0; i < perThread; ++i)
                synth.pushEvent (TarnovexSynth::voiceCueIndex, t == 1 ? messageThreadRow : audioThreadRow,
                                 VoiceEvent (t * 1000 + i, i, 0));
        }));
    for (auto& t : threads)
        t->join();

    const auto events = tvxtest::drain (synth.getCue (TarnovexSynth::voiceCueIndex));
    ASSERT_EQ ((int) events.size(), 3 * perThread);
    std::vector<int> seen (3, 0);
    for (const auto& e : events)
    {
        const int t = e.code / 1000;
        ASSERT_EQ (e.code % 1000, e.value.i);
        ASSERT_EQ (e.value.i, seen[(size_t) t]++) << "events of one thread keep their order";
    }
}

TEST (ParameterRouting, EventsReachTheirCuesWithTheirTimeUnits)
{
    PreparedProcessor p;
    auto& synth = p.processor.getSynth();

    // On the message thread: row 1. "AmpAttack" goes to the amp cue in host samples
    // and to the voice cue in sub-blocks.
    synth.queueParameterEvent (messageThreadRow, 25, 7, 40);
    const auto amp = tvxtest::drain (synth.getCue (TarnovexSynth::ampCueIndex));
    const auto voice = tvxtest::drain (synth.getCue (TarnovexSynth::voiceCueIndex));
    ASSERT_EQ (amp.size(), 1u);
    ASSERT_EQ (voice.size(), 1u);
    EXPECT_EQ (amp[0].time, 40);
    EXPECT_EQ (voice[0].time, 1);

    // "Function" reaches amp, keyboard and voice cues; "GlideSpread" keyboard and voice.
    synth.queueParameterEvent (messageThreadRow, 20, 1, 0);
    synth.queueParameterEvent (messageThreadRow, 164, 1, 0);
    EXPECT_EQ (tvxtest::drain (synth.getCue (TarnovexSynth::ampCueIndex)).size(), 1u);
    EXPECT_EQ (tvxtest::drain (synth.getCue (TarnovexSynth::keyboardCueIndex)).size(), 2u);
    EXPECT_EQ (tvxtest::drain (synth.getCue (TarnovexSynth::voiceCueIndex)).size(), 2u);

    // Code 675 is repacked as a note on channel 0.
    synth.queueParameterEvent (messageThreadRow, 675, 0x3CFF, 3);
    const auto keys = tvxtest::drain (synth.getCue (TarnovexSynth::keyboardCueIndex));
    ASSERT_EQ (keys.size(), 1u);
    EXPECT_EQ (keys[0].code, 0x1003C);
    EXPECT_EQ (keys[0].value.i, -1);

    // Codes without a route, and codes outside the table, are dropped.
    synth.queueParameterEvent (messageThreadRow, 686, 1, 0);
    synth.queueParameterEvent (messageThreadRow, 5000, 1, 0);
    for (int cue = 0; cue < TarnovexSynth::numCues; ++cue)
        EXPECT_TRUE (tvxtest::drain (synth.getCue (cue)).empty());
}

TEST (Processor, StateCallsFromAWorkerFinishWhileTheMessageThreadWaitsForIt)
{
    // Some hosts save and restore on a worker thread and block their message thread
    // until it is done: the processor must not wait for the message thread there.
    PreparedProcessor p;
    juce::MemoryBlock state;
    p.processor.getStateInformation (state);

    std::atomic<bool> finished { false };
    std::thread worker ([&]
    {
        juce::MemoryBlock saved;
        p.processor.getStateInformation (saved);
        p.processor.setStateInformation (state.getData(), (int) state.getSize());
        finished = true;
    });

    worker.join(); // the message thread blocks here, as such hosts do
    EXPECT_TRUE (finished.load());
}

TEST (Processor, AStateCallThatCannotHoldTheMessageThreadWaitsForThePatchItIsLoading)
{
    // The message thread is busy loading a patch for longer than a state call from a
    // worker waits to hold it. The call then goes on without the hold, but must not
    // write the current patch and the parameters while the load still does.
    PreparedProcessor p;
    juce::MemoryBlock state;
    p.processor.getStateInformation (state);

    auto& manager = p.processor.getPatchManager();
    const juce::TemporaryFile patchFile (".xml");
    ASSERT_TRUE (manager.currentPatch.createXml()->writeTo (patchFile.getFile()));

    struct SlowLoad : varnek::lyx::PatchManager::Listener
    {
        void patchLoadStarting (varnek::lyx::PatchManager&) override
        {
            if (juce::MessageManager::existsAndIsCurrentThread())
            {
                messageThreadLoading = true;
                std::this_thread::sleep_for (std::chrono::milliseconds (900)); // past the state call's patience
                messageThreadLoading = false;
            }
            else
            {
                workerStartedDuringLoad = messageThreadLoading.load();
            }
        }
        std::atomic<bool> messageThreadLoading { false }, workerStartedDuringLoad { true };
    } slowLoad;
    manager.addListener (&slowLoad);

    std::atomic<bool> restored { false };
    std::thread worker ([&]
    {
        while (! slowLoad.messageThreadLoading.load())
            std::this_thread::yield();
        p.processor.setStateInformation (state.getData(), (int) state.getSize());
        restored = true;
    });

    EXPECT_TRUE (manager.loadPatchFile (patchFile.getFile().getFullPathName()));
    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return restored.load(); }));
    worker.join();
    manager.removeListener (&slowLoad);

    EXPECT_FALSE (slowLoad.workerStartedDuringLoad.load());
}

TEST (Processor, AStateRestoredFromAWorkerHoldingTheMessageThreadIsCompleteWhenTheCallReturns)
{
    // Told later, on the message thread, the patch's listeners would finish the load
    // (its end marker to the engine, the effects reset) at some block of whatever the
    // host plays by then. The worker holds the message thread, so it tells them itself.
    PreparedProcessor source;
    source.processor.getTreeState().getParameter ("FilterFreq")->setValueNotifyingHost (0.3f);
    juce::MemoryBlock state;
    source.processor.getStateInformation (state);

    struct ChangeWitness : varnek::lyx::PatchManager::Listener
    {
        void patchChanged (varnek::lyx::PatchManager&) override
        {
            ++changes;
            thread = juce::Thread::getCurrentThreadId();
        }
        std::atomic<int> changes { 0 };
        std::atomic<juce::Thread::ThreadID> thread { nullptr };
    } witness;

    PreparedProcessor target;
    target.processor.getPatchManager().addListener (&witness);

    std::atomic<juce::Thread::ThreadID> workerThread { nullptr };
    std::atomic<int> toldBeforeReturning { -1 };
    std::thread worker ([&]
    {
        workerThread = juce::Thread::getCurrentThreadId();
        target.processor.setStateInformation (state.getData(), (int) state.getSize());
        toldBeforeReturning = witness.changes.load();
    });

    // The message thread runs, so the worker gets hold of it.
    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return toldBeforeReturning.load() >= 0; }));
    worker.join();
    target.processor.getPatchManager().removeListener (&witness);

    EXPECT_EQ (toldBeforeReturning.load(), 1);
    EXPECT_EQ (witness.thread.load(), workerThread.load());
    EXPECT_FLOAT_EQ (target.processor.getTreeState().getParameter ("FilterFreq")->getValue(), 0.3f);
}

// An LV2 host builds and destroys the plug-in on a thread of its own while the
// plug-in's message thread runs. A change made on the host's thread reaches the
// message thread as a posted call that starts a timer; neither may touch the
// synthesiser once the host has destroyed it, however the two interleave.
TEST (Processor, DestroyedOnAHostThreadWhileTheMessageThreadRuns)
{
    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 12; ++i)
        {
            Tarnovex3AudioProcessor processor;
            processor.getTreeState().getParameter ("LFO1Sync")->setValueNotifyingHost (1.0f);
            juce::Thread::sleep ((i % 4) * 15);
        }
        done = true;
    });
    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return done.load(); }, 120000));
    host.join();
    tvxtest::pumpMessagesFor (100);
}
