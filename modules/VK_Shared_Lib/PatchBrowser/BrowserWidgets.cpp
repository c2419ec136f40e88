#include "BrowserWidgets.h"

namespace varnek::lyx
{
namespace
{
    // Drawn in black and recoloured by the icon button.
    constexpr const char crossSvg[] =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 51 51" width="51" height="51">)"
        R"(<path d="M14 14 L37 37 M37 14 L14 37" stroke="#000000" stroke-width="5" stroke-linecap="round" fill="none"/></svg>)";
    constexpr const char barsSvg[] =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 34 20" width="34" height="20">)"
        R"(<rect x="0" y="0" width="34" height="4" rx="2" fill="#000000"/>)"
        R"(<rect x="0" y="8" width="34" height="4" rx="2" fill="#000000"/>)"
        R"(<rect x="0" y="16" width="34" height="4" rx="2" fill="#000000"/></svg>)";

    void tickItems (juce::PopupMenu& menu, int currentItem)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            auto& item = it.getItem();
            if (item.itemID != 0)
                item.isTicked = item.itemID == currentItem;
        }
    }

    bool hasNonSeparatorItem (juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
            if (! it.getItem().isSeparator)
                return true;
        return false;
    }
}

void numberPopupItems (juce::PopupMenu& menu)
{
    int next = 1;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (! it.getItem().isSeparator && it.getItem().subMenu == nullptr)
            it.getItem().itemID = next++;
}

void TransformablePopup::applyCurrentItemTicks()
{
    if (currentItem > 0 && hasNonSeparatorItem (menu))
        tickItems (menu, currentItem);
}

TransformablePopup::~TransformablePopup()
{
    *alive = false;
    menu.setLookAndFeel (nullptr);
}

void TransformablePopup::showPopupMenu (std::function<void (int)> resultCallback)
{
    callback = std::move (resultCallback);
    applyCurrentItemTicks();

    menu.setLookAndFeel (owner != nullptr ? &owner->getLookAndFeel() : nullptr);
    resultHandler = [this] (int id)
    {
        if (callback)
            callback (id);
        menu.setLookAndFeel (nullptr);
    };

    auto options = juce::PopupMenu::Options().withStandardItemHeight ((int) itemHeight);
    menu.showMenuAsync (options, [this, stillHere = alive] (int id)
    {
        if (*stillHere && resultHandler)
            resultHandler (id);
    });
}

//==============================================================================
TextBar::TextBar() : juce::TextEditor ({}, 0)
{
    setMultiLine (true, true);
    setIndents (10, 4);
    onTextChange = [this] { handleTextChange(); };
    onReturnKey = [this] { giveAwayKeyboardFocus(); };
    onEscapeKey = [this] { giveAwayKeyboardFocus(); };
}

void TextBar::setPlaceholderText (const juce::String& text) { placeholder = " " + text; }

void TextBar::setRightReserve (int pixels)
{
    rightReserve = juce::jmax (0, pixels);
    updateBorder();
    repaint();
}

void TextBar::setSingleRow()
{
    // Still a multi-line editor underneath, so a stored text holding a line break
    // is shown rather than refused; Return leaves the box, as everywhere.
    setMultiLine (true, false);
    setScrollbarsShown (false);
    singleRow = true;
    updateBorder();
}

void TextBar::setShrinkToFit (float smallestShareOfPlainHeight)
{
    smallestShare = juce::jlimit (0.0f, 1.0f, smallestShareOfPlainHeight);
    // A text too long for one line at the smallest size goes on to a second.
    setMultiLine (true, smallestShare > 0.0f);
    updateFont();
}

bool TextBar::layOutLines (const juce::Font& font, bool besideCounter)
{
    counterBeside = besideCounter;
    setFont (font);
    applyFontToAllText (font);
    updateBorder();
    // Beside the counter only one line: a second would run on under a narrower line
    // than the counter below leaves it.
    const auto counter = getCounterArea();
    if (besideCounter)
        return getLinesBottom() <= juce::jmin (getHeight() - 1, getLineBottom());
    return getLinesBottom() <= (counter.isEmpty() ? getHeight() - 1 : counter.getY());
}

