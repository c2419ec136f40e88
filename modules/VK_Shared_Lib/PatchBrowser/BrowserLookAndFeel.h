#pragma once

#include "VK_Shared_Lib/GUI/GlobalLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnek::lyx
{
    class LookAndFeel;

    // The mix-in every browser widget carries first: the shared look-and-feel it asks
    // for colours, fonts and drawing, and a way to hand that object down a tree.
    class GUI_Base
    {
    public:
        virtual ~GUI_Base() = default;

        // Re-applies what the widget takes from the look-and-feel (fonts, row heights).
        virtual void refresh() {}

        // Gives every GUI_Base child of parent (and, recursively, theirs) this object's
        // look-and-feel and refreshes it. A child that is not a GUI_Base is skipped with
        // everything below it: its owner sets the look-and-feel of what it holds.
        void propagateLookAndFeel (juce::Component& parent);

        LookAndFeel* lookAndFeel = nullptr;
        juce::Component* rootComponent = nullptr;
    };

    // The browser's look: an orange accent on dark greys, "Sintony" for text and
    // "Oswald" for titles, every height times one font scale the user chooses.
    class LookAndFeel : public varnek::gui::GlobalLookAndFeel
    {
    public:
        LookAndFeel();

        float textIndentProportion = 0.015f;
        // Written by the owner when the user's font size changes; widgets pick it up
        // when their refresh runs again.
        float fontScale = 1.0f;
        juce::Colour panelColour { 0xff383838 };
        juce::Colour lightColour { 0xffe3e3e3 };

        // The two family names resolve to the bundled faces here, whatever the
        // process default look-and-feel is.
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

        void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                            int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
        std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
        void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        juce::Colour getMenuTickColour() const override { return getAccentColour(); }
        bool menuTextFollowsItemState() const override { return true; }
        juce::Font getPopupMenuFont() override;
        juce::Font getLabelFont (juce::Label&) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

        virtual void applyColourScheme();
        virtual juce::Colour getAccentColour() const;
        virtual juce::Colour getBackgroundColour() const;
        virtual juce::Colour getPanelColour() const;
        virtual juce::Colour getLightColour() const;
        virtual juce::Colour getTextColour() const;
        virtual juce::Colour getOffWhiteColour() const;
        virtual juce::Font getTextFont() const;
        virtual juce::Font getBoldTextFont() const;
        virtual juce::Font getTitleFont() const;
        // `font`, made smaller where needed so that `text` fits width x height on one
        // line: a larger font scale grows a text only as far as its place holds it.
        static juce::Font fitFont (juce::Font font, const juce::String& text, float width, float height);
        virtual float getRowHeight() const;
        virtual float getTextHeight() const;
        virtual float getTitleHeight() const;
        virtual float getCornerSize() const;
        virtual void drawTextButtonBackground (juce::Graphics&, juce::Button&, bool isHighlighted, bool isDown);
        virtual float getLabelMargin() const;
        virtual void drawInfoLabel (juce::Graphics&, juce::Label&, float barWidth, bool multiLine, bool barOnly);
        // The font an info label's text is drawn in: the text font, on one line no
        // taller than the label's bar. Measuring a label's text takes this font.
        juce::Font getInfoLabelFont (const juce::Label&, bool multiLine) const;
        virtual void drawListRow (int rowNumber, juce::Graphics&, int width, int height, juce::String text,
                                  bool isSelected, bool showMarker);
        virtual void drawProgramChangeRow (int rowNumber, juce::Graphics&, int width, int height, juce::String primaryText,
                                           juce::String secondaryText, bool isSelected);
        virtual void drawDropHighlight (juce::Graphics&, bool isActive, juce::Rectangle<int> area);
        virtual void drawPatchRow (int rowNumber, juce::Graphics&, int width, int height, int textWidth, juce::String text,
                                   bool isSelected);
        virtual void drawPatchRowText (juce::Graphics&, int width, int height, bool showText, bool isSelected, juce::String text);
        virtual void drawDirectoryRow (int rowNumber, juce::Graphics&, int width, int height, juce::String text,
                                       bool isSelected, bool isFlagged);
        virtual void drawTextBar (juce::Graphics&, juce::TextEditor&, juce::Rectangle<int> area, bool showPlaceholder,
                                  juce::String placeholder, int maxLength);

        // The text an info label shows on one line of width w: the whole text when it
        // fits, else its start followed by "...". The average character width counts
        // as at least one pixel (it is 0 for tiny fonts), and the cut never keeps fewer
        // than 0 characters.
        static juce::String cutToWidth (const juce::String& text, int textWidth, int w);
        // The text whole when it fits width in font, else its longest start that
        // fits followed by "...".
        static juce::String shortenToWidth (const juce::String& text, const juce::Font& font, float width);

    private:
        juce::Font withScaledHeight (const char* typefaceName, float height, int styleFlags) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
    };
}
