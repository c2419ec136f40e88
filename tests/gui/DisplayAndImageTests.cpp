/*
 * Exercises value displays, strip-drawn sliders and image buttons in two ways. Synthetic strips
 * give every frame or half its own colour, so a pixel read from a component snapshot tells which
 * one was drawn. Mouse behaviour is tested by configuring a component, placing it on a parent
 * shown on the desktop, sending input and pumping messages before the result is read. The gallery
 * tests save pictures of several states side by side and assert little beyond a non-empty image.
 */
#include "GuiTestSupport.h"

#include "VK_Shared_Lib/GUI/Displays.h"
#include "VK_Shared_Lib/GUI/KitSlider.h"

#include <gtest/gtest.h>

using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // A strip whose frame k is filled with red k, so a pixel tells the frame drawn.
    juce::Image numberedStrip (int frames, int frameSize)
    {
        // Frames are stacked from top to bottom. The frame number is narrowed to 8 bits for the
        // red channel, so up to 256 frames stay distinguishable; the 127 used below fit.
        juce::Image strip (juce::Image::RGB, frameSize, frames * frameSize, true);
        juce::Graphics g (strip);
        for (int k = 0; k < frames; ++k)
        {
            g.setColour (juce::Colour ((juce::uint8) k, (juce::uint8) 0, (juce::uint8) 0));
            g.fillRect (0, k * frameSize, frameSize, frameSize);
        }
        return strip;
    }

    // Off frame green on top, on frame red below; an odd height leaves one row spare.
    juce::Image twoFrameStrip (int width, int height)
    {
        juce::Image strip (juce::Image::ARGB, width, height, true);
        juce::Graphics g (strip);
        g.setColour (juce::Colours::lime);
        // Integer division gives the spare row to the lower half: at height 61 green fills rows 0
        // to 29 and red fills rows 30 to 60.
        g.fillRect (0, 0, width, height / 2);
        g.setColour (juce::Colours::red);
        g.fillRect (0, height / 2, width, height - height / 2);
        return strip;
    }

    // Opaque parent window for one component under test. The child is held by reference and not
    // owned, so the test has to keep it alive while the surface is in use.
    struct Surface : juce::Component
    {
        explicit Surface (juce::Component& child, juce::Rectangle<int> area)
        {
            setSize (300, 300);
            child.setBounds (area);
            addAndMakeVisible (child);
        }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2929)); }
    };

    // Counts drag notifications, so a test can tell one complete gesture from none or from an
    // unfinished one. Value changes are ignored because the tests read the value directly.
    struct DragCounter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override { ++started; }
        void sliderDragEnded (juce::Slider*) override { ++ended; }
        int started = 0, ended = 0;
    };

    class KnobStripTest : public tvxtest::gui::DataRootTest {};
}

TEST (FilmStripSlider, ShowsTheFrameOfItsValue)
{
    struct Case { double proportion; int frame; };
    // The last of 127 frames has index 126, so the expected frame is the proportion times 126,
    // rounded: 0.5 gives 63, and 0.25 gives 31.5, which becomes 32.
    for (const auto& c : { Case { 0.0, 0 }, Case { 0.5, 63 }, Case { 1.0, 126 }, Case { 0.25, 32 } })
    {
        SCOPED_TRACE (c.proportion);
        varnek::gui::FilmStripImage slider (numberedStrip (127, 4), 127);
        slider.setRange (0.0, 1.0);
        slider.setValue (c.proportion, juce::dontSendNotification);
        slider.setSize (8, 8);
        EXPECT_EQ (slider.getFrameHeight(), 4);
        EXPECT_EQ (slider.getFrameIndex(), c.frame);

        const auto image = slider.createComponentSnapshot (slider.getLocalBounds());
        // The component is 8 pixels wide but a frame is only 4, so a frame drawn unscaled at the
        // top left would miss this pixel.
        EXPECT_EQ ((int) image.getPixelAt (4, 4).getRed(), c.frame);
    }
}

TEST (FilmStripSlider, LearnLabelAreaFollowsTheStyle)
{
    struct Case { juce::Slider::SliderStyle style; juce::Rectangle<float> area; float fontHeight; };
    // For the 100 x 80 slider the vertical style expects the full width, 20% of the height (16)
    // and a font of 0.9 x 100. The horizontal style expects 60% of each side and a font of 0.8 x
    // 48 = 38.4, and the rotary drag style half the height and 0.8 x 40 = 32.
    for (const auto& c : { Case { juce::Slider::LinearVertical, { 0.0f, 32.0f, 100.0f, 16.0f }, 90.0f },
                           Case { juce::Slider::LinearHorizontal, { 20.0f, 16.0f, 60.0f, 48.0f }, 38.4f },
                           Case { juce::Slider::RotaryVerticalDrag, { 20.0f, 20.0f, 60.0f, 40.0f }, 32.0f },
                           Case { juce::Slider::Rotary, {}, 0.0f } })
    {
        SCOPED_TRACE ((int) c.style);
        varnek::gui::FilmStripImage slider (numberedStrip (4, 4), 4);
        slider.setSliderStyle (c.style);
        slider.setSize (100, 80);
        // Starts at a value no case expects, so the plain Rotary case proves that the call writes
        // 0 even when the area is empty.
        float fontHeight = -1.0f;
        const auto area = slider.getLearnLabelArea (fontHeight);
        EXPECT_EQ (area, c.area);
        EXPECT_NEAR (fontHeight, c.fontHeight, 1.0e-4);
    }
}

