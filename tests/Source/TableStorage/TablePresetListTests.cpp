/*
 * Checks the list of presets shown for the table files on disk: which files are listed, how they
 * are sorted and grouped, and which row is selected. Each test writes small table files into
 * scratch folders and builds a TablePresetList from a file pattern and those folders. The scan
 * yields a tree of categories and presets, seen from outside as numbered rows. Clicks, steps and
 * names then move one selection over the preset rows, and a refresh scans again while holding on
 * to the selected file by its path.
 */
#include "TableStorage/TablePresetList.h"
#include "TableStorage/TableFiles.h"

#include "Engine/Tables/LFOTable.h"
#include "Engine/Tables/Wavetable.h"
#include "TableStorage/TableState.h"

#include "Scratch.h"

#include <gtest/gtest.h>

namespace
{
    struct Entry
    {
        const char* file;       // relative to the folder
        const char* name;
        const char* category;   // null: no "category" property at all
    };

    // The content comes from a default table of the kind lfo asks for, while the extension is up
    // to the caller. The two can therefore disagree, which the scan test uses.
    void writeTable (const juce::File& file, const char* name, const char* category, bool lfo = false)
    {
        auto state = lfo ? TableState::getState (LFOTable()) : TableState::getState (Wavetable());
        state.setProperty ("name", name, nullptr);
        // A null category leaves the property out and an empty string stores an empty one; the
        // list treats both as uncategorised.
        if (category != nullptr)
            state.setProperty ("category", category, nullptr);
        ASSERT_TRUE (varnek::saveGzippedValueTree (state, file)) << file.getFullPathName();
    }

    juce::File makeFolder (const std::vector<Entry>& entries)
    {
        const auto folder = tvxtest::makeScratchFolder ("presets");
        for (const auto& e : entries)
            writeTable (folder.getChildFile (e.file), e.name, e.category);
        return folder;
    }

    // "C:name" for a category row, the name alone for a preset row.
    juce::StringArray describe (const TablePresetList& list)
    {
        juce::StringArray rows;
        for (int i = 0; i < list.getNumRows(); ++i)
            rows.add ((list.isCategoryRow (i) ? "C:" : "") + list.getRowName (i));
        return rows;
    }
}

TEST (TablePresetList, ScanGroupsByCategoryOnlyWhenThereAreTwoOrMore)
{
    struct Case
    {
        const char* what;
        std::vector<Entry> entries;
        const char* expected;
    };

    // A single category makes no groups, even beside an uncategorised preset. That case also
    // settles the sort order: ignoring case gives Ace, mid, Zed, where a case-sensitive sort would
    // put Zed before mid. Categories themselves are told apart by case, so "Bass" and "bass" stay
    // separate.
    const Case cases[] = {
        { "no category: flat by name, ignoring case",
          { { "1.vkwv", "beta", nullptr }, { "2.vkwv", "Alpha", nullptr }, { "3.vkwv", "gamma", "" } },
          "Alpha|beta|gamma" },
        { "one category: still flat",
          { { "1.vkwv", "Zed", "Pad" }, { "2.vkwv", "mid", nullptr }, { "3.vkwv", "Ace", "Pad" } },
          "Ace|mid|Zed" },
        { "uncategorised first, then groups in order, each by name",
          { { "1.vkwv", "Sub", "Bass" }, { "2.vkwv", "Air", "Pad" }, { "3.vkwv", "Loose", nullptr },
            { "4.vkwv", "Drone", "Pad" }, { "5.vkwv", "Acid", "Bass" } },
          "Loose|C:Bass|Acid|Sub|C:Pad|Air|Drone" },
        { "\"Bass\" and \"bass\" are two adjacent groups",
          { { "1.vkwv", "b2", "bass" }, { "2.vkwv", "B1", "Bass" }, { "3.vkwv", "z", "Zzz" }, { "4.vkwv", "b3", "bass" } },
          "C:Bass|B1|C:bass|b2|b3|C:Zzz|z" },
        { "nested folders are searched, other extensions and broken files are not listed",
          { { "deep/er/Nested.vkwv", "Nested", nullptr }, { "Top.vkwv", "Top", nullptr },
            { "Other.vkln", "Other", nullptr } },
          "Nested|Top" },
    };

    for (const auto& c : cases)
    {
        const auto folder = makeFolder (c.entries);
        // Two files are added to every folder and expected in no result: one that is not a table,
        // and an LFO shape under a wavetable's extension. Matching the pattern is not enough to be
        // listed.
        ASSERT_TRUE (folder.getChildFile ("broken.vkwv").replaceWithText ("not a table"));
        writeTable (folder.getChildFile ("lfo-inside.vkwv"), "WrongKind", nullptr, true);

        TablePresetList list ("*.vkwv", { folder });
        EXPECT_EQ (describe (list).joinIntoString ("|"), c.expected) << c.what;

        // Rows are the tree's nodes in pre-order.
        int row = 0;
        // A node takes the next row number and its children follow directly. For C:Bass, Acid,
        // Sub, C:Pad these are rows 0, 1, 2 and 3.
        for (const auto& node : list.getTree())
        {
            EXPECT_TRUE (list.getRow (row++) == node) << c.what;
            for (const auto& child : node)
                EXPECT_TRUE (list.getRow (row++) == child) << c.what;
        }
        // The walk has to use up the rows exactly, or the list would count rows that its tree does
        // not have.
        EXPECT_EQ (row, list.getNumRows());
    }
}

