// Note assignment: which NoteControl a key sounds on in each keyboard mode, the
// gates of its amplifiers and envelopes, and the note events that tell the voices.

#include "KeyboardHandler.h"

#include "KeyboardCodes.h"

// Prefers a free NoteControl over a busy one, and the lower level within each kind. With levels
// 0.1 (busy), 0.5 (free) and 0.2 (free) at indices 0, 1 and 2, the choice moves 0, 1, 2 and ends
// at 2. The comparison is strict, so a tie keeps the lower index. Without candidates the result is
// -1.
int KeyboardHandler::pickNoteControl (uint32_t candidates) const noexcept
{
    // Shifting a 32-bit value by 32 is undefined, so larger counts skip the mask. A count of 4
    // keeps bits 0 to 3.
    if (assignment.noteControlCount < 32)
        candidates &= (1u << assignment.noteControlCount) - 1u;
    if (candidates == 0)
        return -1;

    int choice = -1;
    float bound = 10000.0f;
    bool freeSeen = false;

    for (int i = 0; i < numNoteControls; ++i)
    {
        if ((candidates & (1u << i)) == 0)
            continue;

        const bool isFree = assignment.sourceKey[(size_t) i] == -1;
        // Without levels everything counts as 0, so the lowest-numbered free candidate wins, or
        // the lowest-numbered busy one when none is free.
        const float level = levels != nullptr ? (*levels)[(size_t) i] : 0.0f;

        if (! freeSeen)
        {
            // The first free candidate replaces a busy choice even if it is louder; from here on
            // busy ones are ignored.
            if (isFree)
            {
                choice = i;
                bound = level;
                freeSeen = true;
            }
            else if (level < bound)
            {
                choice = i;
                bound = level;
            }
        }
        else if (isFree && level < bound)
        {
            choice = i;
            bound = level;
        }
    }

    return choice;
}

// A positive v is a strike; zero or less is a release whose velocity is -v. keyOwner decides
// whether the key already has a NoteControl or needs a new one.
void KeyboardHandler::polyNote (int key, int v, int t, int source) noexcept
{
    if (! isKey (key))
        return;

    // The owner outlives a release, because freeNoteControl leaves keyOwner alone. A key struck
    // again therefore returns to its earlier NoteControl until assignNote gives that one to
    // another key.
    const int o = assignment.keyOwner[(size_t) key];

    if (o >= 0)
    {
        if (v <= 0)
        {
            // The key keeps sounding and keeps its NoteControl, so striking it again takes the
            // branch for an owned key.
            if (hold && arpeggiator.pattern == 0)
                return;
            freeNoteControl (o);
            assignment.phraseKey[(size_t) o] = -1;
            gateOffAmp (o, -v, t);
            gateOffEnvelope (o, -v, t);
            return;
        }

        if (o < assignment.noteControlCount)
        {
            // Struck again: the key stays on its NoteControl and is gated without a restart.
            assignNote (o, 1, key, v, 0, t, source);
            // Trigger modes 0 and 1 gate again; from 2 upwards the key changes without a new gate.
            if (assignment.ampTriggerMode < 2)
                gateOnAmp (o, v, t, false);
            if (assignment.envelopeTriggerMode < 2)
                gateOnEnvelope (o, v, t, false);
            return;
        }

        // A NoteControl left over from a larger count.
        freeNoteControl (o);
        // Once the old gates are closed the code goes on to pick a new NoteControl, and assignNote
        // then overwrites the key's stale owner.
        assignment.phraseKey[(size_t) o] = -1;
        gateOffAmp (o, releaseVelocity, t);
        gateOffEnvelope (o, releaseVelocity, t);
    }
    else if (v <= 0)
    {
        return;
    }

    int n = -1;
    // The masks are tried in order of preference: a later one counts only if the earlier ones gave
    // no candidate. If all four fail, NoteControl 0 takes the note, so a strike is not dropped.
    for (int m = 0; m < 4 && n < 0; ++m)
        n = pickNoteControl (masks != nullptr ? (*masks)[(size_t) m] : 0xFFFFu);
    if (n < 0)
        n = 0;

    assignNote (n, 1, key, v, 0, t, source);

    const uint32_t bit = 1u << n;
    // Mode 0 gates this NoteControl's bit alone, without a restart. Mode 1 goes through targetMask
    // and restarts first.
    if (assignment.ampTriggerMode == 0)
    {
        assignment.gatedMask |= (int) bit;
        pushAmp (EventCode::gateOn, maskedValue (bit, clampVelocity (v)), t);
    }
    else if (assignment.ampTriggerMode == 1)
    {
        gateOnAmp (n, v, t, true);
    }

    if (assignment.envelopeTriggerMode == 0)
        pushNote (EventCode::gateOn, maskedValue (bit, clampVelocity (v)), t);
    else if (assignment.envelopeTriggerMode == 1)
        gateOnEnvelope (n, v, t, true);
}

