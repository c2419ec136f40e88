/*
 * Checks the small widgets a patch browser is built from, from text boxes to icon buttons. Most
 * tests make a widget on the stack, give it a LookAndFeel through the GUI_Base pointer, set a size
 * and compare bounds, fonts, colours or text with fixed numbers. The helpers in the unnamed
 * namespace turn a menu, a path or an image into values that can be compared. Where a result comes
 * through the message loop, the test pumps messages before it looks. The search options test also
 * opens real desktop windows, which must be gone again before the look-and-feel they use.
 */
#include "GuiTestSupport.h"

#include "VK_Shared_Lib/PatchBrowser/BrowserWidgets.h"

#include <gtest/gtest.h>

using namespace varnek::lyx;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // The second argument makes the iterator go into submenus, so a ticked item there is reported
    // too, in menu order.
    std::vector<int> tickedIds (juce::PopupMenu& menu)
    {
        std::vector<int> ids;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                ids.push_back (it.getItem().itemID);
        return ids;
    }

    // A close-path element carries no point of its own and is skipped, so a closed triangle gives
    // three points, not four.
    std::vector<juce::Point<float>> pathPoints (const juce::Path& p)
    {
        std::vector<juce::Point<float>> points;
        for (juce::Path::Iterator it (p); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                points.emplace_back (it.x1, it.y1);
        return points;
    }

    // Compares the whole ARGB value, so pixels blended at an antialiased edge do not count.
    int countColour (const juce::Image& image, juce::uint32 colour)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getARGB() == colour ? 1 : 0;
        return n;
    }
}

TEST (BrowserWidgets, LimitedTextBoxKeepsTheFirstCharactersOfAPasteAndReportsOnce)
{
    LookAndFeel lf;
    // A limit of 0 means no limit: all 20 pasted characters stay. With a limit of 15 the paste
    // ends at the letter o.
    struct Case { int limit; const char* pasted; const char* kept; };
    const Case cases[] = {
        { 15, "abcdefghijklmnopqrst", "abcdefghijklmno" },
        { 15, "short", "short" },
        { 0, "abcdefghijklmnopqrst", "abcdefghijklmnopqrst" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pasted);
        TextBar box;
        box.GUI_Base::lookAndFeel = &lf;
        box.maxLength = c.limit;
        box.setSize (300, 40);
        std::vector<juce::String> reported;
        box.onChange = [&] { reported.push_back (box.getText()); };

        box.insertTextAtCaret (c.pasted);
        // The report may come through the message loop. After the first one, a further 30 ms give
        // a second report time to show up, which the size check would then catch.
        pumpMessagesUntil ([&] { return ! reported.empty(); });
        pumpMessagesFor (30);

        EXPECT_EQ (box.getText(), juce::String (c.kept));
        // An assertion, because the next line reads the first element.
        ASSERT_EQ (reported.size(), 1u);
        EXPECT_EQ (reported[0], juce::String (c.kept));
        EXPECT_FALSE (box.isEmpty);
    }
}

TEST (BrowserWidgets, PlaceholderIsStoredWithALeadingBlank)
{
    TextBar box;
    box.setPlaceholderText ("Search...");
    EXPECT_EQ (box.placeholder, " Search...");

    // The header sets up its own search bar, with the same placeholder and a limit of 15
    // characters.
    ListHeader header ("Tables");
    EXPECT_EQ (header.searchBar.placeholder, " Search...");
    EXPECT_EQ (header.searchBar.maxLength, 15);
}

