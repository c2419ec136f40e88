#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>

class EngineRandom;

// A set of held MIDI notes with velocity and aftertouch, kept in pitch order and in
// the order of adding at once. One instance, owned by the parameter tree, is the
// chord memory: it mirrors its notes into a "chords" tree that is saved with the
// host state and with patches.
class KeyboardDescriptor
{
public:
    KeyboardDescriptor();
    explicit KeyboardDescriptor (juce::UndoManager* undoManager);

    // A working copy for the audio thread: it never touches its tree, so adding and
    // removing notes allocates nothing.
    struct WithoutTree {};
    explicit KeyboardDescriptor (WithoutTree) noexcept;
    virtual ~KeyboardDescriptor() = default;

    static constexpr int pitchOrder = 1;

    // Notes outside 0..127 are ignored; velocity and aftertouch are clamped to 0..127.
    void addNote (int note, int velocity, int aftertouch);
    void removeNote (int note);
    void clear();

    // Re-adds every child of the tree (used to rebuild the slots of the chord memory).
    // Children whose note lies outside 0..127 (a damaged file) are skipped.
    void restoreFromTree();

    // Takes other's notes in their order of adding (aftertouch 0) and its order mode.
    void copyFrom (const KeyboardDescriptor& other);

    juce::ValueTree& getTree() noexcept { return tree; }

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
    juce::UndoManager* undoManager = nullptr;
    std::array<Slot, 128> slots {};
    int lowest = 128, highest = -1, first = -1, last = -1;
    int order = 0;
    bool mirrorsTree = true;
    juce::ValueTree tree { "chords" };
};
