/*
 * Compile-time tables that turn a choice's position into its shown text, and an amount's position
 * into its range and unit. Position is the only link between them: auxDestTexts, auxModes and the
 * tail of modModes follow one order and have to change together. Each array's size is written out,
 * so an entry too many does not compile, while one too few leaves a null pointer at the end of a
 * text list.
 */
#pragma once

#include "Parameters/FloatParameters.h"

#include <array>

// The value texts, mode tables and curve tables of the product's parameters. They
// are part of the stored format: list positions are saved in patches and projects.
namespace ParameterLists
{
    inline constexpr std::array<const char*, 11> oscWaveTexts { { "Triangle", "Sawtooth", "Square", "Pulse", "PWM", "Full Organ", "Harpsichord", "Strong Lead", "Double Pulse", "Gritty", "Wavetable (WT)" } };
    inline constexpr std::array<const char*, 2> noiseTexts { { "White", "Pink" } };
    // The position also selects the amount's mode: "Filter Sep" at 5 reads auxModes[5], -24 to 24
    // semitones, and modModes[5 + 11] holds the same range.
    inline constexpr std::array<const char*, 9> auxDestTexts { { "Off", "Osc 2 Pitch", "PW 1", "PW 2", "PW 1 & 2", "Filter Sep", "Filter Q", "Osc Mix", "Noise Mix" } };
    // The second three repeat the first three in order, so "Gliss" at 2 has its "-Fixd" form at 2
    // + 3 = 5.
    inline constexpr std::array<const char*, 6> glideTexts { { "Norm", "Auto", "Gliss", "Norm-Fixd", "Auto-Fixd", "Gliss-Fixd" } };
    inline constexpr std::array<const char*, 3> glideSpreadTexts { { "Off", "Mild", "Wild" } };
    inline constexpr std::array<const char*, 3> ringModTexts { { "Off", "Half", "Full" } };
    inline constexpr std::array<const char*, 2> sumTexts { { "No Sum", "Sum Amount" } };
    inline constexpr std::array<const char*, 2> envSourceTexts { { "Env 1", "Env 2" } };
    inline constexpr std::array<const char*, 13> lfoWaveTexts { { "Triangle", "Tri 3 step", "Tri 5 step", "Sawtooth", "Saw 4 step", "Saw 8 step", "Square", "Pattern 1", "Pattern 2", "Guitar", "Filter Env", "Random", "User LFO" } };
    inline constexpr std::array<const char*, 4> lfoSyncTexts { { "Free", "Lock", "ENV Rate Clock", "Midi" } };
    inline constexpr std::array<const char*, 2> offOnTexts { { "Off", "On" } };
    // Three blocks of three: positions 3 to 5 are the 2 Pole forms of 0 to 2, and 6 to 8 are the
    // pairs.
    inline constexpr std::array<const char*, 9> filterTypeTexts { { "Low Pass", "Bnd Pass", "Hi Pass", "LP 2 Pole", "BP 2 Pole", "HP 2 Pole", "LP // BP", "LP // HP", "BP // HP" } };
    inline constexpr std::array<const char*, 5> triggeringTexts { { "Single", "Mult", "Rpt 1", "Rpt 2", "Rpt 1+2" } };
    inline constexpr std::array<const char*, 2> tempoSourceTexts { { "Internal", "External" } };
    // From position 2 on, the number shown is 4 * (position - 1): position 4 is "Poly 12".
    inline constexpr std::array<const char*, 6> functionTexts { { "Mono", "Duo", "Poly 4", "Poly 8", "Poly 12", "Poly 16" } };
    inline constexpr std::array<const char*, 5> arpeggioTexts { { "Off", "Up", "Down", "Up/Down", "Random" } };
    inline constexpr std::array<const char*, 4> arpOctaveTexts { { "Up", "Down", "Up/Down", "Random" } };
    inline constexpr std::array<const char*, 2> arpOrderTexts { { "Pitch", "Play" } };
    inline constexpr std::array<const char*, 2> tableLfoTexts { { "LFO 1", "LFO 2" } };
    // Four scales of twelve keys follow "Off", so a position is 1 + 12 * scale + key, both counted
    // from 0: "D Harmonic" is 1 + 12 + 2 = 15. A key left out of one scale would shift every scale
    // after it.
    inline constexpr std::array<const char*, 49> chordKeyTexts { { "Off", "C Major", "C# Major", "D Major", "D# Major", "E Major", "F Major", "F# Major", "G Major", "G# Major", "A Major", "A# Major", "B Major", "C Harmonic", "C# Harmonic", "D Harmonic", "D# Harmonic", "E Harmonic", "F Harmonic", "F# Harmonic", "G Harmonic", "G# Harmonic", "A Harmonic", "A# Harmonic", "B Harmonic", "C Melodic", "C# Melodic", "D Melodic", "D# Melodic", "E Melodic", "F Melodic", "F# Melodic", "G Melodic", "G# Melodic", "A Melodic", "A# Melodic", "B Melodic", "C Natural", "C# Natural", "D Natural", "D# Natural", "E Natural", "F Natural", "F# Natural", "G Natural", "G# Natural", "A Natural", "A# Natural", "B Natural" } };
    inline constexpr std::array<const char*, 2> chordModeTexts { { "Classic", "Stacked" } };
    // From "Poly 2Vc" on, the position equals the number in the text: "Poly 5Vc" is 5.
    inline constexpr std::array<const char*, 9> unisonTexts { { "Off", "Mono", "Poly 2Vc", "Poly 3Vc", "Poly 4Vc", "Poly 5Vc", "Poly 6Vc", "Poly 7Vc", "Poly 8Vc" } };
    // From position 1 each note value takes three places, t, plain and d, so 1/8 is 5 and 1/4 is 5
    // + 3 = 8. "1/32" and "4/4" stand alone at the two ends.
    inline constexpr std::array<const char*, 14> delaySyncTexts { { "1/32", "1/16t", "1/16", "1/16d", "1/8t", "1/8", "1/8d", "1/4t", "1/4", "1/4d", "2/4t", "2/4", "2/4d", "4/4" } };
    inline constexpr std::array<const char*, 2> feedbackModeTexts { { "Direct", "Crossed" } };
    // Positions 6 to 9 do not follow the identifiers in ParameterNames.h: here the LFO position
    // entries come before the LFO rates, there the rates come first. A position in this list is
    // therefore no offset into a group of amounts.
    inline constexpr std::array<const char*, 13> modDestTexts { { "Drive", "Filter Freq", "Filter Sep", "Filter Q", "Osc 1 WT Pos", "Osc 2 WT Pos", "User LFO 1 Pos", "User LFO 2 Pos", "LFO 1 Rate", "LFO 2 Rate", "Pitch LFO Amnt", "Filter LFO Amnt", "Aux LFO Amount" } };
    // The first thirteen entries name the same targets as modDestTexts in the same order, some
    // spelled differently; the last four exist only here.
    inline constexpr std::array<const char*, 17> veloDestTexts { { "Drive", "Filter Freq", "Filter Sep", "Filter Q", "Osc 1 Table Pos", "Osc 2 Table Pos", "LFO 1 Table Pos", "LFO 2 Table Pos", "LFO 1 Rate", "LFO 2 Rate", "Pitch LFO Amnt", "Filter LFO Amnt", "Aux LFO Amount", "Attack", "Release", "Drive Scale", "Env 2 Peak" } };

