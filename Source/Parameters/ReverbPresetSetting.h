#pragma once

#include "Resources/ReverbPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The reverb's five built-in presets as parameter settings. The "reverbPreset"
// property of the per-instance settings tree this object listens to chooses one;
// its values go to the seven reverb parameters, which reach the effects as events
// like every other parameter change.
class ReverbPresetSetting : public juce::ValueTree::Listener
{
public:
    static constexpr int numPresets = ReverbPresets::count;

    explicit ReverbPresetSetting (juce::AudioProcessorValueTreeState& parameters);

    // Sets the reverb parameters from preset 0..4; anything else is ignored.
    void applyPreset (int index);
    const juce::ValueTree& getPreset (int index) const noexcept { return presets[(size_t) index]; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    juce::AudioProcessorValueTreeState& parameters;
    std::array<juce::ValueTree, numPresets> presets;
};
