#include "GuiTestSupport.h"

#include "Editor/Panels/Tvx_Effects_Panels.h"
#include "Editor/Panels/Tvx_Performance_Panels.h"
#include "Editor/Tvx_GUI.h"
#include "Editor/Tvx_Knob.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/Identifiers/Identifiers.h"
#include "VK_Shared_Lib/Parameters/StoredValueLaw.h"
#include "VK_Shared_Lib/PatchBrowser/PatchFile.h"

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // The instrument area of a fresh processor, on the desktop for injected clicks.
    class PlayingPanels : public DataRootTest
    {
    protected:
        void SetUp() override
        {
            DataRootTest::SetUp();
            processor = std::make_unique<Tarnovex3AudioProcessor>();
            gui = std::make_unique<Tvx_GUI> (*processor, processor->getTreeState());
            gui->setBounds (0, 0, Tvx_GUI::designWidth, Tvx_GUI::designHeight);
        }

        void TearDown() override
        {
            if (gui != nullptr && gui->isOnDesktop())
                gui->removeFromDesktop();
            gui.reset();
            processor.reset();
            pumpMessagesFor (20);
            DataRootTest::TearDown();
        }

        void show() { ASSERT_TRUE (showOnDesktop (*gui, { 0, 0 })); }

        template <typename T = juce::Component>
        T* find (const juce::String& name, juce::Component* inside = nullptr)
        {
            T* found = nullptr;
            forEachChildOfType<juce::Component> (inside != nullptr ? inside : gui.get(), [&] (juce::Component* c)
            {
                if (found == nullptr && c->getName() == name)
                    found = dynamic_cast<T*> (c);
            });
            return found;
        }

        juce::Rectangle<int> inGui (juce::Component& c) { return gui->getLocalArea (c.getParentComponent(), c.getBounds()); }

        juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->getTreeState().getParameter (id); }
        float value (const juce::String& id) { auto& p = parameter (id); return p.convertFrom0to1 (p.getValue()); }
        void set (const juce::String& id, float v) { auto& p = parameter (id); p.setValueNotifyingHost (p.convertTo0to1 (v)); }

        juce::ValueTree& settings() { return processor->getPerInstanceSettings(); }
        juce::UndoManager& undo() { return processor->getUndoManager(); }

        // A drag upwards from the point, in the instrument area's coordinates.
        void dragUp (juce::Point<float> from, float distance = 60.0f)
        {
            Mouse().dragFromTo (*gui, from, from.translated (0.0f, -distance));
            pumpMessagesFor (20);
        }

        // A patch of parameter values (real values, written as a patch stores them),
        // loaded as a host state restore loads one.
        void loadPatch (std::initializer_list<std::pair<const char*, float>> values)
        {
            auto patch = varnek::lyx::createEmptyPatchTree();
            auto data = patch.getChildWithName ("parameter_data");
            for (const auto& [id, v] : values)
            {
                auto& p = parameter (id);
                const float normalised = p.convertTo0to1 (v);
                const float stored = [&] { if (auto* law = dynamic_cast<varnek::StoredValueLaw*> (&p)) return law->toStoredValue (normalised);
                                           return v; }();
                data.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", stored } }), nullptr);
            }
            processor->getPatchManager().loadPatchTree (patch);
            pumpMessagesFor (20);
        }

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<Tvx_GUI> gui;
    };

    struct LockCase
    {
        const char* panel;
        const char* lockKey;
        const char* led;              // empty: no LED
        juce::Point<int> ledAt, lockAt;
        std::vector<const char*> group;
        const char* knob;             // a knob of the panel the overlay must shield
    };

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
        const float candidate = range.snapToLegalValue (range.convertFrom0to1 (p.getValue() < 0.5f ? 0.8f : 0.2f));
        return candidate != now ? candidate : range.end;
    }
}

