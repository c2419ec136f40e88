/*
 * Tests the browser's look-and-feel: its colours, fonts and sizes, how it cuts long text, how it
 * is handed down a component tree, and what its drawing routines put on a picture. Drawing tests
 * pass a routine to render, which runs it on a cleared off-screen image, and then read single
 * pixels with argb or count them with countColour and countInk. Cases sit in small tables of
 * inputs and hand-worked results, and failures name the case. Colours must match exactly, so the
 * expected values depend on how JUCE truncates and blends.
 */
#include "GuiTestSupport.h"

#include "VK_Shared_Lib/GUI/KitFonts.h"
#include "VK_Shared_Lib/PatchBrowser/BrowserLookAndFeel.h"

#include <gtest/gtest.h>

using varnek::lyx::GUI_Base;
using LyxLookAndFeel = varnek::lyx::LookAndFeel;

namespace
{
    // Width and height are raised to at least 1, so zero or negative sizes still give a valid
    // image. The image starts cleared, which lets tests read an untouched pixel as 0.
    juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    // JUCE returns transparent black for a point outside the image, so such a point reads as 0.
    juce::uint32 argb (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

    // How many pixels of an area have exactly this colour.
    int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour)
    {
        int n = 0;
        // Clipping keeps points outside the image, which would read as 0, from being counted as a
        // match.
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += argb (image, x, y) == colour ? 1 : 0;
        return n;
    }

    // How many pixels of an area differ from the colour the area was filled with.
    int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 fill)
    {
        // The area is clipped just as countColour clips it, so points outside the image are not
        // taken for ink. Ink includes blended edge pixels: an area of 72 x 35 holds 2520 pixels,
        // and each one that is not exactly the fill counts.
        return area.getIntersection (image.getBounds()).getWidth() * area.getIntersection (image.getBounds()).getHeight()
             - countColour (image, area, fill);
    }

    // A browser widget that counts its refreshes, to show which widgets the propagation visits and
    // how often.
    struct ProbeWidget : GUI_Base, juce::Component
    {
        void refresh() override { ++refreshes; }
        int refreshes = 0;
    };
}

// Colours are compared with their alpha and their hidden channels, so transparent white,
// 0x00ffffff, and transparent black, 0x00000000, count as different values here.
TEST (BrowserLookAndFeel, GettersAndTheColourSchemeItWrites)
{
    LyxLookAndFeel lf;
    struct Case { juce::Colour colour; juce::uint32 expected; const char* what; };
    const Case cases[] = {
        { lf.getAccentColour(), 0xfffe5000, "accent" },
        { lf.getBackgroundColour(), 0xff2b2b2b, "background" },
        { lf.getPanelColour(), 0xff383838, "panel" },
        { lf.getLightColour(), 0xffe3e3e3, "light" },
        { lf.getTextColour(), 0xffffffff, "text" },
        { lf.getOffWhiteColour(), 0xffe8e2d8, "off-white" },
        { lf.findColour (juce::ListBox::textColourId), 0xffffffff, "list text" },
        { lf.findColour (juce::ListBox::outlineColourId), 0xfffe5000, "list outline" },
        { lf.findColour (juce::ListBox::backgroundColourId), 0x00ffffff, "list background" },
        { lf.findColour (juce::TextButton::buttonColourId), 0xff2b2b2b, "button" },
        { lf.findColour (juce::ScrollBar::backgroundColourId), 0xff2b2b2b, "scroll bar track" },
        { lf.findColour (juce::ResizableWindow::backgroundColourId), 0xff2b2b2b, "window" },
        // Brightened by 0.4: 255 - (255 - 43) / 1.4 = 103.57, truncated.
        { lf.findColour (juce::TextEditor::backgroundColourId), 0xff676767, "text box background" },
        { lf.findColour (juce::PopupMenu::backgroundColourId), 0xff2b2b2b, "menu background" },
        // Brightened by 0.75: 255 - 212 / 1.75 = 133.86, truncated.
        { lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), 0xff858585, "menu highlight" },
        { lf.findColour (juce::Slider::textBoxOutlineColourId), 0x00ffffff, "slider text-box outline" },
        { lf.findColour (juce::ProgressBar::backgroundColourId), 0xff383838, "progress background" },
        { lf.findColour (juce::ProgressBar::foregroundColourId), 0xfffe5000, "progress foreground" },
        { lf.findColour (juce::CaretComponent::caretColourId), 0xfffe5000, "caret" },
        { lf.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId), 0xff858585, "file list highlight" },
        { lf.findColour (juce::DrawableButton::backgroundColourId), 0x00000000, "icon button background" },
        { lf.findColour (juce::DrawableButton::backgroundOnColourId), 0x00000000, "icon button background on" },
    };

    // EXPECT rather than ASSERT lets one run report each wrong entry by its description.
    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.expected) << c.what;
}

