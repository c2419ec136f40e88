/*
 * Drives a value display bound to one plug-in parameter and checks that clicks, menu choices and
 * changes from elsewhere keep the parameter, the shown value and the ticked menu item in step. The
 * fixture builds a full processor for each test, so edits travel through the real parameter tree
 * and its undo manager. A change may reach the display or the tree only after messages have been
 * handled, so the tests set a value, pump until it arrives and then compare. A recording subclass
 * keeps the menu's callback, which lets a test pick an item without a popup window.
 */
#include "GuiTestSupport.h"

#include "Editor/Panels/Tvx_Display.h"
#include "PluginProcessor.h"

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // A display whose menu is not opened on the screen: the test sees that it would
    // open and chooses for the user.
    class RecordingDisplay : public Tvx_Display
    {
    public:
        using Tvx_Display::Tvx_Display;

        // Keeps the callback instead of showing the menu, so the test decides when the menu closes
        // and with which id. Opening again replaces a callback that is still pending.
        void showPopup (std::function<void (int)> callback) override
        {
            ++opened;
            pending = std::move (callback);
        }

        void choose (int itemId)
        {
            // The exchange empties pending before the callback runs, so one opening is answered at
            // most once, and choosing with nothing pending does nothing.
            if (auto cb = std::exchange (pending, {}))
                cb (itemId);
        }

        int opened = 0;
        std::function<void (int)> pending;
    };

    class ValueDisplays : public DataRootTest
    {
    protected:
        void SetUp() override
        {
            DataRootTest::SetUp();
            // Made after the base set-up and released before the base tear-down, so the processor
            // lives wholly inside the environment the base class prepares. Displays are locals of
            // the test bodies and are gone before this tree is.
            processor = std::make_unique<Tarnovex3AudioProcessor>();
        }

        void TearDown() override
        {
            processor.reset();
            DataRootTest::TearDown();
        }

        juce::AudioProcessorValueTreeState& state() { return processor->getTreeState(); }

        // The parameter holds a normalised 0..1 value; converting it back lets tests compare real
        // steps such as 3.0f. The id must name an existing parameter.
        float valueOf (const char* id)
        {
            auto* p = state().getParameter (id);
            return p->convertFrom0to1 (p->getValue());
        }

        void set (const char* id, float value)
        {
            auto* p = state().getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        // The ticked item's id, 0 when none is ticked.
        static int tickedItem (const juce::PopupMenu& menu)
        {
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().isTicked)
                    return it.getItem().itemID;
            // 0 can stand for "none" because JUCE reports 0 for a dismissed menu, so real items
            // carry other ids.
            return 0;
        }

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
    };

    // Stacks the frames from top to bottom, each in its own red: frame i gets 20 * i + 10, so nine
    // frames run from 10 to 170. The byte holds 13 distinct frames before it wraps.
    juce::Image stripOf (int frames, int w = 40, int h = 10)
    {
        juce::Image strip (juce::Image::ARGB, w, h * frames, true);
        juce::Graphics g (strip);
        for (int i = 0; i < frames; ++i)
        {
            g.setColour (juce::Colour ((juce::uint8) (20 * i + 10), 0, 0));
            g.fillRect (0, i * h, w, h);
        }
        return strip;
    }
}

TEST_F (ValueDisplays, LeftClickStepsByOneAndWrapsFromTheLastValue)
{
    RecordingDisplay display (stripOf (9), "FilterType", state());
    display.setSize (80, 30);
    ASSERT_TRUE (showOnDesktop (display));
    Mouse mouse;

    struct Case { float from, to; };
    for (const auto& c : { Case { 0.0f, 1.0f }, Case { 4.0f, 5.0f }, Case { 7.0f, 8.0f }, Case { 8.0f, 0.0f } })
    {
        set ("FilterType", c.from);
        pumpMessagesUntil ([&] { return (float) display.getValue() == c.from; });
        // The lower half steps up too: a left click is always +1 outside the corner.
        for (const float y : { 5.0f, 25.0f })
        {
            // Set again for each height, because the click at y 5 has already moved the value on.
            set ("FilterType", c.from);
            pumpMessagesUntil ([&] { return (float) display.getValue() == c.from; });
            // The display is 80 wide, so its menu corner starts at x 60. x 20 stays clear of it
            // even at y 5, which is within the corner's height.
            mouse.click (display, { 20.0f, y });
            EXPECT_TRUE (pumpMessagesUntil ([&] { return valueOf ("FilterType") == c.to; })) << c.from << " at y " << y;
            EXPECT_EQ (display.getFrameIndex(), (int) c.to);
        }
    }
    EXPECT_EQ (display.opened, 0);
    display.removeFromDesktop();
}

