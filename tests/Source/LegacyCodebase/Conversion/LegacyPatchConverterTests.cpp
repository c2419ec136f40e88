/*
 * Checks the conversion of old patches from the compressed chunk to the sounding note. Most tests
 * write a few old value texts into a chunk, run it through ConverterRig::convert and compare
 * entries of the resulting patch tree with live range values or worked numbers. The last tests go
 * further: they start from a complete old patch, write the result as a patch file, load it into a
 * second processor and look at its parameters or its sound. The converter takes its ranges and
 * defaults from the tree state of the rig's processor, which must therefore outlive it.
 */
#include "LegacyChunkFixtures.h"
#include "Scratch.h"

#include "LegacyCodebase/Conversion/LegacyPatchConverter.h"
#include "PluginProcessor.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include "ConvertedPatchSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    struct ConverterRig
    {
        // Must stay declared before the converter: members are built in declaration order, and the
        // converter is built from this processor's tree state.
        Tarnovex3AudioProcessor processor;
        LegacyPatchConverter converter { processor.getTreeState() };

        // Builds the chunk as the old plug-in's XML, compresses it and converts it. "Old Bank" is
        // the fallback name, which shows up in the patch when the name passed here is empty.
        juce::ValueTree convert (const LegacyFixtures::Values& values, const std::string& name = "Old",
                                 const std::string& version = "2.1.700", const std::string& extra = {})
        {
            const auto chunk = LegacyFixtures::deflate (LegacyFixtures::chunkXml (version, name, values, extra));
            return converter.convertChunk (chunk.getData(), chunk.getSize(), "Old Bank");
        }

        // An id that the patch lacks gives an invalid tree and so a void var, which casts to 0.
        static juce::var value (const juce::ValueTree& patch, const juce::String& id)
        {
            return patch.getChildWithName ("parameter_data").getChildWithProperty ("id", id)["value"];
        }

        // What a patch stores for a live parameter at a normalised position.
        float rangeValue (const juce::String& id, float normalised)
        {
            // ASSERT_NE cannot be used in a function that returns a value, so a missing parameter
            // is recorded as a failure and 0 is returned.
            auto* p = processor.getTreeState().getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return p != nullptr ? LegacyPatchConverter::rangeValueOf (*p, normalised) : 0.0f;
        }

        // The id must name a live parameter, because the lookup is dereferenced here before
        // rangeValue can report a missing one.
        float defaultRangeValue (const juce::String& id)
        {
            return rangeValue (id, processor.getTreeState().getParameter (id)->getDefaultValue());
        }
    };
}

