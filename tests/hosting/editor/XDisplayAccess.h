#pragma once

#include "VK_Shared_Lib/GUI/XWindowPixels.h"

#include <cstdint>
#include <vector>

// The virtual display as the window system sees it, for a host test: the windows
// below a window, real pointer clicks, and pixels read back from a window. In a file
// of its own: Xlib's macros clash with JUCE's names.
namespace xaccess
{
    using WindowBox = xwindow::MappedWindow;

    void installTolerantErrorHandler();

    // Every mapped window below `parent`, depth first.
    using xwindow::mappedDescendants;

    // A left click at (x, y) of the window, through the XTest extension.
    void click (unsigned long window, int x, int y);

    // The display's root window, parent of every top-level window (menus included).
    unsigned long rootWindow();

    // The pointer through the XTest extension: a move to (x, y) of the window, and a
    // press or release of a button where it is (1 left, 3 right).
    void moveTo (unsigned long window, int x, int y);
    void button (int number, bool down);

    // Gives the window the keyboard focus, as a window manager does on a click.
    void focus (unsigned long window);

    // A left-button press and its release at (x, y) of the window, through the
    // XTest extension (moves between them with moveTo).
    void press (unsigned long window, int x, int y);
    void release (unsigned long window, int x, int y);

    // The window's pixels in the rectangle, as 0xRRGGBB.
    using xwindow::pixels;
}
