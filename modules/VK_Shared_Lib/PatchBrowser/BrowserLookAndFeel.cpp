/*
 * Supplies the colours, fonts and painting of a JUCE patch browser, and hands one look-and-feel
 * object down a component tree. Colours travel two ways: applyColourScheme copies the virtual
 * getters' results into JUCE's colour table, which is read back through findColour, while other
 * drawing code asks the getters as it paints. A changed getter or panelColour therefore shows in
 * full after applyColourScheme has run again. Fonts are built on request from a base height and
 * fontScale, then shrunk by fitFont where a button or label has little room. The row painters
 * clamp their sizes, fill a slightly enlarged row and lay the text over it.
 */
#include "BrowserLookAndFeel.h"

#include "VK_Shared_Lib/GUI/KitFonts.h"

#include <cmath>

namespace varnek::lyx
{
namespace
{
    // The top byte is alpha, so 0x00 paints nothing; the white below it matters only to code that
    // later raises the alpha.
    constexpr juce::uint32 transparentWhite = 0x00ffffff;

    // A list row is painted one pixel beyond its bounds on every side so neighbouring
    // rows meet without a seam.
    juce::Rectangle<int> grownRow (int width, int height)
    {
        // Moving the origin by one takes two more pixels of size to reach the far side: a 100 x 20
        // row becomes (-1, -1, 102, 22).
        return { -1, -1, juce::jmax (0, width + 2), juce::jmax (0, height + 2) };
    }

    juce::Colour rowBase (const LookAndFeel& lf, int rowNumber, bool isSelected)
    {
        // Comparing with 0 rather than 1 keeps negative odd rows odd, since -1 % 2 is -1 in C++.
        auto base = (rowNumber % 2 != 0) ? lf.getBackgroundColour() : lf.getPanelColour();
        return isSelected ? base.brighter (0.75f) : base;
    }

    // Rounds up so a fraction of a pixel still counts: 40.2 becomes 41 and no longer passes as
    // fitting into 40.
    int textWidthOf (const juce::Font& font, const juce::String& text)
    {
        return (int) std::ceil (font.getStringWidthFloat (text));
    }

    // Describes one focus outline. The colour and corner size are copied in at construction, so an
    // outline that already exists keeps them when the colour scheme changes.
    struct OutlineProperties : juce::FocusOutline::OutlineWindowProperties
    {
        OutlineProperties (bool textBarStyle, juce::Colour c, float cornerSize)
            : isTextBar (textBarStyle), colour (c), corner (cornerSize) {}

        juce::Rectangle<int> getOutlineBounds (juce::Component& c) override { return c.getScreenBounds(); }

        void drawOutline (juce::Graphics& g, int w, int h) override
        {
            g.setColour (colour);
            // The text bar's 3 pixel stroke is centred on a rectangle inset by 3, so its ink lies
            // 1.5 to 4.5 pixels inside the edge. The other style is a line centred on the top
            // edge, where half of its 5 pixels fall within the window.
            if (isTextBar)
                g.drawRoundedRectangle (3.0f, 3.0f, (float) juce::jmax (0, w - 6), (float) juce::jmax (0, h - 6), corner, 3.0f);
            else
                g.drawLine (0.0f, 0.0f, (float) w, 0.0f, 5.0f);
        }

        bool isTextBar;
        juce::Colour colour;
        float corner;
    };
}

void GUI_Base::propagateLookAndFeel (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        // A cross-cast from the component to its mix-in; it gives null for a child without
        // GUI_Base, and that child's subtree is left alone.
        if (auto* widget = dynamic_cast<GUI_Base*> (child))
        {
            // The pointer must be in place before refresh, which may read fonts and sizes through
            // it, and before the recursion, which hands on the widget's own pointer. A null
            // pointer is handed down just the same.
            widget->lookAndFeel = lookAndFeel;
            widget->refresh();
            widget->propagateLookAndFeel (*child);
        }
    }
}

LookAndFeel::LookAndFeel()
{
    // Called by name: a derived look-and-feel re-applies its own scheme itself.
    LookAndFeel::applyColourScheme();
}

juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();
    // A null face from the bundle falls through to the base class, as does every other family
    // name.
    if (name == varnek::gui::oswaldTypefaceName || name == varnek::gui::sintonyTypefaceName)
        if (auto face = varnek::gui::createBundledTypeface (name, font.isBold()))
            return face;

    return GlobalLookAndFeel::getTypefaceForFont (font);
}

// Stores copies in the colour table, so it has to run again after a getter's result or panelColour
// changes. Code that calls the getters while painting sees the change without it.
void LookAndFeel::applyColourScheme()
{
    // Virtual getters: run from this class's constructor they are this class's own,
    // run again by a derived look-and-feel they are the derived one's.
    const auto text = getTextColour();
    const auto accent = getAccentColour();
    const auto background = getBackgroundColour();
    const auto panel = getPanelColour();

    setColour (juce::ListBox::textColourId, text);
    setColour (juce::ListBox::outlineColourId, accent);
    setColour (juce::ListBox::backgroundColourId, juce::Colour (transparentWhite));
    setColour (juce::Label::textColourId, text);
    setColour (juce::TextButton::textColourOnId, text);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::buttonColourId, background);
    setColour (juce::ScrollBar::thumbColourId, accent);
    setColour (juce::ScrollBar::backgroundColourId, background);
    setColour (juce::ResizableWindow::backgroundColourId, background);
    setColour (juce::TextEditor::backgroundColourId, background.brighter (0.4f));
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::PopupMenu::backgroundColourId, background);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, background.brighter (0.75f));
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::PopupMenu::headerTextColourId, text);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (transparentWhite));
    setColour (juce::ProgressBar::backgroundColourId, panel);
    setColour (juce::ProgressBar::foregroundColourId, accent);
    setColour (juce::CaretComponent::caretColourId, accent);
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, background.brighter (0.75f));
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, text);
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, text);
    // Alpha 0 in both states: a drawable button shows its image with no background, toggled on or
    // off.
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00000000));
    setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0x00000000));
}

juce::Colour LookAndFeel::getAccentColour() const { return juce::Colour (0xfffe5000); }
juce::Colour LookAndFeel::getBackgroundColour() const { return juce::Colour (0xff2b2b2b); }
// Reads a public field, so the panel colour can be changed on a live object without deriving a
// class.
juce::Colour LookAndFeel::getPanelColour() const { return panelColour; }
juce::Colour LookAndFeel::getLightColour() const { return lightColour; }
juce::Colour LookAndFeel::getTextColour() const { return juce::Colour (0xffffffff); }
juce::Colour LookAndFeel::getOffWhiteColour() const { return juce::Colour (0xffe8e2d8); }

// The one place where text and title heights meet fontScale: a 30 high font at scale 1.5 comes out
// 45 high, and a scale of zero or less ends at 0.1.
juce::Font LookAndFeel::withScaledHeight (const char* typefaceName, float height, int styleFlags) const
{
    // The framework keeps every font height within 0.1 ... 10000.
    return juce::Font (typefaceName, juce::jlimit (0.1f, 10000.0f, height * fontScale), styleFlags);
}

juce::Font LookAndFeel::getTextFont() const
{
    return withScaledHeight (varnek::gui::sintonyTypefaceName, getTextHeight(), juce::Font::plain);
}

juce::Font LookAndFeel::getBoldTextFont() const
{
    return withScaledHeight (varnek::gui::sintonyTypefaceName, getTextHeight(), juce::Font::bold);
}

juce::Font LookAndFeel::getTitleFont() const
{
    return withScaledHeight (varnek::gui::oswaldTypefaceName, getTitleHeight(), juce::Font::plain);
}

