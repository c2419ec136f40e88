/*
 * Drives the patch browser's tag and patch lists with clicks, keys and direct calls, against a
 * library that the patch manager builds from five small patch files. The fixture writes those
 * files, starts the manager, and hands its library to each list, which sits in a common host
 * component. A test then compares three records of one selection: the list box's rows, the
 * "selected" flags in the row tree, and the row numbers stored in the shared GUI properties. Loads
 * come back through a library listener, so a test can count them as well as name them. The lists
 * hold raw pointers to the manager, the library and the alerts, so teardown destroys them first.
 */
#include "BrowserTestHost.h"
#include "GuiTestSupport.h"
#include "ScopedHome.h"
#include "StandInProcessor.h"

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Library/PatchManager.h"
#include "VK_Shared_Lib/Parameters/ValueTreeListener.h"
#include "VK_Shared_Lib/PatchBrowser/PatchList.h"

#include <gtest/gtest.h>

#include <map>

using namespace varnek::lyx;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // A patch manager whose preferred collection order a test may set.
    struct OrderedManager : PatchManager
    {
        using PatchManager::PatchManager;
        // Stays empty until a test fills it. For a "Col_VT" list the names given here come first
        // and in this order, a name without a row is skipped, and the remaining rows follow in
        // natural order.
        juce::StringArray getCollectionOrder() const override { return order; }
        juce::StringArray order;
    };

    // The browser look, noting what the lists ask it to draw.
    struct RecordingLookAndFeel : LookAndFeel
    {
        void drawListRow (int row, juce::Graphics& g, int w, int h, juce::String text, bool isSelected, bool marker) override
        {
            // Rows can be painted more than once, so a text is noted once however often its row is
            // drawn. The base class still draws the row, which keeps snapshots looking as they
            // should.
            if (marker)
                markedRows.addIfNotAlreadyThere (text);
            LookAndFeel::drawListRow (row, g, w, h, text, isSelected, marker);
        }

        void drawPatchRow (int row, juce::Graphics& g, int w, int h, int textWidth, juce::String text, bool isSelected) override
        {
            // The key is the row's text, so a later paint overwrites an earlier one and two rows
            // with equal texts would share an entry. The fixture's patch names are all different.
            textWidths[text] = textWidth;
            LookAndFeel::drawPatchRow (row, g, w, h, textWidth, text, isSelected);
        }

        // Collects across paints and is not reset by a snapshot, so a test clears it before the
        // paint it wants to judge.
        juce::StringArray markedRows;
        std::map<juce::String, int> textWidths;
    };

    // Parent of the lists. It is also the drag container, so a drag begun on a row inside it can
    // be observed through isDragAndDropActive and getCurrentDragDescription.
    struct Host : juce::Component, juce::DragAndDropContainer
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2929)); }
    };

    // Appends one name per load notice and keeps duplicates, so the array shows both the order and
    // the number of loads: a patch loaded twice by one gesture would appear twice.
    struct Notices : MDL_Manager::Listener
    {
        void patchSelected (juce::ValueTree& e) override { loaded.add (e["name"].toString()); }
        juce::StringArray loaded;
    };

    struct PatchSpec { const char* name; const char* collection; const char* category; const char* types; const char* timbres; };
    // "Bass 2" and "bass 10" differ in case and in the number, so a plain character sort would
    // misplace them. Several tests rely on "Lead" and "Pluck" sharing a collection, and on the
    // sorted row order Keys, Lead, Pad, Pluck, Sub Bass.
    const PatchSpec fixturePatches[] = {
        { "Pad", "Pads", "Pad", "Warm", "Soft" },
        { "Lead", "Leads", "Lead", "Mono", "Bright" },
        { "Pluck", "Leads", "Pluck", "Mono", "Bright" },
        { "Sub Bass", "Bass 2", "Bass", "Mono", "Dark" },
        { "Keys", "bass 10", "Keys", "Poly", "Soft" },
    };

    // The rows as "ListData" texts joined by ", ".
    juce::String rowTexts (const PatchLibrary_List& list)
    {
        juce::StringArray texts;
        // Reads the row tree, not the painted components, so the result does not depend on which
        // rows are scrolled into view.
        for (const auto& row : list.listTree)
            texts.add (getListData (row));
        return texts.joinIntoString (", ");
    }

    // Keeps the order it is given and does not sort, so {1, 3} becomes "1 3" and an empty array
    // becomes an empty text, which the tests use for "no rows".
    juce::String joinInts (const juce::Array<int>& values)
    {
        juce::StringArray texts;
        for (auto v : values)
            texts.add (juce::String (v));
        return texts.joinIntoString (" ");
    }

    // The iterator is not asked to search recursively, so entries of a submenu would not be
    // listed.
    juce::StringArray itemTexts (juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);
        return texts;
    }

    // Calls the item's action directly, with no need for the menu to be open. The result is false
    // when no item has this text or the matching one has no action, so callers wrap it in an
    // assertion.
    bool runItem (juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text && it.getItem().action != nullptr)
            {
                it.getItem().action();
                // Leaves at once, so the iterator is not used again after an action that may have
                // changed what the menu belongs to.
                return true;
            }
        return false;
    }

    // A point in the row's text area (clear of its buttons), in list coordinates.
    juce::Point<float> rowPoint (const juce::ListBox& list, int row)
    {
        // Passing true makes the position relative to the list's visible area, so the point
        // remains right when the list is scrolled.
        const auto r = list.getRowPosition (row, true);
        return { (float) r.getX() + 20.0f, (float) r.getCentreY() };
    }

    // Shared setup for the tests below. Row numbers in them refer to the sorted lists, with "ALL"
    // as row 0 of a tag list and the first patch as row 0 of the patch list.
    class LibraryLists : public tvxtest::gui::DataRootTest
    {
    protected:
        void SetUp() override
        {
            DataRootTest::SetUp();

            // Files first: the manager's first start builds its library from them.
            for (const auto& p : fixturePatches)
                ASSERT_TRUE (tvxtest::gui::writeLibraryPatch (p.name, p.collection, false,
                                                              { { "category", p.category }, { "types", p.types },
                                                                { "timbres", p.timbres } })
                                 .existsAsFile());

            // Must come after the files are written, because the library is filled during this
            // construction. A patch file written later has to be added by hand, as the factory
            // patch test does.
            manager = std::make_unique<OrderedManager> (parameters, root.getChildFile ("data.varnek"));
            // A plain pointer into the manager, which keeps ownership; it must not be used after
            // the manager is reset.
            library = manager->library.get();
            ASSERT_EQ (library->getLibrary().getNumChildren(), (int) std::size (fixturePatches));
            library->addListener (&notices);

            // Set before any list exists, because addList takes its height from the host: 420 less
            // 20 gives lists 400 high.
            host.setSize (1100, 420);
            alerts.setParent (&host);
        }

        // Undoes the setup from the users to the used: lists, alert parent, window, listener, then
        // the manager that owns the library. Messages are pumped while the manager still exists,
        // so callbacks already queued do not run after it is gone.
        void TearDown() override
        {
            lists.clear();
            alerts.setParent (nullptr);
            host.removeFromDesktop();
            pumpMessagesFor (20);
            // GoogleTest calls TearDown even when an assertion in SetUp failed, and the library
            // pointer is still null if that happened before the manager was made.
            if (library != nullptr)
                library->removeListener (&notices);
            manager.reset();
            DataRootTest::TearDown();
        }

        // Creates a list, places it to the right of the previous one and keeps it alive in the
        // fixture. With the default width of 205 the lists start at x 10, 225 and 440. The column
        // number orders the lists for the Left and Right keys: -1 for collections, 0 for tags, 1
        // for patches.
        template <typename ListType = PatchLibrary_List>
        ListType& addList (const char* type, const char* key, int column, bool multiple = true, int width = 205)
        {
            auto list = std::make_unique<ListType> (type, guiProperties, key, manager.get(), library, &alerts);
            auto& ref = *list;
            // The list has two places for a look: the member inherited from GUI_Base and the one
            // JUCE keeps for a component. Both are pointed at the recorder so that neither way of
            // drawing goes past it.
            ref.GUI_Base::lookAndFeel = &lf;
            ref.setLookAndFeel (&lf);
            ref.setMultipleSelectionEnabled (multiple);
            ref.columnPosition = column;
            ref.setBounds (nextX, 10, width, host.getHeight() - 20);
            nextX += width + 10;
            ref.refresh();
            host.addAndMakeVisible (ref);
            // The vector moves only the owning pointer, so the reference returned here stays valid
            // when further lists are added.
            lists.push_back (std::move (list));
            return ref;
        }

        // The names are passed unsorted and without "ALL"; the list adds that row itself and sorts
        // the rest, giving ALL, Bass 2, bass 10, Leads, Pads as rows 0 to 4.
        PatchLibrary_List& collectionList (int width = 205)
        {
            auto& list = addList ("Col_VT", "colLBState", -1, true, width);
            list.setItems ({ "Pads", "Leads", "Bass 2", "bass 10" });
            return list;
        }

        // Lists the whole library as it stands at the call, so extra patches must be added before
        // it. "Lead" gets an alpha value of 1 and the others -1, which makes it the one row that
        // shows the alpha icon.
        PatchLibrary_PatchList& patchList (int width = 205)
        {
            auto& list = addList<PatchLibrary_PatchList> ("Patch_VT", "patchLBState", 1, false, width);
            for (const auto& entry : library->getLibrary())
                list.addPatch (entry, entry["name"].toString() == "Lead" ? 1 : -1);
            // Mode 1 sorts the names upwards; the row numbers used by the tests hold only after
            // this.
            list.sortPatches (1);
            list.refreshList();
            return list;
        }

        // Looks the name up in the live library and gives an empty path when it is not there.
        // Tests that delete a patch therefore take its path beforehand.
        juce::String pathOf (const juce::String& name) const
        {
            for (const auto& entry : library->getLibrary())
                if (entry["name"].toString() == name)
                    return entry["path"].toString();
            return {};
        }

        // With nothing loaded the entry is invalid and its name reads as an empty text, which
        // tests compare against directly.
        juce::String loadedName() const { return library->getSelectedEntry()["name"].toString(); }

        // The list's selection, its rows' "selected" flags and the stored state, each
        // as ascending row numbers.
        juce::String selection (const PatchLibrary_List& list) const
        {
            // Asks the list box about each row in turn, so the numbers come out ascending whatever
            // order the rows were selected in.
            juce::Array<int> rows;
            for (int i = 0; i < list.listTree.getNumChildren(); ++i)
                if (list.isRowSelected (i))
                    rows.add (i);
            return joinInts (rows);
        }

        juce::String flagged (const PatchLibrary_List& list) const
        {
            juce::Array<int> rows;
            for (int i = 0; i < list.listTree.getNumChildren(); ++i)
                if ((bool) list.listTree.getChild (i)["selected"])
                    rows.add (i);
            return joinInts (rows);
        }

        juce::String stored (const juce::Identifier& key) const
        {
            juce::Array<int> rows;
            // A key that is missing or holds no array gives no rows. The numbers are taken in the
            // order they were stored, so an array saved out of order would also fail a comparison.
            if (const auto* values = (*guiProperties)[key].getArray())
                for (const auto& v : *values)
                    rows.add ((int) v);
            return joinInts (rows);
        }

        // Null when no alert is up and also when the top one has no buttons, so callers check the
        // pointer before using it.
        varnek::gui::AlertWithButtons* topAlert() { return dynamic_cast<varnek::gui::AlertWithButtons*> (alerts.getTopAlert()); }

        // Answers the top alert by clicking its button as a user would. The assertions here leave
        // this function but not the calling test, and the alert's effects may need a message pump
        // afterwards.
        void answer (const juce::String& buttonText, const juce::String& typed = {})
        {
            auto* alert = topAlert();
            ASSERT_NE (alert, nullptr);
            // The text replaces what the box holds, even when it is empty; alerts without a text
            // box ignore it.
            if (auto* textbox = dynamic_cast<varnek::gui::AlertWithTextbox*> (alert))
                textbox->textEditor.setText (typed);
            for (int i = 0; i < alert->getNumButtons(); ++i)
                if (alert->getButton (i)->getName() == buttonText)
                    return mouse.click (*alert->getButton (i));
            FAIL() << "no button " << buttonText;
        }

        tvxtest::gui::OneParameterTree withParameters;
        // Refers into the member above, so that one must stay declared before this one.
        juce::AudioProcessorValueTreeState& parameters = withParameters.parameters;
        RecordingLookAndFeel lf;
        std::unique_ptr<OrderedManager> manager;
        MDL_Manager* library = nullptr;
        Notices notices;
        varnek::gui::AlertManager alerts;
        // One tree shared by all lists of a test. They do not overwrite each other because each
        // stores its selection under the key it was created with.
        std::shared_ptr<juce::ValueTree> guiProperties = std::make_shared<juce::ValueTree> ("GUIProperties");
        Host host;
        int nextX = 10;
        std::vector<std::unique_ptr<PatchLibrary_List>> lists;
        tvxtest::gui::Mouse mouse;
    };
}