// JUCE's darker divides each channel by 1 + amount, and brighter divides the distance to 255 by
// it; both drop the fraction. The drawing tests below rely on these results, such as 0xffb6b6b6
// and 0xff828282 for an empty program slot.
TEST (BrowserLookAndFeel, DarkerAndBrighterTruncateEachChannel)
{
    LyxLookAndFeel lf;
    struct Case { juce::Colour colour; juce::uint32 expected; const char* what; };
    const Case cases[] = {
        { lf.getPanelColour().darker (0.4f), 0xff282828, "panel darker 0.4: 56 / 1.4 = 40" },
        { lf.getTextColour().darker (0.25f), 0xffcccccc, "text darker 0.25: 255 / 1.25 = 204" },
        { lf.getTextColour().darker (0.4f), 0xffb6b6b6, "text darker 0.4: 182.14 -> 182" },
        { lf.getTextColour().darker (0.4f).darker (0.4f), 0xff828282, "twice: 182 / 1.4 = 130" },
        { lf.getPanelColour().brighter (0.1f), 0xff4a4a4a, "panel brighter 0.1: 255 - 199 / 1.1 = 74.09 -> 74" },
        { lf.getBackgroundColour().brighter (0.4f), 0xff676767, "background brighter 0.4: 103.57 -> 103" },
        { lf.getAccentColour().withAlpha ((juce::uint8) 0x40), 0x40fe5000, "drop highlight" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.expected) << c.what;
}

// Expected heights are the base sizes 30, 40 and 36 times the scale, for example 36 x 1.5 = 54.
// One object serves all cases, so the getters must use the current fontScale and not one kept from
// an earlier call.
TEST (BrowserLookAndFeel, FontsFollowTheScale)
{
    LyxLookAndFeel lf;
    struct Case { float scale; float text, title, row; };
    const Case cases[] = { { 1.0f, 30.0f, 40.0f, 36.0f }, { 1.5f, 45.0f, 60.0f, 54.0f }, { 0.5f, 15.0f, 20.0f, 18.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        lf.fontScale = c.scale;
        EXPECT_FLOAT_EQ (lf.getTextFont().getHeight(), c.text);
        EXPECT_FLOAT_EQ (lf.getBoldTextFont().getHeight(), c.text);
        EXPECT_FLOAT_EQ (lf.getTitleFont().getHeight(), c.title);
        EXPECT_FLOAT_EQ (lf.getRowHeight(), c.row);
        // A fresh label has JUCE's default font, so this shows that the look-and-feel answers with
        // its own text font instead.
        juce::Label label;
        EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), c.text);
        EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), c.text);
    }

    EXPECT_EQ (lf.getTextFont().getTypefaceName(), "Sintony");
    EXPECT_EQ (lf.getTitleFont().getTypefaceName(), "Oswald");
    EXPECT_TRUE (lf.getBoldTextFont().isBold());
    EXPECT_FALSE (lf.getTextFont().isBold());

    // Heights stay within the framework's range, however small the scale.
    lf.fontScale = 0.0f;
    // JUCE limits font heights to 0.1 at the least, so a scale of 0 does not produce a zero
    // height.
    EXPECT_GE (lf.getTextFont().getHeight(), 0.1f);
}

