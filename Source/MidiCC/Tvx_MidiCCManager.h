#pragma once

#include "VK_Shared_Lib/MidiCC/MidiCCManager.h"

// The product's MIDI-CC manager: the two delay lengths and their tempo-synced
// partners share one controller. Learning or removing one of the four identifiers
// "DelayLengthLeft", "DelayLengthRight", "DelayLengthLeftSync" and
// "DelayLengthRightSync" does the same to its partner, in the same undo step, so a
// controller keeps driving the delay whether its sync is on or off.
class Tvx_MidiCCManager : public varnek::MidiCCManager
{
public:
    static constexpr const char* defaultLearnTarget = "FilterFreq";

    Tvx_MidiCCManager (juce::AudioProcessorValueTreeState& parameters,
                       const juce::String& dataFilePath,
                       const juce::String& defaultParameterId = defaultLearnTarget);

    void assignController (int controller) override;
    void removeMapping (const juce::String& id) override;

    static bool isDelayLengthParameter (const juce::String& id) noexcept;

    // The partner of one of the four delay-length identifiers ("DelayLengthLeft" <->
    // "DelayLengthLeftSync", "DelayLengthRight" <-> "DelayLengthRightSync"); an
    // empty string for any other identifier.
    static juce::String getDelayLengthPartner (const juce::String& id);

protected:
    void removeMappingWithPartner (const juce::String& id);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_MidiCCManager)
};
