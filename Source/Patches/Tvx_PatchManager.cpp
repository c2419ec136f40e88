#include "Tvx_PatchManager.h"

#include "Parameters/Tvx_ValueTreeState.h"

Tvx_PatchManager::Tvx_PatchManager (Tvx_ValueTreeState& tree, const juce::File& dataFile)
    : varnek::lyx::PatchManager (tree), treeState (tree), userDataFile (dataFile)
{
}

Tvx_PatchManager::~Tvx_PatchManager() = default;

void Tvx_PatchManager::restoreMacroData (const juce::ValueTree& tree)
{
    varnek::lyx::PatchManager::restoreMacroData (tree);

    const auto chords = tree.getChildWithName ("chords");
    if (chords.isValid())
        treeState.loadChords (chords);
}