// The browser asks for its two faces by name; they must resolve to the bundled faces
// through this look-and-feel, which is not the process default.
TEST (BrowserLookAndFeel, FamilyNamesResolveToTheBundledFacesThroughItself)
{
    // Null puts JUCE's built-in default back, so that another default set earlier cannot answer
    // for the browser's look.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    LyxLookAndFeel lf;
    ASSERT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*> (&lf));

    const juce::String sample = "Wavetable Browser 0123";
    struct Case { juce::Font font; const char* name; bool bold; };
    const Case cases[] = { { lf.getTextFont(), "Sintony", false }, { lf.getBoldTextFont(), "Sintony", true },
                           { lf.getTitleFont(), "Oswald", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.bold ? " bold" : ""));
        auto face = lf.getTypefaceForFont (c.font);
        // Fatal, because the widths below cannot be measured without a typeface.
        ASSERT_NE (face, nullptr);
        const auto bundled = varnek::gui::createBundledTypeface (c.name, c.bold);
        ASSERT_NE (bundled, nullptr);
        // Two faces are taken as the same when a sample string has the same width in both at the
        // same height. The sample mixes letters and digits so that different faces are unlikely to
        // agree by chance.
        EXPECT_FLOAT_EQ (juce::Font (face).withHeight (20.0f).getStringWidthFloat (sample),
                         juce::Font (bundled).withHeight (20.0f).getStringWidthFloat (sample));
    }

    // Other names go to the platform as before.
    const juce::Font other (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain);
    // If any name at all were answered with the bundled face, both widths would be equal and this
    // would fail.
    EXPECT_NE (juce::Font (lf.getTypefaceForFont (other)).withHeight (20.0f).getStringWidthFloat (sample),
               juce::Font (varnek::gui::createBundledTypeface ("Sintony", false)).withHeight (20.0f).getStringWidthFloat (sample));
}

// The expected height is 0.8 of the button height cut to a whole number, times the scale, but no
// more than the button height and no less than 0.1.
TEST (BrowserLookAndFeel, TextButtonFontNeverTallerThanTheButton)
{
    LyxLookAndFeel lf;
    struct Case { int buttonHeight; float scale; float expected; };
    const Case cases[] = {
        { 20, 1.0f, 16.0f },  // int (0.8 x 20) = 16
        { 36, 1.0f, 28.0f },  // int (28.8) = 28
        { 36, 1.5f, 36.0f },  // 28 x 1.5 = 42, capped by the button
        { 20, 0.5f, 8.0f },
        { 1, 1.0f, 0.1f },    // int (0.8) = 0: the framework's smallest height
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.buttonHeight) + " at " + juce::String (c.scale));
        lf.fontScale = c.scale;
        juce::TextButton button ("b");
        button.setSize (100, c.buttonHeight);
        const auto font = lf.getTextButtonFont (button, c.buttonHeight);
        EXPECT_FLOAT_EQ (font.getHeight(), c.expected);
        EXPECT_EQ (font.getTypefaceName(), "Oswald");
    }
}

// The tree is root > a > a1 > a2 and, beside it, root > plain > p1. Since plain is not a browser
// widget, the walk ends there and p1 stays untouched although it is one itself.
TEST (BrowserLookAndFeel, PropagationReachesBrowserWidgetsAndStopsBelowAPlainComponent)
{
    LyxLookAndFeel lf;
    ProbeWidget root, a, a1, a2, p1;
    juce::Component plain;
    // addChildComponent does not make the child visible, so the test also shows that hidden
    // widgets are reached.
    root.addChildComponent (a);
    a.addChildComponent (a1);
    a1.addChildComponent (a2);
    root.addChildComponent (plain);
    plain.addChildComponent (p1);

    // The base must be named, because juce::Component has a member called lookAndFeel as well and
    // the plain name would be ambiguous.
    root.GUI_Base::lookAndFeel = &lf;
    root.rootComponent = &root;
    root.propagateLookAndFeel (root);

    for (auto* w : { &a, &a1, &a2 })
    {
        EXPECT_EQ (w->GUI_Base::lookAndFeel, &lf);
        // Exactly one refresh also rules out a widget being visited twice.
        EXPECT_EQ (w->refreshes, 1);
    }
    EXPECT_EQ (p1.GUI_Base::lookAndFeel, nullptr);
    EXPECT_EQ (p1.refreshes, 0);
    // The component the walk starts from is not refreshed, only the widgets below it.
    EXPECT_EQ (root.refreshes, 0);
}