//==============================================================================
TEST_F (LibraryLists, TagListsSortNaturallyWithAllFirst)
{
    // Natural order ignores case and compares numbers by value, so "Bass 2" comes before "bass
    // 10". Mode 2 reverses the tags but leaves "ALL" on top, and mode 7 leaves them as inserted. A
    // collection list falls back to mode 1, which is why the mode is checked afterwards too.
    struct Case { const char* type; const char* order; int mode; const char* rows; int sortModeAfter; };
    const juce::StringArray texts { "bass 10", "Arp", "Bass 2", "Zed" };
    for (const auto& c : { Case { "Cat_VT", "", 1, "ALL, Arp, Bass 2, bass 10, Zed", 1 },
                           Case { "Cat_VT", "", 2, "ALL, Zed, bass 10, Bass 2, Arp", 2 },
                           Case { "Type_VT", "", 7, "ALL, bass 10, Arp, Bass 2, Zed", 7 },
                           // Collections keep their own order whatever the mode asks.
                           Case { "Col_VT", "", 2, "ALL, Arp, Bass 2, bass 10, Zed", 1 },
                           Case { "Col_VT", "Zed,bass 10,Missing", 2, "ALL, Zed, bass 10, Arp, Bass 2", 1 } })
    {
        SCOPED_TRACE (juce::String (c.type) + " " + c.order + " mode " + juce::String (c.mode));
        manager->order = juce::StringArray::fromTokens (c.order, ",", {});
        // A bare list whose tree is filled by hand: setItems and addItem sort as they go, and
        // would hide the order that sortList starts from.
        PatchLibrary_List list (c.type, guiProperties, "catLBState", manager.get(), library, &alerts);
        list.listTree.appendChild (juce::ValueTree ("PatchLibraryListItem", { { "ListData", "ALL" } }), nullptr);
        for (const auto& t : texts)
            list.listTree.appendChild (juce::ValueTree ("PatchLibraryListItem", { { "ListData", t } }), nullptr);
        list.sortList (c.mode);
        EXPECT_EQ (rowTexts (list), c.rows);
        EXPECT_EQ (list.sortMode, c.sortModeAfter);
    }
}

