/*
 * Checks the synth panels' controls in the assembled GUI: each is looked up by name, its bounds
 * are converted to GUI coordinates and compared with its expected place. One test takes the places
 * from the position table, another from literal numbers. The edit buttons are driven by parameter
 * changes and clicks, and the message loop has to run before the outcome is checked. The last test
 * only writes pictures.
 */
#include "InstrumentAreaTest.h"

#include "Editor/Panels/Tvx_Display.h"
#include "Editor/Panels/Tvx_Synth_Panels.h"
#include "Editor/Tvx_GUI.h"
#include "Editor/Tvx_Knob.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/CPT/DataArchive.h"

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    class SynthPanels : public InstrumentAreaTest
    {
    protected:
        // Every descendant of that name, in the instrument area's coordinates.
        std::vector<juce::Component*> find (const juce::String& name)
        {
            std::vector<juce::Component*> found;
            forEachChildOfType<juce::Component> (gui.get(), [&] (juce::Component* c)
            {
                // Only a direct child of a synth panel counts, so a component of the same name
                // nested deeper is left out. With no match the result is empty, so front() needs a
                // name that exists.
                if (c->getName() == name && dynamic_cast<Tvx_Synth_Panel*> (c->getParentComponent()) != nullptr)
                    found.push_back (c);
            });
            return found;
        }

        // Bounds are relative to the parent, so the conversion starts there; starting from c would
        // add its position twice.
        juce::Rectangle<int> boundsInGui (juce::Component& c) { return gui->getLocalArea (c.getParentComponent(), c.getBounds()); }

        void set (const char* id, float value)
        {
            auto* p = processor->getTreeState().getParameter (id);
            // The value comes in the parameter's own units, while JUCE's setter expects 0 to 1.
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
    };

    juce::Point<int> frameSize (const char* imagePath, int frames)
    {
        const auto image = DataArchive::getShared().getImage (imagePath);
        // Frames are stacked vertically, so only the height is divided: a 40 x 120 strip of 3
        // frames gives 40 x 40. A count of 0 is treated as 1 to avoid dividing by zero.
        return { image.getWidth(), image.getHeight() / juce::jmax (1, frames) };
    }
}

TEST_F (SynthPanels, EveryControlSitsOnItsPlaceInTheInstrumentArea)
{
    using Kind = PanelPositions::Kind;
    int checked = 0;
    for (const char* panelName : { "Osc", "Mod_Glide_Mix", "Aux_Pitch_Mod", "Filter_LFO", "Env" })
    {
        const PanelPositions::Panel* table = nullptr;
        for (const auto& p : PanelPositions::panels)
            if (juce::String (p.name) == panelName)
                table = &p;
        ASSERT_NE (table, nullptr);

        for (int i = 0; i < table->numControls; ++i)
        {
            const auto& row = table->controls[i];
            const juce::String name = juce::String (row.id) + (row.kind == Kind::waveEdit ? "Edit" : "");
            const auto found = find (name);
            ASSERT_EQ (found.size(), 1u) << name;
            auto& c = *found.front();
            EXPECT_TRUE (c.isVisible()) << name;
            EXPECT_EQ (c.getParentComponent()->getName(), juce::String ("Tvx_") + panelName + "_Panel") << name;

            const auto b = boundsInGui (c);
            // For a knob the row holds a point inside the box, not its corner: a row at (1329,
            // 391) gives a box starting at (1284, 358).
            if (row.kind == Kind::knob)
                EXPECT_EQ (b, juce::Rectangle<int> (row.x - 45, row.y - 33, 90, 103)) << name;
            else if (row.kind == Kind::display)
                EXPECT_EQ (b, juce::Rectangle<int> (row.x - 42, row.y - 34, 85, 62)) << name;
            else if (row.kind == Kind::waveEdit)
                EXPECT_EQ (b, juce::Rectangle<int> (row.x, row.y, row.width, row.height)) << name;
            else
            {
                // Switches and buttons at their corner, one frame of their image in size.
                EXPECT_EQ (b.getPosition(), juce::Point<int> (row.x, row.y)) << name;
                EXPECT_GT (b.getWidth() * b.getHeight(), 0) << name;
            }
            ++checked;
        }
    }
    // The loop passes over rows missing from the table without failing; the fixed total of 76
    // catches them.
    EXPECT_EQ (checked, 12 + 12 + 11 + 22 + 19);
}

