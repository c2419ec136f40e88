/*
 * Checks the exchange of chords between the stored chord memory and the working copy of the audio
 * side. A stored chord is published and taken up by the keyboard's next pass; a chord captured
 * from held keys is posted and enters the memory only when applyCapturedChord is called. If both
 * happen, the stored chord wins over a capture not yet applied. Most tests step both sides by hand
 * on one thread, and the last one runs them on two threads to look for torn chords.
 */
#include "../../Engine/Keyboard/ArpTestKeyboard.h"

#include "AllocationCounter.h"
#include "Engine/Keyboard/ChordHandover.h"
#include "Parameters/ChordMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace arptest;

namespace
{
    // Lists the notes in child order, which for a captured chord is the order in which the keys
    // were struck.
    std::vector<int> treeNotes (ChordMemory& memory)
    {
        std::vector<int> notes;
        for (const auto& child : memory.getTree())
            notes.push_back ((int) child.getProperty ("note"));
        return notes;
    }

    // Changes the memory only. The audio side learns nothing of it until publishStoredChord is
    // called or a handover is built over the memory.
    void setChord (ChordMemory& memory, std::initializer_list<int> notes, int velocity = 100)
    {
        memory.clearAll();
        for (int n : notes)
            memory.addNote (n, velocity, 0);
    }

    // A keyboard whose handler is bound to a handover over `memory`, with the
    // initial publication taken.
    struct Bound
    {
        // The order of the members matters: they are destroyed in reverse, so the keyboard goes
        // before the handover it points to, and the handover before the memory it works on.
        ChordMemory memory;
        std::unique_ptr<ChordHandover> handover;
        Keyboard kb { poly8 };

        explicit Bound (std::initializer_list<int> initial)
        {
            setChord (memory, initial);
            // Built after the chord is set, so that its initial publication already holds the
            // notes. The run below lets the handler take it, and the tests start with both sides
            // in agreement.
            handover = std::make_unique<ChordHandover> (memory, 0);
            kb.handler.setChordHandover (handover.get());
            kb.run();
        }
    };
}

//==============================================================================
TEST (ChordHandover, ACapturedChordReachesTheTreeOnlyThroughTheMessageThread)
{
    Bound b { 40, 43 };

    b.kb.noteOn (64, 90);
    b.kb.noteOn (60, 80);
    b.kb.noteOn (67, 70);
    // Switching the chord memory on while keys are held captures them. With no key held, as in the
    // next test, the stored chord stays and is simply switched on.
    b.kb.send (KeyboardParameter::chordMemory, 1);
    b.kb.run();

    // The audio side changed only its own copy.
    EXPECT_EQ (b.kb.handler.getChordStore().getNumNotes(), 3);
    // The capture is waiting in the handover, so the tree and the held flags still describe the
    // old chord.
    EXPECT_EQ (treeNotes (b.memory), (std::vector<int> { 40, 43 }));
    EXPECT_TRUE (b.memory.isNoteHeld (40));

    ASSERT_TRUE (b.handover->applyCapturedChord());
    EXPECT_EQ (treeNotes (b.memory), (std::vector<int> { 64, 60, 67 })); // the old chord's keys are gone
    EXPECT_EQ ((int) b.memory.getTree().getChild (1).getProperty ("velocity"), 80);
    EXPECT_FALSE (b.memory.isNoteHeld (40));
    EXPECT_EQ (b.memory.getNumNotes(), 3);
    EXPECT_EQ (b.memory.getFirst(), 64);

    EXPECT_FALSE (b.handover->applyCapturedChord()); // nothing new
}

TEST (ChordHandover, AStoredChordIsTakenWholeAndEndsTheChordsOfTheOldOne)
{
    Bound b { 60, 64, 67 };
    b.kb.send (KeyboardParameter::chordMemory, 1);
    b.kb.noteOn (62);
    b.kb.run();
    // The chord 60, 64, 67 has the offsets 0, 4 and 7 from its first note, so key 62 sounds 62, 66
    // and 69.
    EXPECT_EQ (b.kb.soundingKeys(), (std::set<int> { 62, 66, 69 }));

    // Publishing the same chord again (a patch load under the chord lock) changes nothing.
    b.handover->publishStoredChord();
    b.kb.run();
    EXPECT_EQ (b.kb.soundingKeys(), (std::set<int> { 62, 66, 69 }));

    // A patch load on another thread stores a different chord.
    setChord (b.memory, { 60, 63 });
    b.handover->publishStoredChord();
    b.kb.run();
    // The key 62 is still down, yet its notes end, because they belong to a chord that no longer
    // exists.
    EXPECT_TRUE (b.kb.soundingKeys().empty());
    EXPECT_EQ (b.kb.handler.getChordStore().getNumNotes(), 2);
    EXPECT_TRUE (b.kb.handler.getChordStore().isNoteHeld (63));

    b.kb.noteOff (62);
    b.kb.run();
    // Releasing the key after its chord was already ended must not leave a voice marked as active.
    EXPECT_EQ (b.kb.handler.getActiveMask(), 0);

    // A chord published between passes is what the next pass plays.
    setChord (b.memory, { 60, 65 });
    b.handover->publishStoredChord();
    b.kb.send (EventCode::reloadChords, 0);
    b.kb.noteOn (50);
    b.kb.run();
    // The new chord has the offsets 0 and 5, so key 50 sounds 50 and 55. The old offsets would
    // give 50 and 53.
    EXPECT_EQ (b.kb.soundingKeys(), (std::set<int> { 50, 55 }));
}

