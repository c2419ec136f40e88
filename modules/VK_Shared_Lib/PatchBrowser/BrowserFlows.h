#pragma once

#include "VK_Shared_Lib/Library/PatchManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace varnek::gui { class AlertManager; class AlertThreadJob; }

namespace varnek::lyx
{
    class PatchLibrary;
    class SaveMenu;

    // What the browser does when the user saves, resets to Init, marks, edits or
    // renames patches, renames a collection or has imported one. The browser frame
    // owns one and forwards its buttons and its panels' notices here.
    //
    // The file work is the patch manager's; this class asks the metadata library for
    // duplicates, shows every refusal and failure through the alert manager, and
    // brings the library panel and the save form up to date afterwards. A failed file
    // operation shows an "ERROR" alert naming the file and leaves the library, the
    // lists and every file as they were.
    //
    // Message thread only, except the collection rename's job, which runs on a
    // progress alert's worker on copies of the library entries and only writes files;
    // the library takes the change on the message thread once the job has ended.
    //
    // What the frame forwards here:
    //   bottom bar / header "Save"          quickSaveMode ? doQuickSave() : doSaveAs()
    //   header "Init Patch"                 loadInitPatch()
    //   PatchLibrary::onFavouriteChanged    setPatchFavState (favourite, row)
    //   PatchLibrary::onAlphaChanged        setPatchAlphaState (alpha, row)
    //   patch list onRenamePatch (newPath, oldPath)      renamePatch (oldPath, newPath)
    //   collection list onRenameCollection (new, old)    renameCollection (new, old)
    //   import finished (imported, invalid, duplicates)  showImportAlert (...)
    // The rescan's reports (older presets, unreadable and clashing files) are the
    // library panel's own (PatchLibrary::refreshFromPatchFiles); the frame sets its
    // getSaveDirectory to the save form's folder.
    class BrowserFlows
    {
    public:
        // What only the frame knows. Every member may stay empty.
        struct Hooks
        {
            // Closes the save form after a successful "save as".
            std::function<void()> hideSaveMenu;
            // The save folder changed through the "Save Patch" chooser: the directory
            // menu shows it.
            std::function<void (const juce::File& folder)> setSaveLocationText;
            // True when the folder is one of the patch folders or inside one. Empty:
            // the patch manager's factory, user and added folders are asked.
            std::function<bool (const juce::File& folder)> isInPatchFolders;
            // Adds a folder to the patch folders. Empty: it is added to the patch
            // manager's list (and so to the stored directory list).
            std::function<void (const juce::File& folder)> addPatchFolder;
        };

        // What the "Save Patch" chooser is asked for; tests replace the launcher.
        struct ChooserRequest
        {
            juce::String title;
            juce::File initialFile;
            juce::String pattern;
        };

        BrowserFlows (PatchManager& patchManager, gui::AlertManager& alertManager, SaveMenu& saveMenu,
                      PatchLibrary& library, Hooks hooks = {});
        virtual ~BrowserFlows();

        // Init: resets the save form, the library lists' selections and loads the
        // factory Init patch. False (with an alert) when there is no Init file.
        virtual bool loadInitPatch();

        // Overwrites the current patch's own file with the save form, after the
        // checks and (until "OK & Hide") the confirmation. Without a current file, or
        // when it is an installed factory patch, it is a save as.
        void doQuickSave();

        // Checks the save folder and the name, then opens the "Save Patch" chooser (in
        // the user's patch folder rather than the installed one). A form that still
        // names the installed factory patch that is loaded saves its copy into the
        // user's default collection.
        void doSaveAs();

        // What the chooser's result does: a new patch in the chosen folder, named
        // after the chosen file. An empty result (cancelled) does nothing.
        void onSaveAsFileChosen (const juce::File& result);

        // Writes the save form as a patch into folder (or onto the current patch's own
        // file for a quick save) and refills the lists as the user had them. False
        // (with an alert) when nothing was written.
        bool savePatchToFolder (const juce::String& folder, bool overwrite);
        bool savePatchToFile (const juce::File& file, bool overwrite);

