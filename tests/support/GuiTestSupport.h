#pragma once

// What the GUI tests share: windows on the (virtual) display, mouse input injected
// through a component's peer, faked modifier keys, PNG snapshots, a fresh data root
// per test and a gallery window for widgets. Only the GUI test program includes it.

#include "MessagePump.h"
#include "Scratch.h"

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/Files/DataFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>
#include <memory>
#include <vector>

// In a file of its own: Xlib's macros clash with JUCE's names.
void installTolerantXErrorHandler();
void moveRealPointerAside();
void pingWindowSystem (unsigned long window);

namespace tvxtest::gui
{
    // What a loaded machine's message loop may add to a timer's lateness: a test's
    // upper bounds on a delay add this, and only catch a delay far too long.
    constexpr double loadSlackMs = 1500.0;

    // How early a framework timer may fire. Its thread counts a new timer's
    // interval from its own last wake, which may be up to the 300 ms it waits for a
    // busy message thread to take the previous callback, and more when a loaded
    // machine's scheduler wakes that thread late (seen: 387 ms early while eight test
    // processes and two builds shared eight cores).
    constexpr double timerEarlyMs = 500.0;

    // Puts a component on the desktop as a borderless top-level window and waits
    // until it shows.
    inline bool showOnDesktop (juce::Component& c, juce::Point<int> topLeft = { 40, 40 })
    {
        juce::Desktop::getInstance();
        installTolerantXErrorHandler();
        moveRealPointerAside();
        c.setTopLeftPosition (topLeft);
        c.addToDesktop (0);
        c.setVisible (true);
        const bool shown = pumpMessagesUntil ([&] { return c.isShowing() && c.getPeer() != nullptr; });
        pumpMessagesFor (50);
        return shown;
    }

    // A popup menu closes itself as soon as it finds that no window of the program
    // holds the keyboard focus (the user went to another program). With no window
    // manager nothing hands a window the focus, and the program hears of a focus
    // change only when the window system's event arrives, which on a loaded machine
    // can be after the menu first looks. Tests that open menus give the focus to the
    // component's window first and wait until the program has heard of it.
    //
    // A press does the same first (see Mouse::down): a click on a window that has not
    // yet got the focus makes the window system announce the focus later, and that
    // announcement, heard between the press and the release, moves the focus inside
    // the window and makes a button forget that it was pressed.
    inline bool focusWindowOf (juce::Component& c)
    {
        auto* peer = c.getPeer();
        if (peer == nullptr)
            return false;
        peer->grabFocus();
        pingWindowSystem ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
        pumpMessagesFor (20);
        return pumpMessagesUntil ([&] { return peer->isFocused() && juce::Process::isForegroundProcess(); });
    }

    // Waits until the number of top-level windows (menus and dialogues included)
    // meets the condition, e.g. until a menu has opened or has gone again.
    template <typename Condition>
    bool waitForWindowCount (Condition condition)
    {
        return pumpMessagesUntil ([&] { return condition (juce::Desktop::getInstance().getNumComponents()); });
    }

    // Replaces the platform's reading of the modifier keys for the length of a test,
    // so code that asks for the keys held "now" sees these.
    class ScopedFakeModifiers
    {
    public:
        explicit ScopedFakeModifiers (juce::ModifierKeys mods)
            : previous (PeerAccess::realtimeModifiers())
        {
            PeerAccess::realtimeModifiers() = [mods] { return mods; };
            juce::ModifierKeys::currentModifiers = mods;
        }

        ~ScopedFakeModifiers()
        {
            PeerAccess::realtimeModifiers() = previous;
            juce::ModifierKeys::currentModifiers = {};
        }

    private:
        // The platform's hook is a protected static of the peer class.
        struct PeerAccess : juce::ComponentPeer
        {
            static std::function<juce::ModifierKeys()>& realtimeModifiers() { return getNativeRealtimeModifiers; }
        };

        std::function<juce::ModifierKeys()> previous;
    };

