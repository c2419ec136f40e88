/*
 * Supplies the colours, cursors, menu drawing, carets and tooltip boxes for what the instrument
 * does not draw from bitmaps. The first look fills its colour table once in the constructor, and
 * its drawing methods and the framework's read from that table. The tooltip look is separate: it
 * takes its colours from setInstrumentColours(), and its font and height from two optional
 * callbacks. For a tip, getTooltipBounds() sizes the box and drawTooltip() fills it, both using
 * the same font so that the measured width fits the drawn text.
 */
#include "Tvx_LookAndFeel.h"

#include "VK_Shared_Lib/GUI/Displays.h"
#include "VK_Shared_Lib/GUI/FocusedCaret.h"
#include "VK_Shared_Lib/GUI/MenuItemDrawing.h"
#include "VK_Shared_Lib/GUI/MacroWidgets.h"

Tvx_LookAndFeel::Tvx_LookAndFeel()
{
    // Most entries derive from these two constants, so changing one carries through to its
    // brighter variants. A colour set on a component itself still wins over this table.
    const juce::Colour text (menuText), back (background);

    setColour (juce::PopupMenu::backgroundColourId, back);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::headerTextColourId, text.brighter().brighter());
    setColour (juce::PopupMenu::highlightedBackgroundColourId, back.brighter());
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (cyan));
    setColour (juce::Label::textColourId, juce::Colour (cyan));
    setColour (juce::Label::backgroundColourId, back);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (cyan));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (cyan));
    setColour (juce::TextButton::buttonColourId, back);
    setColour (juce::TextEditor::textColourId, back.brighter());
}

bool Tvx_LookAndFeel::wantsPointingHand (juce::Component& c)
{
    // The casts accept derived classes too, so a new kind of button or display gets the hand
    // without a change here.
    return dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<varnek::gui::Display*> (&c) != nullptr
           || dynamic_cast<varnek::gui::MacroDraggable*> (&c) != nullptr;
}

juce::MouseCursor Tvx_LookAndFeel::getMouseCursorFor (juce::Component& c)
{
    // This test comes first, so for these controls the hand replaces any cursor set on the
    // component itself.
    if (wantsPointingHand (c))
        return juce::MouseCursor::PointingHandCursor;

    return juce::LookAndFeel_V4::getMouseCursorFor (c);
}

void Tvx_LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    // The kit's item with a cyan tick that a disabled item dims, and the sub-menu
    // arrow centred on the item's exact middle.
    const varnek::gui::MenuItemMarks marks { juce::Colour (cyan), true, false, false };
    varnek::gui::drawMenuItem (*this, marks, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                               shortcutKeyText, icon, textColourToUse);
}

void Tvx_LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    // The text sits 12 pixels in from the left and 4 from the right. In a header 30 pixels high
    // its box runs from 3 to 27, and bottom alignment puts the name close to the items below it.
    g.setFont (getPopupMenuFont().boldened());
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName, area.getX() + 12, area.getY() + 3, area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

void Tvx_LookAndFeel::drawResizableWindowBorder (juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                 juce::ResizableWindow&)
{
    // Fills the whole clip region, not just a frame, so the border sizes are not needed.
    g.fillAll (backgroundColour);
}

//==============================================================================
juce::CaretComponent* Tvx_LookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The caller takes ownership of the caret, as the framework's text editor does.
    return new varnek::gui::FocusedCaret (keyFocusOwner);
}

Tvx_TooltipLookAndFeel::Tvx_TooltipLookAndFeel() = default;

juce::CaretComponent* Tvx_TooltipLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // This class derives from the framework's look, not from Tvx_LookAndFeel, so it needs its own
    // override to get the same caret in a tip's text field.
    return new varnek::gui::FocusedCaret (keyFocusOwner);
}

void Tvx_TooltipLookAndFeel::setInstrumentColours()
{
    // The constructor does not call this; until someone does, the framework's colours apply. While
    // a label is edited the scheme is reversed, with dark text on the light colour.
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xff363333));
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0xff808080));
    setColour (juce::Label::textColourId, juce::Colour (0xffe9e2d7));
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xffe9e2d7));
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0xff808080));
    setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xff363333));
}

juce::Rectangle<int> Tvx_TooltipLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                               juce::Rectangle<int> parentArea)
{
    // The framework's placement: above and left of the pointer in the lower right of
    // the area, kept inside it.
    const auto box = juce::LookAndFeel_V4::getTooltipBounds (tipText, screenPos, parentArea);
    // With no height callback bound, the framework's box is used unchanged.
    if (! tipHeight)
        return box;

    // Room for the text inside the 4-pixel outline on both sides, and the whole box
    // inside the area: re-centred on the framework's box, a tip near the editor's
    // edge ("Settings" at the right, "Clock Source" at the bottom) was cut off.
    const auto font = getTipFont();
    // The callback's height is a minimum: a font 15 pixels high needs at least 23, whatever
    // smaller value it returns.
    const int h = juce::jmax (tipHeight(), (int) std::ceil (font.getHeight()) + 8);
    const int w = (int) std::ceil (font.getStringWidthFloat (tipText)) + 16;
    // Half the size difference shifts the corner, keeping the centre: growing from 80 to 116 wide
    // moves x by -18. Constraining comes last because that growth can cross the edge; a box larger
    // than the area is also shrunk to it.
    return juce::Rectangle<int> (box.getX() + (box.getWidth() - w) / 2, box.getY() + (box.getHeight() - h) / 2, w, h)
        .constrainedWithin (parentArea);
}

void Tvx_TooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> area ((float) width, (float) height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (area, 1.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (area, 1.0f, 4.0f);

    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.setWordWrap (juce::AttributedString::byWord);
    s.append (text, getTipFont(), findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout layout;
    // Text wider than 400 pixels wraps, and balancing evens out the lines instead of leaving one
    // short word on the last. The centred justification then places the block in the middle of the
    // box when it is drawn.
    layout.createLayoutWithBalancedLineLengths (s, 400.0f);
    layout.draw (g, area);
}
