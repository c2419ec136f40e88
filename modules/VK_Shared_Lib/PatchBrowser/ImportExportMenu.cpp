/*
 * Shows the library's collections by name and exports, imports or deletes them.
 * refreshExportList() builds a tree of distinct names that the list box draws; a click stores the
 * name in selectedCollection, which export and delete then work on. Each action runs in stages,
 * through a chooser or an alert whose callback comes later and first checks that the menu still
 * exists. Import hands its work to a job and takes up the outcome in handleImportResult(). After
 * an import or a deletion the owner is told through a callback, so it can bring its own view up to
 * date.
 */
#include "ImportExportMenu.h"

#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Library/PersonalFavourites.h"

namespace varnek::lyx
{
namespace
{
    // The first names the property of the list's own tree; the other two are read from the
    // library's entries.
    const juce::Identifier listDataId ("ListData"), collectionId ("collection"), pathId ("path");

    // Where the choosers open: the desktop, or the user's own folder where there
    // is no desktop (never the process's working folder).
    juce::File desktopFolder()
    {
        const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
        if (desktop.isDirectory())
            return desktop;
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        return home.isDirectory() ? home : juce::File();
    }
}

//==============================================================================
ImportExportMenu_List::ImportExportMenu_List() : juce::ListBox ({}, nullptr)
{
    setModel (this);
    setOutlineThickness (0);
}

// The tree belongs to the menu and is handed over in its constructor; until then the list is
// empty.
int ImportExportMenu_List::getNumRows()
{
    return tree != nullptr ? tree->getNumChildren() : 0;
}

void ImportExportMenu_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    if (GUI_Base::lookAndFeel == nullptr || tree == nullptr)
        return;
    // For a row past the end getChild() gives an invalid tree, whose property reads as an empty
    // string, so no range check is needed.
    const auto text = tree->getChild (row).getProperty (listDataId).toString();
    GUI_Base::lookAndFeel->drawListRow (row, g, width, height, text, isSelected, false);
}

void ImportExportMenu_List::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // The name is passed on and not the row number, since rows can shift when the list is rebuilt.
    if (onRowClicked && tree != nullptr)
        onRowClicked (tree->getChild (row).getProperty (listDataId).toString());
}

void ImportExportMenu_List::mouseDown (const juce::MouseEvent& e)
{
    // Only a press on the list's own background lands here: rows take theirs.
    if (e.eventComponent == this || e.eventComponent == getViewport())
        deselectAllRows();
    juce::ListBox::mouseDown (e);
}

void ImportExportMenu_List::resized()
{
    juce::ListBox::resized();
    // One fortieth of the width, in whole pixels: 210 gives 5. Under 40 pixels it comes to 0, and
    // the default thickness takes over.
    const int thickness = (int) (0.025f * (float) getWidth());
    getViewport()->setScrollBarThickness (thickness > 0 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
}

// Twice the look and feel's row height, at least one pixel. Without a look and feel the current
// height stays.
void ImportExportMenu_List::refresh()
{
    if (GUI_Base::lookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, (int) (2.0f * GUI_Base::lookAndFeel->getRowHeight())));
}

// The new height is set before updateContent(), which lays out the rows and reads their number
// again. refreshExportList() relies on this to show a rebuilt tree.
void ImportExportMenu_List::updateRowHeight()
{
    refresh();
    updateContent();
    repaint();
}

//==============================================================================
juce::String ImportExportMenu::extensionForPluginCode (int code)
{
    juce::String text;
    // A code whose decimal form has four characters is used as those digits: 1234 gives
    // ".1234Col".
    if (juce::String (code).length() == 4)
    {
        text = juce::String (code);
    }
    else
    {
        // Other codes are read as four packed characters. Padding to eight hex digits keeps the
        // pairs aligned when the top byte is small; each pair becomes one character, so 0x54767833
        // yields 54, 76, 78, 33 and so "Tvx3".
        const auto hex = juce::String::toHexString ((juce::uint32) code).paddedLeft ('0', 8);
        for (int i = 0; i < 8; i += 2)
            text << (juce::juce_wchar) hex.substring (i, i + 2).getHexValue32();
    }
    // Just the code is put in lower case, not the ending: "Tvx3" becomes ".tvx3Col".
    return "." + text.toLowerCase() + "Col";
}

