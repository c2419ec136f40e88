#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <functional>
#include <memory>

namespace varnek::lyx
{
    // "ListData" of a row, or an empty text for an invalid tree.
    juce::String getListData (const juce::ValueTree& row);
    // "path" of a row, or an empty text for an invalid tree.
    juce::String getItemPath (const juce::ValueTree& row);

    // The row orders the library's lists share. Each keeps "ALL" first; the others
    // compare their lower-cased "ListData" naturally (digit runs by value, so "Bass 2"
    // comes before "bass 10").
    namespace ListOrder
    {
        struct Ascending    { static int compareElements (const juce::ValueTree&, const juce::ValueTree&); };
        struct Descending   { static int compareElements (const juce::ValueTree&, const juce::ValueTree&); };
        // Rows with a "colOrder" first, by it; the rest ascending.
        struct Collection   { static int compareElements (const juce::ValueTree&, const juce::ValueTree&); };
        // Rows with "favourite" set first; ascending within each group.
        struct Favourites   { static int compareElements (const juce::ValueTree&, const juce::ValueTree&); };
        // Rows with an "alpha" first, by its value; the rest ascending.
        struct AlphaPatches { static int compareElements (const juce::ValueTree&, const juce::ValueTree&); };
    }

    // A patch-list row for a library entry: "ListData" the name, "path", "favourite"
    // and, for alphaValue >= 0, "alpha".
    juce::ValueTree makePatchRow (const juce::ValueTree& entry, int alphaValue);

    // Sorts patch-list rows: 1 A - Z, 2 Z - A, 3 favourites first, 4 alpha patches
    // first; any other mode keeps the order.
    void sortPatchRows (juce::ValueTree& rows, int mode);

    // What the patch library shows, without any component: the four tag columns
    // (collections, categories, types, timbres) as row trees whose "selected" flags
    // drive a chain of filtered copies of the metadata library, and the patch rows
    // that pass the filters and the search, in the stored sort order.
    //
    // A change of a row's "selected" flag runs that column's filter and every filter
    // to its right, refills the columns to its right (which fall back to "ALL"), and
    // ends by refilling the patch rows. Types and timbres combine several selected
    // tags as a union (OR) or an intersection (AND).
    //
    // The user's choices of AND/OR, search field and sort order are kept in the
    // browser properties ("AndOrStates", "SearchBarState", "PatchSortState") and take
    // effect whenever they change there. Message thread only.
    class LibraryFilter : private juce::ValueTree::Listener
    {
    public:
        enum Column { collections = 0, categories, types, timbres, numTagColumns };

        // The row trees are shared with whoever shows them (the panel's lists); their
        // types say which column they are ("Col_VT", "Cat_VT", "Type_VT", "Timbre_VT").
        LibraryFilter (juce::ValueTree library, std::shared_ptr<juce::ValueTree> browserProperties,
                       std::array<juce::ValueTree, numTagColumns> tagRows, juce::ValueTree patchRows);
        ~LibraryFilter() override;

        // Replaces a column's rows by "ALL" and the texts and selects "ALL". By default
        // the rows are rebuilt here (ascending; collections by their "colOrder" then
        // ascending); a panel lets its list do it.
        std::function<void (int column, const juce::StringArray& texts)> setItems;
        // Appends a row unless one shows the same text already (collections only).
        std::function<void (const juce::String& text)> addCollection;
        // Selects exactly these rows of a column (in row order), as a list reports a
        // new selection: every selected row first reports false, then every row now
        // selected reports true.
        std::function<void (int column, const juce::Array<int>& rows)> selectRows;
        // After the patch rows were refilled or re-sorted (already sorted here).
        std::function<void()> onPatchRowsChanged;
        // A patch row's "favourite" ("1" as text counts true) or "alpha" (-1 when gone) changed.
        std::function<void (bool favourite, juce::ValueTree& row)> onFavouriteChanged;
        std::function<void (int alpha, juce::ValueTree& row)> onAlphaChanged;
        // After a stored search field or sort order took effect (to tick the menus).
        std::function<void (int id)> onSearchOptionApplied, onSortModeApplied;

        // Empties every column and the patch rows, then offers "ALL" and every
        // collection of the library (nothing selected).
        void refillLists();

        // The selection reports of one row of a tag column.
        void applyListSelection (const juce::Identifier& listType, const juce::String& text, bool selected);

        // The patch search. A text that starts with '~' searches the whole library,
        // whatever the columns select, for the rest of the text.
        void setSearchText (const juce::String& text);
        const juce::String& getSearchText() const noexcept { return searchText; }

        // 1 name, 2 author, 3 notes; 0 (a dismissed menu) stores nothing.
        void setSearchOption (int id);
        int getSearchOption() const;
        juce::Identifier getSearchField() const;

        // 1 A - Z, 2 Z - A, 3 favourites, 4 alpha patches.
        void setSortState (int id);
        int getSortMode() const noexcept { return sortMode; }

        // Stores "and"/"or" for types or timbres and runs the column's filter again
        // over the same selection.
        void setAndMode (int column, bool andMode);
        bool isAndMode (int column) const noexcept { return column == types ? typeAndMode : timbreAndMode; }

        // Refills the patch rows from the timbre filter (or the whole library).
        void refillPatchList (bool useFilter);

        // The selected rows of a column, from the rows' "selected" flags.
        juce::Array<int> getSelectedRows (int column) const;

        juce::ValueTree getFiltered (int column) const { return filtered[(size_t) column]; }
        juce::ValueTree getRows (int column) const { return rows[(size_t) column]; }
        juce::ValueTree getPatchRows() const { return patchRows; }
        juce::ValueTree getLibrary() const { return library; }
        void setLibrary (juce::ValueTree newLibrary) { library = std::move (newLibrary); }

        // The filter steps, exposed for their tests.
        static void filterByValue (const juce::ValueTree& source, juce::ValueTree& dest, const juce::String& value,
                                   bool selected, const juce::Identifier& field);
        static void filterByAllTags (const juce::ValueTree& source, juce::ValueTree& dest, const juce::String& value,
                                     bool selected, const juce::Identifier& field, const juce::ValueTree& listRows);

    private:
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

        void filterByTag (int column, const juce::ValueTree& source, juce::ValueTree& dest, const juce::String& value,
                          bool selected, const juce::Identifier& field);
        void filterFrom (int column, bool selected);
        void collectTags (const juce::ValueTree& entry, bool addCollections);
        void collectAndOffer (int fromColumn);
        juce::ValueTree getChildOfProperties (const juce::Identifier& type);
        void applySortMode (int id);
        void defaultSetItems (int column, const juce::StringArray& texts);
        void defaultSelectRows (int column, const juce::Array<int>& selection);

        juce::ValueTree library;
        std::shared_ptr<juce::ValueTree> properties;
        std::array<juce::ValueTree, numTagColumns> rows;
        std::array<juce::ValueTree, numTagColumns> filtered;
        std::array<juce::String, numTagColumns> current;
        juce::ValueTree patchRows;
        juce::StringArray categoryTags, typeTags, timbreTags;
        juce::String searchText;
        bool typeAndMode = false, timbreAndMode = false;
        int sortMode = 4;
        // A selection refills the columns to its right, whose own selections run
        // their filters in turn: the patch rows are refilled once, when all is done.
        int selectionDepth = 0;
        bool patchRefillPending = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryFilter)
    };
}