// The cut works from an average character width, textWidth / length in whole numbers and at least
// 1. It keeps w / average - 3 characters, the 3 making room for the dots. So 100 / 10 = 10 and 60
// / 10 = 6 leave 3 characters, "Abc...". Text that fits is returned as it is.
TEST (BrowserLookAndFeel, InfoLabelCutNeverDividesByZeroNorKeepsFewerThanNoCharacters)
{
    struct Case { const char* text; int textWidth; int w; const char* expected; };
    const Case cases[] = {
        { "Pad", 30, 40, "Pad" },                          // fits
        { "Pad", 40, 40, "Pad" },                          // exactly fits
        { "Abcdefghij", 100, 60, "Abc..." },               // 10 per character: 6 - 3 kept
        { "Abcdefghij", 100, 20, "..." },                  // 2 - 3: none kept, not a negative count
        { "Abcdefghij", 5, 4, "A..." },                    // average 0 counts as 1: 4 - 3 kept
        { "", 5, 2, "..." },                               // a width with no characters
        { "Abcdefghij", 100, -5, "..." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LyxLookAndFeel::cutToWidth (c.text, c.textWidth, c.w), juce::String (c.expected))
            << c.text << " " << c.textWidth << " in " << c.w;
}

// The drawing routines on small images: what each must show, and that degenerate
// sizes draw nothing and fail nothing.
class BrowserDrawing : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so a change made to this object in one test
    // does not reach another.
    LyxLookAndFeel lf;
};

TEST_F (BrowserDrawing, TextBarCounterShowsCountAndLimitOnlyWithALimit)
{
    juce::TextEditor editor;
    editor.setSize (300, 80);
    // The fill the bar is drawn with; anything else inside the counter's corner counts as ink.
    const auto fill = lf.findColour (juce::TextEditor::backgroundColourId).getARGB();

    // Draws a bar for the given text and limit. All calls share one editor, so the text is
    // replaced each time before rendering.
    auto draw = [&] (const juce::String& text, int limit)
    {
        editor.setText (text, false);
        return render (300, 80, [&] (juce::Graphics& g) { lf.drawTextBar (g, editor, { 0, 0, 300, 80 }, false, {}, limit); });
    };

    // The counter's corner: bottom left of the inner area, a quarter of its width.
    const juce::Rectangle<int> counter (5, 40, 72, 35);
    const auto twelve = draw ("abcdefghijkl", 30);
    // Twelve characters again but different ones, to tell a counter from a piece of the text.
    const auto twelveOther = draw ("ZZZZZZZZZZZZ", 30);
    const auto thirteen = draw ("abcdefghijklm", 30);
    const auto noLimit = draw ("abcdefghijkl", 0);

    EXPECT_GT (countInk (twelve, counter, fill), 20) << "a limit shows a counter";
    EXPECT_EQ (countInk (noLimit, counter, fill), 0) << "limit 0 shows none";

    int differsFromThirteen = 0, differsFromOtherText = 0;
    for (int y = counter.getY(); y < counter.getBottom(); ++y)
        for (int x = counter.getX(); x < counter.getRight(); ++x)
        {
            differsFromThirteen += argb (twelve, x, y) != argb (thirteen, x, y) ? 1 : 0;
            differsFromOtherText += argb (twelve, x, y) != argb (twelveOther, x, y) ? 1 : 0;
        }
    EXPECT_GT (differsFromThirteen, 0) << "the counter follows the number of characters";
    EXPECT_EQ (differsFromOtherText, 0) << "not the characters themselves";

    // The same counter as text drawn in its place: "12/30".
    auto font = lf.getTextFont();
    // The counter's height is a quarter of the bar or three quarters of the text font, whichever
    // is smaller. With a 30 high text font that is min (20, 22.5) = 20, so the text box starts at
    // y = 75 - 20 = 55.
    font.setHeight (juce::jmin (0.25f * 80.0f, 0.75f * font.getHeight()));
    const auto reference = render (300, 80, [&] (juce::Graphics& g)
    {
        // The same fill has to lie under the reference text, because the glyph edges blend with
        // what is below them and the comparison is exact.
        g.setColour (juce::Colour (fill));
        g.fillRoundedRectangle (0.0f, 0.0f, 300.0f, 80.0f, lf.getCornerSize());
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        g.setFont (font);
        g.drawText ("12/30", 5, 75 - (int) font.getHeight(), 72, (int) font.getHeight(), juce::Justification::topLeft, false);
    });
    int differsFromReference = 0;
    for (int y = counter.getY(); y < counter.getBottom(); ++y)
        for (int x = counter.getX(); x < counter.getRight(); ++x)
            differsFromReference += argb (twelve, x, y) != argb (reference, x, y) ? 1 : 0;
    EXPECT_EQ (differsFromReference, 0);
}