TEST_F (PlayingPanels, LocksKeepTheirGroupShieldThePanelAndUndo)
{
    show();
    for (const auto& c : lockCases())
    {
        SCOPED_TRACE (c.panel);
        auto* panel = find (c.panel);
        ASSERT_NE (panel, nullptr);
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
            EXPECT_EQ (lockable->getStateLed().getParentComponent(), nullptr) << "no LED on this panel";
        }

        // One click: one undo step writing the key and flagging the whole group.
        Mouse().click (*gui, inGui (lock).getCentre().toFloat());
        EXPECT_TRUE ((bool) settings().getProperty (c.lockKey));
        EXPECT_TRUE (lock.getToggleState());
        auto& overlay = lockable->getOverlay();
        EXPECT_TRUE (overlay.isVisible());
        EXPECT_EQ (overlay.getBounds(), panel->getLocalBounds());
        EXPECT_FLOAT_EQ (overlay.alpha, 0.4f);

        for (const char* id : c.group)
        {
            SCOPED_TRACE (id);
            auto& p = parameter (id);
            const float before = p.getValue();
            p.setValueNotifyingHost (p.convertTo0to1 (otherValue (p)));
            EXPECT_EQ (p.getValue(), before) << "automation moved a locked parameter";
        }

        // The overlay takes a click meant for a knob; the lock stays clickable.
        if (c.knob != nullptr)
        {
            auto* knob = find (c.knob, panel);
            ASSERT_NE (knob, nullptr);
            const float before = value (c.knob);
            dragUp (inGui (*knob).getCentre().toFloat().translated (0.0f, -12.0f));
            EXPECT_EQ (value (c.knob), before);
            EXPECT_EQ (gui->getComponentAt (inGui (*knob).getCentre()), &overlay);
        }
        EXPECT_EQ (gui->getComponentAt (inGui (lock).getCentre()), &lock);

        // Undo unlocks and lifts the overlay.
        undo().undo();
        EXPECT_FALSE ((bool) settings().getProperty (c.lockKey));
        EXPECT_FALSE (overlay.isVisible());
        EXPECT_FALSE (lock.getToggleState());
        auto& p = parameter (c.group.front());
        p.setValueNotifyingHost (p.convertTo0to1 (otherValue (p)));
        EXPECT_NE (p.getValue(), p.getDefaultValue()) << "unlocked again, the parameter follows automation";
        p.setValueNotifyingHost (p.getDefaultValue());
    }
}

TEST_F (PlayingPanels, ALockedEchoKeepsItsValuesThroughAPatchLoad)
{
    show();
    auto* panel = dynamic_cast<Tvx_Delay_Panel*> (find ("Tvx_Delay_Panel"));
    ASSERT_NE (panel, nullptr);

    set ("DelayFeedbackLeft", 70.0f);
    set ("DelayState", 1.0f);
    Mouse().click (*gui, inGui (panel->getLockButton()).getCentre().toFloat());
    ASSERT_TRUE ((bool) settings().getProperty (varnek::IDs::delayLock));

    auto* knob = find<Tvx_Knob> ("DelayFeedbackLeft", panel);
    ASSERT_NE (knob, nullptr);
    const double knobBefore = knob->getValue();
    const bool ledBefore = panel->getStateLed().getToggleState();

    loadPatch ({ { "DelayFeedbackLeft", 10.0f }, { "DelayState", 0.0f }, { "FilterFreq", 1234.0f } });

    EXPECT_FLOAT_EQ (value ("DelayFeedbackLeft"), 70.0f);
    EXPECT_FLOAT_EQ (value ("DelayState"), 1.0f);
    EXPECT_EQ (knob->getValue(), knobBefore);
    EXPECT_EQ (panel->getStateLed().getToggleState(), ledBefore);
    EXPECT_NEAR (value ("FilterFreq"), 1234.0f, 1.0f) << "the rest of the instrument changes";
    EXPECT_TRUE ((bool) settings().getProperty (varnek::IDs::delayLock));
}

