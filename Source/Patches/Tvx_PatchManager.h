#pragma once

#include "VK_Shared_Lib/Library/PatchManager.h"

#include <functional>

class Tvx_ValueTreeState;

// The product's patch manager: a patch of this instrument also carries the chord
// memory ("chords", while "ChordMemory" is on) and the four oscillator and LFO
// tables ("wavetable_data"). A load gives every product parameter the patch does
// not set its default and sets the mode parameters first, so a patch never inherits
// values from the one before; each parameter changes (and is announced) at most
// once. Undoing a load puts the tables back too. Older preset files (".fxp",
// ".aupreset") are listed for conversion.
class Tvx_PatchManager : public varnek::lyx::PatchManager
{
public:
    Tvx_PatchManager (Tvx_ValueTreeState& parameterTree, const juce::File& userDataFile);
    ~Tvx_PatchManager() override;

    void addMacroDataToPatch (juce::ValueTree& patch, juce::ValueTree inputs) override;
    void restoreMacroData (const juce::ValueTree& patch) override;
    void applyParameterData (const juce::ValueTree& parameterData) override;
    bool loadPatchFile (const juce::String& path) override;
    void convertLegacyPatches (varnek::gui::AlertThreadJob* job, juce::String folder) override;

    static bool isLegacyPatchFile (const juce::File& file);

    // Where the voice engine's tables plug in: "wavetable_data" out and in. A restore
    // receives only a tree that a patch actually holds; a patch without tables
    // leaves them as they are.
    std::function<juce::ValueTree()> createWavetableData;
    std::function<void (const juce::ValueTree&)> restoreWavetableData;

    // Called once the mode parameters are set, before the others: whatever ranges and
    // units wait for them must be in force now, as the other values are converted
    // from their real values (set by the processor).
    std::function<void()> onModeParametersApplied;

    // Where the conversion of older preset files plugs in (it runs as a job).
    std::function<void (varnek::gui::AlertThreadJob*, const juce::String& folder)> legacyConversion;

protected:
    juce::ValueTree captureLoadExtras() override;
    void restoreLoadExtras (const juce::ValueTree& extras) override;

private:
    // "AuxModDestination", "FilterType" and the four controller destinations: the
    // parameters that decide what the others mean are set before them.
    void applyModeParameters (const juce::ValueTree& parameterData);

    Tvx_ValueTreeState& valueTreeState;
};
