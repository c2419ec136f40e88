#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "PersonalFavourites.h"

#include <functional>

namespace varnek::gui { class AlertThreadJob; }

namespace varnek::lyx
{
    // The metadata library: the tree "MD_LIB" with one "Patch" entry per usable patch
    // file of the patch folders, so the browser can list, search, sort and select
    // patches without opening files. An entry holds the patch's metadata (with "types"
    // and "timbres" split into "types0", "types1", ... and "timbres0", ...), its
    // "path", "macro_label1".."macro_label4", and on the selected entry "selected".
    //
    // Everything here runs on the message thread except a rebuild started from a
    // background job: the scan then builds its result off the message thread and the
    // message thread swaps it in when the job has ended, so the live tree is never
    // changed from the worker.
    class MDL_Manager : public juce::ValueTree::Listener, private juce::AsyncUpdater
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener() = default;
            virtual void patchSelected (juce::ValueTree&) {}
            virtual void patchAdded (juce::ValueTree&) {}
            virtual void patchRemoved (juce::ValueTree&) {}
            // An entry was asked for whose file is gone; it has been dropped (and
            // patchRemoved heard) before this is called.
            virtual void patchFileMissing (const juce::File&) {}
        };

        using LegacyPredicate = std::function<bool (juce::File)>;

        // What a scan of the patch folders produced, built apart from the live library.
        struct ScanResult
        {
            juce::ValueTree library { "MD_LIB" };
            juce::Array<juce::File> invalidFiles, legacyFiles, duplicateFiles;
            int totalFiles = 0;
            int scannedFiles = 0;
            bool cancelled = false;
        };

        MDL_Manager (const juce::File& libraryFile, juce::UndoManager* undoManager);
        ~MDL_Manager() override;

        void setFileWildcard (const juce::String& wildcard);
        void addListener (Listener* listener);
        void removeListener (Listener* listener);

        // Library file --------------------------------------------------------------
        // Replaces the library with the file's entries and drops (and saves away) the
        // entries whose file is gone. False when the file is missing, unreadable or not
        // a library: the library is then empty and the caller should rebuild.
        bool loadLibrary();

        // Writes the library without selection state. False when it could not be written.
        // While writes are held, it only notes that the file is out of date.
        bool saveLibrary();

        // A host that only scans a plug-in builds an instance, reads its parameters and
        // deletes it: such an instance must leave no file behind. While held, the
        // library lives in memory only; releasing writes what waited, once.
        void holdWrites() noexcept { writesHeld = true; }
        bool releaseWrites();
        bool areWritesHeld() const noexcept { return writesHeld; }

        // Full rescan of the patch folders. With a job, progress and cancel go through
        // it; a cancelled scan changes nothing (the library, its lists and its file stay
        // as they were). Called on the message thread, the
        // result replaces the library at once; called from the job's thread, it is
        // swapped in on the message thread when the job ends (before its onFinished).
        // The folder list and wildcard must not change while a scan runs, and the job
        // must end (or be deleted) before this library is.
        virtual void rebuildLibrary (gui::AlertThreadJob* job, juce::Array<juce::File>& scanFiles,
                                     LegacyPredicate isLegacyFile);

        // The scan alone: touches neither the library nor the lists; safe on any thread.
        ScanResult scanPatchFolders (gui::AlertThreadJob* job, juce::Array<juce::File>& scanFiles,
                                     const LegacyPredicate& isLegacyFile) const;

        // Message thread: the scan's entries replace the library, its lists replace the
        // three lists, and the library is saved; a cancelled scan is dropped.
        void applyScanResult (ScanResult result);

        // Entries ---------------------------------------------------------------------
        virtual void addPatchFile (const juce::String& path);
        void addEntry (juce::ValueTree entry);
        // Removes the entries of `paths` as removePatch does each, saving the library
        // once. True when every entry was removed; an entry whose file could not be
        // moved to the trash (or is gone, or not listed) stays.
        virtual bool removePatches (const juce::StringArray& paths, bool notify, bool moveFilesToTrash);
        // Removes the entry of `path` (with moveFileToTrash, only once its file is in
        // the trash: a file that could not be moved keeps its entry, or the patch would
        // come back at the next rescan). An installed factory patch is never moved to
        // the trash. True when the entry was removed.
        bool removePatch (const juce::String& path, bool notify, bool moveFileToTrash);

        // Moves a file to the user's trash, making the per-user trash folder first
        // where the system has none yet. False when the file is still where it was.
        static bool moveFileToTrash (const juce::File& file);

        // First entry with the same "name" and "collection" (case-sensitive), or invalid.
        juce::ValueTree findPatch (const juce::ValueTree& metadata) const;
        juce::ValueTree findEntryByPath (const juce::String& path) const;
        juce::ValueTree getSelectedEntry() const;

        // Moves the selection to the entry of `path` as one undoable step; the entry's
        // listeners hear patchSelected once. Choosing the selected entry again raises it
        // again. An unknown path leaves no entry selected and raises nothing. An entry
        // whose file is gone is not selected but dropped (forgetMissingPatch).
        void setSelectedPatch (const juce::String& path);

        // When the entry of `path` exists but its file does not: removes the entry,
        // saves the library, and tells the listeners (patchRemoved, then
        // patchFileMissing). True when it did so.
        bool forgetMissingPatch (const juce::String& path);

        static juce::ValueTree createLibraryEntry (const juce::ValueTree& patch, const juce::String& path);
        static bool isInvalidPatch (const juce::ValueTree& patch, const juce::String& path);
        static bool isThisInstrument (const juce::ValueTree& tree);

        // "Bass, Lead ,Pad" with base "types" gives types0 Bass, types1 Lead, types2
        // Pad; the property `base` itself is removed.
        static void splitTagList (juce::ValueTree& entry, const juce::Identifier& base, const juce::String& text);

        juce::ValueTree copyWithoutSelection() const;
        // Moves every file of the invalid list that lies in the patch folders to the
        // trash, one by one, and drops it from the list. Returns the files that stayed.
        juce::Array<juce::File> moveInvalidFilesToTrash();
        void notifyPatchRemoved (juce::ValueTree& entry);

        juce::ValueTree getLibrary() const { return library; }
        // The user's favourites of patches whose files stay unwritten, beside the
        // library file; loading and rescanning the library apply them.
        PersonalFavourites& getPersonalFavourites() noexcept { return personalFavourites; }
        const juce::File& getLibraryFile() const { return libraryFile; }

        // Set by the patch manager right after construction: factory folder, user
        // folder, then added folders.
        const juce::Array<juce::File>* patchFolders = nullptr;

        juce::Array<juce::File> invalidFiles;
        juce::Array<juce::File> legacyFiles;
        juce::Array<juce::File> duplicateFiles;
        int prunedCount = 0;

    protected:
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    private:
        void handleAsyncUpdate() override;
        bool isInsidePatchFolder (const juce::File& file) const;
        bool moveToTrashIfOurs (const juce::File& file) const;

        juce::UndoManager* undoManager = nullptr;
        juce::String fileWildcard;
        juce::ValueTree library { "MD_LIB" };
        juce::ListenerList<Listener> listeners;
        juce::File libraryFile;
        PersonalFavourites personalFavourites;
        bool writesHeld = false, savePending = false;

        // A scan finished on another thread without a job waits here for the message thread.
        juce::CriticalSection pendingLock;
        std::unique_ptr<ScanResult> pendingScan;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MDL_Manager)
    };
}
