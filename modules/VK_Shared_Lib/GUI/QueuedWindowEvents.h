#pragma once

#include "HostWindow.h"

#include <juce_events/juce_events.h>

#include <optional>

namespace varnek::gui
{
    // Hands on the window system's events that already wait in this process's X
    // library queue, for as long as it exists: in a plug-in while an editor is open,
    // in a host whose loop watches only the socket for as long as it shows windows.
    //
    // The framework's Linux message loop (JUCE 7.0.5) passes X events to its windows
    // only when poll() finds bytes on the display connection's socket; in a plug-in it
    // is the host that polls that socket for us. A request that waits for a reply (a
    // shared-memory paint's completion, an atom) makes the X library read every event
    // that arrived before the reply into its own queue, where poll() cannot see it.
    // Such an event then waits until the next byte arrives: the Expose of a freshly
    // mapped editor came only with the next mouse move or paint, so a window stayed
    // black until touched, or repainted whole at the first automated change. On a
    // timer, this asks the loop's own callback for the display connection to take what
    // is queued; that callback returns at once when nothing is.
    //
    // Given the component whose window it serves (an editor), it rests while that is
    // hidden: a window shown again brings new events over the connection, which the
    // host's loop sees.
    class QueuedWindowEvents : private juce::Timer
    {
    public:
        explicit QueuedWindowEvents (juce::Component* shown = nullptr);
        ~QueuedWindowEvents() override;

        // Whether the descriptor is a connection to an X server (a local socket under
        // ".X11-unix", or TCP to a display port).
        static bool isDisplayConnection (int fd);

    private:
        void timerCallback() override;
        void takeQueuedEvents();

        int displayConnection = -1;
        std::optional<ScreenTimer> screenTimer;

        JUCE_DECLARE_NON_COPYABLE (QueuedWindowEvents)
    };
}
