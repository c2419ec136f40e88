/*
 * Drives a Keyboard fixture with queued key, parameter and pressure events and checks how a
 * remembered chord is captured, struck and ended. Events take effect in run(), so expectations
 * about assigned keys and velocities describe the last pass, while sounding keys and the handler's
 * state carry over between passes. Most cases first store a chord, either with capture() or by
 * handing the handler a filled KeyboardDescriptor, and then play single keys against it. The last
 * test mixes random events with the chord handover and checks for allocations and leftover notes.
 */
#include "ArpTestKeyboard.h"

#include "AllocationCounter.h"
#include "Engine/Keyboard/ChordHandover.h"

#include <gtest/gtest.h>

#include <random>

using namespace arptest;

namespace
{
    // The order also picks the chord's root, the note that lands on the played key: the lowest
    // captured key in pitch order, the first one pressed in arrival order.
    enum Order { pitch = 0, arrival = 1 };
    // In classic mode one chord sounds at a time and further keys are ordinary notes; in stacked
    // mode further keys strike chords of their own.
    enum ChordMode { classic = 0, stacked = 1 };

    struct Note { int key, velocity; };

    // Plays the notes, switches chord memory on (capturing them) and lets go of the
    // keys, the first one last.
    void capture (Keyboard& kb, const std::vector<Note>& chord)
    {
        for (const auto& n : chord)
            kb.noteOn (n.key, n.velocity);
        // The switch has to come while the keys are down, because it captures the latched keys;
        // with nothing held the store would keep its previous chord.
        kb.send (KeyboardParameter::chordMemory, 1);
        // The index is tested before it is decremented, so the unsigned count visits size - 1 down
        // to 0 and stops without wrapping; an empty chord skips the loop.
        for (size_t i = chord.size(); i-- > 0;)
            kb.noteOff (chord[i].key);
        kb.run();
    }

    // Turning the list into a set drops order and repeats, so comparisons made through it don't
    // depend on the order in which chord notes are assigned.
    std::set<int> keysOf (const std::vector<int>& keys) { return { keys.begin(), keys.end() }; }

    // Velocity of each key assigned in the last pass.
    std::map<int, int> velocities (const Keyboard& kb)
    {
        // If a key is assigned more than once in the pass, the later velocity replaces the earlier
        // one.
        std::map<int, int> found;
        for (const auto& e : tvxtest::withCode (kb.notes, EventCode::assignKey))
            found[keyOf (e)] = velocityOf (e);
        return found;
    }
}

//==============================================================================
TEST (ChordMemory, CaptureStoresTheLatchedKeysAndTheirReleaseEndsThem)
{
    Keyboard kb (poly8);
    kb.send (KeyboardParameter::arpeggioOrder, pitch);
    // The keys go down out of pitch order, so the first key (64) and the root in pitch order (60)
    // differ and the checks can tell them apart.
    kb.noteOn (64, 90);
    kb.noteOn (60, 80);
    kb.noteOn (67, 70);
    kb.send (KeyboardParameter::chordMemory, 1);
    kb.run();

    const auto& store = kb.handler.getChordStore();
    ASSERT_EQ (store.getNumNotes(), 3);
    EXPECT_EQ (store.getFirst(), 64); // arrival order kept
    EXPECT_EQ (store.getLast(), 67);
    EXPECT_EQ (store.getVelocity (60), 80);
    EXPECT_EQ (kb.soundingKeys(), (std::set<int> { 60, 64, 67 })); // nothing re-struck

    // Releasing a key that is not the root ends just that key's note, even for 64, which was
    // pressed first.
    kb.noteOff (64);
    kb.noteOff (67);
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), std::set<int> { 60 });
    kb.noteOff (60); // the chord's root ends the chord
    kb.run();
    EXPECT_TRUE (kb.soundingKeys().empty());
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
}