void KeyboardHandler::legatoGates (int n, int velocity, int t) noexcept
{
    // With legatoPedal at 0 only trigger mode 1 gates again within a phrase; with 1 only mode 0
    // does. Mode 2 gives 2 or 3 and stays silent either way.
    if ((assignment.ampTriggerMode ^ legatoPedal) == 1)
        gateOnAmp (n, velocity, t, false);
    if ((assignment.envelopeTriggerMode ^ legatoPedal) == 1)
        pushNote (EventCode::gateOn, maskedValue (targetMask (n), clampVelocity (velocity)), t);
}

// The last held key of a monophonic or duophonic phrase is released (v <= 0): the
// NoteControl's gates close unless the keyboard holds, and the phrase ends.
void KeyboardHandler::endPhrase (int n, int v, int t) noexcept
{
    if (! hold)
    {
        gateOffAmp (n, -v, t);
        freeNoteControl (n);
        gateOffEnvelope (n, -v, t);
    }
    // The phrase ends even while hold keeps the gates open, so the next strike counts as a first
    // note again.
    assignment.phraseKey[(size_t) n] = -1;
}

// Plays a single key at a time on n. A phraseKey of -1 means no phrase is running, which separates
// a first note with full gates from a legato note.
void KeyboardHandler::monoNote (int n, int key, int v, int t, int source) noexcept
{
    if (! isKey (key) || n < 0 || n >= numNoteControls)
        return;

    if (v > 0)
    {
        if (assignment.phraseKey[(size_t) n] == -1)
        {
            pushNote (EventCode::firstNote, n, t);
            if (assignment.ampTriggerMode < 2)
                gateOnAmp (n, v, t, false);
            if (assignment.envelopeTriggerMode < 2)
                pushNote (EventCode::gateOn, maskedValue (targetMask (n), clampVelocity (v)), t);
            assignment.phraseKey[(size_t) n] = key;
        }
        else
        {
            legatoGates (n, v, t);
        }

        assignNote (n, 1, key, v, 0, t, source);
        return;
    }

    // The key has to leave the list before the tests below; otherwise it could be chosen as its
    // own replacement and the list would not run empty.
    heldKeys.removeNote (key);

    if (key == assignment.key[(size_t) n] && arpeggiator.pattern == 0)
    {
        if (heldKeys.isEmpty())
        {
            endPhrase (n, v, t);
            return;
        }

        // Back to the oldest key still held, with its own velocity and pressure.
        int k, velocity, pressure;
        // With 60, 64 and 67 held and 67 sounding, releasing 67 returns to 60, not to 64.
        heldKeys.getFirstNote (k, velocity, pressure);
        legatoGates (n, velocity, t);
        assignNote (n, 1, k, velocity, pressure, t, k);
        assignment.phraseKey[(size_t) n] = k;
        return;
    }

    // Reached when the released key was not the sounding one or the arpeggiator runs. Nothing
    // changes until the last key is up.
    if (heldKeys.isEmpty())
    {
        if (! hold)
        {
            gateOffAmp (n, -v, t);
            gateOffEnvelope (n, -v, t);
            freeNoteControl (n);
        }
        assignment.phraseKey[(size_t) n] = -1;
    }
}

// Plays up to two keys on n, one per layer; bit 1 of a layer mask is the first layer and bit 2 the
// second. heldKeys is only read here, so the caller must have added or removed the key already.
void KeyboardHandler::duoNote (int n, int key, int v, int t, int source) noexcept
{
    if (! isKey (key) || n < 0 || n >= numNoteControls)
        return;

    if (v > 0)
    {
        if (assignment.phraseKey[(size_t) n] == -1)
        {
            assignment.phraseKey[(size_t) n] = key;
            pushNote (EventCode::firstNote, n, t);
            if (assignment.ampTriggerMode < 2)
                gateOnAmp (n, v, t, false);
            if (assignment.envelopeTriggerMode < 2)
                pushNote (EventCode::gateOn, maskedValue (targetMask (n), clampVelocity (v)), t);
            assignNote (n, 1, key, v, 0, t, source);
            // A lone key sounds on both layers; the next key of the phrase then takes over the
            // second.
            if (heldKeys.getNumNotes() == 1)
                assignNote (n, 2, key, v, 0, t, source);
        }
        else
        {
            legatoGates (n, v, t);
            if (arpeggiator.pattern == 0)
                assignNote (n, 2, key, v, 0, t, source);
        }

        return;
    }

    const bool isFirst = key == assignment.key[(size_t) n];
    const bool isSecond = key == assignment.secondKey[(size_t) n];

    if (heldKeys.isEmpty())
    {
        endPhrase (n, v, t);
        return;
    }

    // A key that neither layer sounds leaves the layers as they are.
    if (hold || ! (isFirst || isSecond))
        return;

    // With 60 on the first layer and 64 on the second, releasing 60 gives layers 1 and otherKey
    // 64. If both layers play the released key, layers is 3 and no key is excluded.
    const int layers = ! isFirst ? 2 : (isSecond ? 3 : 1);
    const int otherKey = layers == 1 ? assignment.secondKey[(size_t) n] : (layers == 2 ? assignment.key[(size_t) n] : -1);

    if ((layers & 1) != 0)
        freeFirstLayer (n);
    if ((layers & 2) != 0)
        freeSecondLayer (n);

    // The oldest held key that the other layer does not play; when only that key is
    // held, the query falls back to it and both layers play it.
    int k = -1, velocity = 0, pressure = 0;
    heldKeys.getFirstNoteExcept (otherKey, k, velocity, pressure);

    legatoGates (n, velocity, t);
    assignNote (n, layers, k, velocity, pressure, t, k);
}

