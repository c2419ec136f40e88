/*
 * Drives the synthesiser's panels through parameters and checks how their controls answer: which
 * parameter a knob is bound to, what the destination menus show, how a rate knob's travel is
 * shaped, and which frame of a picture strip is drawn. Most tests use a fixture that makes the
 * processor first and the editor on request, so parameters can be set before the controls are
 * built. Knobs are looked up by the row they occupy, since a selector or waveform can bind the
 * same knob to another parameter. Changes reach the controls through messages, so tests set a
 * value, pump until the control has followed, then compare.
 */
#include "GuiTestSupport.h"

#include "Editor/Panels/Tvx_Display.h"
#include "Editor/Panels/Tvx_Synth_Panels.h"
#include "Editor/Tvx_GUI.h"
#include "Editor/Tvx_Knob.h"
#include "Parameters/FloatParameters.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/GUI/ParameterAttachments.h"
#include "VK_Shared_Lib/Parameters/MacroProcessorParameter.h"
#include "VK_Shared_Lib/Parameters/ProcessorParameterBase.h"

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // Only the processor exists after SetUp; a test calls openEditor when its starting parameters
    // are in place. panel, knobOfRow and selector search the editor, so they need that call first.
    class PanelBehaviour : public DataRootTest
    {
    protected:
        void SetUp() override
        {
            DataRootTest::SetUp();
            processor = std::make_unique<Tarnovex3AudioProcessor>();
        }

        void TearDown() override
        {
            // The editor was built on the processor and its tree state, so it goes first.
            gui.reset();
            processor.reset();
            DataRootTest::TearDown();
        }

        void openEditor()
        {
            gui = std::make_unique<Tvx_GUI> (*processor, processor->getTreeState());
            gui->setBounds (0, 0, Tvx_GUI::designWidth, Tvx_GUI::designHeight);
        }

        juce::AudioProcessorValueTreeState& state() { return processor->getTreeState(); }
        // The id has to exist: the tree state gives null for an unknown id and the result is
        // dereferenced at once.
        juce::RangedAudioParameter& parameter (const juce::String& id) { return *state().getParameter (id); }

        // Parameters store a position from 0 to 1; this converts it back to the parameter's own
        // units, such as 9 for the tenth destination.
        float valueOf (const juce::String& id) { auto& p = parameter (id); return p.convertFrom0to1 (p.getValue()); }

        // Takes the value in the parameter's own units and hands it on as a 0 to 1 position,
        // notifying listeners. Controls may follow only once messages have run.
        void set (const juce::String& id, float value)
        {
            auto& p = parameter (id);
            p.setValueNotifyingHost (p.convertTo0to1 (value));
        }

        // Finds a panel among the editor's direct children by its full component name: "Osc" looks
        // for "Tvx_Osc_Panel". A miss throws, which GoogleTest reports as a failure of the running
        // test.
        Tvx_Synth_Panel& panel (const char* name)
        {
            for (auto* c : gui->getChildren())
                if (auto* p = dynamic_cast<Tvx_Synth_Panel*> (c); p != nullptr && p->getName() == juce::String ("Tvx_") + name + "_Panel")
                    return *p;
            throw std::runtime_error ("no such panel");
        }

        // The knob of a row of the position table, whatever it is bound to now.
        Tvx_Knob& knobOfRow (const char* panelName, const char* rowId)
        {
            // The cast gives null both for a missing control and for one of another type, so
            // either ends in the throw below.
            auto* knob = dynamic_cast<Tvx_Knob*> (panel (panelName).getControlFor (rowId, PanelPositions::Kind::knob));
            if (knob == nullptr)
                throw std::runtime_error ("no such knob");
            return *knob;
        }

        Tvx_Mod_Dest_Display& selector (const char* id)
        {
            auto* d = dynamic_cast<Tvx_Mod_Dest_Display*> (panel ("Mod_Glide_Mix").getControlFor (id, PanelPositions::Kind::display));
            if (d == nullptr)
                throw std::runtime_error ("no such selector");
            return *d;
        }

        // Macros count from 1 here and in the parameter ids, but from 0 in isMacroAssigned: macro
        // (2) goes with isMacroAssigned (1).
        varnek::MacroProcessorParameter& macro (int n)
        {
            return *dynamic_cast<varnek::MacroProcessorParameter*> (state().getParameter ("macro" + juce::String (n)));
        }

        // Flattens a menu's top level to text so that whole menus can be compared: a separator
        // becomes "---" and a section header stands in square brackets. Both take up an index, so
        // past a separator list positions no longer match destinations.
        static juce::StringArray menuTexts (const juce::PopupMenu& menu)
        {
            juce::StringArray texts;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                texts.add (it.getItem().isSeparator ? "---" : it.getItem().isSectionHeader ? "[" + it.getItem().text + "]"
                                                                                          : it.getItem().text);
            return texts;
        }

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<Tvx_GUI> gui;
    };
}

