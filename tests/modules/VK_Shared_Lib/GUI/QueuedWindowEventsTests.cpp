#include "VK_Shared_Lib/GUI/QueuedWindowEvents.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace
{
    // A descriptor that closes itself.
    struct Fd
    {
        int fd = -1;
        ~Fd() { if (fd >= 0) ::close (fd); }
    };

    // Connects a local socket to a listener at the path (an abstract name when it
    // starts with '@'); the listener is returned too, so both outlive the check.
    bool connectLocal (const std::string& name, Fd& listener, Fd& client)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy (address.sun_path, name.data(), name.size());
        if (name[0] == '@')
            address.sun_path[0] = '\0';
        const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + name.size());

        listener.fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        client.fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        return ::bind (listener.fd, (sockaddr*) &address, length) == 0 && ::listen (listener.fd, 1) == 0
            && ::connect (client.fd, (sockaddr*) &address, length) == 0;
    }
}

// Which of the message loop's descriptors the editor takes for the window system's:
// calling another descriptor's callback could read from a socket with nothing to read.
TEST (QueuedWindowEvents, TakesOnlyConnectionsToAnXServer)
{
    const auto folder = juce::File::createTempFile ("sockets");
    ASSERT_TRUE (folder.getChildFile (".X11-unix").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("other").createDirectory());
    const auto unique = std::to_string (::getpid()) + "-" + std::to_string (juce::Random().nextInt (1 << 30));

    struct Case
    {
        std::string name;   // where the listener is, '@' for an abstract name
        bool display;
    };
    const Case cases[] = {
        { folder.getChildFile (".X11-unix/X7").getFullPathName().toStdString(), true },
        { "@/tmp/.X11-unix/X" + unique, true },
        { folder.getChildFile ("other/X7").getFullPathName().toStdString(), false },
        { "@tarnovex-not-a-display-" + unique, false },
    };
    for (const auto& c : cases)
    {
        Fd listener, client;
        ASSERT_TRUE (connectLocal (c.name, listener, client)) << c.name;
        EXPECT_EQ (varnek::gui::QueuedWindowEvents::isDisplayConnection (client.fd), c.display) << c.name;
    }

    // Not connected anywhere: a socket pair, a file, a pipe, no descriptor.
    int pair[2] = { -1, -1 };
    ASSERT_EQ (::socketpair (AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Fd a { pair[0] }, b { pair[1] };
    EXPECT_FALSE (varnek::gui::QueuedWindowEvents::isDisplayConnection (a.fd));
    Fd file { ::open ("/dev/null", O_RDONLY) };
    EXPECT_FALSE (varnek::gui::QueuedWindowEvents::isDisplayConnection (file.fd));
    int pipeEnds[2] = { -1, -1 };
    ASSERT_EQ (::pipe (pipeEnds), 0);
    Fd r { pipeEnds[0] }, w { pipeEnds[1] };
    EXPECT_FALSE (varnek::gui::QueuedWindowEvents::isDisplayConnection (r.fd));
    EXPECT_FALSE (varnek::gui::QueuedWindowEvents::isDisplayConnection (-1));

    folder.deleteRecursively();
}
