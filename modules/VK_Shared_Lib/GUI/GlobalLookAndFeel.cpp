/*
 * Paints the application's widgets, menus, progress bars and alert boxes, and gives the header its
 * own plainer look. The framework calls the drawing methods with a component or its size, and
 * nearly all measures are fractions of that size, so the look scales with the layout. Menu items
 * go through a free function that takes the look as an argument, so it can serve more than one
 * look. The alert variants differ only in the areas they pass to one common routine, which draws
 * the logo, frame and title and then shrinks the message until it fits.
 */
#include "GlobalLookAndFeel.h"

#include "FocusedCaret.h"
#include "KitFonts.h"
#include "MenuItemDrawing.h"
#include "VK_Shared_Lib/CPT/DataArchive.h"

namespace varnek::gui
{
namespace
{
    const juce::Colour panelColour { KitColours::panel };
    const juce::Colour accentColour { KitColours::accent };

    juce::Colour darkKey() { return panelColour.darker (0.4f); }

    // Turns fractions of a box into whole pixels: for a box 400 x 200 at the origin, 0.25, 0.05,
    // 0.5, 0.15 gives x 100, y 10, width 200, height 30.
    juce::Rectangle<int> roundedArea (juce::Rectangle<int> b, float fx, float fy, float fw, float fh)
    {
        return { juce::roundToInt (b.getX() + fx * b.getWidth()), juce::roundToInt (b.getY() + fy * b.getHeight()),
                 juce::roundToInt (fw * b.getWidth()), juce::roundToInt (fh * b.getHeight()) };
    }

    // A default-constructed rectangle passes this test, which is how callers of drawAlert ask for
    // the standard area.
    bool isEmptyArea (juce::Rectangle<int> r) { return r.getWidth() < 1 || r.getHeight() < 1; }
}

juce::CaretComponent* GlobalLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The text field that asks for the caret takes ownership of it.
    return new FocusedCaret (keyFocusOwner);
}

GlobalLookAndFeel::GlobalLookAndFeel()
{
    registerBundledFonts();

    // This changes the scheme's entry only; colour ids already filled in from the scheme keep
    // their values, so the ones that matter are set one by one below.
    getCurrentColourScheme().setUIColour (ColourScheme::widgetBackground, baseColour);

    const auto popup = panelColour.brighter (0.03f);
    setColour (juce::ComboBox::backgroundColourId, panelColour);
    setColour (juce::ComboBox::buttonColourId, panelColour);
    setColour (juce::ListBox::backgroundColourId, panelColour);
    setColour (juce::PopupMenu::backgroundColourId, popup);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, panelColour.brighter (0.3f));
    setColour (juce::PopupMenu::textColourId, juce::Colour (KitColours::text));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (KitColours::text));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (KitColours::text));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::buttonColourId, popup);
    setColour (juce::ScrollBar::thumbColourId, accentColour);
    setColour (juce::ProgressBar::backgroundColourId, panelColour);
    setColour (juce::ProgressBar::foregroundColourId, accentColour);
}

void GlobalLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    // The rim is half of this: 2 pixels up to a button width of 200, then growing, so 3 at a width
    // of 300.
    const auto f = juce::jmax (4.0f, 0.02f * w);

    g.setColour (accentColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, f / 2.0f);

    // The rim is what remains of the accent fill around this smaller one. Pressed wins over
    // highlighted, since a pressed button is normally under the mouse as well.
    auto inner = darkKey();
    if (down)
        inner = panelColour.withBrightness (0.1f);
    else if (highlighted)
        inner = panelColour.withBrightness (0.2f);

    g.setColour (inner);
    g.fillRoundedRectangle (f / 2.0f, f / 2.0f, w - f, h - f, f);
}

juce::Font GlobalLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return makeKitFont (oswaldTypefaceName, 0.5f * (float) buttonHeight);
}

void GlobalLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // At a width of 200 the rim is 1 pixel and the inner fill is 2 narrower and 2 lower than the
    // field.
    const auto c = 0.005f * (float) width, e = 0.01f * (float) width;
    g.setColour (accentColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) editor.getWidth(), (float) editor.getHeight(), c);
    g.setColour (darkKey());
    g.fillRoundedRectangle (c, c, (float) width - e, (float) height - e, e);
}

void GlobalLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    // Only the choices that vary between looks are made here; the shared function asks this look
    // for its colours and font.
    const MenuItemMarks marks { getMenuTickColour(), false, menuTextFollowsItemState(), true };
    drawMenuItem (*this, marks, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                  shortcutKeyText, icon, textColourToUse);
}

// The item is laid out by cutting pieces off one rectangle: the icon square from the left, the
// arrow strip and a margin from the right, and the text gets the rest. The order of the cuts
// therefore decides the positions.
void drawMenuItem (juce::LookAndFeel& look, const MenuItemMarks& marks, juce::Graphics& g,
                   const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                   bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                   const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // A dark line over a light one across the middle, kept inside the item however small.
        const int h = juce::jmax (0, area.getHeight());
        // In an item 10 high, k is 4, so the dark line is on row 4 and the light one on row 5.
        const int k = juce::jmin (h, h / 2 - 1);
        const juce::Rectangle<int> line (area.getX() + 5, area.getY() + k, juce::jmax (0, area.getWidth() - 10), juce::jmin (1, h - k));
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (line);
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (line.translated (0, 1));
        return;
    }

    const auto textColour = textColourToUse != nullptr ? *textColourToUse : look.findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // What the tick's surroundings and the sub-menu arrow are drawn in: the
    // highlighted text colour over the highlight, dimmed when the item is disabled.
    const auto markColour = isHighlighted ? look.findColour (juce::PopupMenu::highlightedTextColourId) : textColour;
    auto useMarkColour = [&]
    {
        // Setting the colour also restores its own opacity, so the dimming has to follow it. It is
        // called again after anything else has changed the colour.
        g.setColour (markColour);
        if (! isActive)
            g.setOpacity (0.3f);
    };

    if (isHighlighted)
    {
        g.setColour (look.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
    }
    useMarkColour();

    const auto menuFont = look.getPopupMenuFont();
    auto font = menuFont;
    // The font is only ever made smaller: an item 26 high allows 20. The lower limit keeps the
    // height above zero in a very flat item.
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (juce::jmax (0.1f, maxFontHeight));
    g.setFont (font);

    // The square is taken off even without an icon or tick, so the texts of all items line up.
    // With r 28 high, it is reduced by 11 on each side, leaving a dot of 6 x 6.
    const auto side = juce::jmin (r.getWidth(), r.getHeight());
    const auto iconArea = r.removeFromLeft (side).reduced ((int) ((float) r.getHeight() / 2.5f)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        // The tick has its own colour, so the mark colour is put back afterwards for the arrow.
        g.setColour (marks.tickDimsWhenDisabled && ! isActive ? marks.tick.withMultipliedAlpha (0.3f) : marks.tick);
        g.fillEllipse (iconArea);
        useMarkColour();
    }

    if (hasSubMenu)
    {
        // Measured from the look's menu font, not the reduced one, so the arrow keeps its size in
        // low items. An ascent of 20 gives an arrow 12 high and 7.2 wide.
        const auto arrowHeight = 0.6f * menuFont.getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowHeight).getX();
        // For r at y = 1 and 27 high, the whole-pixel centre is 14 and the exact one 14.5.
        const auto cy = marks.arrowOnWholePixel ? (float) (r.getY() + r.getHeight() / 2)
                                                : (float) r.getY() + (float) r.getHeight() / 2.0f;

        juce::Path arrow;
        arrow.addTriangle (x, cy - arrowHeight / 2.0f, x, cy + arrowHeight / 2.0f, x + 0.6f * arrowHeight, cy);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    // Without this choice the text would keep whatever colour the marks left behind; the plain
    // text colour ignores both highlight and disabled state.
    if (marks.textFollowsItemState)
        useMarkColour();
    else
        g.setColour (textColour);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the text's rectangle, aligned to its right edge, and keeps the
        // colour just set for the text.
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (0.95f));
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Colour GlobalLookAndFeel::getMenuTickColour() const { return accentColour; }

