#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnek
{
// The host side of one macro control: an automatable 0..1 parameter that also owns
// the macro's mapping tree (type = the macro's id, property "name", one "Mapping"
// {"id", "amount"} child per target). Every mapping edit goes through the undo
// manager; whenever the mapping changes in a way that moves targets, the parameter
// re-sends its own value so that the engine side recomputes the targets' offsets.
class MacroProcessorParameter : public juce::AudioParameterFloat,
                                private juce::ValueTree::Listener
{
public:
    MacroProcessorParameter (const juce::String& parameterId, const juce::String& macroName,
                             juce::NormalisableRange<float> valueRange, float defaultValue,
                             juce::UndoManager* undoManager, const juce::String& labelText,
                             std::function<juce::String (float, int)> stringFromValue,
                             std::function<float (const juce::String&)> valueFromString);
    ~MacroProcessorParameter() override;

    bool isMetaParameter() const override { return true; }

    juce::ValueTree getMapping (const juce::String& targetId) const;
    float getMappingAmount (const juce::String& targetId) const;

    void addMapping (const juce::String& targetId);
    void setMappingAmount (const juce::String& targetId, float amount);
    void removeMapping (const juce::String& targetId);
    virtual void removeAllMappings();

    juce::ValueTree& getMappings() noexcept { return mappings; }

    // While a whole mapping tree is replaced (a patch load), its edits re-send the
    // value once, at the end, instead of once per edit: the host hears of the macro
    // at most once per load. On the thread that edits the mappings.
    class ScopedResendOnce
    {
    public:
        explicit ScopedResendOnce (MacroProcessorParameter& m) : macro (m) { macro.resendsHeld = true; }
        ~ScopedResendOnce();

    private:
        MacroProcessorParameter& macro;
        JUCE_DECLARE_NON_COPYABLE (ScopedResendOnce)
    };

    void setParameterTree (juce::AudioProcessorValueTreeState* tree) noexcept { parameterTree = tree; }
    juce::AudioProcessorValueTreeState* getParameterTree() const noexcept { return parameterTree; }

    // The percent texts of the macros: 0.33333 shows "33.33 %", the text "25" is 0.25.
    static juce::String percentText (float value, int maximumLength);
    static float percentValue (const juce::String& text);

protected:
    void resendValue();

    juce::UndoManager* undoManager = nullptr;
    juce::ValueTree mappings;
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    bool resendsHeld = false, resendWaiting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroProcessorParameter)
};
}
