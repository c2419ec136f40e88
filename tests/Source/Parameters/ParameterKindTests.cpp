/*
 * Pins down how single parameters convert values, building them from a row of parameterNameTable
 * and a range, with no processor around them. A test usually stores a position from 0 to 1 with
 * setValue, then reads it back as text, real value, engine value or MIDI number; the text
 * functions are also tested in the other direction. A macro offset is added on top of the stored
 * position, which keeps its own text. Two tests of setRangeStart and selectRangeStart cover ranges
 * that change while another thread converts through them, or where nothing may be allocated.
 */
#include "Parameters/FloatParameters.h"
#include "Parameters/IntParameters.h"
#include "Parameters/ParameterLists.h"

#include "AllocationCounter.h"
#include "MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// The index is not checked, so it has to be a valid row. The tests pass the same number to the
// constructor, which gives a parameter the names of its own row.
const TarnovexParameter::NameInfo& row (int number) { return parameterNameTable[(size_t) number]; }

std::string text (const TarnovexParameter& p) { return p.getValueText().toStdString(); }

// StringParameter gets this as a pointer with a separate count, so the 3 passed beside it has to
// match the entries here.
const char* const threeTexts[] = { "One", "Two", "Three" };
}

//==============================================================================
TEST (ParameterBase, MidiMappingUnipolarAndBipolar)
{
    IntParameter bipolar (16, row (16), true, "", -2, 2, false);
    IntParameter unipolar (14, row (14), false, "", 0, 100, false);

    struct Case { TarnovexParameter* p; int midi; float normalised; };
    // A bipolar parameter needs an exact centre, which 0..127 does not have. MIDI 0 and 1
    // therefore share position 0 and the rest spreads over 126 steps: (64 - 1) / 126 = 0.5. A
    // unipolar one uses the full span, 127 / 127 = 1.
    const Case cases[] = { { &bipolar, 0, 0.0f }, { &bipolar, 1, 0.0f }, { &bipolar, 64, 0.5f }, { &bipolar, 127, 1.0f },
                           { &unipolar, 0, 0.0f }, { &unipolar, 127, 1.0f } };

    for (const auto& c : cases)
    {
        // Starts outside 0..1, so a setMidiValue that stores the value but does not report it
        // through the reference fails as well.
        float n = -1.0f;
        c.p->setMidiValue (c.midi, n);
        EXPECT_FLOAT_EQ (n, c.normalised) << c.midi;
        EXPECT_FLOAT_EQ (c.p->getValue(), c.normalised) << c.midi;
    }

    // The way back gives 1 for the bipolar minimum, so MIDI 0 does not survive a round trip. For
    // the unipolar one 0.5 * 127 = 63.5 is rounded up to 64.
    bipolar.setValue (0.0f);
    EXPECT_EQ (bipolar.getMidiValue(), 1);
    bipolar.setValue (0.5f);
    EXPECT_EQ (bipolar.getMidiValue(), 64);
    bipolar.setValue (1.0f);
    EXPECT_EQ (bipolar.getMidiValue(), 127);
    unipolar.setValue (0.5f);
    EXPECT_EQ (unipolar.getMidiValue(), 64);
}

TEST (ParameterBase, NamesTextsAndLocking)
{
    FloatParameter p (150, row (150), false, "%", 0.0f, 100.0f, "d1", false);
    // The expected name stops after 23 characters although 100 are allowed, so the shortening does
    // not come from the argument. The name member holds a different, shorter text.
    EXPECT_EQ (p.getName (100), "Velocity Filter Freq Am");
    EXPECT_EQ (p.name, "VeloFilterFrqAmt");

    IntParameter position (177, row (177), false, "", 0, 255, false);
    // copyShortName is given no size, so the buffer must have room for the text and its
    // terminator.
    char shortName[32] {};
    position.copyShortName (shortName);
    EXPECT_STREQ (shortName, "Osc 1 Wavet");
    EXPECT_EQ (position.name, "Osc 1 Wavetable Position");
    // The template is as wide as the widest value: 255 needs three places.
    EXPECT_EQ (position.getTemplateText(), "###");

    // The host labels automation with the text of the value it asks about.
    p.setValue (0.1f);
    EXPECT_EQ (p.getText (0.5f, 100), "50.0");
    // The real value 12.345 is first formatted with one decimal as 12.3 and then cut to three
    // characters, which leaves the point at the end.
    EXPECT_EQ (p.getText (0.12345f, 3), "12.");
    EXPECT_EQ (text (p), "10.0");

    // A lock holds off both setValue and the host's notifying call, while setNormalised still gets
    // through. Code that must change a locked parameter depends on that difference.
    p.setLocked (true);
    p.setValue (0.7f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.1f);
    p.setValueNotifyingHost (0.7f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.1f);
    p.setNormalised (0.7f);
    EXPECT_FLOAT_EQ (p.getValue(), 0.7f);
}

