#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace varnek::gui
{
    // An icon button made from SVG text whose black is recoloured: one drawing in
    // three colours (normal, under the mouse, pressed or on), or two drawings, one for
    // on and one for off.
    class DrawableButton : public juce::DrawableButton
    {
    public:
        DrawableButton (const char* svgText, juce::Colour onColour, juce::Colour overColour, juce::Colour offColour);
        DrawableButton (const char* onSvgText, juce::Colour onColour, const char* offSvgText, juce::Colour offColour);
        ~DrawableButton() override;

        void setColours (juce::Colour onColour, juce::Colour overColour, juce::Colour offColour);

        // Hands the drawings to the framework: a toggle that flips on click shows off
        // and on; any other button off, over and on (pressed). Making a button a toggle
        // later keeps this choice until the next call.
        virtual void updateImages();

        juce::Colour getOnColour() const noexcept { return onColour; }
        juce::Colour getOverColour() const noexcept { return overColour; }
        juce::Colour getOffColour() const noexcept { return offColour; }

    private:
        static std::unique_ptr<juce::Drawable> parse (const char* svgText, juce::Colour colour);

        std::unique_ptr<juce::Drawable> onDrawable;
        juce::Colour onColour { 0xff000000 };
        std::unique_ptr<juce::Drawable> overDrawable;
        juce::Colour overColour { 0xff000000 };
        std::unique_ptr<juce::Drawable> offDrawable;
        juce::Colour offColour { 0xff000000 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawableButton)
    };
}
