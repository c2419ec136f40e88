/*
 * Runs the table browser against a scratch folder of small table files written for each fixture
 * test. The fixture builds the browser over that folder and records the selected path whenever the
 * load callback fires, so tests can tell a selection that loads from one that doesn't. Tests that
 * need a scan, mouse or keys first put the browser on the desktop with show(). Row numbers
 * throughout count category rows as well as tables, which the expected positions, heights and key
 * steps depend on.
 */
#include "GuiTestSupport.h"

#include "Editor/TableEditor/TableBrowser.h"
#include "Engine/Tables/LFOTable.h"
#include "Engine/Tables/Wavetable.h"
#include "TableStorage/TableState.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

#include <gtest/gtest.h>

using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // Builds a default table, adds the extra keys and saves its state with the given properties; a
    // null category leaves that property as the state has it. The ASSERT at the end returns only
    // from this helper, so the calling test carries on after a failed save.
    void writeTable (const juce::File& file, const char* name, const char* category, const char* notes,
                     bool lfo = false, std::vector<int> extraKeys = {})
    {
        std::unique_ptr<TableBase> table;
        if (lfo)
            table = std::make_unique<LFOTable>();
        else
            table = std::make_unique<Wavetable>();
        for (auto k : extraKeys)
            table->addKeySource (k);
        // The state is taken after the keys are added, so that they are part of what is saved.
        auto state = TableState::getState (*table);
        state.setProperty ("name", name, nullptr);
        if (category != nullptr)
            state.setProperty ("category", category, nullptr);
        state.setProperty ("notes", notes, nullptr);
        // The category folder may not exist yet when its first table is written.
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (varnek::saveGzippedValueTree (state, file)) << file.getFullPathName();
    }

    // Two categories of wavetables and one of LFO shapes.
    juce::File makeFixture()
    {
        const auto folder = tvxtest::makeScratchFolder ("table-browser");
        // The extra key at 32 is what the preview test looks for.
        writeTable (folder.getChildFile ("Bass/Growl.vkwv"), "Growl", "Bass", "A dirty low cycle.", false, { 32 });
        writeTable (folder.getChildFile ("Bass/Sub.vkwv"), "Sub", "Bass", "Round and deep.");
        writeTable (folder.getChildFile ("Pads/Glass.vkwv"), "Glass", "Pads", "Bright, slowly opening.");
        // Air is written after Glass, so the expected list order can't come from the order of
        // writing. Its empty notes let a test see old text being cleared.
        writeTable (folder.getChildFile ("Pads/Air.vkwv"), "Air", "Pads", "");
        writeTable (folder.getChildFile ("Shapes/Ramp.vkln"), "Ramp", "User", "Up and down.", true);
        return folder;
    }

    std::vector<juce::String> rowNames (TablePresetList& list)
    {
        std::vector<juce::String> names;
        // The "C:" prefix marks category rows, so one comparison covers the order, the names and
        // the kind of each row.
        for (int i = 0; i < list.getNumRows(); ++i)
            names.push_back ((list.isCategoryRow (i) ? "C:" : "") + list.getRowName (i));
        return names;
    }

    juce::uint32 argb (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

    // Gives each test its own folder, browser and load record.
    struct BrowserFixture : tvxtest::gui::DataRootTest
    {
        void SetUp() override
        {
            DataRootTest::SetUp();
            folder = makeFixture();
            browser = std::make_unique<TableBrowser> (juce::Array<juce::File> { folder });
            browser->setSize (1000, 500);
            // The path is read at the moment of the callback, so each entry is the file selected
            // when that load was requested.
            browser->loadCallback = [this] { loads.push_back (browser->getSelectedPath()); };
        }

        void TearDown() override
        {
            // The order mirrors SetUp: the browser leaves the desktop and is destroyed before its
            // folder is deleted, and the base class cleans up last. The null check covers a SetUp
            // that stopped before building the browser.
            if (browser != nullptr && browser->isOnDesktop())
                browser->removeFromDesktop();
            browser.reset();
            folder.deleteRecursively();
            DataRootTest::TearDown();
        }

        void show() { ASSERT_TRUE (tvxtest::gui::showOnDesktop (*browser)); }

        // The centre of a row of the current list, in the list's own coordinates.
        juce::Point<float> rowCentre (int row) const
        {
            // With rows 45 high the half is the integer 22, so row 1 gives y = 45 + 22 = 67.
            return { 100.0f, (float) (row * TablePresetListView::rowHeight + TablePresetListView::rowHeight / 2) };
        }

        void pressKey (int keyCode)
        {
            // Keys go through the window's peer, as real ones do, and so reach whichever component
            // has the focus. There is a peer only while the browser is on the desktop, so show()
            // must come first.
            auto* peer = browser->getPeer();
            ASSERT_NE (peer, nullptr);
            peer->handleKeyPress (juce::KeyPress (keyCode));
            pumpMessagesFor (10);
        }

        juce::File folder;
        std::unique_ptr<TableBrowser> browser;
        std::vector<juce::String> loads;
    };
}