juce::String ImportExportMenu::collectionExtension()
{
#ifdef JucePlugin_PluginCode
    // A plug-in build takes the extension from its own code, so different codes give their
    // collections different extensions; the fixed code serves builds without one.
    return extensionForPluginCode ((int) JucePlugin_PluginCode);
#else
    return extensionForPluginCode (0x54767833); // "Tvx3"
#endif
}

ImportExportMenu::ImportExportMenu (MDL_Manager* library, juce::String libraryFile, juce::Array<juce::File>& dirs,
                                    gui::AlertManager& alerts)
    : alertManager (alerts),
      mdlManager (library),
      libraryFilePath (std::move (libraryFile)),
      importExtension (collectionExtension()),
      exportExtension (collectionExtension()),
      directories (dirs)
{
    // The list keeps a plain pointer into this object, so the tree must stay the same member;
    // refreshExportList() empties and refills it and never replaces it.
    list.tree = &exportListTree;
    // Export and delete go by this name, so it has to be cleared whenever the list is rebuilt.
    list.onRowClicked = [this] (juce::String text) { selectedCollection = text; };

    addAndMakeVisible (header);
    addAndMakeVisible (list);
    addAndMakeVisible (footer);
    for (auto* b : { &exportButton, &importButton, &deleteButton })
        addAndMakeVisible (*b);

    exportButton.onClick = [this] { exportCollection (false); };
    importButton.onClick = [this] { importCollection(); };
    deleteButton.onClick = [this] { deleteSelectedCollection(); };
}

ImportExportMenu::~ImportExportMenu()
{
    *alive = false;
}

// Rebuilds the names from the live library. Each is added at its first appearance: entries in
// Bass, Lead, Bass give the rows Bass and Lead. With no library the list ends up empty.
void ImportExportMenu::refreshExportList()
{
    exportListTree.removeAllChildren (nullptr);
    if (mdlManager != nullptr)
    {
        for (const auto& entry : mdlManager->getLibrary())
        {
            const auto name = entry.getProperty (collectionId).toString();
            if (! exportListTree.getChildWithProperty (listDataId, name).isValid())
            {
                juce::ValueTree item ("ExportListItem");
                item.setProperty (listDataId, name, nullptr);
                exportListTree.appendChild (item, nullptr);
            }
        }
    }
    list.updateRowHeight();
    // The same row may now hold another name, so the selection and the stored name are dropped
    // together.
    list.deselectAllRows();
    selectedCollection = {};
}

void ImportExportMenu::exportCollection (bool byName)
{
    // A click on the list's background deselects the row but leaves selectedCollection set, so the
    // row count is checked as well. With byName true the name alone is enough.
    if (selectedCollection.isEmpty() || (! byName && list.getNumSelectedRows() == 0))
    {
        showErrorAlert (collectionErrorMessage (5, {}, {}));
        return;
    }

    // Kept in a member because launchAsync() returns at once and the chooser has to live until its
    // callback has run.
    exportChooser = std::make_unique<juce::FileChooser> ("Export your collection: " + selectedCollection,
                                                         proposedExportFile(), "", true);
    exportChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [this, token = std::weak_ptr<bool> (alive)] (const juce::FileChooser& chooser)
                                {
                                    if (token.lock() != nullptr)
                                        onExportFileChosen (chooser.getResult());
                                });
}

juce::File ImportExportMenu::proposedExportFile() const
{
    // The collection's own name, in a folder that exists.
    const auto folder = desktopFolder();
    // The name goes through makeSafeFileName() because a collection may be called something that a
    // file cannot. With neither desktop nor home folder, an empty File is proposed.
    return folder == juce::File() ? juce::File() : folder.getChildFile (makeSafeFileName (selectedCollection) + exportExtension);
}

