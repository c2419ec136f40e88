/*
 * Turns timed keyboard events into gates, pressure and mode values for the voices, while tracking
 * which keys are down, latched or kept by a pedal. process() drains the keyboard cue and sorts
 * events by code. Notes then pass through velocity scaling and, when it is on, the chord player to
 * noteInput(), which settles pedals, hold and arpeggio before dispatchNote() picks the allocation
 * for the current mode. heldKeys follows keys that are down or kept by a pedal, latchedKeys also
 * those kept by hold. Results leave through pushNote() and pushAmp() into the cues that process()
 * was given.
 */
#include "KeyboardHandler.h"

#include "KeyboardCodes.h"

KeyboardHandler::KeyboardHandler (KeyboardDescriptor* store)
{
    arpeggiator.key.fill (-1);
    arpeggiator.outputKey.fill (-1);
    reset();
    setChordStore (store);
}

//==============================================================================
void KeyboardHandler::reset() noexcept
{
    // Must come before the tables are wiped: releaseFrom finds the sounding NoteControls through
    // assignment.key, and with that already at -1 no gate-off would be queued.
    releaseFrom (0, 0);

    for (auto& row : sostenutoFlags) row.fill (0);
    for (auto& row : sustainBuffer) row.fill (0);
    assignment.keyOwner.fill (-1);

    assignment.key.fill (-1);
    assignment.sourceKey.fill (-1);
    assignment.lastKey.fill (-1);
    assignment.phraseKey.fill (-1);
    assignment.secondKey.fill (-1);

    heldKeys.clear();
    latchedKeys.clear();
    assignment.activeMask = 0;

    arpeggiator.key.fill (-1);
    arpeggiator.outputKey.fill (-1);
    arpeggiator.startTime = -1;
    arpeggiator.randomStepCounter.fill (0);
    arpeggiator.octave.fill (0);
    arpeggiator.octaveDirection.fill (0);
    arpeggiator.restart.fill (0);
    arpeggiator.direction.fill (0);
    arpeggiator.newPhrase.fill (0);
    assignment.gatedMask = 0;
    clearChordRecords();

    sostenutoDown = false;
    sustainDown = false;
    legatoPedal = 0;
    // 256 is full scale, since noteEvent shifts the product right by 8: 100 * 256 >> 8 is 100
    // again.
    velocityScale = 256;
}

//==============================================================================
int KeyboardHandler::process (ControlCue<VoiceEvent>& kbdCue, ControlCue<VoiceEvent>& notes,
                              ControlCue<VoiceEvent>& amps, NoteControlMasks& noteControlMasks,
                              const NoteControlLevels& noteControlLevels, int subBlockPhase) noexcept
{
    // NoteControls that hold a key but whose amplifiers report silence are not free.
    noteControlMasks[5] |= (uint32_t) assignment.activeMask & noteControlMasks[0];
    // With activeMask 0b0011, mask 0 at 0b0110 and mask 5 empty, NoteControl 1 moves to mask 5 and
    // mask 0 keeps 0b0100, so only NoteControl 2 is still offered.
    noteControlMasks[0] &= ~noteControlMasks[5];

    // The push helpers read these pointers, so they are set before the first event is handled.
    // They stay set after the pass, and a later reset() queues its releases through them.
    noteCue = &notes;
    ampCue = &amps;
    masks = &noteControlMasks;
    levels = &noteControlLevels;
    phase = subBlockPhase;
    // Collected anew in each pass and returned at the end. The start time of -1 matches no handled
    // event, as those have times of 0 or more, so clockTick cannot take an arpeggio start of an
    // earlier pass for one of this pass.
    assignment.gatedMask = 0;
    arpeggiator.startTime = -1;

    // A chord stored since the last pass (a patch or state load) replaces the one
    // played so far.
    takeStoredChord (0);

    for (;;)
    {
        const VoiceEvent e = kbdCue.pop();
        if (e.time < 0)
            break;
        // Kept because setKeyboardMode and releaseAllNotes get no time argument and read it from
        // here.
        currentEvent = e;
        handleEvent (e);
    }

    return assignment.gatedMask;
}