TEST (TableBrowserLook, EditorAccentLargerTextAndSmallCorners)
{
    TableBrowser_LF lf;
    EXPECT_EQ (lf.getAccentColour().getARGB(), 0xff48f0efu);
    EXPECT_FLOAT_EQ (lf.getTextFont().getHeight(), 35.0f);
    EXPECT_FLOAT_EQ (lf.getTitleFont().getHeight(), 45.0f);
    EXPECT_FLOAT_EQ (lf.getCornerSize(), 3.0f);
    // Its own accent reaches the colours the scheme writes.
    EXPECT_EQ (lf.findColour (juce::ListBox::outlineColourId).getARGB(), 0xff48f0efu);
    EXPECT_EQ (lf.findColour (juce::CaretComponent::caretColourId).getARGB(), 0xff48f0efu);

    TableBrowser browser ({});
    EXPECT_EQ (browser.lf.findColour (juce::ScrollBar::thumbColourId).getARGB(), 0xff48f0efu);
    EXPECT_EQ (browser.lf.findColour (juce::ScrollBar::backgroundColourId).getARGB(), 0xff222222u); // 0x2b x 0.8
    // Compares addresses: the children must use the browser's own instance, not another one with
    // the same colours.
    EXPECT_EQ (browser.notes.GUI_Base::lookAndFeel, &browser.lf);
    EXPECT_EQ (browser.tableHeader.searchBar.GUI_Base::lookAndFeel, &browser.lf);
}

