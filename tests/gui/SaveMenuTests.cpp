/*
 * Drives the form a patch is saved through, checking its tag lists, text fields, save folder,
 * layout and text fitting against a small library written to disk. The fixture writes five
 * patches, builds a PatchManager over them and hands out one SaveMenu at a time. User actions are
 * played as list ticks, text edits, clicks and library selections, and the results are read from
 * the form's saveInputs tree, its lists and the GUI property tree. That property tree is shared
 * between successive forms, which is how a test checks what outlives one. Many changes arrive
 * through the message loop, so a check that follows an edit or a selection usually pumps messages
 * until the value shows up.
 */
#include "BrowserTestHost.h"
#include "GuiTestSupport.h"
#include "ScopedHome.h"
#include "StandInProcessor.h"

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Library/PatchManager.h"
#include "VK_Shared_Lib/PatchBrowser/SaveMenu.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varnek::lyx;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    using Window = tvxtest::gui::DarkWindow;

    // One library entry as it is written to disk. Types and timbres are comma-terminated lists
    // that can hold several tags, while collection and category are a single value each.
    struct PatchSpec { const char* name; const char* collection; const char* category; const char* types; const char* timbres;
                       const char* author; bool factory; };
    // The values are chosen to collide. "Bass" and "bass", like "Studio A" and "studio a", differ
    // in case alone; "Bass" is first in One and fourth in Three; Three carries exactly ten types;
    // Init has no category, type or timbre. "Crew" is the author of the two factory patches and of
    // no user patch, which the auto-fill test relies on. Tests name these tags directly, so
    // changing a row can move expectations far from here.
    const PatchSpec fixturePatches[] = {
        { "One", "Alpha", "Pads", "Bass,Lead,", "Warm,", "Studio A", false },
        { "Two", "Beta", "Keys", "bass,", "Dark,", "studio a", false },
        { "Three", "Alpha", "Pads", "T1,T2,T3,Bass,T5,T6,T7,T8,T9,T10,", "Warm,Dark,", "Studio A", false },
        { "Crew Patch", "Factory", "Fx", "Noise,", "Dark,", "Crew", true },
        { "Init", "Factory", "", "", "", "Crew", true },
    };

    // Owns everything a form needs and keeps it alive across several forms in one test.
    class SaveMenuTest : public tvxtest::gui::DataRootTest
    {
    protected:
        // The patches must be on disk before the PatchManager is built, because the library is
        // counted straight after construction with no messages pumped. A failed ASSERT here leaves
        // SetUp at once, and GoogleTest then skips the test body.
        void SetUp() override
        {
            DataRootTest::SetUp();
            for (const auto& p : fixturePatches)
                ASSERT_TRUE (tvxtest::gui::writeLibraryPatch (p.name, p.collection, p.factory,
                                                              { { "category", p.category }, { "types", p.types },
                                                                { "timbres", p.timbres }, { "author", p.author } })
                                 .existsAsFile());

            manager = std::make_unique<PatchManager> (parameters, root.getChildFile ("data.varnek"));
            ASSERT_EQ (manager->library->getLibrary().getNumChildren(), (int) std::size (fixturePatches));
            window.setSize (1000, 500);
            alerts.setParent (&window);
        }

        // Takes things down from the user's side inwards: open popups first, then the form, then
        // the alert parent and the window. The short pump lets messages already queued run while
        // the manager still exists; the manager goes last, before the base class finishes.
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

        // Replaces the current form with a new one on the same property tree, manager and alerts.
        // References returned by an earlier call dangle afterwards.
        SaveMenu& makeMenu()
        {
            // Destroys the old form before the new one is built. Assigning the new pointer alone
            // would construct the second form while the first still lived, and both would work on
            // the same guiProperties.
            menu.reset();
            menu = std::make_unique<SaveMenu> (guiProperties, *manager, alerts);
            menu->GUI_Base::lookAndFeel = &lf;
            menu->setLookAndFeel (&lf);
            menu->propagateLookAndFeel (*menu);
            menu->setBounds (0, 0, 1000, 500);
            window.addAndMakeVisible (*menu);
            return *menu;
        }

        // Returns the path of the first entry with this name, or an empty string if there is none,
        // so callers can also use it to ask whether a patch is in the library.
        juce::String pathOf (const juce::String& name) const
        {
            for (const auto& entry : manager->library->getLibrary())
                if (entry["name"].toString() == name)
                    return entry["path"].toString();
            return {};
        }

        // Gives -1 when the text has no row, since ValueTree::indexOf returns that for a tree that
        // is not a child. A result of 1 or more therefore means the tag was found below "NO TAG".
        int rowOf (SaveMenu_List& list, const juce::String& text) { return list.listTree.indexOf (list.findRow (text)); }

        // Joins the ticked texts in row order, not in the order they were ticked, so an expected
        // string has to list its tags as the list shows them.
        juce::String ticked (SaveMenu_List& list)
        {
            juce::StringArray texts;
            for (const auto& row : list.listTree)
                if ((bool) row["selected"])
                    texts.add (row["ListData"].toString());
            return texts.joinIntoString (",");
        }

        // Joins the ten numbered inputs, such as types0 to types9, with empty slots kept. Ten
        // empty slots give nine commas, and two tags in front give "Lead,T5" followed by eight
        // more. It reads through the menu pointer, so a form must be open.
        juce::String packed (const char* base)
        {
            juce::StringArray texts;
            for (int j = 0; j < 10; ++j)
                texts.add (menu->saveInputs[juce::Identifier (juce::String (base) + juce::String (j))].toString());
            return texts.joinIntoString (",");
        }

        // Members are destroyed in reverse order, so this has to stand before the reference into
        // it, and the manager, alerts and window before the menu that uses them.
        tvxtest::gui::OneParameterTree withParameters;
        juce::AudioProcessorValueTreeState& parameters = withParameters.parameters;
        LookAndFeel lf;
        std::unique_ptr<PatchManager> manager;
        varnek::gui::AlertManager alerts;
        // Holds what outlives a form. A test that wants a form without remembered ticks or inputs
        // puts a fresh tree here before calling makeMenu.
        std::shared_ptr<juce::ValueTree> guiProperties = std::make_shared<juce::ValueTree> ("GUIProperties");
        Window window;
        std::unique_ptr<SaveMenu> menu;
        tvxtest::gui::Mouse mouse;
    };
}

