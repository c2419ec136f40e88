#include "MacroParameter.h"

#include "MacroManager.h"
#include "MacroProcessorParameter.h"

#include <cmath>
#include <thread>

namespace varnek
{
static const juce::Identifier idProperty ("id");
static const juce::Identifier amountProperty ("amount");

MacroParameter::MacroParameter (juce::AudioProcessorValueTreeState& tree, MacroManager& manager)
    : macroManager (&manager), parameterTree (&tree)
{
    for (auto& count : readers)
        count.store (0);
}

MacroParameter::~MacroParameter()
{
    hostMappings.removeListener (this);
}

void MacroParameter::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    RampedParameter::attach (tree, id);
    parameterTree = &tree;

    hostMappings.removeListener (this);
    hostMappings = {};

    if (auto* macro = dynamic_cast<MacroProcessorParameter*> (parameter))
    {
        hostMappings = macro->getMappings();
        publish (hostMappings);

        if (messageThreadCallback)
            messageThreadCallback();

        hostMappings.addListener (this);
    }
}

void MacroParameter::process (float)
{
    if (valueCallback)
        valueCallback (getNextValue());

    // Each remaining ramp step is reported once; a callback that does not advance
    // the ramp cannot keep this loop running.
    if (otherThreadCallback)
        for (int steps = countdown; steps > 0 && countdown > 0; --steps)
            otherThreadCallback();
}

void MacroParameter::parameterValueChanged (int, float newValue)
{
    if (parameter == nullptr)
        return;

    target.store (parameter->getNormalisableRange().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue)));
    targetChanged.store (true);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (messageThreadCallback)
            messageThreadCallback();
    }
    else
    {
        takeValueOffMessageThread();
    }
}

void MacroParameter::takeValueOffMessageThread()
{
    process (0.0f);
}

//==============================================================================
int MacroParameter::pinFront() const noexcept
{
    for (;;)
    {
        const int slot = front.load();
        readers[(size_t) slot].fetch_add (1);

        // Still the published slot: the editor will not choose it until unpinned.
        if (front.load() == slot)
            return slot;

        readers[(size_t) slot].fetch_sub (1);
    }
}

void MacroParameter::unpin (int slot) const noexcept
{
    readers[(size_t) slot].fetch_sub (1);
}

void MacroParameter::applyAll (const Snapshot& snapshot, float m) noexcept
{
    for (int i = 0; i < snapshot.size; ++i)
    {
        const auto& t = snapshot.targets[(size_t) i];
        applyOffset (t, m * t.amount);
    }
}

void MacroParameter::recomputeMappings()
{
    const float m = macroValue.load();
    const int slot = pinFront();
    applyAll (slots[(size_t) slot], m);
    unpin (slot);
}

MacroParameter::TargetList MacroParameter::getMappedValues (float m) noexcept
{
    // The flag is taken before the slot is pinned: an edit publishes its slot before
    // it raises the flag, so a raised flag always comes with the newer snapshot.
    bool recompute = mappingsChanged.exchange (false);
    if (macroValue.exchange (m) != m)
        recompute = true;

    TargetList list;
    const int slot = pinFront();
    const auto& snapshot = slots[(size_t) slot];

    if (recompute)
        applyAll (snapshot, m);

    for (int i = 0; i < snapshot.size; ++i)
        if (snapshot.targets[(size_t) i].number >= 0)
            list.numbers[(size_t) list.size++] = snapshot.targets[(size_t) i].number;

    unpin (slot);
    return list;
}

//==============================================================================
void MacroParameter::publish (const juce::ValueTree& mappingTree)
{
    const std::lock_guard<std::mutex> edit (editLock);

    // A slot that is neither published nor pinned by a reader. Readers pin only
    // for the length of one fan-out, so the wait is short and rare.
    int slot = -1;
    for (;;)
    {
        const int published = front.load();
        for (int i = 0; i < numSlots && slot < 0; ++i)
            if (i != published && readers[(size_t) i].load() == 0)
                slot = i;

        if (slot >= 0)
            break;

        std::this_thread::yield();
    }

    auto& snapshot = slots[(size_t) slot];
    snapshot.size = 0;

    for (const auto& child : mappingTree)
    {
        if (snapshot.size >= maxMappings)
            break;

        Target resolved;
        if (! resolveTarget (child.getProperty (idProperty).toString(), resolved))
            continue;

        // Amounts from files may be anything: keep them finite and within -1..1.
        const double amount = child.getProperty (amountProperty);
        resolved.amount = std::isfinite (amount) ? (float) juce::jlimit (-1.0, 1.0, amount) : 0.0f;
        snapshot.targets[(size_t) snapshot.size++] = resolved;
    }

    const int previous = front.exchange (slot);

    // Wait until no reader still applies the old snapshot, then return the targets
    // it drove and the new one does not to rest: a late reader of the old snapshot
    // can no longer write their offsets back.
    while (readers[(size_t) previous].load() > 0)
        std::this_thread::yield();

    const auto& old = slots[(size_t) previous];
    for (int i = 0; i < old.size; ++i)
    {
        const auto& t = old.targets[(size_t) i];
        bool kept = false;

        for (int j = 0; j < snapshot.size && ! kept; ++j)
            kept = snapshot.targets[(size_t) j].object == t.object;

        if (! kept)
            applyOffset (t, 0.0f);
    }

    // Raised last, so that the next fan-out recomputes every offset from the new
    // snapshot, whatever a reader did in between.
    mappingsChanged.store (true);
}

void MacroParameter::notifyOwnerOfEdit()
{
    // A restore on a host thread must not write the message thread's queue row.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (messageThreadCallback)
            messageThreadCallback();
    }
    else if (otherThreadCallback)
    {
        otherThreadCallback();
    }
}

void MacroParameter::setMappings (const juce::ValueTree& mappingTree)
{
    if (! mappingTree.isValid())
        return;

    publish (mappingTree);
    notifyOwnerOfEdit();
}

void MacroParameter::applyToTarget (const juce::String& id, float targetOffset)
{
    Target resolved;
    if (resolveTarget (id, resolved))
        applyOffset (resolved, targetOffset);
}

bool MacroParameter::resolveTarget (const juce::String& id, Target& resolved) const
{
    const auto* registered = macroManager != nullptr ? macroManager->getMirrors (id) : nullptr;
    if (registered == nullptr)
        return false;

    resolved.object = const_cast<std::vector<Parameter*>*> (registered);
    resolved.number = -1;
    return true;
}

void MacroParameter::applyOffset (const Target& resolved, float targetOffset) noexcept
{
    // Every mirror registered for the target takes the offset and re-reads its
    // host parameter, so the offset shows in its next value.
    for (auto* mirror : *static_cast<const std::vector<Parameter*>*> (resolved.object))
    {
        if (auto* ramped = dynamic_cast<RampedParameter*> (mirror))
        {
            ramped->setOffset (targetOffset);

            if (auto* host = ramped->getParameter())
                ramped->parameterValueChanged (host->getParameterIndex(), host->getValue());
        }
    }
}

//==============================================================================
void MacroParameter::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (property == amountProperty && tree.getParent() == hostMappings)
        setMappings (hostMappings);
}

void MacroParameter::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (parent == hostMappings)
        setMappings (hostMappings);
}

// A removed target returns to offset 0 when the new snapshot is published (see
// publish), after every reader of the old one has finished.
void MacroParameter::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent == hostMappings)
        setMappings (hostMappings);
}

void MacroParameter::valueTreeRedirected (juce::ValueTree& tree)
{
    setMappings (tree);
}
}
