/*
 * Parses the built-in presets once at construction, then writes the chosen one into the parameters
 * whenever the tree's reverbPreset property changes.
 */
#include "Parameters/ReverbPresetSetting.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

ReverbPresetSetting::ReverbPresetSetting (juce::AudioProcessorValueTreeState& tree)
    : parameters (tree)
{
    for (int i = 0; i < numPresets; ++i)
        if (const char* text = ReverbPresets::getText (i))
            if (auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (text)))
                presets[(size_t) i] = juce::ValueTree::fromXml (*xml);
}

void ReverbPresetSetting::applyPreset (int index)
{
    if (index < 0 || index >= numPresets)
        return;

    const auto& preset = presets[(size_t) index];
    // A text that was null or did not parse left its slot invalid, so choosing it changes nothing.
    if (! preset.isValid())
        return;

    for (const auto& child : preset)
    {
        auto* parameter = parameters.getParameter (child["id"].toString());
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        // Presets hold real values; they are snapped first, then converted, because the host
        // setter takes 0 to 1.
        const float value = range.snapToLegalValue ((float) (double) child["value"]);
        parameter->setValueNotifyingHost (range.convertTo0to1 (value));
    }
}

void ReverbPresetSetting::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == varnek::IDs::reverbPreset)
        applyPreset ((int) tree[property]);
}
