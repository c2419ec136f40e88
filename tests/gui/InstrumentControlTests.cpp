/*
 * Builds the plug-in's knobs, switches, buttons, wheels and menus in code and checks what they
 * paint, how they lie on the panels and how they exchange values with the parameters. The small
 * helpers at the top turn a component into an image and compare or count its pixels, so looks are
 * judged by colour within a tolerance. Tests on the Controls fixture share one processor, whose
 * parameter tree the controls bind to, while the look-and-feel and frame tests run without one.
 * Changes that arrive through the message queue are awaited by pumping messages, and mouse input
 * is played on components shown on the desktop.
 */
#include "GuiTestSupport.h"

#include "Editor/Tvx_GUI.h"
#include "Editor/Tvx_Knob.h"
#include "Editor/Tvx_LookAndFeel.h"
#include "Editor/Tvx_Switch.h"
#include "Parameters/FloatParameters.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/GUI/Displays.h"

#include <limits>

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // One processor, the built archive under a fresh data root.
    class Controls : public DataRootTest
    {
    protected:
        // The base fixture goes first, so that the data root is in place when the processor is
        // constructed.
        void SetUp() override
        {
            DataRootTest::SetUp();
            processor = std::make_unique<Tarnovex3AudioProcessor>();
        }

        void TearDown() override
        {
            // The processor goes before its data root does. Controls made in a test body are
            // locals and are already gone by now, so none of them outlives the parameter tree it
            // was bound to.
            processor.reset();
            DataRootTest::TearDown();
        }

        juce::AudioProcessorValueTreeState& state() { return processor->getTreeState(); }
        // Dereferences the lookup unchecked: getParameter gives null for an id the tree lacks, so
        // call this with existing ids.
        juce::RangedAudioParameter& parameter (const char* id) { return *state().getParameter (id); }

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
    };

    juce::Image paintInto (juce::Component& c)
    {
        // At scale 1 a pixel's coordinates are the component's own, which lets the tests probe
        // fixed positions. The component need not be on the desktop for this.
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    int countPixels (const juce::Image& image, std::function<bool (juce::Colour)> test, juce::Rectangle<int> area = {})
    {
        // An empty area, the default, stands for the whole image, so an area that comes out empty
        // by a slip in its numbers counts everything instead of nothing.
        if (area.isEmpty())
            area = image.getBounds();
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    ++n;
        return n;
    }

    // Compares red, green and blue separately and leaves alpha out, so a transparent black pixel
    // is near an opaque black one. The tolerance is inclusive: at 6, channel values 100 and 106
    // still match.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Equal size is required before any pixel is read, since the loops run over the first image's
    // size and index both. A difference of up to 2 per channel is accepted as rounding in the
    // blending.
    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (! near (a.getPixelAt (x, y), b.getPixelAt (x, y), 2))
                    return false;
        return true;
    }
}

//==============================================================================
TEST (InstrumentLook, ColoursOfTheLookAndFeel)
{
    Tvx_LookAndFeel lf;
    struct Case { int id; juce::uint32 argb; const char* what; };
    // The brightened values match JUCE's Colour::brighter() at its default amount, which divides
    // the distance to 255 by 1.4. The header's blue goes from 155 (0x9b) to 183 and then 203
    // (0xcb); the highlighted background's red goes from 43 (0x2b) to 103 (0x67). Changing a base
    // colour therefore means changing the rows derived from it.
    const Case cases[] = {
        { juce::PopupMenu::backgroundColourId, 0xff2b2929, "menu background" },
        { juce::PopupMenu::textColourId, 0xfff8ee9b, "menu text" },
        { juce::PopupMenu::headerTextColourId, 0xfffbf5cb, "menu header text, the text brightened twice" },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff676666, "highlighted background, brightened once" },
        { juce::PopupMenu::highlightedTextColourId, 0xff48f0ef, "highlighted text" },
        { juce::Label::textColourId, 0xff48f0ef, "label text" },
        { juce::Label::backgroundColourId, 0xff2b2929, "label background" },
        { juce::TextEditor::highlightColourId, 0xff48f0ef, "text editor highlight" },
        { juce::TextEditor::highlightedTextColourId, 0xff48f0ef, "text editor highlighted text" },
        { juce::TextButton::buttonColourId, 0xff2b2929, "text button" },
        { juce::TextEditor::textColourId, 0xff676666, "text editor text" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lf.findColour (c.id).getARGB(), c.argb) << c.what;

    Tvx_TooltipLookAndFeel tips;
    // Set explicitly before the colours are looked up: the tooltip look gets the instrument's
    // colours through this call.
    tips.setInstrumentColours();
    EXPECT_EQ (tips.findColour (juce::TooltipWindow::backgroundColourId).getARGB(), 0xff363333u);
    EXPECT_EQ (tips.findColour (juce::TooltipWindow::outlineColourId).getARGB(), 0xff808080u);
}

namespace
{
    // Paints one menu row by calling the look and feel directly, without opening a menu, so that
    // each combination of states can be examined on its own.
    juce::Image drawItem (bool active, bool highlighted, bool ticked, bool subMenu)
    {
        Tvx_LookAndFeel lf;
        juce::Image image (juce::Image::ARGB, 240, 30, true);
        juce::Graphics g (image);
        // The image starts transparent. Filling it with the menu background gives dimmed colours a
        // known base to blend with; otherwise the 30 per cent checks would have nothing to be
        // computed from.
        g.fillAll (juce::Colour (0xff2b2929));
        // The first false says that this is not a separator. The null text colour passes no
        // override, so the look and feel chooses the colour itself.
        lf.drawPopupMenuItem (g, { 0, 0, 240, 30 }, false, active, highlighted, ticked, subMenu, "Lowpass 24",
                              {}, nullptr, nullptr);
        return image;
    }
}

