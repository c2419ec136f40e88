/*
 * Narrows a patch library through four list columns in a row, collections, categories, types and
 * timbres, and fills a sorted, searchable list of patch rows from what is left. The state lives in
 * value trees: a change to a row's "selected" property reaches valueTreePropertyChanged, which
 * filters that column and those to its right. Each column filters the result of its left
 * neighbour, and the lists to the right are then offered anew with "ALL" selected, which runs the
 * same path again one level deeper. Only when the outermost selection change ends are the patch
 * rows rebuilt, searched and sorted. Search field, sort mode and the and/or modes are kept as
 * children of the shared properties tree, and a change of field or sort mode there also takes
 * effect through the listener.
 */
#include "LibraryFilter.h"

#include <set>

namespace varnek::lyx
{
namespace
{
    const juce::Identifier listDataId ("ListData"), selectedId ("selected"), colOrderId ("colOrder"), pathId ("path"),
        favouriteId ("favourite"), alphaId ("alpha"), nameId ("name"), collectionId ("collection"),
        categoryId ("category"), typesId ("types"), timbresId ("timbres"), idId ("id"), authorId ("author"),
        notesId ("notes");
    const juce::Identifier rowType ("PatchLibraryListItem");
    const juce::Identifier andOrStatesType ("AndOrStates"), searchBarStateType ("SearchBarState"),
        patchSortStateType ("PatchSortState"), typeAndKey ("typeAndFilterState"), timbreAndKey ("timbreAndFilterState");
    const juce::String allText ("ALL");

    // Indexed by column number. applyListSelection turns a list's tree type back into its column
    // through this table, so the order must match the column constants.
    const char* const columnTypes[] = { "Col_VT", "Cat_VT", "Type_VT", "Timbre_VT" };
    const char* const filteredTypes[] = { "Col_FVT", "Cat_FVT", "Type_FVT", "Timbre_FVT" };

    bool isAllRow (const juce::ValueTree& row) { return getListData (row) == allText; }

    int compareNames (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        // Natural comparison reads runs of digits as numbers, so "Bass 2" comes before "Bass 10".
        // Names that differ only in case compare as equal.
        return getListData (a).toLowerCase().compareNatural (getListData (b).toLowerCase());
    }

    // "ALL" before everything else, whatever the order; 0 when neither row is "ALL".
    int compareAll (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        const bool allA = isAllRow (a), allB = isAllRow (b);
        return allA == allB ? 0 : (allA ? -1 : 1);
    }

    // Rows with the flag first, then ascending.
    int compareFlagFirst (const juce::ValueTree& a, const juce::ValueTree& b, bool flagA, bool flagB)
    {
        // "ALL" is settled before the flag, as it carries no flag itself and would otherwise sink
        // below the flagged rows.
        if (const auto all = compareAll (a, b); all != 0)
            return all;
        if (flagA != flagB)
            return flagA ? -1 : 1;
        return compareNames (a, b);
    }

    bool isFavourite (const juce::ValueTree& row) { return (bool) row.getProperty (favouriteId, false); }

    bool isTagField (const juce::Identifier& field) { return field == typesId || field == timbresId; }

    // Whether any of the entry's numbered tags ("types0", "types1", ...) reads value.
    bool hasTag (const juce::ValueTree& entry, const juce::String& base, const juce::String& value)
    {
        // The numbering must start at 0 and have no gaps: the first missing number ends the
        // search, so with "types0" and "types2" alone the second is not looked at.
        for (int j = 0;; ++j)
        {
            const juce::Identifier key (base + juce::String (j));
            if (! entry.hasProperty (key))
                return false;
            if (entry.getProperty (key).toString() == value)
                return true;
        }
    }

    template <typename Order>
    void sortTree (juce::ValueTree& tree)
    {
        Order order;
        // The last argument gives up the order of equal rows, so rows whose comparison returns 0
        // may change places.
        tree.sort (order, nullptr, false);
    }
}

juce::String getListData (const juce::ValueTree& row)
{
    return row.isValid() ? row.getProperty (listDataId).toString() : juce::String();
}

juce::String getItemPath (const juce::ValueTree& row)
{
    return row.isValid() ? row.getProperty (pathId).toString() : juce::String();
}

int ListOrder::Ascending::compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (const auto all = compareAll (a, b); all != 0)
        return all;
    return compareNames (a, b);
}