TEST_F (PlayingPanels, AHostStateWithReverbLockReopensLocked)
{
    processor->getPerInstanceSettings().setProperty (varnek::IDs::reverbLock, true, nullptr);
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);

    gui.reset();
    processor = std::make_unique<Tarnovex3AudioProcessor>();
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    gui = std::make_unique<Tvx_GUI> (*processor, processor->getTreeState());
    gui->setBounds (0, 0, Tvx_GUI::designWidth, Tvx_GUI::designHeight);

    auto* reverb = dynamic_cast<Tvx_Reverb_Panel*> (find ("Tvx_Reverb_Panel"));
    ASSERT_NE (reverb, nullptr);
    EXPECT_TRUE (reverb->getOverlay().isVisible());
    EXPECT_TRUE (reverb->getLockButton().getToggleState());
    auto* chorus = dynamic_cast<Tvx_Chorus_Panel*> (find ("Tvx_Chorus_Panel"));
    ASSERT_NE (chorus, nullptr);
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
    const float rightBefore = value ("DelayFeedbackRight");
    const float leftBefore = value ("DelayFeedbackLeft");
    dragUp (inGui (*left).getCentre().toFloat().translated (0.0f, -12.0f));
    EXPECT_NE (value ("DelayFeedbackLeft"), leftBefore);
    EXPECT_EQ (value ("DelayFeedbackRight"), rightBefore);

    // Link on: the right knob and its parameter follow the left.
    set ("DelayLink", 1.0f);
    EXPECT_TRUE (panel->isLinked());
    dragUp (inGui (*left).getCentre().toFloat().translated (0.0f, -12.0f), 40.0f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return value ("DelayFeedbackRight") == value ("DelayFeedbackLeft"); }));
    EXPECT_NE (value ("DelayFeedbackRight"), rightBefore);
    EXPECT_EQ (right->getValue(), left->getValue());

    // Sync rebinds both lengths, and back; the linked pair stays linked.
    auto* lengthLeft = find<Tvx_Knob> ("DelayLengthLeft", panel);
    auto* lengthRight = find<Tvx_Knob> ("DelayLengthRight", panel);
    ASSERT_TRUE (lengthLeft != nullptr && lengthRight != nullptr);
    const float freeLeft = value ("DelayLengthLeft"), freeRight = value ("DelayLengthRight");
    set ("DelaySync", 1.0f);
    EXPECT_EQ (lengthLeft->getName(), "DelayLengthLeftSync");
    EXPECT_EQ (lengthRight->getName(), "DelayLengthRightSync");
    EXPECT_EQ (lengthLeft->getParameter(), &parameter ("DelayLengthLeftSync"));
    pumpMessagesFor (30);
    EXPECT_EQ (value ("DelayLengthLeft"), freeLeft) << "the swap wrote no free length";
    EXPECT_EQ (value ("DelayLengthRight"), freeRight);

    const float syncRightBefore = value ("DelayLengthRightSync");
    dragUp (inGui (*lengthLeft).getCentre().toFloat().translated (0.0f, -12.0f), 40.0f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return value ("DelayLengthRightSync") == value ("DelayLengthLeftSync"); }));
    EXPECT_NE (value ("DelayLengthRightSync"), syncRightBefore);

    set ("DelaySync", 0.0f);
    EXPECT_EQ (lengthLeft->getName(), "DelayLengthLeft");
    EXPECT_EQ (lengthRight->getName(), "DelayLengthRight");
}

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
        settings().setProperty (varnek::IDs::reverbPreset, i, nullptr);
        presets.emplace_back();
        for (auto* id : ids)
            presets.back().push_back (value (id));
    }
    settings().setProperty (varnek::IDs::reverbPreset, 0, nullptr);
    EXPECT_EQ (display.getFrameIndex(), 0) << "the display follows a setting made elsewhere";
    undo().clearUndoHistory();

    // The menu's third item.
    display.menuItemChosen (3);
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
    EXPECT_EQ (panel->getPresetDisplay().getFrameIndex(), 3);
}
