// Drives the X server directly for the editor tests: each function takes its own Connection, sends
// its requests and ends with XSync, so the server has handled them before the function returns.
// Clicks are built from moveTo and button; the pointer's position lives in the server, so it
// carries over from one connection to the next. Without a display the functions do nothing, and
// rootWindow gives 0. The macro must stand before the include to take effect there.
#define XWINDOW_PIXELS_DEFINITIONS 1
#include "XDisplayAccess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

namespace xaccess
{
    using xwindow::Connection;

    namespace
    {
        // Xlib's default handler ends the process on a protocol error. This one returns, so a
        // request to a window already gone costs only a log line.
        int tolerate (Display*, XErrorEvent* event)
        {
            std::fprintf (stderr, "X error %d ignored (request %d)\n", (int) event->error_code, (int) event->request_code);
            return 0;
        }
    }

    void installTolerantErrorHandler() { XSetErrorHandler (tolerate); }

    void click (unsigned long window, int x, int y)
    {
        moveTo (window, x, y);
        button (1, true);
        button (1, false);
    }

    unsigned long rootWindow()
    {
        Connection c;
        return c.display != nullptr ? (unsigned long) DefaultRootWindow (c.display) : 0ul;
    }

    void moveTo (unsigned long window, int x, int y)
    {
        Connection c;
        if (c.display == nullptr)
            return;

        int rootX = 0, rootY = 0;
        Window child = 0;
        // XTest wants root coordinates: in a window at (100, 50), the point (10, 20) becomes (110,
        // 70).
        XTranslateCoordinates (c.display, (Window) window, DefaultRootWindow (c.display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent (c.display, -1, rootX, rootY, CurrentTime);
        XSync (c.display, False);
    }

    void button (int number, bool down)
    {
        Connection c;
        if (c.display == nullptr)
            return;

        XTestFakeButtonEvent (c.display, (unsigned int) number, down ? True : False, CurrentTime);
        XSync (c.display, False);
    }

    void focus (unsigned long window)
    {
        Connection c;
        if (c.display == nullptr)
            return;

        XSetInputFocus (c.display, (Window) window, RevertToParent, CurrentTime);
        XSync (c.display, False);
    }

    void press (unsigned long window, int x, int y)
    {
        moveTo (window, x, y);
        button (1, true);
    }

    void release (unsigned long window, int x, int y)
    {
        moveTo (window, x, y);
        button (1, false);
    }
}