int ListOrder::Descending::compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (const auto all = compareAll (a, b); all != 0)
        return all;
    return compareNames (b, a);
}

// Rows with a "colOrder" come first, in rising number, and rows without one follow by name.
// Numbers 2 and 5 and an unnumbered "Amber" give 2, 5, "Amber"; equal numbers are ordered by name.
int ListOrder::Collection::compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
{
    const bool orderedA = a.hasProperty (colOrderId), orderedB = b.hasProperty (colOrderId);
    if (const auto all = compareAll (a, b); all != 0)
        return all;
    if (orderedA != orderedB)
        return orderedA ? -1 : 1;
    if (orderedA)
    {
        const int orderA = a.getProperty (colOrderId), orderB = b.getProperty (colOrderId);
        if (orderA != orderB)
            return orderA < orderB ? -1 : 1;
    }
    return compareNames (a, b);
}

int ListOrder::Favourites::compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
{
    return compareFlagFirst (a, b, isFavourite (a), isFavourite (b));
}

int ListOrder::AlphaPatches::compareElements (const juce::ValueTree& a, const juce::ValueTree& b)
{
    const bool hasA = a.hasProperty (alphaId), hasB = b.hasProperty (alphaId);
    if (hasA && hasB && compareAll (a, b) == 0)
    {
        // Alpha patches keep their numbered order; equal numbers fall back to the name.
        const int alphaA = a.getProperty (alphaId), alphaB = b.getProperty (alphaId);
        if (alphaA != alphaB)
            return alphaA < alphaB ? -1 : 1;
    }
    // Reached when a row has no number, when the numbers are equal or when one row is "ALL". A
    // numbered row then precedes an unnumbered one, and the name decides the rest.
    return compareFlagFirst (a, b, hasA, hasB);
}

juce::ValueTree makePatchRow (const juce::ValueTree& entry, int alphaValue)
{
    // The row is a tree of its own with copied values, not a link to the library entry. Editing
    // the row therefore leaves the entry as it was, and the change is passed on through
    // onFavouriteChanged or onAlphaChanged.
    juce::ValueTree row (rowType, { { listDataId, entry.getProperty (nameId).toString() },
                                    { pathId, entry.getProperty (pathId).toString() },
                                    { favouriteId, entry.getProperty (favouriteId, false) } });
    // The property is left out for a negative number because AlphaPatches goes by its presence,
    // not its value. 0 is a valid number and marks the row as an alpha patch.
    if (alphaValue >= 0)
        row.setProperty (alphaId, alphaValue, nullptr);
    return row;
}

void sortPatchRows (juce::ValueTree& tree, int mode)
{
    // A mode outside 1 to 4 leaves the rows in the order they have.
    switch (mode)
    {
        case 1: sortTree<ListOrder::Ascending> (tree); break;
        case 2: sortTree<ListOrder::Descending> (tree); break;
        case 3: sortTree<ListOrder::Favourites> (tree); break;
        case 4: sortTree<ListOrder::AlphaPatches> (tree); break;
        default: break;
    }
}

//==============================================================================
LibraryFilter::LibraryFilter (juce::ValueTree lib, std::shared_ptr<juce::ValueTree> props,
                              std::array<juce::ValueTree, numTagColumns> tagRows, juce::ValueTree patches)
    : library (std::move (lib)),
      properties (std::move (props)),
      rows (std::move (tagRows)),
      patchRows (patches.isValid() ? patches : juce::ValueTree ("Patch_VT"))
{
    if (properties == nullptr)
        properties = std::make_shared<juce::ValueTree> ("LYX_Props");

    for (int c = 0; c < numTagColumns; ++c)
    {
        if (! rows[(size_t) c].isValid())
            rows[(size_t) c] = juce::ValueTree (columnTypes[c]);
        filtered[(size_t) c] = juce::ValueTree (filteredTypes[c]);
        // Changes made through another handle to the same tree are heard too, as are changes in
        // its child rows. That is how the selection made in defaultSelectRows comes back to this
        // object.
        rows[(size_t) c].addListener (this);
    }

    patchRows.addListener (this);

    // The filter calls these hooks rather than the default functions, so they can be replaced. A
    // replacement must still change the "selected" properties in rows, since the listener filters
    // on those changes alone.
    setItems = [this] (int column, const juce::StringArray& texts) { defaultSetItems (column, texts); };
    selectRows = [this] (int column, const juce::Array<int>& selection) { defaultSelectRows (column, selection); };
    addCollection = [this] (const juce::String& text)
    {
        auto& tree = rows[collections];
        for (const auto& row : tree)
            if (getListData (row) == text)
                return;
        tree.appendChild (juce::ValueTree (rowType, { { listDataId, text }, { selectedId, false } }), nullptr);
        // A row added here has no "colOrder", so it is sorted behind the numbered collections,
        // while "ALL" goes to the top.
        sortTree<ListOrder::Collection> (tree);
    };

    // The stored choices take effect at once.
    auto andOr = getChildOfProperties (andOrStatesType);
    // Any other value, or none stored, gives the "or" mode.
    typeAndMode = andOr.getProperty (typeAndKey).toString() == "and";
    timbreAndMode = andOr.getProperty (timbreAndKey).toString() == "and";

    const int storedSort = (int) getChildOfProperties (patchSortStateType).getProperty (idId, 4);
    // Without a stored value the mode is 4. Stored numbers out of range are pulled to the nearest
    // end: 0 becomes 1 and 9 becomes 4.
    sortMode = juce::jlimit (1, 4, storedSort);

    properties->addListener (this);
}

