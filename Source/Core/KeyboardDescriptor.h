#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

class EngineRandom;

// A set of held MIDI notes with velocity and aftertouch, kept in pitch order and in
// the order of adding at once. Plain data: adding and removing notes allocates
// nothing, so the audio thread keeps its working copies in it. The chord memory
// that is saved with the host state and with patches is a subclass in the product
// layer that mirrors the notes into its saved form through the hooks below.
class KeyboardDescriptor
{
public:
    KeyboardDescriptor() noexcept = default;
    virtual ~KeyboardDescriptor() = default;

    static constexpr int pitchOrder = 1;

    // Notes outside 0..127 are ignored; velocity and aftertouch are clamped to 0..127.
    void addNote (int note, int velocity, int aftertouch);
    void removeNote (int note);
    void clear();

    // Empties the set and whatever mirrors it, outside any undo history: a chord
    // that replaces the stored one leaves nothing of the one before.
    void clearAll();

    // Takes other's notes in their order of adding (aftertouch 0) and its order mode.
    void copyFrom (const KeyboardDescriptor& other);

    // Each query fills note, velocity and aftertouch; all return false and leave the
    // outputs untouched when the set is empty.
    bool getFirstNote (int& note, int& velocity, int& aftertouch) const;
    bool getLastNote (int& note, int& velocity, int& aftertouch) const;
    bool getNextNote (int current, int& note, int& velocity, int& aftertouch) const;
    bool getPreviousNote (int current, int& note, int& velocity, int& aftertouch) const;
    bool getFirstNoteExcept (int except, int& note, int& velocity, int& aftertouch) const;
    bool pickRandomNote (EngineRandom& random, int& note, int& velocity, int& aftertouch) const;

    int getVelocity (int note) const noexcept;
    bool isNoteHeld (int note) const noexcept;
    void setAftertouch (int note, int value) noexcept;
    int getNumNotes() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }

    int getOrder() const noexcept { return order; }
    void setOrder (int newOrder) noexcept { order = newOrder; }

    int getLowest() const noexcept { return lowest; }
    int getHighest() const noexcept { return highest; }
    int getFirst() const noexcept { return first; }
    int getLast() const noexcept { return last; }

protected:
    // What a mirror hears: a note joined the set (also when it was there already,
    // moved to the end), a note left it, clear() ran, clearAll() ran after clear().
    virtual void noteAdded (int /*note*/, int /*velocity*/, int /*aftertouch*/) {}
    virtual void noteRemoved (int /*note*/) {}
    virtual void notesCleared() {}
    virtual void mirrorCleared() {}

private:
    struct Slot
    {
        int8_t velocity = -1, aftertouch = -1, prev = -1, next = -1;
        bool isEmpty() const noexcept { return velocity < 0; }
    };

    void unlink (int note) noexcept;
    bool fill (int n, int& note, int& velocity, int& aftertouch) const noexcept;
    int heldAbove (int note) const noexcept; // next held slot above, or -1
    int heldBelow (int note) const noexcept; // next held slot below, or -1

    int count = 0;
    std::array<Slot, 128> slots {};
    int lowest = 128, highest = -1, first = -1, last = -1;
    int order = 0;
};