TEST_F (SaveMenuTest, TagListsKeepNoTagFirstAndAtMostTenTicks)
{
    auto& m = makeMenu();
    auto& types = m.typeList;

    for (auto* list : { &m.collectionList, &m.categoryList, &m.typeList, &m.timbreList })
        EXPECT_EQ (list->listTree.getChild (0)["ListData"].toString(), "NO TAG");

    // Case matters; one value in two entries' different positions is one row.
    EXPECT_GE (rowOf (types, "Bass"), 1);
    // Being found at row 1 or later shows both that the tag exists and that it is not the "NO TAG"
    // row.
    EXPECT_GE (rowOf (types, "bass"), 1);
    EXPECT_NE (rowOf (types, "Bass"), rowOf (types, "bass"));
    int bassRows = 0;
    for (const auto& row : types.listTree)
        bassRows += row["ListData"].toString() == "Bass" ? 1 : 0;
    EXPECT_EQ (bassRows, 1);

    // A tag clears "NO TAG"; an eleventh tick is undone.
    types.tickRow (0, true);
    EXPECT_EQ (ticked (types), "NO TAG");
    // Nine T tags and "Lead" make ten ticks, so "Bass" at the end is the eleventh. Passing false
    // as the last argument of selectRow keeps the earlier ticks, which lets them add up.
    for (const auto* t : { "T1", "T2", "T3", "T5", "T6", "T7", "T8", "T9", "T10", "Lead", "Bass" })
        types.selectRow (rowOf (types, t), false, false);
    EXPECT_EQ (types.getNumSelectedRows(), 10);
    EXPECT_FALSE (types.isRowSelected (0));
    EXPECT_FALSE (types.isRowSelected (rowOf (types, "Bass"))) << "the eleventh tick is undone";

    // "NO TAG" clears the rest; unticking the last tag ticks "NO TAG".
    types.selectRow (0, false, false);
    EXPECT_EQ (ticked (types), "NO TAG");
    // Here the last argument is true, so the tick on "NO TAG" gives way to "Lead" and one tag is
    // left to untick next.
    types.selectRow (rowOf (types, "Lead"), false, true);
    EXPECT_EQ (ticked (types), "Lead");
    types.deselectRow (rowOf (types, "Lead"));
    EXPECT_EQ (ticked (types), "NO TAG");

    // A refill ticks again what still exists, in both kinds of list.
    types.selectRow (rowOf (types, "Lead"), false, true);
    // Gives the category list a tick too, so that the refill is checked on a single-choice list as
    // well as on one that holds many ticks.
    m.categoryList.tickRow (rowOf (m.categoryList, "Keys"), true);
    m.refreshTagLists();
    EXPECT_EQ (ticked (types), "Lead");
    EXPECT_EQ (ticked (m.categoryList), "Keys");
    EXPECT_EQ (types.listTree.getChild (0)["ListData"].toString(), "NO TAG");
}