// Caps the height first, then shrinks in proportion to the width, taking text width to grow
// linearly with font height. A 30 high font limited to 20 whose text then measures 200 for a width
// of 100 ends at 20 * 100 / 200 = 10. Empty text measures 0, so only the height limit applies to
// it.
juce::Font LookAndFeel::fitFont (juce::Font font, const juce::String& text, float width, float height)
{
    auto fitted = font.withHeight (juce::jlimit (0.1f, 10000.0f, juce::jmin (font.getHeight(), juce::jmax (0.1f, height))));
    const float textWidth = fitted.getStringWidthFloat (text);
    // The second test guards the division: with a negative width, empty text would pass the first
    // one and divide by zero.
    if (textWidth > width && textWidth > 0.0f)
        fitted = fitted.withHeight (juce::jmax (0.1f, fitted.getHeight() * juce::jmax (0.0f, width) / textWidth));
    return fitted;
}

// Already includes fontScale, while getTextHeight and getTitleHeight do not; multiplying this
// result by the scale again would count it twice. At scale 1 a row is 30 * 1.2 = 36 high.
float LookAndFeel::getRowHeight() const { return getTextHeight() * 1.2f * fontScale; }
float LookAndFeel::getTextHeight() const { return 30.0f; }
float LookAndFeel::getTitleHeight() const { return 40.0f; }
float LookAndFeel::getCornerSize() const { return 8.0f; }
float LookAndFeel::getLabelMargin() const { return 15.0f; }

void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int, int width, int,
                                 bool, int thumbStart, int thumbSize, bool isMouseOver, bool)
{
    // Asks the scroll bar rather than this object, so a thumb colour set on one bar takes
    // precedence over the scheme.
    auto colour = scrollBar.findColour (juce::ScrollBar::thumbColourId);
    if (isMouseOver)
        colour = colour.brighter (0.25f);

    g.setColour (colour);
    // The thumb's start and size run along y, and one pixel stays free on each side: a 12 wide bar
    // with a 50 long thumb gets a 10 x 48 shape.
    g.fillRoundedRectangle ((float) (x + 1), (float) (thumbStart + 1), (float) juce::jmax (0, width - 2),
                            (float) juce::jmax (0, thumbSize - 2), 8.0f);
}

std::unique_ptr<juce::FocusOutline> LookAndFeel::createFocusOutlineForComponent (juce::Component& component)
{
    // The component's name selects the outline style. The match is exact and case-sensitive, so
    // renaming such a component changes its focus outline.
    const bool isTextBar = component.getName() == "textbar";
    const auto colour = isTextBar ? getTextColour().darker (0.25f) : getTextColour();
    return std::make_unique<juce::FocusOutline> (std::make_unique<OutlineProperties> (isTextBar, colour, getCornerSize()));
}

// Drops the colour JUCE passes in and forwards to a virtual method, so a derived class can restyle
// text buttons and toggle buttons by overriding drawTextButtonBackground alone.
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool isHighlighted, bool isDown)
{
    drawTextButtonBackground (g, button, isHighlighted, isDown);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // Truncates to whole pixels before scaling: a 33 high button gives 26, and at scale 1.5 that
    // is 39, which the next step caps at the button's 33.
    const auto wanted = (float) (int) (0.8f * (float) buttonHeight) * fontScale;
    const auto font = getTitleFont().withHeight (juce::jlimit (0.1f, 10000.0f, juce::jmin ((float) button.getHeight(), wanted)));

    // The label stays on one line between the insets the framework draws it with
    // (which follow the font's height): cut ("...") or wrapped onto two small lines
    // it would not read.
    const int corner = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    // A side joined to a neighbouring button gets a smaller inset. For a 100 x 33 button corner is
    // 16, so a free side takes at most 2 + 16 / 2 = 10 and a connected one 2 + 16 / 4 = 6.
    const auto inset = [corner] (const juce::Font& f, bool connected)
    {
        return juce::jmin (juce::roundToInt (f.getHeight() * 0.6f), 2 + corner / (connected ? 4 : 2));
    };
    const auto room = [&] (const juce::Font& f)
    {
        return (float) (button.getWidth() - inset (f, button.isConnectedOnLeft()) - inset (f, button.isConnectedOnRight()));
    };
    // The room is measured with the font before fitting. Shrinking the font can only keep or
    // reduce the insets, so the fitted label still has its space. On a very narrow button the room
    // may be negative, which fitFont treats as zero.
    return fitFont (font, button.getButtonText(), room (font), (float) button.getHeight());
}