//==============================================================================
TEST_F (PanelBehaviour, DestinationItemsShowTheirAmountInPercent)
{
    openEditor();
    auto& mod = selector ("ModWheelDest");

    // The percentage is the distance from the middle, doubled: (0.625 - 0.5) x 200 = 25 and (0.4 -
    // 0.5) x 200 = -20.
    struct Case { float normalised; const char* text; };
    const Case cases[] = {
        { 0.5f, "Filter Freq" },          // no brackets at 0
        { 0.625f, "Filter Freq (25%)" },
        { 1.0f, "Filter Freq (100%)" },
        { 0.0f, "Filter Freq (-100%)" },
        { 0.4f, "Filter Freq (-20%)" },
    };
    for (const auto& c : cases)
    {
        parameter ("ModWheelFilterFreqAmount").setValueNotifyingHost (c.normalised);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return menuTexts (mod.menu)[1] == c.text; }, 1000))
            << c.text << " shows as " << menuTexts (mod.menu)[1];
        EXPECT_EQ (menuTexts (mod.menu)[0], "Drive") << "other destinations keep their plain names";
    }

    // A locked amount keeps its value, and its selector keeps showing that value.
    parameter ("ModWheelFilterFreqAmount").setValueNotifyingHost (0.625f);
    // The menu has to show 25% before the lock is set; otherwise a late update could be taken for
    // a breach of the lock.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return menuTexts (mod.menu)[1] == "Filter Freq (25%)"; }, 1000));
    auto* lockable = dynamic_cast<varnek::ProcessorParameterBase*> (&parameter ("ModWheelFilterFreqAmount"));
    ASSERT_NE (lockable, nullptr);
    lockable->setLocked (true);
    // A host's change reaches the listeners even though the parameter refuses it.
    parameter ("ModWheelFilterFreqAmount").sendValueChangedMessageToListeners (1.0f);
    // No change is expected, so there is nothing to wait for: 50 ms gives an unwanted update its
    // chance to show.
    pumpMessagesFor (50);
    EXPECT_EQ (menuTexts (mod.menu)[1], "Filter Freq (25%)");
    EXPECT_EQ (mod.getAmount (1), 25);
    lockable->setLocked (false);
    parameter ("ModWheelFilterFreqAmount").setValueNotifyingHost (1.0f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return mod.getAmount (1) == 100; }, 1000)) << "unlocked, it follows again";
}