// The form's ticks outlive the editor by name: tags added to or removed from the
// library before the next editor opens tick neither another tag nor a gone one. An
// earlier version kept row numbers; such a state is read through the names the
// form's inputs hold, so the rows that moved are not ticked.
TEST_F (SaveMenuTest, TickedTagsSurviveALibraryChangeBetweenTwoFormsByName)
{
    struct Case
    {
        const char* what;
        const char* list;     // "types" or "category"
        const char* ticked;   // before the change
        const char* added;    // a patch's tag that sorts before the ticked ones
        const char* removed;  // a patch whose tags go
        bool rowNumbers;      // the state as an earlier version kept it
        const char* expected;
    };
    // Each change is picked for the rows it moves. Removing "One" takes away "Lead", which no
    // other patch has, while "Bass" stays through "Three"; "Noise" and "T1" then each move up one
    // row. Removing "Crew Patch" takes away "Fx", which moves "Pads" up, or "Noise", which is
    // itself ticked in some cases.
    const Case cases[] = {
        { "a tag inserted before the ticks", "types", "Lead,Noise", "Arp", nullptr, false, "Lead,Noise" },
        { "a ticked tag removed", "types", "Lead,Noise", nullptr, "Crew Patch", false, "Lead" },
        { "the only ticked tag removed", "types", "Noise", nullptr, "Crew Patch", false, "NO TAG" },
        { "a tag removed before the tick", "category", "Pads", nullptr, "Crew Patch", false, "Pads" },
        { "row numbers, a tag inserted before", "types", "Lead,Noise", "Arp", nullptr, true, "Lead,Noise" },
        { "row numbers, a tag removed before", "types", "Noise,T1", nullptr, "One", true, "Noise,T1" },
        { "row numbers, a ticked tag removed", "types", "Lead,Noise", nullptr, "Crew Patch", true, "Lead" },
        { "row numbers of NO TAG", "types", "NO TAG", "Arp", nullptr, true, "NO TAG" },
        { "row numbers, a category inserted before", "category", "Keys", "Bells", nullptr, true, "Keys" },
    };

    // Numbers the added patches across all cases, so that each gets its own name and pathOf cannot
    // find one from an earlier case.
    int added = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const bool types = juce::String (c.list) == "types";
        // Picks the list from whichever form is passed in, because the case opens two forms and a
        // list reference dies with its form.
        auto listOf = [types] (SaveMenu& form) -> SaveMenu_List& { return types ? form.typeList : form.categoryList; };
        const auto key = types ? "typEditLBState" : "catEditLBState";
        // Starts the case with no remembered ticks or inputs. The library, by contrast, is shared
        // by all cases and has to be restored at the end of each.
        guiProperties = std::make_shared<juce::ValueTree> ("GUIProperties");

        auto& list = listOf (makeMenu());
        list.clearTicks();
        // Types are ticked with false so that the second tick joins the first, as "Lead,Noise"
        // needs; a category is ticked with true, as a single choice.
        for (const auto& tag : juce::StringArray::fromTokens (c.ticked, ",", {}))
            list.tickRow (rowOf (list, tag), ! types);
        ASSERT_EQ (ticked (list), c.ticked);
        // A copy taken while the form is open, to be compared with the second form's rows after
        // the library has changed.
        const auto rows = list.getTickedRows();
        menu.reset();

        // Overwrites the stored names with row numbers once the first form is gone. The inputs
        // that form left in the same tree are not touched, so the names are still there to read
        // the ticks from.
        if (c.rowNumbers)
        {
            juce::Array<juce::var> numbers;
            for (auto r : rows)
                numbers.add (r);
            guiProperties->setProperty (key, numbers, nullptr);
        }

        // The path is looked up before the removal, because pathOf searches the library and would
        // give an empty string afterwards. It is kept to add the patch again at the end of the
        // case.
        juce::StringArray removedPaths;
        if (c.removed != nullptr)
        {
            removedPaths.add (pathOf (c.removed));
            ASSERT_TRUE (manager->library->removePatch (removedPaths[0], true, false));
        }
        if (c.added != nullptr)
        {
            // The new patch carries a single tag in the list under test. A type is written with
            // its trailing comma, as in the fixture patches, and a category without one.
            const auto name = "Added " + juce::String (++added);
            const auto file = tvxtest::gui::writeLibraryPatch (name, "Alpha", false, { { types ? "types" : "category",
                                                                                       types ? juce::String (c.added) + "," : juce::String (c.added) } });
            manager->library->addPatchFile (file.getFullPathName());
            ASSERT_TRUE (pathOf (name).isNotEmpty());
        }

        auto& again = listOf (makeMenu());
        EXPECT_EQ (ticked (again), c.expected);
        // Guards the case itself: if the rows had stayed where they were, stored numbers would
        // have given the right ticks by luck. "NO TAG" is left out because it keeps row 0 whatever
        // the library holds.
        if (c.rowNumbers && juce::String (c.expected) != "NO TAG")
            EXPECT_NE (again.getTickedRows(), rows) << "the case moves no row";
        // Commas are dropped on both sides so the empty slots do not matter: "Lead,Noise" followed
        // by eight commas and the expected "Lead,Noise" both become "LeadNoise". "NO TAG" stands
        // for no input and becomes an empty string.
        if (types)
            EXPECT_EQ (packed ("types").removeCharacters (","), juce::String (c.expected).replace ("NO TAG", "").removeCharacters (","));
        else
            EXPECT_EQ (menu->saveInputs["category"].toString(), juce::String (c.expected).replace ("NO TAG", ""));
        // Opening the second form must leave names under the key, even where numbers were put
        // there. If the property is not an array the lambda returns an empty list, which matches
        // none of the expectations.
        EXPECT_EQ (juce::StringArray::fromTokens (c.expected, ",", {}),
                   [&]
                   {
                       juce::StringArray names;
                       if (const auto* stored = (*guiProperties)[key].getArray())
                           for (const auto& v : *stored)
                               names.add (v.toString());
                       return names;
                   }()) << "the ticks are kept by name";
        // The form is closed first, so that no open form sees the library being put back.
        menu.reset();

        // Put the library back for the next case.
        for (const auto& path : removedPaths)
            manager->library->addPatchFile (path);
        if (c.added != nullptr)
            manager->library->removePatch (pathOf ("Added " + juce::String (added)), true, false);
    }
}