TEST (ChordMemory, KeysPlayTheChordTransposedAndMovedIntoTheScale)
{
    struct Case { const char* name; int order; std::vector<int> chord; int chordKey; int key; std::set<int> expected; };
    // Each expected set is key + (note - root), then moved into the scale. On key 62 the chord 60,
    // 64, 67 gives 62, 66, 69, and C major turns 66 into 65. In the arrival row the root is 64, so
    // the shift is -2: 62, 58, 65. The played key can move too: in C natural, 64 sounds as 63.
    // Chord key 0 moves nothing; the C scales here sit twelve apart at 1, 13, 25 and 37.
    const Case cases[] = {
        { "no chord key: plain transposition",       pitch,   { 60, 64, 67 }, 0,  62, { 62, 66, 69 } },
        { "C major moves 66 down to 65",             pitch,   { 60, 64, 67 }, 1,  62, { 62, 65, 69 } },
        { "G major lifts 66 to the root 67",         pitch,   { 60, 64, 67 }, 8,  62, { 62, 67, 69 } },
        { "C harmonic minor: 64 to 63",              pitch,   { 60, 64, 67 }, 13, 60, { 60, 63, 67 } },
        { "C melodic keeps degrees 8 and 10",        pitch,   { 60, 64, 67 }, 25, 62, { 62, 67, 68 } },
        { "C natural keeps degrees 9 and 11",        pitch,   { 60, 64, 67 }, 37, 64, { 63, 69, 71 } },
        { "arrival order: the first key is the root", arrival, { 64, 60, 67 }, 0,  62, { 58, 62, 65 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Keyboard kb (poly8);
        kb.send (KeyboardParameter::arpeggioOrder, c.order);
        kb.send (KeyboardParameter::chordKey, c.chordKey);
        std::vector<Note> chord;
        for (int key : c.chord)
            chord.push_back ({ key, 100 });
        capture (kb, chord);
        // The captured notes must be gone first, since in classic mode a key pressed while the
        // chord sounds would play as an ordinary note.
        ASSERT_TRUE (kb.soundingKeys().empty());

        kb.noteOn (c.key);
        kb.run();
        EXPECT_EQ (keysOf (kb.assignedKeys()), c.expected);
        EXPECT_EQ (kb.soundingKeys(), c.expected);

        // One key-up ends the whole chord, including the row where the played key's own pitch is
        // not among the sounding notes.
        kb.noteOff (c.key);
        kb.run();
        EXPECT_TRUE (kb.soundingKeys().empty());
        EXPECT_EQ (kb.handler.getActiveMask(), 0);
    }
}

TEST (ChordMemory, StoredVelocityScalesTheKeyVelocity)
{
    // Stored velocity 64 keeps the key's velocity, 127 doubles it (limited to 127);
    // a key-down never becomes a silent note.
    struct Case { int keyVelocity; std::map<int, int> expected; };
    // The result is key velocity * stored / 64, rounded down and kept within 1 to 127. For key
    // velocity 100: 100 * 127 / 64 = 198 becomes 127, and 100 * 32 / 64 = 50. For 127 the last
    // note gets 63.5, so 63; for 1 it gets 0, raised to 1.
    const Case cases[] = {
        { 100, { { 62, 100 }, { 66, 127 }, { 69, 50 } } },
        { 127, { { 62, 127 }, { 66, 127 }, { 69, 63 } } },
        { 1,   { { 62, 1 },   { 66, 1 },   { 69, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keyVelocity);
        Keyboard kb (poly8);
        capture (kb, { { 60, 64 }, { 64, 127 }, { 67, 32 } });

        kb.noteOn (62, c.keyVelocity);
        kb.run();
        EXPECT_EQ (velocities (kb), c.expected);
        EXPECT_EQ (kb.soundingKeys().size(), 3u);
    }
}

TEST (ChordMemory, ChordNotesOffTheKeyboardAreDropped)
{
    struct Case { const char* name; int order; std::vector<int> chord; int chordKey; int key; std::set<int> expected; };
    // On key 120 the offsets 12 and 24 give 132 and 144, so only 120 is left. In arrival order the
    // root is 72, and 60 lands on 5 - 12 = -7. In the last two rows the scale moves the single
    // note off the keyboard, so the key makes no sound at all.
    const Case cases[] = {
        { "transposed above 127",              pitch,   { 60, 72, 84 }, 0,  120, { 120 } },
        { "transposed below 0 (arrival order)", arrival, { 72, 60 },     0,  5,   { 5 } },
        { "scale step pushes 127 up",          pitch,   { 60 },         38, 127, {} },
        { "scale step pushes 0 down",          pitch,   { 60 },         12, 0,   {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Keyboard kb (poly8);
        kb.send (KeyboardParameter::arpeggioOrder, c.order);
        kb.send (KeyboardParameter::chordKey, c.chordKey);
        std::vector<Note> chord;
        for (int key : c.chord)
            chord.push_back ({ key, 100 });
        capture (kb, chord);

        kb.noteOn (c.key);
        // Pressure follows for the same key, so it also arrives when some or all of the chord's
        // notes were dropped.
        kb.send (EventCode::polyPressureBase + c.key, 90);
        kb.run();
        EXPECT_EQ (kb.soundingKeys(), c.expected);
        // Checking the assignments as well catches a wrong note that was struck and ended within
        // the same pass, which the sounding keys would not show.
        for (int key : kb.assignedKeys())
        {
            EXPECT_TRUE (c.expected.count (key) != 0) << key;
        }

        kb.noteOff (c.key);
        kb.run();
        EXPECT_EQ (kb.handler.getActiveMask(), 0);
        // A key whose notes were all dropped still has to leave the held keys on its key-up.
        EXPECT_TRUE (kb.handler.getHeldKeys().isEmpty());
    }
}

TEST (ChordMemory, ClassicModePlaysOtherKeysAsOrdinaryNotes)
{
    // No chordMode is sent, so this relies on classic being the mode a new Keyboard starts in.
    Keyboard kb (poly8);
    capture (kb, { { 60, 100 }, { 64, 100 }, { 67, 100 } });

    kb.noteOn (50);
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), (std::set<int> { 50, 54, 57 }));

    kb.noteOn (72); // while the chord sounds: an ordinary note
    kb.run();
    EXPECT_EQ (kb.assignedKeys(), std::vector<int> { 72 });
    kb.noteOff (72);
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), (std::set<int> { 50, 54, 57 }));

    kb.noteOff (50);
    kb.run();
    EXPECT_TRUE (kb.soundingKeys().empty());

    kb.noteOn (55); // the next key strikes the chord again
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), (std::set<int> { 55, 59, 62 }));
}