juce::Font GlobalLookAndFeel::getPopupMenuFont() { return getSintonyFont(); }

juce::Font GlobalLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return makeKitFont (oswaldTypefaceName, (float) box.getHeight());
}

juce::Font GlobalLookAndFeel::getLabelFont (juce::Label& label)
{
    // The size follows the label's height, 20 for a label 50 high; the font set on the label
    // itself is not consulted.
    return makeKitFont (oswaldTypefaceName, 0.4f * (float) label.getHeight());
}

void GlobalLookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                   juce::ResizableWindow&)
{
    // Painting a window border also changes this member, so from then on it holds the window
    // background instead of its initial value.
    baseColour = juce::Colour (KitColours::windowBackground);
    g.fillAll (baseColour);
}

void GlobalLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                         double progress, const juce::String& textToShow)
{
    // The base look draws a square bar as a circular one, so that case is left to it.
    if (width == height)
    {
        LookAndFeel_V4::drawProgressBar (g, bar, width, height, progress, textToShow);
        return;
    }

    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    const auto w = (float) bar.getWidth(), h = (float) bar.getHeight();
    // For a bar 200 x 20 this is 1, used both as the outline's thickness and as the inset of the
    // fill.
    const auto l = 0.05f * (float) height;
    const auto corner = h / 2.0f;

    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);

    g.setColour (foreground);
    g.drawRoundedRectangle (l, l, w - 2.0f * l, h - 2.0f * l, corner, l);

    {
        // The clip gives the rectangular fill the bar's round ends, and the restored state lifts
        // it again before the text is drawn.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path outline;
        outline.addRoundedRectangle (0.0f, 0.0f, w, h, corner);
        g.reduceClipRegion (outline);
        // Half-way along a bar 200 x 20 the fill is 0.5 * 200 - 2 = 98 wide. A negative progress,
        // or one too small to pass the inset, gives no width at all.
        g.fillRect (juce::Rectangle<float> (l, l, juce::jmax (0.0f, (float) progress * w - 2.0f * l),
                                            juce::jmax (0.0f, h - 2.0f * l)));
    }

    if (textToShow.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont (makeKitFont (sintonyTypefaceName, 0.6f * (float) height));
        g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
    }
}

juce::Image GlobalLookAndFeel::getLogoImage()
{
    return DataArchive::getShared().getImage (logoArchivePath);
}

void GlobalLookAndFeel::drawAlert (juce::Graphics& g, juce::Rectangle<int> bounds, juce::String title,
                                   juce::String message, juce::Rectangle<int> titleArea, juce::Rectangle<int> messageArea)
{
    const auto x = (float) bounds.getX(), y = (float) bounds.getY(), h = (float) bounds.getHeight();

    g.setColour (panelColour);
    g.fillRect (bounds);

    if (const auto logo = getLogoImage(); logo.isValid() && logo.getHeight() > 0)
    {
        // The box's width counts whole widths per height, as it always has; the
        // picture keeps its own proportions inside it rather than being squashed.
        const auto q = (float) (logo.getWidth() / logo.getHeight());
        // A logo of 250 x 100 gives q = 2, so in an alert 200 high its box is 100 x 40, placed 15
        // pixels in from the top left corner.
        g.drawImage (logo, { x + 15.0f, y + 15.0f, q * 0.25f * h, 0.2f * h },
                     juce::RectanglePlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop));
    }

    // Drawn after the panel and the logo, so neither can cover the frame.
    g.setColour (accentColour);
    g.drawRect (bounds, 2);

    g.setColour (juce::Colours::white);
    // This must be settled before the fonts are chosen, because both take their size from the
    // title area.
    if (isEmptyArea (titleArea))
        titleArea = roundedArea (bounds, 0.25f, 0.05f, 0.5f, 0.15f);

    g.setFont (makeKitFont (oswaldTypefaceName, 0.8f * (float) titleArea.getHeight()));
    g.drawFittedText (title, titleArea, juce::Justification::centred, 1);

    if (isEmptyArea (messageArea))
        messageArea = roundedArea (bounds, 0.2f, 0.3f, 0.6f, 0.35f);

    // The starting size comes from the title area, so a title area 30 high gives 15 and one 80
    // high gives 40; drawTextInside then reduces it as needed.
    drawTextInside (g, message, makeKitFont (sintonyTypefaceName, 0.5f * (float) titleArea.getHeight()), messageArea);
}

