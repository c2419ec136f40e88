#pragma once

#include "VK_Shared_Lib/Parameters/MacroProcessorParameter.h"

// The product's macro control: removing all mappings first returns every target's
// offset to 0, one undo step per target.
class Tvx_MacroProcessorParameter : public varnek::MacroProcessorParameter
{
public:
    Tvx_MacroProcessorParameter (const juce::String& parameterId, const juce::String& macroName, juce::UndoManager* undoManager);

    void removeAllMappings() override;
};
