/*
 * Runs LibraryFilter over a small library built in memory and compares the texts of its column
 * rows and patch rows with expected lists. The tree from makeLibrary and the browser properties
 * are shared state: a test changes them or the filter, then reads the rows back through names(). A
 * new filter is built over the same properties whenever a test needs stored choices to be picked
 * up, so the properties have to be written before makeFilter() runs. Selections go through
 * select(), which turns row texts into row numbers, because the numbers shift as the columns are
 * refilled.
 */
#include <gtest/gtest.h>

#include "VK_Shared_Lib/Library/BrowserProperties.h"
#include "VK_Shared_Lib/Library/LibraryFilter.h"

#include <vector>

using namespace varnek::lyx;

namespace
{
    // One entry in a form that is easy to write down. makeLibrary() spreads the tags over numbered
    // properties and leaves alpha and favourite out of the entry when they are -1 and false.
    struct EntrySpec
    {
        const char* name;
        const char* collection;
        const char* category;
        std::vector<const char*> types, timbres;
        const char* author;
        int alpha;      // -1: none
        bool favourite;
    };

    // Two collections with overlapping types, a third collection, a patch with eleven
    // type tags, one that holds a tag twice, favourites and alpha patches.
    const std::vector<EntrySpec> fixture = {
        { "Pad 2", "A", "Pad", { "Bass", "Lead" }, { "Warm" }, "Ann", 3, false },
        { "Pad 10", "A", "Pad", { "Bass" }, { "Dark" }, "Bob", -1, true },
        { "Warm Pad", "B", "Keys", { "Lead" }, { "Warm" }, "Ann", -1, false },
        { "PAD 2", "B", "Pad", { "Lead", "Bass", "Bass" }, { "Dark", "Warm" }, "Cy", 1, false },
        { "padlock", "C", "Fx", { "Pluck" }, {}, "Dee", -1, true },
        { "Wide", "A", "Keys", { "X0", "X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9", "Wobble" }, {}, "Padma", -1, false },
        { "Bass One", "B", "Bass", { "Bass" }, { "Dark" }, "Eve", -1, false },
    };

    // Builds the entries in memory with a null undo manager, so building leaves no undo history.
    // The fixture's expected lists depend on these entries: a new one changes the results of most
    // cases below.
    juce::ValueTree makeLibrary()
    {
        juce::ValueTree library ("MD_LIB");
        for (const auto& spec : fixture)
        {
            juce::ValueTree entry ("Patch");
            entry.setProperty ("name", spec.name, nullptr);
            entry.setProperty ("collection", spec.collection, nullptr);
            entry.setProperty ("category", spec.category, nullptr);
            entry.setProperty ("author", spec.author, nullptr);
            entry.setProperty ("notes", "", nullptr);
            entry.setProperty ("path", juce::String ("/lib/") + spec.name + ".xml", nullptr);
            // Tags are numbered from 0 without gaps. "Wide" has eleven, so its last tag "Wobble"
            // lands in "types10", the first key with two digits.
            for (size_t j = 0; j < spec.types.size(); ++j)
                entry.setProperty ("types" + juce::String ((int) j), spec.types[j], nullptr);
            for (size_t j = 0; j < spec.timbres.size(); ++j)
                entry.setProperty ("timbres" + juce::String ((int) j), spec.timbres[j], nullptr);
            // "No alpha" is a missing property, not a stored -1, while an alpha of 0 would be
            // stored.
            if (spec.alpha >= 0)
                entry.setProperty ("alpha", spec.alpha, nullptr);
            if (spec.favourite)
                entry.setProperty ("favourite", true, nullptr);
            library.appendChild (entry, nullptr);
        }
        return library;
    }

    // Joins the row texts in tree order, so that one string comparison checks content, order and
    // repeats together.
    juce::String names (const juce::ValueTree& rows)
    {
        juce::StringArray texts;
        for (const auto& row : rows)
            texts.add (row["ListData"].toString());
        return texts.joinIntoString (", ");
    }

    class LibraryFilterTest : public ::testing::Test
    {
    protected:
        // Sort mode 1 is A - Z, the order in which the expected lists are written. It is stored
        // before the filter is made; setting it through the temporary tree works because a
        // ValueTree is a handle to shared data.
        void SetUp() override
        {
            props = createDefaultBrowserProperties();
            props->getChildWithName ("PatchSortState").setProperty ("id", 1, nullptr);
            makeFilter();
        }