TEST (InstrumentLook, MenuItemsTickedDisabledAndHighlighted)
{
    const juce::Colour text (0xfff8ee9b), cyan (0xff48f0ef), back (0xff2b2929), highlight (0xff676666);
    // The 240-pixel row is divided into three zones that do not overlap: the tick in x 1 to 28,
    // the text in 30 to 179 and the submenu arrow in 200 to 238. A colour found in one zone thus
    // cannot come from another part of the row.
    const auto tickArea = juce::Rectangle<int> (1, 1, 28, 28);
    const auto textArea = juce::Rectangle<int> (30, 1, 150, 28);
    const auto arrowArea = juce::Rectangle<int> (200, 1, 39, 28);

    // Makes a predicate for countPixels. The colour is captured by value, so the predicate stays
    // valid after the argument is gone, and the tolerance of 3 is tighter than near's default in
    // order to leave out antialiased edges.
    auto exactly = [] (juce::Colour c) { return [c] (juce::Colour p) { return near (p, c, 3); }; };

    // Ticked: a cyan dot where a tick would be.
    const auto ticked = drawItem (true, false, true, false);
    EXPECT_GT (countPixels (ticked, exactly (cyan), tickArea), 8);
    // The middle of the 30 by 30 square at the left end, so the dot has to be centred there and
    // painted at full strength.
    EXPECT_EQ (ticked.getPixelAt (15, 15).getARGB(), cyan.getARGB());
    EXPECT_GT (countPixels (ticked, exactly (text), textArea), 5);

    // Disabled: the text keeps its colour; the dot and the arrow at 30 per cent.
    const auto disabled = drawItem (false, false, true, true);
    EXPECT_GT (countPixels (disabled, exactly (text), textArea), 5) << "full text colour";
    EXPECT_EQ (countPixels (disabled, exactly (cyan), tickArea), 0);
    // Thirty per cent of the way from the background to cyan: red 43 + 0.3 * 29 is about 52, green
    // 41 + 0.3 * 199 about 101. That is far enough from full cyan for the two checks not to be
    // confused.
    const auto dimCyan = back.interpolatedWith (cyan, 0.3f);
    EXPECT_TRUE (near (disabled.getPixelAt (15, 15), dimCyan)) << disabled.getPixelAt (15, 15).toDisplayString (true);
    EXPECT_EQ (countPixels (disabled, exactly (text), arrowArea), 0) << "the arrow is dimmed";
    EXPECT_GT (countPixels (disabled, exactly (back.interpolatedWith (text, 0.3f)), arrowArea), 3);

    // Highlighted: normal text colour on 0xff676666, a cyan arrow.
    const auto highlighted = drawItem (true, true, false, true);
    // A spot left of the text in a row without a tick, where nothing but the highlight itself is
    // painted.
    EXPECT_EQ (highlighted.getPixelAt (5, 3).getARGB(), highlight.getARGB());
    EXPECT_GT (countPixels (highlighted, exactly (text), textArea), 5);
    EXPECT_GT (countPixels (highlighted, exactly (cyan), arrowArea), 3);
    // The look's highlightedTextColourId is cyan, as the colour table above shows, yet the row's
    // text must keep the normal colour. Finding no cyan here proves that this id is not used for
    // the item.
    EXPECT_EQ (countPixels (highlighted, exactly (cyan), textArea), 0);

    writePng (ticked, "menu-item-ticked");
    writePng (disabled, "menu-item-disabled");
    writePng (highlighted, "menu-item-highlighted");
}