void TextBar::updateFont()
{
    // A new border resizes the editor, which would start the fitting again.
    if (fitting)
        return;
    const juce::ScopedValueSetter<bool> busy (fitting, true);

    // The text already there takes the new font at once: left in the old one, it
    // would sit scrolled out of view behind a caret measured in the new font.
    const auto font = GUI_Base::lookAndFeel != nullptr ? GUI_Base::lookAndFeel->getTextFont() : getFont();
    if (! singleRow || smallestShare <= 0.0f || GUI_Base::lookAndFeel == nullptr)
    {
        setFont (font);
        applyFontToAllText (font);
        updateBorder();
        return;
    }

    // The largest size, down to the smallest legible one, at which the lines fit:
    // above the counter, or on one line beside it. The editor lays the text out
    // itself, so what is measured is what is drawn.
    auto fits = [&] (float height)
    {
        const auto f = font.withHeight (height);
        return layOutLines (f, false) || layOutLines (f, true);
    };
    const float largest = font.getHeight();
    float smallest = juce::jmin (largest, smallestShare * GUI_Base::lookAndFeel->getTextHeight());
    if (fits (largest))
        return;
    if (! fits (smallest))
    {
        // Longer than the box holds even then (a stored text over the limit): the
        // counter below, and the end marked as cut.
        layOutLines (font.withHeight (smallest), false);
        return;
    }
    float tooLarge = largest;
    for (int i = 0; i < 8; ++i)
    {
        const float middle = 0.5f * (smallest + tooLarge);
        (fits (middle) ? smallest : tooLarge) = middle;
    }
    fits (smallest);
}

void TextBar::insertTextAtCaret (const juce::String& text)
{
    // Only what the user adds is held to the limit. When nothing of it fits (the
    // box is full, or holds a longer text set from a patch), the keystroke changes
    // nothing, not even the selection it would have replaced.
    auto accepted = text;
    if (maxLength > 0)
    {
        const int room = maxLength - (getTotalNumChars() - getHighlightedRegion().getLength());
        accepted = text.substring (0, juce::jmax (0, room));
        if (accepted.isEmpty() && text.isNotEmpty())
            return;
    }
    juce::TextEditor::insertTextAtCaret (accepted);
}

void TextBar::handleTextChange()
{
    // A longer text may need a smaller font, a longer count a wider counter; a box
    // not being edited shows its text from the start.
    updateFont();
    isEmpty = getText().isEmpty();
    if (! hasKeyboardFocus (false))
        setCaretPosition (0);
    updateTooltip();
    repaint();

    if (onChange)
        onChange();
}

void TextBar::refresh()
{
    if (GUI_Base::lookAndFeel == nullptr)
        return;

    updateFont();
    updateTooltip();
}

void TextBar::resized()
{
    updateFont();
    juce::TextEditor::resized();
    updateTooltip();
}

void TextBar::updateTooltip()
{
    setTooltip (isTextCut() ? getText() : juce::String());
}

void TextBar::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    setCaretPosition (0);
}

void TextBar::updateBorder()
{
    // The editor lays its text out inside the border: its right side keeps the text
    // clear of the counter, where the counter shares the text's line, and of the
    // owner's control.
    const auto counter = getCounterArea();
    const int right = isCounterBesideText() ? getWidth() - counter.getX() + 2 : rightReserve + 3;
    const juce::BorderSize<int> border (1, 1, 1, juce::jlimit (0, juce::jmax (0, getWidth() - 2), right));
    if (border != getBorder())
        setBorder (border);
}

juce::Font TextBar::getCounterFont() const
{
    const auto font = GUI_Base::lookAndFeel != nullptr ? GUI_Base::lookAndFeel->getTextFont() : getFont();
    return font.withHeight (juce::jmax (0.1f, juce::jmin (0.25f * (float) getHeight(), 0.75f * font.getHeight())));
}

juce::String TextBar::getCounterText() const
{
    return maxLength > 0 ? juce::String (getTotalNumChars()) + "/" + juce::String (maxLength) : juce::String();
}

juce::Rectangle<int> TextBar::getCounterArea() const
{
    if (maxLength <= 0)
        return {};

    // As wide as the widest count it will show, so typing does not move the text.
    const auto font = getCounterFont();
    const int digits = juce::String (juce::jmax (maxLength, getTotalNumChars())).length();
    const auto widest = juce::String::repeatedString ("0", digits) + "/" + juce::String (maxLength);
    const int w = (int) std::ceil (font.getStringWidthFloat (widest)) + 2;
    const int h = (int) std::ceil (font.getHeight());
    const auto inner = getLocalBounds().withTrimmedRight (rightReserve).reduced (5);
    return juce::Rectangle<int> (inner.getRight() - w, inner.getBottom() - h, w, h).getIntersection (inner);
}

int TextBar::getLineBottom() const
{
    // The border's top pixel, the indent, the line.
    return 1 + getTopIndent() + (int) std::ceil (getFont().getHeight()) + 1;
}

// The border's top pixel, the indent and the lines, and one for rounding, as below.
int TextBar::getLinesBottom() const { return 1 + getTextHeight() + 1; }