    // Mouse input as the window system would deliver it: through the peer of the
    // component's window, at a point given in the component's own coordinates, so
    // hit testing, overlays and transforms (the editor's scale) all apply.
    class Mouse
    {
    public:
        // Keyboard modifiers held during the gesture (shift, ctrl, alt, command).
        explicit Mouse (juce::ModifierKeys keysHeld = {}) : keys (keysHeld) {}

        void down (juce::Component& c, juce::Point<float> p, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
        {
            press (c, p, button);
            pumpMessagesFor (5);
        }

        void drag (juce::Component& c, juce::Point<float> p) { send (c, p, keys.withFlags (held.getRawFlags())); }

        void up (juce::Component& c, juce::Point<float> p)
        {
            held = {};
            send (c, p, keys);
        }

        void move (juce::Component& c, juce::Point<float> p) { send (c, p, keys); }

        // The release follows the press by a millisecond of the events' own clock,
        // and no message is handled between them: the framework's deferred mouse
        // update stamps the pointer with the wall clock, so on a loaded machine one
        // handled between press and release turned the click into a long press
        // (a label then refused to open its editor).
        void click (juce::Component& c, juce::Point<float> p)
        {
            press (c, p, juce::ModifierKeys::leftButtonModifier);
            const ScopedTightClock tight (*this);
            up (c, p);
        }

        void click (juce::Component& c) { click (c, c.getLocalBounds().toFloat().getCentre()); }

        // Both clicks fall within a few milliseconds of the events' clock, so they
        // make one double-click whatever the machine's load.
        void doubleClick (juce::Component& c, juce::Point<float> p)
        {
            click (c, p);
            const ScopedTightClock tight (*this);
            click (c, p);
        }

        void dragFromTo (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 8)
        {
            down (c, from);
            for (int i = 1; i <= steps; ++i)
                drag (c, from + (to - from) * ((float) i / (float) steps));
            up (c, to);
        }

        void wheel (juce::Component& c, juce::Point<float> p, float deltaY, float deltaX = 0.0f)
        {
            auto* peer = c.getPeer();
            ASSERT_NE (peer, nullptr) << "the component is not on the desktop";
            juce::MouseWheelDetails details {};
            details.deltaX = deltaX;
            details.deltaY = deltaY;
            details.isReversed = false;
            details.isSmooth = false;
            details.isInertial = false;
            juce::ModifierKeys::currentModifiers = keys;
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (c, p), nextTime(), details);
            pumpMessagesFor (5);
        }

    private:
        void press (juce::Component& c, juce::Point<float> p, juce::ModifierKeys button)
        {
            // The window takes the focus as a window manager gives it on a click,
            // and what the window system still has to say (that focus, a window
            // shown, moved or closed) is heard first, not between this press and its
            // release.
            focusWindowOf (c);
            held = button;
            send (c, p, keys.withFlags (button.getRawFlags()), false);

            // A button released before it painted itself pressed flashes, and the
            // flash's timer later asks where the real pointer is, which is parked
            // away from the windows: landing between the next press and release on
            // that button, it made the button forget the press. Painted now, the
            // press needs no flash.
            if (auto* peer = c.getPeer())
                peer->performAnyPendingRepaintsNow();
        }

        static juce::Point<float> toPeer (juce::Component& c, juce::Point<float> p)
        {
            return c.getPeer()->getComponent().getLocalPoint (&c, p);
        }

        // Event times follow the wall clock, except inside a click or a double-click,
        // where each event comes a millisecond after the one before.
        juce::int64 nextTime()
        {
            time = tightClock ? time + 1 : juce::jmax (time + 1, juce::Time::currentTimeMillis());
            return time;
        }

        struct ScopedTightClock
        {
            explicit ScopedTightClock (Mouse& m) : mouse (m), previous (m.tightClock) { mouse.tightClock = true; }
            ~ScopedTightClock() { mouse.tightClock = previous; }
            Mouse& mouse;
            bool previous;
        };

        void send (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods, bool pumpAfter = true)
        {
            auto* peer = c.getPeer();
            ASSERT_NE (peer, nullptr) << "the component is not on the desktop";
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (c, p), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    nextTime());
            if (pumpAfter)
                pumpMessagesFor (5);
        }