TEST (BrowserWidgets, SearchBarAndHeaderLayout)
{
    // Positions follow the width, heights the height less a fixed margin. At 200 x 40 the clear
    // button starts at 0.7 * 200 = 140, is 0.15 * 200 = 30 wide and 40 - 16 = 24 high; the options
    // button starts at 0.88 * 200 = 176. In the header the bar takes the middle half, from 50 to
    // 150. At 0 x 0 no height may turn negative.
    struct Case { int w, h; juce::Rectangle<int> clear, options, inHeader; };
    const Case cases[] = {
        { 200, 40, { 140, 8, 30, 24 }, { 176, 9, 18, 22 }, { 50, 8, 100, 24 } },
        { 400, 42, { 280, 8, 60, 26 }, { 352, 9, 36, 24 }, { 100, 8, 200, 26 } },
        { 0, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        SearchBar bar;
        bar.setSize (c.w, c.h);
        EXPECT_EQ (bar.clearButton.getBounds(), c.clear);
        EXPECT_EQ (bar.optionsButton.getBounds(), c.options);

        ListHeader header ("Tables");
        // Set before the size, because the size change triggers the layout. The plain header below
        // leaves the flag alone and its bar stays empty.
        header.searchEnabled = true;
        header.setSize (c.w, c.h);
        EXPECT_EQ (header.searchBar.getBounds(), c.inHeader);

        ListHeader plain ("Tables");
        plain.setSize (c.w, c.h);
        EXPECT_TRUE (plain.searchBar.getBounds().isEmpty());
    }
}

TEST (BrowserWidgets, SearchOptionsTickTheLastChoiceAndADismissClearsIt)
{
    // Made before the bar and gone after it: the bar, its menu and the menu's window
    // all use it, and whatever ends the test (a failed assertion too) must not leave
    // any of them holding a look-and-feel that is gone.
    LookAndFeel lf;
    SearchBar bar;
    std::vector<int> answers;
    bar.onSearchOption = [&] (int id) { answers.push_back (id); };

    // Stands in for choosing item 2 in the menu. The choice is reported through onSearchOption and
    // becomes the popup's current item, so the tick moves instead of adding up.
    bar.handleSearchOption (2);
    bar.optionsPopup.applyCurrentItemTicks();
    EXPECT_EQ (tickedIds (bar.optionsPopup.menu), std::vector<int> { 2 });

    bar.handleSearchOption (3);
    bar.optionsPopup.applyCurrentItemTicks();
    EXPECT_EQ (tickedIds (bar.optionsPopup.menu), std::vector<int> { 3 });

    // A real menu, shown by the options button and dismissed: the answer is 0 and
    // the tick goes.
    bar.setLookAndFeel (&lf);
    bar.GUI_Base::lookAndFeel = &lf;
    bar.setSize (200, 40);
    // Counted before the bar is shown: the bar's window is then one more and the open menu at
    // least two more.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    // A failed assertion returns from the test, so the clean-up sits in a destructor. Declared
    // after the bar and the look, this object is destroyed before them. The menu goes first, then
    // the bar's window, and the look is taken off once the window count is back.
    struct CloseMenuAndWindow
    {
        ~CloseMenuAndWindow()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            bar.removeFromDesktop();
            tvxtest::gui::waitForWindowCount ([this] (int n) { return n <= windowsBefore; });
            bar.setLookAndFeel (nullptr);
        }
        SearchBar& bar;
        int windowsBefore;
    } closeMenuAndWindow { bar, windowsBefore };

    ASSERT_TRUE (tvxtest::gui::showOnDesktop (bar));
    ASSERT_TRUE (tvxtest::gui::focusWindowOf (bar));
    tvxtest::gui::Mouse mouse;
    mouse.click (bar.optionsButton);
    ASSERT_TRUE (tvxtest::gui::waitForWindowCount ([&] (int n) { return n > windowsBefore + 1; }));
    pumpMessagesFor (50);
    tvxtest::gui::saveDesktopSnapshots ("browser-search-options");
    EXPECT_EQ (answers, (std::vector<int> { 2, 3 })) << "the menu is still open";
    EXPECT_EQ (tickedIds (bar.optionsPopup.menu), std::vector<int> { 3 });
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The dismissal is answered through the message loop, so the third answer has to be waited
    // for.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return answers.size() == 3; }));
    EXPECT_EQ (answers, (std::vector<int> { 2, 3, 0 }));
    EXPECT_EQ (bar.optionsPopup.currentItem, 0);
    EXPECT_TRUE (tickedIds (bar.optionsPopup.menu).empty());
}

TEST (BrowserWidgets, PopupWithNoCurrentItemLeavesTicksAlone)
{
    TransformablePopup popup;
    popup.menu.addItem (5, "A", true, true);
    popup.menu.addItem (6, "B");
    // JUCE takes a submenu by value, so it has to be filled before it is added.
    juce::PopupMenu sub;
    sub.addItem (7, "C", true, true);
    popup.menu.addSubMenu ("More", sub);

    // With no choice made yet, the ticks set by hand on 5 and 7 stay. Once 6 is current, both go,
    // the one in the submenu included.
    popup.applyCurrentItemTicks();
    EXPECT_EQ (tickedIds (popup.menu), (std::vector<int> { 5, 7 }));

    popup.currentItem = 6;
    popup.applyCurrentItemTicks();
    EXPECT_EQ (tickedIds (popup.menu), std::vector<int> { 6 });

    // Numbers run on through the submenu: 5, 6 and 7 become 1, 2 and 3. The row that opens the
    // submenu is left out of the comparison.
    numberPopupItems (popup.menu);
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (popup.menu, true); it.next();)
        if (it.getItem().subMenu == nullptr)
            ids.push_back (it.getItem().itemID);
    EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3 }));
}

