/*
 * Saves and restores the mapping trees of the macros and keeps the lists of engine mirrors by
 * target. The trees stay owned by the macro parameters, which are looked up in the parameter tree
 * on each use, while the mirror lists are read by MacroParameter when it resolves its targets.
 */
#include "MacroManager.h"

#include <algorithm>

namespace varnek
{
const juce::Identifier MacroManager::stateType ("macro_data");

MacroManager::MacroManager (juce::AudioProcessorValueTreeState& tree)
    : parameterTree (&tree)
{
    for (const auto& id : macroIds)
        if (auto* macro = getMacro (id))
            macro->setParameterTree (parameterTree);
}

MacroProcessorParameter* MacroManager::getMacro (const juce::String& id) const
{
    // Null both when the id is unknown and when the parameter is of another type, so callers check
    // the result.
    return dynamic_cast<MacroProcessorParameter*> (parameterTree->getParameter (id));
}

MacroProcessorParameter* MacroManager::getMacro (int index) const
{
    return juce::isPositiveAndBelow (index, macroIds.size()) ? getMacro (macroIds[index]) : nullptr;
}

juce::ValueTree MacroManager::getState() const
{
    juce::ValueTree state (stateType);

    for (const auto& id : macroIds)
        if (auto* macro = getMacro (id))
            state.appendChild (macro->getMappings().createCopy(), nullptr);

    return state;
}

void MacroManager::setState (const juce::ValueTree& macroData)
{
    // No transaction of its own: a restore belongs to whatever restores (a patch load
    // is one undo step with its parameters and tables; a host state begins its own).
    for (const auto& id : macroIds)
    {
        if (auto* macro = getMacro (id))
        {
            // Lives for one macro's restore: its destructor sends the value at the end of this
            // block, when the mappings are complete.
            const MacroProcessorParameter::ScopedResendOnce resendOnce (*macro);
            restoreMacro (macroData, id);
        }
    }
}

void MacroManager::restoreMacro (const juce::ValueTree& macroData, const juce::String& id)
{
    auto* macro = getMacro (id);
    if (macro == nullptr || ! macroData.isValid())
        return;

    // A copy, so that a source that shares objects with the live tree stays intact.
    const auto source = macroData.getChildWithName (id).createCopy();
    if (! source.isValid())
        return;

    auto* undoManager = parameterTree->undoManager;
    auto& mappings = macro->getMappings();

    // The existing tree is edited in place rather than replaced, so its listeners stay attached
    // and undo can step back through the edits.
    mappings.removeAllChildren (undoManager);
    mappings.copyPropertiesFrom (source, undoManager);

    // Copied again because a tree node can have only one parent, and each child still belongs to
    // the source being iterated.
    for (const auto& child : source)
        mappings.appendChild (child.createCopy(), undoManager);
}

void MacroManager::registerMirror (const juce::String& targetId, Parameter& mirror)
{
    mirrors[targetId].push_back (&mirror);
}

void MacroManager::unregisterMirror (const juce::String& targetId, Parameter& mirror)
{
    // An emptied list stays in the map: MacroParameter keeps the address of the list in its
    // snapshots, and erasing the entry would leave that pointer dangling. getMirrors reports an
    // empty list as null, so new lookups treat the target as having no mirrors.
    const auto found = mirrors.find (targetId);
    if (found == mirrors.end())
        return;

    auto& list = found->second;
    list.erase (std::remove (list.begin(), list.end(), &mirror), list.end());
}

const std::vector<Parameter*>* MacroManager::getMirrors (const juce::String& targetId) const
{
    const auto found = mirrors.find (targetId);
    return found != mirrors.end() && ! found->second.empty() ? &found->second : nullptr;
}
}
