/*
 * Checks small pieces of the shared GUI kit: a timer driven by a callback, a mouse listener made
 * of functions, a shadow that follows a component, and the kit's look on widgets and a menu. The
 * mouse and shadow tests put a surface with a button on the desktop, send it synthetic mouse
 * input, then read a log, the last seen modifiers or pixels of the shadow's image. Timers and
 * menus work through the message loop, so those tests pump it until a condition holds.
 */
#include "GuiTestSupport.h"

#include "VK_Shared_Lib/GUI/GlobalLookAndFeel.h"
#include "VK_Shared_Lib/GUI/KitFonts.h"
#include "VK_Shared_Lib/GUI/SmallUtilities.h"

#include <gtest/gtest.h>

using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

// The callback's answer decides: true stops the timer, false lets it fire again, and without a
// callback the timer stops by itself.
TEST (KitTimer, StopsOnTrueOrWithoutCallback)
{
    struct Case { const char* what; int stopAfter; bool hasCallback; int expectedTicks; };
    // stopAfter -1: the callback always answers false, so the timer keeps firing.
    for (const auto& c : { Case { "false keeps firing", -1, true, -1 }, Case { "true fires once", 1, true, 1 },
                           Case { "true on the third", 3, true, 3 }, Case { "no callback stops", 0, false, 0 } })
    {
        SCOPED_TRACE (c.what);
        int ticks = 0;
        // Declared after the counter its callback captures, so the timer, still running in the
        // first case, is destroyed before the counter.
        varnek::Timer timer;
        // With stopAfter 3 the answers are false, false, true; with -1 the count never matches.
        if (c.hasCallback)
            timer.callback = [&] { ++ticks; return ticks == c.stopAfter; };
        timer.startTimer (5);

        if (c.expectedTicks < 0)
        {
            EXPECT_TRUE (pumpMessagesUntil ([&] { return ticks >= 5; }));
            EXPECT_TRUE (timer.isTimerRunning());
        }
        else
        {
            EXPECT_TRUE (pumpMessagesUntil ([&] { return ! timer.isTimerRunning(); }));
            // Forty milliseconds is eight more intervals, enough for a timer that had not really
            // stopped to raise the count.
            pumpMessagesFor (40);
            EXPECT_EQ (ticks, c.expectedTicks);
        }
    }
}

namespace
{
    struct Surface : public juce::Component
    {
        Surface()
        {
            setSize (400, 300);
            addAndMakeVisible (target);
            target.setBounds (100, 100, 150, 60);
        }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2929)); }
        juce::TextButton target { "Target" };
    };
}

TEST (KitMouseListener, CallsItsFunctionsAndDetachesWhenDestroyed)
{
    Surface surface;
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (surface));
    tvxtest::gui::Mouse mouse;

    juce::StringArray log;
    // Held by pointer so that it can be destroyed halfway while the button it listens to lives on.
    auto listener = std::make_unique<varnek::MouseListener>();
    listener->onMouseDown = [&] (const juce::MouseEvent&) { log.add ("down"); };
    // One drag may arrive as several move events; they are logged as one entry so that the
    // expected list doesn't depend on their number.
    listener->onMouseDrag = [&] (const juce::MouseEvent&) { log.addIfNotAlreadyThere ("drag"); };
    listener->onMouseUp = [&] (const juce::MouseEvent&) { log.add ("up"); };
    listener->onMouseDoubleClick = [&] (const juce::MouseEvent&) { log.add ("double"); };
    listener->onMouseWheelMove = [&] (const juce::MouseEvent&, const juce::MouseWheelDetails& w)
    { log.add ("wheel " + juce::String (w.deltaY, 2)); };
    listener->component = &surface.target;
    surface.target.addMouseListener (listener.get(), false);

    mouse.dragFromTo (surface.target, { 10.0f, 10.0f }, { 60.0f, 30.0f });
    mouse.wheel (surface.target, { 20.0f, 20.0f }, 0.25f);
    mouse.doubleClick (surface.target, { 30.0f, 30.0f });
    // A double click gives two full down and up pairs before its own event; the wheel step is
    // logged with two decimals, 0.25.
    EXPECT_EQ (log, juce::StringArray ({ "down", "drag", "up", "wheel 0.25", "down", "up", "down", "up", "double" }))
        << log.joinIntoString (", ");

    listener.reset();
    log.clear();
    mouse.click (surface.target);
    EXPECT_TRUE (log.isEmpty());

    surface.removeFromDesktop();
}