TEST_F (SynthPanels, SampledPlacesAndImageSizedSwitches)
{
    struct Case { const char* name; juce::Rectangle<int> expected; };
    // These numbers don't come from the position table, so a wrong row there fails here even
    // though the test above would agree with it.
    const Case cases[] = {
        { "FilterFreq", { 1284, 358, 90, 103 } },
        { "Osc1WaveformEdit", { 63, 171, 88, 29 } },
        { "LFO1WaveformEdit", { 952, 171, 88, 29 } },
        { "LFO2WaveformEdit", { 1063, 171, 89, 29 } },
        { "FilterType", { 1287, 75, 85, 62 } },
        { "AmpRelease", { 1840, 358, 90, 103 } },
    };
    for (const auto& c : cases)
    {
        const auto found = find (c.name);
        ASSERT_EQ (found.size(), 1u) << c.name;
        EXPECT_EQ (boundsInGui (*found.front()), c.expected) << c.name;
    }

    // Switches take one frame of their strip at their corner; the second LFO source
    // switch takes the first's size.
    const auto ring = frameSize ("3D/buttons/ringmod_button.png", dynamic_cast<Tvx_Switch*> (find ("RingModulation").front())->getNumPositions());
    EXPECT_EQ (boundsInGui (*find ("RingModulation").front()), juce::Rectangle<int> (613, 382, ring.x, ring.y));
    const auto first = boundsInGui (*find ("LFOToTable1Source").front());
    EXPECT_EQ (first.getPosition(), juce::Point<int> (57, 450));
    EXPECT_EQ (boundsInGui (*find ("LFOToTable2Source").front()), first.withPosition (169, 450));
    // Two empty rectangles would also have equal sizes, so the first must have a real width.
    EXPECT_GT (first.getWidth(), 0);
}

TEST_F (SynthPanels, TheEditButtonIsLiveOnlyAtTheUserTable)
{
    struct Case { const char* id; float userValue; int page; };
    for (const auto& c : { Case { "Osc1Waveform", 10.0f, 0 }, Case { "Osc2Waveform", 10.0f, 1 },
                           Case { "LFO1Waveform", -1.0f, 2 }, Case { "LFO2Waveform", -1.0f, 3 } })
    {
        auto* button = dynamic_cast<Tvx_Wave_Edit_Button*> (find (juce::String (c.id) + "Edit").front());
        ASSERT_NE (button, nullptr) << c.id;
        auto* parameter = processor->getTreeState().getParameter (c.id);
        // A negative userValue stands for the end of the parameter's range. The value then serves
        // as an index into the value strings, which confirms that it selects the user entry.
        const float user = c.userValue >= 0.0f ? c.userValue : parameter->getNormalisableRange().end;
        EXPECT_EQ (parameter->getAllValueStrings()[(int) user], juce::String (c.page < 2 ? "Wavetable (WT)" : "User LFO")) << c.id;

        int opened = -1;
        button->onOpenTable = [&] (int page) { opened = page; };

        for (const float other : { 0.0f, 2.0f, user - 1.0f })
        {
            // Each round starts from the live state, so the inactive state awaited below comes
            // from this change and not from the previous round.
            set (c.id, user);
            pumpMessagesUntil ([&] { return ! button->isInactive(); });
            set (c.id, other);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return button->isInactive(); })) << c.id << " at " << other;
            // triggerClick() is delivered through the message queue, so messages must run before
            // "nothing opened" means anything.
            button->triggerClick();
            pumpMessagesFor (20);
            EXPECT_EQ (opened, -1) << c.id << " ignores clicks at " << other;
        }

        set (c.id, user);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! button->isInactive(); })) << c.id;
        button->triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return opened == c.page; })) << c.id;
    }
}

TEST_F (SynthPanels, PanelsOverTheBackground)
{
    auto image = gui->createComponentSnapshot (gui->getLocalBounds(), true, 1.0f);
    writePng (image.rescaled (1300, 600), "synth-panels");
    // At scale 1 the crop is in GUI coordinates; the two crops overlap by 20 pixels, from 1380 to
    // 1400.
    writePng (image.getClippedImage ({ 0, 0, 1400, 800 }), "synth-panels-left");
    writePng (image.getClippedImage ({ 1380, 0, 700, 800 }), "synth-panels-right");
}