TEST (LegacyPatchConverter, BuildsACompletePatch)
{
    ConverterRig rig;
    // The whole live state is kept as text, so the comparison further down notices a change to any
    // value in it, not just to the parameters named in this test.
    const auto before = rig.processor.getTreeState().copyState().createXml()->toString();

    const auto patch = rig.convert ({ { "FilterType", "Hi Pass" }, { "W1Fund", "255" } }, "", "2.0.389M",
                                    "<chords><chord><key note=\"64\" /></chord></chords>");
    ASSERT_TRUE (patch.isValid());
    EXPECT_EQ (patch.getType().toString(), "patch");

    const auto metadata = patch.getChildWithName ("metadata");
    // The chunk's own patch name is empty, so the bank name takes its place.
    EXPECT_EQ (metadata["name"].toString(), "Old Bank");
    EXPECT_EQ (metadata["collection"].toString(), "User");
    EXPECT_EQ (metadata["version"].toString(), "2.0.389M");
    EXPECT_EQ (metadata["instrument"].toString(), "Tarnovex3");

    const auto data = patch.getChildWithName ("parameter_data");
    const auto live = rig.processor.getTreeState().copyState();
    int liveParameters = 0;
    // The state tree can hold children that are not parameters, so a child counts only if its id
    // finds one. The patch must then have one entry for each of them, whether or not the old patch
    // mentioned it.
    for (auto child : live)
        liveParameters += rig.processor.getTreeState().getParameter (child["id"].toString()) != nullptr ? 1 : 0;
    EXPECT_EQ (data.getNumChildren(), liveParameters);
    // The harmonics of the old user waves have no live parameter, so W1Fund from the chunk must
    // not turn up among the entries.
    for (auto entry : data)
        EXPECT_FALSE (entry["id"].toString().startsWith ("W1") || entry["id"].toString().startsWith ("W2"));

    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "FilterType"), 2.0f);
    // The chunk has no FilterQ text, so the entry takes the live default.
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "FilterQ"), rig.defaultRangeValue ("FilterQ"));

    EXPECT_TRUE (patch.getChildWithName ("macro_data").isValid());
    EXPECT_EQ ((int) patch.getChildWithName ("chords").getChild (0).getChild (0)["note"], 64);
    EXPECT_EQ (patch.getChildWithName ("wavetable_data").getNumChildren(), 4);

    // The live parameters were only read.
    EXPECT_EQ (rig.processor.getTreeState().copyState().createXml()->toString(), before);

    // A named old patch keeps its name; a chunk that is no chunk gives nothing.
    EXPECT_EQ (rig.convert ({}, "Warm Pad").getChildWithName ("metadata")["name"].toString(), "Warm Pad");
    // This text is not even compressed, so it fails at unpacking. The next chunk unpacks to
    // well-formed XML with the right root but holds no patch, and must be refused as well.
    const std::string junk = "not a chunk";
    EXPECT_FALSE (rig.converter.convertChunk (junk.data(), junk.size(), "x").isValid());
    const auto empty = LegacyFixtures::deflate ("<tarnovex version=\"2.1.700\"><other /></tarnovex>");
    EXPECT_FALSE (rig.converter.convertChunk (empty.getData(), empty.getSize(), "x").isValid());
}

TEST (LegacyPatchConverter, ControllerRoutesBecomeMatrixCells)
{
    ConverterRig rig;

    // A dedicated filter route on Expression, full positive.
    auto patch = rig.convert ({ { "FilterController", "Expression" }, { "ModToFilter", "100" } });
    // The expected value comes from the live parameter's own range, so the test states a position
    // (1.0 is the top) and keeps working if that range changes.
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "ExpressionFilterAmount"), rig.rangeValue ("ExpressionFilterAmount", 1.0f));

    // A generic controller on the same cell adds to it; two full amounts end at the top.
    patch = rig.convert ({ { "FilterController", "Expression" }, { "ModToFilter", "100" }, { "Controller1Source", "Expression" },
                           { "Controller1Dest", "Filter Amnt" }, { "Controller1Amount", "100" } });
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "ExpressionFilterAmount"), rig.rangeValue ("ExpressionFilterAmount", 1.0f));

    // Fully negative, nothing added: nothing written, the cell keeps its default.
    patch = rig.convert ({ { "FilterController", "Expression" }, { "ModToFilter", "-100" } });
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "ExpressionFilterAmount"), rig.defaultRangeValue ("ExpressionFilterAmount"));

    // Fully negative with a fully negative generic amount: -0.5, the bottom.
    patch = rig.convert ({ { "FilterController", "Expression" }, { "ModToFilter", "-100" }, { "Controller2Source", "Expression" },
                           { "Controller2Dest", "Filter Amnt" }, { "Controller2Amount", "-100" } });
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "ExpressionFilterAmount"), rig.rangeValue ("ExpressionFilterAmount", 0.0f));

    // A generic controller elsewhere lands on its own cell; pitch route on Aftertouch.
    patch = rig.convert ({ { "Controller1Source", "Velocity" }, { "Controller1Dest", "Filter Q" }, { "Controller1Amount", "50" },
                           { "PitchController", "Aftertouch" }, { "ModToPitch", "3.5" } });
    // 50 percent of a two-sided swing is (50 + 100) / 200 = 0.75. The pitch amount 3.5 lands on
    // the same position, halfway up the positive side.
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "VelocityFilterQAmount"), rig.rangeValue ("VelocityFilterQAmount", 0.75f));
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "AftertouchPitchAmount"), rig.rangeValue ("AftertouchPitchAmount", 0.75f));
}

