/*
 * Drives the instrument area's panels through injected mouse input, parameter writes, setting
 * changes and patch loads, then checks what the parameters, settings, undo history and components
 * show. The fixture's helpers find components by name and give their bounds in the instrument
 * area's coordinates, so that a position can be compared with the layout and also clicked. Tests
 * that inject input call the fixture's show function first; those that only read positions or
 * states leave it out. Processor, settings and undo history are shared by the steps within a test,
 * so a step often relies on the value or undo state the one before it left behind.
 */
#include "InstrumentAreaTest.h"

#include "Editor/Panels/Tvx_Effects_Panels.h"
#include "Editor/Panels/Tvx_Performance_Panels.h"
#include "Editor/Tvx_GUI.h"
#include "Editor/Tvx_Knob.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/Identifiers/Identifiers.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Parameters/StoredValueLaw.h"

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // The instrument area of a fresh processor, on the desktop for injected clicks.
    class PlayingPanels : public InstrumentAreaTest
    {
    protected:
        // The assertion ends this helper, not the test that called it: if showing fails, the
        // failure is recorded and the test still runs on.
        void show() { ASSERT_TRUE (showOnDesktop (*gui, { 0, 0 })); }

        // Searches the whole instrument area, or only the subtree of the given component. Pass a
        // panel when the same parameter name could also occur elsewhere.
        template <typename T = juce::Component>
        T* find (const juce::String& name, juce::Component* inside = nullptr)
        {
            T* found = nullptr;
            forEachChildOfType<juce::Component> (inside != nullptr ? inside : gui.get(), [&] (juce::Component* c)
            {
                // The first component with the right name and type wins. One with the right name
                // but another type gives a null cast, so the search goes on instead of ending
                // there.
                if (found == nullptr && c->getName() == name)
                    found = dynamic_cast<T*> (c);
            });
            // Null when nothing matched; callers assert on it before they use the pointer.
            return found;
        }

        // A component's bounds are relative to its parent, so the conversion starts at the parent.
        // Starting at the component itself would add its own offset twice.
        juce::Rectangle<int> inGui (juce::Component& c) { return gui->getLocalArea (c.getParentComponent(), c.getBounds()); }

        // The id must name an existing parameter, since the lookup is dereferenced without a
        // check.
        juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->getTreeState().getParameter (id); }
        // Gives the value in the parameter's real units. Calls to getValue on the parameter itself
        // give the normalised 0 to 1 value, so the two must not be compared with each other.
        float value (const juce::String& id) { auto& p = parameter (id); return p.convertFrom0to1 (p.getValue()); }
        // Takes a real value and writes it along the same path as the automation in the lock test,
        // so a locked parameter can be expected to refuse it. Values needed under a lock have to
        // be set before locking.
        void set (const juce::String& id, float v) { auto& p = parameter (id); p.setValueNotifyingHost (p.convertTo0to1 (v)); }

        // Tests write here with a null undo manager, so those changes leave no undo step. Only
        // changes made through the interface are expected to be undoable.
        juce::ValueTree& settings() { return processor->getPerInstanceSettings(); }
        juce::UndoManager& undo() { return processor->getUndoManager(); }

        // A drag upwards from the point, in the instrument area's coordinates.
        void dragUp (juce::Point<float> from, float distance = 60.0f)
        {
            // The y axis grows downwards, so the distance is negated to move up.
            Mouse().dragFromTo (*gui, from, from.translated (0.0f, -distance));
            pumpMessagesFor (20);
        }

        // A patch of parameter values (real values, written as a patch stores them),
        // loaded as a host state restore loads one.
        void loadPatch (std::initializer_list<std::pair<const char*, float>> values)
        {
            auto patch = varnek::lyx::createEmptyPatchTree();
            auto data = patch.getChildWithName ("parameter_data");
            // A parameter that is not listed gets no entry in the patch at all.
            for (const auto& [id, v] : values)
            {
                auto& p = parameter (id);
                const float normalised = p.convertTo0to1 (v);
                // A parameter with its own stored-value law is written through that law, which
                // takes the normalised value. Others are written as the plain real value, so the
                // list can use real units for both kinds.
                const float stored = [&] { if (auto* law = dynamic_cast<varnek::StoredValueLaw*> (&p)) return law->toStoredValue (normalised);
                                           return v; }();
                data.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", stored } }), nullptr);
            }
            processor->getPatchManager().loadPatchTree (patch);
            pumpMessagesFor (20);
        }
    };

    // One panel's expectations for the lock test. Positions are top-left corners in the instrument
    // area's coordinates, because they are compared with getPosition and not with a centre.
    struct LockCase
    {
        const char* panel;
        const char* lockKey;
        const char* led;              // empty: no LED
        juce::Point<int> ledAt, lockAt;
        // Each id is written while the panel is locked. The first one is used again after the
        // undo, where it must be able to leave its default value.
        std::vector<const char*> group;
        const char* knob;             // a knob of the panel the overlay must shield
    };

    // The order of the rows is the order in which the lock test works through the panels, all on
    // the same processor.
    const std::vector<LockCase>& lockCases()
    {
        static const std::vector<LockCase> cases {
            { "Tvx_Chorus_Panel", "chorusLock", "ChorusState", { 2105, 33 }, { 2198, 33 },
              { "ChorusRate", "ChorusDepth", "ChorusState", "ChorusMode", "ChorusLevel" }, "ChorusDepth" },
            { "Tvx_Delay_Panel", "delayLock", "DelayState", { 2220, 33 }, { 2519, 34 },
              { "DelayMixLeft", "DelayMixRight", "DelayFeedbackLeft", "DelayFeedbackRight", "DelayLengthLeft",
                "DelayLengthRight", "DelayLengthLeftSync", "DelayLengthRightSync", "DelayHighpass", "DelayLowpass",
                "DelayDucking", "DelayFeedbackMode", "DelayState", "DelaySync", "DelayLink" }, "DelayMixLeft" },
            { "Tvx_Reverb_Panel", "reverbLock", "ReverbState", { 2106, 764 }, { 2525, 764 },
              { "ReverbSize", "ReverbPredelay", "ReverbModFreq", "ReverbModDepth", "ReverbDamping", "ReverbDecay",
                "ReverbMix", "ReverbState" }, "ReverbMix" },
            { "Tvx_Arp_Panel", "arpLock", "", {}, { 367, 765 },
              { "Arpeggio", "ArpeggioOctDir", "ArpeggioOctM1", "ArpeggioOctP1", "ArpeggioOctP2", "ArpeggioOrder",
                "ArpeggioRate" }, "ArpeggioRate" },
            { "Tvx_Chord_Panel", "chordLock", "", {}, { 585, 765 }, { "ChordMemory", "ChordKey", "ChordMode" }, nullptr },
        };
        return cases;
    }

    // A value inside the parameter's range away from where it stands.
    float otherValue (juce::RangedAudioParameter& p)
    {
        const auto range = p.getNormalisableRange();
        const float now = range.convertFrom0to1 (p.getValue());
        // Aims at the far side of the range. On a linear range of 0 to 100, a value of 30 gives 80
        // and a value of 70 gives 20. On a switch of 0 and 1 that stands at 0, the 0.8 snaps to 1.
        const float candidate = range.snapToLegalValue (range.convertFrom0to1 (p.getValue() < 0.5f ? 0.8f : 0.2f));
        // A coarse step can snap the candidate back onto the present value; the end of the range
        // is used then, since writing an unchanged value would prove nothing.
        return candidate != now ? candidate : range.end;
    }
}

