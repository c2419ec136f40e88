#pragma once

#include "Engine/Tables/LFOTable.h"
#include "Engine/Tables/Wavetable.h"

#include "VK_Shared_Lib/Parameters/AsyncAudioParameterListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

// A whole table drawn as a stack of frames in pseudo-perspective: every third frame
// as a thin line, each shifted right and up from the one before, the later ones more
// opaque. It owns tables of its own and never draws the voice engine's. Following a
// table's position parameter (a page's 3D view) it redraws in white the drawn frame
// whose group holds the position; otherwise (the browser's preview) the drawn frames
// whose groups hold key sources.
class Visualiser : public juce::Component
{
public:
    static constexpr int numFrames = 256, frameSize = 256, frameStep = 3, sampleStep = 2;

    Visualiser();

    // Loads a table state into the preview table of that kind and draws it.
    void showTable (bool lfo, const juce::ValueTree& state);
    // Reads a table file; a path without the wavetable extension is an LFO table. A
    // file that does not read, or that the table refuses, leaves an empty stack.
    void showFile (const juce::String& path);

    void setBackgroundColour (juce::Colour);

    // Follows the parameter from now on (its value at once): the highlight moves with
    // it, from whatever thread it changes.
    void attachTablePositionParameter (juce::RangedAudioParameter* parameter);
    int getCurrentPosition() const noexcept { return currentPosition; }
    bool isLfoMode() const noexcept { return lfoMode; }

    // How many times the stack was drawn into the cached image (once per load or
    // resize; painting only copies it).
    int getRenderCount() const noexcept { return renderCount; }
    // Where drawn frame f (0, 3, .., 255) sits.
    juce::Rectangle<float> getFrameArea (int frame) const { return frameArea (frame / frameStep); }
    const std::array<float, frameSize>& getFrame (int frame) const { return frames[(size_t) juce::jlimit (0, numFrames - 1, frame)]; }

    const std::vector<int>& getKeyPositions() const noexcept { return keyPositions; }
    // The drawn frames (0, 3, .., 255) redrawn in white.
    std::vector<int> getHighlightedFrames() const;

    void paint (juce::Graphics&) override;
    void resized() override;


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
    std::unique_ptr<varnek::AsyncAudioParameterListener> positionListener;
    int currentPosition = -1;
    int renderCount = 0;
    juce::Image image;
    float frameWidth = 0, frameHeight = 0, startX = 20, startY = 0, shiftX = 0, shiftY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Visualiser)
};