// Follows values from the lists and fields into saveInputs, and from there into the next form.
TEST_F (SaveMenuTest, TagsAndFieldsBecomeTheSaveInputs)
{
    auto& m = makeMenu();

    // "NO TAG" means different things by list: for a collection it saves as "User", for a
    // category, further down, as an empty string.
    m.collectionList.tickRow (0, true);
    EXPECT_EQ (m.saveInputs["collection"].toString(), "User");
    m.collectionList.tickRow (rowOf (m.collectionList, "Beta"), true);
    EXPECT_EQ (m.saveInputs["collection"].toString(), "Beta");
    m.categoryList.tickRow (rowOf (m.categoryList, "Keys"), true);
    m.categoryList.tickRow (0, true);
    EXPECT_EQ (m.saveInputs["category"].toString(), "");

    auto& types = m.typeList;
    // Ticked out of order on purpose, so that packing by tick order would give "T5,Lead,T1" and
    // fail.
    for (const auto* t : { "T5", "Lead", "T1" })
        types.selectRow (rowOf (types, t), false, false);
    // Builds the expected packing from the list itself and pads it to ten entries, the number of
    // slots packed reads.
    const auto listOrder = [&]
    {
        juce::StringArray texts;
        for (const auto& row : types.listTree)
            if ((bool) row["selected"])
                texts.add (row["ListData"].toString());
        while (texts.size() < 10)
            texts.add ({});
        return texts.joinIntoString (",");
    };
    EXPECT_EQ (packed ("types"), listOrder()) << "packed in list order from types0";
    EXPECT_TRUE (packed ("types").startsWith ("Lead,T1,T5"));
    // Unticking the middle tag must close the gap: "T5" moves from the third slot to the second
    // instead of leaving an empty one between.
    types.deselectRow (rowOf (types, "T1"));
    EXPECT_TRUE (packed ("types").startsWith ("Lead,T5,,")) << packed ("types");
    types.selectRow (0, false, false);
    EXPECT_EQ (packed ("types"), ",,,,,,,,,");

    // The name loses its folder separators in the inputs only; a paste keeps 30.
    m.nameField.setText ("My/Patch", true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return m.saveInputs["name"].toString() == "MyPatch"; }));
    EXPECT_EQ (m.nameField.getText(), "My/Patch");
    // Emptied first so the whole limit is open to the insert. insertTextAtCaret is the route a
    // paste takes in a TextEditor and applies the input filter; of 40 characters 30 remain, in the
    // field as well as in the inputs.
    m.authorField.setText ({}, true);
    m.authorField.insertTextAtCaret (juce::String::repeatedString ("x", 40));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return m.saveInputs["author"].toString().length() == 30; }));
    EXPECT_EQ (m.authorField.getText().length(), 30);

    // The inputs outlive the menu.
    m.notesField.setText ("Soft and slow", true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return m.saveInputs["notes"].toString() == "Soft and slow"; }));
    menu.reset();
    // The inputs live in the "IVT_State" child of the shared tree, so the name can be read there
    // with no form open, and without its slash.
    EXPECT_EQ (guiProperties->getChildWithName ("IVT_State")["name"].toString(), "MyPatch");
    auto& again = makeMenu();
    EXPECT_EQ (again.notesField.getText(), "Soft and slow");
    EXPECT_EQ (again.saveInputs["collection"].toString(), "Beta");
    EXPECT_EQ (ticked (again.collectionList), "Beta");
}

