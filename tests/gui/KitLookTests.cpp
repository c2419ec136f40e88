/*
 * Calls the kit's fonts, colours and drawing routines directly and measures what comes out: string
 * widths for typefaces, colour lookups for schemes, and single pixels of off-screen images for
 * drawing. The images start fully transparent, so zero alpha means the routine left a pixel alone.
 * The tests that compare typefaces register the bundled faces first and depend on process-wide
 * state: the default look-and-feel, the typeface cache and the framework's font list. A
 * look-and-feel lent to the process or to a component has to outlive that use, because JUCE does
 * not own it.
 */
#include "GuiTestSupport.h"

#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/GUI/GlobalLookAndFeel.h"
#include "VK_Shared_Lib/GUI/KitFonts.h"

#include <gtest/gtest.h>

using namespace varnek::gui;

namespace
{
    // Mixed cases and digits, long enough for small differences per glyph to add up to several
    // pixels.
    const juce::String sample = "Tarnovex wavetable ALERT 0123456789";

    juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    juce::uint32 argb (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

    // Sets a look-and-feel as the process default for one scope.
    struct ScopedDefaultLookAndFeel
    {
        explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lf) { juce::LookAndFeel::setDefaultLookAndFeel (&lf); }
        // nullptr brings back the framework's own default, not whatever was set before, so these
        // scopes are not for nesting.
        ~ScopedDefaultLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    };
}

// A font asked for by either kit name must measure exactly as the bundled face does,
// whatever look-and-feel is the default; a silent fallback to the platform's
// substitute measures differently.
TEST (KitFonts, NamedFontsRenderWithTheBundledFacesUnderAnyDefaultLookAndFeel)
{
    ASSERT_TRUE (registerBundledFonts());

    struct Case { const char* name; bool bold; };
    const Case cases[] = { { oswaldTypefaceName, false }, { oswaldTypefaceName, true },
                           { sintonyTypefaceName, false }, { sintonyTypefaceName, true } };

    // Two plain framework looks that know nothing of the kit's fonts, and the kit's own. They live
    // outside the loop so that each outlasts the scope that makes it the default.
    juce::LookAndFeel_V4 plainV4;
    juce::LookAndFeel_V2 plainV2;
    GlobalLookAndFeel kit;
    for (auto* lf : std::initializer_list<juce::LookAndFeel*> { &plainV4, &plainV2, &kit })
    {
        ScopedDefaultLookAndFeel scoped (*lf);
        // A face found under one look-and-feel would otherwise be served from the cache under the
        // next, and the later passes would test nothing new.
        juce::Typeface::clearTypefaceCache();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (c.bold ? " bold" : " regular"));
            const juce::Font named (c.name, 20.0f, c.bold ? juce::Font::bold : juce::Font::plain);
            // Made straight from the bundled face, without a search by name. A font made from a
            // typeface starts at the default height, hence withHeight (20) before the widths are
            // compared.
            const juce::Font bundled (createBundledTypeface (c.name, c.bold));
            const juce::Font substitute (juce::Font::getDefaultSansSerifFontName(), 20.0f,
                                         c.bold ? juce::Font::bold : juce::Font::plain);

            EXPECT_FLOAT_EQ (named.getStringWidthFloat (sample), bundled.withHeight (20.0f).getStringWidthFloat (sample));
            // Equal widths alone would also come out if both fonts had fallen back to the same
            // substitute; a gap of more than 5 pixels excludes that.
            EXPECT_GT (std::abs (named.getStringWidthFloat (sample) - substitute.getStringWidthFloat (sample)), 5.0f);
        }
    }

    // The two faces differ from each other too: each name has its own face.
    EXPECT_NE (juce::Font (oswaldTypefaceName, 20.0f, 0).getStringWidth (sample),
               juce::Font (sintonyTypefaceName, 20.0f, 0).getStringWidth (sample));
}

// The framework deletes its font list when it shuts down (a plug-in's does when its
// last instance goes); an instance made after that gets a list read afresh from the
// system's folders, which must learn the bundled faces again. A suite of its own: the
// shutdown takes every other framework singleton with it.
TEST (KitFontsAfterShutdown, AFontListMadeAgainKnowsTheBundledFaces)
{
    ASSERT_TRUE (registerBundledFonts());
    // The faces were registered before this and the test does not register them again, so
    // makeKitFont has to get them into the new font list by itself.
    juce::DeletedAtShutdown::deleteAll();

    for (const auto* name : { oswaldTypefaceName, sintonyTypefaceName })
    {
        SCOPED_TRACE (name);
        // Asked for before createBundledTypeface, so that on the first pass the named font cannot
        // owe its face to that call.
        const auto named = makeKitFont (name, 20.0f);
        const juce::Font bundled (createBundledTypeface (name, false));
        EXPECT_FLOAT_EQ (named.getStringWidthFloat (sample), bundled.withHeight (20.0f).getStringWidthFloat (sample));
    }
}

