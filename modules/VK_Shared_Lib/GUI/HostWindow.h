#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace varnek::gui
{
    // Tells the host that embeds an editor's window how small that window may become.
    //
    // LV2 hosts on Linux (jalv, Ardour) embed the plug-in's X window through suil,
    // which never lets the host's window become smaller than the minimum size the
    // plug-in's window carries in its WM_NORMAL_HINTS. JUCE 7.0.5 rewrites those hints
    // whenever it sizes a window it did not create as resizable (a wrapper's window
    // inside a host's): minimum and maximum become the present size. A host's window
    // could then only grow, and GTK warned about the minimum after every resize. This
    // writes the editor's own smallest size back, as the only hint, each time the
    // framework may have written its own: after the outermost component (the wrapper
    // that owns the window) has moved or been resized, and once more when the
    // framework has finished that change (it writes the hints while it sizes a
    // window, and some of its sizes come before the component hears of them).
    class HostWindowMinimum : private juce::ComponentListener,
                              private juce::AsyncUpdater
    {
    public:
        HostWindowMinimum (juce::Component& editor, int minimumWidth, int minimumHeight);
        ~HostWindowMinimum() override;

        // The editor's window may have changed (it was added to or removed from a
        // host's window): follows it and writes the hint.
        void windowChanged();

    private:
        void componentMovedOrResized (juce::Component&, bool, bool) override { writeHint(); triggerAsyncUpdate(); }
        void handleAsyncUpdate() override { writeHint(); }
        void componentBeingDeleted (juce::Component&) override;
        void writeHint();

        juce::Component& editor;
        const int minimumWidth, minimumHeight;
        juce::Component::SafePointer<juce::Component> watched;

        JUCE_DECLARE_NON_COPYABLE (HostWindowMinimum)
    };

    // Whether a component is on the screen: showing, and its window viewable. A host
    // that hides its window (Ardour does, rather than closing the editor) unmaps one
    // of the windows our window lives in; the framework does not see that, and its
    // isShowing() stays true. Asks the window system at most every
    // viewableCheckIntervalMs per window.
    bool isOnScreen (const juce::Component&);
    constexpr int viewableCheckIntervalMs = 250;

    // How often, while timers are parked, their window looks whether they show again.
    constexpr int parkedCheckIntervalMs = 500;

    // A timer for what a component shows: inside a window that resumes its timers (an
    // editor, see Resumer), it runs only while the component is on the screen. A tick
    // that finds it hidden parks the timer instead of calling back; the window's next
    // paint starts it again, or else the window's own look, twice a second, at whether
    // it shows. That look rides on the framework's per-window display tick (which
    // JUCE 7.0.5 runs for every window, hidden or not, and which plug-in code cannot
    // stop), so a hidden editor wakes for no timer of its own. Elsewhere (a component
    // drawn offscreen, a window of its own) it runs as a plain timer.
    class ScreenTimer : private juce::Timer
    {
    public:
        ScreenTimer (juce::Component& shown, std::function<void()> tick);
        ~ScreenTimer() override;

        void start (int intervalMs);
        void stop();

        // Running now (not parked, not stopped).
        bool isRunning() const noexcept { return isTimerRunning(); }
        bool isParked() const noexcept { return wantedMs > 0 && ! isTimerRunning(); }

        // A window whose paint starts its parked timers again: while it exists, timers
        // of components inside it park when they are hidden. Its owner calls resume()
        // from the window's paint.
        class Resumer
        {
        public:
            explicit Resumer (juce::Component& root);
            ~Resumer();
            void resume();

        private:
            friend class ScreenTimer;
            void lookAtParked();

            juce::Component& root;
            bool anyParked = false;
            juce::uint32 lastLookMs = 0;
            juce::VBlankAttachment displayTick;
            JUCE_DECLARE_NON_COPYABLE (Resumer)
        };

        // How many timers of components inside `root` run now.
        static int runningWithin (juce::Component& root);

        // How many times the product's screen timers have woken the message thread
        // (ticks, and ticks that found their component hidden), in the whole process.
        static int wakeUps() noexcept;

    private:
        void timerCallback() override;

        juce::Component& shown;
        std::function<void()> tick;
        int wantedMs = 0;

        JUCE_DECLARE_NON_COPYABLE (ScreenTimer)
    };
}
