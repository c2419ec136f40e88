#include "PluginEditor.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include "PluginProcessor.h"

Tarnovex3AudioProcessorEditor::Tarnovex3AudioProcessorEditor (Tarnovex3AudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    const auto settings = processor.getUserSettings();
    int width = settings != nullptr ? (int) settings->getProperty (varnek::IDs::pluginWidth, -1) : -1;
    int height = settings != nullptr ? (int) settings->getProperty (varnek::IDs::pluginHeight, -1) : -1;

    if (width <= 0 || height <= 0)
    {
        width = juce::roundToInt (designWidth * defaultScale);
        height = juce::roundToInt (designHeight * defaultScale);
    }

    setSize (width, height);
}

Tarnovex3AudioProcessorEditor::~Tarnovex3AudioProcessorEditor() = default;

void Tarnovex3AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d2127));
    g.setColour (juce::Colour (0xffd8dde6));
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.drawText ("Tarnovex3", getLocalBounds().removeFromTop (80), juce::Justification::centred);
}

void Tarnovex3AudioProcessorEditor::resized()
{
}
