#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The rows of the table browser's list of user table files, without components: a
// scan of the table folders for one extension, grouped by category, and the
// selection that the keys, the mouse and the editor move.
//
// Rows are the nodes of a "WTPresets" tree in pre-order: "Preset" nodes {"name",
// "path", "category", "selected"} and, when the files carry two or more distinct
// categories, "Category" nodes {"name"} holding their presets. Presets without a
// category come first, then the categories in ascending order (ignoring case, so
// "Bass" and "bass" are two adjacent groups), each with its presets by name.
// With fewer than two categories the list is flat, by name.
//
// Message thread only.
class TablePresetList
{
public:
    // wildcard: "*.vkwv" or "*.vkln"; folders: searched recursively, in order.
    TablePresetList (const juce::String& wildcard, const juce::Array<juce::File>& folders);

    // Scans the folders again and rebuilds every row. Files that do not read as a
    // table of the list's kind get no row; a file found twice is listed once. The
    // selection follows the selected file's path when it is still listed, else
    // there is none.
    void refresh();

    const juce::ValueTree& getTree() const noexcept { return tree; }
    int getNumRows() const noexcept { return (int) rows.size(); }
    juce::ValueTree getRow (int index) const;
    bool isCategoryRow (int index) const;
    juce::String getRowName (int index) const;

    int getSelectedRow() const noexcept { return selected; }
    juce::String getSelectedPath() const;

    // A click: selects a preset row. False (nothing changes) for a category row, a
    // row out of range or the row already selected; true when the caller should load.
    // The first row that selectByName chose only in place of a missing name counts as
    // not yet selected: the file it shows is not the one loaded.
    bool selectRow (int index);

    // The up (-1) and down (+1) keys: the next preset row in that direction, passing
    // over category rows. Without a selection, down selects the first preset and up
    // the last. When no preset lies that way the selection stays. True when the
    // selection changed (the caller then loads the file).
    bool moveSelection (int step);

    // Selects the first preset named exactly so, else the first preset; the caller
    // loads nothing. An empty list, or one without presets, selects nothing.
    void selectByName (const juce::String& name);

private:
    void setSelected (int index);
    int firstPreset (int from, int direction) const;

    juce::String wildcard;
    juce::Array<juce::File> folders;
    juce::ValueTree tree { "WTPresets" };
    std::vector<juce::ValueTree> rows;
    int selected = -1;
    bool selectedStandsIn = false; // chosen by selectByName for want of the name
};