        void makeFilter()
        {
            // Destroys the old filter first. Assigning alone would build the new one while the old
            // one still existed on the same library and properties.
            filter.reset();
            filter = std::make_unique<LibraryFilter> (library, props, std::array<juce::ValueTree, 4> {}, juce::ValueTree());
            filter->refillLists();
            // Row 0 is "ALL". It is selected after refillLists(), which provides the rows that the
            // number refers to.
            filter->selectRows (LibraryFilter::collections, { 0 });
        }

        // Selects the rows showing these texts ("ALL" when empty) in one change.
        void select (int column, const juce::StringArray& texts)
        {
            juce::Array<int> rows;
            const auto tree = filter->getRows (column);
            // Texts are matched with case. Row numbers are collected first and selected together,
            // so a choice of two rows reaches the filter as one change.
            for (int r = 0; r < tree.getNumChildren(); ++r)
                if (texts.isEmpty() ? r == 0 : texts.contains (tree.getChild (r)["ListData"].toString()))
                    rows.add (r);
            // Every text must match one row, and an empty list must give the single "ALL" row,
            // hence the minimum of 1. A failure here returns from select() before the selection is
            // made, but the calling test carries on.
            ASSERT_EQ (rows.size(), juce::jmax (1, texts.size())) << texts.joinIntoString (",") << " in " << names (tree);
            filter->selectRows (column, rows);
        }

        juce::String patches() const { return names (filter->getPatchRows()); }

        // "Pad 2" and "PAD 2" are equal as text and a sort is not stable: compare with
        // their order left open.
        static juce::String samePads (const juce::String& text) { return text.replace ("PAD 2", "Pad 2"); }

        // The filter is declared last and so is destroyed before the library and the properties it
        // was built on.
        juce::ValueTree library = makeLibrary();
        std::shared_ptr<juce::ValueTree> props;
        std::unique_ptr<LibraryFilter> filter;
    };

    // One selection change in one column. The steps of a case run in order, and a later step may
    // replace an earlier one in the same column.
    struct Step { int column; juce::StringArray texts; };

    struct FilterCase
    {
        const char* what;
        std::vector<Step> steps;
        bool typesAnd, timbresAnd;
        const char* search;
        // 1 searches the name and 2 the author; "pad" finds "Wide" under 2 because its author is
        // "Padma".
        int searchField;
        const char* expected;   // patch rows, A - Z
    };
}