juce::String GlobalLookAndFeel::breakLongWords (const juce::String& text, const juce::Font& font, float width)
{
    // Only words wider than a line are broken, between characters, so a long name
    // wraps inside the box instead of running out of it.
    juce::String result;
    juce::String word;
    auto flushWord = [&]
    {
        while (word.isNotEmpty() && font.getStringWidthFloat (word) > width)
        {
            // At least one character is taken each time, so the loop ends even when a single
            // character is wider than the line. Ten characters of 10 each in a width of 35 become
            // pieces of 3, 3, 3 and 1.
            int n = 1;
            while (n < word.length() && font.getStringWidthFloat (word.substring (0, n + 1)) <= width)
                ++n;
            result << word.substring (0, n) << "\n";
            word = word.substring (n);
        }
        result << word;
        word.clear();
    };

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            // The word goes out before the whitespace that ended it, and the whitespace is kept as
            // it was, so line breaks in the message survive.
            flushWord();
            result << juce::String::charToString (c);
        }
        else
        {
            word << juce::String::charToString (c);
        }
    }
    // The last word has no whitespace after it to send it out.
    flushWord();
    return result;
}

void GlobalLookAndFeel::drawTextInside (juce::Graphics& g, const juce::String& text, juce::Font font, juce::Rectangle<int> area)
{
    if (area.isEmpty() || text.isEmpty())
        return;

    // Smaller type, down to half, until every wrapped line fits the area; whatever
    // still does not fit ends in "...".
    const float width = (float) area.getWidth();
    const float fullHeight = font.getHeight();
    // Seven sizes are tried, from 1.0 down to about 0.53; the next, 0.48, is below the limit. A
    // height of 20 thus ends near 10.6.
    for (float scale = 1.0f; scale >= 0.5f; scale *= 0.9f)
    {
        font = font.withHeight (fullHeight * scale);
        juce::GlyphArrangement glyphs;
        // Words are broken anew for each size, as more characters fit on a line when the type is
        // smaller. The first baseline lies one ascent down, so the block starts at 0 and its
        // bottom edge is its height.
        glyphs.addJustifiedText (font, breakLongWords (text, font, width), 0.0f, font.getAscent(), width,
                                 juce::Justification::horizontallyCentred);
        const float height = glyphs.getNumGlyphs() > 0 ? glyphs.getBoundingBox (0, -1, true).getBottom() : 0.0f;
        if (height <= (float) area.getHeight())
        {
            g.setFont (font);
            // Text 60 high in an area 100 high moves down by 20, which centres it.
            glyphs.moveRangeOfGlyphs (0, -1, (float) area.getX(), (float) area.getY() + 0.5f * ((float) area.getHeight() - height));
            glyphs.draw (g);
            return;
        }
    }

    g.setFont (font);
    // The font still has the smallest size tried. Only whole lines count, with a minimum of one,
    // and the final 1.0f forbids squeezing the characters sideways.
    const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
    g.drawFittedText (breakLongWords (text, font, width), area, juce::Justification::centred, lines, 1.0f);
}

void GlobalLookAndFeel::drawAlertWithTextbox (juce::Graphics& g, juce::Rectangle<int> bounds, juce::String title,
                                              juce::String message)
{
    // The empty title area selects the standard one. The message ends at half the box's height
    // instead of 65 %, leaving the space below it free.
    drawAlert (g, bounds, title, message, {}, roundedArea (bounds, 0.2f, 0.3f, 0.6f, 0.2f));
}

