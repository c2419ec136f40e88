// The arpeggiator's and the chord memory's side of the keyboard handler: their
// settings, the start of an arpeggio when a key arrives, and the entry points that the
// clock ticks and the note events take while either feature is on.

#include "KeyboardHandler.h"
#include "Core/EngineRandom.h"

#include "ChordHandover.h"
#include "KeyboardCodes.h"

#include <cstdlib>

namespace
{
    constexpr int stoppedBit = (int) 0x80000000u;
    constexpr int releaseVelocity = 64;
}

void KeyboardHandler::arpeggioSetting (int code, int v, int) noexcept
{
    switch (code)
    {
        case KeyboardParameter::arpeggio:
            arpeggio = v;
            arpeggioRestart.fill (1);
            arpeggioDirection.fill ((uint8_t) (v & 1));
            if (v == 0)
            {
                arpeggioKey.fill (-1);
                arpeggioOutputKey.fill (-1);
            }
            break;

        case KeyboardParameter::arpeggioOctDir:
            octaveDirectionMode = v + 1;
            break;

        case KeyboardParameter::arpeggioOctM1:
        case KeyboardParameter::arpeggioOctP1:
        case KeyboardParameter::arpeggioOctP2:
        {
            const int bit = code == KeyboardParameter::arpeggioOctM1 ? 2 : (code == KeyboardParameter::arpeggioOctP1 ? 4 : 5);
            if (v != 0) octaveSwitches |= 1 << bit;
            else        octaveSwitches &= ~(1 << bit);
            break;
        }

        case KeyboardParameter::arpeggioOrder:
            orderFlag = v == 0 ? 1 : 0;
            latchedKeys.setOrder (orderFlag);
            // During a patch load the loaded chord brings its own order.
            if (patchLoading == 0)
                chordStore.setOrder (orderFlag);
            break;

        default:
            break;
    }
}

//==============================================================================
int KeyboardHandler::lowestOctave() const noexcept
{
    for (int bit = 2; bit <= 5; ++bit)
        if ((octaveSwitches & (1 << bit)) != 0)
            return bit - 3;
    return 0;
}

int KeyboardHandler::highestOctave() const noexcept
{
    for (int bit = 5; bit >= 2; --bit)
        if ((octaveSwitches & (1 << bit)) != 0)
            return bit - 3;
    return 0;
}

int KeyboardHandler::randomOctave() noexcept
{
    int enabled = 0;
    for (int bit = 2; bit <= 5; ++bit)
        if ((octaveSwitches & (1 << bit)) != 0)
            ++enabled;
    if (enabled == 0)
        return 0;

    int index = (random->next() & 7) % enabled;
    for (int bit = 2; bit <= 5; ++bit)
        if ((octaveSwitches & (1 << bit)) != 0 && index-- == 0)
            return bit - 3;
    return 0;
}

void KeyboardHandler::resetOctave (int row) noexcept
{
    if (octaveDirectionMode == 2)
    {
        octaveDirection[(size_t) row] = 0;
        arpeggioOctave[(size_t) row] = highestOctave();
    }
    else if (octaveDirectionMode == 4)
    {
        arpeggioOctave[(size_t) row] = randomOctave();
    }
    else
    {
        octaveDirection[(size_t) row] = 1;
        arpeggioOctave[(size_t) row] = lowestOctave();
    }
}

int KeyboardHandler::foldKey (int key, int octave) const noexcept
{
    int out = key + 12 * octave;
    while (out < 0)
        out += 12;
    while (out > 127)
        out -= 12;
    return out;
}