TEST (ParameterBase, MacroOffsetIsClamped)
{
    // With the last argument true the engine gets the position in 0..1, so the limit shows up as 1
    // and not as 100. The sums before clamping are 0.9 + 0.3 = 1.2 and 0.1 - 0.3 = -0.2.
    FloatParameter p (4, row (4), false, "%", 0.0f, 100.0f, "d0", true);
    p.setValue (0.9f);
    p.setMacroOffset (0.3f);
    EXPECT_FLOAT_EQ (p.getModulatedNormalised(), 1.0f);
    EXPECT_FLOAT_EQ (p.getEngineValue().f, 1.0f);
    p.setValue (0.1f);
    p.setMacroOffset (-0.3f);
    EXPECT_FLOAT_EQ (p.getModulatedNormalised(), 0.0f);
}

TEST (ParameterBase, TextHelpers)
{
    char out[32] {};
    struct IntCase { int v; const char* expected; };
    // Eight characters are the limit and a minus sign counts as one of them: -1234567 just fits,
    // while the nine digits of 100000000 are replaced by a word.
    for (const auto& c : { IntCase { 99999999, "99999999" }, IntCase { 100000000, "Huge!" },
                           IntCase { -1234567, "-1234567" }, IntCase { 0, "0" } })
    {
        TarnovexParameter::formatInteger (c.v, out);
        EXPECT_STREQ (out, c.expected);
    }

    // Parsing takes the longest leading number and ignores the rest, so "1.5.7" ends at its second
    // point. Text without a leading number gives 0 and not an error.
    struct ParseCase { const char* text; float expected; };
    for (const auto& c : { ParseCase { "-12.5", -12.5f }, ParseCase { "3", 3.0f }, ParseCase { "", 0.0f },
                           ParseCase { "12 Hz", 12.0f }, ParseCase { "1.5.7", 1.5f }, ParseCase { "abc", 0.0f },
                           ParseCase { "0.25x", 0.25f } })
        EXPECT_FLOAT_EQ (TarnovexParameter::parseDecimalString (c.text), c.expected) << c.text;
}

//==============================================================================
TEST (IntegerKinds, RangesDefaultsAndRounding)
{
    // Without an explicit default, a bipolar parameter starts in the middle of its range and a
    // unipolar one, like the width below, at its minimum.
    IntParameter octave (16, row (16), true, "Octaves", -2, 2, false);
    EXPECT_FLOAT_EQ (octave.getDefaultReal(), 0.0f);
    EXPECT_FLOAT_EQ (octave.getDefaultValue(), 0.5f);

    IntParameter width (14, row (14), false, "%", 50, 99, false);
    EXPECT_FLOAT_EQ (width.getDefaultReal(), 50.0f);

    // Position 0.625 in 0..4 is exactly 2.5, a tie, which makes the different roundings visible.
    IntParameter four (44, row (44), false, "", 0, 4, false);
    four.setValue (0.625f);
    EXPECT_EQ (text (four), "3");                                          // 2.5 away from zero
    EXPECT_FLOAT_EQ (four.getNormalisableRange().convertFrom0to1 (0.625f), 3.0f); // a host reads the 3 shown
    EXPECT_FLOAT_EQ (four.getStoredRange().convertFrom0to1 (0.625f), 2.5f);       // patches store linearly
    EXPECT_FLOAT_EQ (four.getNormalisableRange().snapToLegalValue (2.5f), 2.0f); // framework: to even
    // The shown 3 goes back to a position as 3 / 4 = 0.75. Both ends of the range count, so 0..4
    // has five steps.
    EXPECT_FLOAT_EQ (four.getSteppedNormalised(), 0.75f);
    EXPECT_EQ (four.getNumSteps(), 5);

    IntParameter level (85, row (85), false, "%", 0, 100, true);
    IntParameter plain (87, row (87), false, "%", 0, 100, false);
    for (auto* p : { &level, &plain })
    {
        // The offset moves the real value from 50 to 75 but leaves the text at 50, so the display
        // keeps showing what the user set.
        p->setValue (0.5f);
        p->setMacroOffset (0.25f);
        EXPECT_EQ (text (*p), "50");
        EXPECT_EQ (p->getRealValue().i, 75);
    }
    // The last constructor argument decides the form the engine gets: level is read as a float and
    // plain as an int, both from the same modulated 75.
    EXPECT_FLOAT_EQ (level.getEngineValue().f, 75.0f);
    EXPECT_EQ (plain.getEngineValue().i, 75);

    IntParameter detune (13, row (13), true, "Cents", -1200, 1200, false);
    // Typed values are clamped before they are converted, so -5000 counts as -1200. 600 becomes
    // (600 + 1200) / 2400 = 0.75, and unreadable text counts as 0, which is the centre here and
    // not the minimum.
    EXPECT_FLOAT_EQ (detune.textToNormalised ("-5000"), 0.0f);
    EXPECT_FLOAT_EQ (detune.getValueForText ("600"), 0.75f);
    EXPECT_FLOAT_EQ (detune.getValueForText ("garbage"), 0.5f);
    EXPECT_EQ (detune.getTemplateText(), "#####");
}

