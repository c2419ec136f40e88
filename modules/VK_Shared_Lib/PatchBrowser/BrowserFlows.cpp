/*
 * Runs the browser's longer actions: loading the Init patch, saving, marking, renaming and
 * reporting an import. The form's saveInputs tree describes the patch to save; the patch manager
 * does the file work, and library entries and panel lists follow once that has succeeded, while a
 * failure ends in an alert. Work that refills the lists first copies the GUI properties, so that
 * the earlier list state can be handed back afterwards. Callbacks that return to this object lock
 * a weak pointer to alive, so an answer arriving after its destruction does nothing.
 */
#include "BrowserFlows.h"

#include "PatchLibrary.h"
#include "SaveMenu.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Library/PersonalFavourites.h"

#include "VK_Shared_Lib/GUI/AlertManager.h"

namespace varnek::lyx
{
namespace
{
    juce::String folderOf (const juce::String& path)
    {
        return fileFromStoredPath (path).getParentDirectory().getFullPathName();
    }

    // For alerts that only inform: whichever way they are closed, nothing follows.
    void closeOnly (gui::AlertWithButtons*, juce::TextButton*) {}

    // Buttons are told apart by their text, so a text tested here must match the one in the
    // alert's button list exactly. No button counts as not clicked.
    bool clicked (juce::TextButton* button, const char* text)
    {
        return button != nullptr && button->getButtonText() == text;
    }
}

// The manager must already have its library, which is dereferenced here. alive holds this object's
// address, and callbacks keep only weak copies of it; they stop locking once the destructor has
// released it.
BrowserFlows::BrowserFlows (PatchManager& manager, gui::AlertManager& alerts, SaveMenu& form, PatchLibrary& panel,
                            Hooks frameHooks)
    : patchManager (manager),
      metadataLibrary (*manager.library),
      alertManager (alerts),
      saveMenu (form),
      library (panel),
      hooks (std::move (frameHooks)),
      alive (std::make_shared<BrowserFlows*> (this))
{
}

BrowserFlows::~BrowserFlows() = default;

//==============================================================================
juce::ValueTree& BrowserFlows::saveInputs() { return saveMenu.saveInputs; }

// The search gets a copy, so whatever it does with its argument cannot alter the live form.
juce::ValueTree BrowserFlows::findDuplicate (const juce::ValueTree& metadata) const
{
    return metadataLibrary.findPatch (metadata.createCopy());
}

void BrowserFlows::showWarning (const juce::String& message)
{
    alertManager.showAlertWithButtons ("WARNING", message, closeOnly, { "Close" });
}

void BrowserFlows::showDuplicateNameAlert (const juce::String& name, const juce::String& collection)
{
    showWarning ("A patch with name '" + name + "' already exists in the Collection '" + collection
                 + "'.\nPlease choose another name");
}

// Besides blank names this refuses a name of which nothing remains once it is made safe for a
// file.
bool BrowserFlows::isUsableName (const juce::String& name)
{
    return name.trim().isNotEmpty() && makeSafeFileName (name).isNotEmpty();
}

juce::String BrowserFlows::displayName (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    return name.isNotEmpty() ? name : file.getFileName();
}

juce::String BrowserFlows::describeRefusal (const juce::String& reason, const juce::File& file)
{
    return reason + "\nNothing has been changed.\n\n" + file.getFullPathName();
}

juce::String BrowserFlows::describeFailure (PatchManager::FileResult result, const juce::File& file)
{
    juce::String reason;
    switch (result)
    {
        case PatchManager::FileResult::unusableName: reason = "The name cannot be used as a file name."; break;
        case PatchManager::FileResult::fileExists:   reason = "Another patch file already has that name."; break;
        case PatchManager::FileResult::sourceMissing: reason = "The patch file is missing or cannot be read."; break;
        case PatchManager::FileResult::writeFailed:  reason = "The file could not be written."; break;
        case PatchManager::FileResult::installedPatch:
            reason = "Factory patches cannot be changed; save yours under another name or in your own folder.";
            break;
        case PatchManager::FileResult::done:         break;
    }

    return describeRefusal (reason, file);
}

// A hook, when set, gives the whole answer. Otherwise the folder counts if it is the factory, user
// or an added folder, or lies at any depth below one: with /P known, /P/A/B is inside.
bool BrowserFlows::isInPatchFolders (const juce::File& folder) const
{
    if (hooks.isInPatchFolders)
        return hooks.isInPatchFolders (folder);

    juce::Array<juce::File> folders { patchManager.getFactoryPatchDirectory(), patchManager.getUserPatchDirectory() };
    folders.addArray (patchManager.directories);

    // A folder that is not set is an empty File and must not take part in the comparison.
    for (const auto& known : folders)
        if (known != juce::File() && (folder == known || folder.isAChildOf (known)))
            return true;

    return false;
}

void BrowserFlows::addPatchFolder (const juce::File& folder)
{
    if (hooks.addPatchFolder)
        return hooks.addPatchFolder (folder);

    patchManager.directories.addIfNotAlreadyThere (folder);
    patchManager.getBrowserProperties(); // stores the directory list
}

// Returns the live child of the browser properties, so setting its state changes the stored
// choice. A true state means that overwriting has to be confirmed, and that is what a newly made
// child holds. Without properties the result is an invalid tree, which callers have to test for.
juce::ValueTree BrowserFlows::confirmationSwitch() const
{
    auto props = patchManager.getBrowserProperties();
    if (props == nullptr)
        return {};

    auto child = props->getChildWithName ("QsConfimationState");
    if (! child.isValid())
    {
        child = juce::ValueTree ("QsConfimationState", { { "state", true } });
        props->appendChild (child, nullptr);
    }
    return child;
}

void BrowserFlows::reloadLibraryFile()
{
    // While the library lives in memory only (or its file could not be written) the
    // file is older than the library, and reading it back would lose patches.
    if (metadataLibrary.saveLibrary() && ! metadataLibrary.areWritesHeld())
        metadataLibrary.loadLibrary();
}

//==============================================================================
bool BrowserFlows::loadInitPatch()
{
    // The file is checked before the form is touched, so a missing Init patch leaves the user's
    // entries in place.
    const auto init = patchManager.getInitPatchFile();
    if (init == juce::File() || ! init.existsAsFile())
    {
        showWarning (PatchManager::initPatchMissingMessage);
        return false;
    }

    // The form is emptied so that the next save does not carry over the tags of the patch shown
    // before. A list without rows has nothing to tick.
    saveMenu.clearTextFields();
    for (auto* list : { &saveMenu.collectionList, &saveMenu.categoryList, &saveMenu.typeList, &saveMenu.timbreList })
        if (list->listTree.getNumChildren() > 0)
            list->tickRow (0, true);

    // No alpha mark is expressed by the property being absent, as in setPatchAlphaState, whereas
    // favourite is set to an explicit 0.
    saveInputs().removeProperty ("alpha", nullptr);
    saveInputs().setProperty ("favourite", "0", nullptr);

    library.selectFirstTagRows();

    // The library's selection loads the file; an Init patch the library does not list
    // (a factory folder not yet scanned) is loaded directly.
    const auto path = init.getFullPathName();
    if (metadataLibrary.findEntryByPath (path).isValid())
        metadataLibrary.setSelectedPatch (path);
    else
        patchManager.loadPatchFile (path);

    return true;
}

//==============================================================================
void BrowserFlows::doQuickSave()
{
    // Quick save writes over the current patch's file. The tests below turn away the cases where
    // that would be wrong: no file to write over, a clash with another patch, and a form that
    // names something else.
    const auto currentPath = patchManager.getCurrentPatchPath();
    const auto currentFile = fileFromStoredPath (currentPath);
    // An installed factory patch is every user's, and the next install replaces it
    // (even where this process could write it): its edits become a new patch of the
    // user's own, saved as any new patch is.
    if (currentPath.isEmpty() || ! currentFile.existsAsFile() || PersonalFavourites::isInstalledPatch (currentFile))
        return doSaveAs();

    const auto name = saveInputs().getProperty ("name").toString();
    // The search may well find the current patch itself, which is the one to be overwritten; only
    // a hit with a different path is a clash.
    const auto duplicate = findDuplicate (saveInputs());
    if (duplicate.isValid() && duplicate.getProperty ("path").toString() != currentPath)
        return showDuplicateNameAlert (name, saveInputs().getProperty ("collection").toString());

    // With "Pad" loaded and "Pad 2" typed into the form, the user probably wants a second patch,
    // so "Pad" is not overwritten.
    if (patchManager.getCurrentPatchName() != name)
    {
        showWarning ("Could not overwrite file.\nThe current patch '" + patchManager.getCurrentPatchName()
                     + "' does not match '" + (name.isEmpty() ? juce::String (" ") : name) + "'"
                     + "\nIf you want to create a new patch, press Save without the " + quickSaveKeyName + " key.");
        return;
    }

    auto confirmation = confirmationSwitch();
    // Only a stored false skips the question; if the switch could not be had, the user is asked.
    if (confirmation.isValid() && ! (bool) confirmation.getProperty ("state", true))
    {
        savePatchToFile (currentFile, true);
        return;
    }

    std::weak_ptr<BrowserFlows*> weak = alive;
    alertManager.showAlertWithButtons ("WARNING",
        "This action will overwrite the currently selected patch. Do you want to continue?\n"
        "Select OK & Hide to not show this message again when this plugin is reopened.",
        [weak, currentFile] (gui::AlertWithButtons*, juce::TextButton* button)
        {
            const auto self = weak.lock();
            if (self == nullptr || ! (clicked (button, "OK") || clicked (button, "OK & Hide")))
                return;

            auto& flows = **self;
            // The choice is stored before the save, so it holds even if the save fails. Cancel has
            // already left above without storing or writing.
            if (clicked (button, "OK & Hide"))
                if (auto sw = flows.confirmationSwitch(); sw.isValid())
                    sw.setProperty ("state", false, nullptr);

            flows.savePatchToFile (currentFile, true);
        },
        { "OK", "OK & Hide", "Cancel" });
}

bool BrowserFlows::savePatchToFolder (const juce::String& folder, bool overwrite)
{
    // Copied before the save, because finishSave refills the lists and selects collection row 0
    // before it hands this earlier state back to them.
    const auto snapshot = library.guiProperties->createCopy();
    const auto name = saveInputs().getProperty ("name").toString();
    // This path serves only the failure message; savePatch is given the folder and works from the
    // form.
    const auto target = getPatchFile (fileFromStoredPath (folder), name);
    const auto result = patchManager.savePatch (saveInputs(), folder, overwrite);
    // If no file can be derived from the name, the message shows the name as typed inside the
    // folder.
    return finishSave (result, target != juce::File() ? target : fileFromStoredPath (folder).getChildFile (name), snapshot);
}

bool BrowserFlows::savePatchToFile (const juce::File& file, bool overwrite)
{
    const auto snapshot = library.guiProperties->createCopy();
    return finishSave (patchManager.savePatchToFile (saveInputs(), file, overwrite), file, snapshot);
}

// Common end of both ways to save. A failure is reported and leaves library and lists alone, and
// the false result lets onSaveAsFileChosen keep the form open.
bool BrowserFlows::finishSave (PatchManager::FileResult result, const juce::File& file, const juce::ValueTree& snapshot)
{
    if (result != PatchManager::FileResult::done)
    {
        alertManager.showAlertWithButtons ("ERROR", "Could not save the patch.\n" + describeFailure (result, file),
                                           closeOnly, { "Close" });
        return false;
    }

    // The order matters: the library is brought up to date first, then the lists are refilled, and
    // only then can rows be selected in them.
    reloadLibraryFile();
    library.refillLists();
    library.collectionList.selectRow (0);
    library.updateListboxesAfterSave (snapshot);
    return true;
}

//==============================================================================
void BrowserFlows::doSaveAs()
{
    // Saving as a new patch happens in two halves: this one checks the form and asks for a file,
    // and onSaveAsFileChosen does the writing once the user has answered.
    const auto folder = saveMenu.saveDirectory;
    if (folder == juce::File() || ! folder.isDirectory())
        return showWarning ("Invalid save location!");

    // The form still naming the installed patch that is loaded: the new patch is its
    // copy in the user's own collection.
    const auto currentPath = patchManager.getCurrentPatchPath();
    if (const auto duplicate = findDuplicate (saveInputs());
        duplicate.isValid() && duplicate.getProperty ("path").toString() == currentPath
        && PersonalFavourites::isInstalledPatch (fileFromStoredPath (currentPath)))
        tickUserCollection();

    const auto name = saveInputs().getProperty ("name").toString();
    // Searched a second time because tickUserCollection may just have moved the form to another
    // collection, where the name can be free or taken by a different patch.
    if (const auto duplicate = findDuplicate (saveInputs()); duplicate.isValid())
    {
        // A hit on another path means the name is taken. A hit on the current path means the form
        // still describes the loaded patch, so the user is pointed to quick save.
        if (duplicate.getProperty ("path").toString() != currentPath)
            showDuplicateNameAlert (name, saveInputs().getProperty ("collection").toString());
        else
            showWarning (juce::String ("This patch already exists. To overwrite a patch, please ") + quickSaveKeyName
                         + "-click on the save button/icon to Quick Save");
        return;
    }

    // The proposed file is the name made safe, so a name cannot point the chooser
    // outside the folder. The chooser never starts in the installed folder, where
    // nothing saved is the user's to keep.
    const auto user = patchManager.getUserPatchDirectory();
    const bool installedFolder = folder == patchManager.getFactoryPatchDirectory() || PersonalFavourites::isInstalledPatch (folder);
    const auto start = installedFolder && user.isDirectory() ? user : folder;
    const auto safeName = makeSafeFileName (name);
    // If nothing of the name survives being made safe, the chooser opens on the folder without a
    // proposed file.
    const ChooserRequest request { "Save Patch", safeName.isNotEmpty() ? start.getChildFile (safeName) : start, "*.xml" };

    // When launchChooser is set it receives the request and no dialog is opened here; its owner
    // then has to pass on the chosen file.
    if (launchChooser)
        return launchChooser (request);

    // Kept in a member because launchAsync returns at once and the chooser has to exist until its
    // callback has run.
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.pattern, true);