TEST (KitFonts, FontFunctionsGiveTheNamesAtTheDefaultHeight)
{
    for (const auto& [font, name] : { std::pair { getOswaldFont(), juce::String ("Oswald") },
                                      std::pair { getSintonyFont(), juce::String ("Sintony") } })
    {
        EXPECT_EQ (font.getTypefaceName(), name);
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        EXPECT_EQ (font.getStyleFlags(), juce::Font::plain);
        // getTypefaceName repeats the name that was asked for; the typeface pointer shows which
        // face the name really resolves to.
        EXPECT_EQ (font.getTypefacePtr()->getName(), name);
    }
}

TEST (GlobalLookAndFeel, ColourIds)
{
    GlobalLookAndFeel lf;
    struct Case { int id; juce::uint32 colour; const char* what; };
    const Case cases[] = {
        { juce::ComboBox::backgroundColourId, 0xff1f201f, "ComboBox background" },
        { juce::ComboBox::buttonColourId, 0xff1f201f, "ComboBox button" },
        { juce::ListBox::backgroundColourId, 0xff1f201f, "ListBox background" },
        { juce::PopupMenu::backgroundColourId, 0xff252625, "PopupMenu background" },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff525352, "PopupMenu highlighted background" },
        { juce::PopupMenu::textColourId, 0xffffffff, "PopupMenu text" },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff, "PopupMenu highlighted text" },
        { juce::PopupMenu::headerTextColourId, 0xffffffff, "PopupMenu header text" },
        { juce::TextButton::textColourOnId, 0xffffffff, "TextButton text on" },
        { juce::TextButton::textColourOffId, 0xffffffff, "TextButton text off" },
        { juce::TextButton::buttonColourId, 0xff252625, "TextButton button" },
        { juce::ScrollBar::thumbColourId, 0xfffe5000, "ScrollBar thumb" },
        { juce::ProgressBar::backgroundColourId, 0xff1f201f, "ProgressBar background" },
        { juce::ProgressBar::foregroundColourId, 0xfffe5000, "ProgressBar foreground" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lf.findColour (c.id).getARGB(), c.colour) << c.what;

    EXPECT_EQ (lf.baseColour.getARGB(), 0xff2b2929u);
    EXPECT_EQ (lf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground).getARGB(), 0xff2b2929u);
    // The scheme is not re-applied: a colour the scheme gives stays the dark scheme's.
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId),
               juce::LookAndFeel_V4::getDarkColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground));
}

