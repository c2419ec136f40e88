#include "GuiTestSupport.h"

#include "Editor/Panels/Tvx_Effects_Panels.h"
#include "Editor/Panels/Tvx_Performance_Panels.h"
#include "Editor/Tvx_GUI.h"
#include "Editor/Tvx_Knob.h"
#include "Editor/Tvx_PluginGUIContainer.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/Identifiers/Identifiers.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;

namespace
{
    using Editor = Tarnovex3AudioProcessorEditor;

    float brightness (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
            {
                sum += image.getPixelAt (x, y).getBrightness();
                ++n;
            }
        return n > 0 ? (float) (sum / n) : 0.0f;
    }

    // The share of pixels in the area that are pure black: holes where nothing painted.
    float blackShare (const juce::Image& image, juce::Rectangle<int> area)
    {
        int black = 0, n = 0;
        for (int y = area.getY(); y < area.getBottom(); y += 3)
            for (int x = area.getX(); x < area.getRight(); x += 3)
            {
                const auto c = image.getPixelAt (x, y);
                black += (c.getRed() + c.getGreen() + c.getBlue() == 0) ? 1 : 0;
                ++n;
            }
        return n > 0 ? (float) black / (float) n : 0.0f;
    }
}

class PlayingEditorLook : public DataRootTest {};

// The whole editor as a user sees it: every panel, a locked panel dark with its lock
// bright, macro rings, learn mode's boxes, and the browser over its overlay. Written
// at the design size and at the start-up size for looking at.
TEST_F (PlayingEditorLook, LockedPanelsRingsLearnModeAndBrowser)
{
    if (! hasDataArchive())
        GTEST_SKIP() << "the data archive was not built";

    Tarnovex3AudioProcessor processor;
    // This data root has no factory patches: an empty patch brings every parameter to
    // its default, as the Init patch does at start-up.
    processor.getPatchManager().loadPatchTree (varnek::lyx::createEmptyPatchTree());
    std::unique_ptr<Editor> editor (dynamic_cast<Editor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);
    editor->setSize (2600, 1313);
    pumpMessagesFor (20);

    // This data root has no factory Init patch: its warning is put away.
    auto& alerts = editor->getAlertManager();
    for (int i = 0; i < 4 && alerts.getNumAlerts() > 0; ++i)
        alerts.getAlert (0)->setVisible (false);
    pumpMessagesFor (20);

    for (const char* id : { "ChorusState", "DelayState", "ReverbState" })
    {
        juce::Component* led = nullptr;
        forEachChildOfType<Tvx_GUI_Helpers::FX_State_Button> (editor.get(), [&] (Tvx_GUI_Helpers::FX_State_Button* b)
                                                              { if (b->getName() == id) led = b; });
        ASSERT_NE (led, nullptr) << id;
        EXPECT_GE (processor.getTreeState().getParameter (id)->getValue(), 0.5f) << id << " starts on";
        EXPECT_TRUE (dynamic_cast<juce::Button*> (led)->getToggleState()) << id << " lit";
    }

    // The instrument area begins 73 design pixels down.
    const int top = 73;
    const auto plain = saveSnapshot (*editor, "playing-editor-2600x1313");
    for (const auto& place : Tvx_GUI::getPanelPlaces())
    {
        const juce::Rectangle<int> area (place.x, place.y + top, place.width, place.height);
        EXPECT_LT (blackShare (plain, area), 0.25f) << place.name << " has black holes";
    }

    // Locked: the panel darkens, its lock does not.
    const juce::Rectangle<int> reverbKnobs (2120, 500 + top, 300, 200);
    const juce::Rectangle<int> reverbLock (2525, 764 + top, 20, 16);
    processor.getPerInstanceSettings().setProperty (varnek::IDs::reverbLock, true, nullptr);
    processor.getPerInstanceSettings().setProperty (varnek::IDs::arpLock, true, nullptr);
    auto* m1 = dynamic_cast<varnek::MacroProcessorParameter*> (processor.getTreeState().getParameter ("macro1"));
    ASSERT_NE (m1, nullptr);
    m1->addMapping ("FilterFreq");
    m1->setMappingAmount ("FilterFreq", 0.4f);
    m1->addMapping ("ChorusDepth");
    m1->setMappingAmount ("ChorusDepth", 0.3f);
    processor.getTreeState().getParameter ("macro1")->setValueNotifyingHost (0.5f);

    for (const char* id : { "ChorusDepth", "FilterFreq" })
    {
        Tvx_Knob* knob = nullptr;
        forEachChildOfType<Tvx_Knob> (editor.get(), [&] (Tvx_Knob* k) { if (k->getName() == id) knob = k; });
        ASSERT_NE (knob, nullptr);
        // The knobs hear of their mappings through the macros' listeners.
        tvxtest::pumpMessagesUntil ([&] { return knob->isMacroAssigned (0) && knob->getMacroAmount (0) > 0.2f && knob->getCoronaVisible(); });
        EXPECT_TRUE (knob->isMacroAssigned (0)) << id;
        EXPECT_GT (knob->getMacroAmount (0), 0.2f) << id;
        EXPECT_TRUE (knob->getCoronaVisible()) << id << " rings";
    }
    const auto locked = saveSnapshot (*editor, "playing-editor-locked-rings-2600x1313");
    writePng (plain.getClippedImage ({ 2090, top, 480, 1160 }), "playing-crop-effects");
    writePng (locked.getClippedImage ({ 2090, top, 480, 1160 }), "playing-crop-effects-locked-rings");
    writePng (locked.getClippedImage ({ 40, 330 + top, 600, 860 }), "playing-crop-arp-chord-performance-locked");
    EXPECT_LT (brightness (locked, reverbKnobs), brightness (plain, reverbKnobs) * 0.75f) << "a locked panel is dark";
    EXPECT_GT (brightness (locked, reverbLock), brightness (plain, reverbLock) * 0.9f) << "its lock stays bright";

    editor->setSize (1560, 787);
    pumpMessagesFor (20);
    saveSnapshot (*editor, "playing-editor-locked-rings-1560x787");

    auto& midi = processor.getMidiCCManager().getMidiCCTree();
    midi.setProperty ("learn", true, nullptr);
    pumpMessagesFor (50);
    saveSnapshot (*editor, "playing-editor-learn-1560x787");
    midi.setProperty ("learn", false, nullptr);

    processor.getPerInstanceSettings().setProperty (varnek::IDs::isBrowserVisible, true, nullptr);
    pumpMessagesFor (50);
    saveSnapshot (*editor, "playing-editor-browser-1560x787");
    processor.getPerInstanceSettings().setProperty (varnek::IDs::isBrowserVisible, false, nullptr);
}