TEST (IntegerKinds, MixesSwitchesListsAndPanModes)
{
    MixParameter mix (46, row (46), true, "");
    // The stored value is the second share, 30; the first is its complement, 70. Both are padded
    // to three places so that the text keeps its width, while getValueString gives the plain
    // number.
    mix.setValue (0.3f);
    EXPECT_EQ (text (mix), " 70/ 30");
    EXPECT_EQ (mix.getValueString(), "30");
    mix.setValue (1.0f);
    EXPECT_EQ (text (mix), "  0/100");
    EXPECT_EQ (mix.getTemplateText(), "100/100");

    LfoMixParameter lfoMix (46, row (46), "");
    EXPECT_FLOAT_EQ (lfoMix.getDefaultReal(), 50.0f);
    // The same position as in the plain mix above, but the text is not the simple complement: it
    // shows 75 and 25 while the real value stays 30.
    lfoMix.setValue (0.3f);
    EXPECT_EQ (text (lfoMix), " 75/ 25");
    EXPECT_EQ (lfoMix.getRealValue().i, 30);

    IntSwitchParameter chorus (43, row (43), false, "%", 0, 100, "Off");
    // The minimum is shown as the word given to the constructor, and that word is accepted as
    // input too. Numbers still work and are clamped, so 150 counts as 100.
    EXPECT_EQ (text (chorus), "Off");
    EXPECT_FLOAT_EQ (chorus.textToNormalised ("Off"), 0.0f);
    EXPECT_FLOAT_EQ (chorus.textToNormalised ("40"), 0.4f);
    EXPECT_FLOAT_EQ (chorus.textToNormalised ("150"), 1.0f);

    StringParameter list (48, row (48), true, "", threeTexts, 3);
    EXPECT_FLOAT_EQ (list.getDefaultValue(), 0.5f);
    // Three entries span the indices 0 to 2, so 0.74 * 2 = 1.48 is rounded to index 1.
    list.setValue (0.74f);
    EXPECT_EQ (text (list), "Two");
    EXPECT_EQ (list.getText (1.0f, 100), "Three");
    EXPECT_FLOAT_EQ (list.textToNormalised ("Three"), 1.0f);
    // The lookup respects case, and a text that matches no entry falls back to the first.
    EXPECT_FLOAT_EQ (list.textToNormalised ("three"), 0.0f);
    EXPECT_EQ (list.getNumSteps(), 3);

    BoolParameter on (84, row (84), false, 1);
    EXPECT_FLOAT_EQ (on.getDefaultValue(), 1.0f);
    EXPECT_EQ (on.getText (on.getDefaultValue(), 10), "On");

    PanModeParameter pan (165, row (165));
    EXPECT_EQ (pan.getAllValueStrings()[0], "1 - Left to Right");
    EXPECT_EQ (pan.getAllValueStrings()[4], "5 - Dynamic");
    // The list holds long descriptions, but the parameter's own text is only the number counted
    // from 1: 0.5 * 4 = 2 is the third mode.
    pan.setValue (0.5f);
    EXPECT_EQ (text (pan), "3");
}

