/*
 * Holds a macro's value and its mapping tree, and turns mapping edits into value notices. The edit
 * methods change the tree, the tree calls back into the listener methods here, and these call
 * resendValue, which notifies the parameter's listeners although the value itself is unchanged.
 * ScopedResendOnce holds such notices back during a bulk edit and sends at most one afterwards.
 */
#include "MacroProcessorParameter.h"

#include <cmath>
#include <utility>

namespace varnek
{
static const juce::Identifier mappingType ("Mapping");
static const juce::Identifier idProperty ("id");
static const juce::Identifier amountProperty ("amount");
static const juce::Identifier nameProperty ("name");

MacroProcessorParameter::MacroProcessorParameter (const juce::String& parameterId, const juce::String& macroName,
                                                  juce::NormalisableRange<float> valueRange, float defaultValue,
                                                  juce::UndoManager* um, const juce::String& labelText,
                                                  std::function<juce::String (float, int)> stringFromValue,
                                                  std::function<float (const juce::String&)> valueFromString)
    : juce::AudioParameterFloat (juce::ParameterID { parameterId, 1 }, macroName, valueRange, defaultValue,
                                 juce::AudioParameterFloatAttributes()
                                     .withLabel (labelText)
                                     .withMeta (true)
                                     .withStringFromValueFunction (std::move (stringFromValue))
                                     .withValueFromStringFunction (std::move (valueFromString))),
      undoManager (um),
      mappings (juce::Identifier (parameterId))
{
    // Set before the listener is added, so construction sends no value notice.
    mappings.setProperty (nameProperty, macroName, nullptr);
    mappings.addListener (this);
}

MacroProcessorParameter::~MacroProcessorParameter()
{
    mappings.removeListener (this);
}

juce::String MacroProcessorParameter::percentText (float value, int)
{
    // Rounds to four decimals of the 0..1 value, which is two decimals of the percentage: 0.12346
    // becomes 1234.6, then 1235, and shows as 12.35.
    const double scaled = (double) value * 10000.0;
    const double rounded = scaled > 0.0 ? std::floor (scaled + 0.5) : std::ceil (scaled - 0.5);

    // Rounding a value at or just below zero gives -0, which would read "-0 %".
    const double percent = rounded == 0.0 ? 0.0 : rounded / 10000.0 * 100.0;
    return juce::String (percent) + " %";
}

float MacroProcessorParameter::percentValue (const juce::String& text)
{
    // Parsing stops after the leading number, so "25 %" also gives 0.25; text without a number
    // gives 0.
    return text.trimStart().getFloatValue() / 100.0f;
}

juce::ValueTree MacroProcessorParameter::getMapping (const juce::String& targetId) const
{
    // The first child with the id wins. The returned tree refers to the same node, so setting a
    // property on it edits the live mapping.
    for (const auto& child : mappings)
        if (child.getProperty (idProperty).toString() == targetId)
            return child;

    return {};
}

float MacroProcessorParameter::getMappingAmount (const juce::String& targetId) const
{
    const auto mapping = getMapping (targetId);
    return mapping.isValid() ? (float) mapping.getProperty (amountProperty) : 0.0f;
}

void MacroProcessorParameter::addMapping (const juce::String& targetId)
{
    // Starts a separate undo step for the new mapping. The properties below need no undo manager,
    // because undoing the append takes the whole child away.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    juce::ValueTree mapping (mappingType);
    mapping.setProperty (idProperty, targetId, nullptr);
    mapping.setProperty (amountProperty, 0.0, nullptr);
    mappings.appendChild (mapping, undoManager);
}

void MacroProcessorParameter::setMappingAmount (const juce::String& targetId, float amount)
{
    // Begins no transaction, so the edit joins the one already open; removeMapping relies on this
    // to make its two edits one undo step.
    auto mapping = getMapping (targetId);
    auto* target = parameterTree != nullptr ? parameterTree->getParameter (targetId) : nullptr;

    if (! mapping.isValid() || target == nullptr)
        return;

    // Limited so that value + amount stays inside 0..1 for the target's value now.
    const float current = target->getValue();
    // With the target at 0.75 the limits are -0.75 and 0.25, so a requested 0.5 is stored as 0.25.
    // The limit is not reapplied when the target moves later.
    amount = juce::jlimit (-current, 1.0f - current, amount);
    amount = juce::jlimit (-1.0f, 1.0f, amount);
    mapping.setProperty (amountProperty, (double) amount, undoManager);
}

void MacroProcessorParameter::removeMapping (const juce::String& targetId)
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    // Zeroed before the removal because this class reacts to property changes but not to removed
    // children: changing a non-zero amount is what re-sends the value.
    setMappingAmount (targetId, 0.0f);

    const auto mapping = getMapping (targetId);
    if (mapping.isValid())
        mappings.removeChild (mapping, undoManager);
}

void MacroProcessorParameter::removeAllMappings()
{
    // Sends no value from here and opens no undo step of its own. An attached MacroParameter
    // listens to the same tree and returns the dropped targets to offset 0.
    mappings.removeAllChildren (undoManager);
}

MacroProcessorParameter::ScopedResendOnce::~ScopedResendOnce()
{
    // The hold is released first, or resendValue would only mark itself as waiting again. If no
    // edit asked for a notice, none is sent. Scopes on one macro must not be nested, since the
    // inner one ends the hold for both.
    macro.resendsHeld = false;
    if (std::exchange (macro.resendWaiting, false))
        macro.resendValue();
}

void MacroProcessorParameter::resendValue()
{
    if (resendsHeld)
    {
        resendWaiting = true;
        return;
    }

    // Listeners expect a normalised value, so the real one is snapped to a legal step and then
    // converted to 0..1.
    const auto& r = getNormalisableRange();
    sendValueChangedMessageToListeners (r.convertTo0to1 (r.snapToLegalValue (get())));
}

void MacroProcessorParameter::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    // Runs for a change to any property of the tree or its children, the macro's name included.
    resendValue();
}

void MacroProcessorParameter::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if ((double) child.getProperty (amountProperty) > 0.0)
        resendValue();
}

void MacroProcessorParameter::valueTreeRedirected (juce::ValueTree&)
{
    resendValue();
}
}