void LookAndFeel::drawTextButtonBackground (juce::Graphics& g, juce::Button& button, bool isHighlighted, bool isDown)
{
    // The fill keeps 2 pixels free all round and the accent border runs 2 pixels further in: a 100
    // x 33 button is filled 96 x 29 at (2, 2) and outlined 92 x 25 at (4, 4).
    const auto w = (float) juce::jmax (0, button.getWidth() - 4);
    const auto h = (float) juce::jmax (0, button.getHeight() - 4);
    const auto panel = getPanelColour();

    // Pressed is tested first because a button under the mouse is usually highlighted as well, and
    // the highlight would otherwise hide the press.
    if (isDown)
        g.setColour (panel.withBrightness (0.1f));
    else if (isHighlighted)
        g.setColour (panel.withBrightness (0.3f));
    else
        g.setGradientFill (juce::ColourGradient (panel.withBrightness (0.22f), 2.0f, 0.0f,
                                                 panel.darker (0.4f), 2.0f, h + 2.0f, false));

    g.fillRoundedRectangle (2.0f, 2.0f, w, h, getCornerSize());
    g.setColour (getAccentColour());
    g.drawRoundedRectangle (4.0f, 4.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f), getCornerSize(), 2.0f);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    const auto on = button.getToggleState();
    // The on or off colour chosen here has no effect in this class, whose drawButtonBackground
    // ignores it; it reaches a derived class that overrides that method.
    drawButtonBackground (g, button, button.findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId),
                          isHighlighted, isDown);
    if (! on)
        return;

    const int w = button.getWidth(), h = button.getHeight();
    // A quarter is left free on each side, so a 40 wide button has a 20 wide tick area.
    const int qx = (int) (0.25f * (float) w), qy = (int) (0.25f * (float) h);
    const juce::Rectangle<float> area ((float) qx, (float) qy, (float) juce::jmax (0, w - 2 * qx), (float) juce::jmax (0, h - 2 * qy));
    if (area.isEmpty())
        return;

    auto tick = getTickShape (0.75f);
    g.setColour (button.findColour (juce::ToggleButton::tickColourId));
    // The fit rescales the path to the area and keeps its proportions, so the 0.75 passed to
    // getTickShape does not set the final size.
    g.fillPath (tick, tick.getTransformToScaleToFit (area, true));
}

// Left empty on purpose of the override: it replaces the inherited outline, so text editors get no
// frame from here.
void LookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

juce::Font LookAndFeel::getPopupMenuFont() { return getTextFont(); }
juce::Font LookAndFeel::getLabelFont (juce::Label&) { return getTextFont(); }

