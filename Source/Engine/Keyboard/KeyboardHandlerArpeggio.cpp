// The arpeggiator's side of the keyboard handler: its settings, the start of an
// arpeggio when a key arrives, its octaves, and the steps that the clock ticks take.

#include "KeyboardHandler.h"
#include "Core/EngineRandom.h"

#include "KeyboardCodes.h"

#include <cstdlib>

// Only the chosen setting changes here; no gate opens or closes. Notes follow the new setting from
// the next arpeggioStep or startArpeggio.
void KeyboardHandler::arpeggioSetting (int code, int v, int) noexcept
{
    switch (code)
    {
        case KeyboardParameter::arpeggio:
            arpeggiator.pattern = v;
            arpeggiator.restart.fill (1);
            // Odd patterns, 1 (up) and 3 (up and down), begin walking upwards; pattern 2 begins
            // downwards. Pattern 4 picks its keys without this flag.
            arpeggiator.direction.fill ((uint8_t) (v & 1));
            if (v == 0)
            {
                // -1 also has the sign bit set, so the next step takes it as stopped, and
                // startArpeggio finds no remembered key in it.
                arpeggiator.key.fill (-1);
                arpeggiator.outputKey.fill (-1);
            }
            break;

        case KeyboardParameter::arpeggioOctDir:
            arpeggiator.octaveDirectionMode = v + 1;
            break;

        case KeyboardParameter::arpeggioOctM1:
        case KeyboardParameter::arpeggioOctP1:
        case KeyboardParameter::arpeggioOctP2:
        {
            // Octave -1 is bit 2, +1 is bit 4 and +2 is bit 5. No case here touches bit 3, the
            // untransposed octave.
            const int bit = code == KeyboardParameter::arpeggioOctM1 ? 2 : (code == KeyboardParameter::arpeggioOctP1 ? 4 : 5);
            if (v != 0) arpeggiator.octaveSwitches |= 1 << bit;
            else        arpeggiator.octaveSwitches &= ~(1 << bit);
            break;
        }

        case KeyboardParameter::arpeggioOrder:
            // The parameter runs opposite to the flag: value 0 means pitch order and gives flag 1.
            arpeggiator.orderFlag = v == 0 ? 1 : 0;
            latchedKeys.setOrder (arpeggiator.orderFlag);
            // During a patch load the loaded chord brings its own order.
            if (patchLoading == 0)
                chordPlayer.store.setOrder (arpeggiator.orderFlag);
            break;

        default:
            break;
    }
}

//==============================================================================
int KeyboardHandler::lowestOctave() const noexcept
{
    // Returns the lowest enabled octave, or 0 if none is enabled. With bits 3 and 4 set it gives
    // 0, while highestOctave gives 1.
    for (int bit = 2; bit <= 5; ++bit)
        if ((arpeggiator.octaveSwitches & (1 << bit)) != 0)
            return bit - 3;
    return 0;
}

int KeyboardHandler::highestOctave() const noexcept
{
    for (int bit = 5; bit >= 2; --bit)
        if ((arpeggiator.octaveSwitches & (1 << bit)) != 0)
            return bit - 3;
    return 0;
}

int KeyboardHandler::randomOctave() noexcept
{
    int enabled = 0;
    for (int bit = 2; bit <= 5; ++bit)
        if ((arpeggiator.octaveSwitches & (1 << bit)) != 0)
            ++enabled;
    if (enabled == 0)
        return 0;

    // The mask keeps the draw within 0..7 and so never negative. With three octaves enabled, a
    // draw of 5 gives index 2, the third enabled octave.
    int index = (random->next() & 7) % enabled;
    // The index counts down only on enabled bits, because the test before it short-circuits. With
    // bits 2 and 4 set and index 1, bit 2 uses up the count, bit 3 is passed over and bit 4
    // returns octave +1.
    for (int bit = 2; bit <= 5; ++bit)
        if ((arpeggiator.octaveSwitches & (1 << bit)) != 0 && index-- == 0)
            return bit - 3;
    return 0;
}