TEST (LegacyPatchConverter, LfoSyncRetriggerAndRates)
{
    ConverterRig rig;

    auto patch = rig.convert ({ { "LFO1Sync", "Midi-RT 3 br" }, { "LFO1Rate", "12i" }, { "LFO2Sync", "Lock-RT" },
                                { "LFO1Waveform", "Random" } });
    // One old sync text feeds two live parameters: the mode, here 3, and the retrigger switch,
    // which "-RT" turns on.
    EXPECT_EQ ((int) (float) ConverterRig::value (patch, "LFO1Sync"), 3);
    EXPECT_EQ ((int) (float) ConverterRig::value (patch, "LFO1Retrigger"), 1);
    // The rate is expected as 4 on a scale of 0.125..64, placed linearly on 0.03..30: 3.875 /
    // 63.875 is about 0.0607, which gives about 1.848.
    EXPECT_NEAR ((float) ConverterRig::value (patch, "LFO1Rate"), 0.03f + 29.97f * (4.0f - 0.125f) / 63.875f, 1.0e-3f);
    EXPECT_EQ ((int) (float) ConverterRig::value (patch, "LFO2Sync"), 1);
    EXPECT_EQ ((int) (float) ConverterRig::value (patch, "LFO2Retrigger"), 1);
    EXPECT_EQ ((int) (float) ConverterRig::value (patch, "LFO1Waveform"), 11);

    // "Free" says nothing about retriggering, so LFO1Retrigger keeps its default instead of being
    // written as 0 or 1.
    patch = rig.convert ({ { "LFO1Sync", "Free" }, { "LFO2Sync", "Clock-RT" } });
    EXPECT_EQ ((int) (float) ConverterRig::value (patch, "LFO1Sync"), 0);
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "LFO1Retrigger"), rig.defaultRangeValue ("LFO1Retrigger"));
    EXPECT_EQ ((int) (float) ConverterRig::value (patch, "LFO2Sync"), 2);
}

TEST (LegacyPatchConverter, OscillatorsDelayNoiseAndEffects)
{
    ConverterRig rig;

    auto patch = rig.convert ({ { "Osc2Transpose", "3" }, { "Osc2Detune", "-20" }, { "DelayLevel", "50" }, { "DelayMixLeft", "80" },
                                { "DelayLengthLeft", "8" }, { "DelayUnits", "4" }, { "DelayTempo", "120" },
                                { "DelayLengthRight", "1" }, { "NoiseType", "Audio Input" }, { "EffectActive", "On" },
                                { "Osc1Waveform", "User Wave 2" }, { "Osc2Waveform", "Gritty" }, { "FilterSep", "-12.5" },
                                { "BendAmount", "12" } });

    // The transposition is folded into the detune in cents: 3 * 100 - 20 = 280.
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "Osc2Detune"), 280.0f);
    // The old overall delay level scales the mix of the side: 80 * 50 percent = 40.
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "DelayMixLeft"), 40.0f);
    // 8 units at 4 per beat are 2 beats, and a beat at 120 bpm lasts 500 ms, so the length is 1000
    // ms.
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "DelayLengthLeft"), 1000.0f);
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "NoiseType"), 0.0f); // 0.5 rounds to the even 0
    // Both user waves become live waveform 10; AConvertedPatchLoads sees the same number for "User
    // Wave 1". What tells them apart is the table the oscillator plays, which the "user waves
    // crossed" row further down listens for.
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "Osc1Waveform"), 10.0f);
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "Osc2Waveform"), 9.0f);
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "FilterSep"), -12.5f);
    // The old version had a single bend amount, so it fills both directions.
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "BendRangeUp"), 12.0f);
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "BendRangeDown"), 12.0f);
    // With "EffectActive" on, the chorus switch is left at its default; the last check of this
    // test covers the opposite case.
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "ChorusState"), rig.defaultRangeValue ("ChorusState"));

    // One unit at 32 per beat and 192 bpm is 9.77 ms: limited to the shortest 125 ms.
    patch = rig.convert ({ { "DelayLengthLeft", "1" }, { "DelayUnits", "32" }, { "DelayTempo", "192" },
                           { "Osc1Waveform", "Audio Input" }, { "Osc2Waveform", "Nonsense" } });
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "DelayLengthLeft"), 125.0f);
    // "Audio Input" is an old oscillator waveform without a live counterpart, so it ends at 0,
    // just like the text of oscillator 2 that matches no label.
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "Osc1Waveform"), 0.0f);
    EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, "Osc2Waveform"), 0.0f);

    // Without "EffectActive" the effects are off.
    for (auto id : { "ChorusState", "DelayState", "ReverbState" })
        EXPECT_FLOAT_EQ ((float) ConverterRig::value (patch, id), 0.0f) << id;
}

