#include "QueuedWindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <netinet/in.h>
 #include <sys/socket.h>
 #include <sys/un.h>

 #include <algorithm>
 #include <string>
#endif

namespace varnek::gui
{
    QueuedWindowEvents::QueuedWindowEvents (juce::Component* shown)
    {
       #if JUCE_LINUX || JUCE_BSD
        // Often enough that a queued Expose is painted before anyone notices, rarely
        // enough to cost nothing while idle (the callback only looks at the queue).
        constexpr int intervalMs = 1000 / 30;
        if (shown != nullptr)
        {
            screenTimer.emplace (*shown, [this] { takeQueuedEvents(); });
            screenTimer->start (intervalMs);
        }
        else
        {
            startTimer (intervalMs);
        }
       #else
        juce::ignoreUnused (shown);
       #endif
    }

    QueuedWindowEvents::~QueuedWindowEvents()
    {
        stopTimer();
    }

    bool QueuedWindowEvents::isDisplayConnection (int fd)
    {
       #if JUCE_LINUX || JUCE_BSD
        sockaddr_storage peer {};
        socklen_t length = sizeof (peer);
        if (fd < 0 || getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) != 0)
            return false;

        if (peer.ss_family == AF_UNIX)
        {
            // A path or, from its second byte, an abstract name: "/tmp/.X11-unix/X0".
            const auto& address = reinterpret_cast<const sockaddr_un&> (peer);
            const auto pathLength = (size_t) length > offsetof (sockaddr_un, sun_path) ? (size_t) length - offsetof (sockaddr_un, sun_path) : 0;
            const std::string path (address.sun_path, std::min (pathLength, sizeof (address.sun_path)));
            return path.find ("/.X11-unix/X") != std::string::npos;
        }

        // Displays over TCP (a forwarded session) listen on 6000 plus the display number.
        const auto port = peer.ss_family == AF_INET    ? ntohs (reinterpret_cast<const sockaddr_in&> (peer).sin_port)
                        : peer.ss_family == AF_INET6 ? ntohs (reinterpret_cast<const sockaddr_in6&> (peer).sin6_port)
                                                     : 0;
        return port >= 6000 && port < 6100;
       #else
        juce::ignoreUnused (fd);
        return false;
       #endif
    }

    void QueuedWindowEvents::timerCallback()
    {
        takeQueuedEvents();
    }

    void QueuedWindowEvents::takeQueuedEvents()
    {
       #if JUCE_LINUX || JUCE_BSD
        // The connection is registered with the loop once the first window exists, and
        // goes when the window system does: looked for again until it is there.
        const auto registered = juce::LinuxEventLoopInternal::getRegisteredFds();
        if (std::find (registered.begin(), registered.end(), displayConnection) == registered.end())
        {
            displayConnection = -1;
            for (const int fd : registered)
                if (isDisplayConnection (fd))
                    displayConnection = fd;

            if (displayConnection < 0)
                return;
        }

        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (displayConnection);
       #endif
    }
}