TEST_F (LibraryFilterTest, SelectionsModesAndSearchGiveTheExpectedPatches)
{
    using C = LibraryFilter::Column;
    // Two cases traced: types Bass AND Lead leaves "Pad 2" and "PAD 2", the latter listed once
    // although it holds Bass twice. For the OR deselection, Bass with Wobble includes "Wide";
    // going back to Bass must drop it again, which needs a look at "types10" to see that none of
    // its tags is still chosen.
    const FilterCase cases[] = {
        { "everything at ALL", {}, false, false, "", 1, "Bass One, Pad 2, PAD 2, Pad 10, padlock, Warm Pad, Wide" },
        { "two collections", { { C::collections, { "A", "B" } } }, false, false, "", 1,
          "Bass One, Pad 2, PAD 2, Pad 10, Warm Pad, Wide" },
        { "collection then category", { { C::collections, { "A" } }, { C::categories, { "Pad" } } }, false, false, "", 1,
          "Pad 2, Pad 10" },
        { "types OR is the union", { { C::types, { "Bass", "Lead" } } }, false, false, "", 1,
          "Bass One, Pad 2, PAD 2, Pad 10, Warm Pad" },
        { "types AND is the intersection, each entry once", { { C::types, { "Bass", "Lead" } } }, true, false, "", 1,
          "Pad 2, PAD 2" },
        { "an eleventh tag is found", { { C::types, { "Wobble" } } }, false, false, "", 1, "Wide" },
        { "OR deselection looks past the tenth tag", { { C::types, { "Bass", "Wobble" } }, { C::types, { "Bass" } } }, false,
          false, "", 1, "Bass One, Pad 2, PAD 2, Pad 10" },
        { "timbres AND after types", { { C::types, { "Bass" } }, { C::timbres, { "Dark", "Warm" } } }, false, true, "", 1,
          "PAD 2" },
        { "name search ignores case", {}, false, false, "pad", 1, "Pad 2, PAD 2, Pad 10, padlock, Warm Pad" },
        { "author search", {}, false, false, "pad", 2, "Wide" },
        { "search within the filter", { { C::collections, { "A" } } }, false, false, "pad", 1, "Pad 2, Pad 10" },
        { "a leading ~ searches the whole library", { { C::collections, { "A" } } }, false, false, "~pad", 1,
          "Pad 2, PAD 2, Pad 10, padlock, Warm Pad" },
        { "a lone ~ lists the whole library", { { C::collections, { "C" } } }, false, false, "~", 1,
          "Bass One, Pad 2, PAD 2, Pad 10, padlock, Warm Pad, Wide" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Modes and search field are written to the properties before the filter is made, the way
        // a choice from an earlier session reaches it.
        props->getChildWithName ("AndOrStates").setProperty ("typeAndFilterState", c.typesAnd ? "and" : "or", nullptr);
        props->getChildWithName ("AndOrStates").setProperty ("timbreAndFilterState", c.timbresAnd ? "and" : "or", nullptr);
        props->getChildWithName ("SearchBarState").setProperty ("id", c.searchField, nullptr);
        makeFilter();
        // The search is set ahead of the selections, so they have to keep applying it while the
        // rows change.
        filter->setSearchText (c.search);

        for (const auto& step : c.steps)
            select (step.column, step.texts);

        EXPECT_EQ (samePads (patches()), samePads (c.expected));
        // The selection stays what the user chose.
        if (! c.steps.empty())
        {
            // Compares counts, which works because the steps name at least one text. A step with
            // no texts would select the "ALL" row and give 1 against 0.
            EXPECT_EQ (filter->getSelectedRows (c.steps.back().column).size(), c.steps.back().texts.size());
        }
    }
}

TEST_F (LibraryFilterTest, ColumnsOfferTheTagsOfWhatIsLeftOnceEachUnderAll)
{
    EXPECT_EQ (names (filter->getRows (LibraryFilter::collections)), "ALL, A, B, C");
    EXPECT_EQ (names (filter->getRows (LibraryFilter::categories)), "ALL, Bass, Fx, Keys, Pad");

    select (LibraryFilter::collections, { "A", "B" });
    // "Fx" disappears because "padlock", its one holder, is in collection C.
    EXPECT_EQ (names (filter->getRows (LibraryFilter::categories)), "ALL, Bass, Keys, Pad");
    EXPECT_EQ (names (filter->getRows (LibraryFilter::timbres)), "ALL, Dark, Warm");
    // Collections A and B hold three entries each.
    EXPECT_EQ (filter->getFiltered (LibraryFilter::collections).getNumChildren(), 6);

    // A change to the left brings the columns to its right back to "ALL".
    select (LibraryFilter::types, { "Lead" });
    // Categories lie to the left of types, so this resets the "Lead" choice made just before. Had
    // it survived, "Pad 10", which has Bass alone, would be missing from the patches below.
    select (LibraryFilter::categories, { "Pad" });
    EXPECT_EQ (names (filter->getRows (LibraryFilter::types)), "ALL, Bass, Lead");
    EXPECT_EQ (filter->getSelectedRows (LibraryFilter::types), juce::Array<int> { 0 });
    EXPECT_EQ (samePads (patches()), "Pad 2, Pad 2, Pad 10");
}

TEST_F (LibraryFilterTest, TheToggleRefiltersTheSameRowsAndIsStored)
{
    select (LibraryFilter::types, { "Bass", "Lead" });
    const auto rows = filter->getSelectedRows (LibraryFilter::types);
    ASSERT_EQ (rows.size(), 2);

    // The mode changes with no new selection: the same two rows must go from the union of five
    // patches to the intersection of two, and back again.
    filter->setAndMode (LibraryFilter::types, true);
    EXPECT_EQ (samePads (patches()), "Pad 2, Pad 2");
    EXPECT_EQ (filter->getSelectedRows (LibraryFilter::types), rows);
    EXPECT_EQ (props->getChildWithName ("AndOrStates")["typeAndFilterState"].toString(), "and");

    filter->setAndMode (LibraryFilter::types, false);
    EXPECT_EQ (samePads (patches()), "Bass One, Pad 2, Pad 2, Pad 10, Warm Pad");
    EXPECT_EQ (filter->getSelectedRows (LibraryFilter::types), rows);
    EXPECT_EQ (props->getChildWithName ("AndOrStates")["typeAndFilterState"].toString(), "or");
}

TEST_F (LibraryFilterTest, AndWithNoRowLeftKeepsThePreviousSet)
{
    filter->setAndMode (LibraryFilter::types, true);
    select (LibraryFilter::types, { "Bass" });
    // The four are "Pad 2", "Pad 10", "PAD 2" and "Bass One", the holders of Bass.
    ASSERT_EQ (filter->getFiltered (LibraryFilter::types).getNumChildren(), 4);

    // An empty row list differs from selecting "ALL": the set stays at four and neither widens to
    // all seven entries nor becomes empty.
    filter->selectRows (LibraryFilter::types, {});
    EXPECT_EQ (filter->getFiltered (LibraryFilter::types).getNumChildren(), 4);
}

TEST_F (LibraryFilterTest, SortModesOrderThePatchRowsAndAreStored)
{
    struct SortCase { int mode; const char* expected; };
    // Mode 1 is A - Z without regard to case and with numbers by value, so 2 comes before 10. Mode
    // 2 is the reverse, 3 puts favourites first and 4 puts alpha patches first, lowest number on
    // top. In modes 3 and 4 the remaining patches follow A - Z.
    const SortCase cases[] = {
        { 1, "Bass One, Pad 2, PAD 2, Pad 10, padlock, Warm Pad, Wide" },
        { 2, "Wide, Warm Pad, padlock, Pad 10, Pad 2, PAD 2, Bass One" },
        { 3, "Pad 10, padlock, Bass One, Pad 2, PAD 2, Warm Pad, Wide" },
        { 4, "PAD 2, Pad 2, Bass One, Pad 10, padlock, Warm Pad, Wide" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        filter->setSortState (c.mode);
        EXPECT_EQ ((int) props->getChildWithName ("PatchSortState")["id"], c.mode);
        EXPECT_EQ (filter->getSortMode(), c.mode);

        // Alpha patches are ordered by their number (PAD 2 is alpha 1, Pad 2 alpha 3).
        if (c.mode == 4)
            EXPECT_EQ (patches(), c.expected);
        else
            EXPECT_EQ (samePads (patches()), samePads (c.expected));
    }
}

TEST_F (LibraryFilterTest, ADismissedSearchMenuStoresNothing)
{
    filter->setSearchOption (3);
    // A JUCE popup menu returns 0 when it is closed without a choice, so 0 must leave the stored 3
    // alone.
    filter->setSearchOption (0);
    EXPECT_EQ ((int) props->getChildWithName ("SearchBarState")["id"], 3);
    EXPECT_EQ (filter->getSearchField().toString(), "notes");
}

TEST_F (LibraryFilterTest, StoredChoicesTakeEffectInANewFilter)
{
    filter->setAndMode (LibraryFilter::timbres, true);
    filter->setSearchOption (2);
    filter->setSortState (2);

    // Only the filter is replaced. SetUp() does not run again, so the stored sort mode stays 2.
    makeFilter();
    EXPECT_TRUE (filter->isAndMode (LibraryFilter::timbres));
    EXPECT_FALSE (filter->isAndMode (LibraryFilter::types));
    EXPECT_EQ (filter->getSearchField().toString(), "author");
    EXPECT_EQ (filter->getSortMode(), 2);
    EXPECT_TRUE (patches().startsWith ("Wide, Warm Pad")) << patches();
}

TEST_F (LibraryFilterTest, FavouriteAndAlphaEditsAreReported)
{
    juce::StringArray heard;
    filter->onFavouriteChanged = [&] (bool f, juce::ValueTree& row) { heard.add ("fav " + row["ListData"].toString() + " " + (f ? "true" : "false")); };
    filter->onAlphaChanged = [&] (int a, juce::ValueTree& row) { heard.add ("alpha " + row["ListData"].toString() + " " + juce::String (a)); };

    auto rows = filter->getPatchRows();
    // "Wide" is the last row under the A - Z order from SetUp().
    auto wide = rows.getChild (rows.getNumChildren() - 1);
    ASSERT_EQ (wide["ListData"].toString(), "Wide");
    wide.setProperty ("favourite", true, nullptr);
    // The text "yes" must be reported as false, although a juce::var holding it converts to true,
    // so the reported value cannot come from a plain conversion to bool.
    wide.setProperty ("favourite", "yes", nullptr);
    wide.setProperty ("favourite", false, nullptr);
    wide.setProperty ("alpha", 2, nullptr);
    // Taking the property away counts as a change too, and is reported as -1.
    wide.removeProperty ("alpha", nullptr);

    EXPECT_EQ (heard.joinIntoString ("; "), "fav Wide true; fav Wide false; fav Wide false; alpha Wide 2; alpha Wide -1");
}