TEST_F (PanelBehaviour, OnlyTheVelocityMenuHasTheLegacySection)
{
    // Holds a factory, because the four displays are different types. They are built straight on
    // the tree state, without an editor.
    struct Case { std::function<std::unique_ptr<Tvx_Mod_Dest_Display> (juce::AudioProcessorValueTreeState&)> make; int destinations; bool legacy; };
    const Case cases[] = {
        { [] (auto& s) { return std::make_unique<Tvx_GUI_Helpers::Mod_Wheel_Destination> (s); }, 13, false },
        { [] (auto& s) { return std::make_unique<Tvx_GUI_Helpers::Aftertouch_Destination_Display> (s); }, 13, false },
        { [] (auto& s) { return std::make_unique<Tvx_GUI_Helpers::Expression_Dest_Display> (s); }, 13, false },
        { [] (auto& s) { return std::make_unique<Tvx_GUI_Helpers::Velocity_Dest_Display> (s); }, 17, true },
    };

    for (const auto& c : cases)
    {
        auto display = c.make (state());
        const auto texts = menuTexts (display->menu);
        // A display's name is the id of the parameter it selects for, which the rest of the case
        // relies on.
        const auto name = display->getName();
        const auto& all = parameter (name).getAllValueStrings();
        ASSERT_EQ (all.size(), c.destinations) << name;

        juce::StringArray expected;
        // The first 13 labels come from the parameter itself. The velocity menu adds a separator,
        // a header and four more items, 19 entries for its 17 destinations.
        for (int i = 0; i < 13; ++i)
            expected.add (all[i]);
        if (c.legacy)
            expected.addArray (juce::StringArray { "---", "[Tarnovex2 Legacy]", "Attack", "Release", "Drive Scale", "Env 2 Peak" });
        EXPECT_EQ (texts.joinIntoString ("|"), expected.joinIntoString ("|")) << name;

        // Item n sets value n - 1, past the header too; the tick follows.
        const int last = c.destinations - 1;
        // Destination 12 is chosen as item 13, and the last legacy one, 16, as item 17: the
        // separator and the header use up no item number.
        display->menuItemChosen (last + 1);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return valueOf (name) == (float) last; }, 1000)) << name;
        // The tick may be renewed after the parameter has changed, so the menu is scanned again on
        // each try.
        int ticked = 0;
        EXPECT_TRUE (pumpMessagesUntil ([&] {
            for (juce::PopupMenu::MenuItemIterator it (display->menu); it.next();)
                if (it.getItem().isTicked)
                    ticked = it.getItem().itemID;
            return ticked == last + 1; }, 1000)) << name;

        // Each destination watches its own amount parameter.
        EXPECT_EQ (display->getAmountParameterId (9), name.upToFirstOccurrenceOf ("Dest", false, false) + "LFO2Rate");
        // Position 14 is the second legacy entry, Release, after Attack at 13. The other displays
        // end at 12 and answer with an empty id.
        EXPECT_EQ (display->getAmountParameterId (14), c.legacy ? "KbdVelToRelease" : "");
    }
}