// Ignores the slider's own start and end angles and sweeps a fixed 270 degrees. Angles run
// clockwise from the top, so positions 0, 0.5 and 1 point to -135, 0 and 135 degrees.
void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float, float, juce::Slider& slider)
{
    const auto cx = (float) x + (float) width / 2.0f, cy = (float) y + (float) height / 2.0f;
    // The arcs stay 12 pixels inside the area. At a width or height of 25 or less the halved size
    // minus 12 is not positive, and both arcs are skipped.
    const auto rx = (float) (width / 2 - 12), ry = (float) (height / 2 - 12);
    const auto start = juce::degreesToRadians (-135.0f);
    const auto valueAngle = juce::degreesToRadians (270.0f * sliderPos - 135.0f);
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto panel = getPanelColour();

    if (rx > 0.0f && ry > 0.0f)
    {
        juce::Path track;
        track.addCentredArc (cx, cy, rx, ry, 0.0f, start, -start, true);
        g.setColour (panel.withBrightness (0.28f));
        g.strokePath (track, stroke);

        juce::Path value;
        value.addCentredArc (cx, cy, rx, ry, 0.0f, start, valueAngle, true);
        g.setColour (getAccentColour());
        g.strokePath (value, stroke);
    }

    // The body and cap are placed from the slider's full size, while the arcs and dot use the area
    // passed in, so they share a centre when that area covers the whole slider.
    const juce::Rectangle<float> body (20.0f, 20.0f, (float) juce::jmax (0, slider.getWidth() - 40),
                                       (float) juce::jmax (0, slider.getHeight() - 40));
    g.setColour (panel.withBrightness (0.18f));
    g.fillEllipse (body);
    g.setColour (juce::Colour (0xff000000));
    g.drawEllipse (body, 2.0f);

    // Sits 15 pixels inside the body on each side: a 100 pixel slider has a 60 pixel body and a 30
    // pixel cap.
    const juce::Rectangle<float> cap (35.0f, 35.0f, juce::jmax (0.0f, body.getWidth() - 30.0f), juce::jmax (0.0f, body.getHeight() - 30.0f));
    g.setGradientFill (juce::ColourGradient (panel.withBrightness (0.28f), 35.0f, 35.0f,
                                             panel.withBrightness (0.22f), 35.0f, 35.0f + cap.getHeight(), false));
    g.fillEllipse (cap);
    g.setColour (juce::Colour (0xff000000));
    g.drawEllipse (cap, 2.0f);

    // Puts the dot between the cap's rim and the body's: at width 100 the radius is 22.5, midway
    // between 15 and 30. The cosine is subtracted below because y grows downwards, so position 0.5
    // lies straight above the centre.
    const auto radius = (float) width / 2.0f - 27.5f;
    g.setColour (getAccentColour());
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ cx + radius * std::sin (valueAngle),
                                                                     cy - radius * std::cos (valueAngle) }));
}

// An estimate from the average character width, with textWidth measured by the caller in the
// drawing font. Twenty characters measuring 200 in a width of 100 average 10, so 100 / 10 - 3 = 7
// are kept and the three dots take the other places. Uneven letters can make the result somewhat
// wider or narrower than w.
juce::String LookAndFeel::cutToWidth (const juce::String& text, int textWidth, int w)
{
    if (textWidth <= w)
        return text;

    // A width below one pixel per character (tiny fonts) counts as one pixel, so
    // the division is always defined.
    const int length = juce::jmax (1, text.length());
    const int average = juce::jmax (1, textWidth / length);

    const int keep = juce::jmax (0, w / average - 3);
    return text.substring (0, keep) + "...";
}

// Measures each candidate instead of estimating as cutToWidth does, at the price of several
// measurements per call. If not even the dots fit, they are returned alone.
juce::String LookAndFeel::shortenToWidth (const juce::String& text, const juce::Font& font, float width)
{
    if (font.getStringWidthFloat (text) <= width)
        return text;

    // The longest start that fits with its mark, found by halving.
    int lo = 0, hi = text.length();
    while (lo < hi)
    {
        // Rounding up is what ends the loop: with lo 0 and hi 1, rounding down would give 0 and lo
        // = mid would never advance. If 6 of 10 characters fit, the tries are 5, 8, 6 and 7.
        const int mid = (lo + hi + 1) / 2;
        if (font.getStringWidthFloat (text.substring (0, mid).trimEnd() + "...") <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.substring (0, lo).trimEnd() + "...";
}

juce::Font LookAndFeel::getInfoLabelFont (const juce::Label& label, bool multiLine) const
{
    // One line stays on its bar: a larger font scale grows it only as far as the bar.
    // A label not laid out yet is measured in the plain text font.
    if (multiLine || label.getHeight() <= 0)
        return getTextFont();
    // The factor 0.7 is the bar height used in drawInfoLabel, and the two must change together.
    // Empty text leaves the width out of it: a label 30 high gets a font of about 21, one 50 high
    // keeps the 30 of scale 1.
    return fitFont (getTextFont(), {}, (float) label.getWidth(), 0.7f * (float) label.getHeight());
}

void LookAndFeel::drawInfoLabel (juce::Graphics& g, juce::Label& label, float barWidth, bool multiLine, bool barOnly)
{
    const int W = label.getWidth(), H = label.getHeight();

    g.setColour (getPanelColour().brighter (0.1f));
    // The bar stops 10 pixels short of the label's width and never goes negative; in a label 40
    // high it covers y 6 to 34.
    const auto bar = juce::jmax (0.0f, juce::jmin ((float) (W - 10), barWidth));
    g.fillRect (0.0f, 0.15f * (float) H, bar, 0.7f * (float) H);
    if (barOnly)
        return;

    const auto font = getInfoLabelFont (label, multiLine);
    g.setFont (font);
    // Comes from this look-and-feel, so a text colour set on the label itself has no effect here,
    // unlike the outline colour further down.
    g.setColour (findColour (juce::Label::textColourId));

    const auto border = label.getBorderSize();
    auto area = border.subtractedFrom (label.getLocalBounds());
    auto text = label.getText();

    if (multiLine)
    {
        // Several lines start where the bar does, 15 percent down: a label 100 high leaves about
        // 85 for text, less the border.
        const int tall = juce::jmin (H, (int) (0.85f * (float) H));
        area = { area.getX(), H - tall + border.getTop(), area.getWidth(),
                 juce::jmax (0, tall - border.getTopAndBottom()) };
    }
    else
    {
        text = cutToWidth (text, textWidthOf (font, text), W);
    }

    // Whole lines only, and at least one: an area 85 high with a 30 high font holds 2. The font
    // height is at least 0.1, so the division is defined, and the scale of 1 keeps JUCE from
    // squeezing the letters.
    const int lines = juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight()));
    g.drawFittedText (text, area, label.getJustificationType(), lines, 1.0f);

    g.setColour (label.findColour (juce::Label::outlineColourId));
    g.drawRect (0, 0, W, H, 1);
}