TEST_F (BrowserFixture, LayoutAt1000By500)
{
    struct Case { juce::Component* c; juce::Rectangle<int> bounds; const char* what; };
    // The parts interlock: the header ends at 10 + 42 = 52, where the viewport starts, and
    // viewport and notes both end at 430, 10 above the bottom bar. The 36 high buttons sit 12
    // below the bar's top at 440.
    const Case cases[] = {
        { &browser->tableHeader, { 10, 10, 400, 42 }, "table header" },
        { &browser->viewport, { 10, 52, 400, 378 }, "viewport" },
        { &browser->previewDisplay, { 410, 43, 580, 232 }, "preview" },
        { &browser->notesHeader, { 410, 285, 580, 42 }, "notes header" },
        { &browser->notes, { 410, 317, 580, 113 }, "notes" },
        { &browser->initButton, { 6, 452, 138, 36 }, "Init" },
        { &browser->closeButton, { 431, 452, 138, 36 }, "Close" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.c->getBounds(), c.bounds) << c.what;
    EXPECT_EQ (browser->bottomBar, juce::Rectangle<int> (0, 440, 1000, 60));
}

TEST_F (BrowserFixture, ScansWhenFirstShownNotWhenBuilt)
{
    EXPECT_FALSE (browser->wavetableList.hasScanned());
    EXPECT_FALSE (browser->lfoList.hasScanned());

    show();
    ASSERT_TRUE (browser->wavetableList.hasScanned());
    EXPECT_EQ (rowNames (browser->wavetableList.getModel()),
               (std::vector<juce::String> { "C:Bass", "Growl", "Sub", "C:Pads", "Air", "Glass" }));
    // Four tables and two category rows, all of the same height.
    EXPECT_EQ (browser->wavetableList.getHeight(), 6 * 45);
    EXPECT_TRUE (loads.empty());

    browser->showList (true);
    EXPECT_EQ (browser->tableHeader.title, "LFO Table");
    // The lone shape appears without a category row, although its state carries the category
    // "User".
    EXPECT_EQ (rowNames (browser->lfoList.getModel()), (std::vector<juce::String> { "Ramp" }));
    browser->showList (false);
    EXPECT_EQ (browser->tableHeader.title, "Wavetable");
}

TEST_F (BrowserFixture, ClicksAndKeysLoadOncePerChangeSelectingByNameDoesNot)
{
    show();
    auto& list = browser->wavetableList;
    tvxtest::gui::Mouse mouse;

    browser->selectTable ("Sub");
    // Row 0 is the "Bass" category and row 1 is Growl, so Sub is row 2.
    EXPECT_EQ (list.getModel().getSelectedRow(), 2);
    EXPECT_TRUE (loads.empty()) << "selecting by name loads nothing";

    mouse.click (list, rowCentre (1));
    ASSERT_EQ (loads.size(), 1u);
    EXPECT_TRUE (loads.back().endsWith ("Growl.vkwv"));

    // The highlighted row loads again: the table may be another by now (a WAV drop
    // keeps the file's name and its highlight). A second click, not a double-click.
    pumpMessagesFor (juce::MouseEvent::getDoubleClickTimeout() + 100);
    mouse.click (list, rowCentre (1));
    ASSERT_EQ (loads.size(), 2u);
    EXPECT_TRUE (loads.back().endsWith ("Growl.vkwv"));
    // The click must also leave the selection on Growl, since the next key press is expected to
    // move from there to Sub.
    mouse.click (list, rowCentre (3));          // a category row
    EXPECT_EQ (loads.size(), 2u);

    pressKey (juce::KeyPress::downKey);         // Growl -> Sub
    pressKey (juce::KeyPress::downKey);         // over "Pads" -> Air
    ASSERT_EQ (loads.size(), 4u);
    EXPECT_TRUE (loads[2].endsWith ("Sub.vkwv"));
    EXPECT_TRUE (loads[3].endsWith ("Air.vkwv"));

    pressKey (juce::KeyPress::downKey);         // Glass, the last
    pressKey (juce::KeyPress::downKey);         // stays
    // Two presses add one load: Glass is the fifth, and pressing down on the last row loads
    // nothing again.
    EXPECT_EQ (loads.size(), 5u);
    EXPECT_EQ (list.getModel().getSelectedRow(), 5);

    // The preview follows: notes of the selected file.
    EXPECT_EQ (browser->notes.getText(), "Bright, slowly opening.");
}

// A list longer than its view scrolls within the viewport; the arrow keys still
// choose, one row a press, and the chosen row is brought into view.
TEST_F (BrowserFixture, ArrowKeysChooseInAListLongerThanItsView)
{
    // The numbers are padded to two digits so that text order equals number order; unpadded, "10"
    // would sort before "2" as text.
    for (int i = 0; i < 24; ++i)
        writeTable (folder.getChildFile ("Many/Table " + juce::String (i).paddedLeft ('0', 2) + ".vkwv"),
                    ("Table " + juce::String (i).paddedLeft ('0', 2)).toRawUTF8(), "Many", "");
    show();
    browser->rescan();
    auto& list = browser->wavetableList;
    // With the 24 added tables and their category there are 31 rows, 1395 pixels against a
    // viewport 378 high.
    ASSERT_GT (list.getHeight(), browser->viewport.getViewHeight()) << "the list must be longer than its view";
    // Where the browser puts the focus when it is shown.
    list.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return list.hasKeyboardFocus (false); }));

    for (int press = 1; press <= 20; ++press)
    {
        pressKey (juce::KeyPress::downKey);
        ASSERT_EQ (loads.size(), (size_t) press) << "press " << press;
        const int row = list.getModel().getSelectedRow();
        // The strip is one pixel wide because only the vertical position matters; the whole height
        // of the row must be in view, not just a part.
        const juce::Rectangle<int> rowArea (0, row * TablePresetListView::rowHeight, 1, TablePresetListView::rowHeight);
        EXPECT_TRUE (browser->viewport.getViewArea().contains (rowArea)) << "press " << press;
    }
    // Nothing is selected at the start, so press 1 gives Growl, press 2 Sub and press 3 Table 00,
    // which makes press 20 Table 17.
    EXPECT_TRUE (loads.back().endsWith ("Table 17.vkwv")) << loads.back(); // after Growl and Sub

    pressKey (juce::KeyPress::upKey);
    ASSERT_EQ (loads.size(), 21u);
    EXPECT_TRUE (loads.back().endsWith ("Table 16.vkwv")) << loads.back();
}