//==============================================================================
TEST_F (PanelBehaviour, AmountKnobsFollowTheirDestination)
{
    openEditor();
    // knobRow is the knob's fixed place in the panel and bound the parameter it must move once the
    // destination is set. Returning to 0 after 9 and 12 checks the way back to the row's own
    // parameter.
    struct Case { const char* selector; const char* knobRow; float destination; const char* bound; };
    const Case cases[] = {
        { "ModWheelDest", "ModWheelDriveAmount", 9.0f, "ModWheelLFO2Rate" },
        { "ModWheelDest", "ModWheelDriveAmount", 12.0f, "ModWheelAuxAmount" },
        { "ModWheelDest", "ModWheelDriveAmount", 0.0f, "ModWheelDriveAmount" },
        { "AftertouchDest", "AftertouchDriveAmount", 4.0f, "AftertouchOsc1TablePosAmount" },
        { "AftertouchDest", "AftertouchDriveAmount", 1.0f, "AftertouchFilterFreqAmount" },
    };
    for (const auto& c : cases)
    {
        set (c.selector, c.destination);
        auto& knob = knobOfRow ("Mod_Glide_Mix", c.knobRow);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return knob.getName() == c.bound; }, 1000)) << c.selector << " " << c.destination;
        ASSERT_NE (knob.getParameter(), nullptr);
        EXPECT_EQ (knob.getParameter()->paramID, c.bound);
        // The tooltip keeps a parameter pointer of its own, reached through the qualified name,
        // which has to switch along with the knob's.
        EXPECT_EQ (knob.varnek::gui::TooltipClient::parameter, knob.getParameter()) << "the tip follows";

        // The knob moves the new amount only.
        const juce::String otherId = juce::String (c.selector).replace ("Dest", "FilterQAmount");
        // For ModWheelDest the other id is ModWheelFilterQAmount. No case binds the knob to a
        // filter Q amount, so a change there would mean the knob writes to more than its own
        // parameter.
        const float other = parameter (otherId).getValue();
        knob.setValue (knob.getMinimum(), juce::sendNotificationSync);
        EXPECT_NEAR (valueOf (c.bound), knob.getMinimum(), 1.0e-4) << c.bound;
        EXPECT_EQ (parameter (otherId).getValue(), other) << c.bound;
    }

    // Values that name no destination leave the knob where it is.
    auto& wheel = selector ("ModWheelDest");
    set ("ModWheelDest", 5.0f);
    auto& knob = knobOfRow ("Mod_Glide_Mix", "ModWheelDriveAmount");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return knob.getName() == "ModWheelOsc2TablePosAmount"; }, 1000));
    // Called directly, because the parameter ends at 12 and couldn't carry these. 13 is the first
    // value past the end, and NaN compares false with everything, so it needs a try of its own.
    for (const float outside : { 13.0f, 16.0f, -1.0f, -7.0f, 1000.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        wheel.pointAmountKnob (outside);
        EXPECT_EQ (knob.getName(), "ModWheelOsc2TablePosAmount") << outside;
    }
    // 8.7 becomes 8, LFO 1 rate; rounding would give 9, LFO 2 rate.
    wheel.pointAmountKnob (8.7f);
    EXPECT_EQ (knob.getName(), "ModWheelLFO1Rate") << "a fraction is cut to its whole destination";

    // Learn mode shows the controller of the amount the knob moves now.
    auto& cc = processor->getMidiCCManager();
    // The "param" property names the parameter to be learnt and assignController ties the
    // controller number to it, so the property is set before each call.
    cc.getMidiCCTree().setProperty ("param", "ModWheelLFO2Rate", nullptr);
    cc.assignController (20);
    cc.getMidiCCTree().setProperty ("param", "ModWheelDriveAmount", nullptr);
    cc.assignController (21);
    pumpMessagesFor (20);
    // The knob is still on ModWheelLFO1Rate, which has no controller, and -1 means none.
    EXPECT_EQ (knob.getMappedCC(), -1);
    struct Learnt { float destination; int controller; };
    for (const auto& l : { Learnt { 9.0f, 20 }, Learnt { 0.0f, 21 }, Learnt { 3.0f, -1 } })
    {
        set ("ModWheelDest", l.destination);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return knob.getMappedCC() == l.controller; }, 1000)) << l.destination;
    }
}

TEST_F (PanelBehaviour, AMacroDroppedOnAnAmountKnobAssignsNothing)
{
    openEditor();
    struct Case { const char* panel; const char* row; bool takes; };
    const Case cases[] = {
        { "Mod_Glide_Mix", "ModWheelDriveAmount", false },
        { "Mod_Glide_Mix", "AftertouchDriveAmount", false },
        { "Filter_LFO", "FilterFreq", true },
        { "Osc", "PulseWidth1", true },
    };
    for (const auto& c : cases)
    {
        auto& knob = knobOfRow (c.panel, c.row);
        const auto bound = knob.getName();
        juce::DragAndDropTarget::SourceDetails drop ("macro2", nullptr, { 10, 10 });
        // The dragged item is known by its description string, "macro2", and the enter call comes
        // before the drop as in a real drag.
        knob.itemDragEnter (drop);
        knob.itemDropped (drop);
        // The knob hears of a new mapping through the macro's tree listener.
        pumpMessagesUntil ([&] { return knob.isMacroAssigned (1) == c.takes; }, c.takes ? 20000 : 100);
        EXPECT_EQ (knob.isMacroAssigned (1), c.takes) << bound;
        EXPECT_EQ (macro (2).getMappings().getNumChildren() > 0, c.takes) << bound;
        // Every case drops the same macro, so its mappings are cleared and the knob is given time
        // to hear of it.
        macro (2).removeAllMappings();
        pumpMessagesFor (20);
    }
}

