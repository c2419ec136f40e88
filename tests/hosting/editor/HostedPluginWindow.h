#pragma once

#include "PluginHost.h"
#include "XDisplayAccess.h"

#include "VK_Shared_Lib/GUI/QueuedWindowEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// What every hosted editor test shares: the built plug-in loaded through the
// framework's hosting classes, its editor in a host window on the virtual display,
// the plug-in's own window found among the window system's windows, and that
// window's pixels read back (and written as a PNG to look at).
namespace hostedui
{
    // The editor's design width: the window's width over it is the editor's scale.
    constexpr float designWidth = 2600.0f;
    // The header bar's height in design pixels, over the instrument area.
    constexpr float headerHeight = 73.0f;

    // Where the editor shows its instrument in a window of that size: the largest size
    // at the design's aspect ratio (the height truncated) within the editor's limits (a
    // fifth of the design size to 97 per cent of the main display), centred.
    juce::Rectangle<int> fittedContent (int windowWidth, int windowHeight);

    // The instrument's window background, beside the instrument in a window of another shape.
    constexpr std::uint32_t editorBackground = 0x2b2929;

    // The files an installation puts under the data root (here the test's private
    // one): the data archive with the editor's pictures, and the factory Init patch
    // (without it the editor opens with a warning that takes every click).
    void installDataArchive (const juce::File& built);
    void installFactoryInitPatch (const juce::File& source);

    // The largest mapped top-level window that was not among `before` (a menu, the
    // framework's own file dialogue); id 0 when there is none.
    xaccess::WindowBox newTopLevelWindow (const std::vector<xaccess::WindowBox>& before);

    // Waits up to timeoutMs for a file dialogue (a new top-level window wider than 200
    // pixels) to open after a click, lets it settle and gives it the keyboard; its
    // box, or one with id 0 when none opened.
    xaccess::WindowBox awaitFocusedDialogue (const std::vector<xaccess::WindowBox>& before, int timeoutMs);

    // Pixels read back (0xRRGGBB, row by row) as <name>.png in the snapshot folder.
    void savePixelsAsPng (const std::vector<std::uint32_t>& pixels, int width, int height, const juce::String& name);

    // How many pixels of two reads of one area differ (all of them when the sizes do).
    int differingPixels (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

    // A built plug-in with its editor in a host window on the virtual display.
    class HostedPluginWindow
    {
    public:
        HostedPluginWindow();
        virtual ~HostedPluginWindow();

        // Loads the plug-in (the test fails on an error); false without an instance.
        bool load (tvxhost::Format format, const juce::String& location, double rate = 48000.0, int block = 512);

        // Opens the editor at (20, 20) of the display and waits until the plug-in's
        // own window is mapped; false when there is no editor or no window.
        bool openEditor();

        // Closes the editor as a host does (the instance stays).
        void closeEditor();

        // The plug-in's own window: the innermost mapped window the size of the host's
        // editor, within a pixel (the plug-in keeps its aspect ratio).
        xaccess::WindowBox pluginWindow() const;

        // Where the editor shows its instrument in its window (see fittedContent).
        juce::Rectangle<int> content() const;

        // Design pixels of the whole editor (header included) in the window.
        juce::Rectangle<int> scaled (juce::Rectangle<float> design) const;
        juce::Point<int> scaled (juce::Point<float> design) const;

        // The window's pixels in that rectangle of window pixels (empty on failure).
        std::vector<std::uint32_t> pixels (juce::Rectangle<int> area) const;

        // What the window system shows of the plug-in's window, as <name>.png in the
        // snapshot folder.
        void saveWindow (const juce::String& name) const;

        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;

    private:
        // The framework's message loop, which this host runs, hands its windows X events
        // only when bytes arrive on the display's socket, not those the X library has
        // already read; on a virtual display without input they may wait for good. The
        // framework's LV2 host sizes the 1 x 1 window it embeds the plug-in's window in
        // only when it handles such an event, and showed black until then. Real hosts'
        // loops (GTK's, Qt's) take the queued events before they wait; this host takes
        // them on a timer, as the plug-in's editor does for its own connection.
        varnek::gui::QueuedWindowEvents queuedXEvents;
    };
}
