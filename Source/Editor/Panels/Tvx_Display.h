#pragma once

#include "VK_Shared_Lib/GUI/Displays.h"
#include "VK_Shared_Lib/GUI/MidiMappable.h"
#include "VK_Shared_Lib/GUI/ParameterAttachments.h"
#include "VK_Shared_Lib/Parameters/AsyncAudioParameterListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The value of a choice parameter as one frame of a vertical strip (lowest value on
// top). A left click steps to the next value and wraps from the last to the first; a
// right click, or a left click in the top-right corner, opens the value texts with the
// current one ticked. Without a strip the value text is drawn in a dark box with carets
// for the directions it can still go. Message thread only.
class Tvx_Display : public varnek::gui::PopupDisplay,
                    public varnek::gui::MidiMappable_GUI_Base
{
public:
    Tvx_Display (juce::Image strip, juce::String parameterId, juce::AudioProcessorValueTreeState& state);
    // Bound to nothing: values 0 .. positions - 1 of a strip of that many frames, no
    // menu until the owner fills one.
    Tvx_Display (juce::Image strip, int positions);
    ~Tvx_Display() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Rebuilds the menu: one item per value text, id = value + 1, the current one ticked.
    virtual void initialiseMenu();

    // The strip frame the current value shows.
    int getFrameIndex() const;
    juce::Rectangle<int> getHotArea() const noexcept { return hotArea; }
    int getNumPositions() const noexcept { return numPositions; }
    bool hasMenuItems() const;

    // The chosen menu item: 0 dismissed, else the value + 1, as its own undo step.
    void menuItemChosen (int result);

    static constexpr juce::uint32 boxColour = 0xff2b2929, textColour = 0xfff8ee9b;

protected:
    juce::String valueText() const;

    juce::Rectangle<int> hotArea;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    juce::UndoManager* undoManager = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<varnek::gui::SliderAttachment> attachment;
    varnek::AsyncAudioParameterListener parameterListener;
    juce::Image strip;
    juce::NormalisableRange<float> range;
    int numPositions = 1;
    int frameWidth = 0, frameHeight = 0;
    // A press outside the menu's reach: its half decides the step on release.
    bool pressedLowerHalf = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Display)
};