//==============================================================================
TEST (FloatKinds, LinearRoundingAndRangeStart)
{
    FloatParameter p (4, row (4), false, "%", 0.0f, 100.0f, "d1", false);
    // The real value 12.345 is rounded to the one decimal of "d1" before getValueString pads it to
    // three. With the offset the engine likewise gets 22.3 and not 22.345.
    p.setValue (0.12345f);
    EXPECT_EQ (text (p), "12.3");
    EXPECT_EQ (p.getValueString(), "12.300");
    p.setMacroOffset (0.1f);
    EXPECT_NEAR (p.getEngineValue().f, 22.3f, 1.0e-5f);

    FloatParameter sep (3, row (3), true, "Semitones", -24.0f, 24.0f, "d1", false);
    sep.setValue (0.5f);
    EXPECT_FLOAT_EQ (sep.getRealValue().f, 0.0f);
    EXPECT_FLOAT_EQ (sep.textToNormalised ("-30"), 0.0f);

    FloatParameter start (3, row (3), false, "Semitones", 0.0f, 24.0f, "d1", false);
    start.setValue (0.5f);
    EXPECT_FLOAT_EQ (start.getRealValue().f, 12.0f);
    // Moving the start keeps the end and the stored position, so the real value changes: 0.5 is 12
    // in 0..24 but 0 in -24..24.
    start.setRangeStart (-24.0f);
    EXPECT_FLOAT_EQ (start.getNormalisableRange().end, 24.0f);
    EXPECT_FLOAT_EQ (start.getRealValue().f, 0.0f);
}

TEST (FloatKinds, RangeStartsMovedOnTwoThreadsAtOnceLeaveOneWholeRange)
{
    // The message thread and a host's state call may move a range's start at the
    // same moment while a host thread converts values through it. Every start here
    // is new, so both threads keep adding to the parameter's list of built ranges;
    // a few fresh parameters give the race a few chances.
    for (int round = 0; round < 6; ++round)
    {
        FloatParameter separation (3, row (3), false, "Semitones", 0.0f, 24.0f, "d1", false);

        std::atomic<bool> stop { false };
        std::atomic<int> torn { 0 };
        std::thread reader ([&]
        {
            while (! stop.load())
            {
                // Reads the minimum once, so the three checks look at the same value. Valid starts
                // are the initial 0 and the whole numbers down to -400 that the two movers set;
                // anything else would be a mixed state.
                const float minimum = separation.getMinimum();
                if (minimum > 0.0f || minimum < -400.0f || minimum != std::floor (minimum))
                    ++torn;
                if (! std::isfinite (separation.realToNormalised (1.0f)))
                    ++torn;
            }
        });

        // The first arguments 1 and 201 give the threads separate starts, -1 to -200 and -201 to
        // -400, so neither finds a range the other has built.
        auto mover = [&separation] (int first)
        {
            for (int i = 0; i < 200; ++i)
                separation.setRangeStart ((float) -(first + i));
        };
        std::thread one (mover, 1);
        std::thread two (mover, 201);
        // Both movers finish before the reader is told to stop, so it converts during all of their
        // changes. It is joined before torn is checked and before the parameter goes out of scope.
        one.join();
        two.join();
        stop = true;
        reader.join();

        EXPECT_EQ (torn.load(), 0);
        separation.setRangeStart (-24.0f); // a start built before is found again
        EXPECT_FLOAT_EQ (separation.getNormalisableRange().start, -24.0f);
        EXPECT_FLOAT_EQ (separation.getNormalisableRange().end, 24.0f);
    }
}

