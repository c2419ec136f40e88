/*
 * Saves, reads and applies single table files, and supplies the initial table. Reading goes
 * through readTableFile, which checks the path, the read limits and the kind of table before
 * TableState applies the tree. Saving writes the file first and only then updates the table's own
 * state, so a failed write leaves that step undone. Loader remembers the tree it last applied to
 * each table, so loading an unchanged file again keeps later edits. Failures come back as message
 * texts in the result structs, or as false or an invalid tree from the initial-table functions.
 */
#include "TableFiles.h"

#include "Engine/Tables/LFOTable.h"
#include "Engine/Tables/Wavetable.h"
#include "Resources/EmbeddedResources.h"
#include "TableStorage/TableState.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

namespace TableFiles
{
namespace
{
    const juce::Identifier nameId ("name");
    const juce::Identifier categoryId ("category");
    const juce::Identifier notesId ("notes");

    constexpr const char* userCategory = "User";

    juce::String quoted (const juce::File& file)
    {
        return "\"" + file.getFileName() + "\"";
    }

    // The article is part of the text, so the message in readTableFile reads "holds an LFO shape,
    // not a wavetable".
    juce::String kindName (int tableType)
    {
        return tableType == TableBase::lfoTableType ? "an LFO shape" : "a wavetable";
    }

    // True when a file could be made at `folder`: the nearest part of the path that
    // exists is a folder we may write into. Probes nothing on disk.
    bool canWriteBelow (const juce::File& folder)
    {
        // With only /a present, a query for /a/b/c climbs to /a and tests that. A root is its own
        // parent, which ends the climb when nothing on the path exists.
        auto f = folder;
        while (! f.exists())
        {
            const auto parent = f.getParentDirectory();
            if (parent == f)
                return false;
            f = parent;
        }

        return f.isDirectory() && f.hasWriteAccess();
    }

    std::unique_ptr<TableBase> makeTable (int tableType)
    {
        if (tableType == TableBase::lfoTableType)
            return std::make_unique<LFOTable>();
        return std::make_unique<Wavetable>();
    }