TEST (HeaderComponent_LookAndFeel, ReappliesItsSchemeThenSetsItsOwnColours)
{
    HeaderComponent_LookAndFeel lf;
    struct Case { int id; juce::uint32 colour; const char* what; };
    // The rows marked as coming from the scheme depend on the order: colours set one by one in the
    // base, such as the menu's white text and the orange progress bar, would win if the scheme
    // were not applied again after them.
    const Case cases[] = {
        { juce::Slider::thumbColourId, 0xffe8e2d8, "Slider thumb" },
        { juce::Slider::textBoxTextColourId, 0xffe8e2d8, "Slider text-box text" },
        { juce::DrawableButton::backgroundOnColourId, 0x00ffffff, "DrawableButton background on" },
        { juce::ResizableWindow::backgroundColourId, 0xff2b2b2b, "window background, from the scheme" },
        { juce::PopupMenu::textColourId, 0xffe8e2d8, "menu text, from the scheme (not the base's white)" },
        { juce::PopupMenu::backgroundColourId, 0xff2b2b2b, "menu background, from the scheme" },
        { juce::ProgressBar::foregroundColourId, 0xffe8e2d8, "the base's orange replaced by the scheme" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lf.findColour (c.id).getARGB(), c.colour) << c.what;
}

TEST (GlobalLookAndFeel, TextButtonRimAndKey)
{
    GlobalLookAndFeel lf;
    struct Case { int width, height; bool highlighted, down; int rim; juce::uint32 inside; };
    const Case cases[] = {
        { 100, 40, false, false, 2, 0xff161616 },
        { 400, 60, false, false, 4, 0xff161616 },
        { 100, 40, true, false, 2, 0xff313331 },
        { 100, 40, false, true, 2, 0xff191a19 },
        { 100, 40, true, true, 2, 0xff191a19 }, // down wins
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + (c.highlighted ? " highlighted" : "") + (c.down ? " down" : ""));
        juce::TextButton button ("b");
        button.setSize (c.width, c.height);
        // Green is passed as the button colour and appears in no expected value: the look draws
        // its own colours whatever the caller hands in.
        const auto image = render (c.width, c.height, [&] (juce::Graphics& g)
                                   { lf.drawButtonBackground (g, button, juce::Colours::green, c.highlighted, c.down); });

        const int mid = c.height / 2;
        for (int x = 0; x < c.rim; ++x)
        {
            // The outer edge is anti-aliased: its colour is the accent, nearly opaque.
            for (auto px : { image.getPixelAt (x, mid), image.getPixelAt (c.width - 1 - x, mid) })
            {
                // Undoing the premultiplication at slightly less than full alpha can shift red and
                // green by a step or two; a blue of 0 stays 0.
                EXPECT_NEAR (px.getRed(), 0xfe, 2) << "rim x " << x;
                EXPECT_NEAR (px.getGreen(), 0x50, 2) << "rim x " << x;
                EXPECT_EQ (px.getBlue(), 0) << "rim x " << x;
                EXPECT_GT (px.getAlpha(), 0xf0) << "rim x " << x;
            }
        }
        // The column right after the rim must already have the inside colour, so a rim one pixel
        // too thick fails here and one too thin fails in the loop above.
        EXPECT_EQ (argb (image, c.rim, mid), c.inside) << "first pixel inside";
        EXPECT_EQ (argb (image, c.width / 2, c.rim), c.inside) << "below the top rim";
        EXPECT_EQ (argb (image, c.width / 2, mid), c.inside) << "centre";
    }
}

TEST (GlobalLookAndFeel, LinearProgressBarFill)
{
    GlobalLookAndFeel lf;
    // lastFilled below 3 means there is no fill to probe and firstEmpty 300 that there is no empty
    // column, so the checks below skip them. At 0.5 the edge is 150 - 1.5 = 148.5: column 147 is
    // full, 148 is cut and 149 is empty. At 1.0 it is 298.5, so 297 is full.
    struct Case { double progress; int lastFilled; int firstEmpty; };
    // l = 0.05 * 30 = 1.5: the fill runs from 1.5 to progress * 300 - 1.5.
    const Case cases[] = { { 0.5, 147, 149 }, { 0.0, -1, 3 }, { 1.0, 297, 300 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.progress);
        double progress = c.progress;
        juce::ProgressBar bar (progress);
        bar.setLookAndFeel (&lf);
        bar.setSize (300, 30);
        const auto image = render (300, 30, [&] (juce::Graphics& g) { lf.drawProgressBar (g, bar, 300, 30, c.progress, {}); });
        bar.setLookAndFeel (nullptr);

        if (c.lastFilled >= 3)
        {
            EXPECT_EQ (argb (image, 3, 15), 0xfffe5000u);
            EXPECT_EQ (argb (image, c.lastFilled, 15), 0xfffe5000u);
            // The pixel the edge at 148.5 cuts is part fill, part background.
            if (c.progress == 0.5)
            {
                EXPECT_NE (argb (image, 148, 15), 0xfffe5000u);
                EXPECT_NE (argb (image, 148, 15), 0xff1f201fu);
            }
        }
        if (c.firstEmpty < 300)
        {
            EXPECT_EQ (argb (image, c.firstEmpty, 15), 0xff1f201fu);
            EXPECT_EQ (argb (image, 250, 15), 0xff1f201fu);
        }
        // The orange rim is there at every progress.
        EXPECT_EQ (image.getPixelAt (150, 1).getRed(), 0xfe);
    }
}

