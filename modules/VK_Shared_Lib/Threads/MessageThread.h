#pragma once

#include <juce_events/juce_events.h>

namespace varnek
{
    // True on the message thread, and on a thread that holds it (a host's state call
    // from a worker takes the message thread's lock for its length): either may
    // change what belongs to the message thread and have it in force at once.
    inline bool actsForMessageThread() noexcept
    {
        const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager != nullptr && messageManager->currentThreadHasLockedMessageManager();
    }
}
