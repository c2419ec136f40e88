/*
 * Gives the table editor its colours and draws its position slider and button captions. The bar
 * picture is loaded at construction, while the pointer strip arrives later through
 * setPointerStrip, so a slider painted before that shows the bar alone.
 */
#include "WavetablePanel_LF.h"

#include "TableEditorWidgets.h"

namespace
{
    const juce::Colour textOn { 0xff48f0ef }, textOff { 0xfff8ee9b };
}

WavetablePanel_LF::WavetablePanel_LF()
    : positionBar (TableEditorLayout::getImage ("Wavetable-3D/screen/wavetable-position-bar.png"))
{
    setColour (juce::TextButton::textColourOnId, textOn);
    setColour (juce::TextButton::textColourOffId, textOff);
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00ffffff));
    setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00000000));
}

void WavetablePanel_LF::drawLinearSlider (juce::Graphics& g, int x, int, int width, int, float, float, float,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
        return;

    // The bar keeps its own height but is stretched to overhang the track by 7 pixels at each end:
    // x 30 and width 400 give a bar from 23 to 437.
    if (positionBar.isValid())
        g.drawImage (positionBar, x - 7, 0, width + 14, positionBar.getHeight(), 0, 0, positionBar.getWidth(),
                     positionBar.getHeight());

    if (positionPointer.isValid())
    {
        const int frameHeight = positionPointer.getHeight() / pointerFrames;
        // The frame follows the slider's value, not the pixel position passed in: a proportion of
        // 0.5 gives 127.5, cut to frame 127.
        const int frame = pointerFrameFor (slider.valueToProportionOfLength (slider.getValue()));
        // The target spot is the same for every value, so all pointer movement comes from the
        // strip's frames.
        g.drawImage (positionPointer, 0, 15, positionPointer.getWidth(), frameHeight, 0, frame * frameHeight,
                     positionPointer.getWidth(), frameHeight);
    }
}

juce::Font WavetablePanel_LF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (0.4f * (float) buttonHeight);
}

void WavetablePanel_LF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Takes the constants directly, so a text colour set on a single button has no effect here.
    auto colour = button.getToggleState() ? textOn : textOff;
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (2), juce::Justification::centred, 1);
}
