/*
 * Feeds keyboard, pedal and parameter events to a KeyboardHandler and checks the note and
 * amplifier events it writes back, along with its key and NoteControl state. A test queues input
 * through a small fixture, runs a pass, then reads the output of that pass alone. The handler
 * keeps held keys, pedals and modes between passes, so a later result depends on what earlier
 * passes were given. The amplifier states and levels that steer note stealing are plain arrays a
 * test can overwrite between passes. The last two tests count allocations during a pass and search
 * a long random session for notes left sounding.
 */
#include "Engine/Keyboard/KeyboardHandler.h"
#include "CueTestSupport.h"
#include "Engine/Keyboard/KeyboardCodes.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

namespace
{
    // The upper half of an event value holds one bit per NoteControl. The cast to unsigned comes
    // before the shift because NoteControl 15 sets bit 31: a signed shift would smear the sign and
    // give 0xFFFF8000 instead of 0x8000.
    uint32_t maskOf (const VoiceEvent& e) { return ((uint32_t) e.value.i) >> 16; }
    int lowByte (const VoiceEvent& e) { return e.value.i & 0xFF; }

    // The key sits in the low byte and the channel above it, so channel 5, key 60 is noteBase +
    // 1280 + 60. Nothing is range-checked here; the malformed-input test builds its out-of-range
    // codes by hand.
    int noteCode (int key, int channel = 0) { return EventCode::noteBase + (channel << 8) + key; }

    // These are the values sent as KeyboardParameter::function, so their order is part of the
    // protocol and must not be rearranged.
    enum Function { mono = 0, duo = 1, poly4 = 2, poly8 = 3, poly12 = 4, poly16 = 5 };

    // A handler with its three cues, the synth's masks and levels, and the events it
    // wrote in the last pass.
    struct Keyboard
    {
        // The handler reads keyboardCue and writes the other two: noteCue for assignments,
        // envelope gates and controllers, ampCue for the amplifier gates.
        ControlCue<VoiceEvent> keyboardCue, noteCue, ampCue;
        KeyboardHandler handler;
        // One mask per amplifier state, one bit per NoteControl. With every bit in entry 0 all
        // NoteControls start out idle, and they stay so until a test overwrites the array, even
        // while they hold keys.
        KeyboardHandler::NoteControlMasks masks { 0xFFFFFFFFu, 0, 0, 0, 0, 0 };
        KeyboardHandler::NoteControlLevels levels {};
        // Both lists are replaced by each run(), so anything a test needs from an earlier pass
        // must be checked before the next one.
        std::vector<VoiceEvent> notes, amps;
        int phase = 0;

        explicit Keyboard (int function = poly4, int triggering = 0)
        {
            // The set-up gets a pass of its own so that the mode announcements it causes do not
            // mix with the events of a test's first notes. They can still be read from notes until
            // the next run().
            send (KeyboardParameter::triggering, triggering);
            send (KeyboardParameter::function, function);
            run();
        }

        // Only queues the event; the handler sees it at the next run(). Tests that push several
        // events with the same time depend on their being handled in push order.
        void send (int code, int value, int time = 0) { keyboardCue.push (audioThreadRow, VoiceEvent (code, value, time)); }
        void noteOn (int key, int velocity = 100, int channel = 0, int time = 0) { send (noteCode (key, channel), velocity, time); }
        // A release travels as a negative velocity on the same code as the strike. Minus zero is
        // zero, so noteOff (60) and noteOn (60, 0) push exactly the same event.
        void noteOff (int key, int velocity = 0, int channel = 0, int time = 0) { send (noteCode (key, channel), -velocity, time); }

        // The input cue must be prepared before the handler reads it, and both outputs are drained
        // afterwards so that nothing carries over. The result is the mask of NoteControls whose
        // amplifiers were gated on in this pass, not of those still sounding.
        int run()
        {
            keyboardCue.prepare();
            const int gated = handler.process (keyboardCue, noteCue, ampCue, masks, levels, phase);
            notes = tvxtest::drain (noteCue);
            amps = tvxtest::drain (ampCue);
            return gated;
        }



        // The NoteControl that the last pass assigned a key to (first layer), or -1.
        int assignedNoteControl() const
        {
            // With several assignments in one pass the last one counts, since that is the key
            // struck or returned to most recently.
            const auto assigned = tvxtest::withCode (notes, EventCode::assignKey);
            if (assigned.empty())
                return -1;
            for (int n = 0; n < 16; ++n)
                if (maskOf (assigned.back()) == (1u << n))
                    return n;
            // An assignment was written but its mask is not a single NoteControl, for example 0b11
            // or 0. The separate value keeps this apart from "no assignment" when an expectation
            // fails.
            return -2;
        }
    };
}