TEST (TablePresetList, BothFoldersAreListedAndAMissingOneIsEmpty)
{
    const auto shared = tvxtest::makeScratchFolder ("shared");
    const auto personal = tvxtest::makeScratchFolder ("personal");
    writeTable (personal.getChildFile ("Elsewhere.vkln"), "Elsewhere", "User", true);
    writeTable (shared.getChildFile ("User/Mine.vkln"), "Mine", "User", true);
    writeTable (shared.getChildFile ("Init.vkln"), "Init", nullptr, true);

    // "User" lies inside the shared folder and is passed again on its own, yet Mine must appear
    // once. The missing folder adds nothing and is no error.
    TablePresetList list ("*.vkln", { shared, personal, shared.getChildFile ("User"), shared.getChildFile ("missing") });
    // Only one category, "User", occurs here, so the rows are flat and sorted by name across the
    // folders.
    EXPECT_EQ (describe (list).joinIntoString ("|"), "Elsewhere|Init|Mine");

    const auto preset = list.getRow (0);
    EXPECT_EQ (preset["path"].toString(), personal.getChildFile ("Elsewhere.vkln").getFullPathName());
    EXPECT_EQ (preset["category"].toString(), "User");
    // A scan by itself selects nothing.
    EXPECT_FALSE ((bool) preset["selected"]);

    TablePresetList none ("*.vkln", { shared.getChildFile ("missing") });
    EXPECT_EQ (none.getNumRows(), 0);
}

