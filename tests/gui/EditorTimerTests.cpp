#include "GuiTestSupport.h"

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/GUI/FocusedCaret.h"
#include "VK_Shared_Lib/GUI/HostWindow.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

void installTolerantXErrorHandler();

// What an editor keeps awake. Ardour hides a plug-in's window rather than closing its
// editor: the host unmaps its own window, and the editor's stays mapped inside it,
// where the framework still takes it for showing. An editor that is not on the screen
// runs none of its timers; one that shows runs those that look for changes from other
// threads (the keyboard's notes, the value tips' queue, the window system's queued
// events) and a caret only while its field has the keyboard. Counted, not timed.
namespace
{
using Editor = Tarnovex3AudioProcessorEditor;
using EditorTimers = tvxtest::gui::DataRootTest;

// Carets in the editor: blinking ones, and any that is not the product's own (a text
// field whose look-and-feel hands out JUCE's, which never stops).
struct Carets
{
    int blinking = 0, foreign = 0;
};

Carets caretsIn (juce::Component& root)
{
    Carets carets;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* caret = dynamic_cast<juce::CaretComponent*> (&c))
        {
            if (auto* ours = dynamic_cast<varnek::gui::FocusedCaret*> (caret))
                carets.blinking += ours->isBlinking() ? 1 : 0;
            else
                ++carets.foreign;
        }
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (root);
    return carets;
}

std::vector<juce::TextEditor*> textFieldsIn (juce::Component& root)
{
    std::vector<juce::TextEditor*> fields;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (&c))
            fields.push_back (field);
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (root);
    return fields;
}
}

TEST_F (EditorTimers, AHiddenEditorRunsNoneAndAShownOneOnlyWhatLooksForChanges)
{
    juce::Desktop::getInstance();
    installTolerantXErrorHandler();

    Tarnovex3AudioProcessor processor;
    // With the browser open: its search and save fields are text fields.
    processor.getPerInstanceSettings().setProperty (varnek::IDs::isBrowserVisible, true, nullptr);
    std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);

    // A host's window, and the editor's window inside it, as the plug-in wrappers embed it.
    juce::Component hostWindow;
    hostWindow.setBounds (10, 10, editor->getWidth(), editor->getHeight());
    hostWindow.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    hostWindow.setVisible (true);
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return hostWindow.isShowing(); }));
    editor->setVisible (true);
    editor->addToDesktop (0, hostWindow.getPeer()->getNativeHandle());
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return editor->isShowing(); }));
    tvxtest::pumpMessagesFor (300);

    // Shown, nothing focused: the timers that look for changes, no blinking caret.
    const int shownTimers = varnek::gui::ScreenTimer::runningWithin (*editor);
    EXPECT_GE (shownTimers, 3) << "the keyboard's notes, the value tips' queue, the window system's queued events";
    EXPECT_LE (shownTimers, 5);
    EXPECT_EQ (caretsIn (*editor).blinking, 0) << "no caret blinks without a focused field";
    EXPECT_EQ (caretsIn (*editor).foreign, 0) << "every caret is the product's";

    // A focused field blinks its caret, and only while it has the keyboard.
    juce::TextEditor* field = nullptr;
    for (auto* f : textFieldsIn (*editor))
        if (f->isShowing() && f->isEnabled() && ! f->isReadOnly())
            field = f;
    ASSERT_NE (field, nullptr) << "a text field shows in the editor";
    field->grabKeyboardFocus();
    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return caretsIn (*editor).blinking == 1; })) << "the focused field's caret blinks";
    field->giveAwayKeyboardFocus();
    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return caretsIn (*editor).blinking == 0; })) << "and stops when the field lets the keyboard go";
    field->grabKeyboardFocus();
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return caretsIn (*editor).blinking == 1; }));

    // The host hides its window: the editor's stays mapped and "showing" to the
    // framework, and every timer rests, the focused field's caret too.
    hostWindow.setVisible (false);
    EXPECT_TRUE (editor->isShowing()) << "the framework cannot tell";
    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return varnek::gui::ScreenTimer::runningWithin (*editor) == 0; }))
        << varnek::gui::ScreenTimer::runningWithin (*editor) << " timers still run";
    EXPECT_EQ (caretsIn (*editor).blinking, 0);

    // Hidden, nothing of the product wakes the message thread: no timer of its own
    // (the look at whether the window shows again rides on the framework's display
    // tick). That tick is JUCE 7.0.5's own per-window timer, which runs whether the
    // window shows or not and which no public call stops; it is bounded here by the
    // display's rate (at most 100 a second).
    int displayTicks = 0;
    juce::VBlankAttachment countTicks (editor.get(), [&] { ++displayTicks; });
    const int wakeUpsWhenHidden = varnek::gui::ScreenTimer::wakeUps();
    const auto hiddenSince = juce::Time::getMillisecondCounter();
    tvxtest::pumpMessagesFor (1200);
    const auto hiddenFor = (int) (juce::Time::getMillisecondCounter() - hiddenSince);
    EXPECT_EQ (varnek::gui::ScreenTimer::wakeUps(), wakeUpsWhenHidden) << "the product's timers woke a hidden editor";
    EXPECT_LE (displayTicks, hiddenFor / 10 + 5) << "the framework's display tick, in " << hiddenFor << " ms";
    EXPECT_EQ (varnek::gui::ScreenTimer::runningWithin (*editor), 0);

    // Shown again, what looks for changes starts again (at the window's next paint, or
    // the shared look at parked timers).
    hostWindow.setVisible (true);
    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return varnek::gui::ScreenTimer::runningWithin (*editor) >= shownTimers; }))
        << varnek::gui::ScreenTimer::runningWithin (*editor) << " of " << shownTimers;

    // Closed as a user leaves it: the field lets go, the browser closes.
    field->giveAwayKeyboardFocus();
    processor.getPerInstanceSettings().setProperty (varnek::IDs::isBrowserVisible, false, nullptr);
    tvxtest::pumpMessagesFor (100);
    editor->removeFromDesktop();
    editor.reset();
    hostWindow.removeFromDesktop();
    tvxtest::pumpMessagesFor (100);
}