// Enters tags through the add rows by mouse and by keyboard, which is why the window has to be on
// the desktop.
TEST_F (SaveMenuTest, NewTagsAreCheckedAddedOnceAndTicked)
{
    auto& m = makeMenu();
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (window));
    auto& row = m.addRows[1];   // categories
    EXPECT_FALSE (row.addButton.isEnabled());

    // A tag can be refused with an alert, refused without one, or added.
    struct Case { const char* text; bool alert; bool added; };
    // A comma is refused because it separates tags, and blanks alone are no tag; both raise the
    // alert. "Pads" is already in the list and adds nothing, without an alert. " Pads" is a new
    // tag because the leading space counts.
    const Case cases[] = {
        { "Pad,Lead", true, false },
        { "   ", true, false },
        { "Pads", false, false },
        { " Pads", false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("'") + c.text + "'");
        const int rows = m.categoryList.listTree.getNumChildren();
        row.box.setText (c.text, true);
        // The button is enabled through the message loop after the text changes, so a click sent
        // at once could land on a disabled button.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return row.addButton.isEnabled(); }));
        mouse.click (row.addButton);

        EXPECT_EQ (alerts.getNumAlerts(), c.alert ? 1 : 0);
        if (c.alert)
        {
            // The alert is closed before the next case, which counts alerts from zero again.
            auto* alert = dynamic_cast<varnek::gui::AlertWithButtons*> (alerts.getTopAlert());
            ASSERT_NE (alert, nullptr);
            EXPECT_EQ (alert->getTitle(), "WARNING");
            EXPECT_EQ (alert->getMessage(), SaveMenu::invalidTagMessage);
            ASSERT_EQ (alert->getNumButtons(), 1);
            EXPECT_EQ (alert->getButton (0)->getName(), "Close");
            mouse.click (*alert->getButton (0));
            ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 0; }));
        }
        EXPECT_EQ (m.categoryList.listTree.getNumChildren(), rows + (c.added ? 1 : 0));
        EXPECT_EQ (row.box.getText(), c.added ? "" : c.text) << "a refused tag keeps its text";
        if (c.added)
        {
            // A category is a single choice, so the new tag must be the one tick and replace what
            // was ticked before.
            EXPECT_EQ (ticked (m.categoryList), c.text);
        }
    }

    // Return in the box clicks the add button.
    auto& typeRow = m.addRows[2];
    typeRow.box.setText ("Glass", true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return typeRow.addButton.isEnabled(); }));
    // The key press goes to the window's peer, which hands it to the focused component. The box
    // must therefore really have the focus before Return is sent.
    ASSERT_TRUE (tvxtest::gui::focusWindowOf (window));
    typeRow.box.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return typeRow.box.hasKeyboardFocus (false); }));
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return m.typeList.findRow ("Glass").isValid(); }));
    // A substring check, which leaves open whether other types are ticked beside the new one.
    EXPECT_TRUE (ticked (m.typeList).contains ("Glass"));
}

TEST_F (SaveMenuTest, AutoFillOffersUserValuesAndTabFollowsTheFormOrder)
{
    auto& m = makeMenu();
    ASSERT_TRUE (tvxtest::gui::showOnDesktop (window));
    m.showAutoFill (m.autoFills[0], m.authorField, "author");
    // The user patches' authors, each once, in the order the library first holds
    // them; the factory patch's author is not offered.
    juce::StringArray firstSeen;
    // Computes the expected authors from the library instead of fixing their order.
    // addIfNotAlreadyThere compares case by default, so "Studio A" and "studio a" count as two.
    for (const auto& entry : manager->library->getLibrary())
        if (entry["author"].toString() != "Crew")
            firstSeen.addIfNotAlreadyThere (entry["author"].toString());
    ASSERT_EQ (firstSeen.size(), 2);
    EXPECT_EQ (m.autoFills[0].values.joinIntoString ("|"), firstSeen.joinIntoString ("|"));
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesFor (20);

    // Tab goes from one add box to the next past the button between them, and from the last add
    // box to the name. The last macro field leads to itself, so Tab does not wrap round. Going
    // back from the name stops at the last add button, so the two directions are not mirror
    // images.
    auto traverser = m.createKeyboardFocusTraverser();
    EXPECT_EQ (traverser->getNextComponent (&m.addRows[3].box), &m.nameField);
    EXPECT_EQ (traverser->getNextComponent (&m.addRows[0].box), &m.addRows[1].box);
    EXPECT_EQ (traverser->getNextComponent (&m.macro4Field), &m.macro4Field);
    EXPECT_EQ (traverser->getPreviousComponent (&m.nameField), &m.addRows[3].addButton);
}

TEST_F (SaveMenuTest, ChoosingAPatchFillsTheFormAndInitClearsIt)
{
    auto& m = makeMenu();
    m.resetTagsOnSelection = true;

    // "Three" has ten types, so this one selection also shows that a full set is ticked without
    // the limit undoing any.
    manager->library->setSelectedPatch (pathOf ("Three"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return m.saveInputs["name"].toString() == "Three"; }));
    EXPECT_EQ (m.nameField.getText(), "Three");
    EXPECT_EQ (m.authorField.getText(), "Studio A");
    EXPECT_EQ (ticked (m.collectionList), "Alpha");
    EXPECT_EQ (ticked (m.categoryList), "Pads");
    EXPECT_EQ (m.typeList.getNumSelectedRows(), 10);
    EXPECT_EQ (m.saveInputs["path"].toString(), pathOf ("Three"));

    // Init is stored with the collection "Factory" and the author "Crew", yet neither may appear.
    // Choosing it empties the form instead of copying the entry.
    manager->library->setSelectedPatch (pathOf ("Init"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return m.saveInputs["name"].toString().isEmpty(); }));
    EXPECT_EQ (m.nameField.getText(), "");
    EXPECT_EQ (m.authorField.getText(), "");
    EXPECT_EQ (ticked (m.collectionList), "NO TAG");
    EXPECT_EQ (ticked (m.typeList), "NO TAG");
    EXPECT_EQ (packed ("types"), ",,,,,,,,,");
}

