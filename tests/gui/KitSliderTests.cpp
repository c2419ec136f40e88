/*
 * Exercises the kit's knob against a real parameter tree with four macros: drags and double-clicks
 * with a modifier held, macros dropped on it, and the coronas it shows or hides. Rig wires knob,
 * macros, tree and shared GUI state together; assigning a macro takes both a mapping in the macro
 * and a flag in the knob. Mouse gestures need the Rig on the desktop, while drops are tested by
 * calling the knob's callbacks directly. Macro indices count from 0, but macro ids and the coronas
 * property count from 1, so index 2 is "macro3" and 3 in the property.
 */
#include "GuiTestSupport.h"
#include "StandInProcessor.h"

#include "VK_Shared_Lib/GUI/KitSlider.h"
#include "VK_Shared_Lib/Parameters/MacroProcessorParameter.h"

#include <gtest/gtest.h>

#include <cmath>

using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;
using KitSlider = varnek::gui::Slider;

namespace
{
    struct DragCounter : juce::Slider::Listener, KitSlider::Listener
    {
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override { ++started; }
        void sliderDragEnded (juce::Slider*) override { ++ended; }
        void sliderMacroDropped (KitSlider*) override { ++dropped; }
        int started = 0, ended = 0, dropped = 0;
    };

    // A knob named after its parameter "FilterFreq" (at 0, so a macro amount may
    // reach +1), beside a tree of four macros.
    struct Rig : juce::Component
    {
        Rig()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout layout;
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "FilterFreq", 1 }, "Filter Freq", 0.0f, 1.0f, 0.0f));
            for (int i = 0; i < 4; ++i)
            {
                auto m = std::make_unique<varnek::MacroProcessorParameter> (
                    "macro" + juce::String (i + 1), "Macro " + juce::String (i + 1), juce::NormalisableRange<float> (0.0f, 1.0f),
                    0.0f, &undo, "%", varnek::MacroProcessorParameter::percentText, varnek::MacroProcessorParameter::percentValue);
                // The raw pointer is taken before ownership moves to the layout and from there to
                // the tree, so it stays valid as long as the tree does.
                macros[(size_t) i] = m.get();
                layout.add (std::move (m));
            }
            state = std::make_unique<juce::AudioProcessorValueTreeState> (processor, &undo, "STATE", std::move (layout));
            // The macros are built before the tree that takes them in, so they can be given it
            // only now.
            for (auto* m : macros)
                m->setParameterTree (state.get());

            setSize (200, 400);
            knob.setName ("FilterFreq");
            knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob.setRange (0.0, 10.0);
            knob.setValue (5.0, juce::dontSendNotification);
            knob.setBounds (50, 250, 100, 100);
            addAndMakeVisible (knob);
            knob.setValueTreeState (state.get());
            knob.setMacroGUIState (&guiState);
            // The kit slider's addListener hides the framework's function of the same name, so
            // each listener role needs its own call: drags are counted through the first, drops
            // through the second.
            knob.juce::Slider::addListener (&counter);
            knob.addListener (&counter);
        }

        ~Rig() override
        {
            // counter is the last member and is destroyed first, so it has to be taken off the
            // knob here, while both still exist.
            knob.setMacroGUIState (nullptr);
            knob.juce::Slider::removeListener (&counter);
            knob.removeListener (&counter);
        }

        void assign (int index, float amount = 0.0f)
        {
            // The amount is stored with the mapping, so the mapping is made first; the knob is
            // told last, when both are in place.
            macros[(size_t) index]->addMapping ("FilterFreq");
            macros[(size_t) index]->setMappingAmount ("FilterFreq", amount);
            knob.setMacroAssigned (index, true);
        }

        float amount (int index) { return macros[(size_t) index]->getMappingAmount ("FilterFreq"); }
        bool mapped (int index) { return macros[(size_t) index]->getMapping ("FilterFreq").isValid(); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2929)); }

        // Members are destroyed from the bottom up: the knob goes before the tree, and the tree
        // before the undo manager and the processor it was built on.
        tvxtest::StandInProcessor processor;
        juce::UndoManager undo;
        std::array<varnek::MacroProcessorParameter*, 4> macros {};
        std::unique_ptr<juce::AudioProcessorValueTreeState> state;
        juce::ValueTree guiState { "MacroGUIState" };
        KitSlider knob;
        DragCounter counter;
    };

    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
}

