#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace varnek
{
    // Which keys are down on which MIDI channel. Runs over every block's MIDI before the
    // synth's MIDI pass, merging the notes played on the on-screen keyboard into the
    // host's stream at their times within the block, and tells listeners (the
    // on-screen keyboards) about note changes.
    //
    // Unlike the framework's keyboard state, a note-on for a key already down on that
    // channel (or a note-off for a key that is up) changes nothing and calls no one.
    class MidiKeyboardState
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener() = default;
            virtual void handleNoteOn (MidiKeyboardState* source, int channel, int key, float velocity) = 0;
            virtual void handleNoteOff (MidiKeyboardState* source, int channel, int key, float velocity) = 0;
        };

        MidiKeyboardState();
        virtual ~MidiKeyboardState() = default;

        // From the on-screen keyboard (message thread): queues the note for the next
        // block and updates the state. Channels are 1..16, velocity 0..1.
        virtual void noteOn (int channel, int key, float velocity);
        virtual void noteOff (int channel, int key, float velocity);

        // Updates the state from one message of the host's stream.
        virtual void processNextMidiEvent (const juce::MidiMessage& message);

        // Runs over a block's buffer (audio thread); with inject, the queued on-screen
        // notes are spread over the block in the spacing they were played with.
        virtual void processNextMidiBuffer (juce::MidiBuffer& buffer, int startSample, int numSamples,
                                            bool injectIndirectEvents);

        bool isNoteOn (int channel, int key) const noexcept;
        bool isNoteOnForChannels (int channelMask, int key) const noexcept;

        // Releases every key down on channel (1..16), or on all channels for 0.
        void allNotesOff (int channel);

        void addListener (Listener* listener);
        void removeListener (Listener* listener);
        int getNumListeners() const noexcept { return listeners.size(); }

        // How long queued on-screen notes wait for a block before they are dropped.
        static constexpr int maxQueuedMilliseconds = 500;

    protected:
        virtual void noteOnInternal (int channel, int key, float velocity);
        virtual void noteOffInternal (int channel, int key, float velocity);

        // The millisecond clock that stamps queued notes; tests replace it.
        virtual juce::uint32 getMillisecondCounter() const { return juce::Time::getMillisecondCounter(); }

    private:
        static bool isValid (int channel, int key) noexcept { return channel >= 1 && channel <= 16 && key >= 0 && key < 128; }

        juce::CriticalSection lock;
        std::array<std::atomic<uint16_t>, 128> noteStates;
        juce::MidiBuffer eventsToAdd;
        juce::ListenerList<Listener> listeners;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyboardState)
    };
}
