/*
 * Opens an X connection of its own and builds a top-level window, an area filling it and a tiny
 * focus window. With a display, the constructor waits until the top level is mapped, so embedding
 * and focus calls can follow directly. Resizing and focusing end in XSync, so the server has
 * handled them before the test looks at the result. Without a display the ids stay 0 and isValid
 * is false; the other methods need a valid window.
 */
#include "ForeignHostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace foreignhost
{
struct HostWindow::Connection
{
    Display* display = XOpenDisplay (nullptr);
};

HostWindow::HostWindow (int width, int height)
    : connection (new Connection())
{
    auto* d = connection->display;
    if (d == nullptr)
        return;

    const int screen = DefaultScreen (d);
    topLevel = XCreateSimpleWindow (d, RootWindow (d, screen), 10, 10, (unsigned) width, (unsigned) height, 0,
                                    BlackPixel (d, screen), WhitePixel (d, screen));
    // Selected before mapping: without StructureNotifyMask no MapNotify would arrive and the wait
    // at the end would not finish.
    XSelectInput (d, topLevel, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
    XStoreName (d, topLevel, "Foreign host");

    area = XCreateSimpleWindow (d, topLevel, 0, 0, (unsigned) width, (unsigned) height, 0,
                                BlackPixel (d, screen), WhitePixel (d, screen));
    XSelectInput (d, area, StructureNotifyMask | SubstructureNotifyMask);

    XSetWindowAttributes attributes {};
    attributes.event_mask = KeyPressMask | KeyReleaseMask | FocusChangeMask;
    // An InputOnly window needs border and depth 0. It lies just outside the top level's corner
    // but is still mapped, as X refuses the focus to a window that is not viewable.
    focusChild = XCreateWindow (d, topLevel, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask, &attributes);

    XMapWindow (d, focusChild);
    XMapWindow (d, area);
    XMapRaised (d, topLevel);
    XSync (d, False);

    // Mapped before anything is embedded, as hosts show their window first.
    for (XEvent event; ! XCheckTypedWindowEvent (d, topLevel, MapNotify, &event);)
        XSync (d, False);
}

HostWindow::~HostWindow()
{
    if (connection->display != nullptr)
    {
        // The server destroys the area, the focus child and whatever is still embedded along with
        // the top level.
        if (topLevel != 0)
            XDestroyWindow (connection->display, topLevel);
        XCloseDisplay (connection->display);
    }
    delete connection;
}

void HostWindow::resizeArea (int width, int height, unsigned long pluginWindow)
{
    auto* d = connection->display;
    XResizeWindow (d, topLevel, (unsigned) width, (unsigned) height);
    XResizeWindow (d, area, (unsigned) width, (unsigned) height);
    XResizeWindow (d, pluginWindow, (unsigned) width, (unsigned) height);
    XSync (d, False);
}

void HostWindow::areaSize (int& width, int& height) const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (connection->display, area, &attributes);
    width = attributes.width;
    height = attributes.height;
}

void HostWindow::takeFocus()
{
    XSetInputFocus (connection->display, focusChild, RevertToParent, CurrentTime);
    XSync (connection->display, False);
}

// Focus in a child of the plug-in's window climbs to that window, whose parent is the area: true.
// Focus on the focus child or on the area itself climbs past the top level to the root: false.
bool HostWindow::pluginHasFocus() const
{
    auto* d = connection->display;
    Window focused = 0;
    int revert = 0;
    XGetInputFocus (d, &focused, &revert);

    // Up from the focused window: inside the area, but not the area itself.
    for (Window w = focused; w != 0 && w != PointerRoot;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        if (parent == area)
            return true;
        if (parent == root)
            return false;
        w = parent;
    }
    return false;
}

void HostWindow::pump()
{
    auto* d = connection->display;
    // XNextEvent blocks on an empty queue, so XPending is asked first each time.
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);
    }
}
}
