/*
 * Builds the browser's rows by reading the table files in the given folders, and keeps one
 * selection over them. refresh, which the constructor also calls, turns usable files into preset
 * nodes, sorts and groups them into tree, then flattens that into rows. Both hold handles to the
 * same nodes, so the "selected" property written through rows shows in tree as well. Row indices
 * hold only until the next refresh, which finds the old selection again by its path. Selection
 * changes go through setSelected, which clears selectedStandsIn, so code that wants the flag sets
 * it afterwards.
 */
#include "TablePresetList.h"

#include "TableFiles.h"

#include <algorithm>

namespace
{
    const juce::Identifier presetType ("Preset");
    const juce::Identifier categoryType ("Category");
    const juce::Identifier nameId ("name");
    const juce::Identifier pathId ("path");
    const juce::Identifier categoryId ("category");
    const juce::Identifier selectedId ("selected");

    juce::String text (const juce::ValueTree& node, const juce::Identifier& id)
    {
        return node.getProperty (id).toString();
    }

    // Ignoring case first; the exact text and then the path only break ties, so the
    // order never depends on the order the file system lists files in.
    int compareBy (const juce::ValueTree& a, const juce::ValueTree& b, const juce::Identifier& id)
    {
        const auto x = text (a, id), y = text (b, id);
        // For "Bass" and "bass" this gives 0, so the exact comparison decides and "Bass" comes
        // first, its capital having the lower character code.
        if (const int c = x.compareIgnoreCase (y))
            return c;
        return x.compare (y);
    }

    bool byName (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        if (const int c = compareBy (a, b, nameId))
            return c < 0;
        return text (a, pathId) < text (b, pathId);
    }
}

TablePresetList::TablePresetList (const juce::String& wildcardToUse, const juce::Array<juce::File>& foldersToScan)
    : wildcard (wildcardToUse), folders (foldersToScan)
{
    refresh();
}

void TablePresetList::refresh()
{
    const auto previousPath = getSelectedPath();
    const bool previousStoodIn = selectedStandsIn;
    // A wildcard such as "*.vkln" gives 1; one without the LFO extension counts as 0, a wavetable.
    const int type = wildcard.endsWithIgnoreCase (TableFiles::getExtension (1)) ? 1 : 0;

    std::vector<juce::ValueTree> presets;
    juce::StringArray seen;

    for (const auto& folder : folders)
    {
        if (! folder.isDirectory())
            continue;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, wildcard,
                                                       juce::File::FollowSymlinks::noCycles))
        {
            const auto path = file.getFullPathName();
            if (seen.contains (path))
                continue;
            // Recorded before the file is read, so a file refused below is not read again when a
            // later folder overlaps this one.
            seen.add (path);

            const auto table = varnek::loadGzippedValueTree (file, TableFiles::getReadLimits());
            if (! table.isValid() || TableFiles::getTreeType (table) != type)
                continue;

            juce::ValueTree preset (presetType);
            preset.setProperty (nameId, text (table, nameId), nullptr);
            preset.setProperty (pathId, path, nullptr);
            preset.setProperty (categoryId, text (table, categoryId), nullptr);
            preset.setProperty (selectedId, false, nullptr);
            presets.push_back (preset);
        }
    }

    // This only fixes the order in which the categories are collected below; names are sorted
    // later, within each group.
    std::stable_sort (presets.begin(), presets.end(),
                      [] (const auto& a, const auto& b) { return compareBy (a, b, categoryId) < 0; });

    juce::StringArray categories;
    for (const auto& p : presets)
        if (text (p, categoryId).isNotEmpty())
            categories.addIfNotAlreadyThere (text (p, categoryId)); // exact: "Bass" and "bass" differ

    tree.removeAllChildren (nullptr);

    // Presets without a category do not count: files with "Bass" and files with none make one
    // category, so the list stays flat.
    if (categories.size() < 2)
    {
        std::stable_sort (presets.begin(), presets.end(), byName);
        for (auto& p : presets)
            tree.appendChild (p, nullptr);
    }
    else
    {
        // Presets without a category first, by name, then one node per category.
        std::vector<juce::ValueTree> loose;
        for (const auto& p : presets)
            if (text (p, categoryId).isEmpty())
                loose.push_back (p);

        std::stable_sort (loose.begin(), loose.end(), byName);
        for (auto& p : loose)
            tree.appendChild (p, nullptr);

        for (const auto& category : categories)
        {
            std::vector<juce::ValueTree> members;
            for (const auto& p : presets)
                if (text (p, categoryId) == category)
                    members.push_back (p);

            std::stable_sort (members.begin(), members.end(), byName);

            juce::ValueTree group (categoryType);
            group.setProperty (nameId, category, nullptr);
            for (auto& p : members)
                group.appendChild (p, nullptr);
            tree.appendChild (group, nullptr);
        }
    }

    // Rows in pre-order. The old rows are gone, and with them any selection.
    rows.clear();
    // Must come before setSelected runs below, which would otherwise take the old index for a row
    // of the new list and write to that node.
    selected = -1;

    for (const auto& node : tree)
    {
        rows.push_back (node);
        for (const auto& child : node)
            rows.push_back (child);
    }

    // An empty path means nothing was selected. Paths are unique among the rows, so at most one
    // row matches.
    if (previousPath.isNotEmpty())
        for (int i = 0; i < getNumRows(); ++i)
            if (! isCategoryRow (i) && text (rows[(size_t) i], pathId) == previousPath)
                setSelected (i);

    // setSelected has cleared the flag, so it is put back last, and only when the row that stood
    // in is still listed.
    selectedStandsIn = previousStoodIn && selected >= 0;
}