TEST (KitMouseListener, FakedModifiersReachTheEvents)
{
    Surface surface;
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (surface));

    juce::ModifierKeys seen;
    // Declared after the surface and so destroyed before it, while the button it is attached to
    // still exists.
    varnek::MouseListener listener;
    listener.onMouseDown = [&] (const juce::MouseEvent& e) { seen = e.mods; };
    listener.component = &surface.target;
    surface.target.addMouseListener (&listener, false);

    {
        tvxtest::gui::ScopedFakeModifiers keys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier);
        EXPECT_TRUE (juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown());
        // Modifiers reach code by two routes: the scope fakes the realtime keyboard query, while
        // the mouse carries its own flags into the event. Both are given the same keys.
        tvxtest::gui::Mouse (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier).click (surface.target);
        EXPECT_TRUE (seen.isShiftDown());
        EXPECT_TRUE (seen.isCtrlDown());
        EXPECT_TRUE (seen.isLeftButtonDown());
    }
    EXPECT_FALSE (juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown());

    tvxtest::gui::Mouse().down (surface.target, { 5.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (seen.isPopupMenu());
    EXPECT_FALSE (seen.isShiftDown());
    tvxtest::gui::Mouse().up (surface.target, { 5.0f, 5.0f });

    surface.removeFromDesktop();
}

TEST (KitShadow, FollowsItsComponentAndNeverTakesAClick)
{
    Surface surface;
    varnek::gui::ShadowImageComponent shadow (&surface.target);
    surface.addAndMakeVisible (shadow);
    // Covering the whole surface makes a position in the shadow's image the same as a position on
    // the surface.
    shadow.setBounds (surface.getLocalBounds());
    shadow.toBehind (&surface.target);
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (surface));

    // Moving the watched component draws the shadow for its new place.
    surface.target.setBounds (120, 110, 150, 60);
    const auto image = shadow.getImage();
    ASSERT_EQ (image.getBounds(), surface.getLocalBounds());
    // The button now spans x 120 to 270 and y 110 to 170. The probes sit 8 pixels under its bottom
    // edge at mid-width, 195, and 13 pixels left of it, at 107; the one 50 pixels under it, at
    // 220, must be empty.
    EXPECT_GT (image.getPixelAt (195, 110 + 60 + 8).getAlpha(), 40) << "under the component, offset down by 5";
    EXPECT_GT (image.getPixelAt (120 - 10 - 3, 140).getAlpha(), 40) << "widened by 10 to the left";
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0) << "nothing far away";
    EXPECT_EQ (image.getPixelAt (195, 110 + 60 + 50).getAlpha(), 0);

    surface.target.setVisible (false);
    EXPECT_FALSE (shadow.isVisible());
    surface.target.setVisible (true);
    EXPECT_TRUE (shadow.isVisible());

    // A button under the shadow still takes its click.
    juce::TextButton under ("Under");
    int clicks = 0;
    under.onClick = [&] { ++clicks; };
    surface.addAndMakeVisible (under);
    under.setBounds (10, 200, 80, 30);
    // Puts the shadow, which spans the surface, in front of the button, so the click has to pass
    // through it.
    under.toBehind (&shadow);
    tvxtest::gui::Mouse().click (under);
    EXPECT_EQ (clicks, 1);

    tvxtest::gui::writePng (image, "shadow");
    surface.removeFromDesktop();
}

// Widgets in the kit's look side by side, and an open menu with ticked items (orange
// dots), a separator, a disabled item, a sub-menu and a shortcut.
TEST (KitGallery, WidgetsAndAMenu)
{
    // Declared before the gallery and the menu because a JUCE look-and-feel must outlive the
    // components that use it.
    varnek::gui::GlobalLookAndFeel lf;
    tvxtest::gui::WidgetGallery gallery;
    gallery.setLookAndFeel (&lf);

    auto& plain = gallery.add (std::make_unique<juce::TextButton> ("Save"), 100, 40);
    gallery.add (std::make_unique<juce::TextButton> ("Import collection"), 400, 60);
    auto& text = gallery.add (std::make_unique<juce::TextEditor>(), 300, 36);
    text.setText ("Glass Keys");
    text.setFont (varnek::gui::getSintonyFont().withHeight (18.0f));
    // A ProgressBar keeps a reference to its value, so the values are static and outlive the bars
    // the gallery holds.
    static double half = 0.5, third = 0.33;
    gallery.add (std::make_unique<juce::ProgressBar> (half), 300, 30);
    gallery.add (std::make_unique<juce::ProgressBar> (third), 60, 60);
    auto& combo = gallery.add (std::make_unique<juce::ComboBox>(), 200, 30);
    combo.addItemList ({ "Pads", "Leads" }, 1);
    combo.setSelectedId (1);
    auto& label = gallery.add (std::make_unique<juce::Label> ("l", "OSCILLATOR 1"), 200, 40);
    juce::ignoreUnused (plain, label);

    ASSERT_TRUE (tvxtest::gui::showOnDesktop (gallery));
    pumpMessagesFor (150);
    tvxtest::gui::saveSnapshot (gallery, "kit-gallery");

    juce::PopupMenu sub;
    sub.addItem (20, "Factory");
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lf);
    // The last two arguments are enabled and ticked: items 1 and 3 give the two dots counted at
    // the end.
    menu.addItem (1, "Sort by name", true, true);
    menu.addItem (2, "Sort by date", true, false);
    menu.addSeparator();
    menu.addItem (3, "Favourites only", true, true);
    juce::PopupMenu::Item rename ("Rename");
    rename.setID (4);
    rename.shortcutKeyDescription = "F2";
    menu.addItem (rename);
    menu.addItem (5, "Delete", false, false);
    menu.addSubMenu ("Collection", sub);

    // showMenuAsync returns before the menu is on screen, so its arrival is seen by the window
    // count rising above this one.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    ASSERT_TRUE (tvxtest::gui::focusWindowOf (gallery));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&plain).withMinimumWidth (220));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > windowsBefore; }));
    pumpMessagesFor (200);

    auto* menuWindow = juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1);
    const auto menuImage = tvxtest::gui::saveSnapshot (*menuWindow, "kit-menu");
    EXPECT_GE (tvxtest::gui::saveDesktopSnapshots ("desktop-with-menu"), 2);

    int orangeDots = 0;
    // Only the left quarter is searched, where the ticks are drawn, and only exact matches count,
    // so softened edge pixels are left out.
    for (int y = 0; y < menuImage.getHeight(); ++y)
        for (int x = 0; x < menuImage.getWidth() / 4; ++x)
            orangeDots += menuImage.getPixelAt (x, y).getARGB() == 0xfffe5000u ? 1 : 0;
    EXPECT_GE (orangeDots, 6); // two small dots, fully orange inside

    // The menu's window uses the look-and-feel: it must be gone before the test ends.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (tvxtest::gui::waitForWindowCount ([&] (int n) { return n <= windowsBefore; }));
    gallery.removeFromDesktop();
}
