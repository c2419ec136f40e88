#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace varnek::lyx
{
    // Plays a short note after each patch load while the browser's audition mode is
    // on, so browsing lets the user hear every patch. The note travels through the
    // processor's MIDI path like a key press: the audio block runs `keyboardState`
    // over its MIDI buffer with injection on, which merges the queued note-on and
    // note-off (MIDI channel 1) into the block.
    //
    // playAuditionNote, setAuditionModeActive and the timer run on the message
    // thread; the keyboard state's own lock guards its queue against the audio block.
    class AuditionProcessor : private juce::Timer
    {
    public:
        AuditionProcessor() = default;
        ~AuditionProcessor() override;

        // Note-off for a note still sounding, then a new note-on held for
        // getAuditionLength() milliseconds.
        void playAuditionNote();

        // Switching off ends a sounding note at once; no timed note-off follows.
        void setAuditionModeActive (bool shouldBeActive);
        bool isAuditionModeActive() const noexcept { return auditionModeActive.load(); }
        bool isNoteSounding() const noexcept { return noteSounding.load(); }

        virtual int getAuditionLength() const { return 1000; }

        juce::MidiKeyboardState keyboardState;

        // The audition note; the browser's audition-note control sets it.
        int noteNumber = 60;

        static constexpr int midiChannel = 1;
        static constexpr float velocity = 0.5f;

    private:
        void timerCallback() override;
        void sendNoteOff();

        std::atomic<bool> auditionModeActive { false };
        std::atomic<bool> noteSounding { false };

        // The note actually started, so a change of noteNumber while it sounds still
        // ends the right one.
        int soundingNote = 60;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuditionProcessor)
    };
}