TEST_F (Controls, PointingHandOverButtonsAndDisplaysOnly)
{
    // The look and feel is asked directly, so none of the components needs a window or a real
    // mouse.
    Tvx_LookAndFeel lf;
    juce::TextButton button;
    varnek::gui::Display display;
    Tvx_Knob knob ("FilterFreq", state());
    juce::Component panel;

    EXPECT_EQ (lf.getMouseCursorFor (button), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (lf.getMouseCursorFor (display), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_NE (lf.getMouseCursorFor (knob), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_NE (lf.getMouseCursorFor (panel), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (InstrumentLook, TooltipsOutlinedAndKeptInsideTheEditor)
{
    Tvx_TooltipLookAndFeel lf;
    lf.setInstrumentColours();

    juce::Image image (juce::Image::ARGB, 160, 40, true);
    {
        // The scope ends the Graphics before the image is read, so that its drawing is finished by
        // then.
        juce::Graphics g (image);
        lf.drawTooltip (g, "Cutoff", 160, 40);
    }
    writePng (image, "tooltip");
    // Four pixels of outline cover x 0 to 3, so x 1 lies in the outline and x 5 just past it, in
    // the fill. Row 20 is halfway down, away from the top and bottom edges.
    EXPECT_EQ (image.getPixelAt (1, 20).getARGB(), 0xff808080u) << "a 4-pixel outline";
    EXPECT_EQ (image.getPixelAt (5, 20).getARGB(), 0xff363333u);

    // Near the bottom-right corner the tip opens above and left of the mouse, inside.
    const juce::Rectangle<int> editor (0, 0, 1000, 600);
    // The mouse is 10 pixels from both edges of the 1000 by 600 editor, too little for a tip to
    // open below and to the right. The whole box has to end before x 990 and y 590.
    const auto box = lf.getTooltipBounds ("Filter cutoff frequency", { 990, 590 }, editor);
    EXPECT_TRUE (editor.contains (box));
    EXPECT_LT (box.getRight(), 990);
    EXPECT_LT (box.getBottom(), 590);

    // With the value-tip handler's size, the box keeps its centre and takes that size.
    lf.tipHeight = [] { return 30; };
    // The same text and mouse position as before, so the height callback is the one thing that
    // differs between the two boxes.
    const auto sized = lf.getTooltipBounds ("Filter cutoff frequency", { 990, 590 }, editor);
    EXPECT_EQ (sized.getHeight(), 30);
    // One pixel of slack, because halving an odd difference in size can move the integer centre by
    // one.
    EXPECT_NEAR (sized.getCentreY(), box.getCentreY(), 1);
    EXPECT_NEAR (sized.getCentreX(), box.getCentreX(), 1);
}

TEST_F (Controls, AMenuInTheInstrumentsLook)
{
    Tvx_LookAndFeel lf;
    juce::Component host;
    host.setSize (400, 300);
    host.setLookAndFeel (&lf);
    ASSERT_TRUE (showOnDesktop (host));

    juce::PopupMenu menu;
    menu.addSectionHeader ("Filter type");
    menu.addItem (1, "Lowpass 24", true, true);
    menu.addItem (2, "Lowpass 12");
    menu.addItem (3, "Bandpass", false);
    menu.addSeparator();
    juce::PopupMenu sub;
    sub.addItem (4, "Notch");
    menu.addSubMenu ("More", sub);
    menu.setLookAndFeel (&lf);
    // Returns at once; the menu's window appears while messages are pumped below. The standard
    // item height of 30 is the row height the drawing tests use.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&host).withStandardItemHeight (30));
    // Taken as soon as it shows: a menu of a window without the focus may close soon.
    juce::Image image;
    // The menu is a desktop window of its own and not a child of the host, so it is looked for
    // among the desktop's components: the first one that is showing, has a size and is not the
    // host.
    EXPECT_TRUE (pumpMessagesUntil ([&]
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != &host && c->isShowing() && ! c->getLocalBounds().isEmpty())
            {
                image = saveSnapshot (*c, "menu");
                return true;
            }
        return false;
    }));
    // If no menu came up, a single transparent pixel takes the picture's place so the code below
    // can go on. The checks then still fail: the background count is 0, which is not greater than
    // 1 * 1 / 3 = 0.
    if (! image.isValid())
        image = juce::Image (juce::Image::ARGB, 1, 1, true);
    // Matches the whole ARGB value exactly, unlike countPixels with near, because flat areas of
    // the menu are painted in one unblended colour.
    auto count = [&image] (juce::uint32 argb)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getARGB() == argb ? 1 : 0;
        return n;
    };
    EXPECT_GT (count (0xff2b2929), image.getWidth() * image.getHeight() / 3) << "the instrument's menu background";
    EXPECT_GT (count (0xff48f0ef), 8) << "the ticked item's dot";
    // Dismissing takes effect through messages, so the loop is pumped while the look and feel and
    // the host still exist. The host then lets go of the look and feel, which JUCE expects to have
    // no users left when it is destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesFor (100);
    host.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (Controls, PanelGridAndAreas)
{
    Tvx_GUI gui (*processor, state());
    gui.setBounds (0, 73, 2600, 1200);
    // A knob's area starts 45 left of and 33 above its point, which is the centre of the dial and
    // not of the component. The corner at (62, 76) therefore belongs to the grid point (107, 109).
    EXPECT_EQ (gui.getKnobArea (gui.gridPoint (0, 0)), juce::Rectangle<int> (62, 76, 90, 103));
    EXPECT_EQ (gui.getDisplayArea (gui.gridPoint (0, 0)), juce::Rectangle<int> (65, 75, 85, 62));
    EXPECT_EQ (gui.getColumn (21), 2491);
    EXPECT_EQ (gui.getColumn (14), 1662);
    EXPECT_EQ (gui.getRow (4), 672);

    // A panel converts the same design numbers into its own coordinates.
    Tvx_GUI_Base panel (state(), &gui);
    gui.addAndMakeVisible (panel);
    panel.setBounds (384, 29, 331, 586);
    // The panel's own origin is taken off the design position: 441 - 45 - 384 = 12 and 109 - 33 -
    // 29 = 47. Callers pass design coordinates to a panel as well and must not subtract its origin
    // themselves.
    EXPECT_EQ (panel.getKnobArea ({ 441, 109 }), juce::Rectangle<int> (441 - 45 - 384, 109 - 33 - 29, 90, 103));
    EXPECT_TRUE (panel.hitTest (2, 2)) << "without a path the whole panel is hit";

    Tvx_GUI_Helpers::Glide_Spread_Switch spread (state());
    // The width comes from one frame of the switch's strip, not from the component's current size,
    // which has not been set here.
    EXPECT_EQ (panel.getSwitchArea (spread, 400, 40).getWidth(), (int) spread.getFrameWidth());
    Tvx_Button button ("3D/buttons/hold_button.png");
    // The button's design position equals the panel's origin, so the result starts at (0, 0) and
    // takes its size from the off image.
    EXPECT_EQ (panel.getButtonArea (button, 384, 29), juce::Rectangle<int> (0, 0, button.getOffImage().getWidth(),
                                                                             button.getOffImage().getHeight()));
    // Rules out a missing image, with which the comparison above would hold for two empty sizes.
    EXPECT_GT (button.getOffImage().getWidth(), 0);
    gui.removeChildComponent (&panel);

    // The table of places for the panels as they join, back to front.
    EXPECT_EQ (Tvx_GUI::getPanelBounds ("Tvx_Reverb_Panel"), juce::Rectangle<int> (2104, 477, 447, 305));
    EXPECT_EQ (Tvx_GUI::getPanelBounds ("Tvx_Macro_Panel"), juce::Rectangle<int> (2101, 866, 446, 282));
    EXPECT_EQ (juce::String (Tvx_GUI::getPanelPlaces().front().name), "Tvx_Chorus_Panel");
    EXPECT_EQ (juce::String (Tvx_GUI::getPanelPlaces().back().name), "Tvx_KeyboardComponent");
    // A name that is not in the table gives an empty rectangle, so a misspelt panel name shows up
    // as a panel without size.
    EXPECT_TRUE (Tvx_GUI::getPanelBounds ("elsewhere").isEmpty());
}

TEST_F (Controls, TheInstrumentAreaAppliesSettingsToItsControls)
{
    Tvx_GUI gui (*processor, state());
    EXPECT_EQ (gui.getTooltipWindow().getParentComponent(), &gui);

    Tvx_Knob knob ("FilterFreq", state());
    Tvx_Switch_Non_CC free (juce::Image(), 3);
    Tvx_GUI_Helpers::Glide_Spread_Switch bound (state());
    gui.addAndMakeVisible (knob);
    gui.addAndMakeVisible (free);
    gui.addAndMakeVisible (bound);
    // Called once the three controls are children of the area, because this is the step that hands
    // the area's settings and managers to them. A control added later is not covered by this test.
    gui.connectControls();

    EXPECT_FLOAT_EQ (knob.getOverlay().opacity, 0.75f);
    EXPECT_EQ (knob.getMidiCCManager(), &processor->getMidiCCManager());
    EXPECT_EQ (bound.getMidiCCManager(), &processor->getMidiCCManager());
    EXPECT_EQ (free.getMidiCCManager(), nullptr) << "a switch without learning takes no manager";

    // The macro state reaches the knob: its rings follow "coronasAreVisible".
    gui.getMacroGUIState().setProperty (varnek::gui::Slider::coronasProperty, 5, nullptr);
    EXPECT_TRUE (knob.getCoronaVisible());

    auto& user = *processor->getUserSettings();
    struct Case { const char* key; int value; int delayMs; };
    for (const auto& c : { Case { "TimeoutLength", 0, 1000 }, Case { "TimeoutLength", 1, 2000 },
                           Case { "TimeoutLength", 4, 5000 } })
    {
        user.setProperty (c.key, c.value, nullptr);
        // A ValueTree reports nothing when a property is set to the value it already has, which
        // may be the case for the first row. The explicit message makes the area read the setting
        // regardless. The stored number is an index: the delay is (value + 1) * 1000 ms, so 4
        // gives 5000.
        user.sendPropertyChangeMessage (c.key);
        EXPECT_EQ (gui.getTipHideDelayMs(), c.delayMs) << c.value;
    }

    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // The setting is an index as well: 0 selects Ctrl and 2 selects Alt. Going to 3 after 2 must
    // leave Alt in force, and going back to 0 shows that Alt is dropped and not merely joined by
    // Ctrl.
    user.setProperty ("macroAmountAdjustmentModifier", 2, nullptr);
    EXPECT_TRUE (knob.macroAmountModifier (alt));
    user.setProperty ("macroAmountAdjustmentModifier", 3, nullptr);
    EXPECT_TRUE (knob.macroAmountModifier (alt)) << "3 or more leaves the modifier";
    user.setProperty ("macroAmountAdjustmentModifier", 0, nullptr);
    EXPECT_TRUE (knob.macroAmountModifier (ctrl));
    EXPECT_FALSE (knob.macroAmountModifier (alt));

    user.setProperty ("steppedVcoTuneModifier", 2, nullptr);
    EXPECT_TRUE (knob.steppedModifier (alt));
    // An index out of range is ignored here too, so Alt stays from the step before.
    user.setProperty ("steppedVcoTuneModifier", 7, nullptr);
    EXPECT_TRUE (knob.steppedModifier (alt));

    for (auto* c : { (juce::Component*) &knob, (juce::Component*) &free, (juce::Component*) &bound })
        gui.removeChildComponent (c);
}

//==============================================================================
TEST (Knob, FramesAtTheEndsOfTheTravel)
{
    Tvx_Knob::LF lf;
    lf.numFrames = 127;
    struct Case { float inset, position; int frame; };
    // The frame is (inset + position * (1 - 2 * inset)) * (numFrames - 1), rounded down. With 127
    // frames, position 0.5 gives 63; an inset of 0.19 starts at 0.19 * 126 = 23.94, so frame 23,
    // and ends at 0.81 * 126 = 102.06, so frame 102. Rounding to the nearest would give 24 at the
    // start.
    for (const auto& c : { Case { 0.0f, 0.0f, 0 }, Case { 0.0f, 1.0f, 126 }, Case { 0.0f, 0.5f, 63 },
                           Case { 0.19f, 0.0f, 23 }, Case { 0.19f, 1.0f, 102 } })
    {
        lf.travelInset = c.inset;
        EXPECT_EQ (lf.getFrame (c.position), c.frame) << "inset " << c.inset << " at " << c.position;
    }
}

TEST (Knob, TheRingSpansTheMacroAmountWithinTheTravel)
{
    Tvx_Knob::LF lf;
    // A point halfway through the ring's width at position v of the travel.
    auto onRing = [] (float v)
    {
        // Angles run clockwise from the top: position 0 is at 225 degrees, lower left, 0.5 at 360,
        // straight up at (45, 8.5), and 1 at 495, lower right. The radius of 24.5 is midway
        // between the ring's 22 and 27, so a small error in either edge does not upset the probe.
        const float a = juce::degreesToRadians (225.0f + 270.0f * v), r = 24.5f;
        return juce::Point<float> (45.0f + std::sin (a) * r, 33.0f - std::cos (a) * r);
    };

    struct Case { float position, amount; std::vector<float> inside, outside; };
    // The ring covers the stretch from position to position + amount, cut off at the ends of the
    // travel. 0.9 + 0.5 = 1.4 is cut to 1, leaving 0.9 to 1; 0.9 - 0.5 gives 0.4 to 0.9; 0.2 - 0.6
    // = -0.4 is cut to 0, leaving 0 to 0.2. The probes lie on either side of those limits.
    const Case cases[] = {
        { 0.9f, 0.5f, { 0.92f, 0.98f }, { 0.85f, 0.5f } },
        { 0.9f, -0.5f, { 0.45f, 0.6f, 0.85f }, { 0.35f, 0.95f } },
        { 0.2f, -0.6f, { 0.02f, 0.15f }, { 0.25f, 0.8f } },
    };

    for (const auto& c : cases)
    {
        const auto ring = lf.getMacroRing (0, 0, 90, c.position, c.amount);
        for (float v : c.inside)
            EXPECT_TRUE (ring.contains (onRing (v))) << c.position << " + " << c.amount << ": " << v;
        for (float v : c.outside)
            EXPECT_FALSE (ring.contains (onRing (v))) << c.position << " + " << c.amount << ": " << v;
    }

    // Outer radius 27 and inner 22 about (45, 33).
    const auto ring = lf.getMacroRing (0, 0, 90, 0.0f, 1.0f);
    EXPECT_NEAR (ring.getBounds().getX(), 45.0f - 27.0f, 0.5f);
    EXPECT_NEAR (ring.getBounds().getY(), 33.0f - 27.0f, 0.5f);
    EXPECT_FALSE (ring.contains (45.0f, 33.0f - 21.5f));
}

TEST_F (Controls, KnobsAtEveryPositionAndOneRinged)
{
    // The pictures come from the archive; without it the comparisons below would say nothing about
    // the knobs, so the test stops here.
    ASSERT_TRUE (DataArchive::getShared().isUsable());
    WidgetGallery gallery (640);
    juce::ValueTree macroState ("MacroGUIState");
    std::vector<Tvx_Knob*> knobs;
    for (double v : { 0.0, 0.25, 0.5, 0.75, 1.0 })
    {
        auto& knob = gallery.add (std::make_unique<Tvx_Knob> ("FilterFreq", state()), 90, 103);
        knob.setMacroGUIState (&macroState);
        // The value is found from a proportion of the travel, so the knobs are evenly spaced
        // whatever the parameter's skew. They share one parameter, and sending no notification
        // keeps it unchanged, so setting one knob does not move the others.
        knob.setValue (knob.proportionOfLengthToValue (v), juce::dontSendNotification);
        knobs.push_back (&knob);
    }

    auto& ringed = gallery.add (std::make_unique<Tvx_Knob> ("Volume", state()), 90, 103);
    ringed.setMacroGUIState (&macroState);
    ringed.setValue (ringed.proportionOfLengthToValue (0.4), juce::dontSendNotification);
    auto& cancelled = gallery.add (std::make_unique<Tvx_Knob> ("Volume", state()), 90, 103);
    cancelled.setMacroGUIState (&macroState);

    // Taken before any macro is assigned, as the reference for the pointer check at the end.
    const auto plain = paintInto (cancelled);
    ringed.macroMappingChanged (0, 0.3f, true);
    cancelled.macroMappingChanged (0, 0.3f, true);
    // Two macros of equal and opposite amount: 0.3 - 0.3 = 0. The knob is still assigned, but
    // there is no stretch left for a ring to cover.
    cancelled.macroMappingChanged (1, -0.3f, true);
    macroState.setProperty (varnek::gui::Slider::coronasProperty, 5, nullptr);
    EXPECT_TRUE (ringed.getCoronaVisible());

    const auto image = saveSnapshot (gallery, "knobs");
    EXPECT_FALSE (sameImages (paintInto (*knobs[0]), paintInto (*knobs[4]))) << "the frames differ";

    auto cyan = [] (juce::Colour c) { return near (c, juce::Colour (0xff48f0ef), 4); };
    // The ring's band lies outside the cap, where the (cyan) pointer never reaches.
    auto inRingBand = [] (const juce::Image& picture, std::function<bool (juce::Colour)> test)
    {
        int n = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (const auto r = juce::Point<float> (45.0f, 33.0f).getDistanceFrom ({ x + 0.5f, y + 0.5f }); r > 23.0f && r < 26.5f)
                    n += test (picture.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT (inRingBand (paintInto (ringed), cyan), 40) << "a ringed knob";
    const auto cancelledImage = paintInto (cancelled);
    EXPECT_EQ (inRingBand (cancelledImage, cyan), 0) << "amounts that cancel draw no ring";
    EXPECT_FALSE (sameImages (plain, cancelledImage)) << "but the pointer shows the assignment";
    // A knob without assignments has no cyan anywhere, so the cyan found on the other two comes
    // from their macros and not from the knob's own picture.
    EXPECT_EQ (countPixels (paintInto (*knobs[2]), cyan), 0) << "no macro, no pointer, no ring";
}

TEST_F (Controls, KnobTipTextAndTypedValues)
{
    Tvx_Knob knob ("FilterFreq", state());
    auto& p = parameter ("FilterFreq");

    struct Case { const char* id; };
    for (const char* id : { "FilterFreq", "Osc2Detune", "Volume", "AuxModAmount", "GlideTime" })
    {
        knob.setParameter (id);
        const auto& q = parameter (id);
        const auto tip = knob.getTipText();
        const auto unit = q.getLabel();
        EXPECT_TRUE (tip.endsWith (" " + unit)) << id << ": " << tip;
        // What remains after the unit and the space before it is the value text, which is cut to
        // ten characters. The next check ties those characters to the parameter's own text.
        EXPECT_LE (tip.length() - unit.length() - 1, 10) << id << ": " << tip;
        EXPECT_TRUE (tip.startsWith (q.getCurrentValueAsText().substring (0, 10))) << id << ": " << tip;
    }

    knob.setParameter ("FilterFreq");
    knob.setValueFromTipText ("500");
    EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), 500.0f, 5.0f) << p.getCurrentValueAsText();
    // The parameter is read straight after the text is set, but the knob is given time, since its
    // own value may follow through the message queue.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (knob.getValue() - 500.0) <= 5.0; })) << knob.getValue();

    EXPECT_EQ (knob.getTipPosition(), juce::Point<int> (40, 40)) << "at size 0";
    knob.setSize (90, 103);
    // The tip is placed 40 pixels right of and below the component's centre: (45, 51) + (40, 40) =
    // (85, 91), and just (40, 40) when the size is zero.
    EXPECT_EQ (knob.getTipPosition(), juce::Point<int> (85, 91));
}

// What a value typed into a knob's tip sets, for every unit the instrument's
// parameters show: the number in the parameter's own unit, a number with that unit,
// or one in a unit of the same kind, converted; a unit of another kind changes nothing.
TEST_F (Controls, TypedValuesWithTheirUnitsSetTheParameter)
{
    struct Case
    {
        const char* unit;
        const char* id;
        const char* typed;
        float expected;   // NaN: refused, the value stays
    };
    // NaN can mark a refusal because no real expected value is NaN. It equals nothing, not even
    // itself, so it has to be recognised with std::isnan and not by comparison.
    const float refused = std::numeric_limits<float>::quiet_NaN();
    // Both directions of conversion are covered: 0.75 s becomes 750 in a parameter kept in ms, and
    // 8000 Hz becomes 8 in one kept in kHz. A bare k counts as a thousand, so 2.5k sets 2500 Hz.
    // Seconds typed into a frequency, hertz typed into a time, or no number at all are refused.
    const Case cases[] = {
        { "Secs", "AmpAttack", "0.2 s", 0.2f },         { "Secs", "AmpAttack", "20 ms", 0.02f },
        { "Secs", "AmpAttack", "0.4 sec", 0.4f },       { "Secs", "AmpAttack", "0.3 Secs", 0.3f },
        { "Secs", "GlideTime", "1.5", 1.5f },           { "Secs", "LFO1Intro", "250ms", 0.25f },
        { "Secs", "AmpRelease", "2 seconds", 2.0f },    { "Secs", "AmpAttack", "3 Hz", refused },
        { "ms", "DelayLengthLeft", "500 ms", 500.0f },  { "ms", "DelayLengthLeft", "0.75 s", 750.0f },
        { "ms", "DelayLengthLeft", "1 secs", 1000.0f }, { "ms", "DelayLengthLeft", "2 kHz", refused },
        { "Hz", "FilterFreq", "440 Hz", 440.0f },       { "Hz", "FilterFreq", "2.5 kHz", 2500.0f },
        { "Hz", "FilterFreq", "2.5k", 2500.0f },        { "Hz", "FilterFreq", "1 s", refused },
        { "kHz", "DelayLowpass", "5 kHz", 5.0f },       { "kHz", "DelayLowpass", "8000 Hz", 8.0f },
        { "dB", "Volume", "-6 dB", -6.0f },             { "dB", "Volume", "-12.5", -12.5f },
        { "%", "FilterDrive", "50 %", 50.0f },          { "%", "FilterDrive", "25%", 25.0f },
        { "cents", "UnisonDetune", "30 cents", 30.0f }, { "Cents", "Osc2Detune", "-700 cents", -700.0f },
        { "Cents", "Osc2Detune", "abc", refused },
    };

    Tvx_Knob knob ("FilterFreq", state());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + " into " + c.id);
        knob.setParameter (c.id);
        auto& p = parameter (c.id);
        // Each row's expected number is in the parameter's own unit, so a changed label must stop
        // the test here instead of showing up as a puzzling wrong value. The labels are compared
        // with their case: both cents and Cents occur.
        ASSERT_EQ (p.getLabel(), c.unit);

        // Several rows use the same parameter. Starting each from the default keeps a value left
        // by the row before from passing as the result of this one.
        p.setValueNotifyingHost (p.getDefaultValue());
        const float before = p.convertFrom0to1 (p.getValue());
        knob.setValueFromTipText (c.typed);
        const float now = p.convertFrom0to1 (p.getValue());

        if (std::isnan (c.expected))
            EXPECT_EQ (now, before) << p.getCurrentValueAsText();
        else
            EXPECT_NEAR (now, c.expected, std::abs (c.expected) * 0.005f) << p.getCurrentValueAsText();
    }
}

TEST_F (Controls, RebindingKeepsTheUndoManagerAndTheSameIdChangesNothing)
{
    auto& undo = processor->getUndoManager();
    Tvx_Knob knob ("FilterFreq", state());
    knob.setSize (90, 103);
    auto* before = knob.getAttachment();
    knob.setParameter ("FilterFreq");
    // Compared by address: the attachment must be the same object, not an equal one made anew.
    EXPECT_EQ (knob.getAttachment(), before) << "the same id keeps the binding";

    knob.setParameter ("Volume");
    EXPECT_NE (knob.getAttachment(), before);
    EXPECT_EQ (knob.getName(), "Volume");

    // An edit left open in the history; a drag of the rebound knob starts a step of its
    // own rather than joining it.
    juce::ValueTree scratch ("scratch");
    // Leaves one action in an open transaction. Without it the count would be 0 before the drag as
    // well, and the check after the mouse press would prove nothing.
    undo.beginNewTransaction();
    scratch.setProperty ("x", 1, &undo);
    ASSERT_EQ (undo.getNumActionsInCurrentTransaction(), 1);

    ASSERT_TRUE (showOnDesktop (knob));
    Mouse mouse;
    mouse.down (knob, { 45.0f, 50.0f });
    // The press alone opens the new step, before any movement, so the count drops from 1 to 0. Had
    // the drag joined the open transaction, undoing it would also take back the unrelated edit.
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 0) << "the drag began its own undo step";
    mouse.drag (knob, { 45.0f, 20.0f });
    mouse.up (knob, { 45.0f, 20.0f });
    knob.removeFromDesktop();
}