TEST (LegacyPatchConverter, TempoAndClock)
{
    ConverterRig rig;
    auto& legacyTempo = rig.converter.getLegacyParameters().getTempo();
    // On the stored 16..768 range 90 bpm is about 351.5, "4i" is 51.81 and "8i" is 99.56. They are
    // worked out with the converter's own legacy tempo parameter, so both sides use the same
    // range.
    const float ninety = LegacyPatchConverter::rangeValueOf (legacyTempo, legacyTempo.textToNormalised ("90.00f"));
    const float fourBeats = LegacyPatchConverter::rangeValueOf (legacyTempo, legacyTempo.textToNormalised ("4i"));
    const float eightBeats = LegacyPatchConverter::rangeValueOf (legacyTempo, legacyTempo.textToNormalised ("8i"));

    struct Case { const char* triggering; const char* lfo2Sync; const char* source; const char* tempoText; float tempo; float rate; };
    // The old tempo text holds either bpm or beats, depending on the source. In these rows 90 bpm
    // survives only where a repeating trigger or a clocked LFO 2 follows the internal clock;
    // otherwise the tempo becomes 407.4049, which is 120 bpm. Beats from an external source go to
    // the two rates, which are four beats in the other rows.
    const Case cases[] {
        { "Single", "Free", "Internal", "90.00f", 407.4049f, fourBeats },
        { "Mult", "Free", "Internal", "90.00f", 407.4049f, fourBeats },
        { "Rpt 1", "Free", "Internal", "90.00f", ninety, fourBeats },
        { "Single", "Clock-RT", "Internal", "90.00f", ninety, fourBeats },
        { "Rpt 2", "Free", "External", "8i", 407.4049f, eightBeats },
    };

    for (const auto& c : cases)
    {
        const auto patch = rig.convert ({ { "Triggering", c.triggering }, { "LFO2Sync", c.lfo2Sync }, { "TempoExternal", c.source },
                                          { "Tempo", c.tempoText } });
        EXPECT_NEAR ((float) ConverterRig::value (patch, "Tempo"), c.tempo, 0.01f) << c.triggering << " " << c.source;
        // The old patch has one clock for both, so the envelope repeat and the arpeggio must
        // receive the same rate.
        EXPECT_NEAR ((float) ConverterRig::value (patch, "EnvRepeatRate"), c.rate, 0.001f) << c.triggering;
        EXPECT_NEAR ((float) ConverterRig::value (patch, "ArpeggioRate"), c.rate, 0.001f) << c.triggering;
    }
}