// A square bar is the framework's circular one: a ring of arcs with an empty middle
// (the framework turns it with the clock, so only its shape is compared), not the
// kit's filled pill.
TEST (GlobalLookAndFeel, SquareProgressBarIsDrawnAsTheFrameworkDrawsIt)
{
    GlobalLookAndFeel kit;
    double progress = 0.3;
    juce::ProgressBar bar (progress);
    bar.setSize (60, 60);
    bar.setLookAndFeel (&kit);
    const auto ours = render (60, 60, [&] (juce::Graphics& g) { kit.drawProgressBar (g, bar, 60, 60, 0.3, {}); });
    // The same 60 by 60 bar, but with a height of 30 passed in: the shape is chosen from the width
    // and height arguments, not from the component's own size.
    const auto pill = render (60, 30, [&] (juce::Graphics& g) { kit.drawProgressBar (g, bar, 60, 30, 0.3, {}); });
    bar.setLookAndFeel (nullptr);

    int ring = 0, orange = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const auto px = ours.getPixelAt (x, y);
            ring += px.getAlpha() > 0 ? 1 : 0;
            orange += px.getARGB() == 0xfffe5000u ? 1 : 0;
        }

    EXPECT_GT (orange, 0);
    // Half the square is 1800 pixels. A filled disc of radius 30 would cover about 2827 and fail.
    EXPECT_LT (ring, 60 * 60 / 2) << "a ring, not a filled disc";
    EXPECT_EQ (argb (ours, 0, 0), 0u);
    EXPECT_EQ (argb (ours, 30, 30), 0u) << "the middle is empty";
    EXPECT_EQ (argb (ours, 15, 30), 0u);
    // At 0.3 the fill ends at 18 - 1.5 = 16.5, so column 30 shows the background colour.
    EXPECT_EQ (argb (pill, 30, 15), 0xff1f201fu) << "whereas the pill is filled";
}

TEST (HeaderComponent_LookAndFeel, NumericSliderShowsItsNumberWithArrowsWhileEnabled)
{
    HeaderComponent_LookAndFeel lf;
    const int w = 70, h = 30;

    // Position 0.5 and the angles 0 to 1 are the same in every call, so differences between the
    // pictures come from the slider's value and its enabled state.
    const auto draw = [&] (double value, bool enabled)
    {
        juce::Slider slider (juce::Slider::Rotary, juce::Slider::NoTextBox);
        slider.setRange (0.0, 999.0, 1.0);
        slider.setValue (value);
        slider.setEnabled (enabled);
        slider.setSize (w, h);
        return render (w, h, [&] (juce::Graphics& g) { lf.drawRotarySlider (g, 0, 0, w, h, 0.5f, 0.0f, 1.0f, slider); });
    };

    // Lists, from left to right, the columns with at least one pixel more than half opaque, so the
    // first and last entries are the edges of the drawn shape and faint smoothing is ignored.
    const auto litColumns = [&] (const juce::Image& image, int fromX, int toX)
    {
        juce::Array<int> columns;
        for (int x = fromX; x < toX; ++x)
            for (int y = 0; y < h; ++y)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                {
                    columns.add (x);
                    break;
                }
        return columns;
    };

    const auto enabled = draw (120.0, true), disabled = draw (120.0, false), small = draw (7.0, true);

    // Arrows in the 20-pixel strip at the right, only while enabled: up tip at y 9.
    EXPECT_FALSE (litColumns (enabled, w - 20, w).isEmpty());
    // The strip runs from x 50 to 69. Column 60 is its middle and y 12 lies three rows below the
    // tip, so this pixel is inside the up arrow.
    EXPECT_EQ (enabled.getPixelAt (w - 10, 12).getARGB(), 0xffe8e2d8u);
    EXPECT_TRUE (litColumns (disabled, w - 20, w).isEmpty());

    // The number is right-aligned against the arrows and drawn either way.
    const auto text = litColumns (enabled, 0, w - 20), textDisabled = litColumns (disabled, 0, w - 20);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_EQ (text, textDisabled);
    EXPECT_GE (text.getLast(), w - 20 - 4);
    // With the right edge fixed, the three digits of 120 have to start further left than the
    // single digit of 7.
    EXPECT_LT (litColumns (enabled, 0, w - 20).getFirst(), litColumns (small, 0, w - 20).getFirst());

    // Three pictures of 70 pixels with 10 around and between them: 3 * 70 + 40 = 250 wide. The
    // sheet is only written out for looking at; nothing is checked on it.
    juce::Image sheet (juce::Image::ARGB, w * 3 + 40, h + 20, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff333335));
        g.drawImageAt (enabled, 10, 10);
        g.drawImageAt (disabled, w + 20, 10);
        g.drawImageAt (small, 2 * w + 30, 10);
    }
    tvxtest::gui::writePng (sheet, "header-slider");
}

