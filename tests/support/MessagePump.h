#pragma once

#include <juce_events/juce_events.h>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace tvxtest
{
    // Runs the message loop by hand (modal loops are off in this build) until the
    // condition holds or the time is up. Returns the condition's last answer. The
    // limit only ends a wait that would never end: a loaded machine (tests running
    // side by side) can take seconds for what takes milliseconds alone.
    template <typename Condition>
    bool pumpMessagesUntil (Condition condition, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return condition();
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
        return true;
    }

    inline void pumpMessagesFor (int milliseconds)
    {
        pumpMessagesUntil ([] { return false; }, milliseconds);
    }
}