// The keyboard cue carries MIDI channel events (a kind in the code's high half, the
// channel and key below it), pedals, and the keyboard's parameters and notices.
static constexpr int channelEventKind (int code) noexcept { return code & ~0xFFFF; }

void KeyboardHandler::handleEvent (const VoiceEvent& e) noexcept
{
    const int c = e.code;
    const int v = e.value.i;
    const int t = e.time;

    // Channel events have a non-zero high half; pedals and settings fit in the low 16 bits.
    // pedalEvent reports whether it consumed the code, and settingEvent sees just what it refused.
    if (channelEventKind (c) != 0)
        channelEvent (c, v, t);
    else if (! pedalEvent (c, v, t))
        settingEvent (c, v, t);
}

void KeyboardHandler::channelEvent (int c, int v, int t) noexcept
{
    // A code such as 0x30240 splits into kind 0x30000, channel 2 and key 0x40.
    const int ch = (c >> 8) & 0xFF;

    switch (channelEventKind (c))
    {
        case EventCode::noteBase:
            noteEvent (c, v, t);
            return;

        case EventCode::channelPressureBase:
        case EventCode::expressionBase:
        {
            // Channel pressure and expression: in the monophonic and duophonic modes the
            // only sounding NoteControl is 0, whatever the MIDI channel; in the
            // polyphonic mode they reach every NoteControl.
            if (ch >= numRows)
                return;
            const uint32_t target = keyboardMode == 0 ? 0xFFFFu : 1u;
            const bool pressure = channelEventKind (c) == EventCode::channelPressureBase;
            pushNote (pressure ? EventCode::channelPressure : EventCode::expression,
                      maskedValue (target, clampVelocity (v)), t);
            return;
        }

        case EventCode::polyPressureBase:
            // The same row choice as in noteEvent, so that pressure looks for its key in the row
            // where the strike was filed.
            if (ch < numRows)
                pressureEvent (keyboardMode == 0 && arpeggiator.pattern == 0 ? ch : 0, c & 0xFF, v, t);
            return;

        case EventCode::modWheel:
            pushNote (EventCode::modWheelToVoices, maskedValue (0xFFFFu, clampVelocity (v)), t);
            return;

        default:
            return;
    }
}

bool KeyboardHandler::pedalEvent (int c, int v, int t) noexcept
{
    switch (c)
    {
        // Sustain and sostenuto count as down for the value 1 alone, whereas soft and legato take
        // any non-zero value as down.
        case PedalCode::sustain:    sustainPedal (v == 1, t); return true;
        case PedalCode::sostenuto:  sostenutoPedal (v == 1, t); return true;
        case PedalCode::soft:       velocityScale = v != 0 ? softScale : 256; return true;
        case PedalCode::legato:     legatoPedal = v != 0 ? 1 : 0; return true;
        case PedalCode::portamento: pushNote (c, v, t); return true;

        case PedalCode::holdTwo:
            pushAmp (c, v, t);
            pushNote (c, v, t);
            return true;

        default:
            return false;
    }
}

void KeyboardHandler::sustainPedal (bool down, int t) noexcept
{
    // The flag drops before the walk: with it still set, noteInput would put each replayed release
    // straight back into the buffer.
    sustainDown = down;
    if (down)
        return;

    for (int row = 0; row < numRows; ++row)
        for (int key = 0; key < numKeys; ++key)
            if (const int r = sustainBuffer[(size_t) row][(size_t) key]; r != 0)
            {
                sustainBuffer[(size_t) row][(size_t) key] = 0;
                // The buffer holds release velocities as positive numbers, 0 meaning none, hence
                // the sign change. If sostenuto is still down and has flagged the key, noteInput
                // hands the release on to that pedal instead of ending the note.
                noteInput (row, key, -r, t);
            }
}

