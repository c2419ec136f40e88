/*
 * Checks MIDI learn from the side of the controls: overlays that appear in learn mode, clicks that
 * pick a target, double clicks that remove a mapping, and the label with the controller number.
 * Rig connects three LearnBox controls to one manager, and the tests steer it through the "learn"
 * and "param" properties of the manager's tree. To make a mapping they set "param" first and then
 * call assignController, which acts on that target. The mouse tests need the rig on the desktop,
 * while the label tests draw into an image and inspect its pixels.
 */
#include "GuiTestSupport.h"
#include "StandInProcessor.h"

#include "VK_Shared_Lib/GUI/MidiMappable.h"
#include "VK_Shared_Lib/MidiCC/MidiCCManager.h"

#include <gtest/gtest.h>

using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;
using varnek::gui::MidiMappable_GUI_Base;

namespace
{
    // The smallest learnable control: a dark box that draws its learn label while
    // the manager learns.
    struct LearnBox : juce::Component, MidiMappable_GUI_Base
    {
        // The name is also the parameter ID: a click on the box named "FilterFreq" puts that text
        // into "param".
        explicit LearnBox (const juce::String& name) : MidiMappable_GUI_Base (this)
        {
            setName (name);
            setSize (60, 40);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff1c1c1c));
            // The label area is smaller than the box: 60 by 40 reduced by 6 and 8 on each side
            // leaves 48 by 24.
            if (isLearning())
                drawMidiMapping (g, getLocalBounds().toFloat().reduced (6.0f, 8.0f), 20.0f);
        }
    };

    struct Rig : juce::Component
    {
        Rig()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout layout;
            // The same three IDs as the names of the boxes below, so each box has a parameter to
            // be mapped to.
            for (auto id : { "FilterFreq", "FilterRes", "Volume" })
                layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, 0.0f, 1.0f, 0.5f));
            state = std::make_unique<juce::AudioProcessorValueTreeState> (processor, nullptr, "STATE", std::move (layout));
            // Built from the tree of parameters, so that has to exist first.
            manager = std::make_unique<varnek::MidiCCManager> (*state, juce::String(), juce::String());

            setSize (260, 80);
            int x = 10;
            // The boxes land at x = 10, 90 and 170, so the last one ends at 230, inside the width
            // of 260.
            for (auto* control : { &a, &b, &c })
            {
                control->setTopLeftPosition (x, 20);
                x += 80;
                addAndMakeVisible (*control);
                control->setMidiCCManager (*manager);
            }
        }

        // Runs before any member is destroyed, so the boxes and the manager are still there to
        // react to the end of learn mode.
        ~Rig() override { setLearning (false); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2929)); }

        void setLearning (bool on) { tree().setProperty ("learn", on, nullptr); }
        juce::ValueTree& tree() { return manager->getMidiCCTree(); }
        juce::String param() { return tree()["param"].toString(); }

        tvxtest::StandInProcessor processor;
        std::unique_ptr<juce::AudioProcessorValueTreeState> state;
        std::unique_ptr<varnek::MidiCCManager> manager;
        // Declared after the manager they are connected to, so they are destroyed before it.
        LearnBox a { "FilterFreq" }, b { "FilterRes" }, c { "Volume" };
    };

    juce::Image drawLabel (MidiMappable_GUI_Base& m, juce::Rectangle<float> area, float fontHeight, juce::Point<int> size = { 60, 40 })
    {
        // Starts out fully transparent, so any pixel with alpha afterwards was drawn by the label.
        juce::Image image (juce::Image::ARGB, size.x, size.y, true);
        juce::Graphics g (image);
        m.drawMidiMapping (g, area, fontHeight);
        return image;
    }
}

