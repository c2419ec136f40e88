#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The previous version's two additive user waves (24 harmonic levels each, stored
// as the parameters "W1Fund", "W1Hr02".."W1Hr24" and "W2Fund".."W2Hr24", 0..255)
// become static wavetables, each oscillator gets the table of the user wave it
// played, and both LFOs get the default LFO table.
namespace LegacyWavetables
{
    // "Wavetables" with two "Table" children (user wave 1, user wave 2), each
    // {"interpolation-type" 0} with two equal "WaveSource" key frames at positions 0
    // and 255. `rawPatch` is the old "patch" with the values as text.
    juce::ValueTree convertHarmonicTables (const juce::ValueTree& rawPatch);

    // Replaces the properties and children of child `to` of `tables` by those of
    // child `from`; child `to` itself stays in place.
    void copyTableContent (juce::ValueTree& tables, int from, int to);

    // Builds the harmonic tables into `tables` (which receives the two "Table"
    // children) and moves them so each oscillator plays the user wave it selected.
    void chooseOscillatorTables (juce::ValueTree& tables, const juce::ValueTree& rawPatch);

    // "Table" with two "LineSource" key frames: a triangle at 0, a falling ramp at 255.
    juce::ValueTree createDefaultLfoTable();

    // "wavetable_data": oscillator 1, oscillator 2, LFO 1, LFO 2.
    juce::ValueTree createWavetableData (const juce::ValueTree& oscillatorTables);

    // The levels of one user wave (1 or 2) read from the old patch; a missing or
    // unreadable level is 0, and levels are limited to 0..255.
    void readHarmonicLevels (const juce::ValueTree& rawPatch, int wave, unsigned char* levels24);
}