//==============================================================================
TEST_F (PanelBehaviour, TheFirstOscillatorKnobFollowsTheWaveform)
{
    // Opened on the wavetable: bound to the table position from the start.
    set ("Osc1Waveform", 10.0f);
    set ("Osc2Waveform", 3.0f);
    // Mapped before the editor opens, so the knob has to find the ring when it is built, not
    // through a later change.
    macro (1).addMapping ("Osc1WavetablePosition");
    macro (1).setMappingAmount ("Osc1WavetablePosition", 0.5f);
    openEditor();

    auto& knob1 = knobOfRow ("Osc", "PulseWidth1");
    auto& knob2 = knobOfRow ("Osc", "PulseWidth2");
    EXPECT_EQ (knob1.getName(), "Osc1WavetablePosition");
    EXPECT_EQ (knob2.getName(), "PulseWidth2");
    EXPECT_TRUE (knob1.isMacroAssigned (0)) << "its rings are the table position's";

    // Value 10 selects the wavetable; the neighbour 9 and the lower ones give the pulse width.
    // Only Osc1WavetablePosition has a macro mapping, so ringed is true for it alone.
    struct Case { const char* waveform; float value; Tvx_Knob* knob; const char* bound; bool ringed; };
    const Case cases[] = {
        { "Osc1Waveform", 2.0f, &knob1, "PulseWidth1", false },
        { "Osc1Waveform", 10.0f, &knob1, "Osc1WavetablePosition", true },
        { "Osc1Waveform", 9.0f, &knob1, "PulseWidth1", false },
        { "Osc1Waveform", 0.0f, &knob1, "PulseWidth1", false },
        { "Osc2Waveform", 10.0f, &knob2, "Osc2WavetablePosition", false },
        { "Osc2Waveform", 1.0f, &knob2, "PulseWidth2", false },
    };
    for (const auto& c : cases)
    {
        set (c.waveform, c.value);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return c.knob->getName() == c.bound; }, 1000)) << c.waveform << " " << c.value;
        // Nothing is pumped after the name has changed, so parameter, tip, rings and value must
        // have switched with it.
        EXPECT_EQ (c.knob->getParameter(), &parameter (c.bound));
        EXPECT_EQ (c.knob->varnek::gui::TooltipClient::parameter, &parameter (c.bound));
        EXPECT_EQ (c.knob->isMacroAssigned (0), c.ringed) << c.bound;
        EXPECT_EQ (c.knob->getValue(), (double) valueOf (c.bound)) << "the knob shows its new parameter's value";
    }
}

