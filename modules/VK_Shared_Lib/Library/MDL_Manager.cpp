/*
 * Keeps the list of usable patches in one value tree, fills it from a gzipped file or by scanning
 * the patch folders, and tells listeners when entries are selected, added or removed. A scan
 * collects into its own result, and applyScanResult swaps that into the live tree on the message
 * thread, whichever thread scanned. Selection travels as a property: setSelectedPatch flips
 * "selected" on entries, and the tree callback turns a true flag into patchSelected. Adding and
 * removing write the file before listeners hear of them, unless writes are held. Files go to the
 * trash only after passing the folder checks at the end.
 */
#include "MDL_Manager.h"

#include "PatchFile.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "VK_Shared_Lib/Threads/AlertThreadJob.h"

#include <cstring>
#include <unordered_set>
#include <utility>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace varnek::lyx
{
namespace
{
    const juce::Identifier patchType ("Patch");
    const juce::Identifier pathId ("path");
    const juce::Identifier selectedId ("selected");
    const juce::Identifier nameId ("name");
    const juce::Identifier collectionId ("collection");

    constexpr int searchFlags = juce::File::findFiles | juce::File::ignoreHiddenFiles;

    // Searches all subfolders; symbolic links are followed, but a link that leads back into its
    // own parents is not walked round for ever.
    juce::Array<juce::File> findPatchFiles (const juce::File& folder, const juce::String& wildcard)
    {
        return folder.findChildFiles (searchFlags, true, wildcard, juce::File::FollowSymlinks::noCycles);
    }

    bool isUsableFolder (const juce::File& folder)
    {
        return folder != juce::File() && folder.isDirectory();
    }

   #if JUCE_LINUX || JUCE_BSD
    // The user's trash as the freedesktop.org trash standard lays it out: the
    // file goes to Trash/files and a record of where it came from, and when, to
    // Trash/info, so a file manager can put it back. (JUCE moves the file alone.)
    juce::File getHomeTrashFolder()
    {
        // An unset variable or a relative value is ignored, and the trash under the home folder is
        // used.
        const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        if (juce::File::isAbsolutePath (dataHome))
            return juce::File (dataHome).getChildFile ("Trash");
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
    }

    // The record's path: every byte outside the unreserved characters and "/" is
    // written as %XX.
    juce::String escapeTrashPath (const juce::String& path)
    {
        juce::String escaped;
        for (const char* p = path.toRawUTF8(); *p != 0; ++p)
        {
            // Unsigned, because a byte such as C3 would otherwise be negative and print as eight
            // hex digits instead of two.
            const auto c = (unsigned char) *p;
            if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 128)
                escaped << (char) c;
            else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
                escaped << (char) c;
            else
                escaped << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }
        return escaped;
    }

    // Returns true only when the record is written and the file has left its old place. Names are
    // tried in turn: "Lead.xml", then "Lead.2.xml", "Lead.3.xml" and so on, each with its own
    // record such as "Lead.2.xml.trashinfo".
    bool moveToFreedesktopTrash (const juce::File& file)
    {
        if (! file.exists())
            return false;

        const auto trash = getHomeTrashFolder();
        const auto files = trash.getChildFile ("files");
        const auto info = trash.getChildFile ("info");
        // A trash made here is the user's own (mode 0700), as freedesktop.org asks.
        if (! trash.isDirectory()
            && (! trash.createDirectory() || ::chmod (trash.getFullPathName().toRawUTF8(), 0700) != 0))
            return false;
        for (const auto& folder : { files, info })
            if (! folder.isDirectory() && ! folder.createDirectory())
                return false;

        const auto record = juce::String ("[Trash Info]\nPath=") + escapeTrashPath (file.getFullPathName())
                            + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

        // The record is made first and exclusively: its name reserves the name in
        // files/ against another program trashing a file of the same name now.
        for (int attempt = 1; attempt < 10000; ++attempt)
        {
            const auto name = attempt == 1 ? file.getFileName()
                                           : file.getFileNameWithoutExtension() + "." + juce::String (attempt) + file.getFileExtension();
            const auto infoFile = info.getChildFile (name + ".trashinfo");
            const auto target = files.getChildFile (name);
            // A file can lie in files/ without a record, so the exclusive creation below would not
            // notice it; moving onto that name would replace it.
            if (target.exists())
                continue;

            // O_EXCL makes the call fail with EEXIST when the record is already there, so checking
            // and creating are one step. Only that error moves on to the next name; others, such
            // as a full disk or missing rights, would recur and end the attempt.
            const int fd = ::open (infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0)
            {
                if (errno == EEXIST)
                    continue;
                return false;
            }
            const auto* text = record.toRawUTF8();
            const auto size = (ssize_t) std::strlen (text);
            // A short write counts as failure. The result is kept rather than returned at once, so
            // that the descriptor is closed on either outcome.
            const bool written = ::write (fd, text, (size_t) size) == size;
            const bool closed = ::close (fd) == 0;

            if (written && closed && file.moveFileTo (target) && ! file.exists())
                return true;

            // The record goes again when the move did not succeed, or the trash would list a file
            // it does not hold.
            infoFile.deleteFile();
            return false;
        }
        return false;
    }
   #endif

    // What the library needs of a patch file: "metadata" and "macro_data" in full, the
    // other children only as present-or-not. Saves turning every "PARAM" and table
    // point into tree nodes during a scan.
    juce::ValueTree readPatchOutline (const juce::File& file)
    {
        // An unreadable file, another root element or a missing "metadata" gives an invalid tree,
        // which the scan lists as an invalid file.
        const auto xml = readXmlFile (file);
        if (xml == nullptr || ! isNamed (*xml, "patch") || childNamed (*xml, "metadata") == nullptr)
            return {};

        juce::ValueTree patch ("patch");
        for (auto* child : xml->getChildIterator())
        {
            // Text between elements has no tag name to build a node from.
            if (child->isTextElement())
                continue;

            if (isNamed (*child, "metadata") || isNamed (*child, "macro_data"))
                patch.appendChild (valueTreeFromXml (*child), nullptr);
            else
                patch.appendChild (juce::ValueTree (child->getTagName()), nullptr);
        }

        return patch;
    }

    // Two patches count as duplicates when both name and collection match exactly. Without the
    // separator, "Bass 1" in "2 Set" and "Bass 12" in " Set" would both give "Bass 12 Set".
    std::string duplicateKey (const juce::ValueTree& metadata)
    {
        // The unit separator cannot be typed into a name field, so the key is unambiguous.
        return (metadata.getProperty (nameId).toString() + juce::String::charToString (0x1f)
                + metadata.getProperty (collectionId).toString()).toStdString();
    }
}

