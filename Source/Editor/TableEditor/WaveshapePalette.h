#pragma once

#include "TableEditorWidgets.h"

#include "Engine/Tables/WaveSource.h"

#include <array>
#include <atomic>

// The column of eleven brush shapes a press in a key frame stamps, and the shape
// itself as a run of samples. A click picks the cell under it; a click in a gap
// between cells picks nothing, and dragging never changes the choice.
class WaveshapePalette : public Tvx_Switch_Non_CC
{
public:
    enum Shape { sine, square, triangle, noise, rampUp, rampDown,
                 quarterRiseFast, quarterFallSlow, quarterFallFast, quarterRiseSlow, flat, numShapes };

    WaveshapePalette();

    // The first n samples (1..256) of the selected shape; null for a shape outside
    // the table. The buffer is overwritten by the next call.
    const float* generate (int n);

    int getSelectedShape() const noexcept { return selected; }
    void selectShape (int shape) { setValue (shape, juce::sendNotificationAsync); }
    const std::array<juce::Rectangle<int>, numShapes>& getCells() const noexcept { return cells; }

    void valueChanged() override { selected = juce::jlimit (0, numShapes - 1, (int) getValue()); }
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void resized() override;

private:
    int selected = 0;
    juce::Random random;
    std::array<float, 256> buffer {};
    std::array<juce::Rectangle<int>, numShapes> cells;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveshapePalette)
};

// The view of one key frame of an oscillator table: its cycle as a filled outline.
// The page listens to its mouse and does the stamping. Drawing rescales what it
// draws into -1..1 when the key leaves that range; the key itself is never written
// here (its samples follow its spectrum, and that is what plays and is saved).
class WaveSourceEditor : public juce::Component
{
public:
    // `stale` is raised by the page while the table's keys are being replaced
    // elsewhere: the editor then draws nothing until it is rebuilt.
    WaveSourceEditor (std::shared_ptr<WaveSource> source, const std::atomic<bool>& stale);

    WaveSource& getSource() const noexcept { return source; }

    // The 256 drawn levels, 0 at the top and 1 at the bottom of the area.
    static std::array<float, 256> levels (const float* samples);

    void paint (juce::Graphics&) override;

private:
    // Shared with the table, so a key the table replaced stays valid until the page
    // rebuilds its editors.
    std::shared_ptr<WaveSource> sharedSource;
    WaveSource& source;
    const std::atomic<bool>& stale;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveSourceEditor)
};
