// The framework's X11 declarations (its window system and the X library it loads at
// run time) are visible only with this set before its header; Xlib's macros stay in
// this file.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostWindow.h"

#include <algorithm>
#include <map>
#include <vector>

namespace varnek::gui
{
    // Nothing is followed or written until windowChanged() is called. The editor is held by
    // reference, so it has to be alive at each such call.
    HostWindowMinimum::HostWindowMinimum (juce::Component& e, int w, int h)
        : editor (e), minimumWidth (w), minimumHeight (h)
    {
    }

    HostWindowMinimum::~HostWindowMinimum()
    {
        // A pending update would otherwise call writeHint() on an object that is gone.
        cancelPendingUpdate();
        if (watched != nullptr)
            watched->removeComponentListener (this);
    }

    void HostWindowMinimum::windowChanged()
    {
        // An editor without a parent is its own top-level component, so what is watched may be the
        // editor itself.
        auto* top = editor.getTopLevelComponent();
        if (top != watched.getComponent())
        {
            if (watched != nullptr)
                watched->removeComponentListener (this);
            watched = top;
            if (top != nullptr)
                top->addComponentListener (this);
        }
        writeHint();
        triggerAsyncUpdate();
    }

    void HostWindowMinimum::componentBeingDeleted (juce::Component& c)
    {
        // Clearing the pointer here makes writeHint() return early until windowChanged() finds a
        // new top-level component.
        c.removeComponentListener (this);
        watched = nullptr;
    }

    void HostWindowMinimum::writeHint()
    {
       #if JUCE_LINUX || JUCE_BSD
        auto* peer = watched != nullptr ? watched->getPeer() : nullptr;
        // Asks only for a window system that already exists, so writing a hint never opens a
        // display connection.
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
            return;

        auto& x = *juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        if (auto* hints = x.xAllocSizeHints())
        {
            // The minimum is in component units and the hint in physical pixels: a minimum of 400
            // at a scale of 1.5 is written as 600.
            const auto scale = peer->getPlatformScaleFactor();
            // Setting the property replaces all of it, so with this single flag a maximum written
            // earlier is gone as well.
            hints->flags = PMinSize;
            hints->min_width = juce::roundToInt (minimumWidth * scale);
            hints->min_height = juce::roundToInt (minimumHeight * scale);
            x.xSetWMNormalHints (windowSystem->getDisplay(), (::Window) peer->getNativeHandle(), hints);
            x.xFree (hints);
            // Xlib buffers requests; the flush sends the hint now instead of with some later call.
            x.xFlush (windowSystem->getDisplay());
        }
       #endif
    }