void KeyboardHandler::sostenutoPedal (bool down, int t) noexcept
{
    sostenutoDown = down;
    if (down)
    {
        // Only keys held at this moment are caught; later strikes play normally. Every row is
        // flagged because heldKeys does not record a key's row. The 64 marks the key as caught and
        // doubles as its release velocity.
        for (int key = heldKeys.getLowest(); key <= heldKeys.getHighest(); ++key)
            if (heldKeys.isNoteHeld (key))
                for (auto& row : sostenutoFlags)
                    row[(size_t) key] = 64;
        return;
    }

    for (int row = 0; row < numRows; ++row)
        for (int key = 0; key < numKeys; ++key)
        {
            // Bit 0x80 says the key was let go while the pedal was down. A caught key goes from 64
            // to 192 on release, and here 192 & 0x7F gives 64 back, sent as -64. An entry of plain
            // 64 belongs to a key still down and sends nothing.
            const int entry = sostenutoFlags[(size_t) row][(size_t) key];
            // Flags of keys still down lose their meaning with the pedal up; left set
            // they would swallow a later strike of the key under the next sostenuto.
            sostenutoFlags[(size_t) row][(size_t) key] = 0;
            if ((entry & 0x80) != 0)
                noteInput (row, key, -(entry & 0x7F), t);
        }
}

void KeyboardHandler::settingEvent (int c, int v, int t) noexcept
{
    switch (c)
    {
        case KeyboardParameter::triggering:
        {
            static constexpr int amp[] = { 0, 1, 2, 1, 2, 2 };
            static constexpr int env[] = { 0, 1, 1, 2, 2, 2 };
            // Values outside the tables use the nearest end. An entry of 2 lets clockTick gate
            // that side, so a value of 3 gives amplifier mode 1 and envelope mode 2: the clock
            // gates the envelopes but not the amplifiers.
            const int i = v < 0 ? 0 : (v > 5 ? 5 : v);
            assignment.ampTriggerMode = amp[i];
            assignment.envelopeTriggerMode = env[i];
            break;
        }

        case KeyboardParameter::function:
            setKeyboardMode (v);
            break;

        case KeyboardParameter::arpeggio:
        case KeyboardParameter::arpeggioOctDir:
        case KeyboardParameter::arpeggioOctM1:
        case KeyboardParameter::arpeggioOctP1:
        case KeyboardParameter::arpeggioOctP2:
        case KeyboardParameter::arpeggioOrder:
            arpeggioSetting (c, v, t);
            break;

        case KeyboardParameter::keyboardHold:
            hold = (v == 1);
            if (! hold)
                releaseLatched (t);
            break;

        case KeyboardParameter::chordMemory:
            chordMemorySwitch (v, t);
            break;

        case KeyboardParameter::unisonMode:
            unisonMode = v;
            // The keyboard mode depends on unison as well as on the function, so it is worked out
            // again from the unchanged function.
            setKeyboardMode (function);
            break;

        case KeyboardParameter::chordKey:
            chordPlayer.scaleKey = v;
            releaseAllNotes();
            break;

        case KeyboardParameter::chordMode:
            chordPlayer.mode = v;
            break;

        case EventCode::allNotesOff:
            releaseAllNotes();
            break;

        case EventCode::clockTickStart:
        case EventCode::clockTickEnd:
            clockTick (c, v, t);
            break;

        case EventCode::patchLoading:
            patchLoading = v;
            break;

        case EventCode::reloadChords:
            reloadChordStore();
            break;

        default:
            break;
    }
}