bool TextBar::isCounterBesideText() const
{
    if (isShrinking())
        return counterBeside && ! getCounterArea().isEmpty();

    // One line above the counter in a box tall enough leaves the box's whole width
    // to the text: a name of two thirds of the limit shows whole.
    const auto counter = getCounterArea();
    return ! counter.isEmpty() && (! singleRow || getLineBottom() > counter.getY());
}

juce::Rectangle<int> TextBar::getTextArea() const
{
    return getBorder().subtractedFrom (getLocalBounds());
}

juce::Rectangle<int> TextBar::getLineArea() const
{
    auto area = getTextArea();
    if (singleRow)
        area.setBottom (juce::jlimit (area.getY(), area.getBottom(), isShrinking() ? getLinesBottom() : getLineBottom()));
    return area;
}

juce::Rectangle<int> TextBar::getPlaceholderArea() const
{
    auto area = getTextArea();
    const auto counter = getCounterArea();
    if (! counter.isEmpty() && ! isCounterBesideText())
        area.setBottom (juce::jlimit (area.getY(), area.getBottom(), counter.getY()));
    return area.withTrimmedLeft (4).withTrimmedTop (4).withTrimmedBottom (4);
}

juce::Font TextBar::getPlaceholderFont() const
{
    const auto font = GUI_Base::lookAndFeel != nullptr ? GUI_Base::lookAndFeel->getTextFont() : getFont();
    const auto area = getPlaceholderArea();
    // A pixel to spare, or rounding could still make the drawing cut it with "...".
    return LookAndFeel::fitFont (font, placeholder, (float) area.getWidth() - 1.0f, (float) area.getHeight());
}

bool TextBar::isTextCut() const
{
    // The editor's text holder is at least as large as the area it shows.
    const auto shown = getTextArea();
    const bool wider = getTextWidth() > shown.getWidth();
    const bool taller = getTextHeight() > shown.getHeight();
    return wider || (taller && ! areScrollbarsShown());
}

void TextBar::paint (juce::Graphics& g)
{
    // Text set without a notice (a stored search, a form filled from a patch) never
    // passes the change handler: the placeholder must not be drawn over it.
    isEmpty = getText().isEmpty();
    auto* lf = GUI_Base::lookAndFeel;
    if (lf == nullptr)
        return;

    lf->drawTextBar (g, *this, getLocalBounds(), false, {}, 0);
    g.setColour (lf->getTextColour().withAlpha ((juce::uint8) 0x80));
    if (isEmpty)
    {
        g.setFont (getPlaceholderFont());
        g.drawText (placeholder, getPlaceholderArea(), getJustificationType(), true);
    }

    if (maxLength > 0)
    {
        // Over the limit only when set from a patch: said in the accent colour, and
        // nothing is cut.
        if (isOverLimit())
            g.setColour (lf->getAccentColour());
        g.setFont (getCounterFont());
        g.drawText (getCounterText(), getCounterArea(), juce::Justification::bottomRight, false);
    }
}

void TextBar::paintOverChildren (juce::Graphics& g)
{
    juce::TextEditor::paintOverChildren (g);
    auto* lf = GUI_Base::lookAndFeel;
    if (lf == nullptr || hasKeyboardFocus (false) || ! isTextCut())
        return;

    // "..." at the end of the first line: more text follows than the box shows. It
    // starts after the last whole character that fits before it, so no letter is
    // shown cut in half.
    const auto font = getFont();
    const auto area = getTextArea();
    const int w = (int) std::ceil (font.getStringWidthFloat (" ...")) + 2;
    // Where the characters stand is the editor's own measure (it may be scrolled).
    const auto firstLine = getText().upToFirstOccurrenceOf ("\n", false, false);
    auto endOf = [this] (int characters)
    {
        const auto bounds = getTextBounds ({ 0, characters }).getBounds();
        return bounds.isEmpty() ? getTextArea().getX() + getLeftIndent() : bounds.getRight();
    };
    int kept = firstLine.length();
    while (kept > 0 && endOf (kept) > area.getRight() - w)
        --kept;
    const int left = juce::jlimit (area.getX(), area.getRight(), endOf (firstLine.substring (0, kept).trimEnd().length()));
    const juce::Rectangle<int> mark (left, area.getY() + getTopIndent(), area.getRight() - left,
                                     juce::jmin (area.getHeight() - getTopIndent(), (int) std::ceil (font.getHeight())));
    g.setColour (findColour (juce::TextEditor::backgroundColourId));
    g.fillRect (mark);
    g.setColour (lf->getTextColour());
    g.setFont (font);
    g.drawText (" ...", mark, juce::Justification::centredLeft, false);
}