    // The number in each text is its position plus one: a stored 0 shows "1 - Left to Right".
    inline constexpr std::array<const char*, 5> panModeTexts { { "1 - Left to Right", "2 - Random", "3 - Alternate",
                                                                 "4 - Pseudo-Random", "5 - Dynamic" } };

    // Modes of the aux-mod amounts; the index equals the "AuxModDestination" choice.
    inline constexpr std::array<ModalFloatParameter::Mode, 9> auxModes { {
        { -7.0f, 7.0f, "d2", "semitones" },
        { -7.0f, 7.0f, "d2", "semitones" },
        { -50.0f, 50.0f, "d2", "%" },
        { -50.0f, 50.0f, "d2", "%" },
        { -50.0f, 50.0f, "d2", "%" },
        { -24.0f, 24.0f, "d2", "semitones" },
        { -1.0f, 1.0f, "d2", "Q" },
        { -100.0f, 100.0f, "d0", "%" },
        { -100.0f, 100.0f, "d0", "%" } } };

    // Modes of the four modulation groups' amounts (index = position in the group;
    // a group's aux amount moves to index destination + 11 for the aux targets).
    inline constexpr std::array<ModalFloatParameter::Mode, 20> modModes { {
        { -100.0f, 100.0f, "d0", "%" },
        { -100.0f, 100.0f, "d0", "%" },
        { -24.0f, 24.0f, "d2", "semitones" },
        { -1.0f, 1.0f, "d2", "Q" },
        { -100.0f, 100.0f, "d0", "%" },
        { -100.0f, 100.0f, "d0", "%" },
        { -100.0f, 100.0f, "d0", "%" },
        { -100.0f, 100.0f, "d0", "%" },
        { -100.0f, 100.0f, "d0", "%" },
        { -100.0f, 100.0f, "d0", "%" },
        { -7.0f, 7.0f, "d2", "semitones" },
        { -100.0f, 100.0f, "d0", "%" },
        { -7.0f, 7.0f, "d2", "semitones" },
        { -50.0f, 50.0f, "d2", "%" },
        { -50.0f, 50.0f, "d2", "%" },
        { -50.0f, 50.0f, "d2", "%" },
        { -24.0f, 24.0f, "d2", "semitones" },
        { -1.0f, 1.0f, "d2", "Q" },
        { -100.0f, 100.0f, "d0", "%" },
        { -100.0f, 100.0f, "d0", "%" } } };

    // Curve points of "LFOtoPitch" and "LFOtoFilter"; the outer points shape the ends.
    inline constexpr std::array<float, 11> pitchCurve { { -9.5f, -7.0f, -4.5f, -2.5f, -1.0f, 0.0f, 1.0f, 2.5f, 4.5f, 7.0f, 9.5f } };
    // This is pitchCurve times 100 / 7: 7 becomes 100 and 2.5 becomes 35.714287, so both curves
    // have one shape. Zero sits in the middle at index 5, and a changed point needs its mirror
    // changed too to keep the sides alike.
    inline constexpr std::array<float, 11> filterCurve { { -135.714279f, -100.0f, -64.285713f, -35.714287f, -14.285714f, 0.0f,
                                                           14.285714f, 35.714287f, 64.285713f, 100.0f, 135.714279f } };
}
