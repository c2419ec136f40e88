#pragma once

#include <memory>
#include <string>

// The VST3's editor as a Linux host opens it without JUCE: the module loaded and its
// factory asked for the component and the edit controller, the two connected, the
// controller's view attached to the host's own window as an X11 embed window, and the
// host's run loop serving the plug-in's file descriptors. In a file of its own: the
// VST3 SDK's headers stay out of the test's.
namespace foreignvst3
{
    class Editor
    {
    public:
        // The .vst3 bundle folder, and the host's area the view is attached to and
        // sized to.
        Editor (const std::string& bundle, unsigned long parentWindow, int width, int height);
        ~Editor();

        Editor (const Editor&) = delete;
        Editor& operator= (const Editor&) = delete;

        bool isValid() const;

        // The host's area is now this size, and the view is told so unasked, as
        // Ardour tells it while its user drags the window (no checkSizeConstraint).
        void resize (int width, int height);

        // The host's run loop, once: the plug-in's file descriptors and timers.
        void idle();

        // The parameter's value as the controller shows it, by its title; empty when
        // there is no such parameter.
        std::string parameterText (const std::string& title) const;

    private:
        struct Host;
        std::unique_ptr<Host> host;
    };
}
