/*
 * Turns program changes found on the audio thread into patch paths handed to a callback on the
 * message thread. processMidi stores the program, counts the request and wakes the message thread;
 * handleAsyncUpdate takes the program, looks up its path and then publishes the count it has
 * answered. Flags refreshed by the tree listener tell the audio thread which slots are assigned,
 * so it need not touch the tree.
 */
#include "ProgramChangeProcessor.h"

#include "BrowserProperties.h"

#if JUCE_LINUX
 #include <sys/eventfd.h>
 #include <unistd.h>
#endif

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

    // The listener reports later changes only, so the flags are filled once here.
    refreshAssignedSlots();

   #if JUCE_LINUX
    // Non-blocking mode lets the drain loop below end once the counter is zero, and keeps a write
    // from stalling the audio thread.
    wakeDescriptor = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeDescriptor >= 0)
        juce::LinuxEventLoop::registerFdCallback (wakeDescriptor, [this] (int descriptor)
        {
            uint64_t count = 0;
            while (::read (descriptor, &count, sizeof (count)) > 0) {}
            handleAsyncUpdate();
        });
   #endif
}

ProgramChangeProcessor::~ProgramChangeProcessor()
{
    cancelPendingUpdate();

   #if JUCE_LINUX
    if (wakeDescriptor >= 0)
    {
        // Unregistered before closing, so the message loop never watches a closed descriptor.
        juce::LinuxEventLoop::unregisterFdCallback (wakeDescriptor);
        ::close (wakeDescriptor);
    }
   #endif

    if (properties != nullptr)
        properties->removeListener (this);
}

void ProgramChangeProcessor::refreshAssignedSlots()
{
    // Without properties or a slots child this tree is invalid, its children are invalid too, and
    // every flag becomes false.
    const auto slots = properties != nullptr ? properties->getChildWithName (slotsType) : juce::ValueTree();

    for (int i = 0; i < numSlots; ++i)
        assigned[(size_t) i].store (isAssigned (slots.getChild (i)));
}

bool ProgramChangeProcessor::isSlotAssigned (int program) const noexcept
{
    return juce::isPositiveAndBelow (program, numSlots) && assigned[(size_t) program].load();
}

bool ProgramChangeProcessor::isOurProgramChange (const juce::MidiMessageMetadata& event, int activeChannel) const noexcept
{
    // The low four bits of the status byte hold the channel counted from 0: 0xc2 is a program
    // change on channel 3.
    if (event.numBytes < 2 || (event.data[0] & 0xf0) != 0xc0)
        return false;

    // A program change meant for another instrument on the same port is not ours.
    if (activeChannel > 0 && (event.data[0] & 0x0f) + 1 != activeChannel)
        return false;

    return true;
}

int ProgramChangeProcessor::findFirstLoadRequest (const juce::MidiBuffer& midi, int activeChannel) const noexcept
{
    // Counts every event, not just program changes: a note followed by a matching change gives 1.
    int index = 0;
    for (const auto metadata : midi)
    {
        if (isOurProgramChange (metadata, activeChannel) && isSlotAssigned (metadata.data[1] & 0x7f))
            return index;
        ++index;
    }
    return -1;
}

int ProgramChangeProcessor::processMidi (const juce::MidiBuffer& midi, int activeChannel, bool postDelivery) noexcept
{
    int firstLoad = -1;

    for (const auto metadata : midi)
    {
        if (! isOurProgramChange (metadata, activeChannel))
            continue;

        const int program = metadata.data[1] & 0x7f;
        // Stored even for an empty slot. If assigned program 5 is followed by empty program 9
        // before a delivery, one request is counted and the callback receives an empty path.
        pendingProgram.store (program);

        if (isSlotAssigned (program))
        {
            // Counted after the program is stored: a delivery that reads the count
            // has the program too (or a later one).
            requested.fetch_add (1, std::memory_order_acq_rel);
            if (postDelivery)
                wakeMessageThread();

            if (firstLoad < 0)
                firstLoad = metadata.samplePosition;
        }
    }

    return firstLoad;
}

void ProgramChangeProcessor::wakeMessageThread() noexcept
{
   #if JUCE_LINUX
    const uint64_t one = 1;
    if (wakeDescriptor >= 0 && ::write (wakeDescriptor, &one, sizeof (one)) == (ssize_t) sizeof (one))
        return;
   #endif
    triggerAsyncUpdate();
}

void ProgramChangeProcessor::handleAsyncUpdate()
{
    // The count is read before the program is taken. A request arriving in between may be
    // delivered now, yet it stays pending until the next delivery, which errs on the side of
    // waiting.
    const auto seen = requested.load (std::memory_order_acquire);
    // Leaving -1 behind makes a second wake-up for the same program skip the callback.
    const int program = pendingProgram.exchange (-1);

    if (program >= 0 && properties != nullptr)
    {
        // The slot is read here, on the message thread, where the browser edits it.
        const auto slot = properties->getChildWithName (slotsType).getChild (program);
        const auto path = isAssigned (slot) ? slot.getProperty (pathId).toString() : juce::String();

        if (callback != nullptr)
            callback (path);
    }

    // Every request counted before the program was taken is answered now.
    delivered.store (seen, std::memory_order_release);
}
}
