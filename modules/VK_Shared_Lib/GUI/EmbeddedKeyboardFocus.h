#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnek::gui
{
    // Keeps the keyboard with the text field a user clicked in a plug-in editor that
    // a host embeds in its own window, so what is typed reaches the field.
    //
    // Inside a host's window the window system's input focus comes and goes with the
    // host (jalv's toolkit, Ardour's keyboard button take it back). JUCE 7.0.5
    // remembers the component that had the keyboard when the window lost the focus,
    // and gives it back when the focus returns, whatever took the keyboard meanwhile.
    // A click on a field asks for the focus and hands the field the keyboard at once;
    // the window's focus-in arrives after that, and the keyboard went back to what had
    // it before (a button, a panel clicked earlier): the field stayed open and the
    // keys went elsewhere. In the Standalone the window keeps its focus and nothing
    // comes back. When, shortly after a click on a text field (a text editor, or the
    // editor a label opens on a click), the keyboard moves from it to another
    // component of the editor that is no text field, or to the label that opened it,
    // the field takes it back.
    class EmbeddedKeyboardFocus : private juce::MouseListener,
                                  private juce::FocusChangeListener
    {
    public:
        explicit EmbeddedKeyboardFocus (juce::Component& editor);
        ~EmbeddedKeyboardFocus() override;

        // The text field a click on the component types into: the component when it
        // is a text editor, the editor a label has open; null for anything else.
        static juce::Component* textFieldOf (juce::Component&);

        // How long after the click a returning focus is taken for the framework's.
        static constexpr juce::uint32 restoreWindowMs = 2000;

    private:
        void mouseDown (const juce::MouseEvent& e) override { noteClick (e); }
        void mouseUp (const juce::MouseEvent& e) override { noteClick (e); }
        void noteClick (const juce::MouseEvent&);
        void globalFocusChanged (juce::Component* focused) override;

        juce::Component& editor;
        juce::Component::SafePointer<juce::Component> clickedField;
        juce::uint32 clickedAtMs = 0;

        JUCE_DECLARE_NON_COPYABLE (EmbeddedKeyboardFocus)
    };
}
