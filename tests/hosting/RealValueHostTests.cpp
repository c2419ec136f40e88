#include "HostedFormats.h"
#include "PluginHost.h"
#include "RenderSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// An LV2 host speaks to the plug-in in real units over the ranges its data file
// gives; a VST3 host in normalised values and the plug-in's own texts. The same
// settings made either way must show the same values and play the same sound.
namespace
{
struct Setting
{
    const char* identifier;
    const char* text;  // the plug-in's own text
    float real;        // the value in the units an LV2 host shows
    bool listEntry;    // an LV2 host knows it by its label
};

const Setting settings[] = {
    { "FilterFreq", "300", 300.0f, false },
    { "Volume", "-12.0", -12.0f, false },
    { "LFO1Rate", "2.500", 2.5f, false },
    { "ChorusState", "On", 1.0f, true },
    { "ModWheelFilterFreqAmount", "50", 50.0f, false }, // a modal amount in its percent mode
};

std::unique_ptr<juce::AudioPluginInstance> load (const tvxtest::FormatCase& format)
{
    auto loaded = tvxhost::loadPlugin (format.format, format.location, 48000.0, 512);
    EXPECT_NE (loaded.instance, nullptr) << format.name << ": " << loaded.error;
    return std::move (loaded.instance);
}

// An LV2 host's value of a real number: linear over the range the data file gives,
// which its parameter shows as its texts at the ends.
float lv2Normalised (juce::AudioProcessorParameter& p, float real)
{
    const float start = p.getText (0.0f, 64).getFloatValue(), end = p.getText (1.0f, 64).getFloatValue();
    return (real - start) / (end - start);
}

juce::AudioBuffer<float> renderPhrase (juce::AudioProcessor& plugin)
{
    tvxhost::RenderOptions options;
    options.tailSeconds = 0.5;
    return tvxhost::render (plugin, tvxhost::makeDemoPhrase(), options);
}

void runOneBlock (juce::AudioProcessor& plugin)
{
    tvxhost::RenderOptions options;
    options.tailSeconds = 0.001;
    tvxhost::render (plugin, juce::MidiMessageSequence(), options);
}

::testing::AssertionResult sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
        return ::testing::AssertionFailure() << "different lengths";

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return ::testing::AssertionFailure() << "channel " << channel << " differs";

    return ::testing::AssertionSuccess();
}

// What the host shows for each setting: the plug-in's text through VST3, the real
// value (or the list label) through LV2.
void expectShown (juce::AudioProcessor& plugin, tvxhost::Format format, const std::string& how)
{
    for (const auto& s : settings)
    {
        auto* p = tvxhost::findParameter (plugin, s.identifier);
        ASSERT_NE (p, nullptr) << s.identifier;
        const auto shown = p->getText (p->getValue(), 64);

        if (format == tvxhost::Format::vst3 || s.listEntry)
            EXPECT_EQ (shown, s.text) << s.identifier << " set " << how;
        else
            // The host keeps the number it sent, which its linear range may have
            // moved by a rounding step; the plug-in took the value nearest it.
            EXPECT_NEAR (shown.getFloatValue(), s.real, std::abs (s.real) * 1.0e-5f) << s.identifier << " set " << how;
    }
}
}

TEST (RealValueHosting, SettingsByTextAndByRealValueShowAndPlayAlikeInBothFormats)
{
    std::vector<juce::AudioBuffer<float>> renders;
    std::vector<std::string> names;

    for (const auto& format : tvxtest::hostedFormats)
    {
        for (bool byRealValue : { false, true })
        {
            // A VST3 host has no real values: it sets the plug-in's texts.
            if (byRealValue && format.format != tvxhost::Format::lv2)
                continue;

            const std::string how = std::string (format.name) + (byRealValue ? " by real value" : " by text");
            SCOPED_TRACE (how);
            auto plugin = load (format);
            ASSERT_NE (plugin, nullptr);

            for (const auto& s : settings)
            {
                auto* p = tvxhost::findParameter (*plugin, s.identifier);
                ASSERT_NE (p, nullptr) << s.identifier;
                const bool viaLabel = ! byRealValue || s.listEntry;
                p->setValueNotifyingHost (viaLabel ? p->getValueForText (s.text) : lv2Normalised (*p, s.real));
            }

            // The plug-in hands an LV2 host the values it took when it processes.
            runOneBlock (*plugin);
            expectShown (*plugin, format.format, how);

            renders.push_back (renderPhrase (*plugin));
            names.push_back (how);
        }
    }

    ASSERT_EQ (renders.size(), (size_t) 3);
    ASSERT_GT (renders[0].getMagnitude (0, renders[0].getNumSamples()), 0.001f);
    for (size_t i = 1; i < renders.size(); ++i)
        EXPECT_TRUE (sameAudio (renders[0], renders[i])) << names[0] << " against " << names[i];
}

TEST (RealValueHosting, AnLv2SessionSavedWithRealValuesRestoresTheSameSound)
{
    const auto& lv2 = tvxtest::hostedFormats[1];
    ASSERT_EQ (lv2.format, tvxhost::Format::lv2);

    auto source = load (lv2);
    ASSERT_NE (source, nullptr);
    for (const auto& s : settings)
    {
        auto* p = tvxhost::findParameter (*source, s.identifier);
        ASSERT_NE (p, nullptr) << s.identifier;
        p->setValueNotifyingHost (s.listEntry ? p->getValueForText (s.text) : lv2Normalised (*p, s.real));
    }
    runOneBlock (*source);

    juce::MemoryBlock session;
    source->getStateInformation (session);

    auto restored = load (lv2);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (session.getData(), (int) session.getSize());
    runOneBlock (*restored);

    expectShown (*restored, lv2.format, "by a restored session");
    EXPECT_TRUE (sameAudio (renderPhrase (*source), renderPhrase (*restored)));
}
