/*
 * Tests the browser's directory window, and the import and export menu within it, on real files
 * below a test data root. The fixture writes five patches, lets a PatchManager scan them and puts
 * a DirectoryMenu on a window together with an AlertManager. The tests change the manager's
 * directory array, which the menu works on too, call the handlers that take a chooser's result,
 * and answer alerts by button name. Cases in a table mostly run on the same state, so their order
 * matters and an expected alert has to be closed before alerts are counted again.
 */
#include "BrowserTestHost.h"
#include "GuiTestSupport.h"
#include "ScopedHome.h"
#include "StandInProcessor.h"

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Library/PatchManager.h"
#include "VK_Shared_Lib/PatchBrowser/DirectoryMenu.h"

#include <gtest/gtest.h>

using namespace varnek::lyx;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    using Window = tvxtest::gui::DarkWindow;

    struct PatchSpec { const char* name; const char* collection; bool factory; };
    // Later tests count on this mix: two patches each in Alpha and Beta and one factory patch, so
    // three collections in all.
    const PatchSpec fixturePatches[] = {
        { "One", "Alpha", false }, { "Two", "Beta", false }, { "Three", "Alpha", false },
        { "Crew Patch", "Factory", true }, { "Four", "Beta", false },
    };

    class DirectoryMenuTest : public tvxtest::gui::DataRootTest
    {
    protected:
        // The patch files have to exist before the manager is made, since it fills its library
        // from the folders as it is built. The count of entries shows that the scan found these
        // five and nothing else.
        void SetUp() override
        {
            DataRootTest::SetUp();
            for (const auto& p : fixturePatches)
                ASSERT_TRUE (tvxtest::gui::writeLibraryPatch (p.name, p.collection, p.factory).existsAsFile());

            manager = std::make_unique<PatchManager> (parameters, root.getChildFile ("data.varnek"));
            ASSERT_EQ (manager->library->getLibrary().getNumChildren(), (int) std::size (fixturePatches));
            window.setSize (1600, 700);
            alerts.setParent (&window);

            // The menu works on the manager's own directory array and library and on the fixture's
            // alerts, so it has to be destroyed before the manager.
            menu = std::make_unique<DirectoryMenu> (*manager, manager->directories, guiProperties, manager->library.get(),
                                                    manager->library->getLibraryFile().getFullPathName(), alerts);
            // Two separate settings: the pointer the browser's own widgets read, and JUCE's
            // look-and-feel. The propagate call then passes the first on to the child widgets.
            menu->GUI_Base::lookAndFeel = &lf;
            menu->setLookAndFeel (&lf);
            menu->propagateLookAndFeel (*menu);
            menu->setBounds (0, 0, 1600, 700);
            // Only counts. No rescan follows in these tests, so the library keeps the entries of
            // the first scan until a test removes some.
            menu->onDirectoriesChanged = [this] { ++rescans; };
            window.addAndMakeVisible (*menu);
        }

        // Takes things down in the reverse order of use: open popups, the menu, the alerts'
        // parent, the window. Pumping for 20 ms lets messages already posted run while the manager
        // still exists; only then does it go.
        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            menu.reset();
            alerts.setParent (nullptr);
            window.removeFromDesktop();
            pumpMessagesFor (20);
            manager.reset();
            DataRootTest::TearDown();
        }

        // Index 0 is the factory folder, index 1 the user folder, and extra folders start at 2.
        // The tests use these indices as list rows.
        juce::Array<juce::File>& dirs() { return manager->directories; }

        void select (int row)
        {
            if (row < 0)
                menu->list.deselectAllRows();
            else
                menu->list.selectRow (row);
        }

        // What a click on an enabled button does, at once.
        static void press (juce::Button& button)
        {
            // Calling onClick directly skips the message loop, so a test can check the result on
            // the next line. A disabled button does nothing, as with a real click.
            if (button.isEnabled() && button.onClick)
                button.onClick();
        }

        // Null when no alert is up, and also when the top one is of another kind.
        varnek::gui::AlertWithButtons* topAlert() { return dynamic_cast<varnek::gui::AlertWithButtons*> (alerts.getTopAlert()); }

        // Presses the top alert's button of that text and waits for the alert to go.
        void answer (const juce::String& text)
        {
            auto* alert = topAlert();
            // An assertion that fails in a helper leaves only the helper; the calling test goes
            // on.
            ASSERT_NE (alert, nullptr);
            // Turns null when the alert is deleted, so the wait below can look at it without
            // touching freed memory. An alert that is hidden but not yet deleted counts as gone
            // too.
            juce::Component::SafePointer<juce::Component> answered (alert);
            for (int i = 0; i < alert->getNumButtons(); ++i)
                if (alert->getButton (i)->getName() == text)
                {
                    // JUCE posts this click as a message, so nothing has happened yet when the
                    // call returns.
                    alert->getButton (i)->triggerClick();
                    // The answer may raise the next alert: wait for this one to go.
                    ASSERT_TRUE (pumpMessagesUntil ([&] { return answered == nullptr || ! answered->isVisible(); }));
                    return;
                }
            FAIL() << "no button " << text;
        }

        // Presses the last button of each alert, which in the two-button prompts is the refusing
        // one: No after Yes, Cancel after Delete. Closing a prompt this way therefore changes
        // nothing.
        void closeAllAlerts()
        {
            while (auto* alert = topAlert())
            {
                answer (alert->getButton (alert->getNumButtons() - 1)->getName());
                // An answered alert may be hidden but still on top. Without this wait the loop
                // could press its button a second time.
                ASSERT_TRUE (pumpMessagesUntil ([&] { return topAlert() != alert; }));
            }
        }

        juce::File makeFolder (const juce::String& relative)
        {
            auto folder = root.getChildFile (relative);
            // An expectation, because GoogleTest's ASSERT macros cannot be used in a function that
            // returns a value.
            EXPECT_TRUE (folder.createDirectory());
            return folder;
        }

        // Declared ahead of the manager and the menu, since members are destroyed in reverse order
        // and the manager is built on this parameter tree.
        tvxtest::gui::OneParameterTree withParameters;
        juce::AudioProcessorValueTreeState& parameters = withParameters.parameters;
        LookAndFeel lf;
        std::unique_ptr<PatchManager> manager;
        varnek::gui::AlertManager alerts;
        std::shared_ptr<juce::ValueTree> guiProperties = std::make_shared<juce::ValueTree> ("GUIProperties");
        Window window;
        std::unique_ptr<DirectoryMenu> menu;
        int rescans = 0;
    };
}

