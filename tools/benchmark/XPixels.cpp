#include "XPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xpixels
{
    namespace
    {
        int tolerate (Display*, XErrorEvent*) { return 0; }

        struct Connection
        {
            Connection() : display (XOpenDisplay (nullptr)) {}
            ~Connection() { if (display != nullptr) XCloseDisplay (display); }
            Display* display;
        };

        void collect (Display* d, ::Window parent, std::vector<Window>& out)
        {
            ::Window root = 0, parentOut = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (d, parent, &root, &parentOut, &children, &count) == 0)
                return;
            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes a {};
                if (XGetWindowAttributes (d, children[i], &a) != 0 && a.map_state == IsViewable)
                {
                    out.push_back ({ children[i], a.width, a.height });
                    collect (d, children[i], out);
                }
            }
            if (children != nullptr)
                XFree (children);
        }
    }

    void tolerateErrors() { XSetErrorHandler (tolerate); }

    std::vector<Window> mappedDescendants (unsigned long parent)
    {
        std::vector<Window> found;
        Connection c;
        if (c.display != nullptr)
            collect (c.display, (::Window) parent, found);
        return found;
    }

    std::vector<std::uint32_t> pixels (unsigned long window, int x, int y, int w, int h)
    {
        std::vector<std::uint32_t> out;
        Connection c;
        if (c.display == nullptr)
            return out;
        if (auto* image = XGetImage (c.display, (::Window) window, x, y, (unsigned int) w, (unsigned int) h, AllPlanes, ZPixmap))
        {
            out.reserve ((size_t) (w * h));
            for (int row = 0; row < h; ++row)
                for (int column = 0; column < w; ++column)
                    out.push_back ((std::uint32_t) XGetPixel (image, column, row) & 0xffffffu);
            XDestroyImage (image);
        }
        return out;
    }
}