TEST (LegacyPatchConverter, GarbageValuesStillGiveAPatchWithinRange)
{
    ConverterRig rig;
    // Besides plain nonsense, the list has numbers too large for a float (1e39f, 1e300), a count
    // too large for a 32-bit integer, bytes that are not valid UTF-8 and a number with an unknown
    // form letter.
    const char* garbage[] { "nan", "inf", "-inf", "1e300", "-1e300", "", "Poly B", "12q", "\xff\xfe", "99999999999i",
                            "-0.0f", "NaNf", "1e39f" };

    // Each round shifts the list by one, so a parameter meets three different texts: number 0 gets
    // "nan", then "inf", then "-inf".
    for (int round = 0; round < 3; ++round)
    {
        LegacyFixtures::Values values;
        for (int n = 0; n < Version2::TarnovexState::numParameters; ++n)
            values.push_back ({ rig.converter.getLegacyParameters().getParameter (n)->getIdentifier(),
                                garbage[(size_t) (n + round) % std::size (garbage)] });

        // The version decides how old forms are read, so the same garbage is sent through with no
        // version, an early one and a late one.
        for (auto version : { "", "2.1.100", "2.1.700" })
        {
            const auto patch = rig.convert (values, "G", version);
            ASSERT_TRUE (patch.isValid());

            for (auto entry : patch.getChildWithName ("parameter_data"))
            {
                const auto id = entry["id"].toString();
                const float v = (float) entry["value"];
                // Comes before the aux exception below, because for those parameters this is the
                // only check on the value.
                ASSERT_TRUE (std::isfinite (v)) << id;

                auto* live = rig.processor.getTreeState().getParameter (id);
                if (dynamic_cast<Tvx_AuxModParameter*> (live) != nullptr)
                    continue; // stored on the old aux range of the chosen destination

                // A patch holds values in the units of the stored range.
                const auto* product = dynamic_cast<TarnovexParameter*> (live);
                // A plain JUCE parameter has no separate stored range, so its normalisable range
                // is the limit instead.
                const auto& range = product != nullptr ? product->getStoredRange() : live->getNormalisableRange();
                // The live separation's range starts at 0 or -24 by the live filter type;
                // a patch's own filter type may allow the whole range.
                EXPECT_GE (v, id == "FilterSep" ? -24.0f : range.start) << id;
                EXPECT_LE (v, range.end) << id;
            }
        }
    }
}

namespace
{
    // A complete old patch with a few texts replaced. AConvertedPatchLoads expects the numbers
    // that follow from these texts, so a change here needs a matching change there.
    LegacyFixtures::Values playableOldPatch()
    {
        return LegacyFixtures::withTexts (LegacyFixtures::oldInitPatch(),
                                          { { "Osc1Waveform", "User Wave 1" }, { "W1Hr03", "120" }, { "Osc2Transpose", "3" },
                                            { "Osc2Detune", "-20" }, { "AmpSustain", "80.000" }, { "EffectActive", "On" },
                                            { "GlideTime", "0.5000" } });
    }

    // A converted patch reaches a player as the batch delivers it: written as a patch
    // file and loaded from there by the patch manager (parameters and tables).
    bool loadAsPatchFile (Tarnovex3AudioProcessor& player, const juce::ValueTree& patch)
    {
        const auto file = tvxtest::makeScratchFolder ("converted").getChildFile ("Converted.xml");
        // The order matters: an invalid tree is not written, and nothing is loaded unless the
        // write succeeded. A false result can come from any of the three steps.
        return patch.isValid() && varnek::lyx::writePatchFile (patch, file)
            && player.getPatchManager().loadPatchFile (file.getFullPathName());
    }