TEST_F (BrowserDrawing, TickedPopupItemShowsAnAccentDot)
{
    const juce::Rectangle<int> area (0, 0, 240, 40);
    auto draw = [&] (bool ticked, bool highlighted)
    {
        return render (240, 40, [&] (juce::Graphics& g)
        {
            lf.drawPopupMenuItem (g, area, false, true, highlighted, ticked, false, "Name", {}, nullptr, nullptr);
        });
    };

    // The mark: a 38-square off the left of the item less int (38 / 2.5) = 15 each side.
    const juce::Point<int> markCentre (1 + 19, 20);
    for (bool highlighted : { false, true })
    {
        SCOPED_TRACE (highlighted ? "highlighted" : "plain");
        EXPECT_EQ (argb (draw (true, highlighted), markCentre.x, markCentre.y), 0xfffe5000u);
        EXPECT_NE (argb (draw (false, highlighted), markCentre.x, markCentre.y), 0xfffe5000u);
        // Counted over the whole item, so neither the highlight nor the text may use the accent
        // colour.
        EXPECT_EQ (countColour (draw (false, highlighted), area, 0xfffe5000u), 0);
    }
}

TEST_F (BrowserDrawing, SeparatorIsADarkAndALightLine)
{
    const auto image = render (100, 10, [&] (juce::Graphics& g)
    {
        lf.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    });
    // k = min (10, 10 / 2 - 1) = 4.
    EXPECT_EQ (argb (image, 50, 4), juce::Colour (0x33000000).getARGB());
    // Only the alpha is compared. JUCE stores these pixels with the colour multiplied by the
    // alpha, so a light colour may read back slightly changed, while the black line above it reads
    // back exactly.
    EXPECT_EQ (image.getPixelAt (50, 5).getAlpha(), 0x66);
    // The row above the dark line stays untouched, and the next check shows that the line does not
    // reach the left edge.
    EXPECT_EQ (argb (image, 50, 3), 0u);
    EXPECT_EQ (argb (image, 2, 4), 0u);
}