MDL_Manager::MDL_Manager (const juce::File& file, juce::UndoManager* undo)
    : undoManager (undo), libraryFile (file), personalFavourites (file.getSiblingFile (PersonalFavourites::fileName))
{
    library.addListener (this);
}

MDL_Manager::~MDL_Manager()
{
    // A scan still waiting for the message thread is dropped here, so handleAsyncUpdate cannot run
    // on an object that is being destroyed.
    cancelPendingUpdate();
    library.removeListener (this);
}

void MDL_Manager::setFileWildcard (const juce::String& wildcard) { fileWildcard = wildcard; }
void MDL_Manager::addListener (Listener* listener)               { listeners.add (listener); }
void MDL_Manager::removeListener (Listener* listener)            { listeners.remove (listener); }

//==============================================================================
bool MDL_Manager::loadLibrary()
{
    library.removeAllChildren (nullptr);

    const auto stored = loadGzippedValueTree (libraryFile);
    const bool usable = stored.hasType (library.getType());

    if (usable)
    {
        library.copyPropertiesFrom (stored, nullptr);

        for (const auto& child : stored)
        {
            if (! child.hasType (patchType))
                continue;

            // A node can have only one parent, and the stored tree is being iterated, so the entry
            // is copied instead of moved across.
            auto entry = child.createCopy();
            entry.removeProperty (selectedId, nullptr); // selection is never restored
            library.appendChild (entry, nullptr);
        }

        // Entries whose file is gone (or whose path is no usable path at all) are dropped.
        for (int i = library.getNumChildren(); --i >= 0;)
        {
            if (fileFromStoredPath (library.getChild (i).getProperty (pathId).toString()).existsAsFile())
                continue;

            library.removeChild (i, nullptr);
            ++prunedCount;
        }
    }

    personalFavourites.applyTo (library);

    // Written back only when something was dropped, so an ordinary load leaves the file untouched.
    if (prunedCount > 0)
    {
        saveLibrary();
        prunedCount = 0;
    }

    return usable;
}