TEST_F (Controls, DetuneStepsWholeSemitonesWithCtrl)
{
    Tvx_Detune_Knob knob ("Osc2Detune", state());
    struct Case { double value; bool ctrl; double snapped; };
    // With Ctrl the value goes down to the hundred below, not to the nearest: 1199 gives 1100, and
    // -150 gives -200 rather than -100. An exact multiple such as -1200 stays, and without Ctrl
    // nothing is changed.
    for (const auto& c : { Case { 150.0, true, 100.0 }, Case { -150.0, true, -200.0 }, Case { 1199.0, true, 1100.0 },
                           Case { -1200.0, true, -1200.0 }, Case { 150.0, false, 150.0 }, Case { -37.0, false, -37.0 } })
    {
        // snapValue has no argument for modifiers, so the key state is faked around it. The object
        // lives for one pass of the loop, which keeps Ctrl from leaking into the next case.
        ScopedFakeModifiers keys (c.ctrl ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys());
        EXPECT_DOUBLE_EQ (knob.snapValue (c.value, juce::Slider::absoluteDrag), c.snapped) << c.value;
    }

    // A drag with Ctrl held lands on whole hundreds.
    knob.setSize (90, 103);
    ASSERT_TRUE (showOnDesktop (knob));
    {
        ScopedFakeModifiers keys (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
        // Ctrl is given to the mouse events too, so that the keys an event carries agree with the
        // faked key state during the drag.
        Mouse mouse (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
        mouse.down (knob, { 45.0f, 50.0f });
        for (float y : { 45.0f, 41.0f, 33.0f, 22.0f })
        {
            mouse.drag (knob, { 45.0f, y });
            // Checked after each movement and not just at the end, because intermediate values
            // reach the parameter as well. A negative hundred passes too, since -0.0 equals 0.0.
            EXPECT_EQ (std::fmod (knob.getValue(), 100.0), 0.0) << knob.getValue();
        }
        mouse.up (knob, { 45.0f, 22.0f });
    }
    knob.removeFromDesktop();
}

TEST_F (Controls, AModalRangeChangeReshapesItsKnob)
{
    Tvx_Knob knob ("AuxModAmount", state());
    auto* modal = dynamic_cast<ModalFloatParameter*> (state().getParameter ("AuxModAmount"));
    ASSERT_NE (modal, nullptr);
    modal->setMode (0);
    // Gives the change of mode time to reach the knob, so the maximum of 7 is in place before the
    // next mode is chosen.
    pumpMessagesFor (30);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 7.0);

    modal->setMode (7);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return knob.getMaximum() == 100.0; })) << knob.getMaximum();
    EXPECT_DOUBLE_EQ (knob.getMinimum(), -100.0);
    // The value must sit at the same proportion of the knob's travel as the parameter's normalised
    // value. This fails if the knob takes the new limits but not the new range's shape, or keeps
    // its old value.
    EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), modal->getValue(), 1.0e-4);
}