TEST_F (BrowserDrawing, EmptyProgramChangeSlotIsDarkened)
{
    struct Case { const char* text; bool selected; juce::uint32 textColour; };
    const Case cases[] = {
        { "Empty", false, 0xffb6b6b6 },   // darkened by 0.4
        { "Empty", true, 0xff828282 },    // and once more when selected
        { "Bass", false, 0xffffffff },
        { "Bass", true, 0xffffffff },
        { "Empty slot", false, 0xffffffff }, // only the exact text
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.selected ? " selected" : ""));
        const auto image = render (300, 36, [&] (juce::Graphics& g) { lf.drawProgramChangeRow (0, g, 300, 36, c.text, "12", c.selected); });
        // Only the left half is searched, because the slot number on the right stays white and
        // would spoil the check for no white pixels.
        const juce::Rectangle<int> primary (0, 0, 150, 36);
        // Only solid parts of the letters have the exact colour, so a handful of matching pixels
        // is enough.
        EXPECT_GT (countColour (image, primary, c.textColour), 5);
        // Anti-aliased edges blend with the row, so only plain white can tell a
        // darkened text from an undarkened one.
        if (c.textColour != 0xffffffff)
        {
            EXPECT_EQ (countColour (image, primary, 0xffffffff), 0);
        }

        // The slot number on the right keeps the plain text colour.
        EXPECT_GT (countColour (image, { 250, 0, 50, 36 }, 0xffffffff), 5);
    }
}

TEST_F (BrowserDrawing, DirectoryRowSplitsAtTheFirstBarAndIsRedWhenFlagged)
{
    // Width 400: W' = 402, the first column starts at 29, g0 = 372, and a short label
    // gets int (0.125 x 372) = 46 and a gap of 20, so the second column starts at 95.
    const juce::Rectangle<int> firstColumn (29, 0, 46, 36), secondColumn (95, 0, 280, 36);
    // The cases draw row 0, whose background is the panel colour.
    const auto rowFill = lf.getPanelColour().getARGB();

    struct Case { const char* text; bool flagged; bool inSecond; };
    const Case cases[] = {
        { "Ab", false, false },
        { "Ab|/tmp/x|y", false, true },
        { "Ab|/tmp/x", true, true },
        { "Ab", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.flagged ? " flagged" : ""));
        const auto image = render (400, 36, [&] (juce::Graphics& g) { lf.drawDirectoryRow (0, g, 400, 36, c.text, false, c.flagged); });
        EXPECT_GT (countInk (image, firstColumn, rowFill), 20);
        // Compares two truth values, so ink in the second column is required with a bar in the
        // text and forbidden without one.
        EXPECT_EQ (countInk (image, secondColumn, rowFill) > 0, c.inSecond);
        // Works in both directions too: a flagged row needs more than 10 pure red pixels, and an
        // unflagged one may not reach that. The flagged case without a bar shows that the red does
        // not depend on a path.
        EXPECT_EQ (countColour (image, image.getBounds(), 0xffff0000) > 10, c.flagged);
    }

    // The second column begins with the bar itself: ink right at its left edge.
    const auto withBar = render (400, 36, [&] (juce::Graphics& g) { lf.drawDirectoryRow (0, g, 400, 36, "Ab|path", false, false); });
    EXPECT_GT (countInk (withBar, { 95, 0, 6, 36 }, rowFill), 5);
}

TEST_F (BrowserDrawing, InfoLabelCutsLongTextAndBarOnlyDrawsOnlyTheBar)
{
    juce::Label label ({}, "A rather long note about this table");
    label.setSize (160, 40);
    label.setFont (lf.getTextFont());

    const auto full = render (160, 40, [&] (juce::Graphics& g) { lf.drawInfoLabel (g, label, 200.0f, false, false); });
    // The label's text is cut in advance with its measured width rounded up and the label's width
    // of 160. Drawing the long text must then give the same picture as drawing this shorter one.
    juce::Label cutLabel ({}, LyxLookAndFeel::cutToWidth (label.getText(), (int) std::ceil (label.getFont().getStringWidthFloat (label.getText())), 160));
    // These two guards make sure that a cut really took place; otherwise both labels would hold
    // the same text and the comparison would prove nothing.
    ASSERT_TRUE (cutLabel.getText().endsWith ("..."));
    ASSERT_LT (cutLabel.getText().length(), label.getText().length());
    cutLabel.setSize (160, 40);
    const auto cut = render (160, 40, [&] (juce::Graphics& g) { lf.drawInfoLabel (g, cutLabel, 200.0f, false, false); });
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ (argb (full, x, y), argb (cut, x, y)) << x << "," << y;

    // barOnly: the bar (0, 0.15 H, min (W - 10, bar), 0.7 H) and nothing else.
    const auto bar = render (160, 40, [&] (juce::Graphics& g) { lf.drawInfoLabel (g, label, 80.0f, false, true); });
    const auto barColour = lf.getPanelColour().brighter (0.1f).getARGB();
    // Each pixel of the bar must have the plain bar colour, so even one blended letter edge would
    // fail this.
    EXPECT_EQ (countColour (bar, { 0, 6, 80, 28 }, barColour), 80 * 28);
    EXPECT_EQ (countColour (bar, { 80, 0, 80, 40 }, 0), 80 * 40);
    EXPECT_EQ (countColour (bar, { 0, 0, 80, 5 }, 0), 80 * 5);
}

