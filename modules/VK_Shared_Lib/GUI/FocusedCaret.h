#pragma once

#include "HostWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnek::gui
{
    // A text field's caret that blinks only while its field has the keyboard.
    //
    // JUCE 7.0.5's caret starts a 380 ms timer the first time its field places it and
    // keeps it for as long as the field exists, focused or not: the editor's dozen
    // fields woke the message thread thirty times a second, also with the window
    // hidden. This one blinks on its own timer, started when its field is focused
    // and stopped when the field lets the keyboard go (the field places its caret
    // again on both), and rests while its window is hidden. Every look-and-feel of the product hands it out.
    class FocusedCaret : public juce::CaretComponent
    {
    public:
        explicit FocusedCaret (juce::Component* keyFocusOwner);

        void setCaretPosition (const juce::Rectangle<int>& characterArea) override;

        bool isBlinking() const noexcept { return blink.isRunning(); }

        static constexpr int blinkIntervalMs = 380;

    private:
        bool shouldShow() const;

        void blinkOnce();

        juce::Component* owner;
        ScreenTimer blink { owner != nullptr ? *owner : static_cast<juce::Component&> (*this), [this] { blinkOnce(); } };
    };
}
