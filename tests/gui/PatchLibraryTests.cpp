/*
 * Drives a patch browser panel through its real widgets and checks what the user would see:
 * layout, filtering, sorting, searching, scroll position, program change slots, refreshing and
 * note audition. Each test gets a fresh data folder filled with small known patches, a manager
 * that reads them, and a host component that can go on the desktop. Tests build the panel through
 * the fixture, act on it by clicks, drops or direct property writes, then compare list rows and
 * stored properties with literal values. The manager's browser properties and the GUI property
 * tree outlive a panel, so building a second panel within one test shows what was remembered. Much
 * of the work finishes on the message loop, so tests pump messages until a condition holds before
 * they check results.
 */
#include "BrowserTestHost.h"
#include "GuiTestSupport.h"
#include "StandInProcessor.h"

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Library/PatchManager.h"
#include "VK_Shared_Lib/PatchBrowser/BottomBar.h"
#include "VK_Shared_Lib/PatchBrowser/PatchLibrary.h"

#include <gtest/gtest.h>

using namespace varnek::lyx;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // JUCE looks up the parent chain for a DragAndDropContainer when a component starts a drag.
    // With the panel as its child, this host receives those drags, and a test can ask it whether
    // one is active.
    struct Host : juce::Component, juce::DragAndDropContainer
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2b2b)); }
    };

    // Types and timbres are comma-separated lists that end in a comma, so "Bass,Lead," means two
    // types.
    struct PatchSpec { juce::String name, collection, category, types, timbres; };

    // Collections A..E; E's patch carries five types; "Many" fills a long patch list.
    std::vector<PatchSpec> fixturePatches()
    {
        // The tests rely on these exact rows. "Pad 2" and "Pad 10" tell number-aware sorting from
        // plain text sorting, and "Drone" has the type Pad without "pad" in its name. Changing an
        // entry shifts row numbers and counts used further down.
        std::vector<PatchSpec> specs = {
            { "Pad 2", "A", "Pad", "Bass,Lead,", "Warm," },
            { "Pad 10", "A", "Pad", "Bass,", "Dark," },
            { "Warm Pad", "B", "Keys", "Lead,", "Warm," },
            { "Bass One", "B", "Bass", "Bass,", "Dark," },
            { "Chime", "C", "Keys", "Bell,", "Bright," },
            { "Drone", "D", "Fx", "Pad,", "Dark," },
            { "Every", "E", "Fx", "T1,T2,T3,T4,T5,", "Wide," },
        };
        // Padding to two digits gives "Many 00" to "Many 39", so text order and number order
        // agree. With the seven patches above the library holds 47.
        for (int i = 0; i < 40; ++i)
            specs.push_back ({ "Many " + juce::String (i).paddedLeft ('0', 2), "Many", "Seq", "Arp,", "Bright," });
        return specs;
    }

    // Joins the rows in tree order, so a comparison checks the order as well as the content.
    juce::String rowTexts (const juce::ValueTree& rows)
    {
        juce::StringArray texts;
        for (const auto& row : rows)
            texts.add (row["ListData"].toString());
        return texts.joinIntoString (", ");
    }

    // Walks every model row and returns the selected indices in rising order, such as "2 5", or an
    // empty string when nothing is selected.
    juce::String selectedRows (const juce::ListBox& list)
    {
        juce::StringArray rows;
        for (int i = 0; i < list.getModel()->getNumRows(); ++i)
            if (list.isRowSelected (i))
                rows.add (juce::String (i));
        return rows.joinIntoString (" ");
    }

    // Owns everything a panel needs and takes it down in a fixed order. Several helpers use
    // ASSERT, which on failure leaves only the helper itself; the calling test carries on.
    class PatchLibraryPanel : public tvxtest::gui::DataRootTest
    {
    protected:
        void SetUp() override
        {
            DataRootTest::SetUp();

            // The patches must be on disk before the manager is built, because the count check
            // below expects the library to hold them straight after construction.
            for (const auto& p : fixturePatches())
                ASSERT_TRUE (tvxtest::gui::writeLibraryPatch (p.name, p.collection, false,
                                                              { { "category", p.category }, { "types", p.types },
                                                                { "timbres", p.timbres } })
                                 .existsAsFile());

            manager = std::make_unique<PatchManager> (parameters, root.getChildFile ("data.varnek"));
            // Borrowed from the manager, which owns it; the pointer is not valid once the manager
            // is reset.
            library = manager->library.get();
            ASSERT_EQ (library->getLibrary().getNumChildren(), (int) fixturePatches().size());

            host.setSize (2474, 702);
            // Alerts are shown in the host, not in the panel, so they do not depend on which panel
            // currently exists.
            alerts.setParent (&host);
        }

        // The panel goes first because it was built on the manager, the GUI properties and the
        // alerts. Messages still queued get a short time to run while the manager exists, and the
        // manager goes before the base class ends its data folder setup. GoogleTest also calls
        // this after a failed SetUp, when some pointers may still be null, which reset() accepts.
        void TearDown() override
        {
            panel.reset();
            alerts.setParent (nullptr);
            host.removeFromDesktop();
            pumpMessagesFor (20);
            manager.reset();
            DataRootTest::TearDown();
        }

        // Replaces any earlier panel, so references from a previous call are dead afterwards.
        // Manager and GUI properties stay the same, which is how tests check that settings
        // persist.
        PatchLibrary& makePanel (int w = 2474, int h = 702)
        {
            // Destroys the old panel before the new one is built; assignment alone would have both
            // alive at once over the same properties.
            panel.reset();
            panel = std::make_unique<PatchLibrary> (*manager, guiProperties, alerts);
            panel->GUI_Base::lookAndFeel = &lf;
            panel->setLookAndFeel (&lf);
            panel->propagateLookAndFeel (*panel);
            panel->setBounds (0, 0, w, h);
            host.addAndMakeVisible (*panel);
            return *panel;
        }

        // Needed by tests that use row components, real mouse input or scrolling. Tests that only
        // read trees and bounds skip it.
        void show()
        {
            ASSERT_TRUE (tvxtest::gui::showOnDesktop (host));
            pumpMessagesFor (20);
        }

        // Gives null both when no alert is up and when the top one is of another type.
        varnek::gui::AlertWithButtons* topAlert() { return dynamic_cast<varnek::gui::AlertWithButtons*> (alerts.getTopAlert()); }

        // Matches the button by name and returns straight after the click, so the alert is not
        // touched again once its answer has been given. Falling out of the loop means no button
        // matched, and the test fails with the wanted text.
        void answer (const juce::String& buttonText)
        {
            auto* alert = topAlert();
            ASSERT_NE (alert, nullptr);
            for (int i = 0; i < alert->getNumButtons(); ++i)
                if (alert->getButton (i)->getName() == buttonText)
                    return mouse.click (*alert->getButton (i));
            FAIL() << "no button " << buttonText;
        }

        juce::String slotText (int index) const
        {
            return panel->programChangeList.getSlot (index)["assigned_patch"].toString();
        }

        // The stored slots, reached through the manager instead of the panel, so they can be read
        // and written whichever panel is showing.
        juce::ValueTree slots() const { return manager->getBrowserProperties()->getChildWithName ("ProgChangeSlots"); }

        // Returns the path of the first library entry with this name, or an empty string if there
        // is none. Fixture names are unique, so the first match is the only one.
        juce::String pathOf (const juce::String& name) const
        {
            for (const auto& entry : library->getLibrary())
                if (entry["name"].toString() == name)
                    return entry["path"].toString();
            return {};
        }

        // A list box keeps components only for rows in view, so the row is scrolled in before its
        // component is fetched. Components are reused for other rows as the list scrolls or
        // refills, so fetch one just before using it and do not keep it.
        PatchLibrary_Patch_ListRowComponent* patchRow (const juce::String& name)
        {
            auto& list = panel->patchList;
            const int row = list.findRowByPath (pathOf (name));
            list.scrollToEnsureRowIsOnscreen (row);
            return dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (list.getComponentForRowNumber (row));
        }

        ProgramChangeComponent_ListRowComponent* slotRow (int row)
        {
            auto& list = panel->programChangeList;
            list.scrollToEnsureRowIsOnscreen (row);
            return dynamic_cast<ProgramChangeComponent_ListRowComponent*> (list.getComponentForRowNumber (row));
        }

        // Drops a patch row (or, for "ProgramChangeMulti", the marked rows) on a slot row.
        void drop (const juce::String& description, juce::Component* source, int slot)
        {
            auto* target = slotRow (slot);
            ASSERT_NE (target, nullptr);
            ASSERT_NE (source, nullptr);
            target->itemDropped ({ description, source, { 5, 5 } });
        }

        // Writes name and path straight into the stored slot, skipping the drop handler and its
        // overwrite question. The index counts from 0, so 4 means "Slot5".
        void assign (int slot, const juce::String& name)
        {
            auto s = slots().getChild (slot);
            s.setProperty ("assigned_patch", name, nullptr);
            s.setProperty ("path", pathOf (name), nullptr);
        }

        tvxtest::gui::OneParameterTree withParameters;
        // Refers into the member above, which must therefore stay declared first.
        juce::AudioProcessorValueTreeState& parameters = withParameters.parameters;
        // Declared before the panel so that it outlives it; JUCE components must not outlast a
        // look-and-feel they use.
        LookAndFeel lf;
        std::unique_ptr<PatchManager> manager;
        MDL_Manager* library = nullptr;
        varnek::gui::AlertManager alerts;
        std::shared_ptr<juce::ValueTree> guiProperties = std::make_shared<juce::ValueTree> ("GUIProperties");
        Host host;
        std::unique_ptr<PatchLibrary> panel;
        tvxtest::gui::Mouse mouse;
    };
}

