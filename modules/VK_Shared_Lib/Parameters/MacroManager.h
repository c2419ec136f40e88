#pragma once

#include "MacroProcessorParameter.h"

#include <map>
#include <vector>

namespace varnek
{
class Parameter;

// Keeps the four macros' mapping trees together: it gives each macro the parameter
// tree in which its targets live, saves all four as one "macro_data" tree (host
// state, patches) and restores them from one. Engine-side mirrors that a macro
// should move through their offsets can be registered per target identifier.
class MacroManager
{
public:
    explicit MacroManager (juce::AudioProcessorValueTreeState& parameterTree);

    // "macro_data" with a deep copy of each macro's mapping tree, in id order.
    juce::ValueTree getState() const;

    // Restores each macro from the child of its id; a macro without a child keeps
    // its mappings. The edits go through the parameter tree's undo manager, into the
    // transaction the caller has open (a patch load's step).
    void setState (const juce::ValueTree& macroData);
    void restoreMacro (const juce::ValueTree& macroData, const juce::String& id);

    MacroProcessorParameter* getMacro (const juce::String& id) const;
    MacroProcessorParameter* getMacro (int index) const;
    const juce::StringArray& getMacroIds() const noexcept { return macroIds; }
    juce::AudioProcessorValueTreeState& getParameterTree() const noexcept { return *parameterTree; }

    // Engine-side mirrors per target identifier. Register while nothing renders.
    void registerMirror (const juce::String& targetId, Parameter& mirror);
    void unregisterMirror (const juce::String& targetId, Parameter& mirror);
    const std::vector<Parameter*>* getMirrors (const juce::String& targetId) const;

    static const juce::Identifier stateType;

private:
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;
    std::map<juce::String, std::vector<Parameter*>> mirrors;
    juce::StringArray macroIds { "macro1", "macro2", "macro3", "macro4" };

    JUCE_DECLARE_NON_COPYABLE (MacroManager)
};
}