void ImportExportMenu::onExportFileChosen (const juce::File& chosen)
{
    // Cancelled: no file, so no folder.
    const auto folder = chosen.getParentDirectory();
    // Tested before the folder check below, so that cancelling does not bring up an error about a
    // missing folder.
    if (chosen == juce::File() || chosen.getFileName().isEmpty() || folder == juce::File())
        return;

    // A name typed with a separator ("Drums/Perc") names a folder the user did not
    // choose: nothing is written, and no folder made, where the user cannot see.
    if (! folder.isDirectory())
    {
        showErrorAlert ("The folder \"" + folder.getFileName() + "\" does not exist.\n"
                        "A file name cannot contain \"/\"; choose the folder in the list and type the name alone.");
        return;
    }

    // Whatever extension the user typed gives way to ours.
    exportFileName = chosen.getFileNameWithoutExtension();
    // The last extension typed is replaced: "Drums.zip" is written as "Drums.tvx3Col" when the
    // extension is ".tvx3Col". The messages below name this target, not the path as typed.
    const auto target = folder.getChildFile (exportFileName + exportExtension);

    juce::Array<juce::File> files;
    // Collected now and not when the chooser opened, so the export follows the library as it
    // stands at this moment.
    if (mdlManager != nullptr)
        files = Collections::collectCollectionFiles (mdlManager->getLibrary(), selectedCollection);

    if (! Collections::exportCollection (files, target))
    {
        showErrorAlert ("The collection could not be written to:\n" + target.getFullPathName());
        return;
    }

    alertManager.showAlertWithButtons ("SUCCESS",
                                       "Exported " + juce::String (files.size()) + (files.size() == 1 ? " patch" : " patches")
                                           + " of \"" + selectedCollection + "\" to:\n" + target.getFullPathName(),
                                       nullptr, { "Close" });
}

void ImportExportMenu::importCollection()
{
    // The filter offers files with this plug-in's extension and with the general one from
    // Collections.
    importChooser = std::make_unique<juce::FileChooser> ("Import a collection", desktopFolder(),
                                                         "*" + importExtension + ";*" + Collections::fileExtension, true);
    importChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [this, token = std::weak_ptr<bool> (alive)] (const juce::FileChooser& chooser)
                                {
                                    if (token.lock() != nullptr)
                                        onImportFileChosen (chooser.getResult());
                                });
}

void ImportExportMenu::onImportFileChosen (const juce::File& chosen)
{
    // One import at a time: importPath and the counters belong to the running job, and a second
    // choice would overwrite them.
    if (chosen == juce::File() || chosen.getFileName().isEmpty() || mdlManager == nullptr || importing)
        return;

    // Kept because handleImportResult() reads the file again to name the instrument or the
    // collection in its error message.
    importPath = chosen;
    importedCount = invalidCount = duplicateCount = 0;
    importing = true;

    // The job's callback brings the result code and the counters. It holds a weak token, so a
    // result that arrives after the menu is gone is dropped.
    auto job = Collections::createImportJob (*mdlManager, importPath,
                                             [this, token = std::weak_ptr<bool> (alive)] (int result, Collections::ImportCounters counters)
                                             {
                                                 if (token.lock() != nullptr)
                                                     handleImportResult (result, counters);
                                             });
    // The flag is cleared here as well as in handleImportResult(), so a job that ends without
    // reporting a result does not block later imports.
    alertManager.showAlertWithThread ("IMPORTING...", std::move (job),
                                      [this, token = std::weak_ptr<bool> (alive)]
                                      {
                                          if (token.lock() != nullptr)
                                              importing = false;
                                      });
}

