/*
 * Checks how old wave levels and waveform choices become new wavetable trees. Raw patches are
 * built as name and value texts, converted, and the results are compared either sample by sample
 * after decoding or tree against tree. The converted pair of tables feeds two further steps:
 * choosing which table each oscillator gets, and assembling the final tree that puts two LFO
 * tables behind the oscillator tables. Child order matters throughout, since tables are found by
 * index and not by name.
 */
#include "LegacyCodebase/Conversion/LegacyWavetables.h"

#include "Engine/Tables/WaveSource.h"
#include "TableStorage/TableState.h"

#include <gtest/gtest.h>

namespace
{
    // A raw old "patch" with value texts.
    juce::ValueTree rawPatch (std::initializer_list<std::pair<const char*, const char*>> values)
    {
        // Values stay texts as in the old files, so the conversion has to parse "255" itself and
        // also meets texts that are no numbers.
        juce::ValueTree patch ("patch");
        for (const auto& [name, value] : values)
        {
            juce::ValueTree p ("parameter");
            p.setProperty ("name", name, nullptr);
            p.setProperty ("value", value, nullptr);
            patch.appendChild (p, nullptr);
        }
        return patch;
    }

    // The decoded position is dropped here. The check inside is not fatal, so after a failed
    // decode the caller still gets a block and its own comparisons run on it.
    std::array<float, WaveSource::blockLength> samplesOf (const juce::ValueTree& waveSource)
    {
        std::array<float, WaveSource::blockLength> block {};
        int position = -1;
        EXPECT_TRUE (TableState::decodeWaveKey (waveSource, position, &block));
        return block;
    }
}

TEST (LegacyWavetables, HarmonicTablesHoldTheOldCycle)
{
    // No levels at all: the first half is 0, the second the complement of 0.
    const auto silent = LegacyWavetables::convertHarmonicTables (rawPatch ({}));
    ASSERT_EQ (silent.getType().toString(), "Wavetables");
    ASSERT_EQ (silent.getNumChildren(), 2);
    // With no level set for either wave nothing can tell the two tables apart.
    EXPECT_TRUE (silent.getChild (0).isEquivalentTo (silent.getChild (1)));

    const auto table = silent.getChild (0);
    EXPECT_EQ (table.getType().toString(), "Table");
    EXPECT_EQ ((int) table["interpolation-type"], 0);
    ASSERT_EQ (table.getNumChildren(), 2);
    EXPECT_EQ ((int) table.getChild (0)["position"], 0);
    EXPECT_EQ ((int) table.getChild (1)["position"], 255);
    // Both ends of the position range hold the same data text, so one old wave becomes two equal
    // keys.
    EXPECT_EQ (table.getChild (0)["data"], table.getChild (1)["data"]);

    const auto zero = samplesOf (table.getChild (0));
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (zero[(size_t) i], 0.0f) << i;
    // The complement of an integer v is -v - 1. For v = 0 that is -1, which scales to -1/128, so
    // the second half sits one step below zero.
    for (int i = 128; i < 256; ++i)
        ASSERT_EQ (zero[(size_t) i], -1.0f / 128.0f) << i;
    // The cycle fills 256 samples only; what follows in the block stays 0.
    for (int i = 256; i < 512; ++i)
        ASSERT_EQ (zero[(size_t) i], 0.0f) << i;

    // The fundamental alone: a sine-like cycle whose second half mirrors the first.
    const auto sine = LegacyWavetables::convertHarmonicTables (rawPatch ({ { "W1Fund", "255" } }));
    const auto s = samplesOf (sine.getChild (0).getChild (0));
    EXPECT_FLOAT_EQ (s[0], 2.0f / 128.0f);
    EXPECT_FLOAT_EQ (s[32], 127.0f / 128.0f);
    // The same complement rule, read backwards from the end of the cycle: s[0] = 2/128 gives
    // s[255] = -3/128, and s[32] = 127/128 gives s[223] = -1.
    for (int m = 0; m < 128; ++m)
        ASSERT_FLOAT_EQ (s[(size_t) (255 - m)], -s[(size_t) m] - 1.0f / 128.0f) << m;
    // A W1 level must reach the first table only; the second is still the silent one.
    EXPECT_FALSE (sine.getChild (0).isEquivalentTo (sine.getChild (1)));

    // Garbage and out-of-range levels read as 0 or are limited.
    const auto odd = LegacyWavetables::convertHarmonicTables (rawPatch ({ { "W2Fund", "abc" }, { "W2Hr02", "9999" } }));
    // The reference for both rules: "abc" has to equal a level that is not there, and 9999 has to
    // equal 255.
    const auto capped = LegacyWavetables::convertHarmonicTables (rawPatch ({ { "W2Hr02", "255" } }));
    EXPECT_TRUE (odd.getChild (1).isEquivalentTo (capped.getChild (1)));
}

