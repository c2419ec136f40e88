#pragma once

#include "LegacyCodebase/Conversion/LegacyParameterSet.h"

#include <juce_data_structures/juce_data_structures.h>

#include <string>

class Tvx_ValueTreeState;

// Turns a preset file of the previous product version (".fxp" program or
// ".aupreset" holding its XML state chunk) into a current "patch" tree: metadata,
// every current parameter (old positions carried over where the identifier stayed,
// then the renamed, merged and re-ranged ones remapped), the chord memory and the
// four tables, with the old harmonic user waves as wavetables.
//
// A converter owns one legacy parameter set for a whole batch and only reads the
// live parameter tree (its state, defaults and ranges); it never changes the live
// parameters, tables or current patch, and writes nothing to disk. One converter
// must not be used by two threads at once.
class LegacyPatchConverter
{
public:
    explicit LegacyPatchConverter (Tvx_ValueTreeState& parameterTree);
    virtual ~LegacyPatchConverter() = default;

    // The new patch of the file at `path`, or an invalid tree when the file holds no
    // readable previous-version chunk.
    juce::ValueTree convert (const juce::String& path);

    // The same for an inflatable chunk already in memory; `fileName` stands in for
    // the patch name when the old patch has none.
    juce::ValueTree convertChunk (const void* data, size_t numBytes, const juce::String& fileName);

    // The conversion proper, from the chunk read twice: with values converted to
    // normalised numbers (`convertedOld`) and with the old texts (`rawOld`).
    juce::ValueTree convertTrees (const juce::ValueTree& convertedOld, const juce::ValueTree& rawOld,
                                  const juce::String& fileName);

    Version2::TarnovexState& getLegacyParameters() noexcept { return legacyParameters; }

    // What a patch stores for a normalised position of a parameter: the position
    // limited to 0..1 and mapped linearly through the range; integer and choice kinds
    // snap to the nearest whole number, halves to even.
    static float rangeValueOf (const juce::RangedAudioParameter& parameter, float normalised);

private:
    struct Work;

    void remapControllerRoutes (Work&);
    void remapLfoWaveform (Work&);
    void remapLfoSync (Work&);
    void remapOsc2Detune (Work&);
    void remapDelayLevels (Work&);
    void remapDelayLength (Work&);
    void convertToRangeValues (Work&);
    void remapTempo (Work&);
    void remapSyncedLfoRates (Work&);
    void remapOscillatorWaveforms (Work&);

    Tvx_ValueTreeState& parameters;
    Version2::TarnovexState legacyParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LegacyPatchConverter)
};

// Reads a preset file and, when it holds one previous-version chunk, its
// "tarnovex" tree (values converted when asked); otherwise an invalid tree.
juce::ValueTree readLegacyPatchTree (Version2::TarnovexState& legacyParameters, const std::string& path,
                                     bool convertNames);
