#include "Tvx_PatchManager.h"

#include "Parameters/Tvx_ValueTreeState.h"

Tvx_PatchManager::Tvx_PatchManager (Tvx_ValueTreeState& tree, const juce::File& dataFile)
    : varnek::lyx::PatchManager (tree), treeState (tree), userDataFile (dataFile)
{
}

Tvx_PatchManager::~Tvx_PatchManager() = default;

void Tvx_PatchManager::applyParameterData (const juce::ValueTree& parameterData)
{
    auto* undo = treeState.undoManager;
    if (undo != nullptr && undo->isPerformingUndoRedo())
        return;

    for (auto* p : treeState.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    auto applyChild = [this] (const juce::ValueTree& child)
    {
        if (auto* parameter = treeState.getParameter (child.getProperty ("id").toString()))
        {
            // Performance inputs (pitch bend, mod wheel) are never part of a patch.
            if (auto* flags = dynamic_cast<varnek::ProcessorParameterBase*> (parameter); flags != nullptr && ! flags->inPatches)
                return;

            setParameterFromRealValue (*parameter, (float) child.getProperty ("value"));
        }
    };

    for (const char* first : { "AuxModDestination", "FilterType", "ModWheelDest", "AftertouchDest", "ExpressionDest", "VelocityDest" })
        for (const auto& child : parameterData)
            if (child.hasType ("PARAM") && child.getProperty ("id").toString() == first)
                applyChild (child);

    if (onModeParametersApplied)
        onModeParametersApplied();

    for (const auto& child : parameterData)
        if (child.hasType ("PARAM"))
            applyChild (child);
}

void Tvx_PatchManager::restoreMacroData (const juce::ValueTree& tree)
{
    varnek::lyx::PatchManager::restoreMacroData (tree);

    const auto chords = tree.getChildWithName ("chords");
    if (chords.isValid())
        treeState.loadChords (chords);
}