// Puts a row at the octave where its walk begins: the top one for octaves down, a random one for
// mode 4, otherwise the bottom one. Bounce starts climbing.
void KeyboardHandler::resetOctave (int row) noexcept
{
    if (arpeggiator.octaveDirectionMode == 2)
    {
        arpeggiator.octaveDirection[(size_t) row] = 0;
        arpeggiator.octave[(size_t) row] = highestOctave();
    }
    else if (arpeggiator.octaveDirectionMode == 4)
    {
        arpeggiator.octave[(size_t) row] = randomOctave();
    }
    else
    {
        arpeggiator.octaveDirection[(size_t) row] = 1;
        arpeggiator.octave[(size_t) row] = lowestOctave();
    }
}

// Moves by whole octaves until the key is on the keyboard, so the pitch class survives and the
// result can index the 128-key tables. Key 120 an octave up is 132 and folds back to 120; key 5 an
// octave down is -7 and folds to 5.
int KeyboardHandler::foldKey (int key, int octave) const noexcept
{
    int out = key + 12 * octave;
    while (out < 0)
        out += 12;
    while (out > 127)
        out -= 12;
    return out;
}

// Sounds a newly struck key at once in modes 0 and 1, without waiting for a clock tick. In mode 2
// only the row's state is set, and the note comes with a later step.
void KeyboardHandler::startArpeggio (int row, int key, int v, int t) noexcept
{
    resetOctave (row);
    const int out = foldKey (key, arpeggiator.octave[(size_t) row]);
    arpeggiator.restart[(size_t) row] = 1;
    arpeggiator.startTime = t;

    // Clearing the stopped bit recovers the key of the last step, so the walk resumes from there:
    // 60 with the bit set gives 60 again. An empty entry of -1 becomes 0x7FFFFFFF, fails the range
    // test, and the new key is taken instead.
    const int remembered = arpeggiator.key[(size_t) row] & 0x7FFFFFFF;
    arpeggiator.key[(size_t) row] = remembered < 128 ? remembered : key;
    arpeggiator.outputKey[(size_t) row] = out;

    if (keyboardMode == 0)
    {
        polyNote (out, v, t, key);
        releaseOthers (out, t);
    }
    else if (keyboardMode == 1)
    {
        dispatchNote (row, out, v, t);
    }
}

// Frees and closes the NoteControls whose first layer sounds a key other than the given one. Hold
// protects them only while the arpeggio is off.
void KeyboardHandler::releaseOthers (int key, int t) noexcept
{
    for (int i = 0; i < assignment.noteControlCount && i < numNoteControls; ++i)
    {
        const int k = assignment.key[(size_t) i];
        if (k == -1 || k == key || ! isKey (k))
            continue;

        const int o = assignment.keyOwner[(size_t) k];
        if (o >= 0 && (! hold || arpeggiator.pattern != 0))
        {
            freeNoteControl (o);
            gateOffAmp (o, 64, t);
            gateOffEnvelope (o, 64, t);
        }
    }
}

//==============================================================================
// Octaves: switch bit b enables octave b - 3 (-1, 0, +1, +2).
bool KeyboardHandler::stepOctaveUp (int row) noexcept
{
    // The octave changes only on success, so a caller that gets false can still wrap or turn from
    // where it stands. Disabled octaves are skipped: with 0 off and +1 on, -1 goes straight to +1.
    auto& octave = arpeggiator.octave[(size_t) row];
    for (int o = octave + 1; o <= 2; ++o)
        if ((arpeggiator.octaveSwitches & (1 << (o + 3))) != 0)
        {
            octave = o;
            return true;
        }
    return false;
}

bool KeyboardHandler::stepOctaveDown (int row) noexcept
{
    auto& octave = arpeggiator.octave[(size_t) row];
    for (int o = octave - 1; o >= -1; --o)
        if ((arpeggiator.octaveSwitches & (1 << (o + 3))) != 0)
        {
            octave = o;
            return true;
        }
    return false;
}