void KeyboardHandler::startArpeggio (int row, int key, int v, int t) noexcept
{
    resetOctave (row);
    const int out = foldKey (key, arpeggioOctave[(size_t) row]);
    arpeggioRestart[(size_t) row] = 1;
    arpeggioStartTime = t;

    const int remembered = arpeggioKey[(size_t) row] & 0x7FFFFFFF;
    arpeggioKey[(size_t) row] = remembered < 128 ? remembered : key;
    arpeggioOutputKey[(size_t) row] = out;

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

void KeyboardHandler::releaseOthers (int key, int t) noexcept
{
    for (int i = 0; i < noteControlCount && i < numNoteControls; ++i)
    {
        const int k = ncKey[(size_t) i];
        if (k == -1 || k == key || ! isKey (k))
            continue;

        const int o = keyOwner[(size_t) k];
        if (o >= 0 && (! hold || arpeggio != 0))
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
    auto& octave = arpeggioOctave[(size_t) row];
    for (int o = octave + 1; o <= 2; ++o)
        if ((octaveSwitches & (1 << (o + 3))) != 0)
        {
            octave = o;
            return true;
        }
    return false;
}

bool KeyboardHandler::stepOctaveDown (int row) noexcept
{
    auto& octave = arpeggioOctave[(size_t) row];
    for (int o = octave - 1; o >= -1; --o)
        if ((octaveSwitches & (1 << (o + 3))) != 0)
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
    auto& keyDirection = arpeggioDirection[(size_t) row];
    auto& direction = octaveDirection[(size_t) row];
    auto& octave = arpeggioOctave[(size_t) row];
    const bool upAndDown = arpeggio == 3;

    switch (octaveDirectionMode)
    {
        case 2: // octaves down
            if (upAndDown && keyDirection != 0)
            {
                keyDirection = 0;
                return;
            }
            if (! stepOctaveDown (row))
                octave = highestOctave();
            return;

        case 3: // octaves bounce
            if (upAndDown)
            {
                if (keyDirection != 0)
                {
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
        arpeggioKey[row] |= stoppedBit;
        return;
    }

    int k = arpeggioKey[row];
    if (k < 0)
    {
        if (keyboardMode == 1)
            k = ncKey[row];
        else if (keyboardMode == 2)
            k = ncSecondKey[row];
    }
    arpeggioKey[row] = k;

    int n = -1, v = 0, p = 0;
    int first = -1, unusedV = 0, unusedP = 0;
    latchedKeys.getFirstNote (first, unusedV, unusedP);

    if (arpeggio == 4)
    {
        // Random: the octave moves on after about one pass over the keys (on every
        // step when the keys are in arrival order).
        const int old = randomStepCounter[row]++;
        if (old >= latchedKeys.getNumNotes() || orderFlag == 0)
        {
            advanceOctave (r);
            randomStepCounter[row] = 0;
        }
        latchedKeys.pickRandomNote (*random, n, v, p);
    }
    else if (arpeggioDirection[row] != 0)
    {
        if (k < 0)
        {
            latchedKeys.getFirstNote (n, v, p);
            resetOctave (r);
        }
        else if (! latchedKeys.getNextNote (k, n, v, p))
        {
            advanceOctave (r);
            if (arpeggio == 3 && arpeggioDirection[row] == 0)
            {
                // Turning down at the top: the top key is not played twice.
                if (! latchedKeys.getPreviousNote (k, n, v, p))
                    latchedKeys.getFirstNote (n, v, p);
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

            if (octaveDirectionMode != 3 && arpeggio == 3)
            {
                // Turning up at the bottom: the octave moves on.
                if (n == first)
                {
                    advanceOctave (r);
                    arpeggioDirection[row] = 1;
                }
            }
            else if (! found)
            {
                advanceOctave (r);
                if (arpeggio == 3 && arpeggioDirection[row] != 0)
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

    const int out = foldKey (n, arpeggioOctave[row]);

    if (n == arpeggioKey[row] && out == arpeggioOutputKey[row] && arpeggio != 4)
        return;

    playArpeggioNote (r, n, out, v, p, t);

    arpeggioKey[row] = n;
    arpeggioOutputKey[row] = out;
    arpeggioRestart[row] = 0;
    newPhraseFlags[row] = 0;
}

void KeyboardHandler::playArpeggioNote (int r, int n, int out, int v, int p, int t) noexcept
{
    const auto row = (size_t) r;
    const bool restart = arpeggioRestart[row] != 0;

    if (keyboardMode == 1)
    {
        assignNote (r, 1, out, v, p, t, n);
        if (restart)
        {
            if (ampTriggerMode < 2)
                gateOnAmp (r, v, t, false);
            if (envelopeTriggerMode < 2)
                gateOnEnvelope (r, v, t, false);
        }
        return;
    }

    if (keyboardMode == 2)
    {
        const bool newPhrase = newPhraseFlags[row] != 0;
        if (newPhrase)
            assignNote (r, 1, out, v, p, t, n);
        assignNote (r, 2, out, v, 0, t, n);
        if (restart || newPhrase)
        {
            if (ampTriggerMode < 2)
                gateOnAmp (r, v, t, false);
            if (envelopeTriggerMode < 2)
                gateOnEnvelope (r, v, t, false);
        }
        return;
    }

    const int previousOut = arpeggioOutputKey[row];

    if (restart)
    {
        if (! isKey (arpeggioKey[row]))
        {
            // Starting from nothing. A key that already sounds at its own pitch is
            // only kept when the step plays that same pitch; otherwise the step's
            // note must sound, or the release below would leave silence.
            if (keyOwner[(size_t) n] == -1 || out != n)
                polyNote (out, v, t, n);
        }
        else
        {
            const int o = isKey (previousOut) ? keyOwner[(size_t) previousOut] : -1;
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
        polyNote (previousOut, -releaseVelocity, t, -1);
        polyNote (out, v, t, n);
    }
}

//==============================================================================
// Chord memory

void KeyboardHandler::setChordStore (KeyboardDescriptor* store)
{
    if (store == nullptr)
    {
        chordStore.clear();
        return;
    }

    ChordSnapshot snapshot;
    snapshot.readFrom (*store);
    snapshot.writeTo (chordStore);
}

void KeyboardHandler::reloadChordStore() noexcept
{
    takeStoredChord (currentEvent.time < 0 ? 0 : currentEvent.time);
}

void KeyboardHandler::takeStoredChord (int t) noexcept
{
    if (chordHandover == nullptr)
        return;

    const auto* stored = chordHandover->takeStoredChord();
    if (stored == nullptr)
        return;

    ChordSnapshot current;
    current.readFrom (chordStore);
    if (current.sameChordAs (*stored))
        return;

    // Chords still sounding were struck from the old chord: they are released by it,
    // or their notes would never receive their key-ups.
    releaseChordRecords (t);
    stored->writeTo (chordStore);
}

void KeyboardHandler::chordMemorySwitch (int v, int t) noexcept
{
    if (v != 1)
    {
        chordMemoryOn = false;
        releaseChordRecords (t);
        return;
    }

    if (patchLoading != 0)
    {
        // The loaded patch brings its own chord.
        releaseAllNotes();
        chordMemoryOn = true;
        return;
    }

    if (! chordMemoryOn)
        captureChord (t);

    chordMemoryOn = true;
}

void KeyboardHandler::captureChord (int t) noexcept
{
    const bool captured = ! latchedKeys.isEmpty();
    if (captured)
    {
        chordStore.clear();

        // In the order the keys arrived, with their velocities and no pressure.
        const int latchedOrder = latchedKeys.getOrder();
        latchedKeys.setOrder (0);
        int k = 0, v = 0, p = 0;
        for (bool found = latchedKeys.getFirstNote (k, v, p); found; found = latchedKeys.getNextNote (k, k, v, p))
            chordStore.addNote (k, v, 0);
        latchedKeys.setOrder (latchedOrder);
        chordStore.setOrder (latchedOrder);

        if (chordHandover != nullptr)
            chordHandover->postCapturedChord (chordStore);
    }

    // The keys still down are this chord sounding at its own root. With no key down
    // nothing sounds, and the stored chord waits for the next key.
    auto& record = chordRecords[0];
    int root = 0, v = 0, p = 0;
    if (captured && ! hold && chordStore.getFirstNote (root, v, p))
    {
        record = { true, root, 0, 0, orderFlag };
    }
    else
    {
        record = {};
    }

    if (hold)
    {
        hold = false;
        releaseLatched (t);
    }
}

int KeyboardHandler::mapToChordKey (int key) const noexcept
{
    // Steps that move each degree above the key's root into the scale. Groups: major,
    // harmonic minor, melodic minor, natural minor ("ChordKey" 1-12, 13-24, 25-36,
    // 37-48, each from C to B).
    static constexpr int8_t steps[4][12] = {
        { 0, -1, 0, -1,  0, 0, -1, 0, -1,  0, -1,  0 },
        { 0, -1, 0,  0, -1, 0, -1, 0,  0, -1, +1,  0 },
        { 0, +1, 0,  0, -1, 0, +1, 0,  0, -1,  0, -1 },
        { 0, +1, 0,  0, -1, 0, +1, 0, +1,  0, +1,  0 },
    };

    const int c = chordKey;
    if (c < 1 || c > 48 || ! isKey (key))
        return key;

    const int group = (c - 1) / 12;
    const int root = (c - 1) % 12;
    int degree = key % 12 - root;
    if (degree < 0)
        degree += 12;

    int step = steps[group][degree];

    // In the major and harmonic tables the seventh degree moves up to the root when it
    // is the pitch class F#: with root G (its only case) F# is lifted to G.
    if (group < 2 && degree == 11 && key % 12 == 6)
        step = 1;

    return key + step;
}

void KeyboardHandler::playChord (int row, ChordRecord& record, int v, int t) noexcept
{
    int root = 0, rootVelocity = 0, rootPressure = 0;
    if (! chordStore.getFirstNote (root, rootVelocity, rootPressure))
    {
        noteInput (row, record.key, v, t);
        return;
    }

    record.transposition = record.key - root;

    int k = 0, s = 0, a = 0;
    for (bool found = chordStore.getFirstNote (k, s, a); found; found = chordStore.getNextNote (k, k, s, a))
    {
        // A stored velocity of 64 keeps the key's velocity; 127 doubles it.
        const int x = v * s;
        int w = x >= 8192 ? 127 : (x < -8128 ? -127 : x >> 6);
        if (v > 0 && w < 1)
            w = 1; // a soft key or a silent stored note still strikes the note

        // Notes that the transposition or the scale pushes off the keyboard are
        // dropped before they reach any 128-key table.
        const int shifted = k + record.transposition;
        if (! isKey (shifted))
            continue;

        const int mapped = mapToChordKey (shifted);

        // A release also reaches the unmapped key: the chord may have been struck
        // while it sounded at its own pitches (the captured chord).
        if (v <= 0 && mapped != shifted)
            noteInput (row, shifted, w, t);

        if (isKey (mapped))
            noteInput (row, mapped, w, t);
    }
}

void KeyboardHandler::releaseChord (int row, ChordRecord& record, int v, int t) noexcept
{
    const int order = chordStore.getOrder();
    chordStore.setOrder (record.order);
    playChord (row, record, v, t);
    chordStore.setOrder (order);
    record = {};
}

void KeyboardHandler::releaseChordRecords (int t) noexcept
{
    for (auto& record : chordRecords)
        if (record.key >= 0)
            releaseChord (0, record, -releaseVelocity, t);
        else
            record = {};
}

void KeyboardHandler::clearChordRecords() noexcept
{
    for (auto& record : chordRecords)
        record = {};
}

int KeyboardHandler::findChordRecord (int key) const noexcept
{
    for (size_t i = 0; i < chordRecords.size(); ++i)
        if (chordRecords[i].active && chordRecords[i].key == key)
            return (int) i;
    return -1;
}

int KeyboardHandler::chooseChordRecord (int key) const noexcept
{
    if (const int holding = findChordRecord (key); holding >= 0)
        return holding;

    int lowest = 0, highest = 0;
    for (int i = 1; i < (int) chordRecords.size(); ++i)
    {
        if (chordRecords[(size_t) i].key < chordRecords[(size_t) lowest].key)
            lowest = i;
        if (chordRecords[(size_t) i].key > chordRecords[(size_t) highest].key)
            highest = i;
    }

    for (int i = 0; i < (int) chordRecords.size(); ++i)
        if (i != lowest && i != highest)
            return i;

    return highest;
}

void KeyboardHandler::chordNoteEvent (int row, int key, int v, int t) noexcept
{
    if (chordMode == 0)
    {
        // One chord. Keys that neither strike nor end it play as ordinary notes.
        auto& record = chordRecords[0];

        if (v > 0 && (! record.active || record.key == key))
        {
            record = { true, key, 0, 0, orderFlag };
            const int order = chordStore.getOrder();
            chordStore.setOrder (record.order);
            playChord (row, record, v, t);
            chordStore.setOrder (order);
        }
        else if (v <= 0 && record.active && record.key == key)
        {
            releaseChord (row, record, v, t);
        }
        else
        {
            noteInput (row, key, v, t);
        }
        return;
    }

    // Stacked chords: one record per key, up to four.
    if (v <= 0)
    {
        if (const int i = findChordRecord (key); i >= 0)
            releaseChord (row, chordRecords[(size_t) i], v, t);
        return;
    }

    int i = findChordRecord (key); // a key struck again replays its own chord
    for (int j = 0; i < 0 && j < (int) chordRecords.size(); ++j)
        if (! chordRecords[(size_t) j].active)
            i = j;

    if (i < 0)
    {
        // All four sound: steal one that holds neither the lowest nor the highest key.
        i = chooseChordRecord (key);
        releaseChord (row, chordRecords[(size_t) i], 0, t);
    }

    auto& record = chordRecords[(size_t) i];
    record = { true, key, 0, 0, orderFlag };
    const int order = chordStore.getOrder();
    chordStore.setOrder (record.order);
    playChord (row, record, v, t);
    chordStore.setOrder (order);
}

void KeyboardHandler::chordPressureEvent (int row, int key, int p, int t) noexcept
{
    const int i = findChordRecord (key);
    if (i < 0)
    {
        // A key that plays as an ordinary note takes its pressure as one.
        keyPressure (row, key, p, t);
        return;
    }

    const auto& record = chordRecords[(size_t) i];
    const int order = chordStore.getOrder();
    chordStore.setOrder (record.order);

    int root = 0, s = 0, a = 0;
    if (! chordStore.getFirstNote (root, s, a))
    {
        keyPressure (row, record.key, p, t);
    }
    else
    {
        const int transposition = record.key - root;
        int k = 0;
        for (bool found = chordStore.getFirstNote (k, s, a); found; found = chordStore.getNextNote (k, k, s, a))
        {
            const int shifted = k + transposition;
            if (! isKey (shifted))
                continue;
            if (const int mapped = mapToChordKey (shifted); isKey (mapped))
                keyPressure (row, mapped, juce::jmin (p + a, 127), t);
        }
    }

    chordStore.setOrder (order);
}
