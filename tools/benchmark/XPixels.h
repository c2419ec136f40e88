#pragma once

#include <cstdint>
#include <vector>

// The display as the window system sees it: windows below a window and their pixels.
// In a file of its own: Xlib's macros clash with JUCE's names.
namespace xpixels
{
    struct Window
    {
        unsigned long id = 0;
        int width = 0, height = 0;
    };

    // The window system's complaints are noted instead of ending the program (a
    // plug-in's window asks for properties a bare virtual display lacks).
    void tolerateErrors();

    std::vector<Window> mappedDescendants (unsigned long parent);

    // The window's pixels in the rectangle, as 0xRRGGBB, row by row; empty on failure.
    std::vector<std::uint32_t> pixels (unsigned long window, int x, int y, int w, int h);
}
