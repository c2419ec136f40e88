/*
 * Checks a keyboard state that tracks which keys are down per MIDI channel, fed both by incoming
 * MIDI messages and by direct noteOn and noteOff calls. Direct calls are queued with a millisecond
 * time, and a later processNextMidiBuffer call with true as its last argument merges them into the
 * buffer, so the order of those calls matters. ClockedState supplies the time by hand to make the
 * merged positions exact. Recorder writes its callbacks to a log shared between listeners, which
 * shows their order.
 */
#include "VK_Shared_Lib/Midi/MidiKeyboardState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // A keyboard state on a clock the test sets.
    struct ClockedState : varnek::MidiKeyboardState
    {
        // Unsigned, so it starts well above zero: taking an age of some hundred milliseconds from
        // it cannot wrap round.
        juce::uint32 now = 10000;
        juce::uint32 getMillisecondCounter() const override { return now; }
    };

    struct Recorder : varnek::MidiKeyboardState::Listener
    {
        std::string name;
        // Owned by the test and shared by several recorders, so it must outlive them.
        std::vector<std::string>* log;
        // When set, a note-on makes the recorder remove itself, and alsoRemove too if that is set,
        // while the state is still going through its listeners.
        varnek::MidiKeyboardState* removeOnCall = nullptr;
        Listener* alsoRemove = nullptr;

        Recorder (std::string n, std::vector<std::string>& l) : name (std::move (n)), log (&l) {}

        void handleNoteOn (varnek::MidiKeyboardState* s, int channel, int key, float) override
        {
            log->push_back (name + " on " + std::to_string (channel) + "/" + std::to_string (key));
            if (removeOnCall != nullptr)
            {
                removeOnCall->removeListener (this);
                if (alsoRemove != nullptr)
                    removeOnCall->removeListener (alsoRemove);
            }
            juce::ignoreUnused (s);
        }

        void handleNoteOff (varnek::MidiKeyboardState*, int channel, int key, float) override
        {
            log->push_back (name + " off " + std::to_string (channel) + "/" + std::to_string (key));
        }
    };

    std::vector<std::pair<int, std::string>> contents (const juce::MidiBuffer& buffer)
    {
        std::vector<std::pair<int, std::string>> events;
        for (const auto m : buffer)
            events.emplace_back (m.samplePosition, m.getMessage().getDescription().toStdString());
        return events;
    }
}

TEST (MidiKeyboardState, RepeatedNotesCallNoListener)
{
    std::vector<std::string> log;
    Recorder r ("r", log);
    varnek::MidiKeyboardState state;
    state.addListener (&r);

    state.processNextMidiEvent (juce::MidiMessage::noteOn (3, 60, 0.5f));
    state.processNextMidiEvent (juce::MidiMessage::noteOn (3, 60, 0.9f)); // already down
    state.processNextMidiEvent (juce::MidiMessage::noteOff (3, 62));      // not down
    // The cast selects the overload with a byte velocity. Velocity 0 makes this the release that
    // logs the single "off"; the next message then finds the key already up and logs nothing.
    state.processNextMidiEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 0)); // a note-off
    state.processNextMidiEvent (juce::MidiMessage::noteOff (3, 60));

    EXPECT_EQ (log, (std::vector<std::string> { "r on 3/60", "r off 3/60" }));
    EXPECT_FALSE (state.isNoteOn (3, 60));
    state.removeListener (&r);
}

TEST (MidiKeyboardState, AllNotesOffControllerReleasesOnlyItsChannel)
{
    varnek::MidiKeyboardState state;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 60, 0.5f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (2, 72, 0.5f), 1);
    midi.addEvent (juce::MidiMessage::noteOn (5, 60, 0.5f), 2);
    midi.addEvent (juce::MidiMessage::allNotesOff (2), 3);
    state.processNextMidiBuffer (midi, 0, 64, false);

    EXPECT_FALSE (state.isNoteOn (2, 60));
    EXPECT_FALSE (state.isNoteOn (2, 72));
    EXPECT_TRUE (state.isNoteOn (5, 60));
    // Bit n of the mask stands for channel n + 1: 1 << 4 asks about channel 5, 1 << 1 about
    // channel 2.
    EXPECT_TRUE (state.isNoteOnForChannels (1 << 4, 60));
    EXPECT_FALSE (state.isNoteOnForChannels (1 << 1, 60));
    EXPECT_EQ (midi.getNumEvents(), 4); // the host's stream passes unchanged
}

