/*
 * Checks how text typed for a control becomes a number in that control's own unit, or is refused.
 * Two tables of cases drive the parser through readTypedValue and readTypedText, with a null
 * expected value standing for a refusal. The second table has another use: its labels are compared
 * with those of the real processor's parameters, so a parameter with a new unit fails the last
 * test until a row is added.
 */
#include "VK_Shared_Lib/GUI/Tooltips.h"

#include "PluginProcessor.h"

#include <set>

#include <gtest/gtest.h>

namespace
{
    // The expected number is kept as text so that a null pointer can mean refusal; both sides are
    // turned into doubles before they are compared.
    struct TypedCase
    {
        const char* typed;
        const char* ownUnit;
        const char* expected;   // nullptr: refused, the value stays
    };

    // What a control receives for what the user typed into its tip: never a number
    // of another magnitude than the one typed.
    TEST (TypedValue, KeepsTheTypedMagnitudeOrRefuses)
    {
        // Conversion stays within one kind of unit: 800 Hz in a kHz control is 800 / 1000 = 0.8,
        // while 2.5 kHz in a ms control is refused. Malformed numbers are refused whole rather
        // than cut short, so "1e" does not pass as 1, and "1e999", too large for a double, is
        // refused too.
        const TypedCase cases[] = {
            { "440", "Hz", "440" },
            { "  440 Hz ", "Hz", "440" },
            { "440hz", "Hz", "440" },
            { "2.5 kHz", "Hz", "2500" },
            { "2.5k", "Hz", "2500" },
            { "800 Hz", "kHz", "0.8" },
            { "250 ms", "s", "0.25" },
            { "1.5 s", "ms", "1500" },
            { "0.2 s", "Secs", "0.2" },
            { "20 ms", "Secs", "0.02" },
            { "0.3 secs", "s", "0.3" },
            { "1e3", "Hz", "1000" },
            { "-3.5 dB", "dB", "-3.5" },
            { "50 %", "%", "50" },
            { "-12", "", "-12" },
            { ".5", "", ".5" },
            { "Hz", "Hz", nullptr },
            { "abc", "", nullptr },
            { "1.2.3", "", nullptr },
            { "", "Hz", nullptr },
            { "2.5 kHz", "ms", nullptr },
            { "5 Hz", "", nullptr },
            { "3 dB", "%", nullptr },
            { "1e", "Hz", nullptr },
            { "1e999", "", nullptr },
        };

        for (const auto& c : cases)
        {
            // Names the failing row, since every row reports from the same source lines. The first
            // piece is wrapped in a juce::String because two char pointers can't be added.
            SCOPED_TRACE (juce::String (c.typed) + " for a control in " + c.ownUnit);
            const auto result = varnek::gui::TooltipHandler::readTypedValue (c.typed, c.ownUnit);
            if (c.expected == nullptr)
            {
                // On a wrong acceptance, the message shows the number that was let through.
                EXPECT_FALSE (result.has_value()) << result.value_or ("").toStdString();
                continue;
            }

            // Leaves the test when there is no value, so the dereference below never meets an
            // empty optional; the remaining rows are then skipped.
            ASSERT_TRUE (result.has_value());
            // Compared as numbers with a small tolerance, so "1e3" matches "1000" and a converted
            // 0.02 may differ in its last bits.
            EXPECT_NEAR (result->getDoubleValue(), juce::String (c.expected).getDoubleValue(), 1.0e-9);
        }
    }

    // Every unit label a parameter shows, with what a musician types for it: the
    // usual spellings of the control's own unit pass (converted within their kind),
    // units of another kind are refused, and a refusal always says why.
    struct UnitCase
    {
        const char* label;
        const char* typed;
        const char* expected;   // nullptr: refused
    };