//==============================================================================
void KeyboardHandler::assignNote (int n, int layers, int key, int velocity, int pressure, int t, int source) noexcept
{
    if (! isKey (key) || n < 0 || n >= numNoteControls)
        return;

    const uint32_t bit = 1u << n;
    // Key in the low byte, velocity from bit 8, NoteControl bit from bit 16: NoteControl 2, key 60
    // and velocity 100 give 0x0004643C. The arithmetic is unsigned because NoteControl 15 reaches
    // bit 31.
    const int32_t value = (int32_t) (((uint32_t) clampVelocity (velocity) << 8) | (uint32_t) key | (bit << 16));

    // An empty first layer is filled too, even when the caller asked only for the second.
    if ((layers & 1) != 0 || assignment.key[(size_t) n] == -1)
    {
        pushNote (EventCode::assignKey, value, t);
        pushNote (EventCode::initialPolyPressure, maskedValue (bit, clampVelocity (pressure)), t);

        // key may already be -1 after a release, so lastKey is what still names the old owner
        // entry. It is cleared before the new owner is written, which lets the same key come back
        // to n.
        const int last = assignment.lastKey[(size_t) n];
        if (isKey (last) && assignment.keyOwner[(size_t) last] == n)
            assignment.keyOwner[(size_t) last] = -1;

        const int previous = assignment.key[(size_t) n];
        if (isKey (previous) && previous != key && assignment.keyOwner[(size_t) previous] == n)
            assignment.keyOwner[(size_t) previous] = -1;

        assignment.keyOwner[(size_t) key] = (int8_t) n;

        if (masks != nullptr)
        {
            (*masks)[5] |= bit;
            // Leaving masks 0 to 3 takes this NoteControl out of the picks polyNote makes.
            for (int m = 0; m < 5; ++m)
                (*masks)[(size_t) m] &= ~bit;
        }

        assignment.key[(size_t) n] = key;
        assignment.sourceKey[(size_t) n] = source;
        assignment.activeMask |= (int) bit;
        assignment.lastKey[(size_t) n] = key;
    }

    if ((layers & 2) != 0)
    {
        pushNote (EventCode::assignKeySecond, value, t);
        assignment.secondKey[(size_t) n] = key;
    }
}

void KeyboardHandler::gateOnAmp (int n, int velocity, int t, bool restart) noexcept
{
    const uint32_t m = targetMask (n);
    assignment.gatedMask |= (int) m;
    // The restart has to precede the gate it applies to.
    if (restart)
        pushAmp (EventCode::restart, maskedValue (m, 0), t);
    pushAmp (EventCode::gateOn, maskedValue (m, clampVelocity (velocity)), t);
}

void KeyboardHandler::gateOnEnvelope (int n, int velocity, int t, bool restart) noexcept
{
    const uint32_t m = targetMask (n);
    if (restart)
        pushNote (EventCode::restart, maskedValue (m, 0), t);
    pushNote (EventCode::gateOn, maskedValue (m, clampVelocity (velocity)), t);
}

void KeyboardHandler::gateOffAmp (int n, int velocity, int t) noexcept
{
    pushAmp (EventCode::gateOff, maskedValue (targetMask (n), clampVelocity (velocity)), t);
}

void KeyboardHandler::gateOffEnvelope (int n, int velocity, int t) noexcept
{
    pushNote (EventCode::gateOff, maskedValue (targetMask (n), clampVelocity (velocity)), t);
}

// Only bookkeeping: no event is sent, so callers close the gates themselves. keyOwner, lastKey and
// phraseKey stay as they are.
void KeyboardHandler::freeNoteControl (int n) noexcept
{
    if (n < 0 || n >= numNoteControls)
        return;
    freeFirstLayer (n);
    freeSecondLayer (n);
}

void KeyboardHandler::freeFirstLayer (int n) noexcept
{
    assignment.key[(size_t) n] = -1;
    // This -1 is what pickNoteControl reads as free.
    assignment.sourceKey[(size_t) n] = -1;
    assignment.activeMask &= ~(1 << n);
}

void KeyboardHandler::freeSecondLayer (int n) noexcept
{
    assignment.secondKey[(size_t) n] = -1;
}

void KeyboardHandler::clearSecondKeys() noexcept
{
    // Drops the second layer of all NoteControls without sending events; first layers are
    // untouched.
    assignment.secondKey.fill (-1);
}