// Takes each panel through lock, refused automation, shielded drag and undo. A single undo call
// has to take back the lock, so nothing between the click and that call may add an undo step of
// its own, or the panel would stay locked. Each round ends unlocked, with its first parameter back
// at the default, before the next panel begins.
TEST_F (PlayingPanels, LocksKeepTheirGroupShieldThePanelAndUndo)
{
    show();
    for (const auto& c : lockCases())
    {
        SCOPED_TRACE (c.panel);
        // The previous panel's automation may have left a value tip up; it may cover this lock.
        gui->getTipHandler().hideTip();
        auto* panel = find (c.panel);
        ASSERT_NE (panel, nullptr);
        // The cast to the shared base gives lock, LED and overlay for every panel type, so a
        // single loop can serve them all.
        auto* lockable = dynamic_cast<Tvx_Lockable_Panel_Base*> (panel);
        ASSERT_NE (lockable, nullptr);

        auto& lock = lockable->getLockButton();
        EXPECT_EQ (inGui (lock).getPosition(), c.lockAt);
        if (juce::String (c.led).isNotEmpty())
        {
            auto& led = lockable->getStateLed();
            EXPECT_EQ (led.getParentComponent(), panel);
            EXPECT_EQ (inGui (led).getPosition(), c.ledAt);
            EXPECT_EQ (led.getName(), c.led);
        }
        else
        {
            // The base hands out an LED reference for this panel too. Having no parent is what
            // shows that the LED was never placed.
            EXPECT_EQ (lockable->getStateLed().getParentComponent(), nullptr) << "no LED on this panel";
        }

        // One click: one undo step writing the key and flagging the whole group.
        Mouse().click (*gui, inGui (lock).getCentre().toFloat());
        EXPECT_TRUE ((bool) settings().getProperty (c.lockKey));
        EXPECT_TRUE (lock.getToggleState());
        auto& overlay = lockable->getOverlay();
        EXPECT_TRUE (overlay.isVisible());
        // The overlay covers the panel completely, the lock's area included, so the lock can only
        // be reached if it lies in front. The hit test further down checks that order.
        EXPECT_EQ (overlay.getBounds(), panel->getLocalBounds());
        EXPECT_FLOAT_EQ (overlay.alpha, 0.4f);

        for (const char* id : c.group)
        {
            SCOPED_TRACE (id);
            auto& p = parameter (id);
            const float before = p.getValue();
            // The new value must differ from the present one, otherwise the check below would pass
            // on an unlocked parameter as well.
            p.setValueNotifyingHost (p.convertTo0to1 (otherValue (p)));
            EXPECT_EQ (p.getValue(), before) << "automation moved a locked parameter";
        }

        // The overlay takes a click meant for a knob; the lock stays clickable.
        if (c.knob != nullptr)
        {
            auto* knob = find (c.knob, panel);
            ASSERT_NE (knob, nullptr);
            const float before = value (c.knob);
            // The drag begins on the knob and would turn it if the overlay let the press through.
            // The unchanged value and the hit test below show that it does not.
            dragUp (inGui (*knob).getCentre().toFloat().translated (0.0f, -12.0f));
            EXPECT_EQ (value (c.knob), before);
            EXPECT_EQ (gui->getComponentAt (inGui (*knob).getCentre()), &overlay);
        }
        // Without this, a locked panel could no longer be unlocked by mouse, because its own
        // overlay would take the click.
        EXPECT_EQ (gui->getComponentAt (inGui (lock).getCentre()), &lock);

        // Undo unlocks and lifts the overlay.
        undo().undo();
        // No messages are pumped after the undo, so the setting, the overlay and the button must
        // all have changed before the undo call returns.
        EXPECT_FALSE ((bool) settings().getProperty (c.lockKey));
        EXPECT_FALSE (overlay.isVisible());
        EXPECT_FALSE (lock.getToggleState());
        auto& p = parameter (c.group.front());
        p.setValueNotifyingHost (p.convertTo0to1 (otherValue (p)));
        // Both sides are normalised values. The parameter was still at its default here, as every
        // write under the lock was refused.
        EXPECT_NE (p.getValue(), p.getDefaultValue()) << "unlocked again, the parameter follows automation";
        // Puts the parameter back, so this panel's test value does not stay on while the later
        // panels are checked.
        p.setValueNotifyingHost (p.getDefaultValue());
    }
}

