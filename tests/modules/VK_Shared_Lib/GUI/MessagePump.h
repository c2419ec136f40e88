#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Modal loops are off in this build, so tests drive the message queue themselves.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace tvxtest
{
    // Dispatches messages (timers, async updates) until `done` holds or the time limit
    // passes; the limit only guards against a hang, it never decides a result.
    inline bool pumpMessagesUntil (const std::function<bool()>& done, int limitMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::yield();
        }

        return true;
    }
}
