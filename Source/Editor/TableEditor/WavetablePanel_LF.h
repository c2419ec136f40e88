#pragma once

#include "VK_Shared_Lib/GUI/GlobalLookAndFeel.h"

// The table editor's look, inherited by everything inside it. Its horizontal linear
// slider is the frame timeline's position slider: a bar with a pointer from a
// 256-frame strip; other sliders keep the kit's drawing or draw nothing.
class WavetablePanel_LF : public varnek::gui::GlobalLookAndFeel
{
public:
    WavetablePanel_LF();

    static constexpr int thumbRadius = 30;
    static constexpr int pointerFrames = 256;

    int getSliderThumbRadius (juce::Slider&) override { return thumbRadius; }
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    // The pointer strip, given by the editor when it has been decoded.
    static constexpr const char* pointerStripPath = "Wavetable-3D/screen/position-pointer-fluid-blue.png";
    void setPointerStrip (juce::Image strip) { positionPointer = std::move (strip); }

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    // The pointer frame the slider's proportion shows.
    static int pointerFrameFor (double proportion) { return juce::jlimit (0, pointerFrames - 1, (int) (proportion * 255.0)); }

private:
    juce::Image positionBar, positionPointer;
};
