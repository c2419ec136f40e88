#include "ProgramChangeProcessor.h"

#include "BrowserProperties.h"

namespace varnek::lyx
{
namespace
{
    const juce::Identifier slotsType ("ProgChangeSlots");
    const juce::Identifier assignedPatchId ("assigned_patch");
    const juce::Identifier pathId ("path");

    bool isAssigned (const juce::ValueTree& slot)
    {
        return slot.isValid() && slot.getProperty (assignedPatchId).toString() != BrowserProps::emptySlot;
    }
}

ProgramChangeProcessor::ProgramChangeProcessor (std::shared_ptr<juce::ValueTree> props)
    : properties (std::move (props))
{
    if (properties != nullptr)
        properties->addListener (this);

    refreshAssignedSlots();
}

ProgramChangeProcessor::~ProgramChangeProcessor()
{
    cancelPendingUpdate();

    if (properties != nullptr)
        properties->removeListener (this);
}

void ProgramChangeProcessor::refreshAssignedSlots()
{
    const auto slots = properties != nullptr ? properties->getChildWithName (slotsType) : juce::ValueTree();

    for (int i = 0; i < numSlots; ++i)
        assigned[(size_t) i].store (isAssigned (slots.getChild (i)));
}

bool ProgramChangeProcessor::isSlotAssigned (int program) const noexcept
{
    return juce::isPositiveAndBelow (program, numSlots) && assigned[(size_t) program].load();
}

void ProgramChangeProcessor::processMidi (const juce::MidiBuffer& midi, int activeChannel) noexcept
{
    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 2 || (metadata.data[0] & 0xf0) != 0xc0)
            continue;

        // A program change meant for another instrument on the same port is not ours.
        if (activeChannel > 0 && (metadata.data[0] & 0x0f) + 1 != activeChannel)
            continue;

        const int program = metadata.data[1] & 0x7f;
        pendingProgram.store (program);

        if (isSlotAssigned (program))
            triggerAsyncUpdate();
    }
}

void ProgramChangeProcessor::handleAsyncUpdate()
{
    const int program = pendingProgram.exchange (-1);
    if (program < 0 || properties == nullptr)
        return;

    // The slot is read here, on the message thread, where the browser edits it.
    const auto slot = properties->getChildWithName (slotsType).getChild (program);
    const auto path = isAssigned (slot) ? slot.getProperty (pathId).toString() : juce::String();

    if (callback != nullptr)
        callback (path);
}
}
