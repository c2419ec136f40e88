/*
 * Sets up a macro control over 0 to 1 in steps of 0.001 and removes its mappings target by target.
 */
#include "Tvx_MacroProcessorParameter.h"

Tvx_MacroProcessorParameter::Tvx_MacroProcessorParameter (const juce::String& parameterId, const juce::String& macroName,
                                                          juce::UndoManager* um)
    : varnek::MacroProcessorParameter (parameterId, macroName, juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f),
                                       0.0f, um, {}, &varnek::MacroProcessorParameter::percentText,
                                       &varnek::MacroProcessorParameter::percentValue)
{
}

void Tvx_MacroProcessorParameter::removeAllMappings()
{
    // The loop walks a copy because its body removes children from mappings.
    const auto copy = mappings.createCopy();

    for (const auto& child : copy)
    {
        const auto id = child.getProperty ("id").toString();

        if (undoManager != nullptr)
            undoManager->beginNewTransaction();

        // Zeroing comes first, while the mapping still links the macro to its target.
        setMappingAmount (id, 0.0f);

        // Looked up again in the live tree, since child belongs to the copy.
        const auto mapping = getMapping (id);
        if (mapping.isValid())
            mappings.removeChild (mapping, undoManager);
    }
}