TEST (MidiLearn, OverlaysFollowLearnModeAndClicksPickTheTarget)
{
    Rig rig;
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (rig));
    tvxtest::gui::Mouse mouse;

    EXPECT_FALSE (rig.a.getOverlay().isVisible());
    mouse.click (rig.a);
    EXPECT_EQ (rig.param(), "") << "a click outside learn mode reaches the control, not the overlay";

    rig.setLearning (true);
    for (auto* box : { &rig.a, &rig.b, &rig.c })
    {
        EXPECT_TRUE (box->getOverlay().isVisible());
        // The overlay covers the whole control, so a click anywhere on it lands on the overlay.
        EXPECT_EQ (box->getOverlay().getBounds(), box->getLocalBounds());
    }

    // A window that gets the focus back hands it to its first control that wants
    // it, here the first overlay, before the click that brought the focus arrives:
    // that click still picks the control.
    ASSERT_TRUE (tvxtest::gui::focusWindowOf (rig));
    rig.a.getOverlay().grabKeyboardFocus();
    ASSERT_TRUE (rig.a.getOverlay().hasKeyboardFocus (false));
    EXPECT_EQ (rig.param(), "") << "the focus alone picks nothing";

    // The overlay already has the focus, so this click brings no change of focus that could do the
    // picking.
    mouse.click (rig.a);
    EXPECT_EQ (rig.param(), "FilterFreq");
    EXPECT_TRUE (rig.a.getOverlay().getSelected());

    mouse.click (rig.b);
    EXPECT_EQ (rig.param(), "FilterRes");
    EXPECT_TRUE (rig.b.getOverlay().getSelected());
    EXPECT_FALSE (rig.a.getOverlay().getSelected()) << "the previous target clears";

    // Tabbing onto a control gives it the focus, not the learn target.
    rig.c.getOverlay().grabKeyboardFocus();
    rig.c.getOverlay().moveKeyboardFocusToSibling (true);
    rig.a.getOverlay().grabKeyboardFocus();
    // Lets any focus change that is delivered late arrive before the target is checked.
    pumpMessagesFor (20);
    EXPECT_EQ (rig.param(), "FilterRes");

    rig.setLearning (false);
    for (auto* box : { &rig.a, &rig.b, &rig.c })
        EXPECT_FALSE (box->getOverlay().isVisible());

    // Learn mode switched on while "param" already names a control shows it selected.
    rig.tree().setProperty ("param", "Volume", nullptr);
    rig.setLearning (true);
    // No click and no change of "param" follows the switch, so the overlay has to read the
    // existing value when learn mode starts.
    EXPECT_TRUE (rig.c.getOverlay().getSelected());
}

TEST (MidiLearn, DoubleClickRemovesAMappingOnlyWhileLearning)
{
    // "mappingRemains" says whether controller 21 is still expected after the double click;
    // otherwise -1 is, the value for no mapping.
    struct Case { const char* what; bool learning; bool mapped; bool mappingRemains; };
    for (const auto& c : { Case { "learning, mapped: removed", true, true, false },
                           Case { "learning, unmapped: nothing", true, false, false },
                           Case { "not learning, mapped: kept", false, true, true } })
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        ASSERT_TRUE (tvxtest::gui::showOnDesktop (rig));
        if (c.mapped)
        {
            rig.tree().setProperty ("param", "FilterRes", nullptr);
            rig.manager->assignController (21);
        }
        // The target is moved away from "FilterRes" on purpose: the double click has to remove the
        // mapping of the box it hits, not that of the current target.
        rig.manager->getMidiCCTree().setProperty ("param", "Volume", nullptr);
        rig.setLearning (c.learning);
        // Counted after the set-up, so a difference can only come from the double click.
        const int childrenBefore = rig.tree().getNumChildren();

        tvxtest::gui::Mouse().doubleClick (rig.b, { 30.0f, 20.0f });

        EXPECT_EQ (rig.manager->getMappedController ("FilterRes"), c.mappingRemains ? 21 : -1);
        // The box and the manager are asked separately, since the box must notice a removal too.
        EXPECT_EQ (rig.b.getMappedCC(), c.mappingRemains ? 21 : -1);
        if (! c.mapped)
        {
            // With nothing to remove, the double click may not add or delete any other child
            // either.
            EXPECT_EQ (rig.tree().getNumChildren(), childrenBefore);
        }
    }
}