TEST_F (PatchLibraryPanel, LaysOutFiveOrSixColumnsAndTheHeaderControls)
{
    struct LayoutCase { bool slots; const char* what; juce::Rectangle<int> expected; };
    auto& p = makePanel();

    // Expected bounds for a panel of 2474 by 702. Without slots, four columns of 457 and a patch
    // column of 643 make 2471; with slots, four of 375, then 560 and 412 make 2472. The few pixels
    // left over come from rounding to whole numbers. Header and list heights, 70 and 632, add up
    // to 702.
    const LayoutCase cases[] = {
        { false, "collection header", { 0, 0, 457, 70 } },
        { false, "category header", { 457, 0, 457, 70 } },
        { false, "types header", { 914, 0, 457, 70 } },
        { false, "timbres header", { 1371, 0, 457, 70 } },
        { false, "patch header", { 1828, 0, 643, 70 } },
        { false, "collection list", { 0, 70, 457, 632 } },
        { false, "patch list", { 1828, 70, 643, 632 } },
        { false, "open collection menu", { 38, 21, 76, 28 } },
        { false, "refresh", { 342, 21, 76, 28 } },
        { false, "types toggle", { 1256, 21, 76, 28 } },
        { false, "timbres toggle", { 1713, 21, 76, 28 } },
        { false, "sort", { 2373, 21, 64, 28 } },
        { true, "collection header", { 0, 0, 375, 70 } },
        { true, "timbres header", { 1125, 0, 375, 70 } },
        { true, "patch header", { 1500, 0, 560, 70 } },
        { true, "program change header", { 2060, 0, 412, 70 } },
        { true, "program change list", { 2060, 70, 412, 632 } },
        { true, "open collection menu", { 31, 21, 63, 28 } },
        { true, "refresh", { 281, 21, 63, 28 } },
        { true, "types toggle", { 1031, 21, 63, 28 } },
        { true, "timbres toggle", { 1406, 21, 63, 28 } },
        { true, "sort", { 1976, 21, 56, 28 } },
        { true, "clear all slots", { 2362, 21, 112, 28 } },
    };

    // Ties the labels of the table to components. The lookup uses at(), which throws for a label
    // missing here, so a typing error cannot pass unnoticed.
    const std::map<juce::String, juce::Component*> parts = {
        { "collection header", &p.collectionHeader }, { "category header", &p.categoryHeader },
        { "types header", &p.typeHeader }, { "timbres header", &p.timbreHeader }, { "patch header", &p.patchHeader },
        { "program change header", &p.programChangeHeader }, { "collection list", &p.collectionList },
        { "patch list", &p.patchList }, { "program change list", &p.programChangeList },
        { "open collection menu", &p.openCollectionMenuButton }, { "refresh", &p.refreshButton },
        { "types toggle", &p.typeAndOrButton }, { "timbres toggle", &p.timbreAndOrButton }, { "sort", &p.sortButton },
        { "clear all slots", &p.clearAllSlotsButton },
    };

    // One panel is switched from five to six columns, so the second pass also checks that showing
    // the slots lays out the existing parts again.
    for (const bool withSlots : { false, true })
    {
        p.setProgramChangeVisible (withSlots);
        EXPECT_EQ (p.clearAllSlotsButton.isVisible(), withSlots);
        EXPECT_EQ (p.programChangeList.isVisible(), withSlots);
        for (const auto& c : cases)
        {
            if (c.slots != withSlots)
                continue;
            EXPECT_EQ (parts.at (c.what)->getBounds(), c.expected) << c.what << (withSlots ? " with slots" : "");
        }
    }
}

