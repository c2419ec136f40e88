#pragma once

#include "VK_Shared_Lib/Midi/MidiKeyboardState.h"
#include "HostWindow.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

namespace varnek::gui
{
    // An on-screen keyboard on the instrument's own keyboard state: the mouse and the
    // computer keyboard ("awsedftgyhujkolp;" from C of octave 6) play notes through
    // the state's noteOn and noteOff on the component's MIDI channel (1 at first),
    // and every note the state holds is drawn down, whoever played it: the mouse, the
    // host's MIDI or the arpeggiator. The state only marks the keyboard for a check
    // (from any thread); a timer on the message thread compares the drawn keys with
    // the state and repaints the ones that changed.
    //
    // The background is opaque black; the look-and-feel's colours under the framework
    // keyboard's colour identifiers draw the keys, the top shadow and the separator.
    class MidiKeyboardComponent : public juce::KeyboardComponentBase,
                                  public varnek::MidiKeyboardState::Listener
    {
    public:
        MidiKeyboardComponent (varnek::MidiKeyboardState& state, Orientation orientation);
        ~MidiKeyboardComponent() override;

        // The framework keyboard's colour identifiers, so a look-and-feel colours both.
        enum ColourIds
        {
            whiteNoteColourId = 0x1005000,
            blackNoteColourId = 0x1005001,
            keySeparatorLineColourId = 0x1005002,
            mouseOverKeyOverlayColourId = 0x1005003,
            keyDownOverlayColourId = 0x1005004,
            textLabelColourId = 0x1005005,
            shadowColourId = 0x1005006
        };

        void setVelocity (float velocity, bool useMousePosition);
        void setMidiChannel (int channel);                       // 1..16
        int getMidiChannel() const noexcept { return midiChannel; }
        void setMidiChannelsToDisplay (int channelMask);         // bit n = channel n + 1
        int getMidiChannelsToDisplay() const noexcept { return channelMask; }

        void clearKeyMappings();
        void setKeyPressForNote (const juce::KeyPress& key, int semitoneOffset);
        void removeKeyPressForNote (int semitoneOffset);
        void setKeyPressBaseOctave (int octave);

        // Checks the state now instead of at the next timer tick.
        void refreshFromState();

        static constexpr int refreshIntervalMs = 50;

        //==============================================================================
        void drawKeyboardBackground (juce::Graphics&, juce::Rectangle<float> area) override;
        void drawWhiteKey (int note, juce::Graphics&, juce::Rectangle<float> area) override;
        void drawBlackKey (int note, juce::Graphics&, juce::Rectangle<float> area) override;

        virtual void drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                                    juce::Colour lineColour, juce::Colour textColour);
        virtual void drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                                    juce::Colour fillColour);
        virtual juce::String getWhiteNoteText (int note);

        void mouseMove (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        bool keyStateChanged (bool isKeyDown) override;
        bool keyPressed (const juce::KeyPress&) override;
        void focusLost (FocusChangeType) override;
        void colourChanged() override;

        void handleNoteOn (varnek::MidiKeyboardState*, int channel, int note, float velocity) override;
        void handleNoteOff (varnek::MidiKeyboardState*, int channel, int note, float velocity) override;

        // Whether the key is drawn down now (the state as of the last check).
        bool isNoteDrawnDown (int note) const;

    protected:
        varnek::MidiKeyboardState& state;

    private:
        void updateNoteUnderMouse (const juce::MouseEvent&, bool isDown);
        void updateNoteUnderMouse (juce::Point<float>, bool isDown, int finger);
        void repaintNote (int note);
        void releaseEverything();

        int midiChannel = 1, channelMask = 0xffff;
        float velocity = 1.0f;
        bool useMousePositionForVelocity = true;
        int keyMappingOctave = 6;

        std::atomic<bool> shouldCheckState { false };
        // Looks at the state while the keyboard is on the screen.
        ScreenTimer refreshTimer { *this, [this] { if (shouldCheckState.exchange (false)) refreshFromState(); } };
        juce::BigInteger keysPressed, keysDrawnDown;
        juce::Array<int> mouseOverNotes, mouseDownNotes;
        juce::Array<juce::KeyPress> keyPresses;
        juce::Array<int> keyPressNotes;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyboardComponent)
    };

    // The keyboard drawn from four bitmaps: a white key and a black key, each at rest
    // and pressed. Each key's image fills (x + 1, y, w - 1, h) of its area, so a pixel
    // of black separates neighbours, and a 2-pixel black bar closes the last key. The
    // key width follows the component: a twenty-second of its width.
    class Image_Keyboard : public MidiKeyboardComponent
    {
    public:
        Image_Keyboard (varnek::MidiKeyboardState& state, Orientation orientation, juce::Image whiteUp,
                        juce::Image whiteDown, juce::Image blackUp, juce::Image blackDown);
        ~Image_Keyboard() override;

        void resized() override;
        void drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                            juce::Colour lineColour, juce::Colour textColour) override;
        void drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                            juce::Colour fillColour) override;

    protected:
        juce::Image whiteUp, whiteDown, blackUp, blackDown;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Image_Keyboard)
    };
}
