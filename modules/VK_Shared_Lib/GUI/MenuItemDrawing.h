#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnek::gui
{
    // What a look chooses in the popup menu item that every look of the kit and the
    // instrument draws: the tick's colour and whether a disabled item dims it, whether
    // the text follows the item's state (the highlighted text colour, dimmed when
    // disabled) or keeps the menu's text colour, and whether the sub-menu arrow is
    // centred on a whole pixel row.
    struct MenuItemMarks
    {
        juce::Colour tick;
        bool tickDimsWhenDisabled = false;
        bool textFollowsItemState = false;
        bool arrowOnWholePixel = true;
    };

    // A popup menu item: a separator as a dark line over a light one, else the
    // highlight, the icon or a round tick in a square at the left, the sub-menu arrow
    // at the right, the text in `look`'s menu font and the shortcut after it. The arrow
    // dims on a disabled item.
    void drawMenuItem (juce::LookAndFeel& look, const MenuItemMarks&, juce::Graphics&,
                       const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                       bool isTicked, bool hasSubMenu, const juce::String& text,
                       const juce::String& shortcutKeyText, const juce::Drawable* icon,
                       const juce::Colour* textColour);
}
