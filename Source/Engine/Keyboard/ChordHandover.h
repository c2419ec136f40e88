#pragma once

#include "Core/KeyboardDescriptor.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>

// A chord as plain data: its notes in the order they were added, with velocity and
// aftertouch, and the order mode of the descriptor it came from. Copying one never
// allocates, so it can cross between the audio thread and the message thread.
struct ChordSnapshot
{
    struct Note
    {
        int8_t note = 0, velocity = 0, aftertouch = 0;
    };

    std::array<Note, 128> notes {};
    int count = 0;
    int order = 0;

    // For a chord handed to the audio thread: the publication it belongs to. For a
    // captured chord: the publication the audio thread had taken when it captured.
    uint32_t generation = 0;

    // Reads the descriptor in its order of adding (its order mode is switched for the
    // walk and restored, nothing else changes). Allocation-free for a plain
    // descriptor.
    void readFrom (KeyboardDescriptor& descriptor) noexcept;

    // Replaces the descriptor's notes. On a plain working copy this allocates
    // nothing; the chord memory also rewrites what mirrors it (its "chords" tree), so
    // only the message thread may do that.
    void writeTo (KeyboardDescriptor& descriptor) const;

    bool sameChordAs (const ChordSnapshot& other) const noexcept;
};

// Holds the newest value written by one thread for one other thread, without locks:
// a triple buffer. The writer fills writeSlot() and publishes it; the reader takes the
// newest published value, if any arrived since its last take, and reads readSlot().
// Values published in between are skipped: only the newest one matters here.
template <typename Value>
class LatestValueMailbox
{
public:
    Value& writeSlot() noexcept { return slots[(size_t) back]; }

    void publish() noexcept
    {
        back = middle.exchange (back | freshBit, std::memory_order_acq_rel) & indexMask;
    }

    // True when a value newer than the last taken one waits, without taking it.
    bool hasNew() const noexcept { return (middle.load (std::memory_order_acquire) & freshBit) != 0; }

    // True when a value newer than the last taken one was published.
    bool take() noexcept
    {
        if ((middle.load (std::memory_order_acquire) & freshBit) == 0)
            return false;
        front = middle.exchange (front, std::memory_order_acq_rel) & indexMask;
        return true;
    }

    const Value& readSlot() const noexcept { return slots[(size_t) front]; }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshBit = 4;

    std::array<Value, 3> slots {};
    std::atomic<int> middle { 1 };
    int back = 0;  // the writer's slot
    int front = 2; // the reader's slot
};

// Carries the chord memory between the threads, so that the audio thread never
// touches the parameter tree's chord-memory descriptor, its "chords" tree or the undo
// manager:
// - a stored chord (a loaded patch or state, a reset, the initial one) is read from
//   the chord memory off the audio thread and published; the keyboard handler takes
//   it whole at the start of a later render pass;
// - a chord captured on the audio thread is posted back; the message thread writes it
//   into the chord memory and its "chords" tree (a timer polls every 50 ms while
//   chords arrive, slowing to every 500 ms while none do).
//
// A capture made before the audio thread had taken the newest stored chord is
// dropped: the stored chord replaces it on the audio thread too, so both sides end
// with the same chord.
class ChordHandover : private juce::Timer
{
public:
    // chordMemory is the parameter tree's chord memory; it must outlive this. Its
    // current chord is published at once.
    explicit ChordHandover (KeyboardDescriptor& chordMemory, int pollIntervalMs = 50);
    ~ChordHandover() override;

    //==============================================================================
    // Message side: the message thread, or a thread that loads a patch or a state.
    // These calls take turns through a lock that the audio thread never takes.

    // Hands the chord memory's current chord to the audio thread. Call after the chord
    // memory was loaded (loadChords) or reset.
    void publishStoredChord();

    // Writes the newest captured chord into the chord memory and its "chords" tree.
    // Message thread only. Returns true when it changed the chord memory.
    bool applyCapturedChord();

    //==============================================================================
    // Audio side: the audio thread only; lock-free and allocation-free.

    // The stored chord published since the last call, or null.
    const ChordSnapshot* takeStoredChord() noexcept;

    // Posts the chord just captured into workingCopy.
    void postCapturedChord (KeyboardDescriptor& workingCopy) noexcept;

private:
    void timerCallback() override;

    KeyboardDescriptor& chordMemory;
    const int fastPollMs;
    static constexpr int idlePollMs = 500;

    juce::CriticalSection messageSideLock;
    uint32_t publishedGeneration = 0;             // under messageSideLock
    LatestValueMailbox<ChordSnapshot> storedChords;  // message side -> audio thread
    LatestValueMailbox<ChordSnapshot> capturedChords; // audio thread -> message thread

    uint32_t takenGeneration = 0; // audio thread only

    JUCE_DECLARE_NON_COPYABLE (ChordHandover)
};