TEST (ChordHandover, ACaptureOvertakenByAStoredChordIsDropped)
{
    Bound b { 40, 43 };

    b.kb.noteOn (60);
    b.kb.noteOn (64);
    b.kb.send (KeyboardParameter::chordMemory, 1);
    b.kb.run();

    // A patch is loaded before the message thread picked up the capture.
    setChord (b.memory, { 50, 53, 57 });
    // Publishing makes the pending capture out of date. Applied afterwards, it would overwrite the
    // chord of the patch that was just loaded.
    b.handover->publishStoredChord();
    EXPECT_FALSE (b.handover->applyCapturedChord());
    EXPECT_EQ (treeNotes (b.memory), (std::vector<int> { 50, 53, 57 }));

    // The audio side follows the loaded chord, so both agree.
    b.kb.run();
    EXPECT_EQ (b.kb.handler.getChordStore().getNumNotes(), 3);
    EXPECT_TRUE (b.kb.handler.getChordStore().isNoteHeld (53));
}

TEST (ChordHandover, TheAudioSideAllocatesNothing)
{
    ChordMemory memory;
    setChord (memory, { 60, 64, 67 });
    ChordHandover handover (memory, 0);
    // Created ahead of the counter, like the memory and the handover, so that the cost of setting
    // up is not counted.
    KeyboardDescriptor workingCopy;

    AllocationCounter allocations;
    const auto* stored = handover.takeStoredChord();
    ASSERT_NE (stored, nullptr);
    stored->writeTo (workingCopy);
    workingCopy.addNote (70, 90, 0);
    handover.postCapturedChord (workingCopy);
    // A posted capture travels the other way only. It must not come back to the audio side as a
    // stored chord.
    EXPECT_EQ (handover.takeStoredChord(), nullptr);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (workingCopy.getNumNotes(), 4);
}

TEST (ChordHandover, ThreadsOnlyEverSeeWholeChords)
{
    // Chords of the form {b, b + 4, b + 7} with velocity b + 1: a torn chord breaks
    // the pattern.
    auto wellFormed = [] (const ChordSnapshot& s)
    {
        if (s.count != 3)
            return false;
        const int b = s.notes[0].note;
        return s.notes[1].note == b + 4 && s.notes[2].note == b + 7
            && s.notes[0].velocity == b + 1 && s.notes[1].velocity == b + 1 && s.notes[2].velocity == b + 1;
    };

    // With b running from 0 to 99, the highest note is 99 + 7 = 106 and the highest velocity 100,
    // both within the MIDI range.
    constexpr int rounds = 20000;

    {
        ChordMemory memory;
        // The starting chord fits the pattern for b = 0, since the initial publication may be
        // taken and is checked like the others.
        setChord (memory, { 0, 4, 7 }, 1);
        ChordHandover handover (memory, 0);
        std::atomic<bool> done { false };

        std::thread loader ([&]
        {
            for (int i = 0; i < rounds; ++i)
            {
                const int b = i % 100;
                memory.clear();
                for (int n : { b, b + 4, b + 7 })
                    memory.addNote (n, b + 1, 0);
                handover.publishStoredChord();
            }
            done = true;
        });

        int taken = 0, torn = 0;
        // Publications may be replaced before they are taken, so the number taken is not compared
        // with the rounds. Each snapshot is examined before the next one is requested.
        while (! done.load())
            if (const auto* s = handover.takeStoredChord())
            {
                ++taken;
                torn += wellFormed (*s) ? 0 : 1;
            }
        // The thread uses the memory and the handover by reference and has to finish before they
        // leave the scope.
        loader.join();

        EXPECT_GT (taken, 0);
        EXPECT_EQ (torn, 0);
    }

    {
        ChordMemory memory;
        ChordHandover handover (memory, 0);
        std::atomic<bool> done { false };

        std::thread audio ([&]
        {
            // Takes the initial publication before the first capture is posted, the same order in
            // which Bound sets up its keyboard.
            handover.takeStoredChord();
            KeyboardDescriptor workingCopy;
            for (int i = 0; i < rounds; ++i)
            {
                const int b = i % 100;
                workingCopy.clear();
                for (int n : { b, b + 4, b + 7 })
                    workingCopy.addNote (n, b + 1, 0);
                handover.postCapturedChord (workingCopy);
            }
            done = true;
        });

        int applied = 0, torn = 0;
        // Runs on the test's own thread, the only one here that touches the memory after the
        // start. It checks the notes read back and the child count of the tree, so a leftover
        // child would count as torn too.
        auto check = [&]
        {
            if (! handover.applyCapturedChord())
                return;
            ++applied;
            ChordSnapshot s;
            s.readFrom (memory);
            torn += wellFormed (s) && memory.getTree().getNumChildren() == 3 ? 0 : 1;
        };
        while (! done.load())
            check();
        audio.join();
        // The last capture may have been posted after the loop's final look, so it is collected
        // once more after the join. It belongs to i = 19999, which makes the first note 99.
        check();

        EXPECT_GT (applied, 0);
        EXPECT_EQ (torn, 0);
        EXPECT_EQ (memory.getFirst(), (rounds - 1) % 100); // the newest capture wins
    }
}
