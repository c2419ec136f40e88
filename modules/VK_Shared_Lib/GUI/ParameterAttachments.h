#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnek::gui
{
    // Binds a slider to one host parameter. Moving the slider changes the parameter
    // inside host gestures and undo transactions; a parameter change moves the slider
    // on the message thread, silently, so it never echoes back.
    //
    // Unlike the framework's own attachment:
    // - the slider's component name becomes the parameter identifier, which MIDI
    //   learning and macro assignment use to find the parameter;
    // - a change made outside a drag (double-click reset, keyboard, code) is written
    //   as one complete gesture with its own undo transaction;
    // - incoming values are not shown while the parameter is locked;
    // - the double-click reset has no single-click modifier, so Alt-click (one of the
    //   kit slider's modifier choices) does not reset;
    // - no text conversions are installed on the slider.
    //
    // Message thread only. The owner destroys the attachment before the slider.
    class SliderAttachment : private juce::Slider::Listener
    {
    public:
        SliderAttachment (juce::RangedAudioParameter* parameter, juce::Slider& slider, juce::UndoManager* undoManager);
        ~SliderAttachment() override;

        // The parameter's change, as a real value (called by the framework attachment).
        virtual void setValue (float newRealValue);

        // True when the parameter is one of ours and its lock flag is set.
        virtual bool isParameterLocked() const;

        // Moves the slider to the parameter's value even while locked, with an
        // asynchronous notification (which writes the same value back, so nothing
        // reaches the parameter).
        virtual void updateFromParameter();

        bool isDraggingNow() const noexcept { return isDragging; }

    protected:
        void sliderValueChanged (juce::Slider*) override;
        void sliderDragStarted (juce::Slider*) override;
        void sliderDragEnded (juce::Slider*) override;

        juce::Slider& slider;
        juce::ParameterAttachment attachment;
        juce::RangedAudioParameter* parameter = nullptr;
        juce::UndoManager* undoManager = nullptr;
        bool ignoreCallbacks = false;
        bool isDragging = false;
        int dragDepth = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderAttachment)
    };

    // Binds a toggle button to one host parameter: on at a normalised value of 0.5
    // or more. A click writes 1 or 0 as one complete gesture; parameter changes set
    // the toggle state without notification. Message thread only.
    class ButtonAttachment : private juce::Button::Listener
    {
    public:
        ButtonAttachment (juce::RangedAudioParameter* parameter, juce::Button& button, juce::UndoManager* undoManager);
        ~ButtonAttachment() override;

        virtual void setValue (float newRealValue);
        virtual bool isParameterLocked() const;

        // Sets the toggle state from the parameter even while locked, notifying
        // synchronously: a value other than exactly 0 or 1 is written back as 0 or 1.
        virtual void updateFromParameter();

    protected:
        void buttonClicked (juce::Button*) override;
        void buttonStateChanged (juce::Button*) override {}

        juce::Button& button;
        juce::ParameterAttachment attachment;
        juce::RangedAudioParameter* parameter = nullptr;
        juce::UndoManager* undoManager = nullptr;
        bool ignoreCallbacks = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonAttachment)
    };

    // True when the parameter carries our lock flag and it is set.
    bool isLockedParameter (const juce::RangedAudioParameter* parameter);

    // The slider range a slider attachment gives: the parameter's own law over its ends.
    juce::NormalisableRange<double> makeSliderRange (const juce::RangedAudioParameter& parameter);
}