TEST_F (PatchLibraryPanel, StoredSelectionsReturnAsTheirListsAllow)
{
    // Stored before the panel exists, because restoring is part of building it. Row 0 is "ALL", so
    // in the collections 2 is B and 5 is E.
    guiProperties->setProperty ("colLBState", juce::Array<juce::var> { 2, 5 }, nullptr);
    guiProperties->setProperty ("typLBState", juce::Array<juce::var> { 2, 5 }, nullptr);

    auto& p = makePanel();
    EXPECT_EQ (rowTexts (p.collectionList.listTree), "ALL, A, B, C, D, E, Many");
    EXPECT_EQ (selectedRows (p.collectionList), "5") << "a single-choice restore keeps the last row";
    EXPECT_EQ (rowTexts (p.typeList.listTree), "ALL, T1, T2, T3, T4, T5");
    // The type list is already narrowed to collection E, so rows 2 and 5 are T2 and T5. "Every"
    // carries both and is the one patch left.
    EXPECT_EQ (selectedRows (p.typeList), "2 5") << "the types keep every stored row";
    EXPECT_EQ (rowTexts (p.patchList.listTree), "Every");

    // The restore wrote nothing over what was stored.
    EXPECT_EQ (guiProperties->getProperty ("colLBState").getArray()->size(), 2);
}