TEST (BrowserWidgets, InfoLabelRequiredWidth)
{
    LookAndFeel lf;
    InfoLabel label;
    EXPECT_FLOAT_EQ (label.getRequiredWidth(), 0.0f) << "no look-and-feel";
    label.GUI_Base::lookAndFeel = &lf;
    EXPECT_FLOAT_EQ (label.getRequiredWidth(), 0.0f) << "no text";

    // Measured in the font it is drawn in, which carries the scale once: at a large
    // scale a label twice counted took room that pushed the last tags out of view.
    label.setText ("Notes", juce::dontSendNotification);
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        lf.fontScale = scale;
        label.setFont (lf.getTextFont());
        EXPECT_FLOAT_EQ (label.getRequiredWidth(), 15.0f + lf.getTextFont().getStringWidthFloat ("Notes")) << "not laid out";

        // On a bar lower than the font, the text shrinks to the bar, and so does its width.
        label.setSize (200, 40);
        // For a bar 40 pixels high the text is capped at 28; a smaller font keeps its height. The
        // width is the text in that font plus 15.
        const auto drawn = lf.getInfoLabelFont (label, false);
        EXPECT_FLOAT_EQ (drawn.getHeight(), juce::jmin (lf.getTextFont().getHeight(), 28.0f));
        EXPECT_FLOAT_EQ (label.getRequiredWidth(), 15.0f + drawn.getStringWidthFloat ("Notes"));
        // Back to no size, so that the next scale starts with a label that is not laid out.
        label.setSize (0, 0);
    }
}

TEST (BrowserWidgets, TrianglePointsUpOrDown)
{
    TriangleButton button;
    // Y grows downwards, so the tip at 25 lies above the base at 45, halfway between 10 and 55.
    // Pointing down swaps the two heights.
    EXPECT_EQ (pathPoints (button.createTrianglePath()),
               (std::vector<juce::Point<float>> { { 10.0f, 45.0f }, { 32.5f, 25.0f }, { 55.0f, 45.0f } }));

    button.pointsDown = true;
    EXPECT_EQ (pathPoints (button.createTrianglePath()),
               (std::vector<juce::Point<float>> { { 10.0f, 25.0f }, { 32.5f, 45.0f }, { 55.0f, 25.0f } }));
}

TEST (BrowserWidgets, IconButtonColoursFollowTheLookAndFeel)
{
    // A single black square fills the whole view box, so the other colours in the snapshot come
    // from recolouring. The size passed on leaves out the terminating null.
    static const char svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect x="0" y="0" width="10" height="10" fill="#000000"/></svg>)";
    IconButton button (svg, sizeof (svg) - 1, "Refresh");
    EXPECT_EQ (button.getTooltip(), "Refresh");
    EXPECT_EQ (button.getNormalColour().getARGB(), 0xff000000u);
    EXPECT_EQ (button.getOverColour().getARGB(), 0xffccccccu);
    EXPECT_EQ (button.getDownColour().getARGB(), 0xffffffffu);

    LookAndFeel lf;
    button.GUI_Base::lookAndFeel = &lf;
    button.refresh();
    EXPECT_EQ (button.getNormalColour().getARGB(), 0xfffe5000u);
    EXPECT_EQ (button.getOverColour().getARGB(), 0xffccccccu);

    button.setSize (20, 20);
    const auto image = button.createComponentSnapshot (button.getLocalBounds());
    // The snapshot has 20 * 20 = 400 pixels; asking for more than 100 leaves room for a margin. No
    // black pixel may be left from the icon's own fill.
    EXPECT_GT (countColour (image, 0xfffe5000u), 100) << "the icon is drawn in the accent";
    EXPECT_EQ (countColour (image, 0xff000000u), 0);
}

// An owner may fill a box before the look reaches it; the text must stay in view
// once the larger font arrives.
TEST (BrowserWidgets, TextSetBeforeTheLookArrivesStaysVisible)
{
    LookAndFeel lf;
    juce::Component parent;
    parent.setLookAndFeel (&lf);
    parent.setSize (320, 80);
    TextBar bar;
    bar.setSize (320, 80);
    parent.addAndMakeVisible (bar);
    bar.setText ("Glass Organ", false);

    // Only carries the look: propagateLookAndFeel hands it on to the parent's children, which is
    // when the bar gets its 30 pixel font.
    GUI_Base root;
    root.GUI_Base::lookAndFeel = &lf;
    root.propagateLookAndFeel (parent);
    EXPECT_FLOAT_EQ (bar.getFont().getHeight(), 30.0f);

    const auto image = parent.createComponentSnapshot (parent.getLocalBounds());
    // Counts pure white pixels in the top left 200 x 40, where the text starts. Text scrolled out
    // of view would leave next to none.
    int white = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            white += image.getPixelAt (x, y).getARGB() == 0xffffffffu ? 1 : 0;
    EXPECT_GT (white, 50);
    parent.setLookAndFeel (nullptr);
}