bool MDL_Manager::saveLibrary()
{
    if (writesHeld)
    {
        savePending = true;
        return true;
    }
    return saveGzippedValueTree (copyWithoutSelection(), libraryFile);
}

bool MDL_Manager::releaseWrites()
{
    // Cleared before saving, since saveLibrary would otherwise just note the save as pending
    // again. The exchange below also clears that note, so a second release writes nothing.
    writesHeld = false;
    if (! std::exchange (savePending, false))
        return true;
    return saveLibrary();
}

//==============================================================================
MDL_Manager::ScanResult MDL_Manager::scanPatchFolders (gui::AlertThreadJob* job, juce::Array<juce::File>& scanFiles,
                                                       const LegacyPredicate& isLegacyFile) const
{
    ScanResult result;
    if (patchFolders == nullptr)
        return result;

    // Taken as copies, so both passes work on the same folders and wildcard.
    const auto folders = *patchFolders;
    const auto wildcard = fileWildcard;

    for (const auto& folder : folders)
        if (isUsableFolder (folder))
            result.totalFiles += findPatchFiles (folder, wildcard).size();

    std::unordered_set<std::string> seen;

    for (const auto& folder : folders)
    {
        if (! isUsableFolder (folder))
            continue;

        // The caller's array is overwritten for each folder and iterated below, so it must not be
        // changed elsewhere during the scan, and afterwards it holds the files of the last usable
        // folder only.
        scanFiles = findPatchFiles (folder, wildcard);

        for (const auto& file : scanFiles)
        {
            if (job != nullptr)
            {
                if (job->shouldExit())
                {
                    result.cancelled = true;
                    // Leaves only the file loop. The outer loop goes on to the next folder, where
                    // the same test stops at the first file while the job still asks to exit.
                    break;
                }

                // Files may have appeared since the count, so the number is capped at the total
                // and the progress does not pass 1. With 200 counted files, the 50th reports 0.25.
                if (result.scannedFiles < result.totalFiles)
                    ++result.scannedFiles;

                job->setProgress ((double) result.scannedFiles / (double) result.totalFiles);
            }
            else
            {
                ++result.scannedFiles;
            }

            // Asked before the file is parsed, so a legacy file is listed as such and not as
            // invalid. An empty predicate skips the test.
            if (isLegacyFile && isLegacyFile (file))
            {
                result.legacyFiles.add (file);
                continue;
            }

            const auto patch = readPatchOutline (file);
            if (! patch.isValid() || isInvalidPatch (patch, file.getFullPathName()))
            {
                result.invalidFiles.add (file);
                continue;
            }

            // A patch of another instrument takes no place in the library, so it must
            // not claim a name and collection that one of ours then repeats.
            const auto metadata = patch.getChildWithName ("metadata");
            if (! isThisInstrument (metadata))
                continue;

            // The first file with a given name and collection wins, so folder order matters: a
            // copy in the user folder of a patch already found in the factory folder is listed as
            // the duplicate.
            if (! seen.insert (duplicateKey (metadata)).second)
            {
                result.duplicateFiles.add (file);
                continue;
            }

            result.library.appendChild (createLibraryEntry (patch, file.getFullPathName()), nullptr);
        }
    }

    return result;
}

