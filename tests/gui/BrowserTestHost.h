#pragma once

#include "StandInProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What the browser's panels need around them in a test: a processor with a parameter
// tree for the patches they load, and a window in the browser's dark grey.
namespace tvxtest::gui
{
    struct OneParameterTree
    {
        tvxtest::StandInProcessor processor;
        juce::AudioProcessorValueTreeState parameters { processor, nullptr, "parameter_data",
                                                        { std::make_unique<juce::AudioParameterFloat> (
                                                            juce::ParameterID ("Gain", 1), "Gain",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f) } };
    };

    struct DarkWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2b2b)); }
    };
}