TEST (HeaderComponent_LookAndFeel, ButtonsShowAnOutlineOnlyWhenTouchedOrOn)
{
    HeaderComponent_LookAndFeel lf;
    struct Case { bool highlighted, down, on, outlined; };
    for (const auto& c : { Case { false, false, false, false }, Case { true, false, false, true },
                           Case { false, true, false, true }, Case { false, false, true, true } })
    {
        juce::TextButton button ("b");
        button.setSize (40, 30);
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = render (40, 30, [&] (juce::Graphics& g) { lf.drawButtonBackground (g, button, {}, c.highlighted, c.down); });
        // The outline sits in column 3 and in its mirror, 40 - 1 - 3 = 36; column 2 stays empty,
        // so the outline is inset from the edge.
        EXPECT_EQ (argb (image, 3, 15), c.outlined ? 0xffffffffu : 0u);
        EXPECT_EQ (argb (image, 36, 15), c.outlined ? 0xffffffffu : 0u);
        EXPECT_EQ (argb (image, 20, 15), 0u) << "never filled";
        EXPECT_EQ (argb (image, 2, 15), 0u);
    }
}

TEST (AlertOverlays, Alpha)
{
    struct Case { float alpha; int alphaByte; };
    // The fraction is clamped to 0..1, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, 0.2
    // gives 51, while -1 and 3 end at 0 and 255.
    for (const auto& c : { Case { -1.0f, 0 }, Case { 0.0f, 0 }, Case { 0.5f, 128 }, Case { 0.2f, 51 },
                           Case { 1.0f, 255 }, Case { 3.0f, 255 } })
    {
        AlertOverlayComponent overlay;
        overlay.alpha = c.alpha;
        overlay.setSize (20, 20);
        const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), c.alphaByte) << c.alpha;
    }

    TranslucentOverlay dimming; // alpha 0.4, corner 33 by default
    dimming.setSize (200, 100);
    const auto image = dimming.createComponentSnapshot (dimming.getLocalBounds());
    // 0.4 * 255 = 102, and no red: the overlay darkens without tinting red.
    EXPECT_EQ (image.getPixelAt (100, 50).getAlpha(), 102);
    EXPECT_EQ (image.getPixelAt (100, 50).getRed(), 0);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "rounded corner";
}

// Empty title and message areas take the defaults, rounded; the message's font
// follows the title area's height, not the message area's.
TEST (GlobalLookAndFeel, AlertDrawingAreas)
{
    GlobalLookAndFeel lf;
    const juce::Rectangle<int> bounds (0, 0, 600, 280);
    const auto draw = [&] (juce::Rectangle<int> titleArea, juce::Rectangle<int> messageArea)
    {
        return render (600, 280, [&] (juce::Graphics& g)
                       { lf.drawAlert (g, bounds, "Delete collection", "All its patches go too.", titleArea, messageArea); });
    };
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // As parts of 600 by 280: the title starts at 1/4 of the width and 1/20 of the height and
    // takes 1/2 by 3/20; the message starts at 1/5 and 3/10 and takes 3/5 by 7/20.
    const juce::Rectangle<int> defaultTitle (150, 14, 300, 42), defaultMessage (120, 84, 360, 98);
    const auto byDefault = draw ({}, {});
    EXPECT_TRUE (same (byDefault, draw (defaultTitle, defaultMessage)));
    EXPECT_TRUE (same (byDefault, draw ({ 150, 14, 0, 42 }, { 120, 84, 360, 0 }))) << "zero width or height is empty";
    EXPECT_FALSE (same (byDefault, draw (defaultTitle.withHeight (60), defaultMessage)));

    // With the title area somewhere the message is not, only its height reaches the
    // message: a taller title area gives a larger message.
    const auto messageInk = [] (const juce::Image& image)
    {
        int ink = 0;
        for (int y = 84; y < 182; ++y)
            for (int x = 120; x < 480; ++x)
                ink += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return ink;
    };
    // The title moves down to y 200, below the message's end at 182, so its own text is not
    // counted.
    const auto small = draw ({ 150, 200, 300, 30 }, defaultMessage), large = draw ({ 150, 200, 300, 60 }, defaultMessage);
    EXPECT_GT (messageInk (large), messageInk (small) * 3 / 2);
}