TEST_F (SaveMenuTest, LaysOutColumnsRowsAndTheRightColumn)
{
    auto& m = makeMenu();
    // At 1000 by 500 the four tag columns take 185 each, 740 in all, and the right column has the
    // other 260, split into two cells of 130. Fields sit 2 inside their cell on each side: the
    // name cell at 740, 100 of 130 by 50 gives a field at 742, 102 of 126 by 46.
    const std::pair<juce::Component*, juce::Rectangle<int>> cases[] = {
        { &m.collectionHeader, { 0, 0, 185, 50 } },  { &m.timbreHeader, { 555, 0, 185, 50 } },
        { &m.collectionList, { 0, 50, 185, 400 } },  { &m.addRows[0].box, { 2, 449, 181, 46 } },
        { &m.metadataHeader, { 740, 0, 260, 50 } },  { &m.nameHeader, { 740, 50, 130, 50 } },
        { &m.authorHeader, { 870, 50, 130, 50 } },   { &m.nameField, { 742, 102, 126, 46 } },
        { &m.notesHeader, { 740, 150, 260, 50 } },   { &m.notesField, { 742, 202, 256, 96 } },
        { &m.macro4Field, { 872, 452, 126, 46 } },
    };
    for (const auto& [c, expected] : cases)
        EXPECT_EQ (c->getBounds(), expected);
}

TEST_F (SaveMenuTest, OnlyAnExistingFolderBecomesTheSaveFolder)
{
    auto& m = makeMenu();
    const auto before = m.saveDirectory;
    juce::StringArray chosen;
    m.onDirectoryChosen = [&] (juce::String path) { chosen.add (path); };

    // An empty File is what a cancelled JUCE chooser returns. It, a path that does not exist and a
    // plain file must all leave the folder alone and not call onDirectoryChosen; one pair of
    // checks after the three calls covers them.
    m.applyChosenDirectory ({});
    m.applyChosenDirectory (root.getChildFile ("missing"));
    auto file = root.getChildFile ("a file.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));
    m.applyChosenDirectory (file);
    EXPECT_EQ (m.saveDirectory, before);
    EXPECT_TRUE (chosen.isEmpty());

    const auto folder = root.getChildFile ("Chosen");
    ASSERT_TRUE (folder.createDirectory());
    m.applyChosenDirectory (folder);
    EXPECT_EQ (m.saveDirectory, folder);
    EXPECT_EQ (chosen.joinIntoString ("|"), folder.getFullPathName());
    // The choice is also written to the browser properties, as a full path.
    EXPECT_EQ (manager->getBrowserProperties()->getChildWithName ("LastDirectorySaved")["state"].toString(),
               folder.getFullPathName());
}

namespace
{
    // The first showing desktop window of that kind, waited for.
    template <typename Window>
    Window* awaitDesktopWindow()
    {
        // Stays null if the wait runs out, so callers must check the result before using it.
        Window* found = nullptr;
        pumpMessagesUntil ([&]
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents() && found == nullptr; ++i)
                if (auto* w = dynamic_cast<Window*> (desktop.getComponent (i)); w != nullptr && w->isShowing())
                    found = w;
            return found != nullptr;
        });
        return found;
    }

    // Searches depth first for an exact label and returns null if no button matches. The button
    // may sit at any depth below the parent.
    juce::TextButton* buttonWithText (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == text)
                return b;
            if (auto* inner = buttonWithText (*child, text))
                return inner;
        }
        return nullptr;
    }
}

// On a fresh machine the folder to save into may not exist yet: the save folder's
// chooser makes it ("New Folder"), and the folder made there is the one chosen.
TEST_F (SaveMenuTest, TheFolderChooserMakesTheFolderToSaveInto)
{
    // A native dialogue is not built from JUCE components, so its buttons could not be found or
    // clicked from here.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own folder dialogue is used on this machine";

    // The home folder is redirected for the length of the test, so that the new folder is made
    // below the test's root. "Desktop" is where the chooser is expected to make it, and it must
    // exist beforehand.
    const auto home = root.getChildFile ("home");
    const auto desktop = home.getChildFile ("Desktop");
    ASSERT_TRUE (desktop.createDirectory());
    const tvxtest::ScopedHome scopedHome (home);

    auto& m = makeMenu();
    m.chooseDirectory();
    auto* dialogue = awaitDesktopWindow<juce::FileChooserDialogBox>();
    ASSERT_NE (dialogue, nullptr);
    auto* newFolder = buttonWithText (*dialogue, "New Folder");
    ASSERT_NE (newFolder, nullptr);
    EXPECT_TRUE (newFolder->isVisible());
    tvxtest::gui::saveDesktopSnapshots ("save-folder-chooser");

    // triggerClick is delivered through the message loop, so the name prompt is waited for and not
    // read straight away.
    newFolder->triggerClick();
    auto* ask = awaitDesktopWindow<juce::AlertWindow>();
    ASSERT_NE (ask, nullptr);
    ASSERT_NE (ask->getTextEditor ("Folder Name"), nullptr);
    ask->getTextEditor ("Folder Name")->setText ("My Patches");
    auto* create = buttonWithText (*ask, "Create Folder");
    ASSERT_NE (create, nullptr);
    create->triggerClick();
    const auto made = desktop.getChildFile ("My Patches");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return made.isDirectory(); }));

    // Climbs from the button towards the dialogue window and looks among each ancestor's children,
    // stopping at the first level that holds a file browser.
    juce::FileBrowserComponent* browser = nullptr;
    for (auto* c = static_cast<juce::Component*> (newFolder); c != nullptr && browser == nullptr; c = c->getParentComponent())
        for (auto* sibling : c->getChildren())
            if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (sibling))
                browser = b;
    ASSERT_NE (browser, nullptr);
    // Names the new folder as the choice; without this "Choose" would have no reason to return it
    // instead of the folder being shown.
    browser->setFileName ("My Patches");
    auto* choose = buttonWithText (*dialogue, "Choose");
    ASSERT_NE (choose, nullptr);
    choose->triggerClick();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return m.saveDirectory == made; }));
    EXPECT_EQ (manager->getBrowserProperties()->getChildWithName ("LastDirectorySaved")["state"].toString(),
               made.getFullPathName());
}