void GlobalLookAndFeel::drawAlertWithLargeTitle (juce::Graphics& g, juce::Rectangle<int> bounds, juce::String title,
                                                 juce::String message)
{
    // The title takes 5 % to 45 % of the height and the message 55 % to 90 %, so they cannot
    // overlap.
    drawAlert (g, bounds, title, message, roundedArea (bounds, 0.25f, 0.05f, 0.5f, 0.4f),
               roundedArea (bounds, 0.2f, 0.55f, 0.6f, 0.35f));
}

//==============================================================================
HeaderComponent_LookAndFeel::HeaderComponent_LookAndFeel()
{
    const juce::Colour dark (0xff2b2b2b), light (KitColours::lightText);
    // The scheme's order: window background, widget background, menu background,
    // outline, default text, default fill, highlighted text, highlighted fill, menu text.
    setColourScheme ({ dark, dark, dark, light, light, dark, light, light, light });

    // Single colours come after the scheme, because setting a scheme assigns the framework's
    // colour ids again and would overwrite them.
    setColour (juce::Slider::thumbColourId, light);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
    setColour (juce::Slider::textBoxTextColourId, light);
}

void HeaderComponent_LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                        bool highlighted, bool down)
{
    // At rest a button has no background; under the mouse, pressed or toggled on it gets a thin
    // frame 3 pixels inside its edge.
    if (! (highlighted || down || button.getToggleState()))
        return;

    g.setColour (juce::Colours::white);
    g.drawRect (3, 3, button.getWidth() - 6, button.getHeight() - 6, 1);
}

juce::Font HeaderComponent_LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return makeKitFont (sintonyTypefaceName, 0.8f * (float) buttonHeight);
}

juce::Font HeaderComponent_LookAndFeel::getLabelFont (juce::Label& label)
{
    return makeKitFont (sintonyTypefaceName, 0.65f * (float) label.getHeight());
}

// Shows the value as a number with an up and a down arrow to its right instead of a dial, so the
// position and angles passed in are not used.
void HeaderComponent_LookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int height, float, float, float,
                                                    juce::Slider& slider)
{
    const int W = slider.getWidth(), H = slider.getHeight();
    g.setColour (findColour (juce::Slider::thumbColourId));

    // The arrows get the right-hand 20 pixels, or the whole width of a narrower slider. At 60 x
    // 40, e is 40, t 45, m 10, v 50, f 24 and gap 12.
    const int d = juce::jmin (W, 20);
    const int e = W - d;
    const int f = juce::jmax (0, H - 16);
    const int gap = f / 2;
    const int m = juce::jmax (0, d - 10);
    const int t = W - d + 5;
    const int v = t + m / 2;

    if (slider.isEnabled())
    {
        juce::Path arrows;
        // With those numbers the upper arrow runs from its tip at 9 to its base at 19, and the
        // lower one from its base at 21 to its tip at 31.
        const auto up = (float) (juce::jmax (0, gap - 2) + 9);
        arrows.addTriangle ((float) t, up, (float) v, 9.0f, (float) (t + m), up);
        const auto top = (float) (gap + 9);
        arrows.addTriangle ((float) t, top, (float) v, (float) (gap + 9 + juce::jmax (0, f - gap - 2)), (float) (t + m), top);
        g.fillPath (arrows);
    }

    const auto text = juce::String ((int) slider.getValue());
    const auto font = makeKitFont (sintonyTypefaceName, 0.8f * (float) height);
    g.setFont (font);
    // The number ends where the arrow column begins: 25 wide with e = 40, it starts at 15. A wider
    // one is limited to e and ends in an ellipsis.
    const int textWidth = juce::jmin (e, font.getStringWidth (text));
    g.drawText (text, e - textWidth, 0, textWidth, H, juce::Justification::left, true);
}
}