    //==============================================================================
    bool isOnScreen (const juce::Component& component)
    {
        if (! component.isShowing())
            return false;

       #if JUCE_LINUX || JUCE_BSD
        auto* peer = component.getPeer();
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
            return true;

        struct Checked
        {
            juce::uint32 atMs;
            bool viewable;
        };
        static std::map<::Window, Checked> checked;

        const auto window = (::Window) peer->getNativeHandle();
        const auto now = juce::Time::getMillisecondCounter();
        const auto found = checked.find (window);
        // The unsigned difference stays right when the millisecond counter wraps: from 0xffffff00
        // to 0x50 is 336 ms, so the window is asked about again.
        if (found != checked.end() && now - found->second.atMs < (juce::uint32) viewableCheckIntervalMs)
            return found->second.viewable;

        // Entries of closed windows are not removed one by one. Dropping them all bounds the map,
        // at the cost of one new query per live window.
        if (checked.size() > 64)
            checked.clear();

        XWindowAttributes attributes {};
        // Stays true when the query fails, so that a failure does not park timers.
        bool viewable = true;
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            // X reports IsViewable only when the window and all its ancestors are mapped, which is
            // how a hidden host window shows up here.
            if (juce::X11Symbols::getInstance()->xGetWindowAttributes (windowSystem->getDisplay(), window, &attributes) != 0)
                viewable = attributes.map_state == IsViewable;
        }
        checked[window] = { now, viewable };
        return viewable;
       #else
        return true;
       #endif
    }

    //==============================================================================
    namespace
    {
        // Message thread only.
        std::vector<ScreenTimer*>& screenTimers()
        {
            // The list holds plain pointers and owns nothing: each timer adds itself when
            // constructed and removes itself when destroyed.
            static std::vector<ScreenTimer*> timers;
            return timers;
        }

        std::vector<ScreenTimer::Resumer*>& resumers()
        {
            static std::vector<ScreenTimer::Resumer*> all;
            return all;
        }

        int timerWakeUps = 0;

        // isParentOf() looks through all levels but is false for the component itself, hence the
        // separate comparison.
        bool isWithin (juce::Component& root, juce::Component& c) { return &c == &root || root.isParentOf (&c); }
    }

    ScreenTimer::ScreenTimer (juce::Component& c, std::function<void()> t)
        : shown (c), tick (std::move (t))
    {
        screenTimers().push_back (this);
    }

    ScreenTimer::~ScreenTimer()
    {
        stopTimer();
        auto& timers = screenTimers();
        timers.erase (std::remove (timers.begin(), timers.end(), this), timers.end());
    }

    void ScreenTimer::start (int intervalMs)
    {
        // At least 1, because a wantedMs of 0 means stopped: start (0) ticks every millisecond.
        wantedMs = juce::jmax (1, intervalMs);
        startTimer (wantedMs);
    }

    void ScreenTimer::stop()
    {
        // Zeroing the interval is what tells a stopped timer from a parked one, so neither
        // resume() nor lookAtParked() starts it again.
        wantedMs = 0;
        stopTimer();
    }

    void ScreenTimer::timerCallback()
    {
        ++timerWakeUps;

        if (! isOnScreen (shown))
        {
            bool parked = false;
            for (auto* resumer : resumers())
            {
                // Every resumer around the component is marked, not just the first, so with nested
                // roots either one can start the timer again. With none around it, the tick below
                // runs even while hidden.
                if (isWithin (resumer->root, shown))
                {
                    resumer->anyParked = true;
                    parked = true;
                }
            }
            if (parked)
            {
                stopTimer();   // until the window paints again or shows
                return;
            }
        }

        if (tick)
            tick();
    }

    int ScreenTimer::wakeUps() noexcept { return timerWakeUps; }

    // displayTick is the last member declared, so the fields its callback reads are initialised
    // before it and destroyed after it.
    ScreenTimer::Resumer::Resumer (juce::Component& r)
        : root (r), displayTick (&r, [this] { lookAtParked(); })
    {
        resumers().push_back (this);
    }

    ScreenTimer::Resumer::~Resumer()
    {
        auto& all = resumers();
        all.erase (std::remove (all.begin(), all.end(), this), all.end());
    }

    void ScreenTimer::Resumer::resume()
    {
        // Visibility is not checked here. A timer started while still hidden parks again on its
        // next tick, which sets this flag again.
        anyParked = false;
        for (auto* timer : screenTimers())
            if (timer->isParked() && isWithin (root, timer->shown))
                timer->startTimer (timer->wantedMs);
    }

    void ScreenTimer::Resumer::lookAtParked()
    {
        // A window shown again is not always painted (a server that kept its contents
        // sends no Expose), and the window system tells the framework nothing else a
        // component could hear: while anything is parked, the window's display tick
        // looks twice a second.
        if (! anyParked)
            return;

        const auto now = juce::Time::getMillisecondCounter();
        // Display ticks come far more often than this: at 60 Hz about 30 pass between two looks.
        if (now - lastLookMs < (juce::uint32) parkedCheckIntervalMs)
            return;
        lastLookMs = now;

        bool stillParked = false;
        for (auto* timer : screenTimers())
        {
            if (! timer->isParked() || ! isWithin (root, timer->shown))
                continue;
            if (isOnScreen (timer->shown))
                timer->startTimer (timer->wantedMs);
            else
                stillParked = true;
        }
        // Once no timer here is left parked this turns false, and later display ticks return at
        // the first test.
        anyParked = stillParked;
    }

    int ScreenTimer::runningWithin (juce::Component& root)
    {
        int running = 0;
        // Parked and stopped timers both have their underlying timer off, so neither is counted.
        for (auto* timer : screenTimers())
            if (timer->isTimerRunning() && isWithin (root, timer->shown))
                ++running;
        return running;
    }
}
