/*
 * Checks the reverb presets from two sides: the stored trees must hold the expected ids and
 * values, and applying one must move the matching parameters of a live parameter tree. A small
 * processor supplies the seven reverb parameters, and a rig ties a preset object to its tree. The
 * first test calls the presets directly; the second reaches them through property changes on a
 * settings tree that the preset object listens to.
 */
#include "Parameters/ReverbPresetSetting.h"
#include "Resources/ReverbPresets.h"
#include "StandInProcessor.h"
#include "../Effects/ReverbPresetValues.h"

#include <gtest/gtest.h>

// The reverb's built-in presets, which write the reverb's parameters in the product's
// tree (the effects' own tests in TarnovexEngineTests play their values).
namespace
{
    const auto& reverbIds = reverb_test::presetIds;
    using reverb_test::presetValues;

    // A processor that only carries the reverb's parameters, so the presets have a
    // tree to write to.
    class ReverbParameterHost : public tvxtest::StandInProcessor
    {
    public:
        // The tree registers its parameters with this processor while it is being built. No undo
        // manager is passed, so preset writes leave no history here.
        ReverbParameterHost() : tree (*this, nullptr, "parameter_data", createLayout()) {}

        static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
        {
            juce::AudioProcessorValueTreeState::ParameterLayout layout;
            auto add = [&layout] (const char* id, float lo, float hi, float def)
            {
                // The id doubles as the display name. The range is linear, so ReverbDamping at
                // -0.48 is held as (-0.48 + 1) / 2 = 0.26.
                layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id,
                                                                        juce::NormalisableRange<float> (lo, hi), def));
            };
            add ("ReverbSize", 0.0f, 2.0f, 0.5f);
            add ("ReverbPredelay", 0.0f, 1.0f, 0.0f);
            add ("ReverbModFreq", 0.05f, 5.0f, 1.0f);
            add ("ReverbModDepth", 0.0f, 1.0f, 0.2f);
            add ("ReverbDamping", -1.0f, 1.0f, 0.0f);
            add ("ReverbDecay", 0.0f, 1.0f, 0.5f);
            add ("ReverbMix", 0.0f, 1.0f, 0.3f);
            return layout;
        }

        const juce::String getName() const override { return "ReverbParameterHost"; }

        juce::AudioProcessorValueTreeState tree;
    };

    struct PresetRig
    {
        ReverbParameterHost host;
        // Built from host.tree, so it has to stay declared after host; it is then also destroyed
        // before the tree it refers to.
        ReverbPresetSetting reverbPresets { host.tree };
    };
}

TEST (ReverbPresetSetting, PresetsCarryTheirValuesAndSetTheParameters)
{
    PresetRig rig;

    for (int p = 0; p < ReverbPresetSetting::numPresets; ++p)
    {
        SCOPED_TRACE (ReverbPresets::fileNames[p]);
        const auto& preset = rig.reverbPresets.getPreset (p);
        ASSERT_TRUE (preset.hasType ("savedParams"));
        ASSERT_EQ (preset.getNumChildren(), 7);

        for (int k = 0; k < 7; ++k)
        {
            const auto child = preset.getChild (k);
            EXPECT_TRUE (child.hasType ("PARAM"));
            EXPECT_EQ (child["id"].toString(), juce::String (reverbIds[k]));
            // Exact comparison works because the number comes straight from the stored tree. Once
            // applied it passes through a normalised float, so the check further down allows 1e-5.
            EXPECT_EQ ((double) child["value"], presetValues[p][k]);
        }

        rig.reverbPresets.applyPreset (p);

        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR (rig.host.tree.getRawParameterValue (reverbIds[k])->load(), presetValues[p][k], 1e-5) << reverbIds[k];
    }

    EXPECT_STREQ (ReverbPresets::fileNames[0], "01 Reverb - Slapback.xml");
    EXPECT_STREQ (ReverbPresets::labels[4], "5 (Huge)");

    // Indices outside 0..4 change nothing.
    const float before = rig.host.tree.getRawParameterValue ("ReverbDecay")->load();
    rig.reverbPresets.applyPreset (5);
    rig.reverbPresets.applyPreset (-1);
    EXPECT_EQ (rig.host.tree.getRawParameterValue ("ReverbDecay")->load(), before);
}

// The "reverbPreset" setting sets the parameters; the values come back as events.
TEST (ReverbPresetSetting, TheSettingDrivesTheParameters)
{
    PresetRig rig;
    juce::ValueTree settings ("PerInstanceSettings");
    settings.addListener (&rig.reverbPresets);

    // Tree listeners are called inside setProperty, so the parameters can be read on the next line
    // without running a message loop.
    settings.setProperty ("reverbPreset", 2, nullptr);
    EXPECT_NEAR (rig.host.tree.getRawParameterValue ("ReverbSize")->load(), 0.61f, 1e-5f);
    EXPECT_NEAR (rig.host.tree.getRawParameterValue ("ReverbDamping")->load(), -0.48f, 1e-5f);

    // Two changes that must load nothing: a property with another name, whose value 0 would be a
    // valid preset index, and an index beyond the last preset. ReverbSize has to stay at 0.61
    // through both.
    settings.setProperty ("somethingElse", 0, nullptr);
    settings.setProperty ("reverbPreset", 11, nullptr);
    EXPECT_NEAR (rig.host.tree.getRawParameterValue ("ReverbSize")->load(), 0.61f, 1e-5f);

    settings.setProperty ("reverbPreset", 4, nullptr);
    EXPECT_NEAR (rig.host.tree.getRawParameterValue ("ReverbDecay")->load(), 0.98f, 1e-6f);

    // The tree holds a plain pointer to its listener, so the two are separated while both still
    // exist.
    settings.removeListener (&rig.reverbPresets);
}