// The patch disagrees with the locked values on purpose: feedback 70 against 10, and state on
// against off. FilterFreq lies outside the locked group and shows that the patch was really
// loaded, as otherwise the unchanged echo values would mean nothing.
TEST_F (PlayingPanels, ALockedEchoKeepsItsValuesThroughAPatchLoad)
{
    show();
    auto* panel = dynamic_cast<Tvx_Delay_Panel*> (find ("Tvx_Delay_Panel"));
    ASSERT_NE (panel, nullptr);

    // Both values have to be written before the click on the lock, which refuses later writes.
    set ("DelayFeedbackLeft", 70.0f);
    set ("DelayState", 1.0f);
    Mouse().click (*gui, inGui (panel->getLockButton()).getCentre().toFloat());
    ASSERT_TRUE ((bool) settings().getProperty (varnek::IDs::delayLock));

    auto* knob = find<Tvx_Knob> ("DelayFeedbackLeft", panel);
    ASSERT_NE (knob, nullptr);
    // Knob and LED are recorded apart from the parameters, to catch a display that follows the
    // patch while the parameter holds its value.
    const double knobBefore = knob->getValue();
    const bool ledBefore = panel->getStateLed().getToggleState();

    loadPatch ({ { "DelayFeedbackLeft", 10.0f }, { "DelayState", 0.0f }, { "FilterFreq", 1234.0f } });

    EXPECT_FLOAT_EQ (value ("DelayFeedbackLeft"), 70.0f);
    EXPECT_FLOAT_EQ (value ("DelayState"), 1.0f);
    EXPECT_EQ (knob->getValue(), knobBefore);
    EXPECT_EQ (panel->getStateLed().getToggleState(), ledBefore);
    // The tolerance of 1 allows for rounding, as the value passes through the normalised and
    // possibly the stored form on its way.
    EXPECT_NEAR (value ("FilterFreq"), 1234.0f, 1.0f) << "the rest of the instrument changes";
    EXPECT_TRUE ((bool) settings().getProperty (varnek::IDs::delayLock));
}