//==============================================================================
TEST (KeyboardHandlerPoly, IdleNoteControlsAreTakenInOrder)
{
    Keyboard kb (poly4);
    kb.noteOn (60, 100);
    kb.run();
    EXPECT_EQ (kb.assignedNoteControl(), 0);

    const auto assigned = tvxtest::withCode (kb.notes, EventCode::assignKey);
    ASSERT_EQ (assigned.size(), 1u);
    // An assignment packs key, velocity and NoteControl mask into one value: 60 + 25600 + 65536 =
    // 91196.
    EXPECT_EQ (assigned[0].value.i, 60 + (100 << 8) + (1 << 16));

    kb.noteOn (64, 90);
    // Key 60 is still down, so NoteControl 0 is passed over although the masks report it idle.
    // Only the newly gated NoteControl 1 is in the result.
    EXPECT_EQ (kb.run(), 0b10);
    EXPECT_EQ (kb.assignedNoteControl(), 1);
    EXPECT_EQ (kb.handler.getKeyOwner (64), 1);
}

TEST (KeyboardHandlerPoly, AFifthKeyStealsByAmplifierStateThenLevel)
{
    struct Case { const char* name; std::array<uint32_t, 6> masks; std::array<float, 4> levels; int expected; };
    // Entry 1 of the masks marks releasing NoteControls, entry 3 decaying ones and entry 4 those
    // in attack. Releasing goes first, then decaying, then attack, and within a group the lowest
    // level wins. In the fourth case 1 and 3 are releasing at 0.5 and 0.2, so 3 is taken.
    const Case cases[] = {
        { "all in attack: NoteControl 0",          { 0, 0, 0, 0, 0xF, 0 },         { 1, 1, 1, 1 },          0 },
        { "one releasing wins over decaying",      { 0, 1u << 2, 0, 1u << 3, 0x3, 0 }, { 1, 1, 1, 1 },      2 },
        { "decay only when nothing releases",      { 0, 0, 0, 1u << 3, 0x7, 0 },   { 1, 1, 1, 1 },          3 },
        { "quietest of the releasing ones",        { 0, 0b1010, 0, 0, 0b0101, 0 }, { 1, 0.5f, 1, 0.2f },    3 },
        { "equal levels: the lower index",         { 0, 0b1100, 0, 0, 0b0011, 0 }, { 1, 1, 0.3f, 0.3f },    2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Keyboard kb (poly4);
        // The keys land on NoteControls 0 to 3 in this order. The stolen-key formula below relies
        // on it: 60 + 2 * index gives 60, 62 and 64, and index 3 needs one less than 66 to name
        // key 65.
        for (int key : { 60, 62, 64, 65 })
            kb.noteOn (key);
        kb.run();

        // The amplifier bank reports the states; the NoteControls all hold keys.
        kb.masks = c.masks;
        for (size_t i = 0; i < 4; ++i)
            kb.levels[i] = c.levels[i];

        kb.noteOn (67);
        kb.run();
        EXPECT_EQ (kb.assignedNoteControl(), c.expected);
        EXPECT_EQ (kb.handler.getKeyOwner (67), c.expected);

        // The stolen key no longer names that NoteControl, so its key-up is silent.
        const int stolen = 60 + 2 * c.expected - (c.expected == 3 ? 1 : 0);
        EXPECT_EQ (kb.handler.getKeyOwner (stolen), -1);
        kb.noteOff (stolen);
        kb.run();
        EXPECT_TRUE (tvxtest::withCode (kb.amps, EventCode::gateOff).empty());
    }
}

TEST (KeyboardHandlerPoly, AKeyStruckAgainKeepsItsNoteControlWithoutRestart)
{
    Keyboard kb (poly4, 1); // "Mult": new notes restart their envelopes
    kb.noteOn (60);
    kb.run();
    EXPECT_EQ (tvxtest::withCode (kb.amps, EventCode::restart).size(), 1u);
    EXPECT_EQ (tvxtest::withCode (kb.notes, EventCode::restart).size(), 1u);

    kb.noteOn (60, 80);
    kb.run();
    EXPECT_EQ (kb.assignedNoteControl(), 0);
    // The second strike finds key 60 still owned by NoteControl 0, so it is gated again with the
    // new velocity while the envelopes run on from where they are. The restarts seen above belong
    // to the first strike only.
    EXPECT_TRUE (tvxtest::withCode (kb.amps, EventCode::restart).empty());
    EXPECT_TRUE (tvxtest::withCode (kb.notes, EventCode::restart).empty());
    const auto gates = tvxtest::withCode (kb.amps, EventCode::gateOn);
    ASSERT_EQ (gates.size(), 1u);
    EXPECT_EQ (lowByte (gates[0]), 80);
}

TEST (KeyboardHandlerPoly, ReleaseVelocityFollowsTheNoteOff)
{
    // An off velocity of 0 carries no information of its own, so the handler has to remember the
    // 100 of the strike for the release.
    struct Case { const char* name; int offVelocity; int expected; };
    const Case cases[] = {
        { "velocity 0 releases with the note's own velocity", 0, 100 },
        { "an explicit release velocity is kept", 30, 30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Keyboard kb (poly4);
        kb.noteOn (60, 100);
        kb.run();
        kb.noteOff (60, c.offVelocity);
        kb.run();

        const auto amp = tvxtest::withCode (kb.amps, EventCode::gateOff);
        const auto env = tvxtest::withCode (kb.notes, EventCode::gateOff);
        ASSERT_EQ (amp.size(), 1u);
        ASSERT_EQ (env.size(), 1u);
        EXPECT_EQ (lowByte (amp[0]), c.expected);
        EXPECT_EQ (maskOf (amp[0]), 1u);
        // The NoteControl stops being active as soon as its gate-off is written; the masks the
        // fixture passes in play no part in it.
        EXPECT_EQ (kb.handler.getActiveMask(), 0);
    }
}

//==============================================================================
TEST (KeyboardHandlerPedals, SustainHoldsUntilThePedalRisesWithTheKeyUpVelocity)
{
    Keyboard kb (poly8);
    kb.noteOn (60, 100);
    kb.send (PedalCode::sustain, 1);
    kb.noteOff (60, 30);
    kb.run();
    // The strike's gate is the only amplifier event of the pass: the key-up under the pedal is
    // recorded but writes nothing.
    EXPECT_TRUE (kb.amps.size() == 1u && kb.amps[0].code == EventCode::gateOn);
    EXPECT_EQ (kb.handler.getActiveMask(), 1);

    kb.send (PedalCode::sustain, 0, 17);
    kb.run();
    const auto off = tvxtest::withCode (kb.amps, EventCode::gateOff);
    ASSERT_EQ (off.size(), 1u);
    // The velocity 30 was given a whole pass earlier, at the key-up, and had to be stored until
    // now. The time is the pedal's, because that is when the note really ends.
    EXPECT_EQ (lowByte (off[0]), 30);
    EXPECT_EQ (off[0].time, 17);
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
}

TEST (KeyboardHandlerPedals, AKeyStruckAgainUnderSustainSurvivesThePedal)
{
    Keyboard kb (poly8);
    kb.send (PedalCode::sustain, 1);
    kb.noteOn (60);
    kb.noteOff (60);
    kb.noteOn (60);
    // By now key 60 is physically down again. The second strike must cancel the pending release
    // left by the key-up, or the rising pedal would cut a note whose key is held.
    kb.send (PedalCode::sustain, 0);
    kb.run();
    EXPECT_TRUE (tvxtest::withCode (kb.amps, EventCode::gateOff).empty());
    EXPECT_EQ (kb.handler.getActiveMask(), 1);
}

TEST (KeyboardHandlerPedals, SostenutoKeepsOnlyTheKeysCaughtByThePedal)
{
    Keyboard kb (poly8);
    kb.noteOn (60);
    // The pedal catches what is down at this moment, which is only key 60. Key 62, struck later in
    // the test, is released as if the pedal were up.
    kb.send (PedalCode::sostenuto, 1);
    kb.noteOff (60);
    kb.run();
    EXPECT_TRUE (tvxtest::withCode (kb.amps, EventCode::gateOff).empty());

    // Key 60 is up but still sounding under the pedal, so it goes on occupying NoteControl 0 and
    // this key has to take the next one.
    kb.noteOn (62);
    kb.noteOff (62);
    kb.run();
    auto off = tvxtest::withCode (kb.amps, EventCode::gateOff);
    ASSERT_EQ (off.size(), 1u);
    EXPECT_EQ (maskOf (off[0]), 1u << 1); // D on NoteControl 1, released normally

    kb.send (PedalCode::sostenuto, 0);
    kb.run();
    off = tvxtest::withCode (kb.amps, EventCode::gateOff);
    ASSERT_EQ (off.size(), 1u);
    EXPECT_EQ (maskOf (off[0]), 1u);
    EXPECT_EQ (kb.handler.getActiveMask(), 0);

    // A key that was down when the pedal rose does not swallow a later strike under
    // the next sostenuto.
    kb.noteOn (64);
    // The pedal goes down and up while 64 stays held, so the rise must forget the capture without
    // releasing the note. The key-up that follows then releases it normally, before the pedal
    // falls a second time with no key down.
    kb.send (PedalCode::sostenuto, 1);
    kb.send (PedalCode::sostenuto, 0);
    kb.noteOff (64);
    kb.send (PedalCode::sostenuto, 1);
    kb.noteOn (64);
    kb.run();
    // One assignment for each strike of key 64, both in the same pass. A capture left over from
    // the first pedal press would lose the second.
    EXPECT_EQ (tvxtest::withCode (kb.notes, EventCode::assignKey).size(), 2u);
}

TEST (KeyboardHandlerPedals, SoftPedalHalvesVelocityButNeverSilencesANote)
{
    // Half of 127 is 63.5 and is cut to 63. Half of 1 would be cut to 0, which means note-off, so
    // the result is raised to 1.
    struct Case { int velocity, expected; };
    for (const auto c : { Case { 100, 50 }, Case { 127, 63 }, Case { 1, 1 } })
    {
        Keyboard kb (poly4);
        kb.send (PedalCode::soft, 1);
        kb.noteOn (60, c.velocity);
        kb.run();
        const auto assigned = tvxtest::withCode (kb.notes, EventCode::assignKey);
        ASSERT_EQ (assigned.size(), 1u) << c.velocity;
        EXPECT_EQ ((assigned[0].value.i >> 8) & 0xFF, c.expected);
    }
}

TEST (KeyboardHandlerPedals, SoftPedalScalesReleaseVelocitiesToo)
{
    // The release velocity reaches the amplifier and the envelopes through the
    // gate-off events; a release of 0 takes the strike's own (already scaled) velocity.
    struct Case { bool pedal; int onVelocity, offVelocity, expected; };
    // The arithmetic shift rounds toward minus infinity: -127 x 128 >> 8 is -64, so a
    // release of 127 arrives as 64.
    for (const auto c : { Case { false, 100, 100, 100 }, Case { true, 100, 100, 50 }, Case { true, 127, 127, 64 },
                          Case { true, 100, 0, 50 }, Case { true, 100, 1, 1 }, Case { true, 100, 2, 1 } })
    {
        SCOPED_TRACE (juce::String (c.pedal ? "down " : "up ") + juce::String (c.offVelocity));
        Keyboard kb (poly4);
        // The pedal is sent before the strike so that the strike velocity is scaled too. That is
        // why a release of 0 after a strike of 100 is expected as 50.
        kb.send (PedalCode::soft, c.pedal ? 1 : 0);
        kb.noteOn (60, c.onVelocity);
        kb.run();
        kb.noteOff (60, c.offVelocity);
        kb.run();

        const auto amp = tvxtest::withCode (kb.amps, EventCode::gateOff);
        const auto env = tvxtest::withCode (kb.notes, EventCode::gateOff);
        ASSERT_EQ (amp.size(), 1u);
        ASSERT_EQ (env.size(), 1u);
        // A release of 1 under the pedal also depends on the rounding: -1 x 128 >> 8 is -1, so it
        // stays a release of 1. Rounded toward zero it would become 0 and pick up the strike's
        // velocity of 50 instead.
        EXPECT_EQ (lowByte (amp[0]), c.expected);
        EXPECT_EQ (lowByte (env[0]), c.expected);
    }
}

TEST (KeyboardHandlerPedals, HoldKeepsNotesUntilSwitchedOff)
{
    Keyboard kb (poly4);
    kb.send (KeyboardParameter::keyboardHold, 1);
    kb.noteOn (60);
    kb.noteOn (64);
    kb.noteOff (60);
    kb.noteOff (64);
    kb.run();
    EXPECT_TRUE (tvxtest::withCode (kb.amps, EventCode::gateOff).empty());
    // Both keys are up, yet their NoteControls 0 and 1 stay active because hold has latched the
    // keys.
    EXPECT_EQ (kb.handler.getActiveMask(), 0b11);

    kb.send (KeyboardParameter::keyboardHold, 0);
    kb.run();
    EXPECT_EQ (tvxtest::withCode (kb.amps, EventCode::gateOff).size(), 2u);
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
    // Latched keys are kept apart from held ones, and switching hold off must empty that set as
    // well as release the notes. A key left in it would count as down for later notes.
    EXPECT_TRUE (kb.handler.getLatchedKeys().isEmpty());
}

TEST (KeyboardHandlerPedals, UnderHoldANewPhraseEndsTheOldOne)
{
    Keyboard kb (mono);
    kb.send (KeyboardParameter::keyboardHold, 1);
    kb.noteOn (60);
    kb.noteOff (60);
    kb.run();
    // The key is latched, so the sounding key is still reported after the key-up.
    EXPECT_EQ (kb.handler.getNoteControlKey (0), 60);

    // No key is physically down when 67 is struck, so this begins a new phrase. The latched 60 is
    // released first and 67 then gets its firstNote in the same pass, rather than joining on as a
    // legato note.
    kb.noteOn (67);
    kb.run();
    EXPECT_EQ (tvxtest::withCode (kb.amps, EventCode::gateOff).size(), 1u);
    EXPECT_EQ (tvxtest::withCode (kb.notes, EventCode::firstNote).size(), 1u);
    EXPECT_EQ (kb.handler.getNoteControlKey (0), 67);
}

//==============================================================================
TEST (KeyboardHandlerMono, ReturnsToTheOldestHeldKey)
{
    Keyboard kb (mono);
    kb.noteOn (60, 90);
    kb.noteOn (64);
    kb.noteOn (67);
    kb.run();
    EXPECT_EQ (kb.handler.getNoteControlKey (0), 67);
    // Three overlapping keys make one phrase, so only the first of them is announced as a first
    // note.
    EXPECT_EQ (tvxtest::withCode (kb.notes, EventCode::firstNote).size(), 1u);

    kb.noteOff (67);
    kb.run();
    const auto assigned = tvxtest::withCode (kb.notes, EventCode::assignKey);
    ASSERT_EQ (assigned.size(), 1u);
    // The return goes to 60, the oldest key, and not to 64, which was struck just before 67. The
    // velocity of that first strike comes back with it: 60 + 23040 + 65536 = 88636.
    EXPECT_EQ (assigned[0].value.i, 60 + (90 << 8) + (1 << 16));
    EXPECT_TRUE (tvxtest::withCode (kb.amps, EventCode::gateOff).empty());

    kb.noteOff (64); // not the sounding key: nothing changes
    kb.run();
    EXPECT_TRUE (kb.notes.empty() && kb.amps.empty());

    kb.noteOff (60);
    kb.run();
    EXPECT_EQ (tvxtest::withCode (kb.amps, EventCode::gateOff).size(), 1u);
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
}

TEST (KeyboardHandlerMono, RetriggerByTriggeringAndLegatoPedal)
{
    // Amp gates sent for a second, overlapping key.
    struct Case { const char* name; int triggering; int legato; size_t ampGates; size_t envelopeGates; };
    // The legato pedal inverts the choice between Single and Mult, so Single with the pedal
    // behaves like Mult without it. In the last case the amplifier gates come from the repeat
    // clock, and a key strike alone gates just the envelopes.
    const Case cases[] = {
        { "Single: legato, no retrigger",        0, 0, 0, 0 },
        { "Single with legato pedal: retrigger", 0, 1, 1, 1 },
        { "Mult: retrigger",                     1, 0, 1, 1 },
        { "Mult with legato pedal: legato",      1, 1, 0, 0 },
        { "Rpt 1: envelope only",                2, 0, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Keyboard kb (mono, c.triggering);
        kb.send (PedalCode::legato, c.legato);
        kb.noteOn (60);
        // The first key's gates are drained here, so the counts below belong to the overlapping
        // key alone.
        kb.run();
        kb.noteOn (62);
        kb.run();
        EXPECT_EQ (tvxtest::withCode (kb.amps, EventCode::gateOn).size(), c.ampGates);
        EXPECT_EQ (tvxtest::withCode (kb.notes, EventCode::gateOn).size(), c.envelopeGates);
        EXPECT_EQ (kb.handler.getNoteControlKey (0), 62);
    }
}

TEST (KeyboardHandlerMono, PressureAndExpressionFromAnyChannelReachTheSoundingNote)
{
    // In mono and duo only NoteControl 0 plays, so the mask is 1. In poly8 the events go to all 16
    // NoteControls, not just to the 8 in use.
    struct Case { int function; uint32_t mask; };
    for (const auto c : { Case { mono, 1u }, Case { duo, 1u }, Case { poly8, 0xFFFFu } })
    {
        SCOPED_TRACE (c.function);
        Keyboard kb (c.function);
        kb.noteOn (60, 100, 5);
        kb.send (EventCode::channelPressureBase + (5 << 8), 99);
        // Neither the channel nor the range matches on purpose: channel 15 still reaches the note
        // played on channel 5, and 200 is limited to 127.
        kb.send (EventCode::expressionBase + (15 << 8), 200);
        kb.run();

        const auto pressure = tvxtest::withCode (kb.notes, EventCode::channelPressure);
        const auto expression = tvxtest::withCode (kb.notes, EventCode::expression);
        ASSERT_EQ (pressure.size(), 1u);
        ASSERT_EQ (expression.size(), 1u);
        EXPECT_EQ (maskOf (pressure[0]), c.mask);
        EXPECT_EQ (lowByte (pressure[0]), 99);
        EXPECT_EQ (maskOf (expression[0]), c.mask);
        EXPECT_EQ (lowByte (expression[0]), 127);
    }
}

TEST (KeyboardHandlerMono, PolyPressureOnAnyChannelReachesTheSoundingKey)
{
    Keyboard kb (mono);
    kb.noteOn (60, 100, 3);
    kb.send (EventCode::polyPressureBase + (3 << 8) + 60, 77);
    kb.send (EventCode::polyPressureBase + (3 << 8) + 61, 50); // a key that is not down
    kb.run();
    const auto pressure = tvxtest::withCode (kb.notes, EventCode::initialPolyPressure);
    // Key 61 adds no third event. The assignment always writes its own initial pressure first,
    // which is why the value sent for key 60 is at index 1.
    ASSERT_EQ (pressure.size(), 2u); // the assignment's own, then the key's
    EXPECT_EQ (pressure[1].value.i, 77 + (1 << 16));
}

//==============================================================================
TEST (KeyboardHandlerDuo, FirstLayerKeepsThePhraseKeySecondFollowsTheNewest)
{
    Keyboard kb (duo);
    EXPECT_EQ (kb.notes.size(), 2u);
    // The constructor's pass announced the mode. The value is 1 for duo, where the two layers may
    // play different keys, and 0 for the other functions.
    EXPECT_EQ (tvxtest::withCode (kb.notes, EventCode::keyboardMode)[0].value.i, 1);

    kb.noteOn (60);
    kb.run();
    // A single key plays on both layers; they only part when a second key arrives.
    EXPECT_EQ (kb.handler.getNoteControlKey (0), 60);
    EXPECT_EQ (kb.handler.getNoteControlSecondKey (0), 60);

    kb.noteOn (64);
    kb.noteOn (67);
    kb.run();
    EXPECT_EQ (kb.handler.getNoteControlKey (0), 60);
    EXPECT_EQ (kb.handler.getNoteControlSecondKey (0), 67);
    EXPECT_EQ (tvxtest::withCode (kb.notes, EventCode::assignKeySecond).size(), 2u);

    // The first layer's key goes up: it takes the oldest key the second layer does not play.
    kb.noteOff (60);
    kb.run();
    EXPECT_EQ (kb.handler.getNoteControlKey (0), 64);
    EXPECT_EQ (kb.handler.getNoteControlSecondKey (0), 67);

    // A key neither layer plays changes nothing.
    kb.noteOn (70);
    kb.run();
    kb.noteOff (67);
    kb.run();
    // Key 67 was the second layer's key until 70 took over, so its release is now of no interest
    // to either layer.
    EXPECT_EQ (kb.handler.getNoteControlSecondKey (0), 70);
    kb.noteOff (70);
    kb.run();
    // Key 64 is the only one left, so the second layer takes it although the first layer already
    // plays it. The two layers share a key rather than leaving one silent.
    EXPECT_EQ (kb.handler.getNoteControlSecondKey (0), 64);

    kb.noteOff (64);
    kb.run();
    // The amplifier gate belongs to the NoteControl and not to a layer, so it closes once, when
    // the last key goes up.
    EXPECT_EQ (tvxtest::withCode (kb.amps, EventCode::gateOff).size(), 1u);
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
    EXPECT_EQ (kb.handler.getNoteControlSecondKey (0), -1);
}

//==============================================================================
TEST (KeyboardHandlerModes, FunctionAndUnisonSetModeCountAndVoices)
{
    // The mode is 0 for polyphonic, 1 for monophonic and 2 for duo. The voices event packs the
    // unison setting above the Function's voice count: poly12 with unison 1 gives 256 + 12 = 268,
    // while the keyboard itself plays one NoteControl.
    struct Case { int function, unison, mode, count; int voicesEvent; int keyboardEvent; };
    const Case cases[] = {
        { mono,   0, 1, 1,  (0 << 8) + 1,  0 },
        { duo,    0, 2, 1,  (0 << 8),      1 },
        { poly4,  0, 0, 4,  (0 << 8) + 4,  0 },
        { poly16, 0, 0, 16, (0 << 8) + 16, 0 },
        { poly8,  3, 0, 8,  (3 << 8) + 8,  0 },
        { poly12, 1, 1, 1,  (1 << 8) + 12, 0 }, // unison "Mono" stacks the Function's count
        { duo,    1, 1, 1,  (1 << 8) + 2,  0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.function << "/" << c.unison);
        Keyboard kb (c.function);
        kb.send (KeyboardParameter::unisonMode, c.unison);
        kb.run();
        EXPECT_EQ (kb.handler.getKeyboardMode(), c.mode);
        EXPECT_EQ (kb.handler.getNoteControlCount(), c.count);
        const auto voices = tvxtest::withCode (kb.notes, EventCode::voicesPerNote);
        const auto modes = tvxtest::withCode (kb.notes, EventCode::keyboardMode);
        // Exactly one event is expected even where the unison value sent is 0; the function's own
        // announcement was drained by the constructor.
        ASSERT_EQ (voices.size(), 1u);
        EXPECT_EQ (voices[0].value.i, c.voicesEvent);
        EXPECT_EQ (modes[0].value.i, c.keyboardEvent);
    }
}

TEST (KeyboardHandlerModes, ShrinkingPolyphonyReleasesTheNoteControlsAbove)
{
    Keyboard kb (poly16);
    for (int key = 40; key < 56; ++key)
        kb.noteOn (key);
    kb.run();
    EXPECT_EQ (kb.handler.getActiveMask(), 0xFFFF);

    // NoteControl 15's assignment has bit 31 set: the value is built unsigned.
    const auto assigned = tvxtest::withCode (kb.notes, EventCode::assignKey);
    EXPECT_EQ ((uint32_t) assigned.back().value.i, 0x80000000u + 55u + (100u << 8));

    kb.send (KeyboardParameter::function, poly4, 9);
    kb.run();
    const auto off = tvxtest::withCode (kb.amps, EventCode::gateOff);
    // NoteControls 4 to 15 are dropped with one event each, in rising order. They are released at
    // the time of the parameter change and with a fixed velocity of 64 instead of the 100 they
    // were struck with.
    ASSERT_EQ (off.size(), 12u);
    for (size_t i = 0; i < off.size(); ++i)
    {
        EXPECT_EQ (maskOf (off[i]), 1u << (i + 4));
        EXPECT_EQ (lowByte (off[i]), 64);
        EXPECT_EQ (off[i].time, 9);
    }
    // The four lowest keep sounding through the change, since their keys are still down and their
    // NoteControls still exist.
    EXPECT_EQ (kb.handler.getActiveMask(), 0xF);
}

TEST (KeyboardHandlerModes, APhraseEndedInAnotherModeDoesNotMakeTheNextNoteLegato)
{
    Keyboard kb (mono);
    kb.noteOn (60);
    kb.send (KeyboardParameter::function, poly4);
    kb.noteOff (60); // the polyphonic path releases the note the monophonic one started
    kb.send (KeyboardParameter::function, mono);
    kb.run();
    EXPECT_EQ (kb.handler.getActiveMask(), 0);

    kb.noteOn (62);
    kb.run();
    // Had the first phrase been left open, 62 would count as an overlapping key, and with Single
    // triggering it would get neither a firstNote nor an amplifier gate.
    EXPECT_EQ (tvxtest::withCode (kb.notes, EventCode::firstNote).size(), 1u);
    EXPECT_EQ (tvxtest::withCode (kb.amps, EventCode::gateOn).size(), 1u);
}

TEST (KeyboardHandlerModes, RepeatTriggeringGatesOnTheClockTicks)
{
    Keyboard kb (poly4, 2); // amp on the repeat clock, envelope per note
    kb.noteOn (60);
    kb.noteOn (64);
    // The notes are assigned and their envelopes gated, but the amplifiers wait for the clock, so
    // the pass reports nothing gated.
    EXPECT_EQ (kb.run(), 0);
    EXPECT_TRUE (tvxtest::withCode (kb.amps, EventCode::gateOn).empty());
    EXPECT_EQ (tvxtest::withCode (kb.notes, EventCode::gateOn).size(), 2u);

    kb.send (EventCode::clockTickStart, 0, 40);
    EXPECT_EQ (kb.run(), 0b11);
    auto on = tvxtest::withCode (kb.amps, EventCode::gateOn);
    // One event opens both amplifiers together. A tick has no key velocity behind it, so the level
    // is a fixed 64.
    ASSERT_EQ (on.size(), 1u);
    EXPECT_EQ (maskOf (on[0]), 0b11u);
    EXPECT_EQ (lowByte (on[0]), 64);
    EXPECT_TRUE (tvxtest::withCode (kb.notes, EventCode::gateOn).empty());

    kb.send (EventCode::clockTickEnd, 0, 50);
    EXPECT_EQ (kb.run(), 0);
    EXPECT_EQ (maskOf (tvxtest::withCode (kb.amps, EventCode::gateOff).at (0)), 0b11u);
}

TEST (KeyboardHandlerModes, NoteEventsAreStampedInSubBlocksAmpEventsInSamples)
{
    Keyboard kb (poly4);
    // The phase is the position of this pass within a sub-block. Starting at 16, time 20 falls in
    // sub-block 1 and time 10 still in sub-block 0, while the amplifier event keeps its sample
    // time of 20.
    kb.phase = 16;
    kb.noteOn (60, 100, 0, 20);
    kb.send (PedalCode::portamento, 1, 10);
    kb.run();
    ASSERT_FALSE (kb.amps.empty());
    EXPECT_EQ (kb.amps[0].time, 20);
    for (const auto& e : kb.notes)
        EXPECT_EQ (e.time, e.code == PedalCode::portamento ? 0 : 1) << e.code;
}

TEST (KeyboardHandlerModes, MalformedInputIsIgnoredOrClamped)
{
    Keyboard kb (poly4);
    kb.send (EventCode::noteBase + 0xC8, 100);                // key 200
    kb.send (EventCode::polyPressureBase + 0xFF, 100);        // key 255
    kb.send (EventCode::noteBase + (0x20 << 8) + 60, 100);    // channel 32
    kb.run();
    EXPECT_TRUE (kb.notes.empty());
    EXPECT_TRUE (kb.amps.empty());

    kb.noteOn (60, 5000);
    kb.send (EventCode::polyPressureBase + 60, -7);
    kb.send (EventCode::modWheel, 999);
    kb.run();
    const auto assigned = tvxtest::withCode (kb.notes, EventCode::assignKey);
    ASSERT_EQ (assigned.size(), 1u);
    // Unlike a bad key or channel, a bad value does not discard the event: velocity 5000 becomes
    // 127, pressure -7 becomes 0 and modulation 999 becomes 127.
    EXPECT_EQ ((assigned[0].value.i >> 8) & 0xFF, 127);
    EXPECT_EQ (lowByte (tvxtest::withCode (kb.notes, EventCode::initialPolyPressure).back()), 0);
    EXPECT_EQ ((uint32_t) tvxtest::withCode (kb.notes, EventCode::modWheelToVoices).at (0).value.i, 0xFFFF0000u + 127u);
}

TEST (KeyboardHandlerModes, AllNotesOffReleasesHeldAndLatchedNotes)
{
    Keyboard kb (poly8);
    kb.send (KeyboardParameter::keyboardHold, 1);
    kb.noteOn (60);
    kb.noteOn (62);
    kb.noteOff (62);
    // Key 60 is held and 62 is only latched at this point. Both must end although hold is on, and
    // the hold switch itself stays as it was.
    kb.send (EventCode::allNotesOff, 0);
    kb.run();
    EXPECT_EQ (kb.handler.getActiveMask(), 0);
    EXPECT_TRUE (kb.handler.getHeldKeys().isEmpty());
    EXPECT_TRUE (kb.handler.getLatchedKeys().isEmpty());
    EXPECT_TRUE (kb.handler.isHoldOn());
    EXPECT_EQ (tvxtest::withCode (kb.amps, EventCode::gateOff).size(), 2u); // one release per note
}

//==============================================================================
TEST (KeyboardHandlerProcess, AllocatesNothing)
{
    Keyboard kb (poly16, 1);
    kb.run();

    // Sixty keys on 16 NoteControls force stealing throughout, so that path is covered by the
    // count as well.
    for (int key = 30; key < 90; ++key)
        kb.noteOn (key, 1 + key, key & 15);
    kb.send (PedalCode::sustain, 1);
    kb.send (PedalCode::sostenuto, 1);
    for (int key = 30; key < 90; key += 2)
        kb.noteOff (key, 0, key & 15);
    kb.send (PedalCode::sostenuto, 0);
    kb.send (PedalCode::sustain, 0);
    kb.send (KeyboardParameter::function, mono);
    kb.send (KeyboardParameter::unisonMode, 4);
    kb.send (EventCode::allNotesOff, 0);

    // The cue is prepared before counting starts, and process() is called directly instead of
    // through run(), because filling the fixture's vectors would allocate and spoil the count.
    kb.keyboardCue.prepare();
    AllocationCounter allocations;
    kb.handler.process (kb.keyboardCue, kb.noteCue, kb.ampCue, kb.masks, kb.levels, 0);
    EXPECT_EQ (allocations.count(), 0u);
}

TEST (KeyboardHandlerProcess, NoNoteIsLeftSoundingAfterARandomSession)
{
    // The fixed seed makes a failure repeatable, though only with the same standard library, since
    // the results of uniform_int_distribution are not fixed by the standard.
    std::mt19937 random (20261213);
    auto pick = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };

    Keyboard kb (poly8);
    // Channel and key together identify a key, as the same key may be down on several channels. A
    // set also means that repeated strikes need just one release.
    std::set<std::pair<int, int>> down; // (channel, key)
    std::array<bool, 16> ampGate {}, envelopeGate {};

    auto track = [&]
    {
        // The gate arrays live across passes and are updated by the events in order, so the last
        // gate event for a NoteControl decides. track() must therefore follow every run(), before
        // the lists are replaced.
        for (const auto& [events, gates] : { std::pair { &kb.amps, &ampGate }, std::pair { &kb.notes, &envelopeGate } })
            for (const auto& e : *events)
                if (e.code == EventCode::gateOn || e.code == EventCode::gateOff)
                    for (int n = 0; n < 16; ++n)
                        if ((maskOf (e) & (1u << n)) != 0)
                            (*gates)[(size_t) n] = e.code == EventCode::gateOn;

        // Stand in for the amplifier bank: open gates sound, closed ones are idle.
        kb.masks = {};
        for (int n = 0; n < 16; ++n)
        {
            // Clearing the masks first puts each NoteControl into exactly one state. Without this
            // feedback the handler would choose notes to steal from stale states.
            kb.masks[ampGate[(size_t) n] ? 4 : 0] |= 1u << n;
            kb.levels[(size_t) n] = ampGate[(size_t) n] ? 0.5f : 0.0f;
        }
    };

    for (int block = 0; block < 3000; ++block)
    {
        const int events = pick (0, 6);
        for (int i = 0; i < events; ++i)
        {
            const int t = pick (0, 63);
            const int what = pick (0, 99);
            // Strikes and releases make up most of the session. When no key is down, rolls of 45
            // to 84 fall through to the sustain branch.
            if (what < 45)
            {
                const int channel = pick (0, 2), key = pick (48, 60);
                kb.noteOn (key, pick (0, 127), channel, t); // velocity 0 is a note-off
                // The pair is recorded even when the velocity drawn was 0, so the session also
                // contains releases of keys that are already up.
                down.insert ({ channel, key });
            }
            else if (what < 85 && ! down.empty())
            {
                auto it = down.begin();
                std::advance (it, pick (0, (int) down.size() - 1));
                kb.noteOff (it->second, pick (0, 127), it->first, t);
                down.erase (it);
            }
            else if (what < 88) kb.send (PedalCode::sustain, pick (0, 1), t);
            else if (what < 91) kb.send (PedalCode::sostenuto, pick (0, 1), t);
            else if (what < 93) kb.send (KeyboardParameter::keyboardHold, pick (0, 1), t);
            else if (what < 95) kb.send (KeyboardParameter::function, pick (0, 5), t);
            else if (what < 96) kb.send (KeyboardParameter::unisonMode, pick (0, 8), t);
            else if (what < 97) kb.send (KeyboardParameter::triggering, pick (0, 4), t);
            else if (what < 98) kb.send (PedalCode::legato, pick (0, 1), t);
            else if (what < 99) kb.send (EventCode::clockTickStart + pick (0, 1), 0, t);
            else                kb.send (EventCode::allNotesOff, 0, t);
        }
        kb.run();
        track();
    }

    // The keys go up first, while pedals and hold may still be on, so the switches that follow
    // have to release whatever they were keeping.
    for (const auto& [channel, key] : down)
        kb.noteOff (key, 0, channel);
    kb.send (PedalCode::sustain, 0);
    kb.send (PedalCode::sostenuto, 0);
    kb.send (KeyboardParameter::keyboardHold, 0);
    kb.run();
    track();

    EXPECT_EQ (kb.handler.getActiveMask(), 0);
    EXPECT_TRUE (kb.handler.getHeldKeys().isEmpty());
    EXPECT_TRUE (kb.handler.getLatchedKeys().isEmpty());
    for (int n = 0; n < 16; ++n)
    {
        // The gates are rebuilt from the events alone, so this catches a gate-off that was never
        // written even if the handler's own mask says it is inactive.
        EXPECT_FALSE (ampGate[(size_t) n]) << "amplifier of NoteControl " << n;
        EXPECT_FALSE (envelopeGate[(size_t) n]) << "envelopes of NoteControl " << n;
    }
}