//==============================================================================
TEST_F (PanelBehaviour, TheLfoRateKnobSkewsOnlyWhileItFollowsAClock)
{
    openEditor();
    for (const char* lfo : { "1", "2" })
    {
        const juce::String rateId = juce::String ("LFO") + lfo + "Rate", syncId = juce::String ("LFO") + lfo + "Sync";
        auto& knob = knobOfRow ("Filter_LFO", rateId.toRawUTF8());
        auto* rate = dynamic_cast<Tvx_LfoRateParameter*> (&parameter (rateId));
        const auto* shape = panel ("Filter_LFO").getRateShape (rateId);
        ASSERT_NE (rate, nullptr);
        ASSERT_NE (shape, nullptr);

        // Starts free, and waits for shape and parameter alike, as each learns of the mode by its
        // own path.
        set (syncId, 0.0f);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! shape->isClocked() && ! rate->isSyncMode(); }));
        // Set through the knob, whose free law rounds the rate to its shown decimals.
        knob.setValue (knob.proportionOfLengthToValue (0.3), juce::sendNotificationSync);
        // The reference for the mode changes below: the parameter's position, the knob's value and
        // the ends of its range.
        const float position = parameter (rateId).getValue();
        const double shown = knob.getValue();
        const double low = knob.getMinimum(), high = knob.getMaximum();

        // What the rate shows with the knob at a point of its travel: while clocked,
        // the cycles per bar with 8 at the middle; free or locked, the parameter's
        // own law, so the knob's travel is the parameter's position.
        struct Point { double travel; float cycles; };
        const Point clockedPoints[] = { { 0.0, 0.125f }, { 0.25, 1.0f }, { 0.5, 8.0f }, { 0.75, 26.0f }, { 1.0, 64.0f } };

        // Modes 2 and 3 follow the clock, 0 and 1 don't. The order takes in both directions as
        // well as steps that stay clocked (2 to 3) or unclocked (0 to 1).
        for (const float sync : { 1.0f, 2.0f, 3.0f, 0.0f, 3.0f, 1.0f, 2.0f, 0.0f })
        {
            const bool clocked = sync > 1.0f;
            set (syncId, sync);
            // The knob hears of the mode through its listener, the parameter through
            // the processor's dependencies: both have it before anything is read.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return shape->isClocked() == clocked && rate->isSyncMode() == clocked; }))
                << rateId << " at " << sync;

            // A change of mode may bend the travel but not move the ends of the range.
            EXPECT_EQ (knob.getMinimum(), low);
            EXPECT_EQ (knob.getMaximum(), high);
            // (Within the float steps of the way back below.)
            EXPECT_NEAR (knob.getValue(), shown, shown * 1.0e-6) << "the knob keeps its value at " << sync;
            EXPECT_NEAR (parameter (rateId).getValue(), position, 1.0e-6f) << "and the parameter its value at " << sync;

            for (const auto& p : clockedPoints)
            {
                knob.setValue (knob.proportionOfLengthToValue (p.travel), juce::sendNotificationSync);
                const float at = parameter (rateId).getValue();
                // snapSyncRateFor gives a fixed step, so the clocked case can be compared exactly;
                // the free one needs a tolerance because the knob rounds to its shown decimals.
                if (clocked)
                    EXPECT_EQ (rate->snapSyncRateFor (at), p.cycles)
                        << rateId << " at " << sync << ", travel " << p.travel << ": " << parameter (rateId).getCurrentValueAsText()
                        << " knob " << knob.getValue() << " position " << at;
                else
                    EXPECT_NEAR (at, p.travel, 2.0e-3) << rateId << " at " << sync << ", travel " << p.travel;
            }
            if (clocked)
            {
                knob.setValue (knob.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
                EXPECT_TRUE (parameter (rateId).getCurrentValueAsText().startsWith ("8."))
                    << parameter (rateId).getCurrentValueAsText();
            }

            // Back where it was before the next change of mode.
            knob.setValue (shown, juce::sendNotificationSync);
            // An assertion, because a wrong position here would spoil the modes that follow.
            ASSERT_NEAR (parameter (rateId).getValue(), position, 1.0e-6f);
        }
    }
}

