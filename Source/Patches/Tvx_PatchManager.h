#pragma once

#include "VK_Shared_Lib/PatchBrowser/PatchManager.h"

class Tvx_ValueTreeState;

// The product's patch manager.
class Tvx_PatchManager : public varnek::lyx::PatchManager
{
public:
    Tvx_PatchManager (Tvx_ValueTreeState& parameterTree, const juce::File& userDataFile);
    ~Tvx_PatchManager() override;

    // Macro assignments, then the stored chord of a patch or state.
    void restoreMacroData (const juce::ValueTree& tree) override;

private:
    Tvx_ValueTreeState& treeState;
    juce::File userDataFile;
};
