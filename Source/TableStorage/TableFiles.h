#pragma once

#include "Engine/Tables/TableBase.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>

// User table files: a table's state tree written as one gzip-compressed value tree,
// ".vkwv" for a wavetable and ".vkln" for an LFO shape. The shared wavetables
// folder holds the initial tables ("Init.vkwv", "Init.vkln") and the musician's own
// tables in "User"; where that folder cannot be written (it belongs to the system
// on Linux) saves go to a personal folder in the user's documents. Both are listed.
//
// Message thread only. Nothing here runs on the audio thread: the tables are
// replaced through TableState::setState, and the table publishes the new frames.
namespace TableFiles
{
    // Table files are small (256 keys of 2 KiB each in base64 are about 700 KiB):
    // anything far beyond is not one of ours and is refused before it is inflated.
    varnek::TreeReadLimits getReadLimits();

    // ".vkwv" for a wavetable (type 0), ".vkln" for an LFO table (type 1).
    juce::String getExtension (int tableType);

    // The kind of table a tree describes by its keys: 0 for "WaveSource" children,
    // 1 for "LineSource" children, -1 when it is neither (no keys, mixed keys).
    int getTreeType (const juce::ValueTree& tree);

    juce::File getCommonUserFolder();   // the wavetables folder's "User"
    juce::File getSaveFolder();         // that folder when it can be written, else the personal folder
    juce::Array<juce::File> getScanFolders(); // the wavetables folder (with "User") and the personal folder
    juce::File getInitFile (int tableType);   // "Init.vkwv" / "Init.vkln" in the wavetables folder

    // What the save form makes of a typed name: the text box keeps 30 characters,
    // and "/" is taken out of the stored name.
    constexpr int maxNameLength = 30;
    constexpr int maxNotesLength = 200;
    juce::String cleanName (const juce::String& typed);
    juce::String cleanNotes (const juce::String& typed);

    // The file the save dialogue proposes in `folder`: the name made safe as a file
    // name ("Untitled" when nothing usable is left) with the table's extension, then
    // "name (2)", "name (3)" ... while taken.
    juce::File proposeFile (const juce::String& name, int tableType, const juce::File& folder);

    // A file chosen in the dialogue with the table's extension appended when it lacks
    // it ("My Pad" becomes "My Pad.vkwv"; "My.Pad" becomes "My.Pad.vkwv").
    juce::File withExtension (const juce::File& chosen, int tableType);

    // The name shown for a table: its own tree's "name", "--" when it has none.
    juce::String getTableName (const TableBase& table);

    // Sets "name", "category" and "notes" on the table's own tree; nothing when the
    // table has none.
    void setTableMetadata (TableBase& table, const juce::String& name, const juce::String& category,
                           const juce::String& notes);

    struct SaveResult
    {
        bool saved = false;
        juce::File file;        // what was written (the chosen file with its extension)
        juce::String error;     // for the caller to show when nothing was saved
    };

    // Writes the table's state with the given name and notes and the category "User"
    // to the chosen file (the extension appended when missing). Only once the file is
    // on disk does the table take the metadata, and does the saved table become its
    // revert point; a file that cannot be written leaves the table as it was and
    // comes back with a reason.
    SaveResult saveTable (TableBase& table, const juce::File& chosen, const juce::String& name,
                          const juce::String& notes);

    struct ReadResult
    {
        juce::ValueTree tree;   // valid only when the file holds a table of the wanted type
        juce::String error;
    };

    // Reads a table file for a table of the given type, with a reason when it cannot:
    // no file chosen, a folder, a missing file, not a table file, the other kind of table.
    ReadResult readTableFile (const juce::File& file, int tableType);

    struct LoadResult
    {
        bool loaded = false;    // the file's table is in the table (now or already)
        bool applied = false;   // the table was replaced by this call
        juce::String error;
    };

    // Loads table files into the editor's tables, remembering per table the tree it
    // loaded last. Loading the file that the table holds unchanged since its last
    // load again does nothing, so a second click on a browser row keeps the edits
    // made since. Anything else that replaces the table (a patch load, a copy, a
    // revert, a save, an import, "Init") ends that memory: the table's own tree is
    // then another tree. `forget` ends it explicitly.
    class Loader
    {
    public:
        LoadResult load (TableBase& table, const juce::File& file);
        void forget (const TableBase& table);

    private:
        std::map<const TableBase*, juce::ValueTree> lastLoaded;
    };

    // The initial table of a type from the embedded initial patch's "wavetable_data"
    // (oscillator 1 and LFO 1), as the table itself writes it, named "Init". The
    // build writes these trees as "Init.vkwv" and "Init.vkln".
    juce::ValueTree createInitTableState (int tableType);

    // Resets the table to the initial table: the "Init" file of its type when it
    // reads as a usable table, else the built-in initial table. Always replaces
    // the table; false only when neither could be used.
    bool loadInitTable (TableBase& table);
}