TEST_F (SaveMenuTest, Snapshot)
{
    auto& m = makeMenu();
    manager->library->setSelectedPatch (pathOf ("One"));
    // The selection fills the form through the message loop. Waiting here keeps that fill from
    // arriving after the notes and macro label below and replacing them.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return m.nameField.getText() == "One"; }));
    m.notesField.setText ("A warm pad for slow chords.", true);
    m.macro1Field.setText ("Cutoff", true);
    pumpMessagesFor (30);
    // The size the browser gives it on a large editor.
    window.setSize (2000, 600);
    m.setBounds (0, 0, 2000, 600);
    tvxtest::gui::saveSnapshot (m, "save-menu-filled");
}

// At every font scale the settings offer, and at the size the browser gives the form
// in the editor, no field's text, placeholder and counter meet one another or the
// add buttons, placeholders fit, and a text wider than its box is marked.
TEST_F (SaveMenuTest, FieldsKeepTextPlaceholderCounterAndButtonsApartAtEveryFontScale)
{
    const auto notes = juce::String::repeatedString ("A slow pad for long chords. ", 9).trimEnd();
    // Counts whole steps and derives the scale, 1.0 to 1.5, so that rounding does not build up and
    // the first and last step can be compared exactly.
    for (int step = 0; step <= 5; ++step)
    {
        const float scale = 1.0f + 0.1f * (float) step;
        SCOPED_TRACE ("font scale " + juce::String (scale));
        // Set before the form is made, so that the new form is built and laid out at this scale.
        lf.fontScale = scale;
        auto& m = makeMenu();
        window.setSize (2474, 702);
        m.setBounds (0, 0, 2474, 702);
        m.nameField.setText ("Warm Analog Pad No 2", true);   // 20 characters
        m.authorField.setText ("Studio A", true);
        m.notesField.setText (notes, true);
        m.macro1Field.setText ("Filter Cutoff 1", true);      // 15, the most a label takes
        // The macro label is the last field edited and its change is queued last, so once it has
        // reached the inputs the earlier edits have been handled too.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return m.saveInputs["macro_label1"].toString() == "Filter Cutoff 1"; }));

        // A field with its own add button, or with null where there is none.
        struct Box { TextBar* bar; juce::Component* button; };
        std::vector<Box> boxes;
        for (auto* f : { &m.nameField, &m.authorField, &m.notesField, &m.macro1Field, &m.macro2Field, &m.macro3Field, &m.macro4Field })
            boxes.push_back ({ f, nullptr });
        for (auto& row : m.addRows)
            boxes.push_back ({ &row.box, &row.addButton });

        for (const auto& [bar, button] : boxes)
        {
            SCOPED_TRACE (bar->placeholder + " '" + bar->getText() + "'");
            const auto counter = bar->getCounterArea(), text = bar->getTextArea(), hint = bar->getPlaceholderArea();
            EXPECT_FALSE (counter.isEmpty());
            EXPECT_TRUE (bar->getLocalBounds().contains (counter));
            EXPECT_FALSE (bar->getLineArea().intersects (counter));
            EXPECT_TRUE (text.contains (bar->getLineArea()));
            EXPECT_FALSE (hint.intersects (counter));
            EXPECT_TRUE (text.contains (hint));
            EXPECT_LE (bar->getPlaceholderFont().getStringWidthFloat (bar->placeholder), (float) hint.getWidth());
            // What the counter says fits its place.
            EXPECT_LE (bar->getCounterFont().getStringWidthFloat (bar->getCounterText()), (float) counter.getWidth());
            if (button != nullptr)
            {
                // Button bounds are relative to the parent, while the text and counter areas are
                // relative to the bar. Subtracting the bar's position brings them together, which
                // holds as long as both have the same parent.
                const auto b = button->getBounds() - bar->getPosition();
                EXPECT_FALSE (b.intersects (text));
                EXPECT_FALSE (b.intersects (counter));
            }
            if (bar != &m.notesField)
            {
                // One line, as high as the box shows; what does not fit is marked.
                EXPECT_LE (bar->getTextHeight(), text.getHeight()) << "wraps";
                // How far the text exceeds the room left after the indent and 2 pixels of margin.
                // With an area 100 wide and an indent of 4 the room is 94, so a text of 100 has an
                // overhang of 6 and one of 90 has -4.
                const float overhang = bar->getFont().getStringWidthFloat (bar->getText()) - (float) (text.getWidth() - bar->getLeftIndent() - 2);
                // A name or an author shrinks, or takes a second line, rather than
                // be cut.
                if (bar == &m.nameField || bar == &m.authorField)
                    EXPECT_FALSE (bar->isTextCut());
                else if (std::abs (overhang) > 4.0f)
                {
                    // Overhangs within 4 pixels either way are not judged, since this measurement
                    // need not agree with the editor's to the pixel. Outside that band the mark
                    // must match the sign, and a cut text must be readable in full from the
                    // tooltip.
                    EXPECT_EQ (bar->isTextCut(), overhang > 0.0f);
                    EXPECT_EQ (bar->getTooltip(), bar->isTextCut() ? bar->getText() : juce::String());
                }
            }
        }

        // At the plain font size a one-line box's counter sits below the line, which
        // keeps the box's whole width: more of a long name shows before its "...".
        if (step == 0)
            for (auto* f : { &m.nameField, &m.authorField, &m.macro1Field })
            {
                EXPECT_FALSE (f->isCounterBesideText()) << f->placeholder;
                EXPECT_GE (f->getTextArea().getWidth(), f->getWidth() - 5) << f->placeholder;
            }

        // Pictures are saved for the two end scales, named 100 and 150. Rounding keeps an inexact
        // float from ending up in the name.
        if (step == 0 || step == 5)
            tvxtest::gui::saveSnapshot (m, "save-menu-fields-" + juce::String (juce::roundToInt (scale * 100.0f)));
    }
}

