#pragma once

#include "HarmonicSliderPanel.h"
#include "TableComponentBase.h"
#include "../Tvx_Knob.h"
#include "WaveshapePalette.h"

#include "Engine/Tables/Wavetable.h"
#include "VK_Shared_Lib/GUI/ParameterAttachments.h"

#include <atomic>
#include <memory>

// A two-position switch whose upper half is position 0 and lower half position 1.
class MorphModeSwitch : public Tvx_Switch_Non_CC
{
public:
    MorphModeSwitch();
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
};

// The oscillator table page: on a key frame the musician stamps palette shapes
// into the key cell by cell, redraws its first 48 harmonics, adds and removes key
// frames on the timeline, switches the morph mode and drops WAV files onto it. The
// table is the voice engine's own, so every change sounds at once.
class WavetableComponent : public TableComponentBase,
                           public juce::FileDragAndDropTarget,
                           public Wavetable::Listener,
                           private juce::AsyncUpdater
{
public:
    explicit WavetableComponent (juce::AudioProcessorValueTreeState* parameters);
    ~WavetableComponent() override;

    void setTable (TableBase* table) override;
    void setFramePosition (float position) override;
    void updateFrameEditors() override;
    void clearFrameEditors() override;

    // Removes the key at a frame (nothing when none sits there) and rebuilds.
    void removeKeyFrame (int frame);
    // Adds a key at a frame from the built frame there (nothing when one sits
    // there) and makes it the current frame.
    void addKeyFrame (int frame);

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Wavetable::Listener: both land here, on the message thread.
    void tableReplaced() override { tableChangedFromAnyThread(); }
    void keySourceRemoved() override { tableChangedFromAnyThread(); }
    void tableChanged();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Stamps the palette's shape into the key the editor shows, at the brush cell.
    void stampShape (WaveSourceEditor&);

    // The key-frame editor shown, or null.
    WaveSourceEditor* getShownEditor() const;
    const juce::OwnedArray<WaveSourceEditor>& getFrameEditors() const noexcept { return frameEditors; }
    const juce::Path& getOutline() { if (outlineDirty) rebuildFrameOutline(); return outline; }
    Wavetable* getWavetable() const noexcept { return wavetable; }
    // The position, LFO-amount and mix knobs (0, 1, 3) and the LFO source switch (2).
    juce::Slider* getControl (int index) const { return index >= 0 && index < 4 ? controls[(size_t) index].get() : nullptr; }
    juce::String getControlParameterId (int index) const { return index >= 0 && index < 4 ? controlIds[(size_t) index] : juce::String(); }
    // The import's message after a refused drop (shown on the page), else empty.
    juce::String getDropMessage() const { return dropMessage.isVisible() ? dropMessage.getText() : juce::String(); }

    HarmonicSliderPanel harmonics;
    WaveshapePalette palette;
    MorphModeSwitch morphSwitch;

private:
    void tableChangedFromAnyThread();
    void handleAsyncUpdate() override { tableChanged(); }
    void createPageControls();
    void setView (int newView);
    void showEditorsForCurrentFrame();
    void rebuildFrameOutline();

    Wavetable* wavetable = nullptr;
    juce::OwnedArray<WaveSourceEditor> frameEditors;
    std::array<std::unique_ptr<juce::Slider>, 4> controls;
    std::array<juce::String, 4> controlIds;
    std::atomic<bool> keysStale { false };
    juce::Label dropMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavetableComponent)
};