TEST_F (ValueDisplays, RightClickOrTheCornerOpensTheTickedMenuAndItemNSetsNMinusOne)
{
    struct Case { int width; juce::Point<float> at; bool right; bool opens; };
    const Case cases[] = {
        { 80, { 20.0f, 15.0f }, true, true },   // right click anywhere
        { 80, { 79.0f, 1.0f }, false, true },   // inside the top-right 20 x 20
        { 80, { 61.0f, 19.0f }, false, true },
        { 80, { 59.0f, 1.0f }, false, false },  // just left of it: a step
        { 80, { 79.0f, 21.0f }, false, false }, // just below it
        { 12, { 0.5f, 1.0f }, false, true },    // a narrow display is all corner
    };

    for (const auto& c : cases)
    {
        // Set before the display exists, so the tick checked below must come from its construction
        // and not from a later change message.
        set ("FilterType", 2.0f);
        RecordingDisplay display (stripOf (9), "FilterType", state());
        display.setSize (c.width, 30);
        ASSERT_TRUE (showOnDesktop (display));
        // Width 80 gives a corner from x 60, 20 wide; width 12 gives one from x 0, 12 wide, which
        // covers the full width.
        EXPECT_EQ (display.getHotArea(), juce::Rectangle<int> (c.width - juce::jmin (c.width, 20), 0, juce::jmin (c.width, 20), 20));
        EXPECT_EQ (tickedItem (display.menu), 3) << "value 2 is item 3";

        Mouse mouse;
        mouse.down (display, c.at, c.right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
        mouse.up (display, c.at);
        EXPECT_EQ (display.opened, c.opens ? 1 : 0) << c.width << " " << c.at.toString();

        if (c.opens)
        {
            EXPECT_EQ (display.menu.getNumItems(), 9);
            display.choose (0);
            // Nothing should happen here, so there is no condition to wait for; a fixed spell of
            // pumping gives a wrong change the time to show.
            pumpMessagesFor (20);
            EXPECT_EQ (valueOf ("FilterType"), 2.0f) << "dismissed";

            display.opened = 0;
            // The dismissal used up the stored callback, so the menu has to be opened again before
            // item 9 can be chosen.
            mouse.down (display, c.at, c.right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
            mouse.up (display, c.at);
            display.choose (9);
            EXPECT_TRUE (pumpMessagesUntil ([&] { return valueOf ("FilterType") == 8.0f; }));
            EXPECT_TRUE (pumpMessagesUntil ([&] { return tickedItem (display.menu) == 9; })) << "the tick follows";
        }
        else
        {
            EXPECT_TRUE (pumpMessagesUntil ([&] { return valueOf ("FilterType") == 3.0f; }));
        }
        display.removeFromDesktop();
    }
}

TEST_F (ValueDisplays, TheMenuFollowsChangesFromElsewhere)
{
    RecordingDisplay display ({}, "LFO1Sync", state());
    ASSERT_EQ (display.menu.getNumItems(), 4);
    for (const float v : { 3.0f, 0.0f, 2.0f })
    {
        set ("LFO1Sync", v);
        // Item ids are the value plus one: 3 ticks item 4 and 0 ticks item 1.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return tickedItem (display.menu) == (int) v + 1; })) << v;
    }
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (display.menu); it.next();)
        texts.add (it.getItem().text);
    EXPECT_EQ (texts.joinIntoString ("|"), "Free|Lock|ENV Rate Clock|Midi");
}

TEST_F (ValueDisplays, EveryClickOrChoiceIsItsOwnUndoStep)
{
    auto& undo = processor->getUndoManager();
    RecordingDisplay display (stripOf (9), "FilterType", state());
    display.setSize (80, 30);
    ASSERT_TRUE (showOnDesktop (display));
    Mouse mouse;

    for (const bool viaMenu : { false, true })
    {
        // An edit left open in the history; the display's edit must not join it.
        juce::ValueTree scratch ("scratch");
        // Closes whatever the previous pass left open, so the scratch edit is the only action in
        // the current transaction.
        undo.beginNewTransaction();
        scratch.setProperty ("x", 1, &undo);
        ASSERT_EQ (undo.getNumActionsInCurrentTransaction(), 1);

        const float before = valueOf ("FilterType");
        if (viaMenu)
        {
            mouse.down (display, { 20.0f, 15.0f }, juce::ModifierKeys::rightButtonModifier);
            mouse.up (display, { 20.0f, 15.0f });
            // Item 6 sets value 5, which has to differ from the value before for the wait below to
            // end.
            display.choose (6);
        }
        else
        {
            mouse.click (display, { 20.0f, 15.0f });
        }
        ASSERT_TRUE (pumpMessagesUntil ([&] { return valueOf ("FilterType") != before; })) << viaMenu;
        // Once the tree has taken the new value, one undo takes back the display's edit
        // alone and leaves the earlier edit standing.
        const float after = valueOf ("FilterType");
        auto* tree = &state().state;
        // The parameter tree copies parameter values into its state on a timer, and only that copy
        // enters the undo history. Undoing earlier would take back the scratch edit instead.
        ASSERT_TRUE (pumpMessagesUntil ([&] {
            for (const auto& child : *tree)
                if (child.getProperty ("id") == "FilterType")
                    return (float) child.getProperty ("value") == after;
            return false; }, 2000));
        ASSERT_TRUE (undo.undo());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return valueOf ("FilterType") == before; })) << viaMenu;
        // Had the two edits shared a transaction, the undo would have removed x as well and it
        // would read 0.
        EXPECT_EQ ((int) scratch.getProperty ("x"), 1) << (viaMenu ? "menu" : "click") << " joined the earlier step";
    }
    display.removeFromDesktop();
}

