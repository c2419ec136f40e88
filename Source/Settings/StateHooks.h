#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// What the state chunk and the user data file take from parts that own their own
// state (chord memory, macros, the engine's tables, the MIDI-CC map, the patch
// browser's properties). Each owner installs its pair on the processor; an empty
// hook means the part is absent: the chunk then writes an empty child of that
// name and a restore hands it nothing, and the user data file keeps the stored
// child as it is.
struct StateHooks
{
    // The chord memory's "chords" tree; asked for only while "ChordMemory" is on.
    std::function<juce::ValueTree()> getChords;

    // "macro_data": one child per macro.
    std::function<juce::ValueTree()> getMacroData;
    std::function<void (const juce::ValueTree&)> setMacroData;

    // "wavetable_data": oscillator 1, oscillator 2, LFO 1 and LFO 2 tables in that
    // order. A restore receives at most four children; fewer leave the remaining
    // tables as they are.
    std::function<juce::ValueTree()> createWavetableData;
    std::function<void (const juce::ValueTree&)> restoreWavetableData;

    // Children of the user data file.
    std::function<juce::ValueTree()> getMidiCCMap;        // "MIDICC"
    std::function<juce::ValueTree()> getBrowserProperties; // "LYX_Props"
};