TEST_F (Controls, TheBendWheelReturnsAndTheModWheelStays)
{
    const auto bendStrip = DataArchive::getShared().getImage ("3D/wheels/tarnovex3_wheel_bend.png");
    const auto modStrip = DataArchive::getShared().getImage ("3D/wheels/tarnovex3_wheel_mod.png");
    Tvx_GUI_Helpers::Pitch_Bend_Slider bend (state(), "PitchBend", bendStrip);
    Tvx_GUI_Helpers::Mod_Wheel_Slider mod (state(), "ModWheelInput", modStrip);

    juce::Component rig;
    rig.setSize (200, 200);
    for (auto* w : { (juce::Slider*) &bend, (juce::Slider*) &mod })
    {
        // Both wheels are made vertical, so dragging upwards, towards smaller y, raises the value.
        w->setSliderStyle (juce::Slider::LinearVertical);
        rig.addAndMakeVisible (*w);
    }
    bend.setBounds (10, 10, 60, 180);
    mod.setBounds (110, 10, 60, 180);
    ASSERT_TRUE (showOnDesktop (rig));

    Mouse mouse;
    mouse.dragFromTo (bend, { 30.0f, 90.0f }, { 30.0f, 20.0f });
    mouse.dragFromTo (mod, { 30.0f, 150.0f }, { 30.0f, 40.0f });
    // Waits for the wheel first and for its parameter separately, since a wheel that looks centred
    // while its parameter stayed bent would leave the sound detuned.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bend.getValue() == 0.0; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return parameter ("PitchBend").convertFrom0to1 (parameter ("PitchBend").getValue()) == 0.0f; }));
    EXPECT_GT (mod.getValue(), mod.getMinimum()) << "the mod wheel stays";
    EXPECT_GT (parameter ("ModWheelInput").getValue(), 0.0f);
    rig.removeFromDesktop();
}