TEST_F (PatchLibraryPanel, ChoicesSurviveANewPanel)
{
    {
        auto& p = makePanel();
        // triggerClick() posts the click as a message, so the mode changes only once messages are
        // pumped.
        p.typeAndOrButton.triggerClick();
        pumpMessagesUntil ([&] { return p.typeAndMode; });
        p.getFilter().setSearchOption (2);
        p.getFilter().setSortState (2);
        p.patchHeader.searchBar.setText ("ma", true);
        // The search text reaches the GUI properties with a delay. Without this wait the next
        // panel could replace this one before there is anything to restore.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return (*guiProperties)["searchBarText"].toString() == "ma"; }));
    }

    auto& p = makePanel();
    const auto props = manager->getBrowserProperties();
    EXPECT_EQ (props->getChildWithName ("AndOrStates")["typeAndFilterState"].toString(), "and");
    EXPECT_TRUE (p.typeAndMode);
    EXPECT_EQ (p.typeAndOrButton.getButtonText(), "AND");
    EXPECT_EQ (p.timbreAndOrButton.getButtonText(), "OR");
    EXPECT_EQ ((int) props->getChildWithName ("SearchBarState")["id"], 2);
    EXPECT_EQ (p.patchHeader.searchBar.optionsPopup.currentItem, 2);
    EXPECT_EQ ((int) props->getChildWithName ("PatchSortState")["id"], 2);
    EXPECT_EQ (p.sortPopup.currentItem, 2);
    EXPECT_EQ (p.patchHeader.searchBar.getText(), "ma");
    // No author contains "ma": the restored search is live in the author field.
    EXPECT_EQ (p.patchList.listTree.getNumChildren(), 0);
}