TEST_F (BrowserFixture, PreviewHighlightsTheKeysAndShowsTheNotes)
{
    show();
    browser->selectTable ("Growl");
    EXPECT_EQ (browser->notes.getText(), "A dirty low cycle.");
    // Only 32 was added by the fixture; 0 and 255 come with the table. The highlighted frames are
    // a separate list, whose middle entry is 30 and not 32.
    EXPECT_EQ (browser->previewDisplay.getKeyPositions(), (std::vector<int> { 0, 32, 255 }));
    EXPECT_EQ (browser->previewDisplay.getHighlightedFrames(), (std::vector<int> { 0, 30, 255 }));

    browser->selectTable ("Air");
    EXPECT_EQ (browser->notes.getText(), "");
}

TEST_F (BrowserFixture, RescanKeepsTheSelectedFileAndDropsRowsThatAreGone)
{
    show();
    browser->selectTable ("Glass");
    const auto glass = browser->getSelectedPath();

    // A save adds a file before it in list order; the selection stays on the file.
    writeTable (folder.getChildFile ("Pads/Aardvark.vkwv"), "Aardvark", "Pads", "");
    browser->rescan();
    EXPECT_EQ (browser->getSelectedPath(), glass);
    // Aardvark sorts ahead of Air, so Glass moves from row 5 to row 6; a selection kept by row
    // number would now point at Air.
    EXPECT_EQ (browser->wavetableList.getModel().getNumRows(), 7);
    EXPECT_EQ (browser->wavetableList.getHeight(), 7 * 45);

    // The selected file gone: nothing is selected and the list still paints.
    ASSERT_TRUE (juce::File (glass).deleteFile());
    browser->rescan();
    EXPECT_EQ (browser->getSelectedPath(), "");
    // Painting with no selection, after the selected row has gone, is the case exercised here.
    const auto image = browser->createComponentSnapshot (browser->getLocalBounds());
    EXPECT_TRUE (image.isValid());
}

TEST_F (BrowserFixture, DoubleClickOnARowHidesTheBrowser)
{
    show();
    tvxtest::gui::Mouse mouse;
    mouse.doubleClick (browser->wavetableList, rowCentre (1));
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (BrowserFixture, RowsAndSnapshot)
{
    show();
    browser->selectTable ("Growl");
    pumpMessagesFor (50);
    const auto image = tvxtest::gui::saveSnapshot (*browser, "table-browser");

    // In browser coordinates: the list starts at (10, 52); row 0 is "Bass", row 1 the
    // selected "Growl", row 2 "Sub".
    EXPECT_EQ (argb (image, 10 + 300, 52 + 22), 0xff2b2b2bu) << "category row";
    EXPECT_EQ (argb (image, 10 + 300, 52 + 45 + 22), 0xffffffffu) << "selected row";
    EXPECT_EQ (argb (image, 10 + 300, 52 + 90 + 22), 0xff383838u) << "preset row";

    // Only exact colour matches count, so blended pixels at the edges of letters are left out;
    // more than 20 matches are enough to show that the text was drawn in that colour.
    int accent = 0, black = 0;
    for (int y = 52; y < 52 + 45; ++y)
        for (int x = 10; x < 200; ++x)
            accent += argb (image, x, y) == 0xff48f0efu ? 1 : 0;
    for (int y = 52 + 45; y < 52 + 90; ++y)
        for (int x = 50; x < 200; ++x)
            black += argb (image, x, y) == 0xff000000u ? 1 : 0;
    EXPECT_GT (accent, 20) << "the category name in the accent";
    EXPECT_GT (black, 20) << "the selected name in black";
}
