#include "XPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <utility>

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

    PaintWatch::PaintWatch (unsigned long window)
    {
        auto* d = XOpenDisplay (nullptr);
        if (d == nullptr)
            return;
        display = d;
        int errorBase = 0;
        if (window == 0 || ! XDamageQueryExtension (d, &eventBase, &errorBase))
            return;
        // Every drawing call is reported as its own rectangle: a count of paints,
        // not a region merged until someone asks.
        damage = XDamageCreate (d, (::Window) window, XDamageReportRawRectangles);
        XSync (d, False);
        watching = damage != 0;
        // The server reports a shown window as painted whole when the watch begins:
        // not a paint of the plug-in's.
        take();
    }

    PaintWatch::~PaintWatch()
    {
        if (display == nullptr)
            return;
        auto* d = static_cast<Display*> (display);
        if (damage != 0)
            XDamageDestroy (d, damage);
        XCloseDisplay (d);
    }

    PaintWatch::Totals PaintWatch::take()
    {
        if (watching)
        {
            auto* d = static_cast<Display*> (display);
            XSync (d, False);
            while (XPending (d) > 0)
            {
                XEvent event {};
                XNextEvent (d, &event);
                if (event.type != eventBase + XDamageNotify)
                    continue;
                const auto& area = reinterpret_cast<const XDamageNotifyEvent&> (event).area;
                const int right = area.x + area.width, bottom = area.y + area.height;
                if (totals.paints == 0)
                    totals.left = area.x, totals.top = area.y, totals.right = right, totals.bottom = bottom;
                totals.left = std::min (totals.left, (int) area.x);
                totals.top = std::min (totals.top, (int) area.y);
                totals.right = std::max (totals.right, right);
                totals.bottom = std::max (totals.bottom, bottom);
                totals.area += (long long) area.width * area.height;
                if (totals.first.size() < 8)
                    totals.first.push_back ({ area.x, area.y, area.width, area.height });
                ++totals.paints;
            }
        }
        return std::exchange (totals, {});
    }
}