TEST_F (PatchLibraryPanel, SortMenuAndSearchDriveThePatchList)
{
    auto& p = makePanel();
    EXPECT_EQ (p.patchList.listTree.getNumChildren(), (int) fixturePatches().size());

    bool ran = false;
    // Runs the menu item's action without opening the menu. The flag makes the test fail if no
    // item carries that text, instead of skipping the check silently.
    for (juce::PopupMenu::MenuItemIterator it (p.sortPopup.menu); it.next();)
        if (it.getItem().text == "Z - A")
        {
            it.getItem().action();
            ran = true;
        }
    ASSERT_TRUE (ran);
    EXPECT_EQ ((int) manager->getBrowserProperties()->getChildWithName ("PatchSortState")["id"], 2);
    EXPECT_EQ (p.patchList.listTree.getChild (0)["ListData"].toString(), "Warm Pad");

    p.patchHeader.searchBar.setText ("pad", true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.patchList.listTree.getNumChildren() == 3; }));
    // Numbers inside names are compared by value: 10 is above 2, so "Pad 10" comes first in
    // falling order, where plain text order would put "Pad 2" first. "Drone" stays out although
    // its type is Pad, so this search does not look at types.
    EXPECT_EQ (rowTexts (p.patchList.listTree), "Warm Pad, Pad 10, Pad 2");
}

TEST_F (PatchLibraryPanel, ARemovalKeepsThePatchListsRelativeScroll)
{
    // A low panel makes the 47 rows overflow, leaving a scroll range large enough to measure.
    auto& p = makePanel (2474, 300);
    show();
    auto* viewport = p.patchList.getViewport();
    const int range = viewport->getViewedComponent()->getHeight() - viewport->getViewHeight();
    ASSERT_GT (range, 100);
    // Start in the middle. Removing a row shortens the content, so keeping the relative position
    // means landing near the middle of the new, smaller range; the tolerance of 2 pixels allows
    // for integer rounding.
    viewport->setViewPosition (0, range / 2);

    // Once with the library still in memory only (a fresh instance), once writing.
    for (const auto* name : { "Many 00", "Many 01" })
    {
        SCOPED_TRACE (name);
        const int before = p.patchList.listTree.getNumChildren();
        ASSERT_TRUE (library->removePatch (pathOf (name), true, false));

        const int newRange = viewport->getViewedComponent()->getHeight() - viewport->getViewHeight();
        EXPECT_EQ (p.patchList.listTree.getNumChildren(), before - 1);
        EXPECT_NEAR (viewport->getViewPositionY(), newRange / 2, 2);
        // Runs after the first removal, so the second one happens with file writing switched on.
        manager->startWritingFiles();
    }
}

TEST_F (PatchLibraryPanel, SlotsStartEmptyAndTakeDroppedPatches)
{
    auto& p = makePanel();
    p.setProgramChangeVisible (true);
    show();

    auto& list = p.programChangeList;
    EXPECT_EQ (list.getNumRows(), 128);
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ (slotText (i), "Empty");
        EXPECT_EQ (list.getSlot (i).getType().toString(), "Slot" + juce::String (i + 1));
    }

    // An empty slot takes a patch without a question.
    drop ("ProgramChange", patchRow ("Pad 2"), 4);
    EXPECT_EQ (alerts.getNumAlerts(), 0);
    EXPECT_EQ (slotText (4), "Pad 2");
    EXPECT_EQ (list.getSlot (4)["path"].toString(), pathOf ("Pad 2"));

    // A program change 4 loads the patch of "Slot5".
    juce::MidiBuffer midi;
    // MIDI program numbers count from 0 and slot names from 1, so program 4 on channel 1 belongs
    // to index 4, "Slot5".
    midi.addEvent (juce::MidiMessage::programChange (1, 4), 0);
    manager->processProgramChangeMidi (midi);
    manager->programChange.deliverPending();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return manager->getCurrentPatchPath() == pathOf ("Pad 2"); }));
}

