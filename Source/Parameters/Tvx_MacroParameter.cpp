/*
 * Connects macros to product parameters on one side and to the synthesiser's event queue on the
 * other. resolveTarget turns a parameter id into an object and its number, and applyOffset later
 * writes an offset into that object. attachAll installs the callbacks that turn a macro change
 * into a queued event.
 */
#include "Tvx_MacroParameter.h"

#include "Parameters/TarnovexParameter.h"

Tvx_MacroParameter::Tvx_MacroParameter (juce::AudioProcessorValueTreeState& tree, varnek::MacroManager& manager)
    : varnek::MacroParameter (tree, manager)
{
}

void Tvx_MacroParameter::takeValueOffMessageThread()
{
    if (otherThreadCallback)
        otherThreadCallback();
}

bool Tvx_MacroParameter::resolveTarget (const juce::String& id, Target& resolved) const
{
    auto* product = parameterTree != nullptr ? dynamic_cast<TarnovexParameter*> (parameterTree->getParameter (id)) : nullptr;
    if (product == nullptr)
        return false;

    resolved.object = product;
    resolved.number = product->getNumber();
    return true;
}

void Tvx_MacroParameter::applyOffset (const Target& resolved, float targetOffset) noexcept
{
    // A static cast is enough because resolveTarget stores nothing but a TarnovexParameter here.
    static_cast<TarnovexParameter*> (resolved.object)->setMacroOffset (targetOffset);
}

//==============================================================================
Tvx_MacroMirrors::Tvx_MacroMirrors (juce::AudioProcessorValueTreeState& tree, varnek::MacroManager& manager)
{
    for (auto& mirror : mirrors)
        mirror = std::make_unique<Tvx_MacroParameter> (tree, manager);
}

void Tvx_MacroMirrors::attachAll (QueueFunction queueMacroEvent)
{
    // The callbacks below capture this and call the stored queue, so it is set before they are
    // installed.
    queue = std::move (queueMacroEvent);

    for (int i = 0; i < numMacros; ++i)
    {
        auto& mirror = *mirrors[(size_t) i];
        mirror.attach (*mirror.getParameterTree(), "macro" + juce::String (i + 1));

        // Mirror 2, attached to "macro3", queues 819 + 2 = 821, which fanOut turns back into index
        // 2.
        const int code = firstCode + i;
        mirror.messageThreadCallback = [this, &mirror, code] { queue (messageThreadRow, code, mirror.getNextValue()); };
        mirror.otherThreadCallback = [this, &mirror, code] { queue (audioThreadRow, code, mirror.getNextValue()); };
    }
}

void Tvx_MacroMirrors::setSampleRate (float rate)
{
    for (auto& mirror : mirrors)
        mirror->setSampleRate (rate);
}
