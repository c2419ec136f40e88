#pragma once

#include "Engine/Tables/LFOTable.h"
#include "Engine/Tables/Wavetable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

// A whole table drawn as a stack of frames in pseudo-perspective: every third frame
// as a thin line, each shifted right and up from the one before, the later ones more
// opaque. It owns tables of its own and never draws the voice engine's. This is the
// browser's preview: the frames that hold key sources are redrawn in white.
class Visualiser : public juce::Component
{
public:
    Visualiser();

    // Loads a table state into the preview table of that kind and draws it.
    void showTable (bool lfo, const juce::ValueTree& state);
    // Reads a table file; a path without the wavetable extension is an LFO table. A
    // file that does not read leaves an empty stack.
    void showFile (const juce::String& path);

    void setBackgroundColour (juce::Colour);

    const std::vector<int>& getKeyPositions() const noexcept { return keyPositions; }
    // The drawn frames (0, 3, .., 255) redrawn in white.
    std::vector<int> getHighlightedFrames() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int numFrames = 256, frameSize = 256, frameStep = 3, sampleStep = 2;

private:
    void loadTable (TableBase& table, const juce::ValueTree& state);
    void clearFrames();
    void render();
    void drawFrame (juce::Graphics&, int frame, juce::Rectangle<float> area) const;
    juce::Rectangle<float> frameArea (int drawnIndex) const;

    Wavetable previewWavetable;
    LFOTable previewLfoTable;
    std::vector<std::array<float, frameSize>> frames;
    std::vector<int> keyPositions;
    bool lfoMode = false;
    juce::Colour backgroundColour { 0xff2b2b2b };
    juce::Image image;
    float frameWidth = 0, frameHeight = 0, startX = 20, startY = 0, shiftX = 0, shiftY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Visualiser)
};