TEST (LegacyWavetables, OscillatorsGetTheUserWaveTheyPlayed)
{
    // The child outlives its temporary parent because a ValueTree shares ownership of its node.
    // The two waves use different levels, so a mix-up cannot go unnoticed.
    const auto wave1 = LegacyWavetables::convertHarmonicTables (rawPatch ({ { "W1Fund", "255" } })).getChild (0);
    const auto wave2 = LegacyWavetables::convertHarmonicTables (rawPatch ({ { "W2Hr03", "200" } })).getChild (1);

    struct Case { const char* o1; const char* o2; bool osc1IsWave1; bool osc2IsWave1; };
    // The first row traces the swap: oscillator 1 played wave 2, so slot 0 must end with wave 2
    // and slot 1 with wave 1. In the third row only oscillator 1 names a user wave, yet both slots
    // end on it.
    const Case cases[] {
        { "User Wave 2", "User Wave 1", false, true },  // swapped
        { "User Wave 1", "User Wave 1", true, true },   // both on wave 1
        { "User Wave 2", "Sawtooth", false, false },    // both end on wave 2
        { "Sawtooth", "Triangle", true, false },        // each keeps its own
        { "User Wave 1", "User Wave 2", true, false },
    };

    for (const auto& c : cases)
    {
        const auto raw = rawPatch ({ { "W1Fund", "255" }, { "W2Hr03", "200" }, { "Osc1Waveform", c.o1 }, { "Osc2Waveform", c.o2 } });
        juce::ValueTree tables ("Wavetables");
        // A leftover child must be gone afterwards, otherwise the count below would be 3 and the
        // indexes would be shifted.
        tables.appendChild (juce::ValueTree ("stale"), nullptr);
        LegacyWavetables::chooseOscillatorTables (tables, raw);

        ASSERT_EQ (tables.getNumChildren(), 2) << c.o1 << " " << c.o2;
        EXPECT_TRUE (tables.getChild (0).isEquivalentTo (c.osc1IsWave1 ? wave1 : wave2)) << c.o1 << " " << c.o2;
        EXPECT_TRUE (tables.getChild (1).isEquivalentTo (c.osc2IsWave1 ? wave1 : wave2)) << c.o1 << " " << c.o2;
    }

    // Copying keeps the target child object in place.
    auto tables = LegacyWavetables::convertHarmonicTables (rawPatch ({ { "W1Fund", "255" } }));
    auto target = tables.getChild (1);
    LegacyWavetables::copyTableContent (tables, 0, 1);
    // Comparing trees with == asks for the same node, while isEquivalentTo compares content.
    // Together they show that the content was replaced inside the existing child, so handles held
    // elsewhere stay valid.
    EXPECT_EQ (tables.getChild (1), target);
    EXPECT_TRUE (target.isEquivalentTo (tables.getChild (0)));
    LegacyWavetables::copyTableContent (tables, 0, 7); // no such child: nothing happens
}

TEST (LegacyWavetables, WavetableDataHasFourTablesWithDefaultLfos)
{
    const auto lfo = LegacyWavetables::createDefaultLfoTable();
    EXPECT_EQ (lfo.getType().toString(), "Table");
    EXPECT_FALSE (lfo.hasProperty ("interpolation-type"));
    ASSERT_EQ (lfo.getNumChildren(), 2);

    // Indexed by shape, point, then x and y. The first shape rises from 0.5 to 1 at x = 0.25,
    // falls to 0 at 0.75 and returns to 0.5. The second jumps to 1 at x = 0, falls to 0 at x = 1
    // and ends at 0.5, so two points share one x and their order matters.
    const float expected[2][4][2] { { { 0.0f, 0.5f }, { 0.25f, 1.0f }, { 0.75f, 0.0f }, { 1.0f, 0.5f } },
                                    { { 0.0f, 0.5f }, { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 1.0f, 0.5f } } };
    for (int s = 0; s < 2; ++s)
    {
        const auto shape = lfo.getChild (s);
        EXPECT_EQ (shape.getType().toString(), "LineSource");
        EXPECT_EQ ((int) shape["position"], s == 0 ? 0 : 255);
        ASSERT_EQ (shape.getNumChildren(), 4);
        for (int p = 0; p < 4; ++p)
        {
            EXPECT_FLOAT_EQ ((float) shape.getChild (p)["x"], expected[s][p][0]) << s << " " << p;
            EXPECT_FLOAT_EQ ((float) shape.getChild (p)["y"], expected[s][p][1]) << s << " " << p;
            EXPECT_FLOAT_EQ ((float) shape.getChild (p)["power"], 0.0f);
        }
    }

    // Only wave 1 has a level, so the two oscillator tables differ and a swapped order would fail
    // below.
    const auto tables = LegacyWavetables::convertHarmonicTables (rawPatch ({ { "W1Fund", "255" } }));
    const auto data = LegacyWavetables::createWavetableData (tables);
    EXPECT_EQ (data.getType().toString(), "wavetable_data");
    ASSERT_EQ (data.getNumChildren(), 4);
    EXPECT_TRUE (data.getChild (0).isEquivalentTo (tables.getChild (0)));
    EXPECT_TRUE (data.getChild (1).isEquivalentTo (tables.getChild (1)));
    EXPECT_TRUE (data.getChild (2).isEquivalentTo (data.getChild (3)));
    EXPECT_TRUE (data.getChild (2).isEquivalentTo (lfo));
}