TEST_F (PatchLibraryPanel, OverwritingAsksFirstAndCanBeToldToStopAsking)
{
    auto& p = makePanel();
    p.setProgramChangeVisible (true);
    show();
    assign (4, "Pad 2");

    struct Case { const char* button; const char* expected; bool stillAsks; };
    // The cases build on each other: "Cancel" leaves "Pad 2", "OK" puts "Chime" there, and "OK &
    // Hide" then replaces "Chime" with "Drone". Reordering them changes the expected texts.
    const Case cases[] = {
        { "Cancel", "Pad 2", true },
        { "OK", "Chime", true },
        { "OK & Hide", "Drone", false },
    };
    const char* dragged[] = { "Chime", "Chime", "Drone" };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].button);
        drop ("ProgramChange", patchRow (dragged[i]), 4);
        ASSERT_EQ (alerts.getNumAlerts(), 1);
        EXPECT_EQ (topAlert()->getTitle(), "WARNING");
        EXPECT_EQ (topAlert()->getMessage(), ProgramChange_List::overwriteMessage);
        answer (cases[i].button);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 0; }));
        EXPECT_EQ (slotText (4), cases[i].expected);
        EXPECT_EQ (p.programChangeList.isOverwriteWarningOn(), cases[i].stillAsks);
    }

    // Hidden for good: a new list over the same properties does not ask.
    makePanel().setProgramChangeVisible (true);
    drop ("ProgramChange", patchRow ("Pad 10"), 4);
    EXPECT_EQ (alerts.getNumAlerts(), 0);
    EXPECT_EQ (slotText (4), "Pad 10");
}

TEST_F (PatchLibraryPanel, TheAlertAssignsWhatWasDroppedEvenWhenTheRowsChangedMeanwhile)
{
    auto& p = makePanel();
    p.setProgramChangeVisible (true);
    show();
    assign (10, "Chime");

    drop ("ProgramChange", patchRow ("Pad 2"), 10);
    ASSERT_EQ (alerts.getNumAlerts(), 1);

    // While the question waits the patch list is refilled: the row component that
    // was dragged now shows another patch, or none.
    p.patchHeader.searchBar.setText ("Many", true);
    // Only the 40 "Many" patches remain, so "Pad 2" is no longer listed when the question is
    // answered. The assignment has to come from what was noted at the drop.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p.patchList.listTree.getNumChildren() == 40; }));

    answer ("OK");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 0; }));
    EXPECT_EQ (slotText (10), "Pad 2");
    EXPECT_EQ (p.programChangeList.getSlot (10)["path"].toString(), pathOf ("Pad 2"));
}

TEST_F (PatchLibraryPanel, SeveralPatchesFillConsecutiveSlotsUpToTheLast)
{
    auto& p = makePanel();
    p.setProgramChangeVisible (true);
    show();

    // Marks the rows through their property, in place of selecting them with the mouse.
    for (const auto* name : { "Chime", "Drone", "Every" })
        p.patchList.listTree.getChild (p.patchList.findRowByPath (pathOf (name))).setProperty ("multidrag", true, nullptr);
    ASSERT_EQ (p.patchList.getMultiDragCount(), 3);

    // The third patch would land past the last slot: that asks too.
    drop ("ProgramChangeMulti", patchRow ("Chime"), 126);
    ASSERT_EQ (alerts.getNumAlerts(), 1);
    answer ("OK");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 0; }));

    EXPECT_EQ (slotText (125), "Empty");
    EXPECT_EQ (slotText (126), "Chime");
    EXPECT_EQ (slotText (127), "Drone");
    EXPECT_EQ (p.patchList.getMultiDragCount(), 0);
}

