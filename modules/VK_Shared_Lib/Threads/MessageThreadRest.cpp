#include "MessageThreadRest.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <poll.h>
 #include <sys/eventfd.h>
 #include <unistd.h>

 #include <atomic>
 #include <cstdint>
 #include <vector>
#endif

namespace varnek
{
#if JUCE_LINUX || JUCE_BSD
struct MessageThreadRest::State : juce::Thread::Listener
{
    State() = default;

    ~State() override
    {
        ::close (readyFd);
        ::close (wakeFd);
    }

    // Asked from the thread that stops the framework's thread (a host opening the LV2
    // editor takes the loop over): the wait ends at once.
    void exitSignalSent() override { signal (wakeFd); }

    void arm()
    {
        if (! armed.exchange (true))
            signal (readyFd);
    }

    void disarm()
    {
        if (armed.exchange (false))
            drain (readyFd);
    }

    // The callback of the ready descriptor.
    void rest()
    {
        auto* thread = juce::Thread::getCurrentThread();
        const bool ownThread = thread != nullptr && thread->getThreadName() == frameworkThreadName
                               && juce::MessageManager::existsAndIsCurrentThread();

        if (! ownThread || closing.load())
        {
            disarm();
            return;
        }

        thread->addListener (this);

        if (! thread->threadShouldExit())
        {
            std::vector<pollfd> watched;
            for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                if (fd != readyFd)
                    watched.push_back ({ fd, POLLIN, 0 });
            watched.push_back ({ wakeFd, POLLIN, 0 });

            ::poll (watched.data(), (nfds_t) watched.size(), longestWaitMs);
            drain (wakeFd);
        }

        thread->removeListener (this);

        // A thread that is to stop must find nothing ready, or its loop never ends.
        if (thread->threadShouldExit() || closing.load())
            disarm();
    }

    static void signal (int fd)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (fd, &one, sizeof (one));
    }

    static void drain (int fd)
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read (fd, &count, sizeof (count));
    }

    const int readyFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    const int wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::atomic<bool> armed { false };
    std::atomic<bool> closing { false };
};

MessageThreadRest::MessageThreadRest()
    : state (std::make_shared<State>())
{
    if (state->readyFd < 0 || state->wakeFd < 0)
        return;

    // The loop keeps a copy of the callback while it runs it: the state lives as long.
    juce::LinuxEventLoop::registerFdCallback (state->readyFd, [rested = state] (int) { rested->rest(); });
    startTimer (1000);
}

MessageThreadRest::~MessageThreadRest()
{
    stopTimer();
    state->closing = true;
    State::signal (state->wakeFd);

    if (state->readyFd >= 0 && state->wakeFd >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (state->readyFd);
}

void MessageThreadRest::timerCallback()
{
    // Timers run on whichever thread is the message thread: the framework's own one
    // rests, a host's never does.
    auto* thread = juce::Thread::getCurrentThread();
    if (thread != nullptr && thread->getThreadName() == frameworkThreadName && ! thread->threadShouldExit())
        state->arm();
}
#else
struct MessageThreadRest::State {};
MessageThreadRest::MessageThreadRest() {}
MessageThreadRest::~MessageThreadRest() {}
void MessageThreadRest::timerCallback() {}
#endif
}