TEST (ChordMemory, StackedChordsStealNeitherTheLowestNorTheHighest)
{
    Keyboard kb (poly16);
    kb.send (KeyboardParameter::chordMode, stacked);
    capture (kb, { { 60, 100 }, { 64, 100 }, { 67, 100 } });
    ASSERT_TRUE (kb.soundingKeys().empty());

    // 45 and 50 both lie between the outer chords, and 50 was struck earlier, so the next steal
    // shows which of the two goes.
    for (int key : { 40, 50, 45, 70 })
        kb.noteOn (key);
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), (std::set<int> { 40, 44, 47, 50, 54, 57, 45, 49, 52, 70, 74, 77 }));

    // The fifth chord takes the record of 50: neither the lowest (40) nor the highest (70).
    kb.noteOn (60);
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), (std::set<int> { 40, 44, 47, 45, 49, 52, 70, 74, 77, 60, 64, 67 }));

    kb.noteOff (50); // its chord was stolen: nothing changes
    kb.run();
    EXPECT_EQ (kb.soundingKeys().size(), 12u);

    kb.noteOff (45);
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), (std::set<int> { 40, 44, 47, 70, 74, 77, 60, 64, 67 }));

    // Chord memory off ends every chord still sounding.
    kb.send (KeyboardParameter::chordMemory, 0);
    kb.run();
    EXPECT_TRUE (kb.soundingKeys().empty());
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
}

