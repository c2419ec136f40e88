#include "GuiTestSupport.h"
#include "MessagePump.h"

#include "VK_Shared_Lib/GUI/EmbeddedKeyboardFocus.h"

#include <gtest/gtest.h>

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

// A click opens a label's field in an editor a host embeds. Inside a host's window the
// window system's focus comes and goes with the host, and when it comes back the
// framework hands the keyboard to the component that had it when it went: the field
// takes it back.
namespace
{
    struct Panel : juce::Component
    {
        Panel()
        {
            label.setEditable (true);
            label.setText ("440 Hz", juce::dontSendNotification);
            button.setWantsKeyboardFocus (true);
            addAndMakeVisible (label);
            addAndMakeVisible (button);
            label.setBounds (10, 10, 120, 30);
            button.setBounds (140, 10, 80, 30);
            setSize (240, 50);
        }

        juce::Label label;
        juce::TextButton button { "Button" };
    };

    // The window system's focus leaving the window and coming back, as the peer hears it.
    void windowLosesFocus (Panel& p) { p.getPeer()->handleFocusLoss(); }
    void windowRegainsFocus (Panel& p) { p.getPeer()->handleFocusGain(); }

    struct FocusCase
    {
        const char* what;
        void (*openAndMove) (Panel&, Mouse&);
    };

    const FocusCase focusCases[] = {
        { "the window's focus lost while a button had the keyboard, back after the click",
          [] (Panel& p, Mouse& mouse)
          {
              p.button.grabKeyboardFocus();
              windowLosesFocus (p);
              mouse.click (p.label);
              windowRegainsFocus (p);
          } },
        { "lost while the label had it, between the press and the release that opened its field",
          [] (Panel& p, Mouse& mouse)
          {
              const auto centre = p.label.getLocalBounds().toFloat().getCentre();
              mouse.down (p.label, centre);
              windowLosesFocus (p);
              mouse.up (p.label, centre);
              windowRegainsFocus (p);
          } },
    };
}

TEST (EmbeddedKeyboardFocus, AFieldJustOpenedTakesBackWhatTheFrameworkHandsOn)
{
    for (const auto& c : focusCases)
    {
        SCOPED_TRACE (c.what);
        Panel panel;
        varnek::gui::EmbeddedKeyboardFocus watcher (panel);
        ASSERT_TRUE (showOnDesktop (panel));
        ASSERT_TRUE (focusWindowOf (panel));
        Mouse mouse;

        c.openAndMove (panel, mouse);
        juce::Component::SafePointer<juce::TextEditor> field (panel.label.getCurrentTextEditor());
        ASSERT_NE (field, nullptr) << "the click opened the label's field";

        EXPECT_TRUE (pumpMessagesUntil ([&] { return field != nullptr && field->hasKeyboardFocus (false); }))
            << "the keys reach the field that is open";
    }
}