TEST (MidiLearn, LabelShowsTheControllerInItsBoxColours)
{
    Rig rig;
    EXPECT_EQ (rig.a.getMappingText(), "--");
    rig.tree().setProperty ("param", "FilterFreq", nullptr);
    rig.manager->assignController (74);
    EXPECT_EQ (rig.a.getMappingText(), "74");
    EXPECT_EQ (rig.a.getMappedCC(), 74);
    // The box must follow the change from 74 to 75 without being reconnected.
    rig.manager->assignController (75); // the same target moves to another controller
    EXPECT_EQ (rig.a.getMappedCC(), 75);
    EXPECT_EQ (rig.b.getMappingText(), "--");

    // Alpha is the opacity times 255, rounded: 0.5 gives 128 and 0.75 gives 191. An opacity of 1.5
    // is limited to 255.
    struct Case { float opacity; int alpha; bool selected; };
    for (const auto& c : { Case { 0.5f, 128, false }, Case { 0.75f, 191, true }, Case { 0.0f, 0, false },
                           Case { 1.5f, 255, true } })
    {
        SCOPED_TRACE (c.opacity);
        rig.a.getOverlay().opacity = c.opacity;
        rig.a.getOverlay().setSelected (c.selected);
        const auto image = drawLabel (rig.a, { 0.0f, 0.0f, 60.0f, 40.0f }, 30.0f);

        // A pixel in the corner, away from the text, shows the background alone.
        const auto corner = image.getPixelAt (1, 1);
        EXPECT_EQ (corner.getAlpha(), c.alpha);
        // At alpha 0 the stored colour means nothing, so only the alpha is checked.
        if (c.alpha > 0) // grey, to within the rounding of premultiplied storage
        {
            for (const auto channel : { corner.getRed(), corner.getGreen(), corner.getBlue() })
                EXPECT_NEAR ((int) channel, 128, 2);
        }

        // The text: the most saturated or brightest pixel tells its colour.
        bool blue = false, white = false;
        // One clear pixel is enough. The alpha limit of 200 leaves out faint edges, and the grey
        // background is neither blue nor white enough to match. The case with opacity 0 still
        // expects white text, so the opacity applies to the box and not to the text.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                blue = blue || (p.getBlue() > 200 && p.getRed() < 60 && p.getAlpha() > 200);
                white = white || (p.getRed() > 240 && p.getGreen() > 240 && p.getBlue() > 240 && p.getAlpha() > 200);
            }
        EXPECT_EQ (blue, c.selected);
        EXPECT_EQ (white, ! c.selected);
    }
}

TEST (MidiLearn, LabelFontFitsItsWidthInOneStepAndNarrowAreasDrawNothing)
{
    struct Case { const char* text; float width; float height; };
    // From ample room, where the height should stay, down to an area 1 pixel wide with a height of
    // 1000.
    for (const auto& c : { Case { "--", 200.0f, 20.0f }, Case { "127", 20.0f, 40.0f }, Case { "74", 9.0f, 30.0f },
                           Case { "127", 3.0f, 30.0f }, Case { "127", 1.0f, 1000.0f } })
    {
        SCOPED_TRACE (juce::String (c.text) + " in " + juce::String (c.width));
        const float h = MidiMappable_GUI_Base::fitFontHeight (c.text, c.width, c.height);
        EXPECT_LE (h, c.height);
        EXPECT_GE (h, MidiMappable_GUI_Base::minimumFontHeight);
        const float width = std::ceil (juce::Font (h).getStringWidthFloat (c.text));
        // Only a height strictly between the limits was chosen to fit. At the minimum the text may
        // still be wider than the area, so nothing is claimed about its width.
        if (h > MidiMappable_GUI_Base::minimumFontHeight && h < c.height)
        {
            EXPECT_LE (width, c.width + 1.0f) << "fits, to within the rounding of one measure";
            // A font half a unit taller must already need more than nine tenths of the width.
            EXPECT_GT (std::ceil (juce::Font (h + 0.5f).getStringWidthFloat (c.text)), c.width * 0.9f) << "and not needlessly small";
        }
        if (c.width >= std::ceil (juce::Font (c.height).getStringWidthFloat (c.text)))
        {
            EXPECT_EQ (h, c.height) << "a fitting text keeps its height";
        }
    }

    Rig rig;
    // Below a width of one pixel neither the box nor the text may appear, so the whole image has
    // to stay transparent.
    for (const auto width : { 0.0f, 0.5f, 0.99f })
    {
        SCOPED_TRACE (width);
        const auto image = drawLabel (rig.a, { 10.0f, 10.0f, width, 20.0f }, 20.0f);
        bool anything = false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                anything = anything || image.getPixelAt (x, y).getAlpha() != 0;
        EXPECT_FALSE (anything);
    }
}

TEST (MidiLearn, SnapshotOfTheLearnBoxes)
{
    Rig rig;
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (rig));
    // Leaves the boxes in three different states for the picture: "FilterFreq" unmapped,
    // "FilterRes" mapped to 74, and "Volume" selected as the target. The mapping comes first
    // because assignController uses the current "param".
    rig.tree().setProperty ("param", "FilterRes", nullptr);
    rig.manager->assignController (74);
    rig.tree().setProperty ("param", "Volume", nullptr);
    rig.setLearning (true);
    EXPECT_TRUE (rig.c.getOverlay().getSelected());
    tvxtest::gui::saveSnapshot (rig, "midi-learn-boxes");
}