LibraryFilter::~LibraryFilter()
{
    // The properties tree is held by a shared pointer and may outlive this object, so a listener
    // left on it would be called after destruction.
    properties->removeListener (this);
    patchRows.removeListener (this);
    for (auto& tree : rows)
        tree.removeListener (this);
}

juce::ValueTree LibraryFilter::getChildOfProperties (const juce::Identifier& type)
{
    // The child is created when absent, so callers can set properties on the result straight away.
    return properties->getOrCreateChildWithName (type, nullptr);
}

//==============================================================================
void LibraryFilter::defaultSetItems (int column, const juce::StringArray& texts)
{
    auto& tree = rows[(size_t) column];
    tree.removeAllChildren (nullptr);
    // Every row starts unselected. Selecting row 0 at the end is then a real change; setProperty
    // reports nothing when the value stays the same, and the filter would not run.
    tree.appendChild (juce::ValueTree (rowType, { { listDataId, allText }, { selectedId, false } }), nullptr);
    for (const auto& text : texts)
        tree.appendChild (juce::ValueTree (rowType, { { listDataId, text }, { selectedId, false } }), nullptr);

    // Sorting has to come before the selection below, which relies on "ALL" being row 0.
    if (column == collections)
        sortTree<ListOrder::Collection> (tree);
    else
        sortTree<ListOrder::Ascending> (tree);

    defaultSelectRows (column, { 0 });
}

void LibraryFilter::defaultSelectRows (int column, const juce::Array<int>& selection)
{
    auto tree = rows[(size_t) column];
    const auto before = getSelectedRows (column);

    // Old rows are cleared before new ones are set, and each change runs the filter at once. Going
    // from "ALL" to "Bass", the clearing of "ALL" empties the filtered tree and "Bass" then fills
    // it; the other way round, clearing "ALL" would wipe out the entries just added. A row that
    // stays selected is switched off and on, so its filter runs again.
    for (auto r : before)
        tree.getChild (r).setProperty (selectedId, false, nullptr);

    // Walking the existing rows means that numbers beyond the end of the list are ignored.
    for (int r = 0; r < tree.getNumChildren(); ++r)
        if (selection.contains (r))
            tree.getChild (r).setProperty (selectedId, true, nullptr);
}

juce::Array<int> LibraryFilter::getSelectedRows (int column) const
{
    juce::Array<int> selection;
    const auto& tree = rows[(size_t) column];
    for (int r = 0; r < tree.getNumChildren(); ++r)
        if ((bool) tree.getChild (r).getProperty (selectedId, false))
            selection.add (r);
    return selection;
}

//==============================================================================
void LibraryFilter::refillLists()
{
    for (auto& tree : rows)
        tree.removeAllChildren (nullptr);
    for (auto& tree : filtered)
        tree.removeAllChildren (nullptr);

    categoryTags.clear();
    typeTags.clear();
    timbreTags.clear();

    // Added first so that it exists before the library's collections are gathered. With the
    // default hook nothing is selected here, so the filtered trees stay empty until a collection
    // row is selected.
    addCollection (allText);

    for (const auto& entry : library)
        collectTags (entry, true);
}