    // Turns the normalised position held by the live parameter back into its range. This suits
    // choices, switches and linear values; shownValue below is for the logarithmic ones. The id
    // must name a live parameter.
    float realValue (Tarnovex3AudioProcessor& processor, const juce::String& id)
    {
        auto* p = processor.getTreeState().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    // What the live parameter shows, as a number: for the logarithmic kinds this is the
    // value in its unit, not the linear range value a patch stores.
    float shownValue (Tarnovex3AudioProcessor& processor, const juce::String& id)
    {
        auto* p = processor.getTreeState().getParameter (id);
        // The number must come first in the text, since getFloatValue stops reading where the
        // number ends and so drops a unit behind it.
        return p->getText (p->getValue(), 32).getFloatValue();
    }
}

TEST (LegacyPatchConverter, AConvertedPatchLoads)
{
    ConverterRig rig;
    // A processor of its own, so the values checked below can have arrived only through the patch
    // file and not from the one the converter reads.
    Tarnovex3AudioProcessor player;
    ASSERT_TRUE (loadAsPatchFile (player, rig.convert (playableOldPatch())));

    EXPECT_FLOAT_EQ (realValue (player, "Osc1Waveform"), 10.0f);
    EXPECT_FLOAT_EQ (realValue (player, "Osc2Waveform"), 1.0f);
    // The 3 semitones and -20 cents from playableOldPatch, still 280 after the trip through the
    // file.
    EXPECT_FLOAT_EQ (realValue (player, "Osc2Detune"), 280.0f);
    EXPECT_FLOAT_EQ (realValue (player, "Function"), 3.0f);
    EXPECT_EQ (player.getPatchManager().getCurrentPatch().getChildWithName ("metadata")["name"].toString(), "Old");

    // Values the old version wrote in their units arrive in the same units.
    EXPECT_NEAR (shownValue (player, "FilterFreq"), 6400.0f, 1.0f);
    EXPECT_NEAR (shownValue (player, "FilterDrive"), 60.0f, 0.01f);
    // This text and the glide time are set in playableOldPatch; the other values in this group
    // come from the plain old patch beneath it.
    EXPECT_NEAR (shownValue (player, "AmpSustain"), 80.0f, 0.01f);
    EXPECT_NEAR (shownValue (player, "AmpDecay"), 0.5f, 1.0e-3f);
    EXPECT_NEAR (shownValue (player, "Volume"), -6.0f, 0.01f);
    // Shows that the stored 407.4049 reads as 120 bpm once loaded; the logarithmic scale calls for
    // the wider tolerance.
    EXPECT_NEAR (shownValue (player, "Tempo"), 120.0f, 0.5f);
    EXPECT_NEAR (shownValue (player, "LFO1Rate"), 1.0f, 1.0e-3f);
    EXPECT_NEAR (shownValue (player, "KbdVelToAttack"), 1.0f, 1.0e-3f);
    EXPECT_NEAR (shownValue (player, "GlideTime"), 0.5f, 0.01f);
    EXPECT_FLOAT_EQ (realValue (player, "LFO1Sync"), 0.0f);
    EXPECT_FLOAT_EQ (realValue (player, "BendRangeUp"), 2.0f);
}

TEST (LegacyPatchConverter, TheOldPatchFixtureCarriesEveryOldParameter)
{
    // Every old patch carries all of the old parameters; a name the old version did
    // not have would only hide a missing one.
    ConverterRig rig;
    const auto values = LegacyFixtures::oldInitPatch();
    // Must hold before the loop: with as many entries as parameters and each identifier found
    // exactly once, there is no room left for an unknown name.
    ASSERT_EQ ((int) values.size(), Version2::TarnovexState::numParameters);

    auto& legacy = rig.converter.getLegacyParameters();
    for (int n = 0; n < Version2::TarnovexState::numParameters; ++n)
    {
        const std::string id = legacy.getParameter (n)->getIdentifier();
        EXPECT_EQ (std::count_if (values.begin(), values.end(), [&] (const auto& v) { return v.first == id; }), 1) << id;
    }
}

// A held note of a converted old patch plays at its pitch, with the filter the old
// patch had, and falls silent after its release. Each row changes a few texts of a
// plain old patch as the old version wrote them.
TEST (LegacyPatchConverter, ConvertedPatchesSoundAtTheirPitch)
{
    // Rows may leave out the last member, in which case the default version applies. The frequency
    // is the expected pitch of the played note after octave, transposition and detune, not the
    // pitch of the key.
    struct Case
    {
        const char* name;
        LegacyFixtures::Values changes;
        double frequency; // of MIDI note 60
        float filterHz;
        const char* version = "2.1.700";
    };

    const double c4 = ConvertedPatchSound::noteFrequency (60);
    // The expected pitches follow from the changed texts: an octave up doubles c4, the master
    // octave down halves it, and 3 semitones less 20 cents multiply it by 2^(280/1200), about
    // 1.176. Setting "OscMix" to 100 leaves oscillator 2 alone, so its own tuning decides the
    // pitch.
    const Case cases[] {
        { "saw, low pass", {}, c4, 6400.0f },
        { "square, 2-pole low pass, resonant", { { "Osc1Waveform", "Square" }, { "FilterType", "LP 2 Pole" },
            { "FilterFreq", "1200.00" }, { "FilterQ", "0.5000" }, { "FilterDrive", "80.00" } }, c4, 1200.0f },
        { "user wave, high pass below the note", { { "Osc1Waveform", "User Wave 1" }, { "W1Hr03", "120" },
            { "W1Hr05", "60" }, { "FilterType", "Hi Pass" }, { "FilterFreq", "30.00" } }, c4, 30.0f },
        // Wave 1 is the octave alone: oscillator 1 has its fundamental only when it
        // really plays wave 2's table.
        { "user waves crossed", { { "Osc1Waveform", "User Wave 2" }, { "Osc2Waveform", "User Wave 1" },
            { "W1Fund", "0" }, { "W1Hr02", "255" }, { "W2Hr03", "90" } }, c4, 6400.0f },
        { "oscillator 2 alone, an octave up", { { "OscMix", "100" }, { "Osc2Waveform", "Pulse" },
            { "Osc2Octave", "1" } }, 2.0 * c4, 6400.0f },
        { "oscillator 2 alone, transposed and detuned", { { "OscMix", "100" }, { "Osc2Transpose", "3" },
            { "Osc2Detune", "-20" } }, c4 * std::pow (2.0, 280.0 / 1200.0), 6400.0f },
        { "triangle, master octave down", { { "Osc1Waveform", "Triangle" }, { "MasterOctave", "-1" },
            { "FilterFreq", "2000.00" } }, c4 / 2.0, 2000.0f },
        // An early build wrote some values in older forms, which the reader mends.
        { "early build, unison", { { "UnisonMode", "Poly A" }, { "GlideSpread", "0.000" }, { "Controller1Amount", "0" },
            { "LFOtoPitchSource", "1+2" }, { "LFOtoFilterSource", "1" } }, c4, 6400.0f, "2.0.280" },
        { "closed filter opened by its envelope", { { "FilterFreq", "250.00" }, { "EnvToFilter", "60.00" },
            { "FilterSustain", "50.00" } }, c4, 250.0f },
    };

    // One rig serves all rows, because a conversion only reads the live parameters and so leaves
    // nothing behind for the next row.
    ConverterRig rig;

    for (const auto& c : cases)
    {
        // Adds the row's name to any failure below, including those reported from inside
        // expectHeldNoteAtPitch.
        SCOPED_TRACE (c.name);
        // Built anew for each row, so no voice, table or parameter of the previous patch can
        // colour the sound. A failed load ends the whole test, not just the row.
        Tarnovex3AudioProcessor player;
        ASSERT_TRUE (loadAsPatchFile (player, rig.convert (LegacyFixtures::withTexts (LegacyFixtures::oldInitPatch(),
                                                                                       c.changes), c.name, c.version)));
        // The tolerance scales with the cutoff, 0.2 percent: 12.8 Hz at 6400 Hz but 0.06 Hz at 30
        // Hz. It is checked before the note is played, so a wrong filter is reported as such and
        // not just as a wrong sound.
        EXPECT_NEAR (shownValue (player, "FilterFreq"), c.filterHz, c.filterHz * 0.002f);

        ConvertedPatchSound::expectHeldNoteAtPitch (player, 60, c.frequency);
    }
}