TEST (KitSlider, ModifierDragEditsMacroAmountsOrMovesTheValue)
{
    struct Case
    {
        const char* what;
        bool chooseCtrl;               // otherwise the default predicates stay
        std::vector<int> assigned;
        bool macrosOn;
        bool withTree;
        float pixelsUp;
        float expectedAmount;          // of every assigned macro
        bool valueMoves;
    };

    // 250 pixels of travel make a whole amount, so 125 give 0.5. 500 would give 2.0 but the amount
    // stops at 1, since the parameter sits at 0 and has just that much room above it.
    const Case cases[] = {
        { "default predicates: a plain drag", false, { 0 }, true, true, 125.0f, 0.0f, true },
        { "unassigned knob: a plain drag", true, {}, true, true, 125.0f, 0.0f, true },
        { "125 pixels add 0.5 to each assigned macro", true, { 0, 2 }, true, true, 125.0f, 0.5f, false },
        { "250 pixels add 1.0", true, { 1 }, true, true, 250.0f, 1.0f, false },
        { "500 pixels stop at the macro's limit", true, { 3 }, true, true, 500.0f, 1.0f, false },
        { "macros switched off: a plain drag, the mapping untouched", true, { 0 }, false, true, 125.0f, 0.0f, true },
        { "no parameter tree: nothing happens to amounts or value", true, { 0 }, true, false, 125.0f, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        ASSERT_TRUE (tvxtest::gui::showOnDesktop (rig));
        if (c.chooseCtrl)
            rig.knob.setMacroAmountModifier (KitSlider::Ctrl);
        for (auto i : c.assigned)
            rig.assign (i);
        // Macros and tree are taken away after the assignment, so the knob has already been given
        // a macro and only the missing piece makes the difference.
        if (! c.macrosOn)
            rig.knob.disableMacros();
        if (! c.withTree)
            rig.knob.setValueTreeState (nullptr);

        // The mouse events carry the modifier themselves; the fake serves code that asks for the
        // live keyboard state instead.
        tvxtest::gui::ScopedFakeModifiers keys (ctrl);
        tvxtest::gui::Mouse mouse (ctrl);
        const juce::Point<float> from { 50.0f, 90.0f };
        mouse.dragFromTo (rig.knob, from, from - juce::Point<float> (0.0f, c.pixelsUp), 10);

        for (auto i : c.assigned)
            EXPECT_NEAR (rig.amount (i), c.expectedAmount, 1.0e-4) << "macro " << i + 1;
        EXPECT_EQ (rig.knob.getValue() != 5.0, c.valueMoves);
        EXPECT_EQ (rig.counter.started, 1) << "one drag, one gesture";
        EXPECT_EQ (rig.counter.ended, 1);
        EXPECT_FALSE (rig.knob.isInMacroDrag());
    }
}

TEST (KitSlider, ModifierDoubleClickRemovesMacrosInsteadOfResetting)
{
    Rig rig;
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (rig));
    // 1.0 differs from the current 5.0, so a reset cannot go unnoticed.
    rig.knob.setDoubleClickReturnValue (true, 1.0);
    rig.knob.setMacroAmountModifier (KitSlider::Ctrl);
    rig.assign (0, 0.4f);
    // Two macros with a free one between them: the double-click must remove every assigned macro,
    // not just the first.
    rig.assign (2, 0.2f);
    {
        tvxtest::gui::ScopedFakeModifiers keys (ctrl);
        tvxtest::gui::Mouse (ctrl).doubleClick (rig.knob, { 50.0f, 50.0f });
    }
    EXPECT_FALSE (rig.mapped (0));
    EXPECT_FALSE (rig.mapped (2));
    EXPECT_EQ (rig.knob.getValue(), 5.0);

    tvxtest::gui::Mouse().doubleClick (rig.knob, { 50.0f, 50.0f });
    EXPECT_EQ (rig.knob.getValue(), 1.0) << "without the modifier a double-click resets";
}

