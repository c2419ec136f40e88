#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The instrument's look where its bitmaps do not reach: popup menus of the value
// displays, labels and text fields of the panels, and the mouse cursor over controls.
class Tvx_LookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 background = 0xff2b2929;
    static constexpr juce::uint32 menuText = 0xfff8ee9b;
    static constexpr juce::uint32 cyan = 0xff48f0ef;

    Tvx_LookAndFeel();

    // A pointing hand over buttons, value displays and macro handles; elsewhere (over
    // a knob, say) the parent's cursor.
    juce::MouseCursor getMouseCursorFor (juce::Component&) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                    juce::ResizableWindow&) override;

    // A caret that blinks only while its field has the keyboard.
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    // Whether the cursor over `c` is the pointing hand: buttons, displays and the
    // macro handles.
    static bool wantsPointingHand (juce::Component& c);

    const juce::Colour backgroundColour { background };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_LookAndFeel)
};

// The tooltips of the instrument: a dark box with a 4-pixel grey outline, centred,
// word-wrapped text, kept inside the editor.
class Tvx_TooltipLookAndFeel : public juce::LookAndFeel_V4
{
public:
    Tvx_TooltipLookAndFeel();

    // The six colours the instrument area gives both its tooltip looks.
    void setInstrumentColours();

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // A caret that blinks only while its field has the keyboard.
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    // The value-tip handler's font and tip height, when one is bound; without a
    // handler the tooltip window's own font and a height that fits the text.
    std::function<juce::Font()> tipFont;
    std::function<int()> tipHeight;

private:
    juce::Font getTipFont() const { return tipFont ? tipFont() : juce::Font (15.0f); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_TooltipLookAndFeel)
};
