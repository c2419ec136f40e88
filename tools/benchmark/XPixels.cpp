// Counts what is drawn into an X window through the XDamage extension, and installs an error
// handler that lets the program go on after X protocol errors. A watch has its own connection, on
// which the server queues its reports; take() drains them into running totals and hands these
// over. Without a display, a window or the extension, take() returns zeros.
#define XWINDOW_PIXELS_DEFINITIONS 1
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
    }

    // Xlib has one error handler per process, so this covers the connections of the host and the
    // plug-in too.
    void tolerateErrors() { XSetErrorHandler (tolerate); }

    PaintWatch::PaintWatch (unsigned long window)
    {
        auto* d = XOpenDisplay (nullptr);
        if (d == nullptr)
            return;
        // Stored before the checks below, so the destructor closes the connection even when no
        // watch starts.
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
            // Waits until the server has handled all earlier requests, so reports already sent are
            // in the queue before it is counted.
            XSync (d, False);
            while (XPending (d) > 0)
            {
                XEvent event {};
                XNextEvent (d, &event);
                if (event.type != eventBase + XDamageNotify)
                    continue;
                const auto& area = reinterpret_cast<const XDamageNotifyEvent&> (event).area;
                const int right = area.x + area.width, bottom = area.y + area.height;
                // The first rectangle sets the box; starting from zeros would stretch it to the
                // window's corner.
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
