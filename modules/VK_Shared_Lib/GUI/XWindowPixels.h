#pragma once

#include <cstdint>
#include <vector>

// The display as the window system sees it, for the programs that look at a plug-in's
// window from outside (the hosted-editor tests and the benchmark): the mapped windows
// below a window and their pixels.
//
// Xlib's macros clash with JUCE's names, so the definitions are compiled only where
// XWINDOW_PIXELS_DEFINITIONS is defined before the first include: in one source file
// of each program, one that includes no JUCE.
namespace xwindow
{
    struct MappedWindow
    {
        unsigned long id = 0;
        int width = 0, height = 0;
    };

    // Every mapped window below `parent`, depth first.
    std::vector<MappedWindow> mappedDescendants (unsigned long parent);

    // The window's pixels in the rectangle, as 0xRRGGBB, row by row; empty on failure.
    std::vector<std::uint32_t> pixels (unsigned long window, int x, int y, int w, int h);
}

#ifdef XWINDOW_PIXELS_DEFINITIONS
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xwindow
{
    // A connection of its own to the display, closed when it goes.
    struct Connection
    {
        Connection() : display (XOpenDisplay (nullptr)) {}
        ~Connection() { if (display != nullptr) XCloseDisplay (display); }
        Connection (const Connection&) = delete;
        Connection& operator= (const Connection&) = delete;
        Display* display;
    };

    namespace detail
    {
        inline void collect (Display* d, ::Window parent, std::vector<MappedWindow>& out)
        {
            ::Window root = 0, parentOut = 0, *children = nullptr;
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

    std::vector<MappedWindow> mappedDescendants (unsigned long parent)
    {
        std::vector<MappedWindow> found;
        Connection c;
        if (c.display != nullptr)
            detail::collect (c.display, (::Window) parent, found);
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
#endif
