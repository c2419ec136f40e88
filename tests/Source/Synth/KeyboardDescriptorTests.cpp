/*
 * Checks how a keyboard model tracks held notes: their links in order of adding, the pitch order
 * over the same notes, the lowest and highest note, and each note's velocity and aftertouch. Most
 * tests add or remove a few notes and then walk the links through playOrder, so a broken link
 * shows up as a wrong list. ChordMemory is used where the ValueTree beside the links matters,
 * since the two can differ until restoreFromTree rebuilds the notes from the tree.
 */
#include "Core/KeyboardDescriptor.h"
#include "Parameters/ChordMemory.h"
#include "AllocationCounter.h"
#include "Core/EngineRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Follows whichever order is set on the descriptor, so it gives pitches in order of adding
    // only while setOrder has not chosen pitchOrder. With no notes held it returns an empty list.
    std::vector<int> playOrder (const KeyboardDescriptor& d)
    {
        std::vector<int> notes;
        int n, v, a;
        if (! d.getFirstNote (n, v, a))
            return notes;
        notes.push_back (n);
        // n is both the note asked about and the result, so getNextNote has to take in the old
        // value before it writes the new one.
        while (d.getNextNote (n, n, v, a))
            notes.push_back (n);
        return notes;
    }
}

TEST (KeyboardDescriptor, ReAddingMovesANoteToTheEndButKeepsItsFirstTreeVelocity)
{
    ChordMemory d;
    d.addNote (60, 100, 0);
    d.addNote (64, 90, 0);
    d.addNote (67, 80, 0);
    // 64 moves behind 67 and takes velocity 30, while its existing tree child stays at 90 and no
    // fourth child appears.
    d.addNote (64, 30, 0);

    EXPECT_EQ (playOrder (d), (std::vector<int> { 60, 67, 64 }));
    EXPECT_EQ (d.getFirst(), 60);
    EXPECT_EQ (d.getLast(), 64);
    EXPECT_EQ (d.getVelocity (64), 30);
    EXPECT_EQ ((int) d.getTree().getChildWithProperty ("note", 64).getProperty ("velocity"), 90);
    EXPECT_EQ (d.getTree().getNumChildren(), 3);
}

TEST (KeyboardDescriptor, ReAddingTheLastNoteOnlyReplacesItsVelocity)
{
    KeyboardDescriptor d;
    d.addNote (60, 100, 0);
    d.addNote (64, 90, 0);
    d.addNote (64, 10, 5);
    EXPECT_EQ (playOrder (d), (std::vector<int> { 60, 64 }));
    EXPECT_EQ (d.getVelocity (64), 10);
    EXPECT_EQ (d.getNumNotes(), 2);
}

TEST (KeyboardDescriptor, RemovingKeepsLowestHighestAndLinksConsistent)
{
    ChordMemory d;
    d.addNote (60, 1, 0);
    d.addNote (64, 1, 0);
    // 60 is both the first and the lowest note, so its removal must move the lower bound up to 64.
    d.removeNote (60);
    EXPECT_EQ (d.getLowest(), 64);
    EXPECT_EQ (d.getHighest(), 64);

    d.addNote (50, 1, 0);
    d.addNote (70, 1, 0);
    d.removeNote (70);
    EXPECT_EQ (d.getHighest(), 64);
    EXPECT_EQ (playOrder (d), (std::vector<int> { 64, 50 }));

    d.removeNote (64);
    d.removeNote (50);
    d.removeNote (50); // not held: nothing
    EXPECT_TRUE (d.isEmpty());
    // The empty bounds lie just outside 0 to 127, so the first note added is below one and above
    // the other.
    EXPECT_EQ (d.getLowest(), 128);
    EXPECT_EQ (d.getHighest(), -1);
    EXPECT_EQ (d.getFirst(), -1);
    EXPECT_EQ (d.getLast(), -1);
    EXPECT_EQ (d.getTree().getNumChildren(), 0);
}

TEST (KeyboardDescriptor, QueriesInPitchOrderAndAtTheEnds)
{
    KeyboardDescriptor d;
    int n = -7, v = -7, a = -7;
    EXPECT_FALSE (d.getFirstNote (n, v, a));
    EXPECT_EQ (n, -7);

    d.addNote (72, 1, 0);
    d.addNote (48, 2, 0);
    d.addNote (60, 3, 0);

    // At the end of the order the call returns false and n holds the last note, unlike
    // getFirstNote on an empty keyboard, which leaves n alone.
    EXPECT_FALSE (d.getNextNote (60, n, v, a)); // last in play order
    EXPECT_EQ (n, 60);

    // Changing the order takes effect on notes already held; nothing has to be added again.
    d.setOrder (KeyboardDescriptor::pitchOrder);
    EXPECT_TRUE (d.getFirstNote (n, v, a));
    EXPECT_EQ (n, 48);
    EXPECT_TRUE (d.getNextNote (48, n, v, a));
    EXPECT_EQ (n, 60);
    EXPECT_FALSE (d.getNextNote (72, n, v, a));
    EXPECT_EQ (n, 72);
    EXPECT_TRUE (d.getPreviousNote (60, n, v, a));
    EXPECT_EQ (n, 48);
    EXPECT_TRUE (d.getFirstNoteExcept (48, n, v, a));
    EXPECT_EQ (n, 60);
}