void LookAndFeel::drawListRow (int rowNumber, juce::Graphics& g, int width, int height, juce::String text,
                               bool isSelected, bool showMarker)
{
    // Sizes below zero draw as empty rows.
    width = juce::jmax (0, width);
    height = juce::jmax (0, height);
    const auto R = grownRow (width, height);
    const int Wp = R.getWidth(), Hp = R.getHeight();

    g.setColour (rowBase (*this, rowNumber, isSelected));
    g.fillRect (R);

    // A strip of 2.5 percent closes the right edge: a 398 wide row grows to 400, and the strip
    // takes 10 pixels from x 389 to the grown row's end at 399.
    const int s = juce::jmin (Wp, (int) (0.025f * (float) Wp));
    g.setColour (findColour (juce::ScrollBar::backgroundColourId));
    g.fillRect (Wp - s - 1, -1, s, Hp);

    g.setColour (findColour (juce::ListBox::textColourId));
    g.setFont (getTextFont());
    g.drawText (text, (int) (textIndentProportion * (float) width), 0, juce::jmax (0, (int) ((1.0f - textIndentProportion) * (float) width)),
                height, juce::Justification::left, true);

    if (showMarker)
    {
        const int t = Wp - s;
        // The marker fills the bottom right corner against the strip. In a 398 x 30 row t is 390
        // and u and v are 16, giving the points (389, 31), (373, 31) and (389, 15).
        const int u = juce::jmin ((int) (0.1f * (float) t), (int) (0.5f * (float) Hp));
        const int v = (int) (0.5f * (float) Hp);
        juce::Path marker;
        marker.addTriangle ((float) (t - 1), (float) (Hp - 1), (float) (t - 1 - u), (float) (Hp - 1), (float) (t - 1), (float) (Hp - 1 - v));
        g.setColour (getAccentColour());
        g.fillPath (marker);
    }
}