// A name is seen whole before it is saved: up to its 30-character limit, in the
// widest letters, at every font scale, its lines hold it all (drawn smaller where
// needed, never below a legible size, then on two lines), clear of the counter,
// with nothing cut.
TEST_F (SaveMenuTest, TheNameFieldShowsAWholeNameUpToItsLimitAtEveryFontScale)
{
    // The rows of W are the widest case and have no space to break at, while the 30-character
    // phrase can wrap between words. "Pad" is the short name that must not shrink.
    const juce::String names[] = { "Warm Analog Pad Nine", juce::String::repeatedString ("W", 20),
                                   juce::String::repeatedString ("W", 30), "Wide Warm Analog Brass Pad Mk2", "Pad" };
    for (int step = 0; step <= 5; ++step)
    {
        const float scale = 1.0f + 0.1f * (float) step;
        lf.fontScale = scale;
        auto& m = makeMenu();
        window.setSize (2474, 702);
        m.setBounds (0, 0, 2474, 702);
        for (const auto& name : names)
        {
            SCOPED_TRACE ("font scale " + juce::String (scale) + ", '" + name + "'");
            ASSERT_LE (name.length(), m.nameField.maxLength);
            m.nameField.setText (name, true);
            // Neighbouring names differ, so this cannot pass on the value left by the one before.
            ASSERT_TRUE (pumpMessagesUntil ([&] { return m.saveInputs["name"].toString() == name; }));

            auto& bar = m.nameField;
            const auto counter = bar.getCounterArea(), line = bar.getLineArea();
            EXPECT_EQ (bar.getCounterText(), juce::String (name.length()) + "/30");
            EXPECT_FALSE (line.intersects (counter));
            EXPECT_FALSE (bar.isTextCut());
            EXPECT_TRUE (bar.getTooltip().isEmpty());
            // Where the editor itself puts the characters: all on the lines, none on
            // the counter.
            const auto drawn = bar.getTextBounds ({ 0, name.length() }).getBounds();
            EXPECT_TRUE (line.contains (drawn)) << drawn.toString() << " in " << line.toString();
            EXPECT_FALSE (drawn.intersects (counter));
            // Legible: at least 0.6 of the plain size, and a short name keeps the
            // size of the font scale chosen.
            EXPECT_GE (bar.getFont().getHeight(), 0.6f * lf.getTextHeight() - 0.01f);
            if (name == "Pad")
                EXPECT_FLOAT_EQ (bar.getFont().getHeight(), lf.getTextFont().getHeight());
        }
        // The loop ends on "Pad", so a length of 30 can only come from this edit, and the picture
        // shows the widest name.
        m.nameField.setText (juce::String::repeatedString ("W", 30), true);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return m.saveInputs["name"].toString().length() == 30; }));
        if (step == 0 || step == 5)
            tvxtest::gui::saveSnapshot (m, "save-menu-long-name-" + juce::String (juce::roundToInt (scale * 100.0f)));
    }
}