// The scan runs on the calling thread; only the way its result reaches applyScanResult differs:
// directly on the message thread, through the job's whenFinished callback, or through pendingScan
// and an async update when there is no job.
void MDL_Manager::rebuildLibrary (gui::AlertThreadJob* job, juce::Array<juce::File>& scanFiles,
                                  LegacyPredicate isLegacyFile)
{
    auto result = scanPatchFolders (job, scanFiles, isLegacyFile);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyScanResult (std::move (result));
        return;
    }

    if (job != nullptr)
    {
        // Held by a shared pointer, so copying the callback does not copy the whole result.
        auto shared = std::make_shared<ScanResult> (std::move (result));
        job->whenFinished ([this, shared] { applyScanResult (std::move (*shared)); });
        return;
    }

    {
        const juce::ScopedLock lock (pendingLock);
        // A result not yet picked up is replaced, so after two quick scans only the later one is
        // applied.
        pendingScan = std::make_unique<ScanResult> (std::move (result));
    }
    triggerAsyncUpdate();
}

void MDL_Manager::handleAsyncUpdate()
{
    std::unique_ptr<ScanResult> result;
    {
        // The lock covers only the handover. Applying the result saves a file and notifies tree
        // listeners, which should not keep a scanning thread waiting.
        const juce::ScopedLock lock (pendingLock);
        result = std::move (pendingScan);
    }

    if (result != nullptr)
        applyScanResult (std::move (*result));
}

void MDL_Manager::applyScanResult (ScanResult result)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A scan stopped part-way knows only some of the files: the library it would have
    // replaced, with its lists and its file, stays until a scan completes.
    if (result.cancelled)
        return;

    library.removeAllChildren (nullptr);

    // A node must leave its old parent before it joins another. The entries are gathered first
    // because detaching them while iterating the result would upset the iteration.
    juce::Array<juce::ValueTree> entries;
    for (const auto& entry : result.library)
        entries.add (entry);

    result.library.removeAllChildren (nullptr);
    for (auto& entry : entries)
        library.appendChild (entry, nullptr);

    // Applied before the save below, so the file written matches the tree in memory.
    personalFavourites.applyTo (library);

    invalidFiles = std::move (result.invalidFiles);
    legacyFiles = std::move (result.legacyFiles);
    duplicateFiles = std::move (result.duplicateFiles);

    saveLibrary();
}

//==============================================================================
void MDL_Manager::addPatchFile (const juce::String& path)
{
    // An unreadable patch adds nothing and leaves the selection as it was.
    const auto patch = readPatchFile (fileFromStoredPath (path));
    if (! patch.isValid())
        return;

    // The entry must be in the library before the selection moves, because setSelectedPatch looks
    // it up by path.
    addEntry (createLibraryEntry (patch, path));
    setSelectedPatch (path);
}

void MDL_Manager::addEntry (juce::ValueTree entry)
{
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();

    library.appendChild (entry, nullptr);

    // The file follows at once: another instance, or this one restarted, must find
    // a patch saved here without a rescan.
    saveLibrary();
    listeners.call ([&entry] (Listener& l) { l.patchAdded (entry); });
}

bool MDL_Manager::removePatches (const juce::StringArray& paths, bool notify, bool moveFilesToTrash)
{
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();

    // One path that fails does not stop the rest; it only turns the result to false. Listeners get
    // a single patchRemoved for the batch, carrying the last entry removed, so they should refresh
    // as a whole rather than drop just that entry.
    bool allRemoved = true;
    juce::ValueTree lastRemoved;
    for (const auto& path : paths)
    {
        auto entry = findEntryByPath (path);
        if (! entry.isValid() || ! fileFromStoredPath (path).existsAsFile())
        {
            allRemoved = false;
            continue;
        }

        // A file left where it was keeps its entry: dropped, the patch would be
        // missing from the list while its file stays, and come back at the next rescan.
        if (moveFilesToTrash && ! moveToTrashIfOurs (fileFromStoredPath (path)))
        {
            allRemoved = false;
            continue;
        }

        library.removeChild (entry, nullptr);
        lastRemoved = entry;
    }

    saveLibrary();

    if (notify && lastRemoved.isValid())
        listeners.call ([&lastRemoved] (Listener& l) { l.patchRemoved (lastRemoved); });

    return allRemoved;
}