TEST_F (KnobStripTest, SnapshotOfTheGeneratedKnobAtThreeValues)
{
    auto strip = DataArchive::getShared().getImage ("3D/knobs/tarnovex3_knob_v4.png");
    ASSERT_TRUE (strip.isValid());
    // A remainder would make the integer frame height used for the gallery cells below too small.
    ASSERT_EQ (strip.getHeight() % 127, 0);

    tvxtest::gui::WidgetGallery gallery (400);
    for (const double v : { 0.0, 0.5, 1.0 })
    {
        auto knob = std::make_unique<varnek::gui::FilmStripImage> (strip, 127);
        knob->setRange (0.0, 1.0);
        knob->setValue (v, juce::dontSendNotification);
        gallery.add (std::move (knob), strip.getWidth(), strip.getHeight() / 127);
    }
    const auto image = tvxtest::gui::saveSnapshot (gallery, "knob-strip-0-half-1");
    EXPECT_GT (image.getWidth(), 0);
}

TEST (Display, DragsAndClicksChangeTheValueInWholeSteps)
{
    // pixelsUp matters only when drag is true, and upperHalf only when it is false.
    struct Case { const char* what; double start; bool drag; float pixelsUp; bool upperHalf; bool stepsOff; double expected; };
    const Case cases[] = {
        { "25 pixels up from 3", 3.0, true, 25.0f, false, false, 5.0 },
        { "9 pixels are not a step", 3.0, true, 9.0f, false, false, 3.0 },
        { "below the minimum stays there", 3.0, true, -100.0f, false, false, 0.0 },
        { "above the maximum stays there", 9.0, true, 100.0f, false, false, 10.0 },
        { "upper half at the maximum keeps it", 10.0, false, 0.0f, true, false, 10.0 },
        { "upper half raises", 5.0, false, 0.0f, true, false, 6.0 },
        { "lower half lowers", 5.0, false, 0.0f, false, false, 4.0 },
        { "lower half at the minimum keeps it", 0.0, false, 0.0f, false, false, 0.0 },
        { "click steps disabled", 5.0, false, 0.0f, true, true, 5.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        varnek::gui::Display display;
        display.setRange (0.0, 10.0, 1.0);
        display.setValue (c.start, juce::dontSendNotification);
        display.dragToChange = c.drag;
        display.clickStepsDisabled = c.stepsOff;
        DragCounter counter;
        display.addListener (&counter);
        Surface surface (display, { 50, 100, 80, 40 });
        ASSERT_TRUE (tvxtest::gui::showOnDesktop (surface));

        tvxtest::gui::Mouse mouse;
        // Drags start at the centre of the 80 x 40 display, and y decreases upwards: 25 pixels up
        // ends at y = -5 and -100 ends at y = 120, both outside the component. Clicks land at y =
        // 5 or 35, either side of the middle.
        if (c.drag)
            mouse.dragFromTo (display, { 40.0f, 20.0f }, { 40.0f, 20.0f - c.pixelsUp }, 5);
        else
            mouse.click (display, { 40.0f, c.upperHalf ? 5.0f : 35.0f });
        pumpMessagesFor (20);

        EXPECT_EQ (display.getValue(), c.expected);
        // A drag reports one start and one end even when it is too short to change the value; a
        // click reports neither.
        EXPECT_EQ (counter.started, c.drag ? 1 : 0);
        EXPECT_EQ (counter.ended, counter.started);
        // The counter is destroyed before the display, so it has to be unregistered first.
        display.removeListener (&counter);
    }
}

TEST (Display, DoubleClickNeverResetsAndPopupDismissalPassesZero)
{
    varnek::gui::PopupDisplay display;
    display.setRange (0.0, 10.0, 1.0);
    // The return value differs from the current 7, so a reset by double click would show.
    display.setDoubleClickReturnValue (true, 0.0);
    display.setValue (7.0, juce::dontSendNotification);
    Surface surface (display, { 50, 100, 80, 40 });
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (surface));

    for (const bool dragMode : { true, false })
    {
        display.dragToChange = dragMode;
        // Without this the two clicks of a double click could step the value themselves and hide
        // what is being tested.
        display.clickStepsDisabled = true;
        tvxtest::gui::Mouse().doubleClick (display, { 40.0f, 20.0f });
        pumpMessagesFor (20);
        EXPECT_EQ (display.getValue(), 7.0) << dragMode;
    }

    // The fraction is cut off, not rounded: 30.9 gives 30.
    display.standardItemHeight = 30.9f;
    EXPECT_EQ (display.getPopupOptions().getStandardItemHeight(), 30);

    display.menu.addItem (1, "One");
    display.menu.addItem (2, "Two");
    // Dismissal reports 0 and the items use 1 and 2, so -1 can only mean that the callback has not
    // run yet.
    int result = -1;
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    display.showPopup ([&] (int r) { result = r; });
    EXPECT_EQ (result, -1) << "the menu opens asynchronously";
    // The menu's window must exist before the dismissal below, which acts on menus already open.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > windowsBefore; }));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return result != -1; }));
    EXPECT_EQ (result, 0);
}