//==============================================================================
void KeyboardHandler::noteEvent (int code, int value, int t) noexcept
{
    const int channel = (code >> 8) & 0xFF;
    const int key = code & 0xFF;
    if (channel >= numRows || ! isKey (key))
        return;

    const int row = keyboardMode == 0 && arpeggiator.pattern == 0 ? channel : 0;

    // Positive values are strikes, negative ones release velocities. A 0 passes through unchanged,
    // and noteInput later replaces it with the velocity of the strike. With a scale of 128, a
    // strike of 1 would shift down to 0, which is why strikes have a floor of 1; a release of -1
    // stays -1.
    int v = value < -127 ? -127 : (value > 127 ? 127 : value);
    // The soft pedal scales release velocities as it scales strikes (the shift keeps
    // the sign of a note-off), but never turns a note-on into a note-off.
    if (v > 0)
        v = juce::jmax (1, (v * velocityScale) >> 8);
    else
        v = (v * velocityScale) >> 8;

    if (chordPlayer.on)
        chordNoteEvent (row, key, v, t);
    else
        noteInput (row, key, v, t);
}

// Shared path for strikes (v above 0) and releases (v of 0 or below), used by MIDI notes, pedals
// letting go and releaseAllNotes. Pedal records and key sets are settled first; what remains goes
// to the arpeggio or to dispatchNote. An invalid key or row is dropped.
void KeyboardHandler::noteInput (int row, int key, int v, int t) noexcept
{
    if (! isKey (key) || row < 0 || row >= numRows)
        return;

    auto& sostenuto = sostenutoFlags[(size_t) row][(size_t) key];

    if (v > 0)
    {
        if (sostenutoDown && sostenuto != 0)
        {
            // Clearing 0x80 withdraws the pending release, so lifting the pedal will not cut a key
            // that is down again. The key never left heldKeys, so it needs no new entry.
            sostenuto &= 0x7F; // the caught note keeps sounding
            return;
        }

        // A key struck again while the sustain pedal holds its earlier note is down
        // now: the pedal's release must not cut it.
        sustainBuffer[(size_t) row][(size_t) key] = 0;

        // Has to be tested before the key is added below, or heldKeys would not be empty and the
        // old phrase would go on.
        if (heldKeys.isEmpty() && hold)
        {
            // The first key of a new phrase under hold ends the previous phrase.
            if (arpeggiator.pattern == 0)
            {
                if (keyboardMode != 0)
                {
                    if (assignment.key[(size_t) row] != -1)
                    {
                        freeNoteControl (row);
                        assignment.phraseKey[(size_t) row] = -1;
                        const int32_t value = maskedValue (1u << row, releaseVelocity);
                        pushAmp (EventCode::gateOff, value, t);
                        pushNote (EventCode::gateOff, value, t);
                    }
                }
                else
                {
                    releaseFrom (0, t);
                }
            }
            // An entry of -1, meaning no key, is unchanged by setting a bit in it.
            arpeggiator.key[(size_t) row] |= stoppedBit;
            arpeggiator.outputKey[(size_t) row] |= stoppedBit;
            latchedKeys.clear();
            arpeggiator.newPhrase[(size_t) row] = 1;
        }

        latchedKeys.addNote (key, v, 0);
        heldKeys.addNote (key, v, 0);

        if (arpeggiator.key[(size_t) row] < 0)
        {
            if (arpeggiator.pattern == 0)
            {
                dispatchNote (row, key, v, t);
                return;
            }

            startArpeggio (row, key, v, t);
            // The duophonic mode goes on and dispatches the struck key as well; in the other modes
            // the strike is dealt with once the arpeggio has started.
            if (keyboardMode != 2)
                return;
        }

        // While an arpeggio runs in the polyphonic mode, a further strike just joins the key sets.
        // In the monophonic and duophonic modes it is also dispatched.
        if (arpeggiator.pattern == 0 || keyboardMode != 0)
            dispatchNote (row, key, v, t);
        return;
    }

    if (heldKeys.isNoteHeld (key))
    {
        // Done before the pedals are looked at, because a 0 in sustainBuffer would read as no
        // release at all. A key struck at 90 is released with -90.
        if (v == 0)
            v = -heldKeys.getVelocity (key);

        if (sustainDown)
        {
            // The key stays in heldKeys while the pedal keeps it. Its release comes through here
            // again when the pedal lifts.
            sustainBuffer[(size_t) row][(size_t) key] = (uint8_t) clampVelocity (-v);
            return;
        }

        if (sostenutoDown && sostenuto != 0)
        {
            sostenuto |= 0x80;
            return;
        }

        // Under hold the key leaves heldKeys but stays in latchedKeys, until hold is switched off,
        // all notes are released or a new phrase begins.
        heldKeys.removeNote (key);

        if (! hold)
        {
            latchedKeys.removeNote (key);

            if (latchedKeys.isEmpty() && arpeggiator.pattern != 0)
            {
                // The last key is gone, so the arpeggio ends. What has to be released is its
                // output key, which can differ from the key just lifted, and only if a NoteControl
                // still owns it.
                const int arpKey = arpeggiator.key[(size_t) row];
                const int out = arpeggiator.outputKey[(size_t) row];
                if (isKey (arpKey) && isKey (out) && assignment.keyOwner[(size_t) out] >= 0)
                    dispatchNote (row, out, v, t);
                arpeggiator.key[(size_t) row] |= stoppedBit;
            }
            else if (keyboardMode == 0 && assignment.keyOwner[(size_t) key] >= 0)
            {
                // Lifting the key of the current step while others remain asks for a restart
                // instead of releasing the note here. Both branches return, so the release is not
                // dispatched a second time below.
                if (arpeggiator.pattern != 0 && key == arpeggiator.key[(size_t) row])
                    arpeggiator.restart[(size_t) row] = 1;
                else
                    polyNote (key, v, t, key);
                return;
            }
        }
    }

    if (arpeggiator.pattern == 0 || keyboardMode != 0)
        dispatchNote (row, key, v, t);
}

