#pragma once

#include <cstdint>
#include <vector>

// The virtual display as the window system sees it, for a host test: the windows
// below a window, real pointer clicks, and pixels read back from a window. In a file
// of its own: Xlib's macros clash with JUCE's names.
namespace xaccess
{
    struct WindowBox
    {
        unsigned long id = 0;
        int width = 0, height = 0;
    };

    void installTolerantErrorHandler();

    // Every mapped window below `parent`, depth first.
    std::vector<WindowBox> mappedDescendants (unsigned long parent);

    // A left click at (x, y) of the window, through the XTest extension.
    void click (unsigned long window, int x, int y);

    // A left-button press, pointer moves with it held, and its release, in the
    // window's coordinates, through the XTest extension.
    void press (unsigned long window, int x, int y);
    void moveTo (unsigned long window, int x, int y);
    void release (unsigned long window, int x, int y);

    // The window's pixels in the rectangle, as 0xRRGGBB.
    std::vector<std::uint32_t> pixels (unsigned long window, int x, int y, int w, int h);
}