TEST_F (ValueDisplays, WithoutAStripTheValueIsDrawnInABoxWithCaretsWhereItCanGo)
{
    RecordingDisplay display ({}, "FilterType", state());
    display.setSize (120, 40);
    const juce::Colour text (Tvx_Display::textColour), box (Tvx_Display::boxColour);

    // Counts nearly opaque pixels within 30 of the colour in each channel, which leaves room for
    // smoothed edges.
    auto count = [&] (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                n += (std::abs (p.getRed() - colour.getRed()) < 30 && std::abs (p.getGreen() - colour.getGreen()) < 30
                      && std::abs (p.getBlue() - colour.getBlue()) < 30 && p.getAlpha() > 200) ? 1 : 0;
            }
        return n;
    };
    const juce::Rectangle<int> upCaret (94, 2, 16, 7), downCaret (94, 31, 16, 7), middle (10, 10, 80, 20);

    struct Case { float value; bool up, down; };
    // The up caret goes with lower values and the down caret with higher ones: at 0 only the down
    // caret shows, at 8 only the up caret.
    for (const auto& c : { Case { 0.0f, false, true }, Case { 4.0f, true, true }, Case { 8.0f, true, false } })
    {
        set ("FilterType", c.value);
        pumpMessagesUntil ([&] { return (float) display.getValue() == c.value; });
        const auto image = display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f);
        EXPECT_GT (count (image, { 40, 0, 40, 6 }, box), 100) << "the box";
        EXPECT_EQ (count (image, upCaret, text) > 0, c.up) << c.value;
        EXPECT_EQ (count (image, downCaret, text) > 0, c.down) << c.value;
        EXPECT_GT (count (image, middle, text), 20) << "the value text at " << c.value;
    }
    // The picture shows the last case, value 8, and is not compared with anything here.
    writePng (display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f), "value-display-fallback");
}
