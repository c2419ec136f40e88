#pragma once

#include "VK_Shared_Lib/GUI/XWindowPixels.h"

#include <array>
#include <cstdint>
#include <vector>

// The display as the window system sees it: windows below a window and their pixels.
// In a file of its own: Xlib's macros clash with JUCE's names.
namespace xpixels
{
    using Window = xwindow::MappedWindow;

    // The window system's complaints are noted instead of ending the program (a
    // plug-in's window asks for properties a bare virtual display lacks).
    void tolerateErrors();

    using xwindow::mappedDescendants;

    using xwindow::pixels;

    // What was drawn into a window: every rectangle the window system reports as
    // painted, whether or not its pixels changed. Created on a connection of its own,
    // so the plug-in's and the host's connections are left as they are.
    class PaintWatch
    {
    public:
        struct Totals
        {
            int paints = 0;              // reported rectangles
            long long area = 0;          // their pixels added up
            int left = 0, top = 0, right = 0, bottom = 0;   // the box around them all
            std::vector<std::array<int, 4>> first;           // the first few as x, y, width, height
        };

        explicit PaintWatch (unsigned long window);
        ~PaintWatch();
        PaintWatch (const PaintWatch&) = delete;
        PaintWatch& operator= (const PaintWatch&) = delete;

        bool isWatching() const noexcept { return watching; }

        // The paints reported since the last call (or since creation).
        Totals take();

    private:
        void* display = nullptr;
        unsigned long damage = 0;
        int eventBase = 0;
        bool watching = false;
        Totals totals;
    };
}