void LibraryFilter::collectTags (const juce::ValueTree& entry, bool addCollections)
{
    if (addCollections)
    {
        const auto c = entry.getProperty (collectionId).toString();
        bool known = false;
        // The rows themselves are the record of known collections, whereas categories and tags are
        // gathered in string lists that collectAndOffer later hands to setItems.
        for (const auto& row : rows[collections])
            if (getListData (row) == c)
            {
                known = true;
                break;
            }
        if (! known)
            addCollection (c);
    }

    const auto category = entry.getProperty (categoryId).toString();
    if (category.isNotEmpty())
        categoryTags.addIfNotAlreadyThere (category);

    for (auto [base, tags] : { std::pair { "types", &typeTags }, std::pair { "timbres", &timbreTags } })
    {
        // A missing number ends the tag list, but a tag that is present and empty is merely
        // skipped and the count goes on.
        for (int j = 0;; ++j)
        {
            const juce::Identifier key (juce::String (base) + juce::String (j));
            if (! entry.hasProperty (key))
                break;
            if (const auto text = entry.getProperty (key).toString(); text.isNotEmpty())
                tags->addIfNotAlreadyThere (text);
        }
    }
}

//==============================================================================
void LibraryFilter::applyListSelection (const juce::Identifier& listType, const juce::String& text, bool selected)
{
    // Stays -1 for a tree type that is none of the four columns, and the call then does nothing.
    int column = -1;
    for (int c = 0; c < numTagColumns; ++c)
        if (listType == juce::Identifier (columnTypes[c]))
            column = c;

    if (column < 0)
        return;

    // Holds the text of the row changed last, whether it was selected or deselected. filterFrom
    // also reads it for the columns to the right of the changed one.
    current[(size_t) column] = text;

    // collectAndOffer selects "ALL" in the lists to the right, which enters this function again
    // through the listener. With the default hooks, selecting one collection reaches the timbre
    // column four times; the depth count makes that a single refill of the patch rows, done when
    // the outermost call ends.
    ++selectionDepth;
    filterFrom (column, selected);
    collectAndOffer (column);
    --selectionDepth;

    if (selectionDepth == 0 && patchRefillPending)
    {
        patchRefillPending = false;
        refillPatchList (true);
    }
}

void LibraryFilter::filterFrom (int column, bool selected)
{
    // Starts at the changed column and goes right, since each step reads the result of the one
    // before. Columns to the left keep their results. What the columns to the right get here is
    // provisional: the default setItems selects "ALL" in them, which replaces their content with a
    // full copy of their source.
    if (column <= collections)
        filterByValue (library, filtered[collections], current[collections], selected, collectionId);
    if (column <= categories)
        filterByValue (filtered[collections], filtered[categories], current[categories], selected, categoryId);
    if (column <= types)
        filterByTag (types, filtered[categories], filtered[types], current[types], selected, typesId);
    filterByTag (timbres, filtered[types], filtered[timbres], current[timbres], selected, timbresId);
}

void LibraryFilter::collectAndOffer (int column)
{
    // The last column has no list to its right, so it only asks for a refill of the patch rows.
    // applyListSelection does that once all nested selections are done.
    if (column == timbres)
    {
        patchRefillPending = true;
        return;
    }

    // Only tags of lists to the right are gathered anew. The changed column keeps the rows it
    // offers, so further rows can be selected in it.
    if (column < categories) categoryTags.clear();
    if (column < types)      typeTags.clear();
    timbreTags.clear();

    for (const auto& entry : filtered[(size_t) column])
        collectTags (entry, column == collections);

    // Copies: each refill below runs the filters to its right, which collect anew.
    const auto categoryTexts = categoryTags, typeTexts = typeTags, timbreTexts = timbreTags;

    if (column < categories) setItems (categories, categoryTexts);
    if (column < types)      setItems (types, typeTexts);
    setItems (timbres, timbreTexts);
}

void LibraryFilter::filterByTag (int column, const juce::ValueTree& source, juce::ValueTree& dest,
                                 const juce::String& value, bool selected, const juce::Identifier& field)
{
    // An empty value leaves the destination as it is.
    if (value.isEmpty())
        return;

    // The "or" mode adds or removes the entries of the one changed tag, while the "and" mode works
    // out the whole result again from all selected rows.
    if (isAndMode (column))
        filterByAllTags (source, dest, value, selected, field, rows[(size_t) column]);
    else
        filterByValue (source, dest, value, selected, field);
}