    std::weak_ptr<BrowserFlows*> weak = alive;
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [weak] (const juce::FileChooser& chooser)
                              {
                                  if (const auto self = weak.lock())
                                      (*self)->onSaveAsFileChosen (chooser.getResult());
                              });
}

void BrowserFlows::tickUserCollection()
{
    // "NO TAG" saves into the default collection when the library has no row for it.
    auto& list = saveMenu.collectionList;
    const auto row = list.findRow (PatchManager::defaultCollection);
    if (list.listTree.getNumChildren() > 0)
        list.tickRow (row.isValid() ? list.listTree.indexOf (row) : 0, true);
    // Set after the ticking, so the form names the default collection even where row 0 was ticked
    // in its place.
    saveInputs().setProperty ("collection", PatchManager::defaultCollection, nullptr);
}

void BrowserFlows::onSaveAsFileChosen (const juce::File& result)
{
    // A cancelled chooser delivers an empty file.
    if (result.getFullPathName().isEmpty())
        return;

    const auto folder = result.getParentDirectory();
    // The folder picked in the chooser becomes the form's save location and stays so even if the
    // name is refused below.
    if (folder != saveMenu.saveDirectory)
    {
        saveMenu.saveDirectory = folder;
        if (hooks.setSaveLocationText)
            hooks.setSaveLocationText (folder);
    }

    // The name given in the chooser wins over the one typed into the form: choosing "Pad.xml"
    // names the patch "Pad".
    const auto name = result.getFileNameWithoutExtension();
    if (name.isEmpty())
        return;

    if (! isUsableName (name))
        return showWarning (invalidNameMessage);

    if (saveInputs().getProperty ("name").toString() != name)
        saveInputs().setProperty ("name", name, nullptr);

    // The chosen name may be another patch's of the same collection.
    if (const auto duplicate = findDuplicate (saveInputs()); duplicate.isValid())
        return showDuplicateNameAlert (name, saveInputs().getProperty ("collection").toString());

    if (! savePatchToFolder (folder.getFullPathName(), false))
        return;

    // Hidden only after a successful save, so after a refusal the user still has the form and can
    // correct it.
    if (hooks.hideSaveMenu)
        hooks.hideSaveMenu();

    // The patch is already saved at this point; what remains is to offer a folder unknown to the
    // browser for its list.
    if (isInPatchFolders (folder))
        return;

    std::weak_ptr<BrowserFlows*> weak = alive;
    alertManager.showAlertWithButtons ("WARNING",
        "Could not find the directory for your newly saved patch. Would you like to add this directory now?\n"
        " This process will rescan all patches.",
        [weak, folder] (gui::AlertWithButtons*, juce::TextButton* button)
        {
            const auto self = weak.lock();
            if (self == nullptr || ! clicked (button, "Yes"))
                return;

            auto& flows = **self;
            // The folder has to be added before the rescan, or the scan would not cover it.
            flows.addPatchFolder (folder);
            flows.library.refreshFromPatchFiles();
            if (flows.hooks.hideSaveMenu)
                flows.hooks.hideSaveMenu();
        },
        { "Yes", "No" });
}