// Called when the walk over the keys has passed its end. Under "up and down" the key
// direction turns here as well, and a turn at the top does not change the octave.
void KeyboardHandler::advanceOctave (int row) noexcept
{
    auto& keyDirection = arpeggiator.direction[(size_t) row];
    auto& direction = arpeggiator.octaveDirection[(size_t) row];
    auto& octave = arpeggiator.octave[(size_t) row];
    const bool upAndDown = arpeggiator.pattern == 3;

    switch (arpeggiator.octaveDirectionMode)
    {
        case 2: // octaves down
            if (upAndDown && keyDirection != 0)
            {
                keyDirection = 0;
                return;
            }
            // Below the lowest enabled octave the walk wraps to the highest.
            if (! stepOctaveDown (row))
                octave = highestOctave();
            return;

        case 3: // octaves bounce
            if (upAndDown)
            {
                if (keyDirection != 0)
                {
                    // The climb goes through the keys of each octave in turn. When no higher
                    // octave is left, both directions turn and the octave stays, so the descent
                    // starts in the top octave.
                    if (! stepOctaveUp (row))
                        keyDirection = direction = 0;
                }
                else if (! stepOctaveDown (row))
                {
                    keyDirection = direction = 1;
                }
                return;
            }
            if (direction != 0)
            {
                // A failed step reverses and moves in the same call, so the end octaves are not
                // repeated: 0, 1, 2, 1, 0. With a single octave both attempts fail and it stays
                // put.
                if (! stepOctaveUp (row))
                {
                    direction = 0;
                    stepOctaveDown (row);
                }
            }
            else if (! stepOctaveDown (row))
            {
                direction = 1;
                stepOctaveUp (row);
            }
            return;

        case 4: // random octaves
            if (upAndDown && keyDirection != 0)
                keyDirection = 0;
            else
                octave = randomOctave();
            return;

        default: // octaves up
            if (upAndDown)
            {
                // The turn at the top returns early; only the turn at the bottom goes on to the
                // next octave up, wrapping to the lowest.
                const bool wasUp = keyDirection != 0;
                keyDirection = wasUp ? 0 : 1;
                if (wasUp)
                    return;
            }
            if (! stepOctaveUp (row))
                octave = lowestOctave();
            return;
    }
}

//==============================================================================
void KeyboardHandler::arpeggioStep (int r, int t) noexcept
{
    const auto row = (size_t) r;

    if (latchedKeys.isEmpty())
    {
        // The key stays readable beneath the stopped bit, which lets startArpeggio pick the walk
        // up again.
        arpeggiator.key[row] |= stoppedBit;
        return;
    }

    int k = arpeggiator.key[row];
    // In modes 1 and 2 a stopped walk continues from the key its NoteControl holds. In mode 0, k
    // stays negative and the walk begins at an end of the keys.
    if (k < 0)
    {
        if (keyboardMode == 1)
            k = assignment.key[row];
        else if (keyboardMode == 2)
            k = assignment.secondKey[row];
    }
    arpeggiator.key[row] = k;

    int n = -1, v = 0, p = 0;
    int first = -1, unusedV = 0, unusedP = 0;
    latchedKeys.getFirstNote (first, unusedV, unusedP);

    if (arpeggiator.pattern == 4)
    {
        // Random: the octave moves on after about one pass over the keys (on every
        // step when the keys are in arrival order).
        const int old = arpeggiator.randomStepCounter[row]++;
        // The count before the increment is compared: with three keys, counts 0, 1 and 2 keep the
        // octave and the fourth step, at count 3, moves it.
        if (old >= latchedKeys.getNumNotes() || arpeggiator.orderFlag == 0)
        {
            advanceOctave (r);
            arpeggiator.randomStepCounter[row] = 0;
        }
        latchedKeys.pickRandomNote (*random, n, v, p);
    }
    else if (arpeggiator.direction[row] != 0)
    {
        if (k < 0)
        {
            latchedKeys.getFirstNote (n, v, p);
            resetOctave (r);
        }
        else if (! latchedKeys.getNextNote (k, n, v, p))
        {
            advanceOctave (r);
            if (arpeggiator.pattern == 3 && arpeggiator.direction[row] == 0)
            {
                // Turning down at the top: the top key is not played twice.
                if (! latchedKeys.getPreviousNote (k, n, v, p))
                    latchedKeys.getFirstNote (n, v, p);
                // With a single key the top is also the bottom, so the second call makes the
                // bottom's move too. Otherwise the step would repeat the same pitch and be dropped
                // below.
                if (n == k)
                    advanceOctave (r);
            }
            else
            {
                latchedKeys.getFirstNote (n, v, p);
            }
        }
    }
    else
    {
        if (k < 0)
        {
            latchedKeys.getLastNote (n, v, p);
            resetOctave (r);
        }
        else
        {
            const bool found = latchedKeys.getPreviousNote (k, n, v, p);
            if (! found)
                latchedKeys.getFirstNote (n, v, p);

            if (arpeggiator.octaveDirectionMode != 3 && arpeggiator.pattern == 3)
            {
                // Turning up at the bottom: the octave moves on.
                if (n == first)
                {
                    advanceOctave (r);
                    // Octave modes 2 and 4 do not turn the keys upwards themselves, so the turn is
                    // made here for them.
                    arpeggiator.direction[row] = 1;
                }
            }
            else if (! found)
            {
                advanceOctave (r);
                // A bounce that has just turned up at the bottom goes on from the key above, so
                // the bottom key is not struck twice. If the octave dropped instead, the walk
                // continues from the last key.
                if (arpeggiator.pattern == 3 && arpeggiator.direction[row] != 0)
                {
                    if (! latchedKeys.getNextNote (k, n, v, p))
                        latchedKeys.getLastNote (n, v, p);
                }
                else
                {
                    latchedKeys.getLastNote (n, v, p);
                }
            }
        }
    }

    if (! isKey (n))
        return;

    const int out = foldKey (n, arpeggiator.octave[row]);

    // An unchanged key and pitch keeps sounding, as with one held key in one octave. The restart
    // and phrase flags then stay set for the next step that does play.
    if (n == arpeggiator.key[row] && out == arpeggiator.outputKey[row] && arpeggiator.pattern != 4)
        return;

    // This must come before the state below is stored, because playArpeggioNote reads the previous
    // key, output key and flags.
    playArpeggioNote (r, n, out, v, p, t);

    arpeggiator.key[row] = n;
    arpeggiator.outputKey[row] = out;
    arpeggiator.restart[row] = 0;
    arpeggiator.newPhrase[row] = 0;
}