bool MDL_Manager::removePatch (const juce::String& path, bool notify, bool moveFileToTrash)
{
    // Selection changes are undoable but removals are not. An older step left in the history could
    // set "selected" on an entry that has left the library.
    if (undoManager != nullptr)
        undoManager->clearUndoHistory();

    auto entry = findEntryByPath (path);
    if (! entry.isValid() || ! fileFromStoredPath (path).existsAsFile())
        return false;

    if (moveFileToTrash && ! moveToTrashIfOurs (fileFromStoredPath (path)))
        return false;

    library.removeChild (entry, nullptr);
    saveLibrary();

    // The local handle keeps the removed entry alive, so listeners can still read its properties
    // although it has no parent any more.
    if (notify)
        notifyPatchRemoved (entry);

    return true;
}

bool MDL_Manager::forgetMissingPatch (const juce::String& path)
{
    // Handles just one case: a listed entry whose file is gone. For an unknown path it returns
    // false, and setSelectedPatch then goes on to clear the selection.
    auto entry = findEntryByPath (path);
    const auto file = fileFromStoredPath (path);
    if (! entry.isValid() || path.isEmpty() || file.existsAsFile())
        return false;

    if (undoManager != nullptr)
        undoManager->clearUndoHistory();

    library.removeChild (entry, nullptr);
    saveLibrary();
    notifyPatchRemoved (entry);
    listeners.call ([&file] (Listener& l) { l.patchFileMissing (file); });
    return true;
}

bool MDL_Manager::moveFileToTrash (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_BSD
    return moveToFreedesktopTrash (file);
   #else
    // The existence check backs up the return value: the file counts as moved only when it is no
    // longer at its old path.
    return file.moveToTrash() && ! file.exists();
   #endif
}

juce::ValueTree MDL_Manager::findPatch (const juce::ValueTree& metadata) const
{
    const auto name = metadata.getProperty (nameId);
    const auto collection = metadata.getProperty (collectionId);

    for (const auto& entry : library)
        if (entry.getProperty (nameId) == name && entry.getProperty (collectionId) == collection)
            return entry;

    return {};
}

juce::ValueTree MDL_Manager::findEntryByPath (const juce::String& path) const
{
    // Compares the stored text exactly, so another spelling of the same file's path finds nothing.
    return library.getChildWithProperty (pathId, path);
}

juce::ValueTree MDL_Manager::getSelectedEntry() const
{
    for (const auto& entry : library)
        if (entry.hasProperty (selectedId) && (bool) entry.getProperty (selectedId))
            return entry;

    return {};
}

void MDL_Manager::setSelectedPatch (const juce::String& path)
{
    // A patch whose file has gone cannot be loaded: the playing one stays selected.
    if (forgetMissingPatch (path))
        return;

    auto previous = getSelectedEntry();

    // Both flag changes below fall into one transaction, so a single undo clears the new entry and
    // selects the previous one again, which raises patchSelected for it.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    // Cleared first even when the same entry is chosen again: setting true over true is no change
    // and would notify nobody, while false then true raises patchSelected. The false step itself
    // raises nothing.
    if (previous.isValid())
        previous.setProperty (selectedId, false, undoManager);

    auto entry = findEntryByPath (path);
    if (entry.isValid())
        entry.setProperty (selectedId, true, undoManager);
}

//==============================================================================
juce::ValueTree MDL_Manager::createLibraryEntry (const juce::ValueTree& patch, const juce::String& path)
{
    const auto metadata = patch.getChildWithName ("metadata");

    juce::ValueTree entry (patchType);
    // Copies into a new node, so splitting the tags and setting the path leave the patch tree as
    // it was read.
    entry.copyPropertiesAndChildrenFrom (metadata, nullptr);

    // Selection belongs to the running library; a file cannot bring it along.
    entry.removeProperty (selectedId, nullptr);
    // Set after the copy, so a "path" property inside the file's metadata cannot replace the real
    // location.
    entry.setProperty (pathId, path, nullptr);

    splitTagList (entry, "timbres", metadata.getProperty ("timbres").toString());
    splitTagList (entry, "types", metadata.getProperty ("types").toString());

    const auto macros = patch.getChildWithName ("macro_data");
    // A missing macro or a missing name reads as empty text, so the entry carries all four labels
    // either way.
    for (int i = 1; i <= 4; ++i)
        entry.setProperty ("macro_label" + juce::String (i),
                           macros.getChildWithName ("macro" + juce::String (i)).getProperty (nameId).toString(),
                           nullptr);

    return entry;
}