TEST (FloatKinds, APreparedRangeStartIsSelectedWithoutAllocatingOrTellingAndAnUnpreparedOneIsRefused)
{
    // The audio thread may switch the separation's range: only to a range built
    // before, and without a change message (that would post).
    FloatParameter separation (3, row (3), false, "Semitones", 0.0f, 24.0f, "d1", false);
    separation.setValue (0.5f);
    // Both ranges are built here, before any counting starts, because building one may allocate.
    separation.prepareRangeStart (0.0f);
    separation.prepareRangeStart (-24.0f);

    struct Changes : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } changes;
    separation.addChangeListener (&changes);

    struct Case { float start; bool prepared; float minimum; float real; };
    // The order matters, as each case starts from the range the previous one left. The refused -12
    // has to leave -24 in place, and the last case returns to 0, where position 0.5 is 12 again.
    const Case cases[] = { { -24.0f, true, -24.0f, 0.0f }, { -12.0f, false, -24.0f, 0.0f }, { 0.0f, true, 0.0f, 12.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start);
        // Counting starts after SCOPED_TRACE, which may allocate itself, and is read straight
        // after the one call under test.
        AllocationCounter counter;
        const bool selected = separation.selectRangeStart (c.start);
        EXPECT_EQ (counter.count(), 0u);
        EXPECT_EQ (selected, c.prepared);
        EXPECT_FLOAT_EQ (separation.getMinimum(), c.minimum);
        EXPECT_FLOAT_EQ (separation.getRealValue().f, c.real);
        EXPECT_FLOAT_EQ (separation.getNormalisableRange().convertFrom0to1 (0.5f), c.real) << "hosts convert in the range selected";
    }

    // A ChangeBroadcaster delivers its messages later, on the message thread, so a count of 0
    // means something only after the queue has had time to run.
    tvxtest::pumpMessagesFor (50);
    EXPECT_EQ (changes.count, 0);
    // The listener is declared after the parameter and so destroyed first; it must be removed
    // while both exist.
    separation.removeChangeListener (&changes);
}

