// The chord memory's side of the keyboard handler: its copy of the stored chord,
// capturing the held keys as a chord, and playing a stored chord from one key.

#include "KeyboardHandler.h"

#include "ChordHandover.h"
#include "KeyboardCodes.h"

void KeyboardHandler::setChordStore (KeyboardDescriptor* store)
{
    if (store == nullptr)
    {
        chordPlayer.store.clear();
        return;
    }

    ChordSnapshot snapshot;
    snapshot.readFrom (*store);
    snapshot.writeTo (chordPlayer.store);
}

void KeyboardHandler::reloadChordStore() noexcept
{
    takeStoredChord (currentEvent.time < 0 ? 0 : currentEvent.time);
}

void KeyboardHandler::takeStoredChord (int t) noexcept
{
    if (chordPlayer.handover == nullptr)
        return;

    const auto* stored = chordPlayer.handover->takeStoredChord();
    if (stored == nullptr)
        return;

    ChordSnapshot current;
    current.readFrom (chordPlayer.store);
    if (current.sameChordAs (*stored))
        return;

    // Chords still sounding were struck from the old chord: they are released by it,
    // or their notes would never receive their key-ups.
    releaseChordRecords (t);
    stored->writeTo (chordPlayer.store);
}

void KeyboardHandler::chordMemorySwitch (int v, int t) noexcept
{
    if (v != 1)
    {
        chordPlayer.on = false;
        releaseChordRecords (t);
        return;
    }

    if (patchLoading != 0)
    {
        // The loaded patch brings its own chord.
        releaseAllNotes();
        chordPlayer.on = true;
        return;
    }

    if (! chordPlayer.on)
        captureChord (t);

    chordPlayer.on = true;
}

void KeyboardHandler::captureChord (int t) noexcept
{
    const bool captured = ! latchedKeys.isEmpty();
    if (captured)
    {
        chordPlayer.store.clear();

        // In the order the keys arrived, with their velocities and no pressure.
        const int latchedOrder = latchedKeys.getOrder();
        latchedKeys.setOrder (0);
        int k = 0, v = 0, p = 0;
        for (bool found = latchedKeys.getFirstNote (k, v, p); found; found = latchedKeys.getNextNote (k, k, v, p))
            chordPlayer.store.addNote (k, v, 0);
        latchedKeys.setOrder (latchedOrder);
        chordPlayer.store.setOrder (latchedOrder);

        if (chordPlayer.handover != nullptr)
            chordPlayer.handover->postCapturedChord (chordPlayer.store);
    }

    // The keys still down are this chord sounding at its own root. With no key down
    // nothing sounds, and the stored chord waits for the next key.
    auto& record = chordPlayer.records[0];
    int root = 0, v = 0, p = 0;
    if (captured && ! hold && chordPlayer.store.getFirstNote (root, v, p))
    {
        record = { true, root, 0, 0, arpeggiator.orderFlag };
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

    const int c = chordPlayer.scaleKey;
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
    if (! chordPlayer.store.getFirstNote (root, rootVelocity, rootPressure))
    {
        noteInput (row, record.key, v, t);
        return;
    }

    record.transposition = record.key - root;

    int k = 0, s = 0, a = 0;
    for (bool found = chordPlayer.store.getFirstNote (k, s, a); found; found = chordPlayer.store.getNextNote (k, k, s, a))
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
    const int order = chordPlayer.store.getOrder();
    chordPlayer.store.setOrder (record.order);
    playChord (row, record, v, t);
    chordPlayer.store.setOrder (order);
    record = {};
}

void KeyboardHandler::releaseChordRecords (int t) noexcept
{
    for (auto& record : chordPlayer.records)
        if (record.key >= 0)
            releaseChord (0, record, -releaseVelocity, t);
        else
            record = {};
}

void KeyboardHandler::clearChordRecords() noexcept
{
    for (auto& record : chordPlayer.records)
        record = {};
}

int KeyboardHandler::findChordRecord (int key) const noexcept
{
    for (size_t i = 0; i < chordPlayer.records.size(); ++i)
        if (chordPlayer.records[i].active && chordPlayer.records[i].key == key)
            return (int) i;
    return -1;
}

int KeyboardHandler::chooseChordRecord (int key) const noexcept
{
    if (const int holding = findChordRecord (key); holding >= 0)
        return holding;

    int lowest = 0, highest = 0;
    for (int i = 1; i < (int) chordPlayer.records.size(); ++i)
    {
        if (chordPlayer.records[(size_t) i].key < chordPlayer.records[(size_t) lowest].key)
            lowest = i;
        if (chordPlayer.records[(size_t) i].key > chordPlayer.records[(size_t) highest].key)
            highest = i;
    }

    for (int i = 0; i < (int) chordPlayer.records.size(); ++i)
        if (i != lowest && i != highest)
            return i;

    return highest;
}

void KeyboardHandler::chordNoteEvent (int row, int key, int v, int t) noexcept
{
    if (chordPlayer.mode == 0)
    {
        // One chord. Keys that neither strike nor end it play as ordinary notes.
        auto& record = chordPlayer.records[0];

        if (v > 0 && (! record.active || record.key == key))
        {
            record = { true, key, 0, 0, arpeggiator.orderFlag };
            const int order = chordPlayer.store.getOrder();
            chordPlayer.store.setOrder (record.order);
            playChord (row, record, v, t);
            chordPlayer.store.setOrder (order);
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
            releaseChord (row, chordPlayer.records[(size_t) i], v, t);
        return;
    }

    int i = findChordRecord (key); // a key struck again replays its own chord
    for (int j = 0; i < 0 && j < (int) chordPlayer.records.size(); ++j)
        if (! chordPlayer.records[(size_t) j].active)
            i = j;

    if (i < 0)
    {
        // All four sound: steal one that holds neither the lowest nor the highest key.
        i = chooseChordRecord (key);
        releaseChord (row, chordPlayer.records[(size_t) i], 0, t);
    }

    auto& record = chordPlayer.records[(size_t) i];
    record = { true, key, 0, 0, arpeggiator.orderFlag };
    const int order = chordPlayer.store.getOrder();
    chordPlayer.store.setOrder (record.order);
    playChord (row, record, v, t);
    chordPlayer.store.setOrder (order);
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

    const auto& record = chordPlayer.records[(size_t) i];
    const int order = chordPlayer.store.getOrder();
    chordPlayer.store.setOrder (record.order);

    int root = 0, s = 0, a = 0;
    if (! chordPlayer.store.getFirstNote (root, s, a))
    {
        keyPressure (row, record.key, p, t);
    }
    else
    {
        const int transposition = record.key - root;
        int k = 0;
        for (bool found = chordPlayer.store.getFirstNote (k, s, a); found; found = chordPlayer.store.getNextNote (k, k, s, a))
        {
            const int shifted = k + transposition;
            if (! isKey (shifted))
                continue;
            if (const int mapped = mapToChordKey (shifted); isKey (mapped))
                keyPressure (row, mapped, juce::jmin (p + a, 127), t);
        }
    }

    chordPlayer.store.setOrder (order);
}