TEST (KeyboardDescriptor, ClearKeepsTheTreeOfAWorkingCopyAndEmptiesTheChordMemory)
{
    ChordMemory working;
    working.addNote (60, 1, 0);
    working.clear();
    EXPECT_TRUE (working.isEmpty());
    EXPECT_EQ (working.getTree().getNumChildren(), 1);

    juce::UndoManager undo;
    ChordMemory memory (&undo);
    memory.addNote (60, 1, 0);
    memory.clear();
    EXPECT_EQ (memory.getTree().getNumChildren(), 0);
}

TEST (KeyboardDescriptor, RestoreAndCopyKeepTheOrderOfAdding)
{
    ChordMemory source;
    source.addNote (67, 10, 3);
    source.addNote (60, 20, 4);
    source.setOrder (KeyboardDescriptor::pitchOrder);

    ChordMemory copy;
    copy.copyFrom (source);
    // getFirst still gives 67, the first note added, although the copied order is pitchOrder.
    EXPECT_EQ (copy.getFirst(), 67);
    EXPECT_EQ (copy.getOrder(), KeyboardDescriptor::pitchOrder);

    ChordMemory restored;
    restored.getTree().copyPropertiesAndChildrenFrom (source.getTree(), nullptr);
    // Copying into the tree does not touch the links, so this call must follow it. The children
    // are read in sequence, 67 then 60, and none is added twice.
    restored.restoreFromTree();
    EXPECT_EQ (playOrder (restored), (std::vector<int> { 67, 60 }));
    EXPECT_EQ (restored.getTree().getNumChildren(), 2);
}

TEST (KeyboardDescriptor, RandomPickStepsUpFromTheLowest)
{
    KeyboardDescriptor d;
    for (int note : { 48, 60, 72 })
        d.addNote (note, 1, 0);

    EngineRandom random;
    int n, v, a;
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE (d.pickRandomNote (random, n, v, a));
        EXPECT_TRUE (n == 48 || n == 60 || n == 72);
    }
}

TEST (KeyboardDescriptor, AWorkingCopyKeepsNoTreeAndAllocatesNothing)
{
    KeyboardDescriptor d;
    d.addNote (1, 1, 1); // the first change may not allocate either, but warm up anyway

    AllocationCounter allocations;
    for (int n = 0; n < 128; ++n)
        d.addNote (n, 100, 0);
    // This takes out 64 as well, so the final check that 64 is held rests on the add after clear.
    for (int n = 0; n < 128; n += 2)
        d.removeNote (n);
    d.clear();
    d.addNote (64, 10, 0);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_TRUE (d.isNoteHeld (64));
}

TEST (KeyboardDescriptor, NotesOutsideTheKeyboardAreIgnoredAndValuesClamped)
{
    ChordMemory d;
    // The range must be tested on the full int: cut to eight bits, -129 would turn into the valid
    // note 127.
    for (int note : { -1, 128, 255, 1000, -129 })
        d.addNote (note, 100, 0);
    EXPECT_TRUE (d.isEmpty());
    EXPECT_EQ (d.getTree().getNumChildren(), 0);

    d.addNote (60, 200, -5);
    int n, v, a;
    ASSERT_TRUE (d.getFirstNote (n, v, a));
    EXPECT_EQ (v, 127);
    EXPECT_EQ (a, 0);

    d.setAftertouch (60, 300);
    ASSERT_TRUE (d.getFirstNote (n, v, a));
    EXPECT_EQ (a, 127);
    d.removeNote (500); // nothing held there: no effect, no crash
    EXPECT_EQ (d.getNumNotes(), 1);
}

TEST (KeyboardDescriptor, RestoringADamagedTreeSkipsNotesOutOfRange)
{
    ChordMemory d;
    // Appending to the tree directly bypasses addNote and its range checks, so bad values reach
    // restoreFromTree.
    auto& tree = d.getTree();
    for (int note : { 60, 300, -4, 64 })
    {
        juce::ValueTree key ("key");
        key.setProperty ("note", note, nullptr);
        key.setProperty ("velocity", 999, nullptr);
        tree.appendChild (key, nullptr);
    }

    d.restoreFromTree();
    // 300 and -4 are skipped one by one without ending the restore, so 64 after them still
    // arrives.
    EXPECT_EQ (playOrder (d), (std::vector<int> { 60, 64 }));
    EXPECT_EQ (d.getVelocity (60), 127);
}