TEST (KitSlider, MacroDropsReassignAndBlink)
{
    auto details = [] (const char* macroId, juce::Component& source)
    { return juce::DragAndDropTarget::SourceDetails (juce::var (macroId), &source, { 10, 10 }); };

    // Dropping another macro: the old mapping's amount goes to 0 before it is removed.
    {
        Rig rig;
        rig.assign (0, 0.3f);
        std::vector<std::string> log;
        // Writes down the changes in order, since the end state alone cannot show that the amount
        // was zeroed before the removal.
        struct Log : juce::ValueTree::Listener
        {
            std::vector<std::string>& out;
            explicit Log (std::vector<std::string>& o) : out (o) {}
            void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier&) override
            { out.push_back ("amount " + juce::String ((double) t["amount"]).toStdString()); }
            void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { out.push_back ("removed"); }
        } listener (log);
        // JUCE ties a listener to the ValueTree object it was added to, not to the shared data, so
        // this works only because getMappings hands out the same object each time.
        rig.macros[0]->getMappings().addListener (&listener);

        rig.knob.itemDropped (details ("macro3", rig));
        rig.macros[0]->getMappings().removeListener (&listener);

        EXPECT_FALSE (rig.mapped (0));
        EXPECT_TRUE (rig.mapped (2));
        EXPECT_EQ (rig.amount (2), 0.0f);
        ASSERT_GE (log.size(), 2u);
        EXPECT_EQ (log.front(), "amount 0");
        EXPECT_EQ (log.back(), "removed");
        EXPECT_EQ (rig.counter.dropped, 1);
        EXPECT_TRUE (rig.knob.getCoronaVisible());
    }

    // Dropping the macro already assigned changes nothing but blinks three times.
    {
        Rig rig;
        ASSERT_TRUE (tvxtest::gui::showOnDesktop (rig));
        rig.assign (0, 0.3f);
        rig.knob.itemDropped (details ("macro1", rig));
        EXPECT_NEAR (rig.amount (0), 0.3f, 1.0e-6);
        EXPECT_EQ (rig.counter.dropped, 0);
        EXPECT_TRUE (rig.knob.getCoronaVisible());

        // Six steps of a tenth of a second each: the pace is the timer's interval (a
        // loaded machine only makes the blinks late, so the whole is timed from
        // below only).
        EXPECT_EQ (rig.knob.getTimerInterval(), 100);
        // Starts with the state right after the drop and then adds only changes, so three blinks
        // leave on and off three times each.
        std::vector<bool> states { rig.knob.getDropHighlighted() };
        const auto start = juce::Time::getMillisecondCounter();
        // Ends when the knob stops its timer; the 20 seconds are just the limit for giving up.
        pumpMessagesUntil ([&]
        {
            if (rig.knob.getDropHighlighted() != states.back())
                states.push_back (rig.knob.getDropHighlighted());
            return ! rig.knob.isTimerRunning();
        }, 20000);
        const auto elapsed = juce::Time::getMillisecondCounter() - start;
        EXPECT_EQ (states, (std::vector<bool> { true, false, true, false, true, false }));
        // 6 * 100 = 600 ms, less the allowance for timers that fire early.
        EXPECT_GE ((double) elapsed, 600.0 - tvxtest::gui::timerEarlyMs);
    }

    // A description that names no macro, a knob without a tree, macros switched off.
    struct Case { const char* what; const char* macroId; bool withTree; bool macrosOn; };
    for (const auto& c : { Case { "unknown macro", "macro9", true, true }, Case { "no tree", "macro2", false, true },
                           Case { "macros off", "macro2", true, false } })
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.assign (0, 0.3f);
        if (! c.withTree)
            rig.knob.setValueTreeState (nullptr);
        if (! c.macrosOn)
            rig.knob.disableMacros();
        rig.knob.itemDragEnter (details (c.macroId, rig));
        rig.knob.itemDropped (details (c.macroId, rig));
        EXPECT_TRUE (rig.mapped (0));
        EXPECT_FALSE (rig.mapped (1));
        EXPECT_EQ (rig.counter.dropped, 0);
    }
}

TEST (KitSlider, CoronasFollowTheSharedState)
{
    Rig rig;
    rig.assign (1);
    struct Step { int value; bool visible; };
    // The knob carries macro 2: its coronas show for 2 and for 5, and hide for 0 and for the other
    // macros' numbers 1, 3 and 4. The steps alternate between shown and hidden, so each one after
    // the first has to change something.
    for (const auto& s : { Step { 5, true }, Step { 0, false }, Step { 2, true }, Step { 1, false }, Step { 2, true },
                           Step { 4, false }, Step { 5, true }, Step { 3, false } })
    {
        SCOPED_TRACE (s.value);
        rig.guiState.setProperty (KitSlider::coronasProperty, s.value, nullptr);
        EXPECT_EQ (rig.knob.getCoronaVisible(), s.visible);
    }
}

