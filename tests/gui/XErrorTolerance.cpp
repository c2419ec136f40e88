// Xlib's macros clash with JUCE's names, so this lives in a file of its own.
#include <X11/Xlib.h>

#include <cstdio>

namespace
{
    // Bare Xvfb has no window manager, so some atoms JUCE asks for do not exist.
    // Xlib's default handler would end the process on such an error.
    int tolerateXErrors (Display*, XErrorEvent* event)
    {
        std::fprintf (stderr, "X error %d ignored (request %d)\n", (int) event->error_code, (int) event->request_code);
        return 0;
    }
}

void installTolerantXErrorHandler()
{
    XSetErrorHandler (tolerateXErrors);
}

// The virtual display's pointer sits in the middle of the screen, where test windows
// lie: the window system would report it entering and moving over them between the
// presses and releases a test injects. It is parked in the bottom right corner.
void moveRealPointerAside()
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        const auto screen = DefaultScreen (display);
        XWarpPointer (display, None, RootWindow (display, screen), 0, 0, 0, 0,
                      DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1);
        XFlush (display);
        XCloseDisplay (display);
    }
}

// Sends the window a message the program ignores, from a connection of its own, and
// waits until the server has passed it on. Events the server queued for the program
// before it (a focus change) then reach the program at its next look at the queue,
// instead of whenever the server next has something to say.
void pingWindowSystem (unsigned long window)
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (Window) window;
        event.xclient.message_type = XInternAtom (display, "TVX_TEST_PING", False);
        event.xclient.format = 32;
        XSendEvent (display, (Window) window, False, NoEventMask, &event);
        XSync (display, False);
        XCloseDisplay (display);
    }
}