// keyboardMode is 0 for polyphonic, 2 for duophonic and otherwise monophonic. The last argument is
// the source key, here the same as the sounding key; releaseKey passes the two separately.
void KeyboardHandler::dispatchNote (int row, int key, int v, int t) noexcept
{
    if (keyboardMode == 0)
        polyNote (key, v, t, key);
    else if (keyboardMode == 2)
        duoNote (row, key, v, t, key);
    else
        monoNote (row, key, v, t, key);
}

//==============================================================================
void KeyboardHandler::setKeyboardMode (int f) noexcept
{
    function = f;
    arpeggiator.restart.fill (1);
    const int t = currentEvent.time < 0 ? 0 : currentEvent.time;
    const int u = unisonMode;
    // Unison Mono forces the monophonic branch whatever the function, but the voice count there
    // still follows the function: unison 1 with function 3 sends (1 << 8) + 8, which is 264.
    const int s = u == 1 ? 0 : f;

    if (s <= 0)
    {
        static constexpr int voicesByFunction[] = { 1, 2, 4, 8, 12, 16 };
        const int voices = (f >= 0 && f <= 5) ? voicesByFunction[f] : 1;

        if (keyboardMode == 2)
            clearSecondKeys();
        // A note already sounding in the monophonic or duophonic mode survives the change;
        // polyphonic notes are all released.
        if (keyboardMode == 0)
            releaseFrom (0, t);
        keyboardMode = 1;
        pushNote (EventCode::keyboardMode, 0, t);
        pushNote (EventCode::voicesPerNote, (u << 8) + voices, t);
        assignment.noteControlCount = 1;
    }
    else if (s == 1)
    {
        if (keyboardMode != 2)
        {
            clearSecondKeys();
            if (keyboardMode == 0)
                releaseFrom (0, t);
        }
        pushNote (EventCode::keyboardMode, 1, t);
        pushNote (EventCode::voicesPerNote, u << 8, t);
        keyboardMode = 2;
        assignment.noteControlCount = 1;
    }
    else if (s <= 5)
    {
        // Functions 2 to 5 give 4, 8, 12 and 16 NoteControls. Going from 12 to 8 closes
        // NoteControls 8 and up and leaves the lower ones sounding. Coming from another mode with
        // the arpeggio on, everything is released.
        const int c = (s - 1) * 4;
        if (keyboardMode == 2)
            clearSecondKeys();
        if (keyboardMode == 0 || arpeggiator.pattern == 0)
            releaseFrom (c, t);
        else
            releaseFrom (0, t);
        pushNote (EventCode::keyboardMode, 0, t);
        pushNote (EventCode::voicesPerNote, (u << 8) + c, t);
        keyboardMode = 0;
        assignment.noteControlCount = c;
    }
    else
    {
        pushNote (EventCode::keyboardMode, 0, t);
        pushNote (EventCode::voicesPerNote, (u << 8) + 16, t);
        keyboardMode = 1;
    }

    // A phrase whose NoteControl no longer holds a key has ended; left open it would
    // make the next note legato and keep its gate shut.
    for (int n = 0; n < numNoteControls; ++n)
        if (assignment.key[(size_t) n] == -1)
            assignment.phraseKey[(size_t) n] = -1;
}