TEST (ChordMemory, CaptureUnderHoldEndsTheHold)
{
    Keyboard kb (poly8);
    kb.send (KeyboardParameter::keyboardHold, 1);
    kb.noteOn (60);
    kb.noteOn (63);
    kb.noteOff (60);
    kb.noteOff (63);
    // Both keys are already up and only latched by hold, so no later key-up could end them; the
    // capture has to release them itself.
    kb.send (KeyboardParameter::chordMemory, 1);
    kb.run();

    EXPECT_FALSE (kb.handler.isHoldOn());
    EXPECT_TRUE (kb.handler.getLatchedKeys().isEmpty());
    EXPECT_TRUE (kb.soundingKeys().empty());
    EXPECT_EQ (kb.handler.getChordStore().getNumNotes(), 2);

    kb.noteOn (65);
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), (std::set<int> { 65, 68 }));
}

TEST (ChordMemory, ACapturedChordOutsideTheScaleEndsOnTheRootKeyUp)
{
    // The held keys sound at their own pitches; their mapped pitches differ. The
    // root's key-up (velocity 0) must still end the root's own note.
    Keyboard kb (poly8);
    kb.send (KeyboardParameter::chordKey, 1); // C major
    kb.noteOn (61);
    kb.noteOn (66);
    kb.send (KeyboardParameter::chordMemory, 1);
    kb.run();
    // 61 is both the lowest and the first key, so it is the root in either order, and it is
    // released last.
    kb.noteOff (66);
    kb.noteOff (61);
    kb.run();
    EXPECT_TRUE (kb.soundingKeys().empty());
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
}

TEST (ChordMemory, SwitchedOnByAPatchLoadItCapturesNothing)
{
    Keyboard kb (poly8);
    KeyboardDescriptor stored;
    stored.addNote (48, 100, 0);
    stored.addNote (55, 100, 0);
    kb.handler.setChordStore (&stored);

    kb.noteOn (60);
    kb.send (EventCode::patchLoading, 1);
    // The switch must fall between the two patchLoading events. Outside them the held key 60 would
    // be captured and replace the stored chord.
    kb.send (KeyboardParameter::chordMemory, 1);
    kb.send (EventCode::patchLoading, 0);
    kb.run();
    EXPECT_TRUE (kb.soundingKeys().empty()); // the loaded patch starts silent
    EXPECT_EQ (kb.handler.getChordStore().getNumNotes(), 2);
    EXPECT_TRUE (kb.handler.getChordStore().isNoteHeld (55));

    kb.noteOn (50);
    kb.run();
    // 60 has not been released, yet 50 strikes the chord: the stored interval 55 - 48 = 7 gives 50
    // and 57.
    EXPECT_EQ (kb.soundingKeys(), (std::set<int> { 50, 57 }));
}

TEST (ChordMemory, PressureReachesTheChordNotesWithTheirStoredPressure)
{
    Keyboard kb (poly8);
    KeyboardDescriptor stored;
    stored.addNote (60, 64, 10);
    stored.addNote (64, 64, 100);
    kb.handler.setChordStore (&stored);
    kb.send (KeyboardParameter::chordMemory, 1); // nothing held: the stored chord stays
    kb.run();

    // With no key down at the switch, the first key plays the stored chord.
    kb.noteOn (62);
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), (std::set<int> { 62, 66 }));
    kb.send (EventCode::polyPressureBase + 62, 50);
    kb.run();

    std::map<int, int> pressure;
    // Pressure events name their target by a voice mask, so each is matched to a key through the
    // bit of the key's owner; the low byte holds the pressure. The stored pressure is added and
    // limited to 127: 50 + 10 = 60, and 50 + 100 becomes 127.
    for (const auto& e : tvxtest::withCode (kb.notes, EventCode::initialPolyPressure))
        for (int key : { 62, 66 })
            if (maskOf (e) == 1u << kb.handler.getKeyOwner (key))
                pressure[key] = e.value.i & 0xFF;
    EXPECT_EQ (pressure, (std::map<int, int> { { 62, 60 }, { 66, 127 } }));
}

