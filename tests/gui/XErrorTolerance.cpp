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