void ImportExportMenu::handleImportResult (int result, Collections::ImportCounters counters)
{
    importing = false;
    importResult = result;
    importedCount = counters.imported;
    invalidCount = counters.invalid;
    duplicateCount = counters.duplicates;

    // These two messages need nothing from the file, so it is not read for them.
    if (result == Collections::notACollection || result == Collections::noUserFolder)
    {
        showCollectionError (result, {}, {});
        return;
    }

    // Read again because the result carries just a code; the instrument and the collection name
    // for the two messages below are in the file.
    const auto file = Collections::readCollectionFile (importPath);
    if (file.isValid() && result == Collections::otherInstrument)
    {
        showCollectionError (result, file.getProperty ("instrument").toString(), {});
        return;
    }
    // As with the other refusals, this returns before onImportFinished, so the owner gets no
    // counts and importResult keeps the code.
    if (file.isValid() && result == Collections::collectionExists)
    {
        showCollectionError (result, {}, file.getProperty ("name").toString());
        return;
    }

    importResult = 0;
    // The library takes the new files up when the browser rescans after its report
    // is closed: adding them here one by one would select, and so load, each in turn.

    // Files the import accepted but could not write are lost patches: say so.
    if (counters.notWritten > 0)
        showErrorAlert (juce::String (counters.notWritten) + " patch file(s) could not be written to the User Directory.");

    // Called last, after the flag and the counters are settled, so the owner may act on this menu
    // from inside the callback.
    if (onImportFinished)
        onImportFinished (importedCount, invalidCount, duplicateCount);
}

void ImportExportMenu::deleteSelectedCollection()
{
    if (selectedCollection.isEmpty())
        return;

    // The prompt says what goes where: the files go to the trash, from which a file
    // manager restores them; installed factory patches stay where they are.
    int movable = 0, installed = 0;
    // The conditional picks which of the two counters is incremented: installed patches are
    // counted apart because they stay on disk.
    if (mdlManager != nullptr)
        for (const auto& entry : mdlManager->getLibrary())
            if (entry.getProperty (collectionId).toString() == selectedCollection)
                ++(PersonalFavourites::isInstalledPatch (fileFromStoredPath (entry.getProperty (pathId).toString())) ? installed : movable);

    const auto quoted = "'" + selectedCollection + "'";
    // With nothing to move there is nothing to confirm, so an error takes the place of the
    // question.
    if (movable == 0 && installed > 0)
        return showErrorAlert ("The collection " + quoted + " holds only factory patches, which cannot be deleted.");

    // With 3 movable and 1 installed patch the text says that 3 patch files go to the trash and,
    // on a line of its own, that 1 factory patch stays.
    auto message = "Move the collection " + quoted + " to the trash?\nIts " + juce::String (movable)
                   + (movable == 1 ? " patch file goes" : " patch files go") + " to the trash, from where they can be restored.";
    if (installed > 0)
        message << "\nIts " << installed << (installed == 1 ? " factory patch stays" : " factory patches stay")
                << ": factory patches cannot be deleted.";

    // Deletes only if the button's text is "Delete", so the word in the test and in the button
    // list must match. A null button counts as a refusal.
    alertManager.showAlertWithButtons ("WARNING", message,
                                       [this, token = std::weak_ptr<bool> (alive)] (gui::AlertWithButtons*, juce::TextButton* button)
                                       {
                                           if (token.lock() != nullptr && button != nullptr && button->getButtonText() == "Delete")
                                               deleteCollectionFiles();
                                       },
                                       { "Delete", "Cancel" });
}

void ImportExportMenu::deleteCollectionFiles()
{
    // Checked again because time passes between the question and the answer, and a rebuilt list
    // clears the stored name.
    if (mdlManager == nullptr || selectedCollection.isEmpty())
        return;

    // The live library, not its file: the file may be behind (writes held) and the
    // live entries are what the trash must follow.
    // The factory patches the prompt said would stay are not asked for.
    juce::StringArray paths;
    // The paths are gathered before anything is removed, so the library is not changed while the
    // loop walks through it. The condition matches the count made for the prompt.
    for (const auto& entry : mdlManager->getLibrary())
        if (const auto path = entry.getProperty (pathId).toString();
            entry.getProperty (collectionId).toString() == selectedCollection
            && ! PersonalFavourites::isInstalledPatch (fileFromStoredPath (path)))
            paths.add (path);

    mdlManager->removePatches (paths, true, true);

    // Success is judged by the library itself: a path that still has an entry after the removal
    // was not deleted. It has to run after removePatches().
    juce::StringArray kept;
    for (const auto& path : paths)
        if (mdlManager->findEntryByPath (path).isValid())
            kept.add (path);

    // This also clears selectedCollection, so the name must not be used from here on. The owner is
    // told next, and the alert about kept files comes last.
    refreshExportList();
    if (onLibraryChanged)
        onLibraryChanged();

    if (! kept.isEmpty())
        showErrorAlert ("These patch files could not be moved to the trash and were kept:\n" + kept.joinIntoString ("\n"));
}