// Filling is checked on an empty list, with single additions and with a refill, since each path
// must leave the rows sorted and "ALL" in place.
TEST_F (LibraryLists, FillingLeavesAllSelectedAndSkipsTextsAlreadyListed)
{
    auto& list = addList ("Cat_VT", "catLBState", 0);
    list.setItems ({});
    EXPECT_EQ (rowTexts (list), "ALL");
    EXPECT_EQ (selection (list), "0");
    EXPECT_EQ (flagged (list), "0");
    EXPECT_EQ (stored ("catLBState"), "0");

    list.addItem ("bass 10");
    list.addItem ("Bass 2");
    // Already listed, so this adds no row; the list keeps three rows instead of four.
    list.addItem ("bass 10");
    EXPECT_EQ (rowTexts (list), "ALL, Bass 2, bass 10");

    // A refill selects "ALL" again, whatever was selected before.
    list.selectRow (2);
    list.setItems ({ "Keys", "Bass" });
    EXPECT_EQ (rowTexts (list), "ALL, Bass, Keys");
    EXPECT_EQ (selection (list), "0");
    EXPECT_EQ (flagged (list), "0");
    EXPECT_EQ (stored ("catLBState"), "0");
}

TEST_F (LibraryLists, MouseSelectionKeepsRowsListAndStoredStateInStep)
{
    auto& list = collectionList(); // ALL, bass 10, Bass 2, Leads, Pads
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
    // The steps below depend on this order: 1 is Bass 2, 2 is bass 10, 3 is Leads and 4 is Pads.
    ASSERT_EQ (rowTexts (list), "ALL, Bass 2, bass 10, Leads, Pads");

    juce::StringArray changes;
    varnek::ValueTreeListener heard;
    // Logs each flag change as the row number with + or -. A ValueTree reports a property only
    // when its value changes, so a row that was already unselected leaves no entry when it is
    // cleared.
    heard.onPropertyChanged = [&] (juce::ValueTree& row, const juce::Identifier& id)
    {
        if (id == juce::Identifier ("selected"))
            changes.add (juce::String (row.getParent().indexOf (row)) + ((bool) row[id] ? "+" : "-"));
    };
    // Attached after the list is filled, so the changes made by filling are not in the log.
    heard.attachTo (list.listTree);

    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    // The change texts pin down the order of writing: the old flags are all cleared first, then
    // the new ones are set. Adding row 3 to row 2 therefore logs "2- 2+ 3+", not just "3+". Taking
    // away the last collection falls back to "ALL", so the list does not end with nothing
    // selected.
    struct Step { const char* what; int keys; int row; const char* selected; const char* changes; };
    for (const auto& s : { Step { "Ctrl on a collection while ALL is selected", ctrl, 2, "2", "0- 2+" },
                           Step { "Ctrl adds", ctrl, 3, "2 3", "2- 2+ 3+" },
                           Step { "Shift extends from the last selected row", shift, 1, "1 2 3", "2- 3- 1+ 2+ 3+" },
                           Step { "Ctrl takes one away", ctrl, 2, "1 3", "1- 2- 3- 1+ 3+" },
                           Step { "Ctrl takes another away", ctrl, 1, "3", "1- 3- 3+" },
                           Step { "Ctrl takes the last away: ALL", ctrl, 3, "0", "3- 0+" },
                           Step { "A plain click selects only its row", 0, 4, "4", "0- 4+" },
                           Step { "A plain click on ALL", 0, 0, "0", "4- 0+" } })
    {
        SCOPED_TRACE (s.what);
        changes.clear();
        tvxtest::gui::Mouse withKeys { juce::ModifierKeys (s.keys) };
        withKeys.click (list, rowPoint (list, s.row));
        EXPECT_EQ (selection (list), s.selected);
        EXPECT_EQ (flagged (list), s.selected);
        EXPECT_EQ (stored ("colLBState"), s.selected);
        EXPECT_EQ (changes.joinIntoString (" "), s.changes);
    }

    // While the owner restores selections the stored state is left alone; the rows
    // still follow.
    list.restoringSelection = true;
    mouse.click (list, rowPoint (list, 3));
    list.restoringSelection = false;
    EXPECT_EQ (selection (list), "3");
    EXPECT_EQ (flagged (list), "3");
    EXPECT_EQ (stored ("colLBState"), "0");
}

