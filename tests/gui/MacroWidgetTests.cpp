/*
 * Exercises the macro mapping widgets against a real parameter tree: a listener that reports one
 * parameter's mapping, a handle dragged onto a knob, and a display that counts and lists a macro's
 * targets. MacroRig owns the processor, undo manager, macros and GUI state that the widgets share,
 * and HandleRig adds the handle and the knob. The tests put "Mapping" children into a macro's
 * tree, or let a drag create one, and then check what the widgets report. The drag and menu tests
 * show the rig on the desktop first, and pump messages where an effect arrives later.
 */
#include "GuiTestSupport.h"
#include "MessagePump.h"
#include "StandInProcessor.h"

#include "VK_Shared_Lib/GUI/KitSlider.h"
#include "VK_Shared_Lib/GUI/MacroWidgets.h"
#include "VK_Shared_Lib/Parameters/MacroProcessorParameter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // Despite its name this holds a number: the tests expect the one-based number of the pressed
    // macro, such as 3 for "macro3".
    const juce::Identifier coronas ("coronasAreVisible");

    // Four macros and a few targets, one of them with a name longer than a menu
    // line takes, in a window that can host drags.
    struct MacroRig : juce::Component, juce::DragAndDropContainer
    {
        MacroRig()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout layout;
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "FilterFreq", 1 }, "Filter Freq", 0.0f, 1.0f, 0.5f));
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Resonance", 1 }, "Resonance", 0.0f, 1.0f, 0.5f));
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "LongName", 1 },
                                                                     "Oscillator Two Wavetable Position Offset", 0.0f, 1.0f, 0.5f));
            for (int i = 0; i < 4; ++i)
            {
                // IDs count from one while the array counts from zero, so i = 2 creates "macro3"
                // and stores it in macros[2].
                auto m = std::make_unique<varnek::MacroProcessorParameter> (
                    "macro" + juce::String (i + 1), "Macro " + juce::String (i + 1), juce::NormalisableRange<float> (0.0f, 1.0f),
                    0.0f, &undo, "%", varnek::MacroProcessorParameter::percentText, varnek::MacroProcessorParameter::percentValue);
                // The raw pointer has to be taken before the move below, which leaves m empty.
                macros[(size_t) i] = m.get();
                layout.add (std::move (m));
            }
            state = std::make_unique<juce::AudioProcessorValueTreeState> (processor, &undo, "STATE", std::move (layout));
            // The macros go into the layout that the tree is built from, so they can be told about
            // the tree only once it exists.
            for (auto* m : macros)
                m->setParameterTree (state.get());

            setSize (500, 300);
        }

        // A mapping written straight into the tree, so amounts outside what the
        // macro's setter allows for the target's value are possible too.
        void map (int macro, const juce::String& id, double amount)
        {
            // The macro index counts from zero. Nothing looks for an existing mapping, so a second
            // call with the same id appends a second child. The null undo manager keeps these
            // edits out of the undo history.
            juce::ValueTree mapping ("Mapping");
            mapping.setProperty ("id", id, nullptr);
            mapping.setProperty ("amount", amount, nullptr);
            macros[(size_t) macro]->getMappings().appendChild (mapping, nullptr);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2929)); }

        // The tree refers to the processor and the undo manager, so both are declared before it;
        // members are destroyed in reverse order and the tree goes first.
        tvxtest::StandInProcessor processor;
        juce::UndoManager undo;
        // Not owned: the parameters belong to the processor once the tree has been built from the
        // layout.
        std::array<varnek::MacroProcessorParameter*, 4> macros {};
        std::unique_ptr<juce::AudioProcessorValueTreeState> state;
        // Widgets receive the address of this tree, so it must outlive them or they must be
        // detached first, as HandleRig does with its knob.
        juce::ValueTree guiState { "MacroGUIState" };
    };

    struct Report
    {
        // One call of the listener's callback. The thread is noted inside the callback, since it
        // can't be found out afterwards.
        float amount;
        bool assigned;
        bool onMessageThread;
    };

    TEST (MacroListener, ReportsAssignmentAndAmountOnTheMessageThread)
    {
        MacroRig rig;
        // A reference to the macro's own tree and not a second handle: the assignment near the end
        // of the test has to redirect the very object whose address the listener got.
        auto& tree = rig.macros[1]->getMappings();
        std::vector<Report> reports;

        // Declared after the vector that its callback writes to, so the listener is destroyed
        // before the vector.
        varnek::MacroListener listener;
        listener.parameterId = "FilterFreq";
        listener.callback = [&] (float amount, bool assigned)
        {
            reports.push_back ({ amount, assigned, juce::MessageManager::getInstance()->isThisTheMessageThread() });
        };

        // Attaching reports the current state at once, so the count is 1 before any edit: amount 0
        // and not assigned.
        listener.setMappingTree (&tree);
        ASSERT_EQ (reports.size(), 1u);
        EXPECT_EQ (reports.back().amount, 0.0f);
        EXPECT_FALSE (reports.back().assigned);

        // Another parameter's mapping says nothing about this one.
        rig.map (1, "Resonance", 0.7);
        EXPECT_EQ (reports.size(), 1u);

        // Appending the child with its amount already set gives exactly one report, taking the
        // count from 1 to 2.
        rig.map (1, "FilterFreq", 0.25);
        ASSERT_EQ (reports.size(), 2u);
        EXPECT_FLOAT_EQ (reports.back().amount, 0.25f);
        EXPECT_TRUE (reports.back().assigned);

        // Editing the amount of an existing mapping is a property change and not a new child, and
        // it must report as well, including negative amounts.
        tree.getChildWithProperty ("id", "FilterFreq").setProperty ("amount", -0.5, nullptr);
        ASSERT_EQ (reports.size(), 3u);
        EXPECT_FLOAT_EQ (reports.back().amount, -0.5f);
        EXPECT_TRUE (reports.back().assigned);

        // An edit on another thread arrives later, on the message thread.
        std::thread other ([&] { tree.getChildWithProperty ("id", "FilterFreq").setProperty ("amount", 0.125, nullptr); });
        other.join();
        // The join guarantees that the edit is done, but no messages have run since, so the count
        // must still be 3. A callback made directly on the other thread would have raised it to 4.
        EXPECT_EQ (reports.size(), 3u);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return reports.size() == 4; }));
        EXPECT_FLOAT_EQ (reports.back().amount, 0.125f);
        EXPECT_TRUE (reports.back().onMessageThread);

        // Removal falls back to the state of an unmapped parameter. Only the last report is
        // checked, not how many the removal causes.
        rig.macros[1]->removeMapping ("FilterFreq");
        EXPECT_EQ (reports.back().amount, 0.0f);
        EXPECT_FALSE (reports.back().assigned);

        // A tree that arrives with the mapping already in it (a patch load).
        juce::ValueTree loaded ("macro2");
        loaded.appendChild (juce::ValueTree ("Mapping", { { "id", "FilterFreq" }, { "amount", 0.75 } }), nullptr);
        // Assigning through the reference redirects the tree to other data. JUCE announces that as
        // a redirection and not as an added child, so the listener has to look the mapping up
        // again by itself.
        tree = loaded;
        EXPECT_FLOAT_EQ (reports.back().amount, 0.75f);
        EXPECT_TRUE (reports.back().assigned);

        // Covers the whole run, including the edit that was made on the other thread.
        for (const auto& r : reports)
            EXPECT_TRUE (r.onMessageThread);
    }

    //==============================================================================
    struct HandleRig : MacroRig
    {
        HandleRig()
        {
            // The ID and the number have to name the same macro: "macro3" and 3 both stand for
            // macros[2] of the rig.
            handle.macroId = "macro3";
            handle.macroNumber = 3;
            handle.guiState = &guiState;
            handle.setBounds (20, 20, 40, 40);
            addAndMakeVisible (handle);

            // The knob's name is the parameter ID under which the drag test later looks for the
            // mapping.
            knob.setName ("FilterFreq");
            knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob.setBounds (300, 100, 100, 100);
            knob.setValueTreeState (state.get());
            knob.setMacroGUIState (&guiState);
            addAndMakeVisible (knob);
        }

        // The GUI state lives in the base class and is still alive at this point, so the knob lets
        // go of it while both exist.
        ~HandleRig() override { knob.setMacroGUIState (nullptr); }

        // From the handle's centre to the knob's, in the handle's coordinates (the
        // handle keeps the mouse while the button is down).
        void dragHandleToKnob (Mouse& mouse)
        {
            // With the bounds set above, the path runs from (20, 20) to (330, 130): the knob's
            // centre is at (350, 150) in the rig, and the handle's corner at (20, 20).
            const auto from = handle.getLocalBounds().toFloat().getCentre();
            const auto to = handle.getLocalPoint (&knob, knob.getLocalBounds().toFloat().getCentre());
            mouse.down (handle, from);
            for (int i = 1; i <= 10; ++i)
            {
                // Ten equal steps of (31, 11), so the pointer travels as in a real drag instead of
                // jumping onto the knob.
                mouse.drag (handle, from + (to - from) * ((float) i / 10.0f));
                // The description exists only while a drag runs, so it is saved halfway, at (175,
                // 75), for the test to check after the drop.
                if (i == 5)
                    draggedDescription = getCurrentDragDescription().toString();
            }
            // Gives work posted by the moves a chance to run before the button is released, and
            // the same again after the release.
            pumpMessagesFor (50);
            mouse.up (handle, to);
            pumpMessagesFor (50);
        }

        varnek::gui::MacroDraggable handle;
        varnek::gui::Slider knob;
        juce::String draggedDescription;
    };

    TEST (MacroDraggable, DragsItsMacroOntoAKnobAndShowsItsCoronasOnPress)
    {
        HandleRig rig;
        ASSERT_TRUE (showOnDesktop (rig));
        Mouse mouse;

        // The number must be in the GUI state after the press alone, before any movement.
        mouse.down (rig.handle, { 5.0f, 5.0f });
        EXPECT_EQ ((int) rig.guiState.getProperty (coronas), 3);
        mouse.up (rig.handle, { 5.0f, 5.0f });
        EXPECT_FALSE (rig.isDragAndDropActive()) << "a press alone starts no drag";

        rig.dragHandleToKnob (mouse);
        EXPECT_EQ (rig.draggedDescription, "macro3");
        // Indices from zero again: macros[2] and isMacroAssigned (2) both mean "macro3", while the
        // property above held 3.
        EXPECT_TRUE (rig.macros[2]->getMapping ("FilterFreq").isValid());
        EXPECT_TRUE (rig.knob.isMacroAssigned (2));
        // Polled, because the drag can stay active for a while after the button is released.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! rig.isDragAndDropActive(); }));

        rig.removeFromDesktop();
    }

    TEST (MacroDraggable, DoesNothingWhileAnotherDragRuns)
    {
        HandleRig rig;
        ASSERT_TRUE (showOnDesktop (rig));
        juce::Component other;
        other.setBounds (100, 200, 40, 40);
        rig.addAndMakeVisible (other);

        // Another drag, started from a press on another component...
        Mouse mouse;
        mouse.down (other, { 20.0f, 20.0f });
        mouse.drag (other, { 25.0f, 25.0f });
        // JUCE expects a drag to start while a mouse button is held, so the press and the move
        // come first.
        rig.startDragging ("something else", &other);
        ASSERT_TRUE (rig.isDragAndDropActive());

        // ...and the handle sees a drag meanwhile (a second pointer).
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        // Built by hand and given straight to the handle, because the simulated mouse is held by
        // the other component. It describes a pointer 5 pixels right of and below its press at
        // (20, 20).
        const juce::MouseEvent drag (source, { 25.0f, 25.0f }, juce::ModifierKeys::leftButtonModifier,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                     juce::MouseInputSource::defaultTiltY, &rig.handle, &rig.handle, now, { 20.0f, 20.0f },
                                     now, 1, false);
        rig.handle.mouseDrag (drag);
        // The description would read "macro3" if the handle had replaced the running drag with its
        // own.
        EXPECT_EQ (rig.getCurrentDragDescription().toString(), "something else");

        mouse.up (other, { 25.0f, 25.0f });
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! rig.isDragAndDropActive(); }));
        // The release was over the other component and not over the knob, so neither drag may have
        // left a mapping behind.
        EXPECT_FALSE (rig.macros[2]->getMapping ("FilterFreq").isValid());
        rig.removeFromDesktop();
    }

    //==============================================================================
    // The menu's lines: each sub-menu's title, and the plain items by text.
    std::vector<juce::String> menuLines (const juce::PopupMenu& menu)
    {
        std::vector<juce::String> lines;
        // Doesn't descend: a sub-menu gives one line, its title, and its own items are left out.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            lines.push_back (item.isSeparator ? juce::String ("---") : item.text);
        }
        return lines;
    }

    // The action of the menu item with the given text: in a sub-menu titled
    // `title`, or at the top level when the title is empty.
    std::function<void()> findAction (const juce::PopupMenu& menu, const juce::String& title, const juce::String& text)
    {
        // A title is looked up first, and the search then goes on inside that sub-menu with an
        // empty title, so it compares texts there. With "Resonance (99%)" and "Remove" it returns
        // the "Remove" of that target and not another target's. The first match wins, and an empty
        // function means nothing was found.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (title.isEmpty() && item.text == text)
                return item.action;
            if (item.text == title && item.subMenu != nullptr)
                return findAction (*item.subMenu, {}, text);
        }
        return {};
    }

    // Runs it as the menu does: a copy, after the menu has closed.
    bool choose (const juce::PopupMenu& menu, const juce::String& title, const juce::String& text)
    {
        // The copy matters because the action can change the menu it came from: after "Remove" the
        // display's menu has fewer lines.
        auto action = findAction (menu, title, text);
        // An item without an action counts as not found, so a test can't pass by choosing a line
        // that does nothing.
        if (action == nullptr)
            return false;
        action();
        return true;
    }

    TEST (Macro_Display, CountsListsAndRemovesItsTargets)
    {
        MacroRig rig;
        // Chosen to tell cutting from rounding: -0.4199 must read -41% and 0.999 must read 99%,
        // where rounding would give -42% and 100%.
        rig.map (0, "FilterFreq", -0.4199);
        rig.map (0, "Resonance", 0.999);
        rig.map (0, "LongName", 0.5);
        // A mapping naming no parameter (a foreign patch, a damaged host state).
        rig.map (0, "NoSuchParameter", 0.3);

        // Four mappings are in the tree, but the count is 3, since "NoSuchParameter" matches no
        // parameter of the tree.
        varnek::gui::Macro_Display display (rig.state.get(), rig.macros[0], &rig.guiState);
        EXPECT_EQ (display.getMappedCount(), 3);
        EXPECT_EQ (display.getValue(), 3.0);

        // The long name is cut to its first 30 characters, and the amount follows uncut. The
        // unknown mapping gets no line.
        const std::vector<juce::String> expected {
            "Filter Freq (-41%)", "Resonance (99%)", "Oscillator Two Wavetable Posit (50%)", "---", "Remove All"
        };
        EXPECT_EQ (menuLines (display.menu), expected);

        // A new mapping counts at once, and so does a removal from the menu.
        rig.map (0, "macro2", 0.1);
        EXPECT_EQ (display.getValue(), 4.0);
        // Takes away the last child, which is the "macro2" mapping just appended. The unknown one
        // sits before it and stays.
        rig.macros[0]->getMappings().removeChild (rig.macros[0]->getMappings().getNumChildren() - 1, nullptr);
        EXPECT_EQ (display.getValue(), 3.0);

        // The title has to match the menu's current text, percentage included.
        ASSERT_TRUE (choose (display.menu, "Resonance (99%)", "Remove"));
        EXPECT_EQ (display.getValue(), 2.0);
        EXPECT_FALSE (rig.macros[0]->getMapping ("Resonance").isValid());
        // Two targets, the separator and "Remove All".
        EXPECT_EQ (menuLines (display.menu).size(), 4u);

        // An empty title searches the top level, where "Remove All" stands.
        ASSERT_TRUE (choose (display.menu, {}, "Remove All"));
        EXPECT_EQ (display.getValue(), 0.0);
        EXPECT_EQ (display.getMappedCount(), 0);
        EXPECT_EQ (menuLines (display.menu), (std::vector<juce::String> { "---", "Remove All" }));
        // "Remove All" empties the tree itself, so the mapping that was never counted or listed
        // goes as well.
        EXPECT_EQ (rig.macros[0]->getMappings().getNumChildren(), 0);
    }

    TEST (Macro_Display, PressShowsItsOwnMacrosCoronasAndOpensTheMenu)
    {
        MacroRig rig;
        rig.map (2, "FilterFreq", 0.25);
        rig.map (2, "LongName", -0.6);

        auto owner = std::make_unique<varnek::gui::Macro_Display> (rig.state.get(), rig.macros[2], &rig.guiState);
        auto& display = *owner;
        display.font = juce::Font (30.0f);
        display.setColour (juce::Label::textColourId, juce::Colours::white);
        display.setBounds (40, 40, 80, 60);
        rig.addAndMakeVisible (display);
        // Gets no GUI state and is never pressed in this test; it only appears in the picture
        // beside the display.
        varnek::gui::MacroDraggable handle;
        handle.macroId = "macro3";
        handle.macroNumber = 3;
        handle.setBounds (140, 50, 40, 40);
        rig.addAndMakeVisible (handle);
        ASSERT_TRUE (showOnDesktop (rig));
        EXPECT_EQ (display.getMacroNumber(), 3);

        // Amounts edited since the last rebuild show when the menu opens.
        rig.macros[2]->getMapping ("FilterFreq").setProperty ("amount", 0.5, nullptr);

        // A menu stays open only while the program has the focus, as an editor window
        // has it when the user clicks in it (the display itself never takes it).
        rig.setWantsKeyboardFocus (true);
        rig.grabKeyboardFocus();

        Mouse mouse;
        // The centre of the 80 by 60 display.
        mouse.down (display, { 40.0f, 30.0f });
        EXPECT_EQ ((int) rig.guiState.getProperty (coronas), 3);
        // The rig is one desktop component and the open menu is another, so two of them show that
        // the menu has appeared.
        ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Desktop::getInstance().getNumComponents() >= 2; }));
        // The amount was 0.25 when the display was built, so 50% proves that the lines were
        // rebuilt on opening.
        EXPECT_EQ (menuLines (display.menu).front(), "Filter Freq (50%)");
        pumpMessagesFor (100);

        saveSnapshot (rig, "macro-display");
        // At least one picture for the rig and one for the menu.
        EXPECT_GE (saveDesktopSnapshots ("macro-display-menu"), 2);

        mouse.up (display, { 40.0f, 30.0f });
        // The menu is closed and given time to go before the rig leaves the desktop.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (50);
        rig.removeFromDesktop();
        rig.removeChildComponent (&handle);
    }
}