void MDL_Manager::splitTagList (juce::ValueTree& entry, const juce::Identifier& base, const juce::String& text)
{
    // Empty pieces take no number: "Bass,,Lead" gives types0 Bass and types1 Lead. Empty text adds
    // no tags, and the base property is still removed.
    juce::StringArray pieces;
    pieces.addTokens (text.trim(), ",", {});

    int number = 0;
    for (const auto& piece : pieces)
    {
        if (piece.isEmpty())
            continue;

        const auto tag = piece.trim();
        if (tag.isNotEmpty())
            entry.setProperty (base.toString() + juce::String (number), tag, nullptr);

        ++number;
    }

    entry.removeProperty (base, nullptr);
}

// Most fields need only be present and may be empty; "collection" must also have text. With an
// empty path the file check is left out, so a patch not yet saved can be tested too.
bool MDL_Manager::isInvalidPatch (const juce::ValueTree& patch, const juce::String& path)
{
    if (! patch.isValid())
        return true;

    for (auto* child : { "metadata", "parameter_data", "macro_data" })
        if (! patch.getChildWithName (child).isValid())
            return true;

    const auto metadata = patch.getChildWithName ("metadata");
    for (auto* key : { "name", "author", "collection" })
        if (! metadata.hasProperty (key))
            return true;

    if (metadata.getProperty (collectionId).toString().isEmpty())
        return true;

    for (auto* key : { "notes", "category", "favourite", "instrument", "types", "timbres" })
        if (! metadata.hasProperty (key))
            return true;

    return path.isNotEmpty() && ! fileFromStoredPath (path).existsAsFile();
}

bool MDL_Manager::isThisInstrument (const juce::ValueTree& tree)
{
    return tree.getProperty ("instrument").toString() == PatchFile::instrumentName;
}

juce::ValueTree MDL_Manager::copyWithoutSelection() const
{
    // Works on a deep copy, because removing the flag from the live entries would lose the current
    // selection and notify its listeners.
    auto copy = library.createCopy();
    for (auto entry : copy)
        entry.removeProperty (selectedId, nullptr);

    return copy;
}

juce::Array<juce::File> MDL_Manager::moveInvalidFilesToTrash()
{
    // Files that are already gone, lie outside the patch folders or are installed patches cannot
    // be moved, so they stay in the list and are returned.
    juce::Array<juce::File> stayed;
    for (const auto& file : invalidFiles)
        if (! moveToTrashIfOurs (file))
            stayed.add (file);

    invalidFiles = stayed;
    return stayed;
}

void MDL_Manager::notifyPatchRemoved (juce::ValueTree& entry)
{
    listeners.call ([&entry] (Listener& l) { l.patchRemoved (entry); });
}

//==============================================================================
void MDL_Manager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only the selection flag selects: a patch called "1" or a tag reading "true" must
    // never load a patch.
    if (property != selectedId || tree.getParent() != library)
        return;

    // Reads the value now in the tree, so clearing the flag, or an undo that removes it, counts as
    // false and stays silent.
    if ((bool) tree.getProperty (property))
        listeners.call ([&tree] (Listener& l) { l.patchSelected (tree); });
}

// True at any depth below a patch folder, but not for the folder itself. Without a folder list
// nothing counts as inside, so nothing is moved.
bool MDL_Manager::isInsidePatchFolder (const juce::File& file) const
{
    if (patchFolders == nullptr)
        return false;

    for (const auto& folder : *patchFolders)
        if (folder != juce::File() && file.isAChildOf (folder))
            return true;

    return false;
}

bool MDL_Manager::moveToTrashIfOurs (const juce::File& file) const
{
    // Paths come from the library file and the browser; only files of our own patch
    // folders are ever moved away, and never an installed factory patch: those are
    // every user's and go only with an uninstall.
    return file.existsAsFile() && isInsidePatchFolder (file) && ! PersonalFavourites::isInstalledPatch (file)
           && moveFileToTrash (file);
}
}