// Rows get the raw sizes, negative ones included, while component sizes and rectangles are raised
// to 0 first.
TEST_F (BrowserDrawing, DegenerateSizesDrawNothingAndFailNothing)
{
    const std::pair<int, int> sizes[] = { { 0, 0 }, { 0, 30 }, { 200, 0 }, { 1, 1 }, { -3, -3 } };
    juce::TextEditor editor;
    juce::Label label ({}, "Notes that are long enough to cut");
    juce::Label tiny ({}, "Tiny");
    // With a height of 0.1 the measured text is narrower than its number of characters, which
    // leads to an average character width of 0, the case that must not end in a division by zero.
    tiny.setFont (juce::Font (0.1f));

    for (const auto& [w, h] : sizes)
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        label.setSize (juce::jmax (0, w), juce::jmax (0, h));
        tiny.setSize (juce::jmax (0, w), juce::jmax (0, h));
        editor.setSize (juce::jmax (0, w), juce::jmax (0, h));
        const auto image = render (4, 4, [&] (juce::Graphics& g)
        {
            // Moves the origin to the middle of the 4 x 4 image, so there is room for drawing on
            // either side of it.
            g.setOrigin (2, 2);
            lf.drawListRow (0, g, w, h, "Row", true, true);
            lf.drawProgramChangeRow (1, g, w, h, "Empty", "1", true);
            lf.drawPatchRow (0, g, w, h, w, "Patch", true);
            lf.drawPatchRowText (g, w, h, true, false, "Patch");
            lf.drawDirectoryRow (0, g, w, h, "Label|/path", false, true);
            lf.drawTextBar (g, editor, { 0, 0, juce::jmax (0, w), juce::jmax (0, h) }, true, " Search...", 30);
            lf.drawInfoLabel (g, label, 50.0f, false, false);
            lf.drawInfoLabel (g, tiny, 50.0f, true, false);
            lf.drawPopupMenuItem (g, { 0, 0, juce::jmax (0, w), juce::jmax (0, h) }, false, true, true, true, true, "Item", "K", nullptr, nullptr);
            lf.drawPopupMenuItem (g, { 0, 0, juce::jmax (0, w), juce::jmax (0, h) }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        });
        EXPECT_TRUE (image.isValid());
    }
}

TEST_F (BrowserDrawing, ListRowAlternatesAndMarksTheRow)
{
    struct Case { int row; bool selected; juce::uint32 base; };
    // Even rows use the panel colour and odd rows the background; selection replaces either with
    // the background brightened by 0.75, where 133 is 0x85.
    const Case cases[] = { { 0, false, 0xff383838 }, { 1, false, 0xff2b2b2b }, { 1, true, 0xff858585 } };
    for (const auto& c : cases)
    {
        // The text is empty so that the point (50, 15) shows the bare row. Each case is marked,
        // which checks the marker on all three backgrounds, selected or not.
        const auto image = render (200, 30, [&] (juce::Graphics& g) { lf.drawListRow (c.row, g, 200, 30, {}, c.selected, true); });
        EXPECT_EQ (argb (image, 50, 15), c.base) << c.row;
        // The marker sits in the bottom right corner, left of the strip.
        EXPECT_EQ (argb (image, 194, 30 - 2), 0xfffe5000u) << c.row;
    }
}