TEST_F (DirectoryMenuTest, RowsNameTheirFolderAndFlagMissingOnes)
{
    const auto extra = makeFolder ("extra");
    // Named but not created, which is what makes its row flagged.
    const auto missing = root.getChildFile ("gone");
    dirs().add (extra);
    dirs().add (missing);
    // The array was changed directly, so the list is brought up to date before its rows are
    // counted.
    menu->list.updateList();

    // A row's text is a label, a bar with two blanks, and the full path. Extra folders are
    // numbered from 1, so row 3 reads Extra Directory 2. The first two folders exist because the
    // fixture wrote patches into both.
    struct Case { int row; juce::String text; bool flagged; };
    const Case cases[] = {
        { 0, "Factory Directory|  " + varnek::getFactoryPatchFolder().getFullPathName(), false },
        { 1, "User Directory|  " + varnek::getUserPatchFolder().getFullPathName(), false },
        { 2, "Extra Directory 1|  " + extra.getFullPathName(), false },
        { 3, "Extra Directory 2|  " + missing.getFullPathName(), true },
    };
    ASSERT_EQ (menu->list.getNumRows(), 4);
    for (const auto& c : cases)
    {
        EXPECT_EQ (DirectoryMenu_List::rowText (c.row, dirs()[c.row]), c.text) << c.row;
        EXPECT_EQ (DirectoryMenu_List::isFlagged (dirs()[c.row]), c.flagged) << c.row;
    }
    EXPECT_TRUE (DirectoryMenu_List::isFlagged (juce::File())) << "a blank row is red";

    EXPECT_EQ (menu->list.getRowHeight(), 72) << "twice the look's row height at font scale 1";
    select (2);
    auto image = tvxtest::gui::saveSnapshot (*menu, "directory-menu");
    EXPECT_TRUE (image.isValid());
}

