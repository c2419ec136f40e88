/*
 * Keeps the set of held notes in one array of 128 slots indexed by note number. The order of
 * adding is a doubly linked list threaded through the slots' prev and next, from first to last;
 * pitch order needs no links, since the lookups scan the array for the next held slot. Adding and
 * removing bring count, the list and both extremes up to date before calling the hooks, so a
 * mirror sees a finished state. The queries follow the order mode, except the random pick, which
 * walks by pitch.
 */
#include "KeyboardDescriptor.h"

#include "Core/EngineRandom.h"

#include <cstdlib>

// note must be held: on an empty slot both else branches would run and set first and last to -1.
// Velocity, count and the extremes are left to the caller.
void KeyboardDescriptor::unlink (int note) noexcept
{
    auto& slot = slots[(size_t) note];

    if (slot.prev >= 0) slots[(size_t) slot.prev].next = slot.next;
    else                first = slot.next;

    if (slot.next >= 0) slots[(size_t) slot.next].prev = slot.prev;
    else                last = slot.prev;

    slot.prev = slot.next = -1;
}

void KeyboardDescriptor::addNote (int note, int velocity, int aftertouch)
{
    // The slots hold 128 notes in signed bytes: anything else would write past them
    // or wrap to a negative (empty-looking) velocity.
    if (note < 0 || note > 127)
        return;
    velocity = juce::jlimit (0, 127, velocity);
    aftertouch = juce::jlimit (0, 127, aftertouch);

    auto& slot = slots[(size_t) note];

    if (slot.isEmpty())
        ++count;
    else if (note != last)
        unlink (note);

    // A note that is already last keeps its links; linking it again would make it its own
    // predecessor.
    if (note != last)
    {
        slot.prev = (int8_t) last;
        slot.next = -1;
        if (last >= 0)
            slots[(size_t) last].next = (int8_t) note;
    }

    slot.velocity = (int8_t) velocity;
    slot.aftertouch = (int8_t) aftertouch;

    // The empty values 128 and -1 let the first note set both: adding 60 gives min (128, 60) and
    // max (-1, 60).
    lowest = juce::jmin (lowest, note);
    highest = juce::jmax (highest, note);
    if (first < 0)
        first = note;
    last = note;

    noteAdded (note, velocity, aftertouch);
}

int KeyboardDescriptor::heldAbove (int note) const noexcept
{
    for (int n = note + 1; n < 128; ++n)
        if (! slots[(size_t) n].isEmpty())
            return n;
    return -1;
}

int KeyboardDescriptor::heldBelow (int note) const noexcept
{
    for (int n = note - 1; n >= 0; --n)
        if (! slots[(size_t) n].isEmpty())
            return n;
    return -1;
}

void KeyboardDescriptor::removeNote (int note)
{
    if (! isNoteHeld (note))
        return;

    unlink (note);
    slots[(size_t) note] = Slot {};
    --count;

    if (count == 0)
    {
        lowest = 128;
        highest = -1;
    }
    else
    {
        // With one note left, the other extreme is that note and no scan is needed. From 60, 64,
        // 67, removing 60 scans up to 64.
        if (note == lowest)
            lowest = count == 1 ? highest : heldAbove (note);
        if (note == highest)
            highest = count == 1 ? lowest : heldBelow (note);
    }

    noteRemoved (note);
}

void KeyboardDescriptor::clear()
{
    slots.fill (Slot {});
    count = 0;
    lowest = 128;
    highest = first = last = -1;

    notesCleared();
}

void KeyboardDescriptor::clearAll()
{
    clear();
    mirrorCleared();
}

void KeyboardDescriptor::copyFrom (const KeyboardDescriptor& other)
{
    // clear() runs before the walk, so other must be a different object.
    clear();
    for (int n = other.first; n >= 0; n = other.slots[(size_t) n].next)
        addNote (n, other.slots[(size_t) n].velocity, 0);
    order = other.order;
}

bool KeyboardDescriptor::fill (int n, int& note, int& velocity, int& aftertouch) const noexcept
{
    note = n;
    velocity = slots[(size_t) n].velocity;
    aftertouch = slots[(size_t) n].aftertouch;
    return true;
}

bool KeyboardDescriptor::getFirstNote (int& note, int& velocity, int& aftertouch) const
{
    if (count == 0)
        return false;
    return fill (order == pitchOrder ? lowest : first, note, velocity, aftertouch);
}

bool KeyboardDescriptor::getLastNote (int& note, int& velocity, int& aftertouch) const
{
    if (count == 0)
        return false;
    return fill (order == pitchOrder ? highest : last, note, velocity, aftertouch);
}

bool KeyboardDescriptor::getNextNote (int current, int& note, int& velocity, int& aftertouch) const
{
    if (count == 0)
        return false;

    if (order == pitchOrder)
    {
        // At the end the highest note is filled in but the result is false: with 60 and 64 held,
        // 64 gives 64 and false, while 61, not held, gives 64 and true.
        if (current >= highest)
            return ! fill (highest, note, velocity, aftertouch);
        return fill (heldAbove (juce::jmax (-1, current)), note, velocity, aftertouch);
    }

    // Here current must be held: an empty slot has next -1 and counts as the end.
    const int next = (current >= 0 && current < 128) ? slots[(size_t) current].next : -1;
    if (next < 0)
        return ! fill (last, note, velocity, aftertouch);
    return fill (next, note, velocity, aftertouch);
}

bool KeyboardDescriptor::getPreviousNote (int current, int& note, int& velocity, int& aftertouch) const
{
    if (count == 0)
        return false;

    if (order == pitchOrder)
    {
        if (current <= lowest)
            return ! fill (lowest, note, velocity, aftertouch);
        return fill (heldBelow (juce::jmin (128, current)), note, velocity, aftertouch);
    }

    const int prev = (current >= 0 && current < 128) ? slots[(size_t) current].prev : -1;
    if (prev < 0)
        return ! fill (first, note, velocity, aftertouch);
    return fill (prev, note, velocity, aftertouch);
}

bool KeyboardDescriptor::getFirstNoteExcept (int except, int& note, int& velocity, int& aftertouch) const
{
    if (count == 0)
        return false;

    const int start = order == pitchOrder ? lowest : first;
    // If except is the sole note, getNextNote fills it in and returns false.
    if (start == except)
        return getNextNote (start, note, velocity, aftertouch);
    return fill (start, note, velocity, aftertouch);
}

bool KeyboardDescriptor::pickRandomNote (EngineRandom& random, int& note, int& velocity, int& aftertouch) const
{
    if (count == 0)
        return false;

    const int r = random.next() & 32767;
    // Scales 15 random bits to 0 .. count - 1: with 3 notes, (32767 * 3) >> 15 is 2, so the walk
    // up from lowest stays on held slots.
    const int steps = (r * count) >> 15;

    int n = lowest;
    for (int i = 0; i < steps; ++i)
        n = heldAbove (n);
    return fill (n, note, velocity, aftertouch);
}

int KeyboardDescriptor::getVelocity (int note) const noexcept
{
    return (note >= 0 && note < 128) ? slots[(size_t) note].velocity : 0;
}

bool KeyboardDescriptor::isNoteHeld (int note) const noexcept
{
    return note >= 0 && note < 128 && ! slots[(size_t) note].isEmpty();
}

void KeyboardDescriptor::setAftertouch (int note, int value) noexcept
{
    if (isNoteHeld (note))
        slots[(size_t) note].aftertouch = (int8_t) juce::jlimit (0, 127, value);
}
