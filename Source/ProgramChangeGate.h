#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// Holds back the MIDI that follows a program change while the patch it asks for is
// loaded on the message thread, so that a note played after the change neither
// sounds with the patch before nor is cut when the load releases what sounds.
//
// In real time the held events wait at most maxWaitSeconds of audio; after that
// they play with whatever patch is in by then (a message thread that is stalled
// must not silence the instrument). They are then played at the start of the block
// in which they are let go, in the order they came.
//
// Audio thread only. Nothing here allocates: the events are kept in a fixed store,
// and the buffers it fills are sized in prepare().
class ProgramChangeGate
{
public:
    // The longest that events wait for a patch load, in seconds of audio.
    static constexpr double maxWaitSeconds = 0.5;

    // Events kept while waiting; a store that fills up lets everything go at once.
    static constexpr int capacity = 1024;

    // Not on the audio thread: sizes the buffers for `blockSize`-sample blocks and
    // drops whatever was held.
    void prepare (double sampleRate, int blockSize);

    bool isHolding() const noexcept { return holding; }

    // Moves the events of `midi` that come after the one at `index` (in the
    // buffer's order), and those on its sample, into `later`, their positions made
    // relative to that event's, and returns that event's sample position. `midi`
    // keeps the events before it and the event itself.
    int split (juce::MidiBuffer& midi, int index, juce::MidiBuffer& later) noexcept;

    // Starts (or goes on) holding: every event of `midi` but program changes (taken
    // when they arrive) is kept, and `midi` is emptied. Returns false, taking
    // nothing, when the store has no room for them.
    bool hold (juce::MidiBuffer& midi) noexcept;

    // Counts a block of waiting; true once the wait has run out.
    bool waitHasRunOut (int numSamples) noexcept;

    // Stops holding: the held events, at sample 0, then those of `midi`, in order,
    // into `out` (cleared first).
    void release (const juce::MidiBuffer& midi, juce::MidiBuffer& out) noexcept;

private:
    struct HeldEvent
    {
        std::array<uint8_t, 3> bytes {};
        int size = 0;
    };

    std::array<HeldEvent, capacity> store {};
    int numHeld = 0;
    bool holding = false;
    int waitedSamples = 0;
    int maxWaitSamples = 24000;
    juce::MidiBuffer scratch;
};
