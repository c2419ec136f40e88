#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnek::gui
{
    // The kit's panel colour, the orange accent and the light text colour.
    namespace KitColours
    {
        constexpr juce::uint32 panel = 0xff1f201f;
        constexpr juce::uint32 windowBackground = 0xff2b2929;
        constexpr juce::uint32 accent = 0xfffe5000;
        constexpr juce::uint32 lightText = 0xffe8e2d8;
        constexpr juce::uint32 text = 0xffffffff;
    }

    // The base of the kit's look-and-feels: dark panels, an orange accent, "Oswald"
    // for buttons and labels and "Sintony" for menus and messages, and the drawing
    // of the kit's alerts.
    class GlobalLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        GlobalLookAndFeel();

        juce::Colour baseColour { KitColours::windowBackground };

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

        // A caret that blinks only while its field has the keyboard.
        juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;
        juce::Font getPopupMenuFont() override;
        // What differs between the looks' menu items: the tick's colour, and whether
        // the text follows the item's state (the highlighted text colour, dimmed when
        // disabled) or keeps the menu's text colour.
        virtual juce::Colour getMenuTickColour() const;
        virtual bool menuTextFollowsItemState() const { return false; }

        juce::Font getComboBoxFont (juce::ComboBox&) override;
        juce::Font getLabelFont (juce::Label&) override;

        void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;

        void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                              const juce::String& textToShow) override;

        // An alert box: the panel colour, the logo at the top left, a 2-pixel orange
        // outline, the title and the message. An empty title or message area (width or
        // height below 1) takes the default area.
        virtual void drawAlert (juce::Graphics&, juce::Rectangle<int> bounds, juce::String title, juce::String message,
                                juce::Rectangle<int> titleArea, juce::Rectangle<int> messageArea);
        // Leaves room for a text box under a shorter message.
        virtual void drawAlertWithTextbox (juce::Graphics&, juce::Rectangle<int> bounds, juce::String title, juce::String message);
        virtual void drawAlertWithLargeTitle (juce::Graphics&, juce::Rectangle<int> bounds, juce::String title, juce::String message);

        // Text wrapped inside an area and never beyond it: words wider than the area
        // broken between characters, the font made smaller (to half) until it fits,
        // and "..." where it still does not.
        static void drawTextInside (juce::Graphics&, const juce::String& text, juce::Font font, juce::Rectangle<int> area);
        static juce::String breakLongWords (const juce::String& text, const juce::Font& font, float width);

        // The logo drawn in alerts: the data archive's entry at this path. Without the
        // archive or the entry, alerts show no logo.
        static constexpr const char* logoArchivePath = "Logos/VK-logo-white-orange-dot.png";
        virtual juce::Image getLogoImage();

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalLookAndFeel)
    };

    // The look of the header and footer bars: light grey on dark, outlined buttons on
    // hover, and rotary sliders drawn as numbers with up and down arrows.
    class HeaderComponent_LookAndFeel : public GlobalLookAndFeel
    {
    public:
        HeaderComponent_LookAndFeel();

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        juce::Font getLabelFont (juce::Label&) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderComponent_LookAndFeel)
    };
}