        // Applies one metadata edit to the patch file of entry's "path", then to its
        // library entry, the patch list's row, the save form (when it shows that
        // patch) and the current patch (when it is that one). The file is rewritten
        // safely; when that fails nothing else changes, the row's marks are put back
        // and an alert says so. A missing file drops the entry (the library says it is
        // missing). An installed factory patch is never rewritten: the edit is
        // refused. True when the edit was applied.
        virtual bool editPatchAtRuntime (juce::ValueTree entry, std::function<void (juce::ValueTree)> edit);
        // A favourite of a patch the user cannot or should not rewrite (installed, or
        // in a read-only folder) goes to the user's personal record instead of the
        // file, and reaches everything else as a file's mark does.
        bool setPatchFavState (bool favourite, juce::ValueTree entry);
        // alpha < 0 removes "alpha".
        bool setPatchAlphaState (int alpha, juce::ValueTree entry);

        // The patch list's rename: the file at currentPath takes the name of newPath's
        // file (without extension), in newPath's folder. Factory patches are refused.
        void renamePatch (const juce::String& currentPath, const juce::String& newPath);

        // Every patch of collection oldName moves to newName, under "RENAMING...". A
        // collection holding factory patches is refused.
        void renameCollection (const juce::Identifier& newName, const juce::Identifier& oldName);

        // The result of a collection import; closing it rescans the patch folders.
        void showImportAlert (int imported, int invalid, int duplicates);

        // The rename's worker part: gives each copy the new collection and rewrites its
        // file, stopping between two entries when the job is asked to. One result per
        // copy visited, in order; copies not reached have none.
        static std::vector<PatchManager::FileResult> renameCollectionFiles (PatchManager& manager,
                                                                            std::vector<juce::ValueTree>& entries,
                                                                            const juce::String& newName,
                                                                            gui::AlertThreadJob* job);

        // How a file is named in messages: its name without the extension, or its
        // whole name when nothing is left.
        static juce::String displayName (const juce::File& file);

        // "ERROR" alert text for a failed file operation on `file`.
        static juce::String describeFailure (PatchManager::FileResult result, const juce::File& file);
        // The same for an operation refused for `reason` (one sentence).
        static juce::String describeRefusal (const juce::String& reason, const juce::File& file);

        std::function<void (const ChooserRequest&)> launchChooser;
        std::unique_ptr<juce::FileChooser> fileChooser;

        static constexpr const char* quickSaveKeyName = "Ctrl";
        static constexpr const char* invalidNameMessage =
            "Invalid name. Please choose a name that can be used as a file name.";

    private:
        // editPatchAtRuntime, with storeApart (when given) keeping the edit instead of the file.
        bool editPatch (juce::ValueTree entry, std::function<void (juce::ValueTree)> edit, std::function<bool()> storeApart);
        juce::ValueTree& saveInputs();
        juce::ValueTree findDuplicate (const juce::ValueTree& metadata) const;
        void showWarning (const juce::String& message);
        void showDuplicateNameAlert (const juce::String& name, const juce::String& collection);
        bool isInPatchFolders (const juce::File& folder) const;
        void addPatchFolder (const juce::File& folder);
        bool finishSave (PatchManager::FileResult result, const juce::File& file, const juce::ValueTree& snapshot);
        void reloadLibraryFile();
        juce::ValueTree confirmationSwitch() const;
        void tickUserCollection();
        static bool isUsableName (const juce::String& name);

        PatchManager& patchManager;
        MDL_Manager& metadataLibrary;
        gui::AlertManager& alertManager;
        SaveMenu& saveMenu;
        PatchLibrary& library;
        Hooks hooks;
        // Set while a refused mark is put back on its row, which must not ask again.
        bool restoringRow = false;

        // Alive while this object is; callbacks that outlive it find it gone.
        std::shared_ptr<BrowserFlows*> alive;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserFlows)
    };
}