TEST_F (PatchLibraryPanel, SlotsMoveClearAndEmptyRowsDoNotDrag)
{
    auto& p = makePanel();
    p.setProgramChangeVisible (true);
    show();
    assign (4, "Pad 2");
    assign (20, "Chime");
    assign (21, "Drone");

    // Moving slot 5 onto the empty slot 9.
    drop ("Reorder", slotRow (4), 8);
    EXPECT_EQ (alerts.getNumAlerts(), 0);
    EXPECT_EQ (slotText (4), "Empty");
    EXPECT_EQ (slotText (8), "Pad 2");
    EXPECT_EQ (p.programChangeList.getSlot (8)["path"].toString(), pathOf ("Pad 2"));

    // Onto itself: asks, then changes nothing.
    drop ("Reorder", slotRow (8), 8);
    ASSERT_EQ (alerts.getNumAlerts(), 1);
    answer ("OK");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 0; }));
    EXPECT_EQ (slotText (8), "Pad 2");

    // An "Empty" row starts no drag; an assigned one does, and dropped back on
    // itself it asks before changing nothing.
    for (const auto& [row, drags] : { std::pair { 4, false }, std::pair { 8, true } })
    {
        auto* r = slotRow (row);
        ASSERT_NE (r, nullptr);
        mouse.down (*r, { 20.0f, 5.0f });
        // Six steps of 10 pixels take the pointer from x = 20 to x = 80 at the same height, so the
        // release at 80 is still on the row where the drag began.
        for (int i = 1; i <= 6; ++i)
            mouse.drag (*r, { 20.0f + 10.0f * (float) i, 5.0f });
        EXPECT_EQ (host.isDragAndDropActive(), drags) << "row " << row;
        mouse.up (*r, { 80.0f, 5.0f });
        // The drag may end only after further messages, so wait before looking for the alert it
        // leads to.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! host.isDragAndDropActive(); }));
        if (drags)
        {
            ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 1; }));
            answer ("Cancel");
            ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 0; }));
        }
        EXPECT_EQ (alerts.getNumAlerts(), 0);
        EXPECT_EQ (slotText (4), "Empty");
        EXPECT_EQ (slotText (8), "Pad 2");
    }

    // "Clear" empties its row alone.
    auto* row20 = slotRow (20);
    ASSERT_NE (row20, nullptr);
    bool cleared = false;
    for (juce::PopupMenu::MenuItemIterator it (row20->popup.menu); it.next();)
        if (it.getItem().text == "Clear")
        {
            it.getItem().action();
            cleared = true;
        }
    ASSERT_TRUE (cleared);
    EXPECT_EQ (slotText (20), "Empty");
    EXPECT_EQ (slotText (21), "Drone");

    // Clear all asks; "Cancel" keeps every slot, "Clear" empties all.
    for (const auto* button : { "Cancel", "Clear" })
    {
        mouse.click (p.clearAllSlotsButton);
        ASSERT_NE (topAlert(), nullptr);
        EXPECT_EQ (topAlert()->getMessage(), "Clear all Program Change assignments?\nThis action cannot be undone.");
        answer (button);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 0; }));
        EXPECT_EQ (slotText (21), juce::String (button) == "Clear" ? "Empty" : "Drone") << button;
        EXPECT_EQ (slotText (8), juce::String (button) == "Clear" ? "Empty" : "Pad 2") << button;
    }
}