//==============================================================================
TEST_F (Controls, SwitchesShowOneFramePerPosition)
{
    Tvx_GUI_Helpers::Glide_Spread_Switch spread (state());
    ASSERT_EQ (spread.getNumPositions(), 3);
    const auto strip = Tvx_GUI_Helpers::getButtonImage ("off-mild-wild-button.png");
    ASSERT_TRUE (strip.isValid());
    // The strip holds its three frames one above the other, so frame v begins at row v * third.
    const int third = strip.getHeight() / 3;
    spread.setSize (strip.getWidth(), third);

    for (int v = 0; v < 3; ++v)
    {
        // Notifies synchronously, so the parameter follows within the call and the check after the
        // loop can find the last position, 2, in it without pumping messages.
        spread.setValue (v, juce::sendNotificationSync);
        EXPECT_EQ (spread.getFrameIndex(), v);
        const auto shown = paintInto (spread);
        const auto expected = strip.getClippedImage ({ 0, v * third, strip.getWidth(), third });
        // The frame is drawn into a cleared ARGB image of its own, so it goes through the same
        // kind of blending as the snapshot. Comparing with the strip directly could differ in
        // translucent pixels.
        juce::Image flat (juce::Image::ARGB, strip.getWidth(), third, true);
        {
            juce::Graphics g (flat);
            g.drawImageAt (expected, 0, 0);
        }
        EXPECT_TRUE (sameImages (shown, flat)) << "position " << v;
    }
    EXPECT_EQ (parameter ("GlideSpread").convertFrom0to1 (parameter ("GlideSpread").getValue()), 2.0f);
}

