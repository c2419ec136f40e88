/*
 * Shows and blinks a text caret, re-checking the field's focus at each placement and each tick, so
 * a tick without focus hides it and stops the timer.
 */
#include "FocusedCaret.h"

namespace varnek::gui
{
    FocusedCaret::FocusedCaret (juce::Component* keyFocusOwner)
        : juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner)
    {
    }

    void FocusedCaret::blinkOnce()
    {
        if (! shouldShow())
        {
            setVisible (false);
            blink.stop();
            return;
        }
        setVisible (! isVisible());
    }

    bool FocusedCaret::shouldShow() const
    {
        // A caret without an owner always shows; a focused field behind another modal component
        // does not.
        return owner == nullptr || (owner->hasKeyboardFocus (false) && ! owner->isCurrentlyBlockedByAnotherModalComponent());
    }

    void FocusedCaret::setCaretPosition (const juce::Rectangle<int>& characterArea)
    {
        // As JUCE's own caret: two pixels wide at the character, shown at once.
        setBounds (characterArea.withWidth (2));
        const bool show = shouldShow();
        setVisible (show);

        if (show)
            blink.start (blinkIntervalMs);
        else
            blink.stop();
    }
}
