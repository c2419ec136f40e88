#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's parameter tree (state type "parameter_data").
class Tvx_ValueTreeState : public juce::AudioProcessorValueTreeState
{
public:
    Tvx_ValueTreeState (juce::AudioProcessor& processor, juce::UndoManager* undoManager,
                        const juce::Identifier& stateType);
    ~Tvx_ValueTreeState() override;

    static ParameterLayout createParameterLayout (juce::UndoManager* undoManager);

    // Follows the lock flags of the given "PerInstanceSettings" tree.
    void initListener (juce::ValueTree* perInstanceSettings);

private:
    juce::ValueTree* perInstanceSettings = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_ValueTreeState)
};
