#pragma once

#include "PluginHost.h"
#include "RenderSession.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Parameter settings written as the plug-in's own value texts ("Poly 8", "External",
// "0.001"), for any hosted format. JUCE's LV2 host cannot read those texts (it only
// knows each port's numeric range), so the normalised value of every text comes from
// the plug-in's own parsing through its VST3 form; both formats share the
// normalised values.
namespace tvxtest
{
    using Setting = std::pair<const char*, const char*>;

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

            target->setValueNotifyingHost (value);
        }
        return ::testing::AssertionSuccess();
    }
}