//==============================================================================
bool BrowserFlows::editPatchAtRuntime (juce::ValueTree entry, std::function<void (juce::ValueTree)> edit)
{
    return editPatch (std::move (entry), std::move (edit), {});
}

// Applies one edit wherever this patch's metadata is held: first in the file, or through
// storeApart, and then in the library entry, the form, the list row and the loaded patch. The edit
// can thus run up to five times on different trees, so it should only set or remove properties to
// fixed values; a toggle that depends on outside state would leave them disagreeing. False means
// the edit was not taken.
bool BrowserFlows::editPatch (juce::ValueTree entry, std::function<void (juce::ValueTree)> edit,
                              std::function<bool()> storeApart)
{
    const auto path = entry.getProperty ("path").toString();
    const auto file = fileFromStoredPath (path);
    // Writing the old marks back in restoreRow may trigger another request for this same row.
    // restoringRow ends such a call here, otherwise undoing a mark would count as a new edit.
    if (path.isEmpty() || edit == nullptr || restoringRow)
        return false;

    // The heart or alpha mark of a row is already set when this is asked: a refusal
    // puts the row back to what the library holds.
    auto row = library.patchList.findEntryByPath (path);
    // The lambda refers to local variables, so it must not be kept beyond this call.
    const auto restoreRow = [this, &row, &path]
    {
        const auto libraryEntry = metadataLibrary.findEntryByPath (path);
        if (! row.isValid() || ! libraryEntry.isValid())
            return;
        const juce::ScopedValueSetter<bool> guard (restoringRow, true);
        for (const juce::Identifier id : { "favourite", "alpha" })
        {
            // A mark that the library entry lacks is removed from the row, not set to false or 0,
            // so both hold the same properties again.
            if (libraryEntry.hasProperty (id))
                row.setProperty (id, libraryEntry[id], nullptr);
            else
                row.removeProperty (id, nullptr);
        }
    };

    if (! file.existsAsFile())
    {
        // The library drops the entry, which takes the row away, and says why.
        if (! metadataLibrary.forgetMissingPatch (path))
            restoreRow();
        return false;
    }

    // The file is rewritten through a temporary beside it: a failed write leaves the
    // patch as it was, and then nothing else takes the edit either. An edit kept
    // apart (a personal favourite) leaves the file alone; an installed factory patch
    // is never rewritten.
    juce::String failure;
    if (storeApart != nullptr)
    {
        if (! storeApart())
            failure = describeRefusal ("Your favourites could not be written.",
                                       metadataLibrary.getPersonalFavourites().getFile());
    }
    else if (PersonalFavourites::isInstalledPatch (file))
    {
        failure = describeRefusal ("Factory patches cannot be changed.", file);
    }
    else
    {
        // The whole patch is read and written back, but only its metadata child is edited.
        // metadata refers to the same node as the child inside patch, so the edit is part of what
        // gets written.
        auto patch = readPatchFile (file);
        auto metadata = patch.getChildWithName ("metadata");
        // A file that cannot be read or has no metadata is not written at all and is reported as
        // sourceMissing.
        if (metadata.isValid())
            edit (metadata);
        if (! metadata.isValid() || ! writePatchFile (patch, file))
            failure = describeFailure (metadata.isValid() ? PatchManager::FileResult::writeFailed
                                                         : PatchManager::FileResult::sourceMissing, file);
    }

    // An empty text stands for success, so each branch above has to give a reason when it fails.
    if (failure.isNotEmpty())
    {
        alertManager.showAlertWithButtons ("ERROR", "Could not change the patch.\n" + failure, closeOnly, { "Close" });
        restoreRow();
        return false;
    }

    if (auto libraryEntry = metadataLibrary.findEntryByPath (path); libraryEntry.isValid())
        edit (libraryEntry);

    // The form holds the patch shown in it; another row's mark must not reach it, or
    // a quick save would write that mark into the current patch.
    const bool isCurrent = path == patchManager.getCurrentPatchPath();
    if (isCurrent || saveInputs().getProperty ("path").toString() == path)
        edit (saveInputs());

    if (row.isValid())
        edit (row);

    // The loaded patch has a metadata tree of its own in memory, which would otherwise still hold
    // the old mark.
    if (isCurrent)
        if (auto current = patchManager.getCurrentPatch().getChildWithName ("metadata"); current.isValid())
            edit (current);

    metadataLibrary.saveLibrary();
    library.patchList.repaint();
    return true;
}