TEST_F (PlayingPanels, AHostStateWithReverbLockReopensLocked)
{
    processor->getPerInstanceSettings().setProperty (varnek::IDs::reverbLock, true, nullptr);
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);

    // The interface holds references to the processor and its parameter tree, so it has to go
    // before the processor is replaced.
    gui.reset();
    processor = std::make_unique<Tarnovex3AudioProcessor>();
    // The state is restored before the new interface exists. The panel must therefore read the
    // lock when it is built, as no change of the setting will follow to tell it.
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    gui = std::make_unique<Tvx_GUI> (*processor, processor->getTreeState());
    gui->setBounds (0, 0, Tvx_GUI::designWidth, Tvx_GUI::designHeight);

    auto* reverb = dynamic_cast<Tvx_Reverb_Panel*> (find ("Tvx_Reverb_Panel"));
    ASSERT_NE (reverb, nullptr);
    EXPECT_TRUE (reverb->getOverlay().isVisible());
    EXPECT_TRUE (reverb->getLockButton().getToggleState());
    auto* chorus = dynamic_cast<Tvx_Chorus_Panel*> (find ("Tvx_Chorus_Panel"));
    ASSERT_NE (chorus, nullptr);
    // The counter-check: only the saved lock comes back, and a panel that was not locked opens
    // without its overlay.
    EXPECT_FALSE (chorus->getOverlay().isVisible());
}

TEST_F (PlayingPanels, EchoLinkMovesThePartnerAndSyncSwapsTheLengths)
{
    show();
    auto* panel = dynamic_cast<Tvx_Delay_Panel*> (find ("Tvx_Delay_Panel"));
    ASSERT_NE (panel, nullptr);
    auto* left = find<Tvx_Knob> ("DelayFeedbackLeft", panel);
    auto* right = find<Tvx_Knob> ("DelayFeedbackRight", panel);
    ASSERT_TRUE (left != nullptr && right != nullptr);

    // Link off: only the turned knob moves.
    set ("DelayLink", 0.0f);
    // Also used after linking, to show that the right side left its starting value and is not just
    // equal to the left by chance.
    const float rightBefore = value ("DelayFeedbackRight");
    const float leftBefore = value ("DelayFeedbackLeft");
    dragUp (inGui (*left).getCentre().toFloat().translated (0.0f, -12.0f));
    EXPECT_NE (value ("DelayFeedbackLeft"), leftBefore);
    EXPECT_EQ (value ("DelayFeedbackRight"), rightBefore);

    // Link on: the right knob and its parameter follow the left.
    set ("DelayLink", 1.0f);
    // Read straight after the parameter write, with no messages pumped: the panel must know its
    // link state by then.
    EXPECT_TRUE (panel->isLinked());
    dragUp (inGui (*left).getCentre().toFloat().translated (0.0f, -12.0f), 40.0f);
    // The partner may follow by way of the message queue, so the test waits for both values to
    // agree instead of comparing them at once.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return value ("DelayFeedbackRight") == value ("DelayFeedbackLeft"); }));
    EXPECT_NE (value ("DelayFeedbackRight"), rightBefore);
    EXPECT_EQ (right->getValue(), left->getValue());

    // Sync rebinds both lengths, and back; the linked pair stays linked.
    auto* lengthLeft = find<Tvx_Knob> ("DelayLengthLeft", panel);
    // Both knobs must be looked up before sync goes on, because it changes their names. The
    // pointers stay good, as the same two knobs are bound to other parameters.
    auto* lengthRight = find<Tvx_Knob> ("DelayLengthRight", panel);
    ASSERT_TRUE (lengthLeft != nullptr && lengthRight != nullptr);
    const float freeLeft = value ("DelayLengthLeft"), freeRight = value ("DelayLengthRight");
    set ("DelaySync", 1.0f);
    EXPECT_EQ (lengthLeft->getName(), "DelayLengthLeftSync");
    EXPECT_EQ (lengthRight->getName(), "DelayLengthRightSync");
    EXPECT_EQ (lengthLeft->getParameter(), &parameter ("DelayLengthLeftSync"));
    // Lets any queued write from the rebinding arrive first; without this pause, a late write to
    // the free lengths would go unnoticed by the next two checks.
    pumpMessagesFor (30);
    EXPECT_EQ (value ("DelayLengthLeft"), freeLeft) << "the swap wrote no free length";
    EXPECT_EQ (value ("DelayLengthRight"), freeRight);

    const float syncRightBefore = value ("DelayLengthRightSync");
    // The pointer is still named for the free length, but the knob now drives the synced one, so
    // the link is checked on the synced pair.
    dragUp (inGui (*lengthLeft).getCentre().toFloat().translated (0.0f, -12.0f), 40.0f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return value ("DelayLengthRightSync") == value ("DelayLengthLeftSync"); }));
    EXPECT_NE (value ("DelayLengthRightSync"), syncRightBefore);

    set ("DelaySync", 0.0f);
    EXPECT_EQ (lengthLeft->getName(), "DelayLengthLeft");
    EXPECT_EQ (lengthRight->getName(), "DelayLengthRight");
}