TEST (Display, SnapshotOfADisplay)
{
    tvxtest::gui::WidgetGallery gallery (400);
    // One, two and three digits, to show how the text fits the same cell.
    for (const double v : { 7.0, 42.0, 128.0 })
    {
        auto d = std::make_unique<varnek::gui::Display>();
        d->setRange (0.0, 200.0, 1.0);
        d->setValue (v, juce::dontSendNotification);
        d->setColour (juce::Label::backgroundColourId, juce::Colour (0xff101418));
        d->setColour (juce::Label::textColourId, juce::Colour (0xffffb347));
        d->glowColour = juce::Colour (0xffff8c1a);
        gallery.add (std::move (d), 90, 40);
    }
    const auto image = tvxtest::gui::saveSnapshot (gallery, "display-values");
    EXPECT_GT (image.getWidth(), 0);
}

TEST (ImageButton, StripHalvesAndWhichImageShows)
{
    {
        varnek::gui::ImageButton b (twoFrameStrip (20, 61));
        EXPECT_EQ (b.getOffImage().getHeight(), 30);
        EXPECT_EQ (b.getOnImage().getHeight(), 30);
        EXPECT_EQ (b.getOffImage().getPixelAt (0, 29), juce::Colours::lime) << "off is rows 0..29";
        EXPECT_EQ (b.getOnImage().getPixelAt (0, 0), juce::Colours::red) << "on starts at row 30";
    }

    struct Case { const char* what; bool toggled; bool hover; bool pressed; juce::Colour shown; };
    // The pressed case is not toggled on, so the red image there comes from the mouse button
    // alone.
    for (const auto& c : { Case { "off", false, false, false, juce::Colours::lime },
                           Case { "toggled on, not pressed", true, false, false, juce::Colours::red },
                           Case { "hovering an off button", false, true, false, juce::Colours::lime },
                           Case { "pressed", false, true, true, juce::Colours::red } })
    {
        SCOPED_TRACE (c.what);
        varnek::gui::ImageButton button (twoFrameStrip (40, 40));
        button.setToggleState (c.toggled, juce::dontSendNotification);
        // The area matches one half of the 40 x 40 strip, 40 x 20.
        Surface surface (button, { 50, 50, 40, 20 });
        ASSERT_TRUE (tvxtest::gui::showOnDesktop (surface));
        tvxtest::gui::Mouse mouse;
        if (c.hover)
            mouse.move (button, { 20.0f, 10.0f });
        if (c.pressed)
            mouse.down (button, { 20.0f, 10.0f });
        pumpMessagesFor (20);
        EXPECT_EQ (button.isOver(), c.hover);

        const auto image = button.createComponentSnapshot (button.getLocalBounds());
        // Alpha is forced to opaque, so only the colour decides which image was drawn.
        EXPECT_EQ (image.getPixelAt (20, 10).withAlpha ((juce::uint8) 255), c.shown);
        // Released only after the snapshot, since letting go earlier would end the pressed state
        // being checked.
        if (c.pressed)
            mouse.up (button, { 20.0f, 10.0f });
    }
}

TEST_F (KnobStripTest, SnapshotOfAButtonOffAndOn)
{
    auto strip = DataArchive::getShared().getImage ("3D/buttons/hold_button.png");
    ASSERT_TRUE (strip.isValid());
    tvxtest::gui::WidgetGallery gallery (400);
    for (const bool on : { false, true })
    {
        auto b = std::make_unique<varnek::gui::ImageButton> (strip);
        b->setToggleState (on, juce::dontSendNotification);
        // Each cell has the size of one half of the strip, so off and on appear side by side at
        // the image's own size.
        gallery.add (std::move (b), strip.getWidth(), strip.getHeight() / 2);
    }
    const auto image = tvxtest::gui::saveSnapshot (gallery, "image-button-off-on");
    EXPECT_GT (image.getWidth(), 0);
}