bool BrowserFlows::setPatchFavState (bool favourite, juce::ValueTree entry)
{
    const auto edit = [favourite] (juce::ValueTree metadata) { metadata.setProperty ("favourite", favourite, nullptr); };

    // Installed and read-only patches keep the user's mark in the user's own record.
    const auto path = entry.getProperty ("path").toString();
    if (path.isEmpty() || ! PersonalFavourites::isKeptApart (fileFromStoredPath (path)))
        return editPatchAtRuntime (entry, edit);

    // storeApart is called before editPatch returns, so it can capture this without the weak
    // pointer. If it reports false, the mark in the row is taken back.
    return editPatch (entry, edit, [this, path, favourite]
                      { return metadataLibrary.getPersonalFavourites().set (path, favourite); });
}

bool BrowserFlows::setPatchAlphaState (int alpha, juce::ValueTree entry)
{
    // A negative alpha removes the mark, while 0 is stored like any other value: 2 writes alpha 2,
    // 0 writes 0 and -1 deletes the property.
    return editPatchAtRuntime (entry, [alpha] (juce::ValueTree metadata)
                               {
                                   if (alpha >= 0)
                                       metadata.setProperty ("alpha", alpha, nullptr);
                                   else
                                       metadata.removeProperty ("alpha", nullptr);
                               });
}