TEST (LfoRateShape, SkewsOnlyWhenEightLiesStrictlyInsideTheRange)
{
    // Whether the synced range is skewed, and whether 8 then sits at mid-travel.
    struct Case { double minimum, maximum; bool skewed; bool eightInMiddle; };
    // The skew that puts 8 in the middle is log 0.5 / log ((8 - min) / (max - min)). For 0 to 12
    // that is log 0.5 / log 0.667, about 1.7; for 0 to 9 it is about 5.9. With 8 at the start the
    // inner quotient is 0, and with 8 at the end it is 1 and the divisor log 1 is 0, so neither
    // gives a usable skew.
    const Case cases[] = {
        { 0.03, 30.0, true, true },
        { 0.0, 16.0, false, true },  // 8 in the middle: linear is already right
        { 0.0, 12.0, true, true },    // a skew above 1 (1.7), still a skew
        { 0.0, 9.0, true, true },     // a skew above 5
        { 7.99, 100.0, true, true },
        { 8.0, 30.0, false, false },  // 8 at an end: no skew puts it at mid-travel
        { 0.0, 8.0, false, false },
        { 9.0, 30.0, false, false },  // outside: the log of a negative number
        { 0.0, 4.0, false, false },
    };
    for (const auto& c : cases)
    {
        const auto range = Tvx_LFO_Rate_Shape::syncedRange (c.minimum, c.maximum);
        EXPECT_EQ (range.start, c.minimum);
        EXPECT_EQ (range.end, c.maximum);
        EXPECT_TRUE (std::isfinite (range.skew) && range.skew > 0.0) << c.minimum << ".." << c.maximum;
        EXPECT_EQ (range.skew != 1.0, c.skewed) << c.minimum << ".." << c.maximum;
        if (c.eightInMiddle)
        {
            EXPECT_NEAR (range.convertTo0to1 (8.0), 0.5, 1.0e-9);
        }

        // Through a round trip on a knob of that range: skewed while synced, linear
        // again after, value kept.
        juce::Slider knob;
        knob.setRange (c.minimum, c.maximum);
        // A third of the sum lies inside every range listed, such as 13 for 9 to 30, so the slider
        // doesn't clamp it.
        const double value = (c.minimum + c.maximum) / 3.0;
        knob.setValue (value, juce::dontSendNotification);
        // Without a parameter there is no law to restore, so the free knob is linear, as the
        // checks after update (false) expect.
        Tvx_LFO_Rate_Shape shape (knob, nullptr);
        shape.update (true);
        EXPECT_EQ (shape.isSkewed(), c.skewed);
        if (c.eightInMiddle)
        {
            EXPECT_NEAR (knob.valueToProportionOfLength (8.0), 0.5, 1.0e-9);
        }
        EXPECT_DOUBLE_EQ (knob.getValue(), value);
        shape.update (false);
        EXPECT_FALSE (shape.isSkewed()) << c.minimum << ".." << c.maximum << " is linear again";
        EXPECT_NEAR (knob.valueToProportionOfLength ((c.minimum + c.maximum) / 2.0), 0.5, 1.0e-9);
        EXPECT_DOUBLE_EQ (knob.getValue(), value);
    }
}

TEST (LfoRateShape, TheFreeKnobGetsItsParametersLawBack)
{
    // A law that is itself skewed, over ends whose middle is 8: synced, the knob is
    // linear (8 at mid-travel with a skew of exactly 1); free, the law is back.
    juce::AudioParameterFloat rate (juce::ParameterID { "rate", 1 }, "Rate", juce::NormalisableRange<float> (0.0f, 16.0f, 0.0f, 0.3f), 2.0f);
    juce::Slider knob;
    knob.setNormalisableRange (varnek::gui::makeSliderRange (rate));
    knob.setValue (2.0, juce::dontSendNotification);
    // With a skew of 0.3 the law puts 8 at 0.5 to the power 0.3, about 0.81, far enough from 0.5
    // to tell the two laws apart.
    const double lawAtEight = knob.valueToProportionOfLength (8.0);
    ASSERT_GT (std::abs (lawAtEight - 0.5), 0.1);

    Tvx_LFO_Rate_Shape shape (knob, &rate);
    // The second round shows that the law survives being restored and is not picked up from the
    // synced range.
    for (int round = 0; round < 2; ++round)
    {
        shape.update (true);
        EXPECT_TRUE (shape.isClocked());
        EXPECT_NEAR (knob.valueToProportionOfLength (8.0), 0.5, 1.0e-9);
        EXPECT_DOUBLE_EQ (knob.getValue(), 2.0);
        shape.update (true);
        EXPECT_NEAR (knob.valueToProportionOfLength (8.0), 0.5, 1.0e-9) << "a second clocked mode changes nothing";

        shape.update (false);
        EXPECT_FALSE (shape.isClocked());
        EXPECT_NEAR (knob.valueToProportionOfLength (8.0), lawAtEight, 1.0e-6);
        EXPECT_DOUBLE_EQ (knob.getValue(), 2.0);
    }
}