// First records what each preset sets, then uses those recordings as the expected values for a
// choice made through the menu. The expected numbers thus come from the processor itself and need
// no copy here.
TEST_F (PlayingPanels, ReverbPresetsChooseStepUndoAndFollowTheSetting)
{
    show();
    auto* panel = dynamic_cast<Tvx_Reverb_Panel*> (find ("Tvx_Reverb_Panel"));
    ASSERT_NE (panel, nullptr);
    auto& display = panel->getPresetDisplay();
    EXPECT_EQ (inGui (display).getCentre(), juce::Point<int> (2491, 532 - 3));
    EXPECT_EQ (display.getFrameIndex(), 0);

    // Each preset's reverb values, as the processor applies them.
    std::vector<std::vector<float>> presets;
    const std::vector<const char*> ids { "ReverbSize", "ReverbPredelay", "ReverbDecay", "ReverbModFreq",
                                         "ReverbModDepth", "ReverbDamping", "ReverbMix" };
    for (int i = 0; i < 5; ++i)
    {
        // Written without an undo manager. The values are read on the next lines with no pumping,
        // so the preset must be applied within this call.
        settings().setProperty (varnek::IDs::reverbPreset, i, nullptr);
        presets.emplace_back();
        for (auto* id : ids)
            presets.back().push_back (value (id));
    }
    settings().setProperty (varnek::IDs::reverbPreset, 0, nullptr);
    EXPECT_EQ (display.getFrameIndex(), 0) << "the display follows a setting made elsewhere";
    // Empties the history so that the menu choice is the step the later undo takes back, leading
    // from preset 2 to preset 0.
    undo().clearUndoHistory();

    // The menu's third item.
    display.menuItemChosen (3);
    // Menu ids start at 1, since JUCE uses 0 for a menu closed without a choice, so item 3 means
    // preset index 2. The setting must also be stored as an integer, not merely as a number equal
    // to 2.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return settings().getProperty (varnek::IDs::reverbPreset).isInt()
                                                  && (int) settings().getProperty (varnek::IDs::reverbPreset) == 2; }));
    EXPECT_EQ (display.getFrameIndex(), 2);
    for (size_t k = 0; k < ids.size(); ++k)
    {
        EXPECT_FLOAT_EQ (value (ids[k]), presets[2][k]) << ids[k];
        auto* knob = find<Tvx_Knob> (ids[k], panel);
        ASSERT_NE (knob, nullptr);
        EXPECT_FLOAT_EQ ((float) knob->getValue(), presets[2][k]) << ids[k] << " knob";
    }

    // Undo brings the earlier preset back, and the display shows it.
    undo().undo();
    EXPECT_EQ ((int) settings().getProperty (varnek::IDs::reverbPreset), 0);
    EXPECT_EQ (display.getFrameIndex(), 0);

    // A click at the last preset wraps to the first.
    settings().setProperty (varnek::IDs::reverbPreset, 4, nullptr);
    EXPECT_EQ (display.getFrameIndex(), 4);
    // One step on from index 4 would be 5, past the last of the five presets, so the click must
    // give 0.
    Mouse().click (*gui, inGui (display).getCentre().toFloat().translated (-10.0f, 10.0f));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return (int) settings().getProperty (varnek::IDs::reverbPreset) == 0; }));
    EXPECT_EQ (display.getFrameIndex(), 0);
    EXPECT_EQ (display.menu.getNumItems(), 5);
}

TEST_F (PlayingPanels, ReverbPresetAFloatingPointSettingIsReadToo)
{
    // A host state written while the setting was stored as a decimal number.
    settings().setProperty (varnek::IDs::reverbPreset, 3.0, nullptr);
    auto* panel = dynamic_cast<Tvx_Reverb_Panel*> (find ("Tvx_Reverb_Panel"));
    ASSERT_NE (panel, nullptr);
    // The stored 3.0 must select frame 3, just as an integer 3 would.
    EXPECT_EQ (panel->getPresetDisplay().getFrameIndex(), 3);
}