void LookAndFeel::drawProgramChangeRow (int rowNumber, juce::Graphics& g, int width, int height, juce::String primaryText,
                                        juce::String secondaryText, bool isSelected)
{
    // Sizes below zero draw as empty rows.
    width = juce::jmax (0, width);
    height = juce::jmax (0, height);
    g.setColour (rowBase (*this, rowNumber, isSelected));
    g.fillRect (grownRow (width, height));

    const auto textColour = findColour (juce::ListBox::textColourId);
    auto primaryColour = textColour;
    // The exact text "Empty" marks an unused entry, so changing or translating that text at the
    // caller loses the dimming. A selected row dims it a second step.
    if (primaryText == "Empty")
    {
        primaryColour = primaryColour.darker (0.4f);
        if (isSelected)
            primaryColour = primaryColour.darker (0.4f);
    }

    const auto font = getTextFont();
    g.setFont (font);
    const int x = (int) (textIndentProportion * (float) width);
    const auto secondaryWidth = std::ceil (font.getStringWidthFloat (secondaryText));

    g.setColour (primaryColour);
    // Reserves 1.2 times the secondary text's width so the two do not meet. At width 400 and a
    // secondary width of 50 the primary text ends near x 340 and the right-aligned secondary
    // starts near 344.
    g.drawFittedText (primaryText, x, 0, juce::jmax (0, (int) ((1.0f - textIndentProportion) * (float) width - 1.2f * secondaryWidth)),
                      height, juce::Justification::left, 1);

    g.setColour (textColour);
    g.drawText (secondaryText, x, 0, juce::jmax (0, (int) ((1.0f - 2.0f * textIndentProportion) * (float) width)), height,
                juce::Justification::right, true);
}

void LookAndFeel::drawDropHighlight (juce::Graphics& g, bool isActive, juce::Rectangle<int> area)
{
    if (! isActive)
        return;

    // About a quarter opaque, so it has to be drawn after the row it tints. Growing by one pixel
    // matches the area that grownRow gives the rows.
    g.setColour (getAccentColour().withAlpha ((juce::uint8) 0x40));
    g.fillRect (area.expanded (1));
}

void LookAndFeel::drawPatchRow (int rowNumber, juce::Graphics& g, int width, int height, int textWidth, juce::String text,
                                bool isSelected)
{
    // Sizes below zero draw as empty rows.
    width = juce::jmax (0, width);
    height = juce::jmax (0, height);
    const auto R = grownRow (width, height);
    const auto Wp = (float) R.getWidth(), Hp = (float) R.getHeight();
    const bool odd = rowNumber % 2 != 0;
    const auto base = odd ? getBackgroundColour() : getPanelColour();
    // The share counts towards base, so odd rows start with 10 percent white and even ones with
    // 30, fading to the plain base at the bottom right.
    const auto c1 = juce::Colours::white.interpolatedWith (base, odd ? 0.9f : 0.7f);

    // Leaves 5 percent free above and below and 2.5 percent on the right. No full-row fill comes
    // before it, so whatever lies behind shows in those gaps and around the rounded corners.
    const juce::Rectangle<float> body (-1.0f, 0.05f * Hp, 0.975f * Wp, 0.9f * Hp);
    g.setGradientFill (juce::ColourGradient (c1, 0.0f, 0.0f, base, (float) width, (float) height, false));
    g.fillRoundedRectangle (body, getCornerSize());
    if (isSelected)
    {
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (body, getCornerSize());
    }

    g.setColour (findColour (juce::ScrollBar::backgroundColourId));
    g.fillRect ((int) (0.975f * Wp), -1, (int) (0.025f * Wp), R.getHeight());

    g.setColour (isSelected ? juce::Colours::black : findColour (juce::ListBox::textColourId));
    g.setFont (getTextFont());
    // Text is laid out in textWidth instead of width, which lets the caller end it before the row
    // does.
    g.drawText (text, (int) (textIndentProportion * (float) textWidth), 0,
                juce::jmax (0, (int) ((1.0f - textIndentProportion) * (float) textWidth)), height, juce::Justification::left, true);
}

void LookAndFeel::drawPatchRowText (juce::Graphics& g, int width, int height, bool showText, bool isSelected, juce::String text)
{
    // Sizes below zero draw as empty rows.
    width = juce::jmax (0, width);
    height = juce::jmax (0, height);
    // Set before the early return, so the graphics context carries the row's text colour even when
    // no text is drawn.
    g.setColour (isSelected ? juce::Colours::black : findColour (juce::ListBox::textColourId));
    if (! showText)
        return;

    g.setFont (getTextFont());
    // Keeps the last 20 percent of the row free: at width 400 the text runs from about x 6 to 320.
    g.drawFittedText (text, (int) (textIndentProportion * (float) width), 0,
                      juce::jmax (0, (int) ((1.0f - textIndentProportion - 0.2f) * (float) width)), height,
                      juce::Justification::left, 1);
}