TEST_F (PatchLibraryPanel, RefreshRescansAndRefillsFromAll)
{
    auto& p = makePanel();
    show();
    // Row 2 is collection B, so "Chime" from C is filtered out. This gives the refresh a narrowed
    // list to reset.
    p.collectionList.selectRow (2);
    ASSERT_EQ (rowTexts (p.patchList.listTree).contains ("Chime"), false);

    // A patch written behind the library's back appears after the rescan.
    auto patch = createEmptyPatchTree();
    patch.getChildWithName ("metadata").setProperty ("name", "Fresh", nullptr);
    patch.getChildWithName ("metadata").setProperty ("collection", "F", nullptr);
    ASSERT_TRUE (writePatchFile (patch, varnek::getUserPatchFolder().getChildFile ("Fresh.xml")));

    int refreshed = 0;
    // The callback counts finished refreshes in a local variable; both refreshes are waited for
    // before that variable goes out of scope.
    p.onLibraryRefreshed = [&] { ++refreshed; };
    mouse.click (p.refreshButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return refreshed == 1 && alerts.getNumAlerts() == 0; }));

    // The rescan runs under its progress alert (a short one may end while the
    // click's own messages are delivered, so this looks right after starting it).
    p.refreshFromPatchFiles();
    ASSERT_NE (alerts.getTopAlert(), nullptr);
    EXPECT_EQ (alerts.getTopAlert()->getTitle(), "REFRESHING...");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return refreshed == 2 && alerts.getNumAlerts() == 0; }));

    // The selection is back on row 0, "ALL", and the new collection F is sorted in before "Many".
    // The patch list therefore shows all 47 fixture patches plus "Fresh".
    EXPECT_EQ (selectedRows (p.collectionList), "0");
    EXPECT_EQ (rowTexts (p.collectionList.listTree), "ALL, A, B, C, D, E, F, Many");
    EXPECT_EQ (p.patchList.listTree.getNumChildren(), (int) fixturePatches().size() + 1);
}

// Saves two pictures, without and with the slot column, and compares them with nothing. The type
// choice, favourite and filled slots are there to make those states visible.
TEST_F (PatchLibraryPanel, Snapshots)
{
    auto& p = makePanel();
    show();
    p.typeList.selectRow (1);
    p.patchList.listTree.getChild (2).setProperty ("favourite", true, nullptr);
    assign (0, "Pad 2");
    assign (1, "Warm Pad");
    assign (4, "Chime");
    tvxtest::gui::saveSnapshot (p, "patch-library");

    p.setProgramChangeVisible (true);
    tvxtest::gui::saveSnapshot (p, "patch-library-program-change");
}

TEST_F (PatchLibraryPanel, AuditionPlaysItsNoteAfterALoadThroughTheProcessorsMidi)
{
    auto& p = makePanel();
    BottomBar bar (manager->audition, juce::AudioProcessor::wrapperType_LV2);
    // Set before the bar receives the properties, since handing them over is what switches
    // audition mode on here.
    guiProperties->setProperty ("auditionModeActive", true, nullptr);
    bar.setGuiProperties (guiProperties);
    ASSERT_TRUE (manager->audition.isAuditionModeActive());
    EXPECT_EQ (manager->audition.getAuditionLength(), 1000);

    // Takes out whatever is already waiting, so the later buffer holds only events caused by
    // loading "Chime".
    juce::MidiBuffer drained;
    manager->processAuditionMidi (drained, 256);
    drained.clear();

    // Choosing a patch row loads it, and the load plays the audition note.
    p.patchList.selectRow (p.patchList.findRowByPath (pathOf ("Chime")));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCurrentPatchPath() == pathOf ("Chime"); }));

    juce::MidiBuffer midi;
    manager->processAuditionMidi (midi, 256);
    juce::StringArray events;
    for (const auto m : midi)
    {
        const auto msg = m.getMessage();
        // Only note-ons are collected; other events in the block do not affect the comparison.
        // MIDI velocity has 7 bits, so one half is not exact: 64/127 is about 0.504 and prints as
        // 0.50 with two decimals.
        if (msg.isNoteOn())
            events.add ("on " + juce::String (msg.getNoteNumber()) + " ch" + juce::String (msg.getChannel()) + " v"
                        + juce::String (msg.getFloatVelocity(), 2));
    }
    EXPECT_EQ (events.joinIntoString (", "), "on 60 ch1 v0.50");

    // Switched off from the bar, the note ends at once.
    bar.auditionStrip.auditionSwitch.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! manager->audition.isAuditionModeActive(); }));
    EXPECT_FALSE (manager->audition.isNoteSounding());
}