TEST_F (PlayingPanels, ExpressionAmountKnobsFollowTheirDestinations)
{
    // The amount each destination value points the knobs at; empty: the knob stays.
    const std::vector<std::pair<const char*, const char*>> rows {
        { "VelocityDriveAmount", "ExpressionDriveAmount" },
        { "VelocityFilterFreqAmount", "ExpressionFilterFreqAmount" },
        { "VelocityFilterSepAmount", "ExpressionFilterSepAmount" },
        { "VelocityFilterQAmount", "ExpressionFilterQAmount" },
        { "VelocityOsc1TablePosAmount", "ExpressionOsc1TablePosAmount" },
        { "VelocityOsc2TablePosAmount", "ExpressionOsc2TablePosAmount" },
        { "VelocityLFO1TablePosAmount", "ExpressionLFO1TablePosAmount" },
        { "VelocityLFO2TablePosAmount", "ExpressionLFO2TablePosAmount" },
        { "VelocityLFO1Rate", "ExpressionLFO1Rate" },
        { "VelocityLFO2Rate", "ExpressionLFO2Rate" },
        { "VelocityPitchAmount", "ExpressionPitchAmount" },
        { "VelocityFilterAmount", "ExpressionFilterAmount" },
        { "VelocityAuxAmount", "ExpressionAuxAmount" },
        { "KbdVelToAttack", "" },
        { "KbdVelToRelease", "" },
        { "KbdVelToDrive", "" },
        { "KbdVelToFilter", "" },
    };

    auto* panel = find ("Tvx_Expression_Panel");
    ASSERT_NE (panel, nullptr);
    // The knobs take on the name of whichever amount they currently drive, so they are looked up
    // by position. A layout point at y 672 belongs to a component centred at 672 - 33 + 51 = 690.
    // An exact match is required, and null comes back when none is found.
    auto knobAt = [&] (int x, int y) -> Tvx_Knob*
    {
        Tvx_Knob* found = nullptr;
        forEachChildOfType<Tvx_Knob> (panel, [&] (Tvx_Knob* k) { if (inGui (*k).getCentre() == juce::Point<int> (x, y - 33 + 51)) found = k; });
        return found;
    };
    auto* velocityKnob = knobAt (1551, 672);
    auto* expressionKnob = knobAt (1774, 672);
    ASSERT_TRUE (velocityKnob != nullptr && expressionKnob != nullptr);
    EXPECT_EQ (velocityKnob->getName(), "VelocityDriveAmount");
    EXPECT_EQ (expressionKnob->getName(), "ExpressionDriveAmount");
    EXPECT_FALSE (velocityKnob->getAcceptsMacros());
    EXPECT_FALSE (expressionKnob->getAcceptsMacros());

    for (const char* selector : { "VelocityDest", "ExpressionDest" })
    {
        auto& p = parameter (selector);
        // The last value comes from the parameter's range and not from the table, so destinations
        // added beyond the 17 rows are visited too.
        const int last = (int) p.getNormalisableRange().end;
        auto* knob = juce::String (selector) == "VelocityDest" ? velocityKnob : expressionKnob;
        // Carried from one value to the next: where a destination has no amount of its own, the
        // knob is expected to keep the name it had before.
        juce::String expected = knob->getName();
        for (int v = 0; v <= last; ++v)
        {
            SCOPED_TRACE (juce::String (selector) + " " + juce::String (v));
            set (selector, (float) v);
            // Guards the table access. From value 17 on there is no row, and the expectation stays
            // as it was.
            if (juce::isPositiveAndBelow (v, (int) rows.size()))
            {
                const juce::String row = knob == velocityKnob ? rows[(size_t) v].first : rows[(size_t) v].second;
                if (row.isNotEmpty())
                    expected = row;
            }
            EXPECT_EQ (knob->getName(), expected);
            // Compares the parameter's address, so a knob that changed its name but kept driving
            // the old parameter would fail.
            EXPECT_EQ (knob->getParameter(), processor->getTreeState().getParameter (expected));
        }
    }

    // A direct jump after the step-by-step loop: row 14, counted from 0, is KbdVelToRelease.
    set ("VelocityDest", 14.0f);
    EXPECT_EQ (velocityKnob->getName(), "KbdVelToRelease");
}

TEST_F (PlayingPanels, KeyboardPlaysFourOctavesAndAKeyWithoutLabels)
{
    show();
    auto* keyboard = find<Tvx_KeyboardComponent> ("Tvx_KeyboardComponent");
    ASSERT_NE (keyboard, nullptr);
    EXPECT_EQ (inGui (*keyboard), juce::Rectangle<int> (432, 833, 1643, 361));
    EXPECT_EQ (keyboard->getRangeStart(), 48);
    EXPECT_EQ (keyboard->getRangeEnd(), 96);
    EXPECT_EQ (keyboard->getLowestVisibleKey(), 48);
    // The width is shared by white keys only: 1643 / 29 gives about 56.66 pixels each.
    EXPECT_NEAR (keyboard->getKeyWidth(), 1643.0f / 29.0f, 0.01f);
    EXPECT_FLOAT_EQ (keyboard->getBlackNoteWidthProportion(), 0.62f);
    EXPECT_FLOAT_EQ (keyboard->getBlackNoteLengthProportion(), 0.66f);
    EXPECT_EQ (keyboard->findColour (varnek::gui::MidiKeyboardComponent::textLabelColourId).getAlpha(), 0);
    // Back to front as the instrument area lists them, the keyboard in front of all.
    int previous = -1;
    for (const auto& place : Tvx_GUI::getPanelPlaces())
    {
        auto* child = find (place.name);
        ASSERT_NE (child, nullptr) << place.name;
        // A higher index lies further in front. A component that is not a direct child gives -1,
        // which fails here because the comparison itself starts at -1.
        const int index = gui->getIndexOfChildComponent (child);
        EXPECT_GT (index, previous) << place.name;
        previous = index;
    }

    // White keys: 29 from 48 to 96; the last one ends at the right edge.
    int whites = 0;
    // The upper limit is included: four octaves of 7 white keys make 28, and the closing C at note
    // 96 makes 29.
    for (int note = 48; note <= 96; ++note)
        if (! juce::MidiMessage::isMidiNoteBlack (note))
            ++whites;
    EXPECT_EQ (whites, 29);
    EXPECT_NEAR (keyboard->getRectangleForKey (96).getRight(), 1643.0f, 1.0f);
    const auto white = keyboard->getRectangleForKey (48), black = keyboard->getRectangleForKey (49);
    EXPECT_NEAR (black.getWidth() / white.getWidth(), 0.62f, 0.01f);
    EXPECT_NEAR (black.getHeight() / white.getHeight(), 0.66f, 0.01f);

    // A press on the first white key plays note 48 on the processor's keyboard state.
    const auto at = white.getCentre().translated (0.0f, white.getHeight() * 0.35f);
    Mouse mouse;
    // The press is given in the keyboard's own coordinates, the ones its key rectangles use, and
    // not in those of the instrument area.
    mouse.down (*keyboard, at);
    EXPECT_TRUE (processor->getKeyboardState().isNoteOn (1, 48));
    mouse.up (*keyboard, at);
    EXPECT_FALSE (processor->getKeyboardState().isNoteOn (1, 48));
}