void KeyboardHandler::releaseFrom (int first, int t) noexcept
{
    for (int n = juce::jmax (0, first); n < numNoteControls; ++n)
    {
        // A free NoteControl is skipped, so no gate-off is queued for it.
        if (assignment.key[(size_t) n] == -1)
            continue;

        freeNoteControl (n);
        assignment.phraseKey[(size_t) n] = -1;
        const int32_t value = maskedValue (1u << n, releaseVelocity);
        pushAmp (EventCode::gateOff, value, t);
        pushNote (EventCode::gateOff, value, t);
    }
}

// Looks NoteControls up by the key that caused the note and releases the key that sounds, as the
// two can differ. A negative n searches all NoteControls, otherwise n alone is checked.
void KeyboardHandler::releaseKey (int n, int key, int t) noexcept
{
    const int begin = n < 0 ? 0 : n;
    const int end = n < 0 ? numNoteControls : n + 1;

    for (int i = begin; i < end && i < numNoteControls; ++i)
    {
        if (assignment.sourceKey[(size_t) i] != key)
            continue;

        const int sounding = assignment.key[(size_t) i];
        if (keyboardMode == 0)
        {
            if (arpeggiator.pattern != 0 && i == 0 && ! (isKey (sounding) && assignment.keyOwner[(size_t) sounding] >= 0))
                continue;
            polyNote (sounding, -releaseVelocity, t, key);
        }
        else if (keyboardMode == 2)
        {
            duoNote (i, sounding, -releaseVelocity, t, key);
        }
        else
        {
            monoNote (i, sounding, -releaseVelocity, t, key);
        }
    }
}

void KeyboardHandler::releaseLatched (int t) noexcept
{
    int k, velocity, pressure;
    while (latchedKeys.getFirstNote (k, velocity, pressure))
    {
        // A key still down keeps sounding and ends with its own release. It is taken out of the
        // set all the same, because the loop asks for the first note each time and ends only when
        // the set is empty.
        if (! heldKeys.isNoteHeld (k))
            releaseKey (keyboardMode == 0 ? -1 : 0, k, t);
        latchedKeys.removeNote (k);
    }
}

void KeyboardHandler::releaseAllNotes() noexcept
{
    const int t = currentEvent.time < 0 ? 0 : currentEvent.time;

    // Collect first: releasing changes the set being walked.
    std::array<int, numKeys> keys {};
    int count = 0;
    for (int key = 0; key < numKeys; ++key)
        if (heldKeys.isNoteHeld (key))
            keys[(size_t) count++] = key;

    // A key's channel row is not kept, and any row releases it through its owner (or
    // hands it to a held pedal, which catches it in every row): one pass is enough.
    // Trying the other rows too would only queue the same release again.
    for (int i = 0; i < count; ++i)
        noteInput (0, keys[(size_t) i], -releaseVelocity, t);

    // Under hold the keys released above are still latched, and this ends them. Keys caught by a
    // pedal are still in heldKeys, so they wait for the pedal. The hold setting itself is then put
    // back.
    const bool wasHold = hold;
    hold = false;
    releaseLatched (t);
    hold = wasHold;
}

