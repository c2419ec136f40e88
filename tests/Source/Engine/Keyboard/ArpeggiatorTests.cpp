#include "ArpTestKeyboard.h"

#include "AllocationCounter.h"
#include "Core/EngineRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

using namespace arptest;

namespace
{
    enum Order { pitch = 0, arrival = 1 };
    enum OctaveDirection { octavesUp = 0, octavesDown = 1, octavesBounce = 2, octavesRandom = 3 };
    enum Mode { off = 0, up = 1, down = 2, upDown = 3, randomKeys = 4 };

    struct Octaves { bool minus1, plus1, plus2; };
}

//==============================================================================
// Keys pressed together before the first tick: the first sounds at once (at the
// starting octave), the others wait for the ticks. Each tick plays one key.
TEST (Arpeggiator, StepsThroughTheLatchedKeysInOrderOverOctaves)
{
    struct Case
    {
        const char* name;
        int mode, order, octaveDirection;
        Octaves octaves;
        std::vector<int> keys;
        int atOnce;
        std::vector<int> ticks;
    };

    const Case cases[] = {
        { "pitch order up over octaves 0 and +1", up, pitch, octavesUp, { false, true, false },
          { 64, 60, 67 }, 64, { 67, 72, 76, 79, 60, 64, 67, 72 } },
        { "arrival order up over octaves 0 and +1", up, arrival, octavesUp, { false, true, false },
          { 64, 60, 67 }, 64, { 60, 67, 76, 72, 79, 64, 60 } },
        { "up and down turns at both ends without repeating them", upDown, pitch, octavesUp, { false, false, false },
          { 60, 64, 67 }, 60, { 64, 67, 64, 60, 64, 67, 64, 60 } },
        { "down, octaves down from the highest", down, pitch, octavesDown, { false, true, false },
          { 60, 64, 67 }, 72, { 67, 64, 60, 79, 76, 72, 67 } },
        { "octaves bounce between -1 and +1", up, pitch, octavesBounce, { true, true, false },
          { 60 }, 48, { 60, 72, 60, 48, 60, 72 } },
        { "folds into range at the top (116..127)", up, pitch, octavesUp, { false, false, true },
          { 100, 120 }, 100, { 120, 124, 120, 100, 120 } },
        { "folds into range at the bottom (0..11)", up, pitch, octavesUp, { true, false, false },
          { 5, 7 }, 5, { 7, 5, 7, 5, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Keyboard kb (poly8);
        kb.arpeggiate (c.mode, c.order, c.octaveDirection, c.octaves.minus1, c.octaves.plus1, c.octaves.plus2);
        for (int key : c.keys)
            kb.noteOn (key);
        kb.run();

        EXPECT_EQ (kb.assignedKeys(), std::vector<int> { c.atOnce });
        EXPECT_EQ (kb.soundingKeys(), std::set<int> { c.atOnce });

        std::vector<int> played;
        for (size_t i = 0; i < c.ticks.size(); ++i)
        {
            const auto keys = kb.step();
            played.push_back (keys.empty() ? -1 : keys.back());

            // Each step is a new note that ends the previous one.
            EXPECT_EQ (kb.soundingKeys(), std::set<int> { played.back() }) << "tick " << i;
        }
        EXPECT_EQ (played, c.ticks);
    }
}

// A chord struck exactly on a tick (a quantised chord on the beat) starts the walk
// on its first key: that tick is the key's own step. A chord struck before the
// tick has its first key sounding already, and the tick moves on.
TEST (Arpeggiator, AChordStruckOnATickStartsOnItsFirstKey)
{
    struct Case
    {
        const char* name;
        int keyTime, tickTime;
        std::vector<int> firstPass, laterTicks;
    };

    const Case cases[] = {
        { "on the tick", 96, 96, { 60 }, { 64, 67, 60, 64 } },
        { "on the tick at the block start", 0, 0, { 60 }, { 64, 67, 60, 64 } },
        { "before the tick", 40, 96, { 60, 64 }, { 67, 60, 64, 67 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Keyboard kb (poly8);
        kb.arpeggiate (up, pitch, octavesUp, false, false, false);
        kb.run();

        for (int key : { 60, 64, 67 })
            kb.noteOn (key, 100, c.keyTime);
        kb.tick (c.tickTime);
        kb.run();
        EXPECT_EQ (kb.assignedKeys(), c.firstPass);
        EXPECT_EQ (kb.soundingKeys(), std::set<int> { c.firstPass.back() });

        std::vector<int> played;
        for (size_t i = 0; i < c.laterTicks.size(); ++i)
        {
            const auto keys = kb.step();
            played.push_back (keys.empty() ? -1 : keys.back());

            // Each later step is a note of its own, with its own attack.
            const bool gated = std::any_of (kb.amps.begin(), kb.amps.end(),
                                            [] (const VoiceEvent& e) { return e.code == EventCode::gateOn; });
            EXPECT_TRUE (gated) << "tick " << i;
        }
        EXPECT_EQ (played, c.laterTicks);
    }
}

TEST (Arpeggiator, RandomPicksOnlyLatchedKeysAndMovesTheOctaveByOrder)
{
    // One key: every step plays (even when key and octave repeat); the octave moves on
    // every step in arrival order, on every second step in pitch order.
    struct Case { const char* name; int order; std::vector<int> ticks; };
    const Case cases[] = {
        { "pitch order", pitch, { 60, 72, 72, 60, 60, 72 } },
        { "arrival order", arrival, { 72, 60, 72, 60, 72, 60 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Keyboard kb (mono);
        kb.arpeggiate (randomKeys, c.order, octavesUp, false, true, false);
        kb.noteOn (60);
        kb.run();

        std::vector<int> played;
        for (size_t i = 0; i < c.ticks.size(); ++i)
        {
            const auto keys = kb.step();
            ASSERT_EQ (keys.size(), 1u) << "tick " << i;
            played.push_back (keys[0]);
        }
        EXPECT_EQ (played, c.ticks);
    }

    // Several keys: only latched keys, each of them eventually.
    Keyboard kb (poly8);
    kb.handler.getRandom().reseed (7);
    kb.arpeggiate (randomKeys, pitch, octavesUp, false, false, false);
    for (int key : { 50, 55, 59, 62 })
        kb.noteOn (key);
    kb.run();

    std::map<int, int> counts;
    for (int i = 0; i < 400; ++i)
        for (int key : kb.step())
            ++counts[key];

    EXPECT_EQ (counts.size(), 4u);
    for (int key : { 50, 55, 59, 62 })
        EXPECT_GT (counts[key], 30) << key;
}

TEST (Arpeggiator, MonophonicStepsAreLegatoAfterTheFirst)
{
    // The first step after a start gates the NoteControl; later steps only move its key.
    Keyboard kb (mono);
    kb.arpeggiate (up, pitch, octavesUp, false, false, false);
    kb.noteOn (60);
    kb.run();
    EXPECT_EQ (kb.assignedKeys(), std::vector<int> { 60 });
    kb.noteOn (64); // joins legato at once
    kb.run();
    EXPECT_EQ (kb.assignedKeys(), std::vector<int> { 64 });

    EXPECT_EQ (kb.step(), std::vector<int> { 64 });
    EXPECT_EQ (tvxtest::withCode (kb.amps, EventCode::gateOn).size(), 1u);

    EXPECT_EQ (kb.step(), std::vector<int> { 60 });
    EXPECT_TRUE (tvxtest::withCode (kb.amps, EventCode::gateOn).empty());
    EXPECT_TRUE (tvxtest::withCode (kb.amps, EventCode::gateOff).empty());

    kb.noteOff (60);
    kb.noteOff (64);
    kb.run();
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
    EXPECT_TRUE (kb.step().empty());
}

TEST (Arpeggiator, StepsSoundAtTheirTickTimes)
{
    // Ticks of the arpeggio clock at sample times within one block: each step's gates
    // carry its tick's sample (amplifier cue) and sub-block (note cue). The clock's
    // gate-off tick (674 with value 1) leaves the step sounding until the next one.
    Keyboard kb (poly8);
    kb.arpeggiate (up, pitch, octavesUp, false, false, false);
    kb.noteOn (60);
    kb.noteOn (64);
    kb.noteOn (67);
    kb.run();
    kb.step(); // the first step moves the started note legato

    kb.tick (100);
    kb.send (EventCode::clockTickEnd, 1, 150);
    kb.tick (200);
    kb.send (EventCode::clockTickEnd, 1, 250);
    kb.run();

    const auto gates = tvxtest::withCode (kb.amps, EventCode::gateOn);
    ASSERT_EQ (gates.size(), 2u);
    EXPECT_EQ (gates[0].time, 100);
    EXPECT_EQ (gates[1].time, 200);

    const auto offs = tvxtest::withCode (kb.amps, EventCode::gateOff);
    ASSERT_EQ (offs.size(), 2u);
    EXPECT_EQ (offs[0].time, 100);
    EXPECT_EQ (offs[1].time, 200);

    const auto assigns = tvxtest::withCode (kb.notes, EventCode::assignKey);
    ASSERT_EQ (assigns.size(), 2u);
    EXPECT_EQ (assigns[0].time, 100 >> 5);
    EXPECT_EQ (assigns[1].time, 200 >> 5);
    EXPECT_EQ (kb.assignedKeys(), (std::vector<int> { 67, 60 }));
    EXPECT_EQ (kb.soundingKeys(), std::set<int> { 60 });
}

TEST (Arpeggiator, HoldLatchesThePhraseAndANewPhraseReplacesIt)
{
    Keyboard kb (poly8);
    kb.arpeggiate (up, pitch, octavesUp, false, false, false);
    kb.send (KeyboardParameter::keyboardHold, 1);
    kb.noteOn (60);
    kb.noteOn (64);
    kb.noteOff (60);
    kb.noteOff (64);
    kb.run();

    // Released keys stay latched and keep stepping.
    std::vector<int> played;
    for (int i = 0; i < 4; ++i)
        played.push_back (kb.step().at (0));
    EXPECT_EQ (played, (std::vector<int> { 64, 60, 64, 60 }));

    // A key after all keys are up starts a new phrase of its own.
    kb.noteOn (67);
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), std::set<int> { 67 });
    kb.noteOff (67);
    kb.run();
    for (int i = 0; i < 3; ++i)
    {
        kb.step();
        EXPECT_EQ (kb.soundingKeys(), std::set<int> { 67 }) << "tick " << i;
    }

    // Hold off: the latched keys go and the arpeggio stops.
    kb.send (KeyboardParameter::keyboardHold, 0);
    kb.run();
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
    EXPECT_TRUE (kb.soundingKeys().empty());
    EXPECT_TRUE (kb.step().empty());
    EXPECT_TRUE (kb.soundingKeys().empty());
}

TEST (Arpeggiator, ReleasingAllKeysStopsItAndTheNextKeyRestartsIt)
{
    Keyboard kb (poly8);
    kb.arpeggiate (up, pitch, octavesUp, false, true, false);
    kb.noteOn (60);
    kb.noteOn (64);
    kb.run();
    kb.step();
    kb.step();

    kb.noteOff (60);
    kb.noteOff (64);
    kb.run();
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
    EXPECT_TRUE (kb.step().empty());

    // The new key sounds at once at the lowest octave.
    kb.noteOn (62);
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), std::set<int> { 62 });

    // Switching the arpeggiator off and on forgets the position.
    kb.send (KeyboardParameter::arpeggio, off);
    kb.send (KeyboardParameter::arpeggio, up);
    kb.run();
    kb.step();
    EXPECT_EQ (kb.soundingKeys(), std::set<int> { 62 });
}

TEST (Arpeggiator, AllocatesNothingAndLeavesNoNoteSounding)
{
    Keyboard kb (poly8);
    std::set<int> down;
    const RandomSession session { 11, 2000, 36, 84, 35, 65 };
    const size_t allocations = session.play (kb, down, [] (Keyboard& k, int what, auto& pick, int t)
    {
        if      (what < 85) k.tick (t);
        else if (what < 87) k.send (KeyboardParameter::arpeggio, pick (0, 4), t);
        else if (what < 89) k.send (KeyboardParameter::arpeggioOctDir, pick (0, 3), t);
        else if (what < 91) k.send (KeyboardParameter::arpeggioOctM1 + pick (0, 2), pick (0, 1), t);
        else if (what < 93) k.send (KeyboardParameter::arpeggioOrder, pick (0, 1), t);
        else if (what < 95) k.send (KeyboardParameter::keyboardHold, pick (0, 1), t);
        else if (what < 97) k.send (KeyboardParameter::function, pick (0, 5), t);
        else                k.send (EventCode::clockTickEnd, pick (0, 1), t);
    }, [] (int) {});
    EXPECT_EQ (allocations, 0u);

    for (int key : down)
        kb.noteOff (key);
    kb.send (KeyboardParameter::keyboardHold, 0);
    kb.run();
    kb.step();
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
    EXPECT_TRUE (kb.handler.getLatchedKeys().isEmpty());
}

TEST (Arpeggiator, SwitchedOnOverASoundingKeyPlaysTheFirstStepAtItsOctave)
{
    // The key sounds at its own pitch before the arpeggiator starts; the first step
    // (octaves down: from +1) must sound at 72, not just end the note at 60.
    Keyboard kb (poly8);
    kb.noteOn (60);
    kb.run();
    EXPECT_EQ (kb.soundingKeys(), std::set<int> { 60 });

    kb.arpeggiate (up, pitch, octavesDown, false, true, false);
    kb.run();
    kb.step();
    EXPECT_EQ (kb.soundingKeys(), std::set<int> { 72 });
    kb.step();
    EXPECT_EQ (kb.soundingKeys(), std::set<int> { 60 });
}

TEST (Arpeggiator, DuophonicKeepsThePhraseKeyAndStepsTheSecondLayer)
{
    Keyboard kb (duo);
    kb.arpeggiate (up, pitch, octavesUp, false, true, false);
    kb.noteOn (60);
    kb.noteOn (64);
    kb.run();
    EXPECT_EQ (kb.handler.getNoteControlKey (0), 60);
    EXPECT_EQ (kb.handler.getNoteControlSecondKey (0), 60);

    std::vector<int> second;
    for (int i = 0; i < 4; ++i)
    {
        kb.step();
        const auto layer2 = tvxtest::withCode (kb.notes, EventCode::assignKeySecond);
        ASSERT_EQ (layer2.size(), 1u) << "tick " << i;
        second.push_back (keyOf (layer2[0]));
        EXPECT_EQ (kb.handler.getNoteControlKey (0), 60);
        // Only the first step after the start gates the NoteControl.
        EXPECT_EQ (tvxtest::withCode (kb.amps, EventCode::gateOn).size(), i == 0 ? 1u : 0u) << "tick " << i;
    }
    EXPECT_EQ (second, (std::vector<int> { 64, 72, 76, 60 }));

    kb.noteOff (60);
    kb.noteOff (64);
    kb.run();
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
}