void LibraryFilter::filterByValue (const juce::ValueTree& source, juce::ValueTree& dest, const juce::String& value,
                                   bool selected, const juce::Identifier& field)
{
    if (value == allText)
    {
        if (selected)
            dest.copyPropertiesAndChildrenFrom (source, nullptr);
        else
            dest.removeAllChildren (nullptr);
        return;
    }

    const bool tags = isTagField (field);
    const auto base = field.toString();

    if (selected)
    {
        // A tag list adds an entry once however many of its tags match.
        std::set<juce::String> paths;
        // Starts with the entries that earlier selections put there. If "Bass" is already selected
        // and an entry carries both "Bass" and "Pad", selecting "Pad" finds its path in the set
        // and does not add it again.
        if (tags)
            for (const auto& entry : dest)
                paths.insert (entry.getProperty (pathId).toString());

        for (const auto& entry : source)
        {
            if (tags)
            {
                // The path identifies an entry, and insert reports false for one already in the
                // set. A copy is appended because a tree node can have only one parent, and the
                // entry must stay in its source.
                if (hasTag (entry, base, value) && paths.insert (entry.getProperty (pathId).toString()).second)
                    dest.appendChild (entry.createCopy(), nullptr);
            }
            else if (entry.getProperty (field).toString() == value)
            {
                dest.appendChild (entry.createCopy(), nullptr);
            }
        }
        return;
    }

    // Every tag index counts, as it does when selecting: an entry with more than ten
    // tags must not stay listed after its tag was deselected.
    for (int i = dest.getNumChildren(); --i >= 0;)
    {
        // Counting down keeps the indices still to be visited valid after a removal. Only the
        // deselected value is tested, so an entry goes even if another selected tag matches it;
        // defaultSelectRows therefore clears all old rows before it builds up the new selection.
        const auto entry = dest.getChild (i);
        const bool matches = tags ? hasTag (entry, base, value) : entry.getProperty (field).toString() == value;
        if (matches)
            dest.removeChild (i, nullptr);
    }
}

void LibraryFilter::filterByAllTags (const juce::ValueTree& source, juce::ValueTree& dest, const juce::String& value,
                                     bool selected, const juce::Identifier& field, const juce::ValueTree& listRows)
{
    if (value == allText)
    {
        filterByValue (source, dest, value, selected, field);
        return;
    }

    // The rows already hold their new flags when the listener runs, so the wanted tags are read
    // from them and `selected` matters only for "ALL". As rows are set one after the other, the
    // result narrows from the entries with "Bass" to those with both "Bass" and "Pad".
    juce::StringArray wanted;
    for (const auto& row : listRows)
        if ((bool) row.getProperty (selectedId, false))
            wanted.add (getListData (row));

    // This happens when the last selected row is cleared. The old result stays until the next
    // selection replaces it.
    if (wanted.isEmpty())
        return;

    // The entries that carry every wanted tag, each once, in source order.
    const auto base = field.toString();
    dest.removeAllChildren (nullptr);
    for (const auto& entry : source)
    {
        bool all = true;
        for (const auto& w : wanted)
            if (! hasTag (entry, base, w))
            {
                all = false;
                break;
            }
        if (all)
            dest.appendChild (entry.createCopy(), nullptr);
    }
}

//==============================================================================
void LibraryFilter::refillPatchList (bool useFilter)
{
    // A leading "~" widens the search to the whole library: "~bass" looks for "bass" in every
    // entry, "bass" only in those left by the four columns. The mark wins over `useFilter`.
    const bool wide = searchText.startsWithChar ('~');
    const auto needle = wide ? searchText.substring (1) : searchText;
    const auto& source = useFilter && ! wide ? filtered[timbres] : library;
    const auto field = getSearchField();

    patchRows.removeAllChildren (nullptr);

    for (const auto& entry : source)
    {
        // An empty search text lets every entry through; otherwise the text may stand anywhere in
        // the field, in either case.
        if (needle.isNotEmpty() && entry.getProperty (field).toString().indexOfIgnoreCase (needle) < 0)
            continue;

        const int alpha = entry.hasProperty (alphaId) ? (int) entry.getProperty (alphaId) : -1;
        // The row gets its properties before it joins patchRows, so filling the list does not set
        // off the favourite and alpha callbacks.
        patchRows.appendChild (makePatchRow (entry, alpha), nullptr);
    }

    // Sorted before the callback, so that its receiver finds the rows in their final order.
    sortPatchRows (patchRows, sortMode);

    if (onPatchRowsChanged != nullptr)
        onPatchRowsChanged();
}

