/*
 * Parses SVG text into one drawing per button state, recolours each from black, and passes them to
 * the framework's button. The button copies what it is given, so a colour change has to edit the
 * drawings here first and then hand them over again.
 */
#include "DrawableButton.h"

namespace varnek::gui
{
    std::unique_ptr<juce::Drawable> DrawableButton::parse (const char* svgText, juce::Colour colour)
    {
        auto drawable = svgText != nullptr ? juce::Drawable::createFromImageData (svgText, std::strlen (svgText)) : nullptr;
        // Only exact black is replaced; other colours in the SVG stay.
        if (drawable != nullptr)
            drawable->replaceColour (juce::Colours::black, colour);
        return drawable;
    }

    DrawableButton::DrawableButton (const char* svgText, juce::Colour on, juce::Colour over, juce::Colour off)
        : juce::DrawableButton ("button", juce::DrawableButton::ImageFitted),
          onDrawable (parse (svgText, on)), onColour (on),
          overDrawable (parse (svgText, over)), overColour (over),
          offDrawable (parse (svgText, off)), offColour (off)
    {
        updateImages();
    }

    DrawableButton::DrawableButton (const char* onSvgText, juce::Colour on, const char* offSvgText, juce::Colour off)
        : juce::DrawableButton ("button", juce::DrawableButton::ImageFitted),
          onDrawable (parse (onSvgText, on)), onColour (on),
          offDrawable (parse (offSvgText, off)), offColour (off)
    {
        updateImages();
    }

    DrawableButton::~DrawableButton() = default;

    void DrawableButton::setColours (juce::Colour on, juce::Colour over, juce::Colour off)
    {
        // Each drawing is searched for the colour it was last given, so the stored colours may be
        // overwritten only after all three replacements. The two-drawing button has no over
        // drawing and skips that one.
        if (onDrawable != nullptr)
            onDrawable->replaceColour (onColour, on);
        if (overDrawable != nullptr)
            overDrawable->replaceColour (overColour, over);
        if (offDrawable != nullptr)
            offDrawable->replaceColour (offColour, off);

        onColour = on;
        overColour = over;
        offColour = off;
        updateImages();
    }

    void DrawableButton::updateImages()
    {
        if (getClickingTogglesState())
            setImages (offDrawable.get(), nullptr, nullptr, nullptr, onDrawable.get());
        else
            setImages (offDrawable.get(), overDrawable.get(), onDrawable.get(), nullptr, onDrawable.get());
    }
}