TEST_F (DirectoryMenuTest, RemovingKeepsTheFirstTwoRowsBlankAndAddFillsThem)
{
    const auto a = makeFolder ("a"), b = makeFolder ("b");
    dirs().add (a);
    dirs().add (b);
    const auto user = dirs()[1];
    menu->list.updateList();

    // Each case works on what the one before left, starting from factory, user, a and b. Removing
    // row 2 drops a and leaves three entries. Removing row 1 only blanks it, so the count stays at
    // three and b does not slide into the user folder's place.
    struct Case { int row; int count; juce::StringArray paths; };
    const Case cases[] = {
        { 2, 3, { dirs()[0].getFullPathName(), user.getFullPathName(), b.getFullPathName() } },
        { 1, 3, { dirs()[0].getFullPathName(), "", b.getFullPathName() } },
        { -1, 3, { dirs()[0].getFullPathName(), "", b.getFullPathName() } }, // nothing selected: nothing removed
    };
    for (const auto& c : cases)
    {
        select (c.row);
        // With no row selected the button is disabled, so the last case presses nothing.
        press (menu->removeButton);
        ASSERT_EQ (dirs().size(), c.count) << c.row;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ (dirs()[i].getFullPathName(), c.paths[i]) << "after removing row " << c.row << ", entry " << i;
    }
    // The folder b moved from index 3 to 2, and its label from Extra Directory 2 to 1.
    EXPECT_EQ (DirectoryMenu_List::rowText (2, dirs()[2]), "Extra Directory 1|  " + b.getFullPathName()) << "labels follow the index";

    // With the blank user row selected, adding fills it instead of appending.
    select (1);
    // False means add, true means replace the selected row. The user folder was blanked above, so
    // it does not count as listed already.
    menu->applyChosenDirectory (user, false);
    EXPECT_EQ (dirs().size(), 3);
    EXPECT_EQ (dirs()[1], user);
    EXPECT_EQ (alerts.getNumAlerts(), 0);
}

TEST_F (DirectoryMenuTest, AddingComparesFoldersAsTheFileSystemDoes)
{
    const auto parent = makeFolder ("p");
    const auto listed = makeFolder ("p/listed");
    const auto inside = makeFolder ("p/listed/inside");
    dirs().add (listed);
    menu->list.updateList();
    // With no blank row selected, an accepted folder goes to the end.
    select (-1);

    // The count is the running total, starting at three with the listed folder. The parent is
    // accepted and makes it four, and on a case-sensitive system P makes it five. Elsewhere P
    // would be the folder p itself, so that case is left out.
    struct Case { const char* what; juce::File chosen; int count; bool alert; };
    std::vector<Case> cases {
        { "cancelled chooser", juce::File(), 3, false },
        { "the file-system root", juce::File ("/"), 3, false },
        { "the same folder again: silent", listed, 3, false },
        { "the same folder written with a trailing slash", juce::File (listed.getFullPathName() + "/"), 3, false },
        { "a sub-folder of a listed one", inside, 3, true },
        { "the parent of a listed one", parent, 4, false },
    };
    if (juce::File::areFileNamesCaseSensitive())
        cases.push_back ({ "another case is another folder here", makeFolder ("P"), 5, false });

    for (const auto& c : cases)
    {
        menu->applyChosenDirectory (c.chosen, false);
        EXPECT_EQ (dirs().size(), c.count) << c.what;
        // Only the sub-folder raises a warning; a cancelled chooser, the root and an exact repeat
        // are dropped without a word.
        EXPECT_EQ (alerts.getNumAlerts(), c.alert ? 1 : 0) << c.what;
        if (c.alert)
        {
            EXPECT_EQ (topAlert()->getTitle(), "WARNING");
            EXPECT_EQ (topAlert()->getMessage(), DirectoryMenu::duplicateMessage);
            closeAllAlerts();
        }
    }
}

TEST_F (DirectoryMenuTest, RemoveAndEditNeedASelectedRowAndEditReplacesIt)
{
    struct Case { int row; bool enabled; };
    // Going back to no selection between the two rows checks that the buttons are disabled again,
    // not just enabled once.
    for (const auto& c : { Case { -1, false }, Case { 0, true }, Case { -1, false }, Case { 1, true } })
    {
        select (c.row);
        EXPECT_EQ (menu->removeButton.isEnabled(), c.enabled) << c.row;
        EXPECT_EQ (menu->editButton.isEnabled(), c.enabled) << c.row;
    }

    const auto fresh = makeFolder ("fresh");
    select (1);
    // Replaces the entry in place, so the count stays at two.
    menu->applyChosenDirectory (fresh, true);
    EXPECT_EQ (dirs()[1], fresh);
    EXPECT_EQ (dirs().size(), 2);

    // Replacing by a folder already listed warns and keeps the row.
    select (0);
    const auto factory = dirs()[0];
    // The folder now stands in row 1. Choosing it as a replacement for row 0 warns, whereas adding
    // a folder that is already listed is silent.
    menu->applyChosenDirectory (fresh, true);
    EXPECT_EQ (dirs()[0], factory);
    ASSERT_EQ (alerts.getNumAlerts(), 1);
    closeAllAlerts();
}

