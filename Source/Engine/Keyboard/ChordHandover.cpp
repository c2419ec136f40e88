#include "ChordHandover.h"

void ChordSnapshot::readFrom (KeyboardDescriptor& descriptor) noexcept
{
    order = descriptor.getOrder();
    count = 0;

    // Walk in the order of adding, whatever the descriptor's own order mode.
    descriptor.setOrder (0);
    int note = 0, velocity = 0, aftertouch = 0;
    for (bool found = descriptor.getFirstNote (note, velocity, aftertouch);
         found && count < (int) notes.size();
         found = descriptor.getNextNote (note, note, velocity, aftertouch))
    {
        notes[(size_t) count++] = { (int8_t) note, (int8_t) velocity, (int8_t) aftertouch };
    }
    descriptor.setOrder (order);
}

void ChordSnapshot::writeTo (KeyboardDescriptor& descriptor) const
{
    descriptor.clear();
    for (int i = 0; i < count; ++i)
    {
        const auto& n = notes[(size_t) i];
        descriptor.addNote (n.note, n.velocity, n.aftertouch);
    }
    descriptor.setOrder (order);
}

bool ChordSnapshot::sameChordAs (const ChordSnapshot& other) const noexcept
{
    if (count != other.count || order != other.order)
        return false;

    for (int i = 0; i < count; ++i)
    {
        const auto& a = notes[(size_t) i];
        const auto& b = other.notes[(size_t) i];
        if (a.note != b.note || a.velocity != b.velocity || a.aftertouch != b.aftertouch)
            return false;
    }
    return true;
}

//==============================================================================
ChordHandover::ChordHandover (KeyboardDescriptor& memory, int pollIntervalMs)
    : chordMemory (memory), fastPollMs (pollIntervalMs)
{
    publishStoredChord();
    if (pollIntervalMs > 0)
        startTimer (pollIntervalMs);
}

ChordHandover::~ChordHandover()
{
    stopTimer();
}

void ChordHandover::publishStoredChord()
{
    const juce::ScopedLock sl (messageSideLock);

    auto& snapshot = storedChords.writeSlot();
    snapshot.readFrom (chordMemory);
    snapshot.generation = ++publishedGeneration;
    storedChords.publish();
}

bool ChordHandover::applyCapturedChord()
{
    const juce::ScopedLock sl (messageSideLock);

    if (! capturedChords.take())
        return false;

    const auto& captured = capturedChords.readSlot();

    // Captured before the audio thread took the newest stored chord: that chord
    // replaces it on the audio thread, so the chord memory keeps it too.
    if (captured.generation != publishedGeneration)
        return false;

    ChordSnapshot current;
    current.readFrom (chordMemory);
    if (current.sameChordAs (captured))
        return false;

    // What mirrors the chord memory must not keep notes of the previous chord.
    chordMemory.clearAll();
    captured.writeTo (chordMemory);
    return true;
}

void ChordHandover::timerCallback()
{
    // At the given interval while chords arrive, slowing to twice a second while
    // none do: an idle instance does not keep its message thread awake.
    const bool captured = capturedChords.hasNew();
    applyCapturedChord();

    const int interval = captured ? fastPollMs : juce::jmin (juce::jmax (fastPollMs, idlePollMs), getTimerInterval() * 2);
    if (interval != getTimerInterval())
        startTimer (interval);
}

//==============================================================================
const ChordSnapshot* ChordHandover::takeStoredChord() noexcept
{
    if (! storedChords.take())
        return nullptr;

    const auto& snapshot = storedChords.readSlot();
    takenGeneration = snapshot.generation;
    return &snapshot;
}

void ChordHandover::postCapturedChord (KeyboardDescriptor& workingCopy) noexcept
{
    auto& snapshot = capturedChords.writeSlot();
    snapshot.readFrom (workingCopy);
    snapshot.generation = takenGeneration;
    capturedChords.publish();
}