TEST_F (PlayingPanels, PerformanceWheelsBendBackAndModStays)
{
    show();
    auto* bend = find<juce::Slider> ("PitchBend");
    auto* mod = find<juce::Slider> ("ModWheelInput");
    ASSERT_TRUE (bend != nullptr && mod != nullptr);
    EXPECT_EQ (inGui (*bend), juce::Rectangle<int> (65, 907, 79, 224));
    EXPECT_EQ (inGui (*mod), juce::Rectangle<int> (153, 907, 79, 224));

    // Dragged from where it is, not jumping to the pressed point.
    const float modBefore = value ("ModWheelInput");
    Mouse mouse;
    const auto modCentre = inGui (*mod).getCentre().toFloat();
    // The wheel is 224 high, so 80 below its centre is still on it. A wheel that jumps to the
    // pressed point would change its value here.
    mouse.down (*gui, modCentre.translated (0.0f, 80.0f));
    pumpMessagesFor (10);
    EXPECT_EQ (value ("ModWheelInput"), modBefore) << "a press alone moves nothing";
    mouse.drag (*gui, modCentre.translated (0.0f, 40.0f));
    mouse.up (*gui, modCentre.translated (0.0f, 40.0f));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return value ("ModWheelInput") > modBefore; }));
    const float modAfter = value ("ModWheelInput");
    // Gives a wheel that springs back the time to do so, which is what the bend wheel must do
    // further down.
    pumpMessagesFor (30);
    EXPECT_EQ (value ("ModWheelInput"), modAfter) << "the modulation wheel stays";

    const auto bendCentre = inGui (*bend).getCentre().toFloat();
    mouse.down (*gui, bendCentre);
    mouse.drag (*gui, bendCentre.translated (0.0f, -30.0f));
    pumpMessagesFor (10);
    EXPECT_GT (value ("PitchBend"), 0.0f);
    mouse.up (*gui, bendCentre.translated (0.0f, -30.0f));
    // The return to 0 is waited for, since it need not happen within the release itself.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return value ("PitchBend") == 0.0f; })) << "the bend wheel springs back";

    // Volume, hold and octave where they belong.
    auto* volume = find ("Volume");
    ASSERT_NE (volume, nullptr);
    EXPECT_EQ (inGui (*volume), juce::Rectangle<int> (316 - 45, 940 - 33, 90, 103));
    auto* hold = find ("KeyboardHold");
    auto* octave = find ("MasterOctave");
    ASSERT_TRUE (hold != nullptr && octave != nullptr);
    EXPECT_EQ (inGui (*hold).getPosition(), juce::Point<int> (276, 1096));
    EXPECT_EQ (inGui (*octave).getPosition(), juce::Point<int> (270, 1011));
}

namespace
{
    // Counts from 1, as the parameter ids do. The number must belong to an existing macro, because
    // the cast result is dereferenced unchecked.
    varnek::MacroProcessorParameter& macro (Tarnovex3AudioProcessor& p, int n)
    {
        return *dynamic_cast<varnek::MacroProcessorParameter*> (p.getTreeState().getParameter ("macro" + juce::String (n)));
    }
}

