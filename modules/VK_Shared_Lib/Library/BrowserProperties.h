#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace varnek::lyx
{
    // The patch browser's persistent choices: the tree "LYX_Props", held as a child of
    // the root "user" of the user data file beside the user settings and "MIDICC".
    //
    // Children, in order: "ProgChangeSlots" ("Slot1".."Slot128", each "assigned_patch"
    // "Empty" and "path" ""), "AndOrStates" ("typeAndFilterState" and
    // "timbreAndFilterState", "or"), "QsConfimationState" ("state" true),
    // "ProgChangeOverwriteState" ("state" true), "PatchSortState" ("id" 4),
    // "SearchBarState" ("id" 1), "LastDirectorySaved" ("state" the user patch folder),
    // and, once the patch folders have been stored, "GlobalDirectoryList" ("Dir0",
    // "Dir1", ...).
    //
    // How the processor's user data file keeps it:
    //   reading:  loadBrowserProperties (userRoot) and loadDirectoryList (userRoot)
    //             with the "user" tree already read (or the file overloads);
    //   writing:  storeDirectoryList (props, folders), then
    //             storeBrowserProperties (userRoot, props) before the file is written.
    namespace BrowserProps
    {
        constexpr const char* treeType = "LYX_Props";
        constexpr int numProgramChangeSlots = 128;
        constexpr const char* emptySlot = "Empty";

        enum PatchSort { sortAToZ = 1, sortZToA = 2, sortFavourites = 3, sortAlpha = 4 };
        enum SearchField { searchName = 1, searchAuthor = 2, searchNotes = 3 };
    }

    // A new shared tree with every default.
    std::shared_ptr<juce::ValueTree> createDefaultBrowserProperties();

    // The defaults, with every child that `userRoot`'s "LYX_Props" holds and the
    // defaults know taking the default's place (at the saved child's index). Saved
    // children without a default counterpart ("GlobalDirectoryList" among them) are
    // not taken. An invalid `userRoot` gives the defaults.
    std::shared_ptr<juce::ValueTree> loadBrowserProperties (const juce::ValueTree& userRoot);

    // The same, reading the user data file (a missing or corrupt file gives defaults).
    std::shared_ptr<juce::ValueTree> loadBrowserProperties (const juce::File& userDataFile);

    // The patch folders kept in "GlobalDirectoryList", in "Dir0", "Dir1", ... order.
    // Factory then user folder when there is no data, or when the data has no folder
    // list (so an old or partial data file never hides every patch). The first two
    // rows keep their places, as an empty juce::File when blank or not an absolute
    // path; later entries that are not absolute paths are skipped.
    juce::Array<juce::File> loadDirectoryList (const juce::ValueTree& userRoot);
    juce::Array<juce::File> loadDirectoryList (const juce::File& userDataFile);

    // Rewrites "GlobalDirectoryList" of `props` from `folders` and moves it to the end.
    void storeDirectoryList (juce::ValueTree& props, const juce::Array<juce::File>& folders);

    // Puts a deep copy of `props` into `userRoot` in place of its "LYX_Props" child (or
    // at the end when it had none).
    void storeBrowserProperties (juce::ValueTree& userRoot, const juce::ValueTree& props);
}