TEST_F (DirectoryMenuTest, ClosingRescansOnlyAfterARealChange)
{
    const auto extra = makeFolder ("extra");
    // The last field is the total since the start, not the rescans of one case. What counts is the
    // difference between opening and closing: a folder added and removed in between leaves none,
    // and a second visit without edits adds nothing to the 1 already there.
    struct Case { const char* what; std::function<void()> edit; int rescans; };
    const Case cases[] = {
        { "no change", [] {}, 0 },
        { "add then remove the same folder", [&] { menu->addDirectory (extra); select (2); menu->list.removeSelectedDirectory(); }, 0 },
        { "a folder added", [&] { menu->addDirectory (extra); }, 1 },
        { "closed again without a change", [] {}, 1 },
        { "user folder blanked", [&] { select (1); menu->list.removeSelectedDirectory(); }, 2 },
    };
    for (const auto& c : cases)
    {
        menu->open();
        // The shared property follows the window: set by open, cleared by close.
        EXPECT_TRUE ((bool) guiProperties->getProperty ("addCollectionVisible")) << c.what;
        c.edit();
        menu->close();
        EXPECT_FALSE (menu->isVisible()) << c.what;
        EXPECT_FALSE ((bool) guiProperties->getProperty ("addCollectionVisible")) << c.what;
        EXPECT_EQ (rescans, c.rescans) << c.what;
    }
}

TEST_F (DirectoryMenuTest, ResetAsksAndRestoresOnlyTheDefaultFolders)
{
    const auto extra = makeFolder ("extra");
    // Spoils both default rows, one blank and one pointing elsewhere, and adds a third entry that
    // the reset has to leave alone.
    dirs().set (0, juce::File());
    dirs().set (1, extra);
    dirs().add (extra.getSiblingFile ("other"));

    for (const char* answerText : { "No", "Yes" })
    {
        press (menu->resetButton);
        ASSERT_EQ (alerts.getNumAlerts(), 1);
        EXPECT_EQ (topAlert()->getTitle(), "WARNING");
        EXPECT_EQ (topAlert()->getMessage(), DirectoryMenu::resetMessage);
        ASSERT_EQ (topAlert()->getNumButtons(), 2);
        EXPECT_EQ (topAlert()->getButton (0)->getName(), "Yes");
        EXPECT_EQ (topAlert()->getButton (1)->getName(), "No");
        // Returns once the alert is gone, so the next round can expect exactly one again.
        answer (answerText);
    }
    EXPECT_EQ (dirs()[0], manager->getFactoryPatchDirectory());
    EXPECT_EQ (dirs()[1], manager->getUserPatchDirectory());
    EXPECT_EQ (dirs()[2], extra.getSiblingFile ("other")) << "extra folders stay";
}

TEST_F (DirectoryMenuTest, TheFolderPopupCountsOnAWorkerAndNeedsASelectedRow)
{
    const auto folder = makeFolder ("count");
    // Four of the five names end in xml in some case, at three depths. Where file names are
    // case-sensitive b.XML is not matched, which makes 3 instead of 4.
    for (auto path : { "a.xml", "b.XML", "sub/c.xml", "sub/deeper/d.xml", "sub/e.txt" })
        ASSERT_TRUE (folder.getChildFile (path).create());
    dirs().add (folder);
    menu->list.updateList();

    // No selected row: the popup and both items do nothing.
    select (-1);
    menu->list.showPopup();
    // The call returns whether there was a menu to dismiss, so false shows that none was opened.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    menu->list.countCompatibleFiles();
    EXPECT_EQ (alerts.getNumAlerts(), 0);

    select (2);
    menu->list.countCompatibleFiles();
    // The count arrives later from a worker, so the wait looks for an alert with the result's
    // title and not just for some alert.
    ASSERT_TRUE (pumpMessagesUntil ([&] { auto* a = topAlert(); return a != nullptr && a->getTitle() == "Compatible Files Found"; }));
    const int expected = juce::File::areFileNamesCaseSensitive() ? 3 : 4;
    EXPECT_EQ (topAlert()->getMessage(), juce::String (expected));
    closeAllAlerts();

    // A stop request ends the walk at once, however large the folder.
    int asked = 0;
    // The first question is answered with no and the second with yes, so the walk is broken off
    // and returns -1. A folder that does not exist gives 0 instead, so the two outcomes can be
    // told apart.
    EXPECT_EQ (DirectoryMenu_List::countPatchFiles (folder, [&] { return ++asked > 1; }), -1);
    EXPECT_EQ (DirectoryMenu_List::countPatchFiles (root.getChildFile ("absent"), {}), 0);
}