void LibraryFilter::setSearchText (const juce::String& text)
{
    searchText = text;
    refillPatchList (! text.startsWithChar ('~'));
}

void LibraryFilter::setSearchOption (int id)
{
    // Only stores the choice; the listener then repeats the search in the new field. Ids of 0 or
    // below are ignored, and storing the same id again does nothing.
    if (id > 0)
        getChildOfProperties (searchBarStateType).setProperty (idId, id, nullptr);
}

int LibraryFilter::getSearchOption() const
{
    // Being const, this looks the child up without creating it. A missing child gives an invalid
    // tree, whose getProperty returns the default 1, a search by name.
    return (int) properties->getChildWithName (searchBarStateType).getProperty (idId, 1);
}

juce::Identifier LibraryFilter::getSearchField() const
{
    switch (getSearchOption())
    {
        case 2: return authorId;
        case 3: return notesId;
        default: return nameId;
    }
}

void LibraryFilter::setSortState (int id)
{
    // The rows are sorted by the listener, which passes the new id to applySortMode.
    getChildOfProperties (patchSortStateType).setProperty (idId, id, nullptr);
}

void LibraryFilter::applySortMode (int id)
{
    // Puts the present rows in a new order without filtering or searching again. The mode is kept
    // for later refills.
    sortMode = id;
    sortPatchRows (patchRows, sortMode);
    if (onPatchRowsChanged != nullptr)
        onPatchRowsChanged();
}

void LibraryFilter::setAndMode (int column, bool andMode)
{
    if (column != types && column != timbres)
        return;

    (column == types ? typeAndMode : timbreAndMode) = andMode;
    getChildOfProperties (andOrStatesType).setProperty (column == types ? typeAndKey : timbreAndKey,
                                                         andMode ? "and" : "or", nullptr);

    // The same selection again, through "ALL", so the filter runs in the new mode.
    const auto selection = getSelectedRows (column);
    // The selection was saved above because this call replaces it. The new mode must already be
    // set, as the filter runs inside selectRows.
    selectRows (column, { 0 });
    // If nothing or only "ALL" was selected, the call above has done all that is needed, and "ALL"
    // stays selected.
    if (! selection.isEmpty() && selection != juce::Array<int> { 0 })
        selectRows (column, selection);
}

//==============================================================================
void LibraryFilter::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The parent tells where the change belongs: a patch row, a row of one of the four lists or a
    // child of the properties tree. Trees compare as equal only when they are the same node, not
    // when their contents match.
    const auto parent = tree.getParent();

    if (parent == patchRows)
    {
        // A bool true and the number 1 both read as "1". For the alpha number, -1 reports that the
        // property was removed.
        if (property == favouriteId && onFavouriteChanged != nullptr)
            onFavouriteChanged (tree.getProperty (favouriteId).toString() == "1", tree);
        else if (property == alphaId && onAlphaChanged != nullptr)
            onAlphaChanged (tree.hasProperty (alphaId) ? (int) tree.getProperty (alphaId) : -1, tree);
        return;
    }

    if (property == selectedId)
    {
        for (const auto& columnRows : rows)
            if (parent == columnRows)
            {
                applyListSelection (parent.getType(), getListData (tree), (bool) tree.getProperty (selectedId, false));
                return;
            }
        return;
    }

    // Of the properties tree, only "id" in a direct child counts, so storing the and/or modes
    // passes by here; setAndMode applies those itself.
    if (parent != *properties || property != idId)
        return;

    if (tree.hasType (searchBarStateType))
    {
        // The text is unchanged, but setting it again refills the rows using the newly chosen
        // field.
        setSearchText (searchText);
        if (onSearchOptionApplied != nullptr)
            onSearchOptionApplied (getSearchOption());
    }
    else if (tree.hasType (patchSortStateType))
    {
        // Applied before it is reported, so the callback finds the rows already sorted.
        applySortMode ((int) tree.getProperty (idId));
        if (onSortModeApplied != nullptr)
            onSortModeApplied (sortMode);
    }
}
}
