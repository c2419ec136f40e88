#pragma once

#include "PluginHost.h"
#include "RenderSession.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Parameter settings written as the plug-in's own value texts ("Poly 8", "External",
// "0.001"), for any hosted format. JUCE's LV2 host knows only each port's range in
// real units and the labels of the lists, so every text is first read by the
// plug-in's own parsing through its VST3 form: a VST3 target takes that normalised
// value, an LV2 target the real value or label the plug-in then shows.
namespace tvxtest
{
    using Setting = std::pair<const char*, const char*>;

    inline bool isLv2 (juce::AudioProcessor& plugin)
    {
        auto* instance = dynamic_cast<juce::AudioPluginInstance*> (&plugin);
        return instance != nullptr && instance->getPluginDescription().pluginFormatName == "LV2";
    }

    // The LV2 host's value for what the plug-in shows at `normalised`: the ends of a
    // range are its ends; a list entry is its label; a mix "left/right" is its right
    // value; anything else is the number shown.
    inline float lv2Value (juce::AudioProcessorParameter& target, float normalised, const juce::String& shown)
    {
        if (normalised <= 0.0f || normalised >= 1.0f)
            return normalised;

        if (! target.getAllValueStrings().isEmpty())
            return target.getValueForText (shown);

        return target.getValueForText (shown.containsChar ('/') ? shown.fromFirstOccurrenceOf ("/", false, false).trim()
                                                                : shown);
    }

    // The value a host keeps for the plug-in's position `normalised` of a parameter:
    // the position itself for VST3, for LV2 its linear place in the real range.
    inline float hostValueOf (juce::AudioProcessor& plugin, const char* id, float normalised)
    {
        if (! isLv2 (plugin))
            return normalised;

        auto reference = tvxhost::loadPlugin (tvxhost::Format::vst3, TVX_DEFAULT_VST3, 48000.0, 512);
        auto* parser = reference.instance != nullptr ? tvxhost::findParameter (*reference.instance, id) : nullptr;
        auto* target = tvxhost::findParameter (plugin, id);
        if (parser == nullptr || target == nullptr)
            return -1.0f;

        return lv2Value (*target, normalised, parser->getText (normalised, 256));
    }

    inline ::testing::AssertionResult applySettings (juce::AudioProcessor& plugin, const std::vector<Setting>& settings)
    {
        auto reference = tvxhost::loadPlugin (tvxhost::Format::vst3, TVX_DEFAULT_VST3, 48000.0, 512);
        if (reference.instance == nullptr)
            return ::testing::AssertionFailure() << "no reference instance: " << reference.error;

        for (const auto& [id, text] : settings)
        {
            auto* parser = tvxhost::findParameter (*reference.instance, id);
            auto* target = tvxhost::findParameter (plugin, id);
            if (parser == nullptr || target == nullptr)
                return ::testing::AssertionFailure() << "no parameter " << id;

            // A name the parameter does not know (a list entry, a switch state) would
            // quietly select something else; numbers are taken as they are.
            const float value = parser->getValueForText (text);
            const auto shown = parser->getText (value, 256);
            if (! juce::String (text).containsOnly ("0123456789.-") && shown != juce::String (text))
                return ::testing::AssertionFailure() << id << " reads \"" << text << "\" as \"" << shown << "\"";

            target->setValueNotifyingHost (isLv2 (plugin) ? lv2Value (*target, value, shown) : value);
        }
        return ::testing::AssertionSuccess();
    }
}