TEST (KitSlider, ModifierChoicesAndSteppedValues)
{
    struct Choice { int choice; juce::ModifierKeys answersTrue; juce::ModifierKeys answersFalse; };
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier), alt (juce::ModifierKeys::altModifier);
    for (const auto& c : { Choice { 0, ctrl, alt }, Choice { 1, right, ctrl }, Choice { 2, alt, right } })
    {
        SCOPED_TRACE (c.choice);
        // Starts as a predicate that answers no to everything, so a yes can only come from
        // setModifier.
        KitSlider::ModifierPredicate p = [] (const juce::ModifierKeys&) { return false; };
        KitSlider::setModifier (c.choice, p);
        EXPECT_TRUE (p (c.answersTrue));
        EXPECT_FALSE (p (c.answersFalse));
        KitSlider::setModifier (3, p);
        KitSlider::setModifier (-1, p);
        EXPECT_TRUE (p (c.answersTrue)) << "other choices leave the predicate";
    }

    struct Snap { bool enabled; bool held; double in; double out; };
    // With the switch on and the modifier held, a value goes down to the next whole number: 3.7
    // gives 3 and -1.5 gives -2, not the -1 that cutting off decimals would give. 4 is whole and
    // stays.
    for (const auto& s : { Snap { true, true, 3.7, 3.0 }, Snap { true, false, 3.7, 3.7 }, Snap { false, true, 3.7, 3.7 },
                           Snap { true, true, -1.5, -2.0 }, Snap { true, true, 4.0, 4.0 } })
    {
        SCOPED_TRACE (s.in);
        KitSlider knob;
        knob.steppedValuesEnabled = s.enabled;
        knob.setSteppedModifier (KitSlider::Ctrl);
        // snapValue gets no mouse event, so the modifier has to come from the faked live state.
        tvxtest::gui::ScopedFakeModifiers keys (s.held ? ctrl : juce::ModifierKeys());
        EXPECT_EQ (knob.snapValue (s.in, juce::Slider::absoluteDrag), s.out);
    }

    // Through a real drag: whole values only while the modifier is held.
    for (const bool held : { true, false })
    {
        SCOPED_TRACE (held);
        Rig rig;
        ASSERT_TRUE (tvxtest::gui::showOnDesktop (rig));
        rig.knob.steppedValuesEnabled = true;
        rig.knob.setSteppedModifier (KitSlider::Ctrl);
        tvxtest::gui::ScopedFakeModifiers keys (held ? ctrl : juce::ModifierKeys());
        tvxtest::gui::Mouse (held ? ctrl : juce::ModifierKeys()).dragFromTo (rig.knob, { 50.0f, 50.0f }, { 50.0f, 13.0f }, 7);
        const double v = rig.knob.getValue();
        // 5 is itself a whole number, so a drag that did nothing would pass the check below when
        // the modifier is held.
        EXPECT_NE (v, 5.0);
        EXPECT_EQ (v == std::floor (v), held) << v;
    }
}

TEST (KitSlider, HoverModifiersAndDragOverSetTheCoronas)
{
    Rig rig;
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (rig));
    rig.knob.setMacroAmountModifier (KitSlider::Ctrl);
    auto coronas = [&] { return (int) rig.guiState[KitSlider::coronasProperty]; };

    // Hovering reads the live pointer, so the real one is moved there.
    juce::Desktop::setMousePosition (rig.knob.localPointToGlobal (juce::Point<int> (50, 50)));
    tvxtest::gui::Mouse().move (rig.knob, { 50.0f, 50.0f });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rig.knob.isMouseOver (false); }));

    // Unassigned: releasing the modifier over the knob hides the coronas.
    rig.guiState.setProperty (KitSlider::coronasProperty, 3, nullptr);
    rig.knob.modifierKeysChanged (ctrl);
    EXPECT_EQ (coronas(), 3) << "the modifier still held";
    rig.knob.modifierKeysChanged ({});
    EXPECT_EQ (coronas(), 0);

    // Assigned: the first assigned macro's coronas show.
    rig.assign (1);
    rig.assign (3);
    rig.knob.modifierKeysChanged (ctrl);
    // Indices 1 and 3 are assigned; the lower one wins and shows as 2.
    EXPECT_EQ (coronas(), 2);

    // A macro dragged over the knob shows its coronas and highlights the knob.
    const juce::DragAndDropTarget::SourceDetails over (juce::var ("macro4"), &rig, { 5, 5 });
    rig.knob.itemDragEnter (over);
    EXPECT_EQ (coronas(), 4);
    EXPECT_TRUE (rig.knob.getDropHighlighted());
    // Leaving clears the highlight only: the coronas property still reads 4 in the last check.
    rig.knob.itemDragExit (over);
    EXPECT_FALSE (rig.knob.getDropHighlighted());

    // Away from the knob, modifier changes leave the shared state alone.
    juce::Desktop::setMousePosition (rig.localPointToGlobal (juce::Point<int> (10, 10)));
    tvxtest::gui::Mouse().move (rig, { 10.0f, 10.0f });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! rig.knob.isMouseOver (false); }));
    rig.knob.modifierKeysChanged ({});
    EXPECT_EQ (coronas(), 4);
    // The real pointer belongs to the whole desktop, so it is moved off before another test opens
    // a window under it.
    moveRealPointerAside();
}