//==============================================================================
IconButton::IconButton (const char* svgText, size_t svgSize, const juce::String& name)
    : juce::Button (name),
      source (juce::Drawable::createFromImageData (svgText, svgSize))
{
    setTooltip (name);
    setColours (juce::Colour (0xff000000), juce::Colour (0xffcccccc), juce::Colour (0xffffffff));
}

void IconButton::setColours (juce::Colour normal, juce::Colour over, juce::Colour down)
{
    colours[0] = normal;
    colours[1] = over;
    colours[2] = down;
    for (int i = 0; i < 3; ++i)
    {
        states[i] = source != nullptr ? source->createCopy() : nullptr;
        if (states[i] != nullptr)
            states[i]->replaceColour (juce::Colours::black, colours[i]);
    }
    repaint();
}

void IconButton::refresh()
{
    if (GUI_Base::lookAndFeel != nullptr)
        setColours (GUI_Base::lookAndFeel->getAccentColour(), juce::Colour (0xffcccccc), juce::Colour (0xffffffff));
}

void IconButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    auto& drawable = states[isDown ? 2 : (isHighlighted ? 1 : 0)];
    if (drawable != nullptr && ! getLocalBounds().isEmpty())
        drawable->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
SearchBar::SearchBar()
    : clearButton (crossSvg, sizeof (crossSvg) - 1, "Clear Text"),
      optionsButton (barsSvg, sizeof (barsSvg) - 1, "Search Options")
{
    addAndMakeVisible (clearButton);
    addAndMakeVisible (optionsButton);

    optionsPopup.owner = this;
    optionsPopup.menu.addItem (1, "Name");
    optionsPopup.menu.addItem (2, "Author");
    optionsPopup.menu.addItem (3, "Notes");
    numberPopupItems (optionsPopup.menu);
    maxLength = 15;

    clearButton.onClick = [this] { setText ({}, true); };
    optionsButton.onClick = [this]
    {
        optionsPopup.showPopupMenu ([this] (int id) { handleSearchOption (id); });
    };
}

void SearchBar::handleSearchOption (int itemId)
{
    // A dismissed menu answers 0, which clears the tick: the popup itself leaves
    // ticks alone while nothing is current, so they are cleared here.
    optionsPopup.currentItem = itemId;
    if (itemId == 0)
        tickItems (optionsPopup.menu, 0);
    if (onSearchOption)
        onSearchOption (itemId);
}

void SearchBar::paint (juce::Graphics& g)
{
    isEmpty = getText().isEmpty();
    if (GUI_Base::lookAndFeel != nullptr)
        GUI_Base::lookAndFeel->drawTextBar (g, *this, getLocalBounds(), isEmpty, placeholder, 0);
}

void SearchBar::resized()
{
    TextBar::resized();

    const int W = getWidth(), H = getHeight();
    const int a = (int) (0.2f * (float) H);
    const int bh = juce::jmax (0, H - 2 * a);
    const int cx = juce::jmin (W, (int) (0.7f * (float) W));
    const int cw = juce::jmin (W - cx, (int) (0.15f * (float) W));
    clearButton.setBounds (cx, a, cw, bh);

    const int v = (int) (0.03f * (float) H), u = (int) (0.03f * (float) W);
    optionsButton.setBounds (cx + cw + u, a + v, juce::jmax (0, juce::jmin (W - cx - cw, (int) (0.15f * (float) W)) - 2 * u),
                             juce::jmax (0, bh - 2 * v));
}

//==============================================================================
ListHeader::ListHeader (const juce::String& titleText) : title (titleText)
{
    setOpaque (true);
    addAndMakeVisible (searchBar);
    searchBar.setPlaceholderText ("Search...");
    searchBar.setJustification (juce::Justification::centredLeft);
}

void ListHeader::resized()
{
    if (! searchEnabled)
    {
        searchBar.setBounds ({});
        return;
    }

    const int W = getWidth(), H = getHeight();
    const int c = (int) (-0.25f * (float) W), r = (int) (-0.2f * (float) H);
    searchBar.setBounds (-c, -r, juce::jmax (0, W + 2 * c), juce::jmax (0, H + 2 * r));
}

void ListHeader::paint (juce::Graphics& g)
{
    const auto window = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    g.setColour (juce::Colour ((juce::uint8) (0.8f * window.getRed()), (juce::uint8) (0.8f * window.getGreen()),
                               (juce::uint8) (0.8f * window.getBlue()), window.getAlpha()));
    g.fillRect (-1, -1, getWidth() + 2, getHeight() + 2);

    g.setColour (findColour (juce::ListBox::textColourId));
    g.setFont (getTitleFontToDraw());
    g.drawText (getTitleText(), getTitleArea(), searchEnabled ? juce::Justification::left : juce::Justification::centred, true);
}