//==============================================================================
TEST (ImportExportNames, TheExtensionComesFromThePluginCode)
{
    // The code is read as four characters, highest byte first, and put in lower case: 0x41424344
    // is ABCD and gives abcd. The bytes of 1234 are not all printable, and its decimal digits are
    // used instead.
    struct Case { int code; const char* extension; };
    for (const auto& c : { Case { 0x54767833, ".tvx3Col" }, Case { 0x41424344, ".abcdCol" }, Case { 1234, ".1234Col" } })
        EXPECT_EQ (ImportExportMenu::extensionForPluginCode (c.code), c.extension) << c.code;
    EXPECT_EQ (ImportExportMenu::collectionExtension(), ".tvx3Col");
}

TEST_F (DirectoryMenuTest, CollectionsAreListedOnceInFirstSeenOrder)
{
    auto& io = menu->importExportMenu;
    // Opening fills the list of collections that the loop below reads.
    menu->open();
    juce::StringArray shown;
    for (const auto& item : io.exportListTree)
        shown.add (item["ListData"].toString());

    // Taken from the library's own order instead of being written out, so the test does not depend
    // on the order in which the scan meets the files.
    juce::StringArray expected;
    for (const auto& entry : manager->library->getLibrary())
        expected.addIfNotAlreadyThere (entry["collection"].toString());
    EXPECT_EQ (shown, expected);
    EXPECT_EQ (shown.size(), 3);
    EXPECT_EQ (io.list.getRowHeight(), 72);
}

TEST_F (DirectoryMenuTest, ExportNeedsACollectionAndWritesOurExtension)
{
    auto& io = menu->importExportMenu;
    menu->open();

    // Nothing chosen: the one message, whether by button or by name.
    for (bool byName : { false, true })
    {
        io.exportCollection (byName);
        ASSERT_EQ (alerts.getNumAlerts(), 1);
        EXPECT_EQ (topAlert()->getTitle(), "ERROR");
        EXPECT_EQ (topAlert()->getMessage(), "Please select a collection from the list.");
        closeAllAlerts();
    }

    const auto target = makeFolder ("F");
    io.selectedCollection = "Alpha";
    // An empty written file stands for a cancelled chooser: no alert and no file.
    struct Case { const char* what; juce::File chosen; juce::File written; };
    const Case cases[] = {
        { "cancelled", juce::File(), juce::File() },
        { "a typed extension gives way", target.getChildFile ("MyColl.txt"), target.getChildFile ("MyColl.tvx3Col") },
        { "no extension typed", target.getChildFile ("Other"), target.getChildFile ("Other.tvx3Col") },
    };
    for (const auto& c : cases)
    {
        io.onExportFileChosen (c.chosen);
        if (c.written == juce::File())
        {
            EXPECT_EQ (alerts.getNumAlerts(), 0) << c.what;
            continue;
        }
        // The export says it is done, and where.
        ASSERT_EQ (alerts.getNumAlerts(), 1) << c.what;
        EXPECT_EQ (topAlert()->getTitle(), "SUCCESS");
        EXPECT_TRUE (topAlert()->getMessage().contains (c.written.getFullPathName())) << topAlert()->getMessage();
        EXPECT_TRUE (topAlert()->getMessage().contains ("2 patches")) << topAlert()->getMessage();
        closeAllAlerts();
        const auto tree = Collections::readCollectionFile (c.written);
        ASSERT_TRUE (tree.isValid()) << c.what;
        // The name stored in the file is the file's own, MyColl for example, and not that of the
        // exported collection Alpha.
        EXPECT_EQ (tree["name"].toString(), c.written.getFileNameWithoutExtension()) << c.what;
        EXPECT_EQ (tree.getNumChildren(), 2) << c.what << ": both patches of Alpha";
    }
    // One file per completed export: the cancelled case left nothing, and no MyColl.txt was
    // written next to the renamed one.
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFiles), 2);

    // A name typed with a separator names a folder nobody chose: refused, said,
    // and no folder is made.
    io.onExportFileChosen (target.getChildFile ("Drums").getChildFile ("Perc"));
    // Drums/Perc arrives here as a file Perc in a folder Drums that does not exist.
    ASSERT_EQ (alerts.getNumAlerts(), 1);
    EXPECT_EQ (topAlert()->getTitle(), "ERROR");
    EXPECT_TRUE (topAlert()->getMessage().contains ("\"/\"")) << topAlert()->getMessage();
    closeAllAlerts();
    EXPECT_FALSE (target.getChildFile ("Drums").exists());

    // A target that cannot be written is reported with its path.
    const auto blocked = target.getChildFile ("Blocked.tvx3Col");
    // A folder that already has the target's full name makes the write fail for every user,
    // without changing permissions.
    ASSERT_TRUE (blocked.createDirectory());
    io.onExportFileChosen (target.getChildFile ("Blocked"));
    ASSERT_EQ (alerts.getNumAlerts(), 1);
    EXPECT_EQ (topAlert()->getTitle(), "ERROR");
    EXPECT_TRUE (topAlert()->getMessage().contains (blocked.getFullPathName()));
    closeAllAlerts();
}