TEST_F (PanelBehaviour, TheOctaveKnobDrawsFrames23To102)
{
    openEditor();
    auto& knob = knobOfRow ("Osc", "Osc2Octave");
    auto& lf = knob.getKnobLookAndFeel();
    EXPECT_EQ (lf.getFrame ((float) knob.valueToProportionOfLength (knob.getMinimum())), 23);
    EXPECT_EQ (lf.getFrame ((float) knob.valueToProportionOfLength (knob.getMaximum())), 102);
    // One below the first frame, so that the lowest octave, at 23, passes the same comparison.
    int previous = 22;
    for (double v = knob.getMinimum(); v <= knob.getMaximum(); v += 1.0)
    {
        const int frame = lf.getFrame ((float) knob.valueToProportionOfLength (v));
        EXPECT_GT (frame, previous) << "every octave a frame of its own, at " << v;
        previous = frame;
    }
}

//==============================================================================
TEST (MacroDisplayStrip, TheFrameIsClampedToTheStrip)
{
    Tvx_GUI_Helpers::Tvx_Macro_Display display (nullptr, nullptr, nullptr);
    juce::Image strip (juce::Image::ARGB, 10, 33 * 4, true);
    {
        // The block ends the Graphics object, so drawing is finished before the strip is handed
        // over.
        juce::Graphics g (strip);
        for (int i = 0; i < 33; ++i)
        {
            // Each frame gets its own red, from 10 to 7 x 32 + 10 = 234, within a byte, so one
            // pixel tells which frame was drawn.
            g.setColour (juce::Colour ((juce::uint8) (7 * i + 10), 0, 0));
            g.fillRect (0, i * 4, 10, 4);
        }
    }
    display.setStrip (strip, 33);
    // The size of one frame, so the picture isn't scaled and the pixel at 5, 2 lies inside it.
    display.setSize (10, 4);

    struct Case { double count; int frame; };
    for (const auto& c : { Case { 0, 0 }, Case { 5, 5 }, Case { 32, 32 }, Case { 33, 32 }, Case { 40, 32 }, Case { 1000, 32 } })
    {
        display.setValue (c.count, juce::dontSendNotification);
        EXPECT_EQ (display.getFrameIndex(), c.frame) << c.count;
        const auto image = display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getPixelAt (5, 2).getRed(), 7 * c.frame + 10) << c.count << " targets draw a frame";
    }
}

TEST_F (PanelBehaviour, PanelsWithTablesClockedLfosAndAChosenDestination)
{
    // All set before the editor opens, and nothing is pumped afterwards, so the controls must take
    // up the state while they are built.
    set ("Osc1Waveform", 10.0f);
    set ("LFO2Waveform", parameter ("LFO2Waveform").getNormalisableRange().end);
    set ("LFO1Sync", 2.0f);
    set ("ModWheelDest", 9.0f);
    parameter ("ModWheelLFO2Rate").setValueNotifyingHost (0.8f);
    openEditor();

    auto* edit = dynamic_cast<Tvx_Wave_Edit_Button*> (panel ("Osc").getControlFor ("Osc1Waveform", PanelPositions::Kind::waveEdit));
    ASSERT_NE (edit, nullptr);
    EXPECT_FALSE (edit->isInactive());
    EXPECT_EQ (knobOfRow ("Mod_Glide_Mix", "ModWheelDriveAmount").getName(), "ModWheelLFO2Rate");
    // (0.8 - 0.5) x 200 = 60, at position 9 for destination 9.
    EXPECT_EQ (menuTexts (selector ("ModWheelDest").menu)[9], "LFO 2 Rate (60%)");

    const auto image = gui->createComponentSnapshot ({ 0, 0, 1400, 800 }, true, 1.0f);
    writePng (image, "synth-panels-tables-clocked-lfo2rate");
}
