#include "EmbeddedKeyboardFocus.h"

namespace varnek::gui
{
    EmbeddedKeyboardFocus::EmbeddedKeyboardFocus (juce::Component& editorIn)
        : editor (editorIn)
    {
        editor.addMouseListener (this, true);
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }

    EmbeddedKeyboardFocus::~EmbeddedKeyboardFocus()
    {
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        editor.removeMouseListener (this);
    }

    juce::Component* EmbeddedKeyboardFocus::textFieldOf (juce::Component& c)
    {
        if (dynamic_cast<juce::TextEditor*> (&c) != nullptr)
            return &c;

        if (auto* label = dynamic_cast<juce::Label*> (&c))
            return label->getCurrentTextEditor();

        return nullptr;
    }

    void EmbeddedKeyboardFocus::noteClick (const juce::MouseEvent& e)
    {
        // Seen after the component's own handling: a label has opened its editor by
        // the release. A click on anything else ends the watch.
        clickedField = e.eventComponent != nullptr ? textFieldOf (*e.eventComponent) : nullptr;
        clickedAtMs = juce::Time::getMillisecondCounter();
    }

    void EmbeddedKeyboardFocus::globalFocusChanged (juce::Component* focused)
    {
        auto* field = clickedField.getComponent();
        if (field == nullptr || focused == field)
            return;

        // Only what the framework hands back: a component of this editor that takes
        // no text, or the label whose editor the field is (the label has the keyboard
        // between the press and the release that opens its editor, so a window focus
        // lost in between is given back to the label, and the keys would reach the
        // label while its field stays open). Focus leaving for the host, or moving on
        // to another field (the Tab key), stays where it went.
        clickedField = nullptr;
        const auto* focusedField = focused != nullptr ? textFieldOf (*focused) : nullptr;
        if (focused == nullptr || ! editor.isParentOf (focused) || (focusedField != nullptr && focusedField != field)
            || juce::Time::getMillisecondCounter() - clickedAtMs > restoreWindowMs || ! field->isShowing())
            return;

        field->grabKeyboardFocus();
    }
}