TEST (TablePresetList, KeysAndNamesMoveTheSelectionOverPresetsOnly)
{
    // The cases below refer to row numbers: here A, B and C are 0, 1 and 2. In grouped, C:X is 0,
    // x1 is 1, x2 is 2, C:Y is 3 and y1 is 4.
    const std::vector<Entry> flat { { "a.vkwv", "A", nullptr }, { "b.vkwv", "B", nullptr }, { "c.vkwv", "C", nullptr } };
    // C:X x1 x2 C:Y y1
    const std::vector<Entry> grouped { { "1.vkwv", "x1", "X" }, { "2.vkwv", "x2", "X" }, { "3.vkwv", "y1", "Y" } };
    // loose C:X x1 C:Y y1
    const std::vector<Entry> loose { { "0.vkwv", "loose", nullptr }, { "1.vkwv", "x1", "X" }, { "3.vkwv", "y1", "Y" } };
    const std::vector<Entry> twins { { "a.vkwv", "Same", nullptr }, { "b.vkwv", "Same", nullptr } };
    const std::vector<Entry> empty;

    // What a case does to the list after its first row is selected.
    enum Action { move, byName, click, byNameThenClick };

    struct Case
    {
        const char* what;
        const std::vector<Entry>* layout;
        int start;              // row selected first (by click), -1 for none
        Action action;
        // The distance for move, but the row to click for click and byNameThenClick.
        int step;
        const char* name;
        int expected;           // selected row afterwards
        bool changed;           // what moveSelection / selectRow answer
    };

    // A step that lands on a category goes on in its direction: in loose, 0 + 1 is C:X, so row 2
    // is taken. One that runs past the end stops at the last preset that way: in grouped, 1 - 5
    // ends on row 1, as row 0 is a category. A name that is not found selects the first preset, so
    // "X1" gives row 1.
    const Case cases[] = {
        { "down on the last preset stays",              &flat,    2,  move,   +1, nullptr,  2,  false },
        { "up on the first preset stays",               &flat,    0,  move,   -1, nullptr,  0,  false },
        { "down from none takes the first preset",      &flat,    -1, move,   +1, nullptr,  0,  true },
        { "up from none takes the last preset",         &flat,    -1, move,   -1, nullptr,  2,  true },
        { "down onto a category row passes over it",    &loose,   0,  move,   +1, nullptr,  2,  true },
        { "down past the next category row",            &grouped, 2,  move,   +1, nullptr,  4,  true },
        { "up past a category row",                     &grouped, 4,  move,   -1, nullptr,  2,  true },
        { "a long step up lands on a preset",           &grouped, 4,  move,   -3, nullptr,  1,  true },
        { "list starting with a category: up stays",    &grouped, 1,  move,   -1, nullptr,  1,  false },
        { "list starting with a category: far up stays",&grouped, 1,  move,   -5, nullptr,  1,  false },
        { "empty list: down selects nothing",           &empty,   -1, move,   +1, nullptr,  -1, false },
        { "empty list: up selects nothing",             &empty,   -1, move,   -1, nullptr,  -1, false },
        { "by name",                                    &grouped, 1,  byName, 0,  "y1",     4,  false },
        { "by name is case-sensitive",                  &grouped, 4,  byName, 0,  "X1",     1,  false },
        { "a category's name is no preset",             &grouped, 4,  byName, 0,  "Y",      1,  false },
        { "two presets of one name: the first",         &twins,   1,  byName, 0,  "Same",   0,  false },
        { "by name in an empty list",                   &empty,   -1, byName, 0,  "A",      -1, false },
        { "a category row cannot be clicked",           &grouped, 2,  click,  3,  nullptr,  2,  false },
        { "clicking the selected row changes nothing",  &grouped, 2,  click,  2,  nullptr,  2,  false },
        { "clicking a preset selects it",               &grouped, 2,  click,  4,  nullptr,  4,  true },
        // The first row standing in for a table the list lacks is not what is loaded:
        // a click on it loads it, once.
        { "a click on a stand-in row loads it",         &grouped, -1, byNameThenClick, 1, "none", 1, true },
        { "a click on the row found by name does not",  &grouped, -1, byNameThenClick, 4, "y1",   4, false },
    };

    for (const auto& c : cases)
    {
        // A new list for each case starts without a selection, which the cases with start -1 rely
        // on.
        TablePresetList list ("*.vkwv", { makeFolder (*c.layout) });
        if (c.start >= 0)
            ASSERT_TRUE (list.selectRow (c.start)) << c.what;

        // Stays false for byName, because selectByName gives no answer to compare.
        bool changed = false;
        switch (c.action)
        {
            case move:   changed = list.moveSelection (c.step); break;
            case byName: list.selectByName (c.name); break;
            case click:  changed = list.selectRow (c.step); break;
            case byNameThenClick:
                list.selectByName (c.name);
                changed = list.selectRow (c.step);
                break;
        }

        EXPECT_EQ (list.getSelectedRow(), c.expected) << c.what;
        EXPECT_EQ (changed, c.changed) << c.what;

        // Exactly the selected row is ticked in the tree.
        for (int i = 0; i < list.getNumRows(); ++i)
            if (! list.isCategoryRow (i))
                EXPECT_EQ ((bool) list.getRow (i)["selected"], i == c.expected) << c.what << ", row " << i;
    }
}

// The selection is tied to the file's path and not to its row number or name, so rows may shift
// around it.
TEST (TablePresetList, ARefreshKeepsTheSelectedFileWhileItIsListedAndNoRowOtherwise)
{
    const auto folder = makeFolder ({ { "b.vkwv", "B", nullptr }, { "c.vkwv", "C", nullptr } });
    TablePresetList list ("*.vkwv", { folder });
    ASSERT_TRUE (list.selectRow (1));
    ASSERT_EQ (list.getSelectedPath(), folder.getChildFile ("c.vkwv").getFullPathName());

    // A new file sorts before it: the selection follows the file.
    writeTable (folder.getChildFile ("a.vkwv"), "A", nullptr);
    // The rows go from B, C to A, B, C, which moves c.vkwv from row 1 to row 2.
    list.refresh();
    EXPECT_EQ (list.getSelectedRow(), 2);
    EXPECT_EQ (list.getSelectedPath(), folder.getChildFile ("c.vkwv").getFullPathName());

    // The selected file is deleted: nothing is selected, and moving starts afresh.
    ASSERT_TRUE (folder.getChildFile ("c.vkwv").deleteFile());
    list.refresh();
    // No neighbour and no first row steps in for a deleted file, unlike selectByName with an
    // unknown name.
    EXPECT_EQ (list.getSelectedRow(), -1);
    EXPECT_TRUE (list.getSelectedPath().isEmpty());
    // From no selection a step down takes the first preset, row 0.
    EXPECT_TRUE (list.moveSelection (+1));
    EXPECT_EQ (list.getSelectedRow(), 0);
}
