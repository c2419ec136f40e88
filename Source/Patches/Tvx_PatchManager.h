#pragma once

#include "VK_Shared_Lib/PatchBrowser/PatchManager.h"

#include <functional>

class Tvx_ValueTreeState;

// The product's patch manager.
class Tvx_PatchManager : public varnek::lyx::PatchManager
{
public:
    Tvx_PatchManager (Tvx_ValueTreeState& parameterTree, const juce::File& userDataFile);
    ~Tvx_PatchManager() override;

    // Defaults first, then "AuxModDestination", "FilterType" and the four controller
    // destinations: the ranges and units of the modulation amounts and of "FilterSep"
    // follow them, so they are in force before the other values are converted from
    // their real values.
    void applyParameterData (const juce::ValueTree& parameterData) override;

    // Called once those parameters are set, before the others: whatever their ranges
    // and units wait for must be in force now (set by the processor).
    std::function<void()> onModeParametersApplied;

    // Macro assignments, then the stored chord of a patch or state.
    void restoreMacroData (const juce::ValueTree& tree) override;

private:
    Tvx_ValueTreeState& treeState;
    juce::File userDataFile;
};