TEST_F (Controls, FreeSwitchesAndInversion)
{
    Tvx_Switch_Non_CC free (juce::Image(), 5);
    EXPECT_EQ (free.getValue(), 0.0);
    struct Case { double set, expected; };
    // Five positions give the values 0 to 4. Numbers outside are held at the ends, 7 to 4 and -2
    // to 0, and those between are rounded to the nearest, 2.6 to 3.
    for (const auto& c : { Case { 7.0, 4.0 }, Case { -2.0, 0.0 }, Case { 2.6, 3.0 }, Case { 1.0, 1.0 } })
    {
        free.setValue (c.set);
        EXPECT_EQ (free.getValue(), c.expected) << c.set;
    }

    // Mirrored clicks, unmirrored frames.
    free.setSliderStyle (juce::Slider::LinearHorizontal);
    free.inverted = true;
    // At 250 pixels each of the five positions is 50 wide, so x 3 falls in the first and x 247 in
    // the last. Mirroring turns these into 4 and 0, while the frame shown still equals the value.
    free.setSize (250, 30);
    ASSERT_TRUE (showOnDesktop (free));
    Mouse mouse;
    mouse.click (free, { 3.0f, 15.0f });
    EXPECT_EQ (free.getValue(), 4.0) << "the left end is the highest position";
    EXPECT_EQ (free.getFrameIndex(), 4);
    mouse.click (free, { 247.0f, 15.0f });
    EXPECT_EQ (free.getValue(), 0.0);
    EXPECT_EQ (free.getFrameIndex(), 0);
    free.removeFromDesktop();
}