//==============================================================================
void BrowserFlows::renamePatch (const juce::String& currentPath, const juce::String& newPath)
{
    // Taken before the lists are reloaded, so that updateListboxesAfterSave can work from the
    // state the user last saw.
    const auto snapshot = library.guiProperties->createCopy();

    auto entry = metadataLibrary.findEntryByPath (currentPath);
    if (! entry.isValid())
        return;

    if (const auto file = fileFromStoredPath (currentPath); PersonalFavourites::isInstalledPatch (file))
    {
        alertManager.showAlertWithButtons ("ERROR", "Could not rename the patch.\n"
                                                        + describeRefusal ("Factory patches cannot be renamed; save a copy under the new name instead.", file),
                                           closeOnly, { "Close" });
        return;
    }

    // The new path supplies both the folder and the name: "/P/New.xml" gives the name "New" in
    // "/P".
    const auto newFile = fileFromStoredPath (newPath);
    const auto name = newFile.getFileNameWithoutExtension();
    if (! isUsableName (name))
        return showWarning (invalidNameMessage);

    // The new name is tried on a copy, so a refused name or a failed file operation leaves the
    // library entry as it was.
    auto renamed = entry.createCopy();
    renamed.setProperty ("name", name, nullptr);
    if (const auto duplicate = findDuplicate (renamed); duplicate.isValid())
    {
        // Finding the entry itself means that the new name still denotes the same patch, so the
        // rename ends without a message.
        if (duplicate != entry)
            showDuplicateNameAlert (name, entry.getProperty ("collection").toString());
        return;
    }

    // The live entry changes only once the file has.
    const auto result = patchManager.renamePatchFile (renamed, newFile.getParentDirectory().getFullPathName(), currentPath);
    if (result != PatchManager::FileResult::done)
    {
        alertManager.showAlertWithButtons ("ERROR", "Could not rename the patch.\n"
                                                        + describeFailure (result, fileFromStoredPath (currentPath)),
                                           closeOnly, { "Close" });
        return;
    }

    // The path is read back from the tree given to renamePatchFile, not taken from newPath, and
    // then goes to the entry, the form and the selection alike.
    const auto finalPath = renamed.getProperty ("path").toString();
    entry.setProperty ("name", name, nullptr);
    entry.setProperty ("path", finalPath, nullptr);
    // If the form shows this patch it has to follow, because quick save compares the form's name
    // with the current patch's name and refuses when they differ.
    if (saveInputs().getProperty ("path").toString() == currentPath)
    {
        saveInputs().setProperty ("path", finalPath, nullptr);
        saveInputs().setProperty ("name", name, nullptr);
    }

    // The entry is saved before the reload, so reading the library file again finds the new name
    // and path. The patch is selected last, when the lists are in place.
    metadataLibrary.saveLibrary();
    library.reloadLibrary();
    library.updateListboxesAfterSave (snapshot);
    metadataLibrary.setSelectedPatch (finalPath);
}