// Without a desktop the chooser proposes the collection's name in the user's folder,
// never a bare name in the process's working folder.
TEST_F (DirectoryMenuTest, ExportProposesTheCollectionsNameInAFolderThatExists)
{
    auto& io = menu->importExportMenu;
    // A colon is not allowed in file names on every system, so the checks below ask only that the
    // proposal starts with Alpha.
    io.selectedCollection = "Alpha: Pads";

    const auto home = makeFolder ("home");
    // Declared outside the block, so that the checks run after the scoped home has ended.
    juce::File withoutDesktop, withDesktop;
    {
        const tvxtest::ScopedHome scopedHome (home);
        withoutDesktop = io.proposedExportFile();
        // Made between the two calls, which shows that the desktop is looked for each time and not
        // remembered.
        ASSERT_TRUE (home.getChildFile ("Desktop").createDirectory());
        withDesktop = io.proposedExportFile();
    }

    for (const auto& proposed : { withoutDesktop, withDesktop })
    {
        EXPECT_TRUE (proposed.getParentDirectory().isDirectory()) << proposed.getFullPathName();
        EXPECT_TRUE (proposed.getFileName().startsWith ("Alpha")) << proposed.getFullPathName();
        EXPECT_TRUE (proposed.hasFileExtension ("tvx3Col")) << proposed.getFullPathName();
    }
    EXPECT_EQ (withoutDesktop.getParentDirectory(), home);
    EXPECT_EQ (withDesktop.getParentDirectory(), home.getChildFile ("Desktop"));
}