TEST_F (Controls, LearningShowsOnLearnableSwitchesAndButtonsOnly)
{
    auto& manager = processor->getMidiCCManager();
    Tvx_GUI_Helpers::Glide_Spread_Switch learnable (state());
    Tvx_Switch_Non_CC plainSwitch (juce::Image(), 3);
    Tvx_GUI_Helpers::Mod_Sum_Switch learnableButton ("AuxModSum", state());
    Tvx_GUI_Helpers::Tvx_Button_Non_CC plainButton ("3D/buttons/hold_button.png");

    // All four receive the manager in the same way, so any difference seen below comes from the
    // controls themselves and not from how they were connected.
    for (auto* m : std::initializer_list<varnek::gui::MidiMappable_GUI_Base*> { &learnable, &plainSwitch, &learnableButton, &plainButton })
        m->setMidiCCManager (manager);

    // ValueTree listeners are called within setProperty, so the overlays can be checked straight
    // away without pumping messages.
    manager.getMidiCCTree().setProperty ("learn", true, nullptr);
    EXPECT_TRUE (learnable.getOverlay().isVisible());
    EXPECT_TRUE (learnableButton.getOverlay().isVisible());
    EXPECT_FALSE (plainSwitch.getOverlay().isVisible());
    EXPECT_FALSE (plainButton.getOverlay().isVisible());
    manager.getMidiCCTree().setProperty ("learn", false, nullptr);
}

TEST_F (Controls, ButtonsToggleTheirParameterOrThemselves)
{
    Tvx_Button free ("3D/buttons/hold_button.png");
    free.setSize (free.getOffImage().getWidth(), free.getOffImage().getHeight());
    EXPECT_TRUE (free.getParameterId().isEmpty());
    // Triggered clicks arrive as messages of their own.
    free.triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return free.getToggleState(); })) << "a click toggles its own state";

    Tvx_GUI_Helpers::Mod_Sum_Switch sum ("AuxModSum", state());
    auto& aux = parameter ("AuxModSum");
    auto& pitch = parameter ("PitchModSum");
    const float auxBefore = aux.getValue();
    sum.triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return aux.getValue() != auxBefore; }));

    // Attached again, it follows the new parameter only.
    sum.attach (nullptr, state(), "PitchModSum");
    // Both values are taken after the new attachment, so a change made by attaching itself is not
    // mistaken for the effect of the click.
    const float auxNow = aux.getValue(), pitchBefore = pitch.getValue();
    sum.triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return pitch.getValue() != pitchBefore; }));
    // Read once the pitch parameter has changed, when the click has been handled. A leftover
    // connection to the first parameter would have toggled it by now.
    EXPECT_EQ (aux.getValue(), auxNow);
    EXPECT_EQ (sum.getName(), "PitchModSum");
}

TEST_F (Controls, SwitchesAndButtonsOffAndOn)
{
    WidgetGallery gallery (700);
    for (int v : { 0, 1, 2 })
    {
        auto& s = gallery.add (std::make_unique<Tvx_Switch_Non_CC> (Tvx_GUI_Helpers::getButtonImage ("off-mild-wild-button.png"), 3),
                               0, 0);
        // Added without a size and resized here, because the size of a frame is known only from
        // the image the switch was built with.
        s.setSize ((int) s.getFrameWidth(), (int) s.getFrameHeight());
        s.setValue (v);
    }
    for (const char* file : { "sum-mult-button.png", "retrigger_button.png", "hold_button.png" })
        for (bool on : { false, true })
        {
            auto& b = gallery.add (std::make_unique<Tvx_GUI_Helpers::Tvx_Button_Non_CC> (juce::String ("3D/buttons/") + file), 0, 0);
            b.setSize (b.getOffImage().getWidth(), b.getOffImage().getHeight());
            b.setToggleState (on, juce::dontSendNotification);
        }
    auto& labelled = gallery.add (std::make_unique<Tvx_Switch_Non_CC> (juce::Image(), 3), 180, 30);
    // Without an image the switch is drawn from its labels, one for each of the three positions in
    // order.
    labelled.labels = { "OFF", "MILD", "WILD" };
    labelled.setValue (1);

    const auto image = saveSnapshot (gallery, "switches-and-buttons");
    EXPECT_GT (image.getHeight(), 40);
}

#if ! JUCE_DEBUG
// An id the tree lacks is a programming error (a debug build asserts); in a release
// build the control stays inert instead of failing.
TEST_F (Controls, AnUnknownParameterIdLeavesTheControlInert)
{
    Tvx_Knob knob ("NoSuchParameter", state());
    EXPECT_FALSE (knob.isEnabled());
    EXPECT_EQ (knob.getAttachment(), nullptr);
    EXPECT_TRUE (knob.getTipText().isEmpty());
    // Typing into an unbound knob must be harmless: there is no parameter to take the value, and
    // the call simply has to return.
    knob.setValueFromTipText ("12");
    knob.setParameter ("FilterFreq");
    EXPECT_TRUE (knob.isEnabled()) << "a later binding to a real id works";

    Tvx_Switch s (juce::Image(), "NoSuchParameter", state());
    EXPECT_FALSE (s.isEnabled());
    Tvx_Button b (juce::Image(), "NoSuchParameter", state());
    // A button reports the missing parameter through isBound, whereas the knob, the switch and the
    // wheel are checked for being disabled.
    EXPECT_FALSE (b.isBound());
    Tvx_GUI_Helpers::Pitch_Bend_Slider wheel (state(), "NoSuchParameter", juce::Image());
    EXPECT_FALSE (wheel.isEnabled());
}
#endif