//==============================================================================
void KeyboardHandler::pressureEvent (int row, int key, int p, int t) noexcept
{
    if (chordPlayer.on)
        chordPressureEvent (row, key, p, t);
    else
        keyPressure (row, key, p, t);
}

void KeyboardHandler::keyPressure (int row, int key, int p, int t) noexcept
{
    if (! isKey (key) || row < 0 || row >= numRows)
        return;

    p = clampVelocity (p);
    heldKeys.setAftertouch (key, p);
    latchedKeys.setAftertouch (key, p);

    // Without unison, the single NoteControl of the row answers if it sounds this key; otherwise
    // the key's owner does. With neither, the pressure is just stored in the key sets.
    if (keyboardMode != 0 && unisonMode == 0 && key == assignment.key[(size_t) row])
        pushNote (EventCode::initialPolyPressure, maskedValue (1u << row, p), t);
    else if (const int o = assignment.keyOwner[(size_t) key]; o >= 0)
        pushNote (EventCode::initialPolyPressure, maskedValue (1u << o, p), t);
}

void KeyboardHandler::clockTick (int code, int v, int t) noexcept
{
    // The value tells what the tick is for: 1 on a tick start advances the arpeggio, 0 opens gates
    // on a tick start and closes them on a tick end. Other combinations do nothing.
    if (code == EventCode::clockTickStart && v == 1)
    {
        if (arpeggiator.pattern == 0)
            return;

        // A key that started the arpeggio at this very tick (a chord struck on the
        // beat) is this tick's step, restart included: stepping again would cut its
        // first note to nothing and begin the walk on the second key.
        if (t == arpeggiator.startTime)
            arpeggiator.restart[0] = 0;
        else
            arpeggioStep (0, t);
        return;
    }

    if (v != 0 || assignment.activeMask == 0)
        return;

    const auto a = (uint32_t) assignment.activeMask;
    const int gate = code == EventCode::clockTickStart ? EventCode::gateOn : EventCode::gateOff;

    // Amplifiers and envelopes are gated separately, as the triggering setting can put either
    // under the clock. One event covers all active NoteControls through its mask.
    if (assignment.ampTriggerMode == 2)
    {
        if (gate == EventCode::gateOn)
            assignment.gatedMask |= assignment.activeMask;
        pushAmp (gate, maskedValue (a, releaseVelocity), t);
    }
    if (assignment.envelopeTriggerMode == 2)
        pushNote (gate, maskedValue (a, releaseVelocity), t);
}

//==============================================================================
uint32_t KeyboardHandler::targetMask (int n) const noexcept
{
    // An index past the last NoteControl stands for all active ones; otherwise the mask has a
    // single bit, 8 for n = 3.
    return n >= numNoteControls ? (uint32_t) assignment.activeMask & 0xFFFFu : 1u << n;
}

void KeyboardHandler::pushNote (int code, int32_t value, int t) noexcept
{
    // Note events are timed in sub-blocks of 32, counted from the one the pass starts in. With a
    // phase of 10, time 60 gives 70 >> 5 = 2, where leaving out the phase would give 1. Without a
    // cue the event is dropped.
    if (noteCue != nullptr)
        noteCue->push (audioThreadRow, VoiceEvent (code, value, (phase + juce::jmax (0, t)) >> 5));
}

void KeyboardHandler::pushAmp (int code, int32_t value, int t) noexcept
{
    // Amplifier events keep their full time resolution, unlike those of pushNote.
    if (ampCue != nullptr)
        ampCue->push (audioThreadRow, VoiceEvent (code, value, juce::jmax (0, t)));

    // The voices of a NoteControl whose amplifiers open sound from the sub-block of
    // the gate, also when no note event starts them (a repeating amplifier envelope):
    // the voice engine starts their control values there.
    if (code == EventCode::gateOn)
        pushNote (EventCode::ampGateOn, value, t);
}