void LookAndFeel::drawDirectoryRow (int rowNumber, juce::Graphics& g, int width, int height, juce::String text,
                                    bool isSelected, bool isFlagged)
{
    // Sizes below zero draw as empty rows.
    width = juce::jmax (0, width);
    height = juce::jmax (0, height);
    const auto R = grownRow (width, height);
    const int Wp = R.getWidth(), Hp = R.getHeight();

    g.setColour (rowBase (*this, rowNumber, isSelected));
    g.fillRect (R);
    g.setColour (findColour (juce::ScrollBar::backgroundColourId));
    g.fillRect ((int) (0.975f * (float) Wp), -1, (int) (0.025f * (float) Wp), Hp);

    const auto font = getTextFont();
    g.setColour (isFlagged ? juce::Colour (0xffff0000) : findColour (juce::ListBox::textColourId));
    g.setFont (font);

    const int m = juce::jmin (Wp, 30);
    const int x0 = m - 1, g0 = Wp - m;
    // The first '|' splits the text into two columns, and the bar itself stays at the start of the
    // second. Without one the index is -1 and the whole text is the label.
    const int bar = text.indexOfChar ('|');
    const auto label = bar >= 0 ? text.substring (0, bar) : text;
    const auto rest = bar >= 0 ? text.substring (bar) : juce::String();
    // The label column is as wide as its text but at least an eighth of the space, so short labels
    // line their second column up from row to row. With g0 at 400 and a label of 120, the rest
    // starts at 29 + 120 + 20 = 169.
    const int v = juce::jmin (g0, juce::jmax ((int) (0.125f * (float) g0), textWidthOf (font, label)));
    const int gap = juce::jmin (g0 - v, 20);

    g.drawText (label, x0, -1, v, Hp, juce::Justification::left, true);
    if (rest.isNotEmpty())
        g.drawText (rest, x0 + v + gap, -1, juce::jmax (0, g0 - v - gap), Hp, juce::Justification::left, true);
}

void LookAndFeel::drawTextBar (juce::Graphics& g, juce::TextEditor& editor, juce::Rectangle<int> area, bool showPlaceholder,
                               juce::String placeholder, int maxLength)
{
    const juce::Rectangle<int> inner (area.getX() + 5, area.getY() + 5, juce::jmax (0, area.getWidth() - 10),
                                      juce::jmax (0, area.getHeight() - 10));

    g.setColour (findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (area.toFloat(), getCornerSize());

    auto font = getTextFont();
    g.setFont (font);
    // Half-transparent text colour, shared by the placeholder and the character counter; the
    // editor's own text is not drawn here.
    g.setColour (getTextColour().withAlpha ((juce::uint8) 0x80));

    if (showPlaceholder)
        g.drawText (placeholder, inner, editor.getJustificationType(), true);

    // Zero or less means no limit is shown, and the counter is left out.
    if (maxLength > 0)
    {
        // The counter takes the smaller of a quarter of the editor's height and three quarters of
        // the text font: 15 for an editor 60 high with a 30 high font. The font is a local copy,
        // so shrinking it touches nothing else.
        font.setHeight (juce::jmax (0.1f, juce::jmin (0.25f * (float) editor.getHeight(), 0.75f * font.getHeight())));
        g.setFont (font);
        const int f = juce::jmin (inner.getHeight(), (int) font.getHeight());
        // Sits at the bottom left of the inner area in a box a quarter of its width; the final
        // false turns off the trailing dots, which would hide part of the count.
        g.drawText (juce::String (editor.getTotalNumChars()) + "/" + juce::String (maxLength),
                    area.getX() + 5, inner.getBottom() - f, juce::jmin (inner.getWidth(), (int) (0.25f * (float) inner.getWidth())), f,
                    juce::Justification::topLeft, false);
    }
}
}
