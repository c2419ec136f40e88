/*
 * Tracks which keys are held on which channels, as one bit mask per key with bit channel - 1 for
 * each channel. noteOn and noteOff change the state, tell the listeners and queue a MIDI event
 * stamped in milliseconds. processNextMidiBuffer applies the incoming events to the same state,
 * then can merge the queued ones into the block. One re-entrant lock guards the queue, while the
 * masks are atomic so that queries need no lock.
 */
#include "MidiKeyboardState.h"

namespace varnek
{
    MidiKeyboardState::MidiKeyboardState()
    {
        for (auto& state : noteStates)
            state.store (0);
    }

    bool MidiKeyboardState::isNoteOn (int channel, int key) const noexcept
    {
        return isValid (channel, key) && (noteStates[(size_t) key].load() & (1u << (channel - 1))) != 0;
    }

    bool MidiKeyboardState::isNoteOnForChannels (int channelMask, int key) const noexcept
    {
        // A mask of 5 asks whether the key is held on channel 1 or channel 3.
        return key >= 0 && key < 128 && (noteStates[(size_t) key].load() & (unsigned) channelMask) != 0;
    }

    void MidiKeyboardState::noteOn (int channel, int key, float velocity)
    {
        if (key < 0 || key > 127)
            return;

        const juce::ScopedLock sl (lock);
        const auto now = (int) getMillisecondCounter();
        // Scales 0..1 to the MIDI range: 0.25 gives 31.75, rounded to 32.
        const auto velocity7 = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f));
        eventsToAdd.addEvent (juce::MidiMessage::noteOn (juce::jlimit (1, 16, channel), key, velocity7), now);
        // Drops events older than the time window, so the queue does not keep growing when no
        // buffer is being processed.
        eventsToAdd.clear (0, now - maxQueuedMilliseconds);
        noteOnInternal (channel, key, velocity);
    }

    void MidiKeyboardState::noteOff (int channel, int key, float velocity)
    {
        const juce::ScopedLock sl (lock);
        // A key that is not held queues no note-off and calls no listener.
        if (! isNoteOn (channel, key))
            return;

        const auto now = (int) getMillisecondCounter();
        eventsToAdd.addEvent (juce::MidiMessage::noteOff (channel, key), now);
        eventsToAdd.clear (0, now - maxQueuedMilliseconds);
        noteOffInternal (channel, key, velocity);
    }

    void MidiKeyboardState::noteOnInternal (int channel, int key, float velocity)
    {
        // A repeated note-on for a held key does not reach the listeners again, though noteOn has
        // already queued its event.
        if (! isValid (channel, key) || isNoteOn (channel, key))
            return;

        // Set before the listeners are called, so one that queries the key sees it held. Other
        // channels' bits stay as they are.
        noteStates[(size_t) key].fetch_or ((uint16_t) (1u << (channel - 1)));
        listeners.call ([this, channel, key, velocity] (Listener& l) { l.handleNoteOn (this, channel, key, velocity); });
    }

    void MidiKeyboardState::noteOffInternal (int channel, int key, float velocity)
    {
        if (! isNoteOn (channel, key))
            return;

        noteStates[(size_t) key].fetch_and ((uint16_t) ~(1u << (channel - 1)));
        listeners.call ([this, channel, key, velocity] (Listener& l) { l.handleNoteOff (this, channel, key, velocity); });
    }

    void MidiKeyboardState::allNotesOff (int channel)
    {
        // noteOff takes this lock again for each key, which works because a juce::CriticalSection
        // is re-entrant.
        const juce::ScopedLock sl (lock);
        for (int c = 1; c <= 16; ++c)
            if (channel == 0 || channel == c)
                for (int key = 0; key < 128; ++key)
                    noteOff (c, key, 0.0f);
    }

    void MidiKeyboardState::processNextMidiEvent (const juce::MidiMessage& message)
    {
        // JUCE reports a note-on with velocity 0 as a note-off, so it takes the second branch.
        if (message.isNoteOn())
            noteOnInternal (message.getChannel(), message.getNoteNumber(), message.getFloatVelocity());
        else if (message.isNoteOff())
            noteOffInternal (message.getChannel(), message.getNoteNumber(), message.getFloatVelocity());
        else if (message.isAllNotesOff())
            for (int key = 0; key < 128; ++key)
                noteOffInternal (message.getChannel(), key, 0.0f);
    }

    void MidiKeyboardState::processNextMidiBuffer (juce::MidiBuffer& buffer, int startSample, int numSamples,
                                                   bool injectIndirectEvents)
    {
        const juce::ScopedLock sl (lock);

        // Runs before the queued events are merged, since noteOn and noteOff have already applied
        // those to the state.
        for (const auto metadata : buffer)
            processNextMidiEvent (metadata.getMessage());

        if (injectIndirectEvents && ! eventsToAdd.isEmpty() && numSamples > 0)
        {
            // Keep the spacing the notes were played with, scaled onto the block.
            const int first = eventsToAdd.getFirstEventTime();
            const int last = eventsToAdd.getLastEventTime();
            // The + 1 avoids dividing by zero for a single event. Events at 1000 and 1009 ms in a
            // block of 480 samples give a scale of 48 and positions 0 and 432.
            const double scale = numSamples / (double) (last + 1 - first);

            for (const auto metadata : eventsToAdd)
            {
                const int position = juce::jmax (0, juce::roundToInt ((metadata.samplePosition - first) * scale));
                // Rounding can reach the block's end, so the position is capped at its last
                // sample.
                buffer.addEvent (metadata.data, metadata.numBytes, startSample + juce::jmin (numSamples - 1, position));
            }
        }

        // Emptied even when nothing was injected, so old notes do not turn up in a later block.
        eventsToAdd.clear();
    }

    void MidiKeyboardState::addListener (Listener* listener)
    {
        // noteOn, noteOff and processNextMidiBuffer call the listeners under this lock, so another
        // thread cannot alter the list meanwhile.
        const juce::ScopedLock sl (lock);
        listeners.add (listener);
    }

    void MidiKeyboardState::removeListener (Listener* listener)
    {
        const juce::ScopedLock sl (lock);
        listeners.remove (listener);
    }
}
