/*
 * Pins down how the set of old parameters is laid out and how it reads the value texts found in
 * old patches. One test walks the slots and checks numbers, identifiers and names; the other turns
 * texts into normalised positions and, for the two tempo parameters, on into range values through
 * LegacyPatchConverter::rangeValueOf. Each test builds its own set, so neither depends on the
 * other.
 */
#include "LegacyCodebase/Conversion/LegacyParameterSet.h"
#include "LegacyCodebase/Conversion/LegacyPatchConverter.h"

#include <gtest/gtest.h>

#include <set>

TEST (LegacyParameterSet, HoldsTheOldParametersInTheirSlots)
{
    Version2::TarnovexState set;

    std::set<std::string> identifiers;
    int count = 0;
    for (int n = 0; n < Version2::TarnovexState::numSlots; ++n)
    {
        if (auto* p = set.getParameter (n))
        {
            ++count;
            EXPECT_EQ (p->getNumber(), n);
            identifiers.insert (p->getIdentifier());
        }
        else
        {
            EXPECT_GE (n, 155) << "slot " << n << " is empty";
        }
    }
    // An empty slot below 155 has already failed above, so a total of exactly 155 also proves that
    // the slots from 155 on are empty.
    EXPECT_EQ (count, 155);
    EXPECT_EQ (identifiers.size(), 155u);
    EXPECT_EQ (set.getParameter (-1), nullptr);
    EXPECT_EQ (set.getParameter (185), nullptr);

    struct Case { int number; const char* id; const char* longName; const char* shortName; };
    // The harmonics run on without gaps: harmonic h of wave 1 sits at 106 + h, so the 24th is 130,
    // and wave 2 starts at 131 and ends at 154. The rows from 21st to 24th cover the changing
    // ordinal endings.
    const Case cases[] {
        { 0, "FilterType", "Filter Type", "Flt Typ" },
        { 72, "AuxModAmount", "Aux Lfo Amount", "AxLfoAmt" },
        { 106, "PanSpread", "Pan Spread", "PanSprd" },
        { 107, "W1Fund", "Wave 1 Fundamental", "W1 Fund" },
        { 108, "W1Hr02", "Wave 1 2nd Harmonic", "W1 Hr 02" },
        { 109, "W1Hr03", "Wave 1 3rd Harmonic", "W1 Hr 03" },
        { 110, "W1Hr04", "Wave 1 4th Harmonic", "W1 Hr 04" },
        { 127, "W1Hr21", "Wave 1 21st Harmonic", "W1 Hr 21" },
        { 128, "W1Hr22", "Wave 1 22nd Harmonic", "W1 Hr 22" },
        { 129, "W1Hr23", "Wave 1 23rd Harmonic", "W1 Hr 23" },
        { 130, "W1Hr24", "Wave 1 24th Harmonic", "W1 Hr 24" },
        { 131, "W2Fund", "Wave 2 Fundamental", "W2 Fund" },
        { 154, "W2Hr24", "Wave 2 24th Harmonic", "W2 Hr 24" },
    };
    for (const auto& c : cases)
    {
        auto* p = set.getParameter (c.number);
        ASSERT_NE (p, nullptr) << c.number;
        EXPECT_EQ (p->getIdentifier(), c.id);
        // The shorter name is copied over the longer one, so the second comparison also needs
        // copyShortName to write its own terminator.
        char name[32] {};
        p->copyLongName (name);
        EXPECT_STREQ (name, c.longName);
        p->copyShortName (name);
        EXPECT_STREQ (name, c.shortName);
    }
}

TEST (LegacyParameterSet, ReadsOldValueTexts)
{
    Version2::TarnovexState set;

    struct Case { int number; const char* text; float normalised; };
    // A beat text counts from 1 in 63 steps, so "12i" is 11/63. A percentage p of a swing is (p +
    // 100) / 200, so "50" gives 0.75, and "250" is held at 1.
    const Case cases[] {
        { 61, "Midi-RT 4 br", 1.0f },
        { 61, "Free", 0.0f },
        { 61, "Midi-RT 2 br", 0.8f },
        { 45, "Off", 0.0f },
        { 46, "Midi", 0.0f },
        { 59, "12i", 11.0f / 63.0f },
        { 59, "1i", 0.0f },
        { 59, "12x", 0.0f },       // no form letter
        { 9, "Nonsense", 0.0f },   // no such label: "Triangle"
        { 9, "User Wave 2", 11.0f / 12.0f },
        { 103, "Audio Input", 0.5f },
        { 72, "50", 0.75f },       // a modal amount's text is a percentage of the swing
        { 97, "-100", 0.0f },
        { 97, "250", 1.0f },
        { 104, "Wild", 1.0f },
        { 94, "Poly 4Vc", 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (set.getParameter (c.number)->textToNormalised (c.text), c.normalised, 1.0e-6f)
            << c.number << " " << c.text;

    // "0.50f" goes through the logarithmic float form over 0.03..30 Hz.
    const float half = set.getParameter (59)->textToNormalised ("0.50f");
    // 30 / 0.03 is 1000, hence the divisor; ln(16.67) / ln(1000) is about 0.407.
    EXPECT_NEAR (half, std::log (0.5f / 0.03f) / std::log (1000.0f), 0.01f);

    // "Midi" on the delay tempo is the bottom of 31..192 bpm.
    EXPECT_FLOAT_EQ (LegacyPatchConverter::rangeValueOf (*set.getParameter (46), 0.0f), 31.0f);

    // 120 bpm is stored as 407.4049 on the logarithmic 16..768 range.
    auto& tempo = set.getTempo();
    // ln(120/16) / ln(768/16) is about 0.5205, and 16 + 752 * 0.5205 gives the stored number.
    EXPECT_NEAR (LegacyPatchConverter::rangeValueOf (tempo, tempo.textToNormalised ("120.00f")), 407.4049f, 0.01f);
    // A beat text skips the logarithm: "4i" is 3/63, and 16 + 752 * 3/63 is 51.8095.
    EXPECT_NEAR (LegacyPatchConverter::rangeValueOf (tempo, tempo.textToNormalised ("4i")), 51.8095f, 0.001f);
}
