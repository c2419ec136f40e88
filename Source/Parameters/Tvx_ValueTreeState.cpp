#include "Tvx_ValueTreeState.h"

Tvx_ValueTreeState::Tvx_ValueTreeState (juce::AudioProcessor& processor, juce::UndoManager* um,
                                        const juce::Identifier& stateType)
    : juce::AudioProcessorValueTreeState (processor, um, stateType, createParameterLayout (um))
{
}

Tvx_ValueTreeState::~Tvx_ValueTreeState() = default;

juce::AudioProcessorValueTreeState::ParameterLayout Tvx_ValueTreeState::createParameterLayout (juce::UndoManager*)
{
    // The least layout the processor spine needs; the full parameter model replaces it.
    ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "PitchBend", 1 }, "Pitch Bend",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "ModWheelInput", 1 }, "Mod Wheel",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
    return layout;
}

void Tvx_ValueTreeState::initListener (juce::ValueTree* settings)
{
    perInstanceSettings = settings;
}
