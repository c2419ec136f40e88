#pragma once

#include <juce_events/juce_events.h>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace tvxtest
{
    // Runs the message loop by hand (modal loops are off in this build) until the
    // condition holds or the time is up. Returns the condition's last answer. The
    // limit only ends a wait that would never end: a loaded machine (tests running
    // side by side) can take seconds for what takes milliseconds alone.
    //
    // When the time is up, what is waiting in the queue is still handled (up to a
    // bound, as a queue may refill itself): on a loaded machine the thread can be
    // kept from running for longer than a short pump lasts, and a pump that handled
    // nothing would let a test look before the messages it pumped for had arrived.
    template <typename Condition>
    bool pumpMessagesUntil (Condition condition, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= end)
            {
                for (int handled = 0; handled < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++handled)
                    if (condition())
                        return true;
                return condition();
            }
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
