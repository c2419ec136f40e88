#include "XDisplayAccess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

namespace xaccess
{
    namespace
    {
        int tolerate (Display*, XErrorEvent* event)
        {
            std::fprintf (stderr, "X error %d ignored (request %d)\n", (int) event->error_code, (int) event->request_code);
            return 0;
        }

        struct Connection
        {
            Connection() : display (XOpenDisplay (nullptr)) {}
            ~Connection() { if (display != nullptr) XCloseDisplay (display); }
            Display* display;
        };

        void collect (Display* d, Window parent, std::vector<WindowBox>& out)
        {
            Window root = 0, parentOut = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (d, parent, &root, &parentOut, &children, &count) == 0)
                return;

            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes {};
                if (XGetWindowAttributes (d, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                {
                    out.push_back ({ children[i], attributes.width, attributes.height });
                    collect (d, children[i], out);
                }
            }

            if (children != nullptr)
                XFree (children);
        }
    }

    void installTolerantErrorHandler() { XSetErrorHandler (tolerate); }

    std::vector<WindowBox> mappedDescendants (unsigned long parent)
    {
        std::vector<WindowBox> found;
        Connection c;
        if (c.display != nullptr)
            collect (c.display, (Window) parent, found);
        return found;
    }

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

    std::vector<std::uint32_t> pixels (unsigned long window, int x, int y, int w, int h)
    {
        std::vector<std::uint32_t> out;
        Connection c;
        if (c.display == nullptr)
            return out;

        if (auto* image = XGetImage (c.display, (Window) window, x, y, (unsigned int) w, (unsigned int) h, AllPlanes, ZPixmap))
        {
            for (int row = 0; row < h; ++row)
                for (int column = 0; column < w; ++column)
                    out.push_back ((std::uint32_t) XGetPixel (image, column, row) & 0xffffffu);
            XDestroyImage (image);
        }
        return out;
    }
}