TEST_F (PlayingPanels, MacroElementsSitWhereTheyBelong)
{
    auto* panel = dynamic_cast<Tvx_Macro_Panel*> (find ("Tvx_Macro_Panel"));
    ASSERT_NE (panel, nullptr);

    // The knob is given by a layout point from which its bounds follow, while handle and display
    // are given as finished rectangles. For the first row, 2174 - 45 and 918 - 33 put the knob's
    // corner at 2129, 885.
    struct Row { int knobX, knobY; juce::Rectangle<int> handle, display; };
    const Row rows[] = {
        { 2174, 918, { 2243, 884, 50, 50 }, { 2226, 957, 71, 27 } },
        { 2393, 918, { 2462, 884, 50, 50 }, { 2445, 957, 71, 27 } },
        { 2174, 1059, { 2243, 1025, 50, 50 }, { 2226, 1098, 71, 27 } },
        { 2393, 1059, { 2462, 1025, 50, 50 }, { 2445, 1098, 71, 27 } },
    };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i + 1);
        // Elements count from 0, while macro ids and numbers count from 1.
        auto& e = panel->getElement (i);
        EXPECT_EQ (e.knob.getName(), "macro" + juce::String (i + 1));
        EXPECT_EQ (inGui (e.knob), juce::Rectangle<int> (rows[i].knobX - 45, rows[i].knobY - 33, 90, 103));
        EXPECT_EQ (inGui (e.handle), rows[i].handle);
        EXPECT_EQ (inGui (e.display), rows[i].display);
        EXPECT_EQ (e.handle.macroId, "macro" + juce::String (i + 1));
        EXPECT_EQ (e.handle.macroNumber, i + 1);
        EXPECT_EQ (e.handle.colour, juce::Colour (0xffe9deaa));
        EXPECT_FALSE (e.knob.getAcceptsMacros()) << "a macro knob is no macro target";
    }
    EXPECT_EQ (&gui->getMacroGUIState(), &gui->getMacroGUIState());
    EXPECT_TRUE (gui->getMacroGUIState() == panel->getGUIState()) << "the knobs read the macro panel's coronas";
}

// The panel's corona value is 0 for none, the macro's number for one macro, and 5 for all. Each
// step here changes that value and then waits for the knobs to follow it.
TEST_F (PlayingPanels, CoronasShowOnActivityAndHideTenSecondsAfter)
{
    show();
    auto* panel = dynamic_cast<Tvx_Macro_Panel*> (find ("Tvx_Macro_Panel"));
    ASSERT_NE (panel, nullptr);
    auto* cutoff = find<Tvx_Knob> ("FilterFreq");
    auto* mix = find<Tvx_Knob> ("OscMix");
    ASSERT_TRUE (cutoff != nullptr && mix != nullptr);
    // One target for each macro, so a ring on the wrong knob can be told from the right one.
    macro (*processor, 3).addMapping ("FilterFreq");
    macro (*processor, 1).addMapping ("OscMix");
    // Starts from no rings, whatever adding the mappings may have switched on.
    panel->setCoronas (0);
    pumpMessagesFor (20);

    // Turning macro 3 rings only the knobs it drives.
    auto& m3 = macro (*processor, 3);
    m3.setValueNotifyingHost (0.6f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return panel->getCoronas() == 3; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return cutoff->getCoronaVisible(); }));
    EXPECT_FALSE (mix->getCoronaVisible());

    // A click on an empty spot of the panel shows all; on macro 2's display macro 2's.
    Mouse().click (*gui, { 2110.0f, 1140.0f });
    // Makes sure the clicked point really is bare panel. If a layout change put a control there,
    // this check would name the cause.
    EXPECT_EQ (gui->getComponentAt (juce::Point<int> (2110, 1140)), panel);
    EXPECT_EQ (panel->getCoronas(), 5);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return mix->getCoronaVisible() && cutoff->getCoronaVisible(); }));

    // Counted before the click, so that the test can wait until the window of the opened menu has
    // gone again.
    const int windows = juce::Desktop::getInstance().getNumComponents();
    // Element 1 is the second macro, hence the expected corona value of 2.
    Mouse().click (*gui, inGui (panel->getElement (1).display).getCentre().toFloat());
    EXPECT_EQ (panel->getCoronas(), 2);
    // The display opened its list of targets: closed again.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (waitForWindowCount ([&] (int n) { return n <= windows; }));

    // A patch load shows all, and ten seconds after the last activity they hide.
    // The hiding counts from inside the load: stamped before it, the time to the hiding
    // is at least ten seconds (less a timer's early tick).
    panel->setCoronas (0);
    const auto loadStarted = juce::Time::getMillisecondCounterHiRes();
    loadPatch ({ { "FilterFreq", 2000.0f } });
    EXPECT_EQ (panel->getCoronas(), 5);
    pumpMessagesFor (8000);
    // On a slow machine the pumping can overrun ten seconds, when the rings may rightly be gone;
    // the check is made only if there was still time left.
    if (juce::Time::getMillisecondCounterHiRes() - loadStarted < 10000.0 - timerEarlyMs)
    {
        EXPECT_EQ (panel->getCoronas(), 5) << "hidden before ten seconds";
    }
    EXPECT_TRUE (pumpMessagesUntil ([&] { return panel->getCoronas() == 0; }));
    // A lower bound only. How late the hiding may come is limited by the wait above, not here.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - loadStarted, 10000.0 - timerEarlyMs);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! cutoff->getCoronaVisible(); }));
}
