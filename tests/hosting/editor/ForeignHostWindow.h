#pragma once

// A host's own window on the virtual display, made with Xlib as a toolkit host makes
// it (GTK's jalv, Ardour): a top-level window with an area the plug-in's editor is
// embedded in, and, as GTK does, an input-only child of the top level that holds the
// keyboard focus whenever the window manager gives the window the focus. The plug-in
// sees only the area's window id, as LV2's ui:parent and VST3's attached() give it.
// In a file of its own: Xlib's macros clash with JUCE's names.
namespace foreignhost
{
    class HostWindow
    {
    public:
        HostWindow (int width, int height);
        ~HostWindow();

        HostWindow (const HostWindow&) = delete;
        HostWindow& operator= (const HostWindow&) = delete;

        bool isValid() const { return area != 0; }

        // The window the plug-in embeds its editor in.
        unsigned long embeddingArea() const { return area; }

        // The area's size changed by the host, as a user dragging the window's border;
        // the plug-in's window in it is given the area's size, as suil gives it to an
        // embedded X11 editor.
        void resizeArea (int width, int height, unsigned long pluginWindow);
        void areaSize (int& width, int& height) const;

        // As a window manager does on a click on the window: the top level's focus
        // child takes the keyboard focus.
        void takeFocus();

        // Whether the keyboard focus is in the plug-in's window (inside the area).
        bool pluginHasFocus() const;

        // The host's loop: its own connection's events, taken and dropped.
        void pump();

    private:
        struct Connection;
        Connection* connection = nullptr;
        unsigned long topLevel = 0, area = 0, focusChild = 0;
    };
}