//==============================================================================
std::vector<PatchManager::FileResult> BrowserFlows::renameCollectionFiles (PatchManager& manager,
                                                                         std::vector<juce::ValueTree>& entries,
                                                                         const juce::String& newName,
                                                                         gui::AlertThreadJob* job)
{
    // Results are in the order of the entries, one for each entry handled. A stopped job returns
    // fewer results than entries, so callers have to loop over the results.
    std::vector<PatchManager::FileResult> results;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (job != nullptr && job->shouldExit())
            break;

        // The new collection is set on the entry before the move, since movePatchToCollection
        // takes its target from that tree; the folder passed is the one the patch is in now.
        auto& entry = entries[i];
        entry.setProperty ("collection", newName, nullptr);
        results.push_back (manager.movePatchToCollection (entry, folderOf (entry.getProperty ("path").toString())));

        // Progress counts finished entries: after the second of four it is 0.5.
        if (job != nullptr)
            job->setProgress ((double) (i + 1) / (double) entries.size());
    }
    return results;
}

void BrowserFlows::renameCollection (const juce::Identifier& newName, const juce::Identifier& oldName)
{
    const auto newText = newName.toString(), oldText = oldName.toString();
    if (! isUsableName (newText))
        return showWarning (invalidNameMessage);

    if (newText == oldText)
        return;

    // The job works on copies and writes only files; the live library is not touched
    // from the worker.
    struct Rename
    {
        std::vector<juce::ValueTree> entries;
        std::vector<PatchManager::FileResult> results;
        juce::ValueTree snapshot;
    };
    // Shared by the worker and the completion function, so the entries and results stay alive
    // until both are done with them, even if this object goes first.
    auto state = std::make_shared<Rename>();
    // All entries are checked before the job starts, so a single factory patch refuses the rename
    // while no file has been touched.
    for (const auto& entry : metadataLibrary.getLibrary())
    {
        if (entry.getProperty ("collection").toString() != oldText)
            continue;

        // A collection name is written into every patch file: factory files stay as installed.
        if (PersonalFavourites::isInstalledPatch (fileFromStoredPath (entry.getProperty ("path").toString())))
            return showWarning ("The collection '" + oldText + "' holds factory patches, which cannot be changed.\n"
                                "Nothing has been renamed.");
        state->entries.push_back (entry.createCopy());
    }
    state->snapshot = library.guiProperties->createCopy();

    // The worker gets the manager's address and the shared state but not this object, so the
    // manager has to outlive the job.
    auto* manager = &patchManager;
    std::weak_ptr<BrowserFlows*> weak = alive;

    alertManager.showAlertWithThread ("RENAMING...",
        [manager, state, newText] (gui::AlertThreadJob* job)
        {
            state->results = renameCollectionFiles (*manager, state->entries, newText, job);
        },
        [weak, state, newText, oldText]
        {
            const auto self = weak.lock();
            if (self == nullptr)
                return;

            auto& flows = **self;
            const auto currentPath = flows.patchManager.getCurrentPatchPath();
            juce::StringArray failed;

            // Looping over the results leaves out entries that a stopped job did not reach: with 5
            // entries and a stop after 3, the last two keep their old collection.
            for (size_t i = 0; i < state->results.size(); ++i)
            {
                const auto path = state->entries[i].getProperty ("path").toString();
                // A patch that could not be moved keeps the old name in the library too, in step
                // with its file, and is listed in the alert at the end.
                if (state->results[i] != PatchManager::FileResult::done)
                {
                    failed.add (path);
                    continue;
                }

                if (auto entry = flows.metadataLibrary.findEntryByPath (path); entry.isValid())
                    entry.setProperty ("collection", newText, nullptr);

                if (path == currentPath)
                    if (auto current = flows.patchManager.getCurrentPatch().getChildWithName ("metadata"); current.isValid())
                        current.setProperty ("collection", newText, nullptr);

            }

            // The form follows its collection, so a quick save keeps the new name.
            auto formCollection = flows.saveInputs().getProperty ("collection").toString();
            // With even one failure the old collection still has patches, so the form keeps the
            // old name. The name is settled here, before the tag lists are refreshed.
            if (formCollection == oldText && failed.isEmpty())
                formCollection = newText;

            // The live entries have to be changed by now, because this saves the library and then
            // reads it back.
            flows.reloadLibraryFile();
            flows.library.refillLists();
            flows.library.collectionList.selectRow (0);
            flows.saveMenu.refreshTagLists();

            auto& formList = flows.saveMenu.collectionList;
            // The row is looked up in the refreshed list, as its position may have changed. The
            // property is set afterwards in any case, so the form has the right collection even
            // without a row for it.
            if (const auto row = formList.findRow (formCollection); row.isValid())
                formList.tickRow (formList.listTree.indexOf (row), true);
            flows.saveInputs().setProperty ("collection", formCollection, nullptr);

            // The renamed collection may stand in a different row than before, so its index is
            // searched by text; -1 remains if it has no row.
            int index = -1;
            const auto rows = flows.library.collectionList.listTree;
            for (int i = 0; i < rows.getNumChildren(); ++i)
                if (rows.getChild (i).getProperty ("ListData").toString() == newText)
                    index = i;

            juce::Array<juce::var> selection { index };
            // The copied state still selects the collection by its row from before the rename. If
            // the new name now stands in row 2, the selection becomes a list holding just 2; the
            // rest of the copied state is kept.
            state->snapshot.setProperty ("colLBState", selection, nullptr);
            flows.library.updateListboxesAfterSave (state->snapshot);
            flows.library.patchList.selectCurrentPatch();

            // Failures are gathered into one alert instead of one for each patch, and it comes
            // last, when the lists already show the outcome.
            if (! failed.isEmpty())
                flows.alertManager.showAlertWithButtons ("ERROR",
                    juce::String (failed.size()) + " patch(es) could not be moved from '" + oldText + "' to '" + newText
                        + "' and keep their collection:\n\n" + failed.joinIntoString ("\n"),
                    closeOnly, { "Close" });
        });
}

//==============================================================================
void BrowserFlows::showImportAlert (int imported, int invalid, int duplicates)
{
    // Only the number imported decides between success and warning: 3 imported and 1 invalid is
    // still "SUCCESS", while 0 imported is a "WARNING" whatever the other counts are.
    const juce::String title = imported > 0 ? "SUCCESS" : "WARNING";
    juce::String message = imported > 0 ? "Imported " + juce::String (imported) + " patches.\n"
                                        : juce::String ("No valid patches found.\n");

    // If either count is above zero both are shown, so 1 invalid and 0 duplicates also prints the
    // line with 0.
    if (invalid > 0 || duplicates > 0)
        message << juce::String (invalid) << " invalid patches found.\n" << juce::String (duplicates)
                << " duplicate patches found.\nInvalid and Duplicate patches have not been imported.";

    // The rescan waits for the alert to be answered and does not depend on the button; it also
    // runs when nothing was imported.
    std::weak_ptr<BrowserFlows*> weak = alive;
    alertManager.showAlertWithButtons (title, message,
        [weak] (gui::AlertWithButtons*, juce::TextButton*)
        {
            if (const auto self = weak.lock())
                (*self)->library.refreshFromPatchFiles();
        },
        { "Close" });
}
}