    // Typed properties in place of the text an XML resource carries.
    void normaliseKeys (juce::ValueTree& table)
    {
        // Converted only when present, so a table without this property does not gain one.
        if (table.hasProperty ("interpolation-type"))
            table.setProperty ("interpolation-type", (int) table.getProperty ("interpolation-type"), nullptr);

        // The loop variables are handles to shared nodes, so setting a property through them
        // changes the table itself. A missing position or coordinate becomes 0.
        for (auto key : table)
        {
            key.setProperty ("position", (int) key.getProperty ("position"), nullptr);

            for (auto point : key)
                for (const auto* id : { "x", "y", "power" })
                    point.setProperty (id, (double) point.getProperty (id), nullptr);
        }
    }
}

varnek::TreeReadLimits getReadLimits()
{
    varnek::TreeReadLimits limits;
    limits.maxDepth = 8;
    limits.maxFileBytes = (size_t) 4 * 1024 * 1024;
    limits.maxInflatedBytes = (size_t) 4 * 1024 * 1024;
    return limits;
}

juce::String getExtension (int tableType)
{
    return tableType == TableBase::lfoTableType ? ".vkln" : ".vkwv";
}

// The kind comes from the children, not from the file extension. All of them must be of one type:
// three "WaveSource" and one "LineSource" give -1, as does a tree without children.
int getTreeType (const juce::ValueTree& tree)
{
    int waves = 0, lines = 0;
    for (const auto& child : tree)
    {
        waves += child.hasType ("WaveSource") ? 1 : 0;
        lines += child.hasType ("LineSource") ? 1 : 0;
    }

    const int n = tree.getNumChildren();
    if (n > 0 && waves == n)
        return TableBase::wavetableType;
    if (n > 0 && lines == n)
        return TableBase::lfoTableType;
    return -1;
}

juce::File getCommonUserFolder()
{
    return varnek::getTableFolder().getChildFile ("User");
}

// Both possible results lie within the folders getScanFolders lists, so a table saved here is in a
// scanned place.
juce::File getSaveFolder()
{
    const auto common = getCommonUserFolder();
    return canWriteBelow (common) ? common : varnek::getPersonalTableFolder();
}

juce::Array<juce::File> getScanFolders()
{
    return { varnek::getTableFolder(), varnek::getPersonalTableFolder() };
}

juce::File getInitFile (int tableType)
{
    return varnek::getTableFolder().getChildFile ("Init" + getExtension (tableType));
}

// The cut comes before the slashes are removed, so the result can be shorter than the limit but
// not longer.
juce::String cleanName (const juce::String& typed)
{
    return typed.substring (0, maxNameLength).removeCharacters ("/");
}

juce::String cleanNotes (const juce::String& typed)
{
    return typed.substring (0, maxNotesLength);
}

// Finds a free name without creating the file: "Lead" gives "Lead.vkwv", then "Lead (2).vkwv" when
// that exists. Another writer could take the name before it is used.
juce::File proposeFile (const juce::String& name, int tableType, const juce::File& folder)
{
    auto base = varnek::lyx::makeSafeFileName (name);
    if (base.isEmpty())
        base = "Untitled";

    const auto ext = getExtension (tableType);
    auto file = folder.getChildFile (base + ext);

    for (int n = 2; file.exists() && n < 100000; ++n)
        file = folder.getChildFile (base + " (" + juce::String (n) + ")" + ext);

    // Reached with an existing file only when every number up to 99999 is taken; the framework
    // then picks the name.
    return file.exists() ? folder.getNonexistentChildFile (base, ext, true) : file;
}

juce::File withExtension (const juce::File& chosen, int tableType)
{
    const auto ext = getExtension (tableType);
    if (chosen == juce::File() || chosen.hasFileExtension (ext))
        return chosen;

    // Appended to the full name instead of replacing a suffix, so "Bass v1.5" becomes "Bass
    // v1.5.vkwv" and keeps its ".5".
    return chosen.getSiblingFile (chosen.getFileName() + ext);
}

juce::String getTableName (const TableBase& table)
{
    // "--" stands for a table without its own state or without a name property; a stored empty
    // name is returned as it is.
    const auto own = TableState::getOwnState (table);
    return own.isValid() && own.hasProperty (nameId) ? own.getProperty (nameId).toString() : juce::String ("--");
}

// Stores the texts as given, whereas saveTable passes name and notes through cleanName and
// cleanNotes. Without an own state there is nothing to write to, and the call does nothing.
void setTableMetadata (TableBase& table, const juce::String& name, const juce::String& category,
                       const juce::String& notes)
{
    auto own = TableState::getOwnState (table);
    if (! own.isValid())
        return;

    own.setProperty (nameId, name, nullptr);
    own.setProperty (categoryId, category, nullptr);
    own.setProperty (notesId, notes, nullptr);
}

SaveResult saveTable (TableBase& table, const juce::File& chosen, const juce::String& name,
                      const juce::String& notes)
{
    SaveResult result;

    if (chosen == juce::File())
    {
        result.error = "No file was chosen.";
        return result;
    }

    // Checked before the extension is added: a folder must not become a file beside it.
    result.file = withExtension (chosen, table.getType());

    if (chosen.isDirectory() || result.file.isDirectory())
    {
        result.error = quoted (chosen.isDirectory() ? chosen : result.file) + " is a folder. Choose a file name.";
        // Emptied so that the result does not point at a folder. A failed write further down keeps
        // the path, which its message names.
        result.file = juce::File();
        return result;
    }

    // The metadata goes into the tree before writing so that the file carries it. The category is
    // "User" whatever the table had before.
    auto state = TableState::getState (table);
    state.setProperty (nameId, cleanName (name), nullptr);
    state.setProperty (categoryId, userCategory, nullptr);
    state.setProperty (notesId, cleanNotes (notes), nullptr);

    if (! varnek::saveGzippedValueTree (state, result.file))
    {
        result.error = "The table could not be saved as " + quoted (result.file)
                     + ". Choose a folder you can write to.";
        return result;
    }

    // Only now, with the file on disk: the table carries the saved metadata, and a
    // revert returns to the saved table. A tree of its own, apart from the one written.
    TableState::setOwnState (table, state.createCopy());
    result.saved = true;
    return result;
}

ReadResult readTableFile (const juce::File& file, int tableType)
{
    ReadResult result;

    // The path is tested from the general case to the particular, so the message names the actual
    // cause and nothing is opened for a bad path.
    if (file == juce::File())
        result.error = "No file was chosen.";
    else if (file.isDirectory())
        result.error = quoted (file) + " is a folder, not a table file.";
    else if (! file.existsAsFile())
        result.error = quoted (file) + " does not exist.";

    if (result.error.isNotEmpty())
        return result;

    auto tree = varnek::loadGzippedValueTree (file, getReadLimits());
    // An unreadable file and a tree of mixed or unknown children both become -1 and share one
    // message. Either the tree or the error is set on return, not both.
    const auto type = tree.isValid() ? getTreeType (tree) : -1;

    if (type < 0)
        result.error = quoted (file) + " is not a table file.";
    else if (type != tableType)
        result.error = quoted (file) + " holds " + kindName (type) + ", not " + kindName (tableType) + ".";
    else
        result.tree = tree;

    return result;
}

LoadResult Loader::load (TableBase& table, const juce::File& file)
{
    LoadResult result;
    auto read = readTableFile (file, table.getType());

    if (! read.tree.isValid())
    {
        result.error = read.error;
        return result;
    }

    // Both tests below are needed. Equality of trees means the same shared node, so it fails once
    // the table holds another tree; isEquivalentTo compares content, so it fails once the file has
    // changed.
    const auto it = lastLoaded.find (&table);

    // The table still holds the tree it loaded last (its own tree is that very tree)
    // and the file is unchanged: leave the table, and whatever was edited since.
    if (it != lastLoaded.end() && it->second == TableState::getOwnState (table) && it->second.isEquivalentTo (read.tree))
    {
        // Here applied is left unset: the request succeeded, but the table was not touched.
        result.loaded = true;
        return result;
    }

    if (! TableState::setState (table, read.tree))
    {
        result.error = quoted (file) + " does not hold a usable table.";
        return result;
    }

    // Recorded only after the table accepted the tree, so a refused file leaves the previous entry
    // in place.
    lastLoaded[&table] = read.tree;
    result.loaded = result.applied = true;
    return result;
}

void Loader::forget (const TableBase& table)
{
    // Entries are keyed by address and keep their tree alive, so a table that goes away should be
    // forgotten. An unknown table is ignored.
    lastLoaded.erase (&table);
}

juce::ValueTree createInitTableState (int tableType)
{
    const auto patch = EmbeddedResources::findXmlTree ("Init.xml");
    // The children are ordered oscillator 1, oscillator 2, LFO 1, LFO 2, so index 2 is the first
    // LFO and 0 the first oscillator. The copy leaves the patch tree unchanged.
    auto source = patch.getChildWithName ("wavetable_data")
                      .getChild (tableType == TableBase::lfoTableType ? 2 : 0).createCopy();
    normaliseKeys (source);

    // A temporary table takes the source in and gives its state back, so the result is in the form
    // TableState produces. An invalid source passes through normaliseKeys unchanged and ends here.
    auto table = makeTable (tableType);
    if (! source.isValid() || ! TableState::setState (*table, source))
        return {};

    auto state = TableState::getState (*table);
    state.setProperty (nameId, "Init", nullptr);
    return state;
}

bool loadInitTable (TableBase& table)
{
    // The file in the table folder comes first. When it is missing, of the wrong kind or refused
    // by the table, the embedded patch is used and the read error is dropped; false means both
    // failed.
    const auto read = readTableFile (getInitFile (table.getType()), table.getType());

    if (read.tree.isValid() && TableState::setState (table, read.tree))
        return true;

    const auto builtIn = createInitTableState (table.getType());
    return builtIn.isValid() && TableState::setState (table, builtIn);
}
}