TEST (MidiKeyboardState, OnScreenNotesMergeAtTheirTimesWithinTheBlock)
{
    ClockedState state;
    for (int i = 0; i < 3; ++i)
    {
        // The three notes are queued at 10000, 10100 and 10200 ms. The velocity 100/127 must come
        // out of the stream as exactly 100.
        state.noteOn (1, 60 + i, 100.0f / 127.0f);
        state.now += 100;
    }
    EXPECT_TRUE (state.isNoteOn (1, 61));

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8) 90), 300);
    state.processNextMidiBuffer (midi, 0, 512, true);

    std::vector<int> times;
    std::vector<int> keys;
    for (const auto m : midi)
    {
        times.push_back (m.samplePosition);
        keys.push_back (m.getMessage().getNoteNumber());
    }
    // The time gaps are stretched over the block: offsets of 0, 100 and 200 ms times 512/201 give
    // 0, 254.7 and 509.45, which fits 0, 255 and 509. Key 40 keeps its own position, 300.
    EXPECT_EQ (times, (std::vector<int> { 0, 255, 300, 509 }));
    EXPECT_EQ (keys, (std::vector<int> { 60, 61, 40, 62 }));
    EXPECT_EQ (midi.begin().operator*().getMessage().getVelocity(), 100);

    // The queue is emptied: the next block gets nothing more.
    juce::MidiBuffer next;
    state.processNextMidiBuffer (next, 0, 512, true);
    EXPECT_TRUE (next.isEmpty());
}

TEST (MidiKeyboardState, InjectionRespectsTheBlockStartAndEnd)
{
    struct Case { const char* name; int start, length; std::vector<int> expected; };
    // The first case shows that positions count from the block's start, not from 0. In the second,
    // two notes 20 ms apart share one sample, so the later one has to be held at 0, since position
    // 1 would lie outside the block.
    const Case cases[] = {
        { "one note lands at the start",     32, 64, { 32 } },
        { "spread over a one-sample block",  0,  1,  { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClockedState state;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            state.noteOn (1, 50 + (int) i, 0.5f);
            state.now += 20;
        }

        juce::MidiBuffer midi;
        state.processNextMidiBuffer (midi, c.start, c.length, true);
        std::vector<int> times;
        for (const auto m : midi)
            times.push_back (m.samplePosition);
        EXPECT_EQ (times, c.expected);
    }
}

TEST (MidiKeyboardState, StaleOnScreenNotesAreDroppedButTheStateKeepsThem)
{
    ClockedState state;
    state.noteOn (1, 60, 0.5f);
    // The first note is now 600 ms old and is dropped from the queue. In the merge test above, a
    // note that waited 300 ms still came through.
    state.now += 600;
    state.noteOn (1, 64, 0.5f);
    state.noteOff (1, 70, 0.5f); // not down: not queued

    juce::MidiBuffer midi;
    state.processNextMidiBuffer (midi, 0, 128, true);
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ (contents (midi)[0].first, 0);
    EXPECT_EQ ((*midi.begin()).getMessage().getNoteNumber(), 64);
    EXPECT_TRUE (state.isNoteOn (1, 60));
}

TEST (MidiKeyboardState, ListenersRunNewestFirstAndMayRemoveThemselves)
{
    std::vector<std::string> log;
    Recorder a ("a", log), b ("b", log), c ("c", log);
    varnek::MidiKeyboardState state;
    state.addListener (&a);
    state.addListener (&b);
    state.addListener (&c);

    c.removeOnCall = &state; // c removes itself and a during its call
    c.alsoRemove = &a;
    state.noteOn (1, 60, 0.5f);
    state.noteOn (1, 61, 0.5f);

    // Newest first means c, b, a. Removing c and a in the middle of the round must neither skip b
    // nor still reach a, and the second note finds b alone.
    EXPECT_EQ (log, (std::vector<std::string> { "c on 1/60", "b on 1/60", "b on 1/61" }));
    state.removeListener (&b);
}

TEST (MidiKeyboardState, OutOfRangeInputIsIgnored)
{
    varnek::MidiKeyboardState state;
    state.noteOn (1, 128, 0.5f);
    state.noteOn (1, -1, 0.5f);
    state.noteOn (40, 60, 2.0f); // channel clamped for the stream, but no state for channel 40
    EXPECT_FALSE (state.isNoteOn (40, 60));
    EXPECT_FALSE (state.isNoteOn (0, 60));
    EXPECT_FALSE (state.isNoteOnForChannels (0xFFFF, 128));

    juce::MidiBuffer midi;
    state.processNextMidiBuffer (midi, 0, 16, true);
    // Keys 128 and -1 are not queued, which leaves one event: channel 40 limited to 16, and
    // velocity 2.0 limited to full scale, 127.
    ASSERT_EQ (midi.getNumEvents(), 1);
    const auto m = (*midi.begin()).getMessage();
    EXPECT_EQ (m.getChannel(), 16);
    EXPECT_EQ (m.getVelocity(), 127);
}
