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
    HostWindowMinimum::HostWindowMinimum (juce::Component& e, int w, int h)
        : editor (e), minimumWidth (w), minimumHeight (h)
    {
    }

    HostWindowMinimum::~HostWindowMinimum()
    {
        cancelPendingUpdate();
        if (watched != nullptr)
            watched->removeComponentListener (this);
    }

    void HostWindowMinimum::windowChanged()
    {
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
        c.removeComponentListener (this);
        watched = nullptr;
    }

    void HostWindowMinimum::writeHint()
    {
       #if JUCE_LINUX || JUCE_BSD
        auto* peer = watched != nullptr ? watched->getPeer() : nullptr;
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
            return;

        auto& x = *juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        if (auto* hints = x.xAllocSizeHints())
        {
            const auto scale = peer->getPlatformScaleFactor();
            hints->flags = PMinSize;
            hints->min_width = juce::roundToInt (minimumWidth * scale);
            hints->min_height = juce::roundToInt (minimumHeight * scale);
            x.xSetWMNormalHints (windowSystem->getDisplay(), (::Window) peer->getNativeHandle(), hints);
            x.xFree (hints);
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
        if (found != checked.end() && now - found->second.atMs < (juce::uint32) viewableCheckIntervalMs)
            return found->second.viewable;

        if (checked.size() > 64)
            checked.clear();

        XWindowAttributes attributes {};
        bool viewable = true;
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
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
            static std::vector<ScreenTimer*> timers;
            return timers;
        }

        std::vector<juce::Component*>& resumerRoots()
        {
            static std::vector<juce::Component*> roots;
            return roots;
        }

        bool isWithin (juce::Component& root, juce::Component& c) { return &c == &root || root.isParentOf (&c); }

        // While any timer is parked: one look every parkedCheckIntervalMs at whether its
        // component shows again. A window shown again is not always painted (a server
        // that kept its contents sends no Expose), and the window system tells the
        // framework nothing else a component could hear.
        struct ParkedWatch : juce::Timer
        {
            std::function<void()> check;
            void timerCallback() override { check(); }
        };

        ParkedWatch& parkedWatch()
        {
            static ParkedWatch watch;
            return watch;
        }

        bool hasResumer (juce::Component& c)
        {
            for (auto* root : resumerRoots())
                if (isWithin (*root, c))
                    return true;
            return false;
        }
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
        if (timers.empty())
            parkedWatch().stopTimer();
    }

    void ScreenTimer::start (int intervalMs)
    {
        wantedMs = juce::jmax (1, intervalMs);
        startTimer (wantedMs);
    }

    void ScreenTimer::stop()
    {
        wantedMs = 0;
        stopTimer();
    }

    void ScreenTimer::timerCallback()
    {
        if (! isOnScreen (shown) && hasResumer (shown))
        {
            stopTimer();   // parked until the window paints again or shows
            auto& watch = parkedWatch();
            if (! watch.isTimerRunning())
            {
                watch.check = []
                {
                    bool anyParked = false;
                    for (auto* timer : screenTimers())
                    {
                        if (! timer->isParked())
                            continue;
                        if (isOnScreen (timer->shown))
                            timer->startTimer (timer->wantedMs);
                        else
                            anyParked = true;
                    }
                    if (! anyParked)
                        parkedWatch().stopTimer();
                };
                watch.startTimer (parkedCheckIntervalMs);
            }
            return;
        }

        if (tick)
            tick();
    }

    ScreenTimer::Resumer::Resumer (juce::Component& r) : root (r)
    {
        resumerRoots().push_back (&root);
    }

    ScreenTimer::Resumer::~Resumer()
    {
        auto& roots = resumerRoots();
        roots.erase (std::remove (roots.begin(), roots.end(), &root), roots.end());
    }

    void ScreenTimer::Resumer::resume()
    {
        for (auto* timer : screenTimers())
            if (timer->isParked() && isWithin (root, timer->shown))
                timer->startTimer (timer->wantedMs);
    }

    int ScreenTimer::runningWithin (juce::Component& root)
    {
        int running = 0;
        for (auto* timer : screenTimers())
            if (timer->isTimerRunning() && isWithin (root, timer->shown))
                ++running;
        return running;
    }
}