void KeyboardHandler::playArpeggioNote (int r, int n, int out, int v, int p, int t) noexcept
{
    const auto row = (size_t) r;
    const bool restart = arpeggiator.restart[row] != 0;

    if (keyboardMode == 1)
    {
        assignNote (r, 1, out, v, p, t, n);
        // Later steps change the key without a gate call here. A trigger mode of 2 or more gets
        // none even on a restart.
        if (restart)
        {
            if (assignment.ampTriggerMode < 2)
                gateOnAmp (r, v, t, false);
            if (assignment.envelopeTriggerMode < 2)
                gateOnEnvelope (r, v, t, false);
        }
        return;
    }

    if (keyboardMode == 2)
    {
        const bool newPhrase = arpeggiator.newPhrase[row] != 0;
        // The first layer takes a key only when a phrase begins, while the second follows each
        // step that plays. The second is given zero pressure.
        if (newPhrase)
            assignNote (r, 1, out, v, p, t, n);
        assignNote (r, 2, out, v, 0, t, n);
        if (restart || newPhrase)
        {
            if (assignment.ampTriggerMode < 2)
                gateOnAmp (r, v, t, false);
            if (assignment.envelopeTriggerMode < 2)
                gateOnEnvelope (r, v, t, false);
        }
        return;
    }

    const int previousOut = arpeggiator.outputKey[row];

    if (restart)
    {
        if (! isKey (arpeggiator.key[row]))
        {
            // Starting from nothing. A key that already sounds at its own pitch is
            // only kept when the step plays that same pitch; otherwise the step's
            // note must sound, or the release below would leave silence.
            if (assignment.keyOwner[(size_t) n] == -1 || out != n)
                polyNote (out, v, t, n);
        }
        else
        {
            // The NoteControl still sounding the previous pitch is reused for the new one. The
            // range check comes first because the previous output may be -1, which must not index
            // the owner table.
            const int o = isKey (previousOut) ? assignment.keyOwner[(size_t) previousOut] : -1;
            if (o < 0)
                polyNote (out, v, t, n);
            else
                assignNote (o, 1, out, v, p, t, n);
        }
        releaseOthers (out, t);
        return;
    }

    if (out != previousOut)
    {
        // The old pitch is released, by a negative velocity, before the new one is struck. A
        // random step that lands on the same pitch does neither, and the note sounds on.
        polyNote (previousOut, -releaseVelocity, t, -1);
        polyNote (out, v, t, n);
    }
}
