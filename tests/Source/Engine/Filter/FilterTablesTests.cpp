/*
 * Checks the cutoff and damping tables in three ways: listed entries against design values, the
 * step from each entry to the next, and the coefficients derived from the cutoffs at several host
 * rates. The listed rows serve twice, as exact values in the first test and as bounds for the
 * entries between them in the second. The tests share only constants, so they can run in any
 * order.
 */
#include "Engine/Filter/FilterTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Every sixteenth entry, the last, and the few others the design fixes.
    struct Row { int k; double frequency; double damping; };

    // Keep k rising from row to row: the smoothness test takes neighbouring rows as lower and
    // upper bounds.
    const Row designRows[] = {
        { 0, 17.125, 0.0018916 },   { 16, 30.846, 0.0032851 },  { 32, 55.715, 0.00570202 },
        { 48, 99.319, 0.00988841 }, { 64, 174.974, 0.0171208 }, { 80, 304.859, 0.0295696 },
        { 96, 524.21, 0.05084 },    { 112, 884.673, 0.0868547 },{ 128, 1454.2, 0.146634 },
        { 144, 2308.9, 0.243274 },  { 160, 3509.4, 0.393256 },  { 176, 5088.4, 0.614715 },
        { 192, 7033.4, 0.921888 },  { 208, 9306.4, 1.32213 },   { 224, 11845.0, 1.81471 },
        { 240, 14593.0, 2.39154 },  { 255, 17318.0, 3.0 },
    };

    struct Single { int k; double value; };
    const Single extraFrequencies[] = { { 1, 17.765 }, { 127, 1410.961 }, { 254, 17141.805 } };
    const Single extraDampings[] = { { 1, 0.00195819 }, { 254, 2.95769 } };

    void expectRelative (double actual, double expected, const char* what, int k)
    {
        // Dividing first gives 17 Hz and 17318 Hz the same relative tolerance, a little over one
        // float step. The expected value must not be zero.
        EXPECT_NEAR (actual / expected, 1.0, 2.0e-7) << what << "[" << k << "] = " << actual << ", expected " << expected;
    }
}

TEST (FilterTables, DesignRowsAreExact)
{
    for (const auto& row : designRows)
    {
        expectRelative (FilterTables::cutoffFrequencies[row.k], row.frequency, "f", row.k);
        expectRelative (FilterTables::dampingValues[row.k], row.damping, "R", row.k);
    }

    for (const auto& e : extraFrequencies)
        expectRelative (FilterTables::cutoffFrequencies[e.k], e.value, "f", e.k);

    for (const auto& e : extraDampings)
        expectRelative (FilterTables::dampingValues[e.k], e.value, "R", e.k);
}

TEST (FilterTables, BothRiseSmoothlyAndStrictly)
{
    for (int k = 1; k < FilterTables::size; ++k)
    {
        // The cast makes the division run in double, so rounding the quotient cannot blur the
        // narrow limits below.
        const double fRatio = (double) FilterTables::cutoffFrequencies[k] / FilterTables::cutoffFrequencies[k - 1];
        const double rRatio = (double) FilterTables::dampingValues[k] / FilterTables::dampingValues[k - 1];

        // Neighbouring cutoffs differ by factors between about 1.0103 and 1.0384.
        EXPECT_GT (fRatio, 1.0102) << k;
        EXPECT_LT (fRatio, 1.0385) << k;
        EXPECT_GT (rRatio, 1.0) << k;
        EXPECT_LT (rRatio, 1.04) << k;
    }

    // Between listed rows every entry stays between its neighbours' rows.
    for (size_t r = 1; r < std::size (designRows); ++r)
        for (int k = designRows[r - 1].k + 1; k < designRows[r].k; ++k)
        {
            // Rows themselves are skipped because the comparison is strict: entries 1 to 15 must
            // lie between 17.125 and 30.846.
            EXPECT_GT (FilterTables::cutoffFrequencies[k], designRows[r - 1].frequency);
            EXPECT_LT (FilterTables::cutoffFrequencies[k], designRows[r].frequency);
        }
}

TEST (FilterTables, CoefficientsFollowTheRate)
{
    // The stages run at four times the host rate.
    struct Case { double rate; int k; double expected; };
    // Each expected value is 2 sin(pi f / (4 rate)). At 44100 Hz, entry 255 gives 2 sin(pi * 17318
    // / 176400), about 0.607.
    const Case cases[] = {
        { 44100.0, 0, 2.0 * std::sin (M_PI * 17.125 / 176400.0) },
        { 44100.0, 255, 2.0 * std::sin (M_PI * 17318.0 / 176400.0) },
        { 48000.0, 128, 2.0 * std::sin (M_PI * 1454.2 / 192000.0) },
        { 96000.0, 192, 2.0 * std::sin (M_PI * 7033.4 / 384000.0) },
    };

    float table[FilterTables::size];

    for (const auto& c : cases)
    {
        FilterTables::computeFrequencyCoefficients (table, c.rate);
        EXPECT_NEAR (table[c.k] / c.expected, 1.0, 1.0e-6) << c.rate << " Hz, entry " << c.k;
    }
}