// Turns a code into the text for the user. Import results are passed in unchanged, so the case
// numbers must stay in step with the Collections constants; 5 is used by exportCollection(). The
// instrument appears only in case 1 and the collection name only in case 4, so other callers pass
// them empty.
juce::String ImportExportMenu::collectionErrorMessage (int code, const juce::String& instrument,
                                                      const juce::String& collectionName)
{
    switch (code)
    {
        case 1: return "The imported file belongs to a different instrument: " + instrument;
        case 2: return "The imported file is corrupted and cannot be read.";
        case 3: return "Could not place the imported patches in User Directory.\n"
                       "Please add a valid User Directory location and re-attempt the import.";
        case 4: return "A collection already exists with the name: " + collectionName
                       + "\nTo avoid overwriting patches, please rename or remove the existing collection and try importing again.";
        case 5: return "Please select a collection from the list.";
        case 6: return "There was a problem importing the file.\nPlease try again and contact support if the problem persists.";
        default: return {};
    }
}

void ImportExportMenu::showCollectionError (int code, const juce::String& instrument, const juce::String& collectionName)
{
    const auto message = collectionErrorMessage (code, instrument, collectionName);
    // A code without a text gives an empty string, and then no alert is shown.
    if (message.isNotEmpty())
        showErrorAlert (message);
}

void ImportExportMenu::showErrorAlert (const juce::String& message)
{
    alertManager.showAlertWithButtons ("ERROR", message, nullptr, { "Close" });
}

void ImportExportMenu::paint (juce::Graphics& g)
{
    g.setColour (GUI_Base::lookAndFeel != nullptr ? GUI_Base::lookAndFeel->getBackgroundColour()
                                        : getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (juce::Rectangle<int> (-1, -1, getWidth() + 2, getHeight() + 2));
}

// Header, footer and buttons are sized from reference measures fixed at the first usable layout.
// Later size changes stretch or shrink the list and leave the rest as it was, unless space runs
// out.
void ImportExportMenu::resized()
{
    const int W = getWidth(), H = getHeight();
    if (referenceHeight <= 0.0f || referenceWidth <= 0.0f)
    {
        // A layout before the component has a size must not fix the references; they stay unset
        // and the next call tries again.
        if (W <= 0 || H <= 0)
            return;
        // The height comes from the parent, so the header lines up with one that the parent sizes
        // as a tenth of its own height. Without a parent the display's usable height serves, and
        // failing that the menu's own.
        if (auto* parent = getParentComponent())
            referenceHeight = (float) parent->getHeight();
        else if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
            referenceHeight = (float) display->userArea.getHeight();
        else
            referenceHeight = (float) H;
        referenceWidth = (float) W;
    }

    const int e = (int) (0.1f * referenceHeight);
    // The header gets its share first and the footer what is left, so the list's height cannot go
    // below zero.
    const int t = juce::jmin (H, e);
    const int f = juce::jmin (H - t, e);
    header.setBounds (0, 0, W, t);
    list.setBounds (0, t, W, H - t - f);
    footer.setBounds (0, H - f, W, f);

    // With references of 300 by 600: gap 30, button width 60, inset 9. The footer is 60 high, so
    // the buttons are 42 high and cover 30 to 90, 120 to 180 and 210 to 270.
    const int gap = (int) (0.1f * referenceWidth), buttonWidth = (int) (0.2f * referenceWidth);
    const int inset = (int) (0.015f * referenceHeight);
    const int y = H - f + inset, h = juce::jmax (0, f - 2 * inset);
    int x = 0;
    for (auto* b : { &exportButton, &importButton, &deleteButton })
    {
        // Clamped so that no button passes the right edge. With the same references and a width of
        // 150, the second button shrinks to 30 pixels and the third to none.
        x = juce::jmin (W, x + gap);
        const int w = juce::jmax (0, juce::jmin (buttonWidth, W - x));
        b->setBounds (x, y, w, h);
        x += w;
    }
}
}