        juce::ModifierKeys keys, held;
        juce::int64 time = 0;
        bool tightClock = false;
    };

    inline juce::File getSnapshotFolder()
    {
        const juce::File folder (TVX_SNAPSHOT_DIR);
        folder.createDirectory();
        return folder;
    }

    inline bool writePng (const juce::Image& image, const juce::String& name)
    {
        const auto file = getSnapshotFolder().getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // The component as it paints, children included, written as <name>.png.
    inline juce::Image saveSnapshot (juce::Component& c, const juce::String& name)
    {
        auto image = c.createComponentSnapshot (c.getLocalBounds());
        EXPECT_TRUE (writePng (image, name)) << name;
        return image;
    }

    // Every showing top-level window (menus, tooltips, dialogues included), each as
    // <prefix>-<index>.png. Returns how many were written.
    inline int saveDesktopSnapshots (const juce::String& prefix)
    {
        auto& desktop = juce::Desktop::getInstance();
        int written = 0;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing() && ! c->getLocalBounds().isEmpty())
                if (writePng (c->createComponentSnapshot (c->getLocalBounds()), prefix + "-" + juce::String (i)))
                    ++written;
        return written;
    }

    // A fresh data root for each test, holding the built data archive when the build
    // made one; the module's shared archive holder is opened anew on it, and again on
    // the process's own root afterwards.
    class DataRootTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            const auto* current = std::getenv (varnek::DataFolders::dataRootVariable);
            previousRoot = current != nullptr ? juce::String (current) : juce::String();
            root = makeScratchFolder ("data-root");
            ::setenv (varnek::DataFolders::dataRootVariable, root.getFullPathName().toRawUTF8(), 1);

           #ifdef TVX_DATA_ARCHIVE_FILE
            const juce::File built (TVX_DATA_ARCHIVE_FILE);
            const auto installed = varnek::getDataArchiveFile();
            installed.getParentDirectory().createDirectory();
            ASSERT_TRUE (built.copyFileTo (installed)) << built.getFullPathName();
           #endif

            DataArchive::reopenShared();
        }

        void TearDown() override
        {
            if (previousRoot.isNotEmpty())
                ::setenv (varnek::DataFolders::dataRootVariable, previousRoot.toRawUTF8(), 1);
            else
                ::unsetenv (varnek::DataFolders::dataRootVariable);

            DataArchive::reopenShared();
            root.deleteRecursively();
        }

        static bool hasDataArchive()
        {
           #ifdef TVX_DATA_ARCHIVE_FILE
            return true;
           #else
            return false;
           #endif
        }

        juce::File root;

    private:
        juce::String previousRoot;
    };

    // One window that lays widgets out in a row-wrapping grid on a dark background,
    // for looking at them side by side and snapshotting them together.
    class WidgetGallery : public juce::Component
    {
    public:
        explicit WidgetGallery (int galleryWidth = 900) : width (galleryWidth) {}

        ~WidgetGallery() override
        {
            for (auto& w : widgets)
                w->setLookAndFeel (nullptr);
        }

        template <typename WidgetType>
        WidgetType& add (std::unique_ptr<WidgetType> widget, int w, int h)
        {
            auto& ref = *widget;
            widget->setSize (w, h);
            addAndMakeVisible (*widget);
            widgets.push_back (std::move (widget));
            layOut();
            return ref;
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2929)); }

    private:
        void layOut()
        {
            int x = margin, y = margin, rowHeight = 0;
            for (auto& w : widgets)
            {
                if (x + w->getWidth() + margin > width && x > margin)
                {
                    x = margin;
                    y += rowHeight + margin;
                    rowHeight = 0;
                }
                w->setTopLeftPosition (x, y);
                x += w->getWidth() + margin;
                rowHeight = juce::jmax (rowHeight, w->getHeight());
            }
            setSize (width, y + rowHeight + margin);
        }

        static constexpr int margin = 16;
        int width;
        std::vector<std::unique_ptr<juce::Component>> widgets;
    };
}