TEST (FloatKinds, LogarithmicForwardAndInverse)
{
    LogFloatParameter freq (2, row (2), false, "Hz", 16.0f, 16000.0f, "d0", 0.0f, true);
    // Halfway through three decades is 16 * 10^1.5 = 505.96, which "d0" rounds to 506. The typed
    // 506 therefore comes back slightly above 0.5.
    EXPECT_FLOAT_EQ (freq.toReal (0.5f), 506.0f);
    EXPECT_NEAR (freq.textToNormalised ("506"), (std::log10 (506.0f) - std::log10 (16.0f)) / 3.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (freq.textToNormalised ("5"), 0.0f);
    EXPECT_FLOAT_EQ (freq.getValueForText ("99999"), 1.0f);

    LogFloatParameter glide (54, row (54), false, "Secs", 0.004f, 20.0f, "d2", 0.1f, false);
    // The range starts at 0.004, but with two decimals that rounds to 0, so the lowest position
    // gives a real zero.
    EXPECT_FLOAT_EQ (glide.toReal (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (glide.toReal (1.0f), 20.0f);

    // The blended search lands where the value is shown back as typed.
    LogFloatParameter attack (25, row (25), false, "Secs", 0.001f, 15.0f, "d4", 0.002f, false);
    for (const char* typed : { "0.5000", "2.0000", "0.0100", "12.0000" })
    {
        attack.setValue (attack.getValueForText (typed));
        // Allows 0.2 percent of the typed value plus one step of the fourth decimal; for 2.0000
        // that is 0.0041.
        EXPECT_NEAR (std::stof (text (attack)), std::stof (typed), 0.002f * std::stof (typed) + 0.0001f) << typed;
    }
}

TEST (FloatKinds, FloatIntForms)
{
    FloatIntParameter rate (180, row (180), false, "bpm", 16.0f, 768.0f, "d0", 0.0f, false, "Bts/Bar", 1, 64);
    rate.setIntMode (true);
    // Whole-number mode uses the second range, 1..64: 1 + 0.5 * 63 = 32.5 is rounded to 33. The
    // "i" in the value string tells this form from the float one.
    rate.setValue (0.5f);
    EXPECT_EQ (text (rate), "33");
    EXPECT_EQ (rate.getLabel(), "Bts/Bar");
    EXPECT_EQ (rate.getRealValue().i, 33);
    EXPECT_EQ (rate.getValueString(), "33i");
    EXPECT_FLOAT_EQ (rate.getValueForText ("8"), 7.0f / 63.0f);
    EXPECT_EQ (rate.getTemplateText(), "##");

    rate.setIntMode (false);
    EXPECT_EQ (rate.getLabel(), "bpm");
    // This conversion is stricter than parseDecimalString: a trailing "f" is accepted, but another
    // letter makes the whole text count as unreadable and gives position 0.
    EXPECT_FLOAT_EQ (rate.textToNormalised ("120.00f"), rate.getValueForText ("120"));
    EXPECT_FLOAT_EQ (rate.textToNormalised ("120x"), 0.0f);
    EXPECT_FLOAT_EQ (rate.textToNormalised (""), 0.0f);
}

TEST (FloatKinds, LfoRateSyncedSnapping)
{
    Tvx_LfoRateParameter rate (56, row (56));
    EXPECT_EQ (rate.getLabel(), "Hz");
    rate.setSyncMode (true);
    EXPECT_EQ (rate.getLabel(), "Cycles/B");

    struct Case { float normalised; float rate; const char* shown; };
    // Synced positions first map linearly to 0.125..64 and then snap: 0.005 gives about 0.444 and
    // lands on 0.5. The third case maps to 0.9 and lands on 2/3, though 1 is closer, so this is
    // not rounding to the nearest whole number. The text is cut and not rounded, hence 0.666.
    const Case cases[] = { { 0.0f, 0.125f, "0.125" }, { 0.005f, 0.5f, "0.500" },
                           { (0.9f - 0.125f) / 63.875f, 2.0f / 3.0f, "0.666" }, { 1.0f, 64.0f, "64.00" } };
    for (const auto& c : cases)
    {
        rate.setValue (c.normalised);
        EXPECT_FLOAT_EQ (rate.getRealValue().f, c.rate) << c.normalised;
        EXPECT_EQ (text (rate), c.shown) << c.normalised;
    }

    // A whole number of 0 cycles means no position: it is limited to the range.
    EXPECT_FLOAT_EQ (rate.getValueForText ("0"), 0.0f);
    EXPECT_FLOAT_EQ (rate.getValueForText ("64"), 1.0f);
}

TEST (FloatKinds, VolumeCurveAndModes)
{
    VolumeParameter volume (8, row (8), false);
    volume.setValue (0.0f);
    EXPECT_EQ (text (volume), "-oo");
    // The lowest position reads as minus infinity, but its gain is not zero: 0.0019953 is
    // 10^(-54/20), or -54 dB.
    EXPECT_NEAR (volume.getRealValue().f, 0.0019953f, 1.0e-6f);
    volume.setValue (1.0f);
    EXPECT_EQ (text (volume), "0.0");
    EXPECT_FLOAT_EQ (volume.getRealValue().f, 1.0f);

    PolyFloatParameter curve (67, row (67), true, "Semitones", ParameterLists::pitchCurve.data(), 11, "d2");
    struct Case { float x; float real; };
    // The curve is not a straight line: that would give -7 + 14 * 0.125 = -5.25 at 0.125, not
    // -4.5. The inverse has to follow the same curve, which the round trip of -3.3 checks.
    for (const auto& c : { Case { 0.0f, -7.0f }, Case { 0.5f, 0.0f }, Case { 1.0f, 7.0f }, Case { 0.125f, -4.5f } })
        EXPECT_NEAR (curve.toReal (c.x), c.real, 1.0e-5f) << c.x;
    EXPECT_FLOAT_EQ (curve.textToNormalised ("1"), 0.625f);
    EXPECT_NEAR (curve.toReal (curve.textToNormalised ("-3.3")), -3.3f, 0.01f);

    ModalFloatParameter amount (107, row (107), true, ParameterLists::modModes.data(), 20);
    amount.setMode (10); // -7..7, 2 decimals
    // The text uses the mode's range, -7 + 0.75 * 14 = 3.5, while the real value is the share of
    // full depth, 2 * 0.75 - 1 = 0.5. Input is read as a percentage even in this mode: (50 + 100)
    // / 200 = 0.75.
    amount.setValue (0.75f);
    EXPECT_EQ (text (amount), "3.50");
    EXPECT_FLOAT_EQ (amount.getRealValue().f, 0.5f);
    EXPECT_FLOAT_EQ (amount.textToNormalised ("50"), 0.75f);
    // Changing the mode keeps the position, so the amount reaching the engine stays 0.5 and only
    // its text and unit change.
    amount.setMode (0); // -100..100, 0 decimals
    EXPECT_EQ (text (amount), "50");
    EXPECT_EQ (amount.getLabel(), "%");
    EXPECT_FLOAT_EQ (amount.getRealValue().f, 0.5f);
    EXPECT_FLOAT_EQ (amount.textToNormalised ("50"), 0.75f);
    EXPECT_FLOAT_EQ (amount.textToNormalised ("-400"), 0.0f);
    EXPECT_EQ (amount.getValueString(), "0.500000");
}