juce::Rectangle<int> ListHeader::getTitleArea() const
{
    auto area = getLocalBounds();
    if (searchEnabled)
        area.setRight (juce::jmax (0, searchBar.getX()));

    const int gap = juce::jmax (2, getHeight() / 10);
    for (const auto& icon : iconsOver)
    {
        if (icon == nullptr || ! icon->isVisible() || icon->getBounds().isEmpty() || getParentComponent() == nullptr)
            continue;

        const auto over = getLocalArea (icon->getParentComponent(), icon->getBounds());
        if (! over.intersects (area))
            continue;

        // An icon in the left half pushes the title's left edge, one in the right
        // half its right edge.
        if (over.getCentreX() < area.getCentreX())
            area.setLeft (juce::jmin (area.getRight(), over.getRight() + gap));
        else
            area.setRight (juce::jmax (area.getX(), over.getX() - gap));
    }
    return area;
}

juce::Rectangle<int> ListHeader::getTitleTextBounds() const
{
    const auto area = getTitleArea();
    const int width = juce::jmin (area.getWidth(), (int) std::ceil (getTitleFontToDraw().getStringWidthFloat (getTitleText())));
    return searchEnabled ? area.withWidth (width) : area.withSizeKeepingCentre (width, area.getHeight());
}

juce::String ListHeader::getTitleText() const
{
    return searchEnabled ? "   " + title : title;
}

juce::Font ListHeader::getTitleFontToDraw() const
{
    const auto font = (useCustomFont || GUI_Base::lookAndFeel == nullptr) ? customFont : GUI_Base::lookAndFeel->getTitleFont();
    // Beside the search box the title ends before it, its lead-in as the gap.
    const float room = (float) getTitleArea().getWidth() - (searchEnabled ? font.getStringWidthFloat ("   ") : 0.0f);
    return LookAndFeel::fitFont (font, getTitleText(), room, (float) getHeight());
}

//==============================================================================
InfoLabel::InfoLabel() : juce::Label ({}, {}) {}

float InfoLabel::getTextWidth() const
{
    // The font already carries the scale: measured as drawn, not scaled again.
    const auto font = GUI_Base::lookAndFeel != nullptr ? GUI_Base::lookAndFeel->getInfoLabelFont (*this, multiLine) : getFont();
    return font.getStringWidthFloat (getText());
}

float InfoLabel::getRequiredWidth() const
{
    if (getText().isEmpty() || GUI_Base::lookAndFeel == nullptr)
        return 0.0f;
    return GUI_Base::lookAndFeel->getLabelMargin() + getTextWidth();
}

void InfoLabel::mouseEnter (const juce::MouseEvent&)
{
    if (hoverCallbacksEnabled && onMouseEnter)
        onMouseEnter();
}

void InfoLabel::mouseExit (const juce::MouseEvent&)
{
    if (hoverCallbacksEnabled && onMouseExit)
        onMouseExit();
}

void InfoLabel::paint (juce::Graphics& g)
{
    if (GUI_Base::lookAndFeel != nullptr)
        GUI_Base::lookAndFeel->drawInfoLabel (g, *this, getRequiredWidth(), multiLine, barOnly);
}

//==============================================================================
UnderlinedLabel::UnderlinedLabel() : juce::Label ({}, {}) {}

void UnderlinedLabel::paint (juce::Graphics& g)
{
    getLookAndFeel().drawLabel (g, *this);
    const auto W = (float) getWidth(), H = (float) getHeight();
    g.setColour (findColour (juce::Label::textColourId));
    g.drawLine (0.0f, H, 0.8f * W, H, 0.2f * H);
}

//==============================================================================
TriangleButton::TriangleButton()
    : juce::ShapeButton ("Triangle", juce::Colours::white, juce::Colours::white, juce::Colours::white)
{
    setShape (createTrianglePath(), true, true, false);
}

juce::Path TriangleButton::createTrianglePath() const
{
    juce::Path p;
    if (pointsDown)
        p.addTriangle (x, y, x + width / 2.0f, y + height, x + width, y);
    else
        p.addTriangle (x, y + height, x + width / 2.0f, y, x + width, y + height);
    return p;
}

//==============================================================================
void WhiteBorder::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.drawLine ((float) getWidth() - 2.0f, 0.0f, (float) getWidth() - 2.0f, (float) getHeight(), 2.0f);
}
}
