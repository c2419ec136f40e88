#pragma once

#include "TableEditorWidgets.h"

#include "Engine/Tables/Wavetable.h"

#include <array>

// A container that hands one mouse gesture across its children: an overlay on top
// catches everything, and the child under the pointer gets the events in its own
// coordinates. Dragging into another child ends the gesture on the old one and
// starts it on the new one, so a sweep sets every child it crosses; with Shift held
// the gesture stays with the first.
class DragDistributionContainer : public juce::Component
{
public:
    DragDistributionContainer();
    ~DragDistributionContainer() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

protected:
    juce::Component* targetAt (juce::Point<float> p) const;

    juce::Component overlay;
    juce::Component::SafePointer<juce::Component> current;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragDistributionContainer)
};

// One harmonic fader, 0..1 over 100 dB of magnitude, drawn from a film strip.
class HarmonicSlider : public juce::Slider
{
public:
    HarmonicSlider();
    int harmonic = -1;
};

class HarmonicSliderLF : public juce::LookAndFeel_V4
{
public:
    static constexpr int frames = 127;
    static constexpr const char* bluePath = "Wavetable-3D/screen/harmonic-fader-blue.png";
    static constexpr const char* greyedPath = "Wavetable-3D/screen/harmonic-fader-greyed-out.png";

    // The strip covers the whole fader, so its whole height is the travel.
    int getSliderThumbRadius (juce::Slider&) override { return 0; }

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    // The strips, given by the panel when they have been decoded.
    juce::Image blue, greyed;
};

// The first 48 harmonics of a wavetable page's current frame as faders. A fader
// rewrites its harmonic of the key frame there (magnitude 256 x 10^(5v - 5), 0 at
// v = 0, always at phase 3 pi / 2), resynthesises the key and rebuilds the table,
// so the oscillator plays the change while the fader moves. Off key frames the
// faders are disabled and greyed, and an edit changes nothing. A change message
// follows every edit.
class HarmonicSliderPanel : public DragDistributionContainer,
                            public juce::ChangeBroadcaster
{
public:
    static constexpr int numHarmonics = 48;
    static constexpr float editPhase = 4.712389f;
    static constexpr juce::uint32 thumbColour = 0xfff8ee9b, greyedThumbColour = 0xff555555;

    explicit HarmonicSliderPanel (juce::AudioProcessorValueTreeState* parameters);
    ~HarmonicSliderPanel() override;

    void setTable (Wavetable* t) noexcept { table = t; }
    // Shows frame n: its built spectrum, greyed when no key sits there.
    void setFrame (int n);
    // 512 floats, interleaved (re, im) bins as a WaveSource holds them.
    void loadSpectrum (const float* spectrum);

    // Magnitude <-> fader value.
    static float valueToMagnitude (double value);
    static double magnitudeToValue (float magnitude);

    HarmonicSlider& getFader (int harmonic) { return faders[(size_t) harmonic]; }
    bool isGreyed() const noexcept { return greyed; }
    const std::array<float, WaveSource::blockLength>& getSpectrum() const noexcept { return spectrum; }

    void resized() override;

private:
    void faderChanged (int harmonic);
    WaveSource* keyAtCurrentFrame() const;

    Wavetable* table = nullptr;
    std::array<float, WaveSource::blockLength> spectrum {};
    int currentFrame = 0;
    HarmonicSliderLF lf;
    std::array<HarmonicSlider, numHarmonics + 1> faders;
    bool greyed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HarmonicSliderPanel)
};