TEST_F (DirectoryMenuTest, ImportResultsBecomeMessagesOrCounts)
{
    auto& io = menu->importExportMenu;
    // Holds the imported, invalid and duplicate counts in that order. Empty means that the
    // callback has not run.
    juce::Array<int> finished;
    io.onImportFinished = [&] (int imported, int invalid, int duplicates) { finished = { imported, invalid, duplicates }; };

    // A good collection from another installation: two new patches and one the
    // library has already.
    const auto incoming = root.getChildFile ("incoming");
    ASSERT_TRUE (incoming.createDirectory());
    auto makePatchFile = [&] (const juce::String& name, const juce::String& collection)
    {
        auto patch = createEmptyPatchTree();
        patch.getChildWithName ("metadata").setProperty ("name", name, nullptr);
        patch.getChildWithName ("metadata").setProperty ("collection", collection, nullptr);
        const auto file = incoming.getChildFile (name + ".xml");
        EXPECT_TRUE (writePatchFile (patch, file));
        return file;
    };
    const juce::Array<juce::File> newPatches { makePatchFile ("Gift", "Shared"), makePatchFile ("Present", "Shared") };
    const auto good = root.getChildFile ("Shared.tvx3Col");
    ASSERT_TRUE (Collections::exportCollection (newPatches, good));
    // Written by the same export function, so only the extension differs from a current file.
    const auto older = root.getChildFile ("Older.cpt2");
    ASSERT_TRUE (Collections::exportCollection ({ makePatchFile ("Relic", "Older") }, older));

    // A sound collection in all but its instrument, saved in the gzipped form, so the refusal
    // comes from that property and not from a read error.
    auto foreign = Collections::createCollectionTree ("Foreign", newPatches);
    foreign.setProperty ("instrument", "Somebody Else", nullptr);
    const auto foreignFile = root.getChildFile ("Foreign.tvx3Col");
    ASSERT_TRUE (varnek::saveGzippedValueTree (foreign, foreignFile));
    // The file name makes this the collection Alpha, which the library has already; the patches in
    // it are new ones.
    const auto existing = root.getChildFile ("Alpha.tvx3Col");
    ASSERT_TRUE (Collections::exportCollection (newPatches, existing));
    const auto garbage = root.getChildFile ("Garbage.tvx3Col");
    ASSERT_TRUE (garbage.replaceWithText ("not a collection"));

    // An imported count of -1 means that the import is refused with the given message. Otherwise
    // it is the number of patch files that have to arrive.
    struct Case { const char* what; juce::File file; juce::String message; int imported; };
    const Case cases[] = {
        { "another instrument", foreignFile, "The imported file belongs to a different instrument: Somebody Else", -1 },
        { "a collection of that name exists", existing,
          "A collection already exists with the name: Alpha\nTo avoid overwriting patches, please rename or remove the existing "
          "collection and try importing again.", -1 },
        { "not a collection", garbage, "The imported file is corrupted and cannot be read.", -1 },
        { "a good collection", good, {}, 2 },
        { "a collection file of an earlier build", older, {}, 1 },
    };
    // The patch being played stays chosen through every import.
    const auto playing = manager->library->getLibrary().getChild (1)["path"].toString();
    manager->library->setSelectedPatch (playing);
    const auto userFolder = Collections::getUserFolder (*manager->library);

    for (const auto& c : cases)
    {
        finished.clear();
        const int entriesBefore = manager->library->getLibrary().getNumChildren();
        // Counts only files directly in the user folder. The fixture's own patches lie in
        // sub-folders and are left out, and imported ones are expected at this level.
        const int filesBefore = userFolder.getNumberOfChildFiles (juce::File::findFiles, "*.xml");
        io.onImportFileChosen (c.file);
        // The worker being finished is not enough: its outcome, a callback or an alert, must have
        // arrived as well.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! io.isImporting() && (! finished.isEmpty() || topAlert() != nullptr); }))
            << c.what;
        // The worker alert may still be going away.
        pumpMessagesUntil ([&] { auto* a = topAlert(); return a == nullptr || a->getTitle() != "IMPORTING..."; });
        if (c.imported < 0)
        {
            // A refused import reports through the alert alone: the callback stays silent and the
            // library is as before.
            ASSERT_NE (topAlert(), nullptr) << c.what;
            EXPECT_EQ (topAlert()->getTitle(), "ERROR") << c.what;
            EXPECT_EQ (topAlert()->getMessage(), c.message) << c.what;
            EXPECT_TRUE (finished.isEmpty()) << c.what;
            closeAllAlerts();
            EXPECT_EQ (manager->library->getLibrary().getNumChildren(), entriesBefore) << c.what;
        }
        else
        {
            EXPECT_EQ (finished, juce::Array<int> ({ c.imported, 0, 0 })) << c.what;
            EXPECT_EQ (alerts.getNumAlerts(), 0) << c.what;
            EXPECT_EQ (userFolder.getNumberOfChildFiles (juce::File::findFiles, "*.xml"), filesBefore + c.imported) << c.what;
            // The files are taken up by the rescan that closing the report starts.
            EXPECT_EQ (manager->library->getLibrary().getNumChildren(), entriesBefore) << c.what;
        }
        EXPECT_EQ (manager->library->getSelectedEntry()["path"].toString(), playing) << c.what;
    }

    // Cancelling the chooser imports nothing.
    io.onImportFileChosen (juce::File());
    EXPECT_FALSE (io.isImporting());
    EXPECT_EQ (alerts.getNumAlerts(), 0);
}