juce::ValueTree TablePresetList::getRow (int index) const
{
    // An index out of range, -1 included, gives an invalid tree, which has no type and reads as
    // empty text. The callers rely on this instead of checking the index themselves.
    return index >= 0 && index < getNumRows() ? rows[(size_t) index] : juce::ValueTree();
}

bool TablePresetList::isCategoryRow (int index) const
{
    return getRow (index).hasType (categoryType);
}

juce::String TablePresetList::getRowName (int index) const
{
    return text (getRow (index), nameId);
}

juce::String TablePresetList::getSelectedPath() const
{
    return text (getRow (selected), pathId);
}

void TablePresetList::setSelected (int index)
{
    if (auto old = getRow (selected); old.isValid())
        old.setProperty (selectedId, false, nullptr);

    // A category row or an index out of range ends up as no selection.
    selected = getRow (index).hasType (presetType) ? index : -1;
    selectedStandsIn = false;

    if (auto now = getRow (selected); now.isValid())
        now.setProperty (selectedId, true, nullptr);
}

int TablePresetList::firstPreset (int from, int direction) const
{
    // The starting row itself counts, so callers pass the first row they would accept.
    for (int i = from; i >= 0 && i < getNumRows(); i += direction)
        if (! isCategoryRow (i))
            return i;

    return -1;
}

bool TablePresetList::selectRow (int index)
{
    if ((index == selected && ! selectedStandsIn) || getRow (index).hasType (presetType) == false)
        return false;

    setSelected (index);
    return true;
}

bool TablePresetList::moveSelection (int step)
{
    if (step == 0)
        return false;

    const int direction = step > 0 ? 1 : -1;
    int target;

    // With rows category, A, B, category, C and B (row 2) selected, a step of 1 starts at row 3,
    // passes the category and lands on C. From C the start is clamped to row 4, which is C again,
    // so nothing changes. From A a step of -1 meets only row 0, a category, and gives -1.
    if (selected < 0)
        target = firstPreset (direction > 0 ? 0 : getNumRows() - 1, direction);
    else
        target = firstPreset (juce::jlimit (0, getNumRows() - 1, selected + step), direction);

    // Nothing that way (the end of the list, or only category rows): stay.
    if (target < 0 || target == selected)
        return false;

    setSelected (target);
    return true;
}

void TablePresetList::selectByName (const juce::String& name)
{
    // The loop stops at the first match, so of several presets with the same name the topmost row
    // wins.
    int target = -1;
    for (int i = 0; i < getNumRows() && target < 0; ++i)
        if (! isCategoryRow (i) && getRowName (i) == name)
            target = i;

    setSelected (target >= 0 ? target : firstPreset (0, 1));
    selectedStandsIn = target < 0 && selected >= 0;
}