    // Pitch units convert among themselves: 12 st is 12 * 100 = 1200 in Cents and 12 / 12 = 1 in
    // Octaves, and 50 cents is 0.5 in Semitones. Typed units match in any case, as "5 ST" shows.
    // Labels that differ only in case, such as Cents and cents, need rows of their own because the
    // coverage test compares them exactly.
    constexpr UnitCase unitCases[] = {
        { "Cents", "25 ct", "25" },          { "Cents", "-150 cent", "-150" },   { "Cents", "-150 cents", "-150" },
        { "Cents", "12 st", "1200" },        { "Cents", "1 oct", "1200" },       { "Cents", "7", "7" },
        { "Cents", "3 ms", nullptr },        { "cents", "25ct", "25" },          { "cents", "-2 semi", "-200" },
        { "Semitones", "12 st", "12" },      { "Semitones", "12 semi", "12" },   { "Semitones", "12 semis", "12" },
        { "Semitones", "-3 semitone", "-3" },{ "Semitones", "2 oct", "24" },     { "Semitones", "50 cents", "0.5" },
        { "Semitones", "4 Hz", nullptr },    { "semitones", "5 ST", "5" },       { "semitones", "1 octave", "12" },
        { "Octaves", "2 oct", "2" },         { "Octaves", "-1 octave", "-1" },   { "Octaves", "1 octs", "1" },
        { "Octaves", "12 st", "1" },         { "Octaves", "2 dB", nullptr },
        { "dB", "-6 dBFS", "-6" },           { "dB", "-6 dB", "-6" },            { "dB", "-6db", "-6" },
        { "dB", "-6 %", nullptr },
        { "Hz", "440 Hz", "440" },           { "Hz", "2.5 kHz", "2500" },        { "Hz", "1 hertz", "1" },
        { "Hz", "300 ms", nullptr },
        { "kHz", "800 Hz", "0.8" },          { "kHz", "2 kHz", "2" },            { "kHz", "1 s", nullptr },
        { "Secs", "20 ms", "0.02" },         { "Secs", "2 sec", "2" },           { "Secs", "1.5 seconds", "1.5" },
        { "Secs", "2 s", "2" },              { "Secs", "2 st", nullptr },
        { "ms", "1.5 s", "1500" },           { "ms", "30 msec", "30" },          { "ms", "3 ct", nullptr },
        { "%", "50 %", "50" },               { "%", "50%", "50" },               { "%", "50 pct", "50" },
        { "%", "50 percent", "50" },         { "%", "50 dB", nullptr },
        { "bpm", "120 BPM", "120" },         { "bpm", "120", "120" },            { "bpm", "120 Hz", nullptr },
        { "Bts/Bar", "4 bts/bar", "4" },     { "Bts/Bar", "4", "4" },            { "Bts/Bar", "4 bpm", nullptr },
        { "Cycles/B", "2 cycles/b", "2" },   { "Cycles/B", "2 s", nullptr },
        { "Q", "0.5 q", "0.5" },             { "Q", "0.5", "0.5" },              { "Q", "0.5 Hz", nullptr },
        { "x", "2 x", "2" },                 { "x", "2", "2" },                  { "x", "2 %", nullptr },
        { "Source", "1", "1" },              { "Source", "1 st", nullptr },
        { "", "-12", "-12" },                { "", "5 Hz", nullptr },            { "", "abc", nullptr },
    };

    // A result carries either a number or a refusal text: each row checks that one is present and
    // the other is not.
    TEST (TypedValue, EveryUnitTakesItsUsualSpellingsAndARefusalSaysWhy)
    {
        for (const auto& c : unitCases)
        {
            SCOPED_TRACE (juce::String ("\"") + c.typed + "\" for a control in \"" + c.label + "\"");
            const auto read = varnek::gui::TooltipHandler::readTypedText (c.typed, c.label);
            if (c.expected == nullptr)
            {
                EXPECT_FALSE (read.number.has_value()) << read.number.value_or ("").toStdString();
                EXPECT_TRUE (read.refusal.isNotEmpty());
                continue;
            }

            ASSERT_TRUE (read.number.has_value()) << read.refusal.toStdString();
            EXPECT_NEAR (read.number->getDoubleValue(), juce::String (c.expected).getDoubleValue(), 1.0e-9);
            EXPECT_TRUE (read.refusal.isEmpty());
        }
    }

    // The table above covers every unit the instrument's parameters show.
    TEST (TypedValue, TheUnitTableCoversEveryParameterUnit)
    {
        std::set<juce::String> covered;
        for (const auto& c : unitCases)
            covered.insert (c.label);

        // The real processor is built to get its actual parameter list; it owns the parameters, so
        // it must outlive the loop's pointers.
        Tarnovex3AudioProcessor processor;
        for (auto* parameter : processor.getParameters())
        {
            const auto label = parameter->getLabel().trim();
            // An expectation rather than an assertion, so one run lists every parameter whose unit
            // has no row.
            EXPECT_EQ (covered.count (label), 1u) << parameter->getName (64) << " shows \"" << label << "\"";
        }
    }
}