// The installed factory patches are every user's: a collection of them is not
// offered to the trash, whoever runs the plug-in (root may write anywhere).
TEST_F (DirectoryMenuTest, AFactoryCollectionIsNeverDeleted)
{
    auto& io = menu->importExportMenu;
    menu->open();
    // The trash lies below the home folder, so a delete that went through by mistake would stay
    // inside the test's own root.
    const tvxtest::ScopedHome scopedHome (root.getChildFile ("home"));
    ASSERT_TRUE (root.getChildFile ("home").createDirectory());

    const auto path = manager->library->getLibrary().getChildWithProperty ("name", "Crew Patch")["path"].toString();
    // A precondition: if the patch lay elsewhere, the checks below would say nothing about factory
    // files.
    ASSERT_TRUE (juce::File (path).isAChildOf (varnek::getFactoryPatchFolder()));

    io.selectedCollection = "Factory";
    press (io.deleteButton);
    // The single alert is already the refusal; no question comes before it.
    ASSERT_EQ (alerts.getNumAlerts(), 1);
    EXPECT_EQ (topAlert()->getTitle(), "ERROR");
    EXPECT_EQ (topAlert()->getMessage(), "The collection 'Factory' holds only factory patches, which cannot be deleted.");
    tvxtest::gui::saveSnapshot (window, "DirectoryMenu-delete-factory-collection");
    closeAllAlerts();

    // Asked for all the same (an old prompt, another caller), the file stays.
    io.deleteCollectionFiles();
    // The file is kept at each level: by the button above, by the call that normally follows the
    // prompt, and by the library's own removePatch, which returns false.
    EXPECT_TRUE (juce::File (path).existsAsFile());
    EXPECT_TRUE (manager->library->findEntryByPath (path).isValid());
    EXPECT_FALSE (manager->library->removePatch (path, true, true));
    EXPECT_TRUE (juce::File (path).existsAsFile());
}

TEST_F (DirectoryMenuTest, DeleteAsksThenTrashesAndKeepsWhatCouldNotGo)
{
    auto& io = menu->importExportMenu;
    menu->open();

    // Making the home an ordinary file is how a trash is made impossible, since no folder can be
    // created below it. The first two cases must leave Alpha complete for this table to work, and
    // only the last one uses up a collection, Beta.
    struct Case { const char* what; const char* collection; const char* answerText; bool homeIsFile; bool gone; };
    const Case cases[] = {
        { "cancelled", "Alpha", "Cancel", false, false },
        { "no trash possible", "Alpha", "Delete", true, false },
        { "moved to a fresh trash", "Beta", "Delete", false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new name in each round, because the home of the round before is still there.
        const auto home = root.getNonexistentChildFile ("home", {}, false);
        ASSERT_TRUE (c.homeIsFile ? home.replaceWithText ("not a folder") : home.createDirectory());
        // Ends with the loop body, so each case has its own home and the last one finds no trash
        // from earlier.
        const tvxtest::ScopedHome scopedHome (home);

        // Collected beforehand, since a successful delete takes the entries out of the library.
        juce::StringArray paths;
        for (const auto& entry : manager->library->getLibrary())
            if (entry["collection"].toString() == c.collection)
                paths.add (entry["path"].toString());
        ASSERT_EQ (paths.size(), 2);

        io.selectedCollection = c.collection;
        press (io.deleteButton);
        ASSERT_EQ (alerts.getNumAlerts(), 1);
        EXPECT_EQ (topAlert()->getTitle(), "WARNING");
        EXPECT_EQ (topAlert()->getMessage(), "Move the collection '" + juce::String (c.collection)
                                                 + "' to the trash?\nIts 2 patch files go to the trash, from where they can be restored.");
        EXPECT_EQ (topAlert()->getButton (0)->getName(), "Delete");
        EXPECT_EQ (topAlert()->getButton (1)->getName(), "Cancel");
        if (c.gone)
            tvxtest::gui::saveSnapshot (window, "DirectoryMenu-delete-collection-prompt");
        answer (c.answerText);

        // File and library entry stay or go together: an entry is not dropped when its file could
        // not be moved.
        for (const auto& path : paths)
        {
            EXPECT_EQ (juce::File (path).existsAsFile(), ! c.gone) << path;
            EXPECT_EQ (manager->library->findEntryByPath (path).isValid(), ! c.gone) << path;
        }
        // Cancelling and a successful delete are both silent; only a move that failed is reported,
        // with the path of the file that stayed.
        const bool reported = c.homeIsFile;
        EXPECT_EQ (alerts.getNumAlerts(), reported ? 1 : 0);
        if (reported)
        {
            EXPECT_EQ (topAlert()->getTitle(), "ERROR");
            EXPECT_TRUE (topAlert()->getMessage().contains (paths[0]));
            closeAllAlerts();
        }
        // The export list follows at once, without a rescan: Beta's row goes, while Alpha stays
        // listed after both the cancelled and the failed delete.
        const bool listed = io.exportListTree.getChildWithProperty ("ListData", c.collection).isValid();
        EXPECT_EQ (listed, ! c.gone);
    }
}