TEST (ChordMemory, ArpeggiatesTheChordNotes)
{
    Keyboard kb (poly8);
    capture (kb, { { 60, 100 }, { 64, 100 }, { 67, 100 } });
    kb.arpeggiate (1, pitch, 0, false, false, false);
    kb.run();

    kb.noteOn (62);
    kb.run();
    std::vector<int> played;
    // The root 62 already sounded on the key press, so the ticks go on from 66. at (0) throws if a
    // step assigns nothing, which fails the test instead of reading past the end.
    for (int i = 0; i < 4; ++i)
        played.push_back (kb.step().at (0));
    EXPECT_EQ (played, (std::vector<int> { 66, 69, 62, 66 }));

    kb.noteOff (62);
    kb.run();
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
}

TEST (ChordMemory, RandomSessionsAllocateNothingAndEndSilent)
{
    // Declared before the keyboard, the descriptor and the handover are destroyed after it, so the
    // pointer given to the handler stays valid for the keyboard's whole life.
    KeyboardDescriptor chordMemory;
    ChordHandover handover (chordMemory, 0);

    Keyboard kb (poly16);
    kb.handler.setChordHandover (&handover);
    std::set<int> down;
    const RandomSession session { 5, 3000, 0, 127, 35, 68 };
    const size_t allocations = session.play (kb, down, [] (Keyboard& k, int what, auto& pick, int t)
    {
        // The limits are cumulative, so a branch covers the values from the previous limit up to
        // its own: 80 and 81 change the chord mode.
        if      (what < 75) k.tick (t);
        else if (what < 80) k.send (KeyboardParameter::chordMemory, pick (0, 1), t);
        else if (what < 82) k.send (KeyboardParameter::chordMode, pick (0, 1), t);
        else if (what < 84) k.send (KeyboardParameter::chordKey, pick (0, 48), t);
        else if (what < 86) k.send (KeyboardParameter::arpeggio, pick (0, 4), t);
        else if (what < 88) k.send (KeyboardParameter::arpeggioOrder, pick (0, 1), t);
        else if (what < 90) k.send (KeyboardParameter::keyboardHold, pick (0, 1), t);
        else if (what < 92) k.send (KeyboardParameter::function, pick (0, 5), t);
        else if (what < 96) k.send (EventCode::polyPressureBase + pick (0, 127), pick (0, 127), t);
        else if (what < 97) k.send (EventCode::reloadChords, 0, t);
        else if (what < 98) k.send (EventCode::patchLoading, pick (0, 1), t);
        else                k.send (PedalCode::sustain, pick (0, 1), t);
    }, [&handover] (int pass)
    {
        // The message thread's side, between passes.
        if (pass % 97 == 0)
            handover.applyCapturedChord();
        // 97 and 211 are primes, so the two jobs rarely share a pass; when they do, as in pass 0,
        // the captured chord is applied before the stored one is published.
        if (pass % 211 == 0)
            handover.publishStoredChord();
    });
    EXPECT_EQ (allocations, 0u);

    for (int key : down)
        kb.noteOff (key);
    // The random events may have left any of these switched on, and each could keep notes latched
    // or change how the remaining events are handled, so all are reset before the final check.
    kb.send (PedalCode::sustain, 0);
    kb.send (KeyboardParameter::keyboardHold, 0);
    kb.send (KeyboardParameter::chordMemory, 0);
    kb.send (EventCode::patchLoading, 0);
    kb.run();
    // The arpeggiator mode is not reset, so one more step checks that a tick brings nothing back
    // once the keys are gone.
    kb.step();
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
    EXPECT_TRUE (kb.handler.getHeldKeys().isEmpty());
    EXPECT_TRUE (kb.handler.getLatchedKeys().isEmpty());
}