TEST_F (LibraryLists, ArrowKeysAreConsumedAndLeftRightStopAtTheOuterColumns)
{
    auto& collections = collectionList();
    auto& categories = addList ("Cat_VT", "catLBState", 0);
    categories.setItems ({ "Bass", "Keys" });
    auto& patches = patchList();
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));

    // The three columns are -1, 0 and 1. Left and Right move the focus to the neighbouring column,
    // and the key counts as handled even where there is no neighbour.
    struct Case { const char* what; PatchLibrary_List* from; int key; PatchLibrary_List* focused; };
    for (const auto& c : { Case { "Left in the collections stays", &collections, juce::KeyPress::leftKey, &collections },
                           Case { "Right in the collections moves on", &collections, juce::KeyPress::rightKey, &categories },
                           Case { "Left in the categories moves back", &categories, juce::KeyPress::leftKey, &collections },
                           Case { "Right in the patches stays", &patches, juce::KeyPress::rightKey, &patches },
                           Case { "Left in the patches moves back", &patches, juce::KeyPress::leftKey, &categories } })
    {
        SCOPED_TRACE (c.what);
        c.from->grabKeyboardFocus();
        // Gives the focus change time to arrive, so the assertion below tests the starting point
        // and not a focus still on its way.
        pumpMessagesFor (10);
        ASSERT_TRUE (c.from->hasKeyboardFocus (false));
        EXPECT_TRUE (c.from->keyPressed (juce::KeyPress (c.key)));
        pumpMessagesFor (10);
        EXPECT_TRUE (c.focused->hasKeyboardFocus (false));
    }

    // Up and Down walk the tag list; other keys are left to the window.
    categories.selectRow (0);
    // From row 0 of ALL, Bass, Keys, the first press reaches row 1, the second row 2, and the
    // third has nowhere to go and must not wrap.
    EXPECT_TRUE (categories.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (selection (categories), "1");
    EXPECT_TRUE (categories.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (categories.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (selection (categories), "2") << "the last row stays selected";
    EXPECT_TRUE (categories.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (selection (categories), "1");
    EXPECT_FALSE (categories.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (categories.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    // Extending keeps what is selected and adds the neighbour.
    categories.selectRow (1);
    categories.selectNext (true);
    EXPECT_EQ (selection (categories), "1 2");
    categories.selectRow (2);
    categories.selectPrevious (true);
    EXPECT_EQ (selection (categories), "1 2");
    EXPECT_EQ (flagged (categories), "1 2");
}

TEST_F (LibraryLists, CollectionPopupAndItsButtonFollowTheLowestSelectedCollection)
{
    auto& list = collectionList(); // ALL, Bass 2, bass 10, Leads, Pads
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
    EXPECT_EQ (itemTexts (list.listPopup.menu), juce::StringArray ({ "Export", "Rename" }));

    // Collects the rows whose "..." button shows. Rows without a live component, or with another
    // type of component, fail the cast and are passed over.
    auto buttonsShown = [&]
    {
        juce::Array<int> rows;
        for (int i = 0; i < list.getNumRows(); ++i)
            if (auto* row = dynamic_cast<PatchLibrary_Collection_ListRowComponent*> (list.getComponentForRowNumber (i)))
                if (row->moreButton.isVisible())
                    rows.add (i);
        return joinInts (rows);
    };

    struct Case { const char* what; std::vector<int> rows; const char* button; };
    for (const auto& c : { Case { "ALL never has one", { 0 }, "" },
                           Case { "one collection", { 3 }, "3" },
                           Case { "the lowest of several", { 4, 2 }, "2" } })
    {
        SCOPED_TRACE (c.what);
        list.selectRow (c.rows[0]);
        // The third argument false keeps the rows selected so far. In the last case row 4 is
        // selected first, so its button has to go when row 2 becomes the lowest.
        for (size_t i = 1; i < c.rows.size(); ++i)
            list.selectRow (c.rows[i], false, false);
        EXPECT_EQ (buttonsShown(), c.button);
    }

    // A right-click on ALL shows nothing; on another row it selects that row and
    // shows the menu.
    list.selectRow (0);
    mouse.down (list, rowPoint (list, 0), juce::ModifierKeys::rightButtonModifier);
    mouse.up (list, rowPoint (list, 0));
    pumpMessagesFor (30);
    // The return value tells whether a menu was open, so this call both checks that none appeared
    // and closes one if it did.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    mouse.down (list, rowPoint (list, 3), juce::ModifierKeys::rightButtonModifier);
    mouse.up (list, rowPoint (list, 3));
    pumpMessagesFor (30);
    EXPECT_EQ (selection (list), "3");
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessagesFor (30);

    // Export hands on the lowest selected collection.
    juce::StringArray exported;
    // Row 3, "Leads", is still selected from the right-click above, and that is the name the
    // callback should get.
    list.onExportCollection = [&] (juce::String name) { exported.add (name); };
    EXPECT_TRUE (runItem (list.listPopup.menu, "Export"));
    EXPECT_EQ (exported, juce::StringArray ({ "Leads" }));
}

TEST_F (LibraryLists, RenamingACollectionPassesTheTypedTextAndCancelCallsNothing)
{
    auto& list = collectionList();
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
    list.selectRow (1); // Bass 2

    juce::StringArray calls;
    // The callback takes the new name first. The brackets keep an empty name visible in the log.
    list.onRenameCollection = [&] (juce::String newName, juce::String oldName) { calls.add ("[" + newName + "] from [" + oldName + "]"); };

    struct Case { const char* button; const char* typed; const char* call; };
    // The list passes on whatever was confirmed, even an empty name. All three cases rename from
    // "Bass 2" because the callback merely records and the list's rows stay as they are.
    for (const auto& c : { Case { "Cancel", "Warm", "" },
                           Case { "Confirm", "", "[] from [Bass 2]" }, // the receiver refuses an empty name
                           Case { "Confirm", "Warm Pads", "[Warm Pads] from [Bass 2]" } })
    {
        SCOPED_TRACE (juce::String (c.button) + " " + c.typed);
        calls.clear();
        ASSERT_TRUE (runItem (list.listPopup.menu, "Rename"));
        auto* alert = dynamic_cast<varnek::gui::AlertWithTextbox*> (topAlert());
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getTitle(), "RENAME COLLECTION");
        EXPECT_EQ (alert->getMessage(), "Enter a new name");
        ASSERT_EQ (alert->getNumButtons(), 2);
        EXPECT_EQ (alert->getButton (0)->getName(), "Confirm");
        EXPECT_EQ (alert->getButton (1)->getName(), "Cancel");

        answer (c.button, c.typed);
        // Lets the alert's answer be delivered and the alert go away before the calls and the
        // number of alerts are checked.
        pumpMessagesFor (20);
        EXPECT_EQ (calls.joinIntoString ("|"), c.call);
        EXPECT_EQ (alerts.getNumAlerts(), 0);
    }
}

TEST_F (LibraryLists, WhileAllIsSelectedTheLoadedPatchsCollectionIsMarked)
{
    auto& list = collectionList();
    library->setSelectedPatch (pathOf ("Pluck")); // collection "Leads"

    // Row 3 is "Leads" itself: even there the marker must be gone, since it is meant for the time
    // when "ALL" hides which collection the loaded patch is in.
    struct Case { int selectedRow; const char* marked; };
    for (const auto& c : { Case { 0, "Leads" }, Case { 3, "" }, Case { 2, "" } })
    {
        SCOPED_TRACE (c.selectedRow);
        list.selectRow (c.selectedRow);
        lf.markedRows.clear();
        // Taken for its side effect: it paints the list at once, which fills the recorder. The
        // image is not used.
        list.createComponentSnapshot (list.getLocalBounds());
        EXPECT_EQ (lf.markedRows.joinIntoString (","), c.marked);
    }

    // The marker follows the next load.
    list.selectRow (0);
    library->setSelectedPatch (pathOf ("Keys")); // "bass 10"
    lf.markedRows.clear();
    list.createComponentSnapshot (list.getLocalBounds());
    EXPECT_EQ (lf.markedRows.joinIntoString (","), "bass 10");
}

//==============================================================================
TEST_F (LibraryLists, AClickLoadsItsPatchOnceAndTheListFollowsEveryLoad)
{
    auto& list = patchList(); // Keys, Lead, Pad, Pluck, Sub Bass
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
    ASSERT_EQ (rowTexts (list), "Keys, Lead, Pad, Pluck, Sub Bass");

    // Row 2 is "Pad". Comparing the whole notice array proves that the click loaded it once and
    // not a second time through the selection change.
    mouse.click (list, rowPoint (list, 2));
    EXPECT_EQ (notices.loaded, juce::StringArray ({ "Pad" }));
    EXPECT_EQ (manager->getCurrentPatchName(), "Pad");
    EXPECT_EQ (selection (list), "2");
    EXPECT_EQ (stored ("patchLBState"), "2");

    // A load from elsewhere (a host, the program-change list) moves the selection
    // without loading again.
    library->setSelectedPatch (pathOf ("Sub Bass"));
    EXPECT_EQ (notices.loaded, juce::StringArray ({ "Pad", "Sub Bass" }));
    EXPECT_EQ (selection (list), "4");

    // A sort keeps the loaded patch selected at its new place.
    list.sortPatches (2);
    EXPECT_EQ (rowTexts (list), "Sub Bass, Pluck, Pad, Lead, Keys");
    EXPECT_EQ (selection (list), "0");
    EXPECT_EQ (notices.loaded.size(), 2);

    // A patch the filters hide leaves the selection where it was.
    list.listTree.removeChild (2, nullptr);
    list.refreshList();
    library->setSelectedPatch (pathOf ("Pad"));
    EXPECT_EQ (selection (list), "0");
}

TEST_F (LibraryLists, StepsWrapAtTheEndsAndStartFromTheEndsWithNothingLoaded)
{
    auto& list = patchList(); // Keys, Lead, Pad, Pluck, Sub Bass

    // An empty name stands for nothing loaded. With five rows, a step forward from row 4 gives row
    // 0 and a step back from row 0 gives row 4; with nothing loaded, forward starts at row 0 and
    // back at row 4.
    struct Case { const char* loaded; bool next; const char* expected; };
    for (const auto& c : { Case { "Sub Bass", true, "Keys" },
                           Case { "Keys", false, "Sub Bass" },
                           Case { "Lead", true, "Pad" },
                           Case { "Lead", false, "Keys" },
                           Case { "", true, "Keys" },
                           Case { "", false, "Sub Bass" } })
    {
        SCOPED_TRACE (juce::String (c.loaded) + (c.next ? " next" : " prev"));
        if (juce::String (c.loaded).isEmpty())
        {
            library->setSelectedPatch ({});
            // The list keeps its own idea of the current patch, so it is cleared along with the
            // library's; otherwise a step would start from the patch of the previous case.
            list.setCurrentPatch ({});
        }
        else
        {
            library->setSelectedPatch (pathOf (c.loaded));
        }

        // Cleared after the starting patch is loaded, so what follows counts the step alone.
        notices.loaded.clear();
        if (c.next)
            list.selectNext (false);
        else
            list.selectPrevious (false);

        EXPECT_EQ (notices.loaded, juce::StringArray ({ c.expected }));
        EXPECT_EQ (getListData (list.getRowTree (list.getLowestSelectedRow())), c.expected);
    }

    // Up and Down step (and load) too, except in program-change mode.
    library->setSelectedPatch (pathOf ("Pad"));
    notices.loaded.clear();
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (notices.loaded, juce::StringArray ({ "Pluck", "Pad", "Lead" }));

    list.setProgramChangeMode (true);
    notices.loaded.clear();
    // False means the key was not used, so it can go on to whatever else handles keys.
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (notices.loaded.isEmpty());
}

TEST_F (LibraryLists, RandomNeverPicksTheSelectedPatch)
{
    auto& list = patchList();
    // Removes row 2 until two rows are left. With just two, excluding the loaded patch forces the
    // choice to alternate; an even pick that allowed a repeat would pass all 20 rounds about once
    // in a million runs.
    while (list.listTree.getNumChildren() > 2)
        list.listTree.removeChild (2, nullptr); // Keys, Lead
    list.refreshList();

    library->setSelectedPatch (pathOf ("Keys"));
    for (int i = 0; i < 20; ++i)
    {
        const auto before = loadedName();
        list.selectRandomPatch();
        EXPECT_NE (loadedName(), before);
    }

    // After 20 alternations "Keys" is loaded again, and it is also the row that remains, so there
    // is no other patch to choose.
    list.listTree.removeChild (1, nullptr);
    list.refreshList();
    notices.loaded.clear();
    list.selectRandomPatch();
    EXPECT_TRUE (notices.loaded.isEmpty()) << "one row: nothing to pick";
}

TEST_F (LibraryLists, ADoubleClickLoadsThenTellsTheBrowser)
{
    auto& list = patchList();
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));

    juce::StringArray seenByCallback;
    // Notes the loaded patch at the moment of the call, which proves that the load was complete
    // before the browser was told.
    list.onPatchDoubleClicked = [&] { seenByCallback.add (loadedName()); };

    // A loaded machine must not split the two clicks: they count as one double-click
    // however long the pump between them takes.
    struct ScopedDoubleClickTime
    {
        // The timeout is global to JUCE, so the destructor puts the old value back, even when an
        // assertion ends the test early.
        ScopedDoubleClickTime() : previous (juce::MouseEvent::getDoubleClickTimeout()) { juce::MouseEvent::setDoubleClickTimeout (5000); }
        ~ScopedDoubleClickTime() { juce::MouseEvent::setDoubleClickTimeout (previous); }
        int previous;
    };
    const ScopedDoubleClickTime doubleClickTime;

    notices.loaded.clear();
    mouse.doubleClick (list, rowPoint (list, 3));
    EXPECT_EQ (seenByCallback, juce::StringArray ({ "Pluck" }));
    EXPECT_EQ (notices.loaded, juce::StringArray ({ "Pluck" })); // one gesture, one load

    // In program-change mode the rows take the clicks themselves: nothing loads.
    list.setProgramChangeMode (true);
    notices.loaded.clear();
    mouse.doubleClick (list, rowPoint (list, 1));
    // Still the one call from before: in program-change mode a double-click does not reach the
    // callback either.
    EXPECT_EQ (seenByCallback.size(), 1);
    EXPECT_TRUE (notices.loaded.isEmpty());
}

TEST_F (LibraryLists, PatchRowsShowTheirFlagsAndTheSelectedRowDrawsDark)
{
    auto& list = patchList(); // Keys, Lead (alpha), Pad, Pluck, Sub Bass
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
    library->setSelectedPatch (pathOf ("Pad"));
    pumpMessagesFor (20);

    auto row = [&] (int i) { return dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (list.getComponentForRowNumber (i)); };
    // A list box has components only for rows in view, so all five must be found before the checks
    // below use them.
    for (int i = 0; i < 5; ++i)
        ASSERT_NE (row (i), nullptr) << i;

    // The glyph's colour: the most opaque pixel of the button painted alone.
    auto glyphBrightness = [] (juce::Component& c)
    {
        const auto image = c.createComponentSnapshot (c.getLocalBounds());
        juce::Colour strongest = juce::Colours::transparentBlack;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);
        return strongest.getAlpha() > 128 ? strongest.getBrightness() : -1.0f;
    };

    struct Case { int row; bool alpha; bool more; bool dark; int textWidth; };
    const int w = list.getRowPosition (0, true).getWidth();
    // Paints all visible rows so that the recorder has a text width for each of them.
    list.createComponentSnapshot (list.getLocalBounds());
    // The alpha icon takes a tenth of the row from the text: a row 200 wide gives 170 without it
    // and 150 with it. The "..." button of the selected row takes nothing, so row 2 keeps the full
    // width.
    for (const auto& c : { Case { 0, false, false, false, (int) (0.85 * w) },
                           Case { 1, true, false, false, (int) (0.75 * w) },
                           Case { 2, false, true, true, (int) (0.85 * w) } })
    {
        SCOPED_TRACE (c.row);
        auto* r = row (c.row);
        EXPECT_EQ (r->alphaIcon.isVisible(), c.alpha);
        EXPECT_EQ (r->moreButton.isVisible(), c.more);
        const auto brightness = glyphBrightness (r->favouriteButton);
        ASSERT_GE (brightness, 0.0f);
        EXPECT_EQ (brightness < 0.5f, c.dark) << brightness;
        EXPECT_EQ (lf.textWidths[getListData (r->rowTree)], c.textWidth);
    }

    // The heart writes its row; the row's flags show on the row.
    mouse.click (row (0)->favouriteButton);
    EXPECT_TRUE ((bool) list.getRowTree (0)["favourite"]);
    // The same property written from outside must reach the button, so the link between row and
    // heart works in both directions.
    list.getRowTree (0).setProperty ("favourite", false, nullptr);
    EXPECT_FALSE (row (0)->favouriteButton.getToggleState());
    // Another positive value also shows the icon, and a missing property hides it just as -1 does.
    list.getRowTree (0).setProperty ("alpha", 2, nullptr);
    EXPECT_TRUE (row (0)->alphaIcon.isVisible());
    list.getRowTree (1).removeProperty ("alpha", nullptr);
    EXPECT_FALSE (row (1)->alphaIcon.isVisible());

    // The dark icons and the button move with the selection; no row has them in
    // program-change mode.
    library->setSelectedPatch (pathOf ("Pluck"));
    pumpMessagesFor (20);
    EXPECT_FALSE (row (2)->moreButton.isVisible());
    EXPECT_TRUE (row (3)->moreButton.isVisible());
    EXPECT_GT (glyphBrightness (row (2)->favouriteButton), 0.5f);
    EXPECT_LT (glyphBrightness (row (3)->favouriteButton), 0.5f);

    // Row 3 remains the loaded patch, but its heart must turn light again because this mode shows
    // no selected row.
    list.setProgramChangeMode (true);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (row (i)->moreButton.isVisible()) << i;
    EXPECT_GT (glyphBrightness (row (3)->favouriteButton), 0.5f);
}

TEST_F (LibraryLists, ProgramChangeModeMarksRowsWithTheUsualModifiers)
{
    auto& list = patchList(); // Keys, Lead, Pad, Pluck, Sub Bass
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
    list.setProgramChangeMode (true);
    library->setSelectedPatch (pathOf ("Keys"));
    notices.loaded.clear();

    // Marks are a property of the rows, "multidrag", separate from the "selected" flag, which is
    // why marking can leave the selection alone.
    auto marks = [&]
    {
        juce::Array<int> rows;
        for (int i = 0; i < list.listTree.getNumChildren(); ++i)
            if ((bool) list.listTree.getChild (i)["multidrag"])
                rows.add (i);
        return joinInts (rows);
    };

    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    struct Step { const char* what; int keys; int row; const char* marks; };
    // The anchor for Shift is the last clicked row, even if that click removed its mark. After
    // Ctrl on row 1, Shift on row 0 marks 0 and 1, and row 3 keeps its earlier mark. The plain
    // click on marked row 3 must keep the group, or a group could not be picked up for dragging.
    for (const auto& s : { Step { "a plain click marks one row", 0, 1, "1" },
                           Step { "Ctrl adds a row", ctrl, 3, "1 3" },
                           Step { "Ctrl removes a row", ctrl, 1, "3" },
                           Step { "Shift marks from the last clicked row", shift, 0, "0 1 3" },
                           Step { "a plain click on a marked row keeps the group", 0, 3, "0 1 3" },
                           Step { "a plain click elsewhere starts again", 0, 4, "4" } })
    {
        SCOPED_TRACE (s.what);
        pumpMessagesFor (400); // no double-clicks
        tvxtest::gui::Mouse withKeys { juce::ModifierKeys (s.keys) };
        withKeys.click (list, rowPoint (list, s.row));
        EXPECT_EQ (marks(), s.marks);
    }

    // Shift with nothing marked marks from the top.
    list.clearMultiDrag();
    // -1 means no anchor, and a Shift click then counts from row 0, so a click on row 2 marks
    // three rows.
    EXPECT_EQ (list.dragAnchorRow, -1);
    pumpMessagesFor (400);
    tvxtest::gui::Mouse (shift).click (list, rowPoint (list, 2));
    EXPECT_EQ (marks(), "0 1 2");

    EXPECT_TRUE (notices.loaded.isEmpty()) << "marking loads nothing";
    EXPECT_EQ (selection (list), "0") << "nor does it move the selection";
}

TEST_F (LibraryLists, MarkedRowsDragAsOneGroupInTheListsSortOrder)
{
    auto& list = patchList(); // Keys, Lead, Pad, Pluck, Sub Bass
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
    list.setProgramChangeMode (true);
    list.getRowTree (4).setProperty ("favourite", true, nullptr);
    for (int i : { 0, 2, 4 })
        list.getRowTree (i).setProperty ("multidrag", true, nullptr);

    struct Case { int mode; const char* names; };
    // Marked are Keys, Pad and Sub Bass, the last also a favourite. Mode 3 puts favourites first
    // and then goes by name; mode 9 gives the same order as mode 1.
    for (const auto& c : { Case { 1, "Keys, Pad, Sub Bass" }, Case { 2, "Sub Bass, Pad, Keys" },
                           Case { 3, "Sub Bass, Keys, Pad" }, Case { 9, "Keys, Pad, Sub Bass" } })
    {
        SCOPED_TRACE (c.mode);
        // Set directly, without sorting the rows, so the order of the result has to come from
        // getMultiDragTree itself.
        list.sortMode = c.mode;
        const auto tree = list.getMultiDragTree();
        EXPECT_TRUE (tree.hasType ("multidragVT"));
        juce::StringArray names;
        for (const auto& row : tree)
            names.add (getListData (row));
        EXPECT_EQ (names.joinIntoString (", "), c.names);
    }

    // Presses on a row, pulls it down and returns whether a drag began, its description and the
    // row's label. The lambda returns a value, so it cannot use the fatal ASSERT macros, which
    // need a void function.
    auto drag = [&] (int rowIndex, juce::ModifierKeys keys = {})
    {
        tvxtest::gui::Mouse pressing { keys };
        auto* row = dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (list.getComponentForRowNumber (rowIndex));
        EXPECT_NE (row, nullptr);
        const auto p = juce::Point<float> (20.0f, (float) row->getHeight() * 0.5f);
        pumpMessagesFor (400);
        pressing.down (*row, p);
        // Six steps of 6 pixels, 36 in all, so the pointer moves as in a real drag and goes well
        // past a small tremble of the hand.
        for (int i = 1; i <= 6; ++i)
            pressing.drag (*row, p + juce::Point<float> (0.0f, 6.0f * (float) i));
        // Read before the button is released, since the release ends the drag and its description
        // with it.
        const bool active = host.isDragAndDropActive();
        const auto description = host.getCurrentDragDescription().toString();
        pressing.up (*row, p + juce::Point<float> (0.0f, 36.0f));
        pumpMessagesUntil ([&] { return ! host.isDragAndDropActive(); });
        return std::make_tuple (active, description, row->dragLabel);
    };

    // Pad, marked with two others.
    const auto [groupActive, groupDescription, groupLabel] = drag (2);
    EXPECT_TRUE (groupActive);
    EXPECT_EQ (groupDescription, "ProgramChangeMulti");
    EXPECT_EQ (groupLabel, "Pad + 2 more");

    // A press always marks the row under it, except a Ctrl press on a marked row,
    // which unmarks it: dragging that row while others are marked drags nothing.
    EXPECT_FALSE (std::get<0> (drag (2, juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (list.getMultiDragCount(), 2);

    // One marked row drags alone.
    list.clearMultiDrag();
    const auto [singleActive, singleDescription, singleLabel] = drag (3);
    EXPECT_TRUE (singleActive);
    EXPECT_EQ (singleDescription, "ProgramChange");
    EXPECT_EQ (singleLabel, "Pluck");
}

TEST_F (LibraryLists, DeletingAPatchKeepsItWhenItsFileCannotGoToTheTrash)
{
    auto& list = patchList();
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
    EXPECT_EQ (itemTexts (list.listPopup.menu), juce::StringArray ({ "Delete Patch", "Show Patch File", "Rename Patch" }));

    // In program-change mode a right-click only marks the row.
    list.setProgramChangeMode (true);
    mouse.down (list, rowPoint (list, 2), juce::ModifierKeys::rightButtonModifier);
    mouse.up (list, rowPoint (list, 2));
    pumpMessagesFor (30);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (loadedName(), "");
    list.setProgramChangeMode (false);

    // A home that is a plain file can hold no trash; a fresh home gets one made.
    struct Case { const char* what; const char* patch; bool homeIsFile; bool deleted; };
    for (const auto& c : { Case { "no trash possible", "Lead", true, false }, Case { "fresh home", "Pad", false, true } })
    {
        SCOPED_TRACE (c.what);
        // The first case leaves a file called "home" behind, so the second needs a name that is
        // still free.
        const auto home = root.getNonexistentChildFile ("home", {}, false);
        ASSERT_TRUE (c.homeIsFile ? home.replaceWithText ("not a folder") : home.createDirectory());
        const auto path = pathOf (c.patch);
        library->setSelectedPatch (path);
        {
            // In a block of its own, so the replaced home is in force just while the delete runs.
            const tvxtest::ScopedHome scopedHome (home);
            ASSERT_TRUE (runItem (list.listPopup.menu, "Delete Patch"));
            answer ("Delete");
            pumpMessagesFor (20);
        }

        EXPECT_EQ (juce::File (path).existsAsFile(), ! c.deleted);
        EXPECT_EQ (library->findEntryByPath (path).isValid(), ! c.deleted);
        // A failed delete leaves one alert that reports it, while the file and the library entry
        // stay together. On success file, entry and alert are all gone.
        EXPECT_EQ (alerts.getNumAlerts(), c.deleted ? 0 : 1);
        if (c.deleted)
        {
            EXPECT_TRUE (home.getChildFile (".local/share/Trash/files").getChildFile (c.patch + juce::String (".xml")).existsAsFile());
        }
        else
        {
            ASSERT_NE (topAlert(), nullptr);
            EXPECT_EQ (topAlert()->getTitle(), "DELETE PATCH");
            // Closes the report, so the next case starts without an alert that answer could
            // mistake for its own.
            answer ("OK");
            pumpMessagesFor (20);
        }
    }
}

TEST_F (LibraryLists, ARightClickOpensTheRowsMenuWithoutLoadingAndADeleteAsksFirst)
{
    auto& list = patchList(); // Keys, Lead, Pad, Pluck, Sub Bass
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
    library->setSelectedPatch (pathOf ("Pad"));
    ASSERT_EQ (selection (list), "2");

    // The menu is for the right-clicked row, which shows selected while it is open;
    // the sound stays, and the selection goes back to it with the menu.
    notices.loaded.clear();
    mouse.down (list, rowPoint (list, 4), juce::ModifierKeys::rightButtonModifier);
    mouse.up (list, rowPoint (list, 4));
    pumpMessagesFor (30);
    EXPECT_TRUE (notices.loaded.isEmpty());
    EXPECT_EQ (selection (list), "4");
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // The selection goes back once the menu's end has been delivered as a message, so the test
    // waits for it instead of checking at once.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return selection (list) == "2"; }));
    EXPECT_EQ (loadedName(), "Pad");

    // A delete from that menu names the row's patch, and only "Delete" moves it.
    const auto home = root.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    const tvxtest::ScopedHome scopedHome (home);
    const auto path = pathOf ("Sub Bass");
    struct Case { const char* button; bool deleted; };
    for (const auto& c : { Case { "Cancel", false }, Case { "Delete", true } })
    {
        SCOPED_TRACE (c.button);
        mouse.down (list, rowPoint (list, 4), juce::ModifierKeys::rightButtonModifier);
        mouse.up (list, rowPoint (list, 4));
        pumpMessagesFor (30);
        // Runs while row 4 is still selected for the menu. Closing the menu then puts the
        // selection back on "Pad" with the question still open, so the alert and the delete must
        // hold on to "Sub Bass" and not read the selection again.
        ASSERT_TRUE (runItem (list.listPopup.menu, "Delete Patch"));
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (30);
        EXPECT_TRUE (juce::File (path).existsAsFile()); // nothing before the answer

        ASSERT_NE (topAlert(), nullptr);
        EXPECT_EQ (topAlert()->getTitle(), "DELETE PATCH");
        EXPECT_TRUE (topAlert()->getMessage().contains ("\"Sub Bass\"")) << topAlert()->getMessage();
        EXPECT_TRUE (topAlert()->getMessage().contains ("trash"));
        EXPECT_TRUE (topAlert()->getMessage().contains (path));
        // "Cancel" is tried first, which leaves the file in place for the "Delete" round.
        answer (c.button);
        pumpMessagesFor (20);

        EXPECT_EQ (juce::File (path).existsAsFile(), ! c.deleted);
        EXPECT_EQ (library->findEntryByPath (path).isValid(), ! c.deleted);
        EXPECT_EQ (loadedName(), "Pad");
        EXPECT_TRUE (notices.loaded.isEmpty());
    }
    EXPECT_TRUE (home.getChildFile (".local/share/Trash/files/Sub Bass.xml").existsAsFile());
}

// An installed factory patch is every user's and goes only with an uninstall: its
// delete is refused at once, saying why, with no question whose answer could not be
// kept; nothing is moved or written, even where the process could (as root).
TEST_F (LibraryLists, DeletingAFactoryPatchIsRefusedWithoutAsking)
{
    const auto installed = tvxtest::gui::writeLibraryPatch ("Factory Keys", "Factory", true);
    ASSERT_TRUE (installed.existsAsFile());
    // The library was built in SetUp, before this file existed, so it is added here, and before
    // patchList copies the entries into rows.
    library->addPatchFile (installed.getFullPathName());
    auto& list = patchList();
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
    const auto text = installed.loadFileAsString();

    const auto home = root.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    const tvxtest::ScopedHome scopedHome (home);
    library->setSelectedPatch (installed.getFullPathName());
    ASSERT_TRUE (runItem (list.listPopup.menu, "Delete Patch"));
    pumpMessagesFor (20);

    ASSERT_NE (topAlert(), nullptr);
    EXPECT_EQ (topAlert()->getTitle(), "DELETE PATCH");
    EXPECT_EQ (topAlert()->getMessage(), "\"Factory Keys\" is a factory patch, which cannot be deleted.\n" + installed.getFullPathName());
    // One button means this is a notice and not a question.
    ASSERT_EQ (topAlert()->getNumButtons(), 1);
    tvxtest::gui::saveSnapshot (host, "LibraryLists-factory-delete-refused");
    answer ("OK");
    pumpMessagesFor (20);

    EXPECT_EQ (installed.loadFileAsString(), text);
    EXPECT_TRUE (library->findEntryByPath (installed.getFullPathName()).isValid());
    // The home was made empty, so a trash folder in it would show that a move had at least been
    // started.
    EXPECT_FALSE (home.getChildFile (".local/share/Trash/files").exists());
    EXPECT_EQ (alerts.getNumAlerts(), 0);
}

TEST_F (LibraryLists, RenamingAPatchChangesOnlyTheFileNameAndRefusesUnusableNames)
{
    auto& list = patchList();
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
    juce::StringArray calls;
    // Receives the new path first and logs it last. It renames nothing, so the file and oldPath
    // stay valid for every case.
    list.onRenamePatch = [&] (juce::String newPath, juce::String oldPath) { calls.add (oldPath + " -> " + newPath); };

    // "Pad" lives in the folder "Pads": the folder keeps its name.
    const auto oldPath = pathOf ("Pad");
    const auto folder = juce::File (oldPath).getParentDirectory();
    library->setSelectedPatch (oldPath);

    // A null file name marks input that must be refused. Separators and parent steps do not
    // survive, so "../../Escaped" stays in the patch's folder as "Escaped.xml"; nothing usable is
    // left of ".." or of blanks.
    struct Case { const char* typed; const char* fileName; };
    for (const auto& c : { Case { "Warm Pad", "Warm Pad.xml" },
                           Case { "../../Escaped", "Escaped.xml" },
                           Case { "a/b", "ab.xml" },
                           Case { "..", nullptr },
                           Case { "  ", nullptr } })
    {
        SCOPED_TRACE (c.typed);
        calls.clear();
        ASSERT_TRUE (runItem (list.listPopup.menu, "Rename Patch"));
        ASSERT_NE (topAlert(), nullptr);
        EXPECT_EQ (topAlert()->getTitle(), "RENAME PATCH");
        answer ("Confirm", c.typed);
        pumpMessagesFor (20);

        if (c.fileName != nullptr)
        {
            EXPECT_EQ (calls, juce::StringArray ({ oldPath + " -> " + folder.getChildFile (c.fileName).getFullPathName() }));
            EXPECT_EQ (alerts.getNumAlerts(), 0);
        }
        else
        {
            EXPECT_TRUE (calls.isEmpty());
            ASSERT_NE (topAlert(), nullptr) << "an unusable name is reported";
            EXPECT_EQ (topAlert()->getTitle(), "RENAME PATCH");
            // The refusal is a second alert that takes the place of the rename box, and it has to
            // be closed before the next case opens its own.
            answer ("OK");
            pumpMessagesFor (20);
        }
    }

    // A file whose name does not hold the patch's name (a name with a "/" was made
    // safe when saved) is named after the new name.
    list.getRowTree (list.getLowestSelectedRow()).setProperty ("ListData", "Pa/d", nullptr);
    calls.clear();
    // Called directly, without the alert, and it acts on the selected row.
    list.renamePatch ("Soft");
    EXPECT_EQ (calls, juce::StringArray ({ oldPath + " -> " + folder.getChildFile ("Soft.xml").getFullPathName() }));

    // Cancel renames nothing.
    calls.clear();
    ASSERT_TRUE (runItem (list.listPopup.menu, "Rename Patch"));
    answer ("Cancel", "Other");
    pumpMessagesFor (20);
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (LibraryLists, AndOrButtonShowsItsStateAndStoresItUnderItsKey)
{
    juce::ToggleButton button;
    bool flag = false;

    struct Case { bool toggled; const char* key; const char* text; };
    for (const auto& c : { Case { true, "typeAndFilterState", "AND" }, Case { false, "typeAndFilterState", "OR" },
                           Case { true, "", "AND" } })
    {
        SCOPED_TRACE (c.key);
        // Emptied for each case, so the property count below shows what this one call stored.
        guiProperties->removeAllProperties (nullptr);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        // Starts as the opposite of the button, so the check below passes only if the call really
        // wrote the flag.
        flag = ! c.toggled;
        updateAndOrButton (button, flag, c.key, *guiProperties);
        EXPECT_EQ (flag, c.toggled);
        EXPECT_EQ (button.getButtonText(), c.text);
        EXPECT_EQ (guiProperties->getNumProperties(), juce::String (c.key).isEmpty() ? 0 : 1);
        if (juce::String (c.key).isNotEmpty())
        {
            EXPECT_EQ ((bool) (*guiProperties)[c.key], c.toggled);
        }
    }
}

//==============================================================================
TEST_F (LibraryLists, SnapshotOfTheFiveColumns)
{
    // The five lists at the column widths of the library panel, over the fixture
    // library.
    host.setSize (2540, 420);
    auto& collections = collectionList (457);
    auto& categories = addList ("Cat_VT", "catLBState", 0, true, 457);
    auto& types = addList ("Type_VT", "typLBState", 0, true, 457);
    auto& timbres = addList ("Timbre_VT", "timLBState", 0, true, 457);
    juce::StringArray categoryTexts, typeTexts, timbreTexts;
    for (const auto& p : fixturePatches)
    {
        categoryTexts.addIfNotAlreadyThere (p.category);
        typeTexts.addIfNotAlreadyThere (p.types);
        timbreTexts.addIfNotAlreadyThere (p.timbres);
    }
    categories.setItems (categoryTexts);
    types.setItems (typeTexts);
    timbres.setItems (timbreTexts);
    auto& patches = patchList (643);
    patches.getRowTree (3).setProperty ("favourite", true, nullptr);
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));

    library->setSelectedPatch (pathOf ("Lead")); // the collection "Leads" carries the marker
    // Adds a second category to the first: row 1 is "Bass" and row 3 is "Lead" in ALL, Bass, Keys,
    // Lead, Pad, Pluck.
    categories.selectRow (1);
    categories.selectRow (3, false, false);
    types.selectRow (2);
    pumpMessagesFor (50);
    tvxtest::gui::saveSnapshot (host, "library-lists");

    // Two collections selected: the "..." button on the upper one, no marker.
    collections.selectRow (3);
    collections.selectRow (1, false, false);
    pumpMessagesFor (50);
    tvxtest::gui::saveSnapshot (collections, "library-lists-collections");

    // Program-change mode with three marked rows.
    patches.setProgramChangeMode (true);
    // Sets the marks on the rows directly, without clicks, so the picture does not depend on
    // timing between them.
    for (int i : { 1, 2, 3 })
        patches.getRowTree (i).setProperty ("multidrag", true, nullptr);
    patches.repaint();
    pumpMessagesFor (50);
    tvxtest::gui::saveSnapshot (patches, "library-lists-program-change");
}
