/*
 * Lets the user edit the list of patch folders in place: a list box draws the rows, and a panel
 * around it adds, replaces, removes and resets them. Both hold a reference to one folder array,
 * and edits end in the list's updateList(), which redraws and lets the panel enable its buttons.
 * Choosers and alerts answer later, through callbacks that first check a weak token in case the
 * panel or list is gone. open() must come before close(): it takes the copy of the folders that
 * close() compares with to decide whether to report a change.
 */
#include "DirectoryMenu.h"

#include "BottomBar.h"
#include "PatchLibrary.h"
#include "SaveMenu.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

#include <atomic>

namespace varnek::lyx
{
namespace
{
    const char* const minusCircleSvg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)"
        R"(<circle cx="50" cy="50" r="40" fill="none" stroke="#000" stroke-width="8"/>)"
        R"(<rect x="28" y="46" width="44" height="8" fill="#000"/></svg>)";

    // An empty File stands for "no desktop", so that a chooser is not pointed at a folder that
    // does not exist.
    juce::File desktopFolder()
    {
        const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
        return desktop.isDirectory() ? desktop : juce::File();
    }

    // Gives -1 when nothing is selected; callers test the row before they index the folder array
    // with it.
    int selectedRowOf (const juce::ListBox& list)
    {
        return list.getNumSelectedRows() > 0 ? list.getSelectedRow (0) : -1;
    }
}

//==============================================================================
DirectoryMenu_List::DirectoryMenu_List (gui::AlertManager& alerts, PatchManager& manager, juce::Array<juce::File>& dirs)
    : juce::ListBox ({}, nullptr), alertManager (alerts), patchManager (manager), directories (dirs)
{
    // The list is its own model, so the ListBox base calls back into the row methods below.
    setModel (this);
    setOutlineThickness (0);
    popupMenu.owner = this;
    initPopup();
}

// Pending alert callbacks hold a weak_ptr to this flag. Once the list is destroyed their lock()
// yields null and they return without touching it.
DirectoryMenu_List::~DirectoryMenu_List()
{
    *alive = false;
}

juce::String DirectoryMenu_List::rowText (int row, const juce::File& folder)
{
    // The label follows from the position alone. Row 2 holding /Patches reads "Extra Directory 1|
    // /Patches"; an unset row has nothing after the bar.
    const juce::String label = row == 0 ? "Factory Directory"
                             : row == 1 ? "User Directory"
                                        : "Extra Directory " + juce::String (row - 1);
    return label + "|  " + folder.getFullPathName();
}

// An unset row and a folder that has since vanished count alike.
// DirectoryMenu::applyChosenDirectory() uses the same test to decide whether a selected factory or
// user row may be filled.
bool DirectoryMenu_List::isFlagged (const juce::File& folder)
{
    return folder.getFullPathName().isEmpty() || ! folder.isDirectory();
}

int DirectoryMenu_List::getNumRows()
{
    return juce::jmax (0, directories.size());
}

void DirectoryMenu_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    // JUCE may ask for a row past the end of the list, so the row is checked before the unchecked
    // getReference() below.
    if (row < 0 || row >= directories.size() || GUI_Base::lookAndFeel == nullptr)
        return;
    const auto& folder = directories.getReference (row);
    GUI_Base::lookAndFeel->drawDirectoryRow (row, g, width, height, rowText (row, folder), isSelected, isFlagged (folder));
}

juce::Component* DirectoryMenu_List::refreshComponentForRow (int row, bool isSelected, juce::Component* existing)
{
    // A row in range either gets its existing component renumbered or a new one built; both
    // lambdas are handed over and the helper picks.
    return reuseRowComponent<DirectoryMenu_ListRowComponent> (
        row >= 0 && row < directories.size(), existing,
        [row] (auto& rowComponent) { rowComponent.setRow (row); },
        [this, row, isSelected]
        {
            auto* rowComponent = new DirectoryMenu_ListRowComponent (*this, row, patchManager.icons[4]);
            // The click does not pass its row on: the popup acts on the selected row, and the
            // button shows only there.
            rowComponent->button.onClick = [this] { showPopup(); };
            rowComponent->button.setVisible (isSelected);
            return rowComponent;
        });
}

void DirectoryMenu_List::listBoxItemClicked (int, const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        showPopup();
}

// Components exist just for rows on screen; for the others getComponentForRowNumber() gives null,
// the cast fails and the row is skipped. setRow() with the same number makes the component compare
// itself with the new selection.
void DirectoryMenu_List::selectedRowsChanged (int)
{
    // The "..." button follows the selection.
    for (int row = 0; row < directories.size(); ++row)
        if (auto* rowComponent = dynamic_cast<DirectoryMenu_ListRowComponent*> (getComponentForRowNumber (row)))
            rowComponent->setRow (row);
    if (onSelectionChanged)
        onSelectionChanged();
}

void DirectoryMenu_List::mouseDown (const juce::MouseEvent& e)
{
    // Clicking empty space clears the selection, which in turn hides the "..." button and disables
    // the panel's edit and remove buttons.
    if (e.eventComponent == this || e.eventComponent == getViewport())
        deselectAllRows();
    juce::ListBox::mouseDown (e);
}

void DirectoryMenu_List::resized()
{
    juce::ListBox::resized();
    // One hundredth of the width, cut to whole pixels: 350 gives 3. Below 100 pixels it comes to
    // 0, and the look and feel's default is used instead.
    const int thickness = (int) (0.01f * (float) getWidth());
    getViewport()->setScrollBarThickness (thickness > 0 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
}

// Rows are twice the look and feel's row height, so 12.4 gives 24 pixels; the floor of 1 keeps the
// height positive.
void DirectoryMenu_List::refresh()
{
    if (GUI_Base::lookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, (int) (2.0f * GUI_Base::lookAndFeel->getRowHeight())));
}

void DirectoryMenu_List::updateList()
{
    // Every edit of the folders ends here: the settings take the list at once, and
    // so the user data file soon after.
    patchManager.getBrowserProperties();
    // The row height is set first, so that updateContent() lays the rows out with it. The callback
    // after it is called by hand, since an edit can leave the selection, and so
    // selectedRowsChanged(), untouched.
    refresh();
    updateContent();
    repaint();
    if (onSelectionChanged)
        onSelectionChanged();
}

// Rows 0 and 1 are known by position, so taking one out would turn the next folder into the
// factory or user folder. Extra rows do close up: after "Extra Directory 1" is removed, the former
// second one takes that label.
void DirectoryMenu_List::removeSelectedDirectory()
{
    const int row = selectedRowOf (*this);
    if (row < 0 || row >= directories.size())
        return;

    // The factory and user rows stay, blank, until a folder fills them again.
    if (row < 2)
        directories.set (row, juce::File());
    else
        directories.remove (row);
    updateList();
}

void DirectoryMenu_List::showPopup()
{
    if (selectedRowOf (*this) < 0)
        return;
    // The result is ignored because each menu item carries its own action, set in initPopup().
    popupMenu.showPopupMenu ([] (int) {});
}

void DirectoryMenu_List::initPopup()
{
    // Clearing first lets this be called again without doubling the items.
    popupMenu.menu.clear();
    popupMenu.menu.addItem ("Show Folder", [this] { showSelectedFolder(); });
    popupMenu.menu.addItem ("No. of Files", [this] { countCompatibleFiles(); });
}

void DirectoryMenu_List::showSelectedFolder()
{
    const int row = selectedRowOf (*this);
    if (row < 0 || row >= directories.size())
        return;
    const auto folder = directories[row];
    // The folder may have been deleted since it was listed, so it is checked at the moment of the
    // click.
    if (folder.getFullPathName().isNotEmpty() && folder.exists())
        folder.revealToUser();
}

// Runs on a worker thread, so it is static and works from its arguments alone. 0 means no such
// folder or no match; -1 is kept for a stopped count, so a partial number is never shown as a
// result.
int DirectoryMenu_List::countPatchFiles (const juce::File& folder, const std::function<bool()>& shouldStop)
{
    if (! folder.isDirectory())
        return 0;
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.xml", juce::File::findFiles))
    {
        juce::ignoreUnused (entry);
        if (shouldStop && shouldStop())
            return -1;
        ++count;
    }
    return count;
}

void DirectoryMenu_List::countCompatibleFiles()
{
    const int row = selectedRowOf (*this);
    if (row < 0 || row >= directories.size())
        return;

    // A folder such as "/" or a home folder holds far too many files to count on
    // the message thread: the count runs on the alert's worker and can be stopped.
    const auto folder = directories[row];
    // Shared by the worker and the completion callback, so it lives until both are done. It starts
    // at -1, so a count that stores nothing looks the same as a stopped one.
    auto found = std::make_shared<std::atomic<int>> (-1);
    alertManager.showAlertWithThread (
        "COUNTING FILES...",
        [folder, found] (gui::AlertThreadJob* job)
        {
            // The job captures a copy of the folder and not this list, so edits to the array, or
            // the list going away, do not disturb the count.
            found->store (countPatchFiles (folder, [job] { return job != nullptr && job->shouldExit(); }));
        },
        [this, found, token = std::weak_ptr<bool> (alive)]
        {
            // No result is shown when the list has gone or the count was stopped.
            if (token.lock() == nullptr || found->load() < 0)
                return;
            alertManager.showAlertWithButtons ("Compatible Files Found", juce::String (found->load()), nullptr, { "Close" });
        });
}

//==============================================================================
DirectoryMenu_ListRowComponent::DirectoryMenu_ListRowComponent (DirectoryMenu_List& list, int row, const juce::Image& moreIcon)
    : owner (list), rowNumber (row)
{
    // The row itself lets clicks through to the list box beneath, which needs them for selecting;
    // its child button still takes its own.
    setInterceptsMouseClicks (false, true);
    button.setImages (false, true, true, moreIcon, 1.0f, juce::Colour (0xff000000), moreIcon, 1.0f,
                      juce::Colour (0xff555555), moreIcon, 1.0f, juce::Colour (0xff000000), 0.0f);
    button.setName ("DirectoryRowMore");
    addChildComponent (button);
    setRow (row);
}

// Called for a recycled component as well as after a selection change, so the button's visibility
// is worked out afresh from the owner's first selected row.
void DirectoryMenu_ListRowComponent::setRow (int row)
{
    rowNumber = row;
    button.setVisible (row >= 0 && owner.getNumSelectedRows() > 0 && owner.getSelectedRow (0) == row);
    resized();
}

void DirectoryMenu_ListRowComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    // The button sits in a column b wide, with s pixels left free at the right. For a row of 410
    // by 52: s = 16, b = 30, c = 3, v = 5, so the column starts at 364 and the button is 24 by 36
    // at (367, 8).
    const int s = juce::jmin (w, (int) (0.04f * (float) w));
    const int b = juce::jmin (w - s, (int) (0.075f * (float) w));
    const int c = (int) (0.075f * (float) w * 0.1f);
    const int v = (int) (0.1f * (float) h);
    juce::Rectangle<int> column (w - s - b, 0, b, h);
    button.setBounds (column.getX() + c, c + v, juce::jmax (0, b - 2 * c), juce::jmax (0, h - 2 * (c + v)));
}

//==============================================================================
void DirectoryMenu::WhiteBorder::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffffffff));
    // A 2-pixel line is centred on its coordinates, so it covers width - 3 to width - 1 and stays
    // inside the component.
    g.drawLine ((float) getWidth() - 2.0f, 0.0f, (float) getWidth() - 2.0f, (float) getHeight(), 2.0f);
}

DirectoryMenu::DirectoryMenu (PatchManager& manager, juce::Array<juce::File>& dirs, std::shared_ptr<juce::ValueTree>& gui,
                              MDL_Manager* library, juce::String libraryFilePath, gui::AlertManager& alerts)
    : patchManager (manager),
      guiProperties (gui),
      directories (dirs),
      alertManager (alerts),
      mdlManager (library),
      list (alerts, manager, dirs),
      changeSavingDirectoryButton (BrowserIcons::folder, std::strlen (BrowserIcons::folder), "Change Saving Directory"),
      addButton (BrowserIcons::plus, std::strlen (BrowserIcons::plus), "Add Extra Directory"),
      removeButton (minusCircleSvg, std::strlen (minusCircleSvg), "Remove Extra Directory"),
      importExportMenu (library, std::move (libraryFilePath), dirs, alerts)
{
    addAndMakeVisible (whiteBorder);
    addAndMakeVisible (header);
    addAndMakeVisible (list);
    addAndMakeVisible (footer);
    addAndMakeVisible (saveLocationLabel);
    addAndMakeVisible (changeSavingDirectoryButton);
    // The casts give the braced list one element type; with mixed button types it could not be
    // deduced.
    for (juce::Component* c : { (juce::Component*) &closeButton, (juce::Component*) &addButton, (juce::Component*) &removeButton,
                                (juce::Component*) &resetButton, (juce::Component*) &editButton })
        addAndMakeVisible (c);
    addAndMakeVisible (importExportMenu);
    // The frame line sits over the folder area's right edge.
    whiteBorder.toFront (false);

    saveLocationLabel.setInterceptsMouseClicks (false, false);
    // Without a "LastDirectorySaved" child the tree is invalid and its property reads as empty, so
    // the label ends after the colon.
    const auto last = patchManager.getBrowserProperties()->getChildWithName ("LastDirectorySaved");
    saveLocationLabel.setText ("Save Location: " + last.getProperty ("state").toString(), juce::dontSendNotification);

    addButton.onClick = [this] { openChooser ("Select a directory to add to the browser", false); };
    removeButton.onClick = [this] { list.removeSelectedDirectory(); };
    resetButton.onClick = [this]
    {
        // The answer arrives after this handler has returned. The test compares the button's text,
        // so "Yes" here and in the button list must stay the same word.
        alertManager.showAlertWithButtons ("WARNING", resetMessage,
                                           [this, token = std::weak_ptr<bool> (alive)] (gui::AlertWithButtons*, juce::TextButton* b)
                                           {
                                               if (token.lock() != nullptr && b != nullptr && b->getButtonText() == "Yes")
                                                   resetDirectories();
                                           },
                                           { "Yes", "No" });
    };
    editButton.onClick = [this]
    {
        if (list.getNumSelectedRows() > 0)
            openChooser ("Select a new directory to replace the selected row", true);
    };
    // saveMenu is null until it is set from outside, and the button does nothing until then.
    changeSavingDirectoryButton.onClick = [this] { if (saveMenu != nullptr) saveMenu->chooseDirectory(); };
    closeButton.onClick = [this] { close(); };
    list.onSelectionChanged = [this] { updateButtons(); };

    // Comes after onSelectionChanged is set, so this first update also puts the edit and remove
    // buttons into their disabled starting state.
    list.updateList();
}

DirectoryMenu::~DirectoryMenu()
{
    *alive = false;
}

void DirectoryMenu::updateButtons()
{
    const bool any = list.getNumSelectedRows() > 0;
    removeButton.setEnabled (any);
    editButton.setEnabled (any);
}

void DirectoryMenu::open()
{
    setVisible (true);
    // Copied at each opening, before the user can edit, as the base for hasChangedSinceOpen().
    directoriesAtOpen = directories;
    if (guiProperties != nullptr)
        guiProperties->setProperty ("addCollectionVisible", true, nullptr);
    if (bottomBar != nullptr)
        bottomBar->setDirectoryMode();
    importExportMenu.refreshExportList();
}

// Compares end states, in order, not edits: a folder added and removed again leaves nothing to
// report, while two folders in swapped places count as a change. The sizes are compared first, so
// the index is valid in both arrays.
bool DirectoryMenu::hasChangedSinceOpen() const
{
    if (directories.size() != directoriesAtOpen.size())
        return true;
    for (int i = 0; i < directories.size(); ++i)
        if (directories.getReference (i) != directoriesAtOpen.getReference (i))
            return true;
    return false;
}

void DirectoryMenu::close()
{
    setVisible (false);
    // The panel can be closed with the save menu still showing, and the bottom bar then has to
    // return to that mode and not to browsing.
    const bool saveMenuShown = guiProperties != nullptr && (bool) guiProperties->getProperty ("saveMenuVisible", false);
    if (guiProperties != nullptr)
        guiProperties->setProperty ("addCollectionVisible", false, nullptr);
    if (bottomBar != nullptr)
    {
        if (saveMenuShown)
            bottomBar->setSaveMode();
        else
            bottomBar->setBrowseMode();
    }

    if (hasChangedSinceOpen())
    {
        // Once per real change: the next close compares against what this scan used.
        directoriesAtOpen = directories;
        if (onDirectoriesChanged)
            onDirectoriesChanged();
    }
}

void DirectoryMenu::setSaveLocationText (const juce::String& folder)
{
    saveLocationLabel.setText ("Save Location: " + folder, juce::sendNotificationAsync);
}

bool DirectoryMenu::isAlreadyInList (const juce::File& dir, const juce::Array<juce::File>& entries)
{
    for (const auto& entry : entries)
    {
        // A cleared factory or user row names no folder, so nothing can equal it or lie inside it.
        if (entry.getFullPathName().isEmpty())
            continue;
        if (dir == entry || dir.isAChildOf (entry))
            return true;
    }
    return false;
}

void DirectoryMenu::showDuplicateAlert()
{
    alertManager.showAlertWithButtons ("WARNING", duplicateMessage, nullptr, { "Close" });
}

void DirectoryMenu::addDirectory (const juce::File& dir)
{
    // The very same folder is passed over silently; the alert below is for a folder inside a
    // listed one. With /Patches listed, adding /Patches does nothing and /Patches/Bass brings the
    // alert.
    if (directories.contains (dir))
        return;
    if (isAlreadyInList (dir, directories))
    {
        showDuplicateAlert();
        return;
    }
    directories.add (dir);
    list.updateList();
}

void DirectoryMenu::replaceSelectedDirectory (const juce::File& dir)
{
    const int row = selectedRowOf (list);
    if (isAlreadyInList (dir, directories))
    {
        showDuplicateAlert();
        return;
    }
    if (row < 0 || row >= directories.size())
        return;
    chosenDirectory = dir;
    // Taken out and put back at the same index, so the row keeps its role and the rows after it
    // keep their numbers.
    directories.remove (row);
    directories.insert (row, dir);
    list.updateList();
}

// Rows 0 and 1 get the patch manager's default folders; extra folders stay as they are. The loop
// first makes sure both rows exist.
void DirectoryMenu::resetDirectories()
{
    while (directories.size() < 2)
        directories.add (juce::File());
    directories.set (0, patchManager.getFactoryPatchDirectory());
    directories.set (1, patchManager.getUserPatchDirectory());
    list.updateList();
}

void DirectoryMenu::updateLists()
{
    list.updateList();
    importExportMenu.list.updateRowHeight();
}

void DirectoryMenu::applyChosenDirectory (const juce::File& chosen, bool replaceSelected)
{
    // Cancelled, or a file-system root, which never serves as a patch folder.
    if (chosen == juce::File() || chosen.getFileName().isEmpty())
        return;

    if (replaceSelected)
    {
        replaceSelectedDirectory (chosen);
        return;
    }

    // Adding while a factory or user row is selected that is unset or missing fills that row. With
    // row 1 blank and selected, the chosen folder becomes the user folder and not a new extra one;
    // if row 1 still exists on disk, the folder is appended.
    const int row = selectedRowOf (list);
    if ((row == 0 || row == 1) && row < directories.size() && DirectoryMenu_List::isFlagged (directories[row]))
        replaceSelectedDirectory (chosen);
    else
        addDirectory (chosen);
}

void DirectoryMenu::openChooser (const juce::String& title, bool replaceSelected)
{
    // Held in a member because launchAsync() returns at once and the chooser must outlive this
    // call. The row to replace is looked up when the answer comes, not here.
    fileChooser = std::make_unique<juce::FileChooser> (title, desktopFolder(), "", true);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [this, replaceSelected, token = std::weak_ptr<bool> (alive)] (const juce::FileChooser& chooser)
                              {
                                  if (token.lock() != nullptr)
                                      applyChosenDirectory (chooser.getResult(), replaceSelected);
                              });
}

void DirectoryMenu::paint (juce::Graphics& g)
{
    g.setColour (GUI_Base::lookAndFeel != nullptr ? GUI_Base::lookAndFeel->getBackgroundColour()
                                        : getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    // One pixel larger on each side, so the edges are covered too.
    g.fillRect (juce::Rectangle<int> (-1, -1, getWidth() + 2, getHeight() + 2));
}

void DirectoryMenu::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const int w = getWidth(), h = getHeight();
    // Folder area on the left, import and export on the right. At 1000 by 600: a = 700, t = f =
    // 60, so the list gets 700 by 480 between header and footer. Each jmin keeps a part within the
    // space left.
    const int a = juce::jmin (w, (int) (0.7f * W));
    const int t = juce::jmin (h, (int) (0.1f * H));
    const int f = juce::jmin (h - t, (int) (0.1f * H));

    whiteBorder.setBounds (0, 0, a, h);
    header.setBounds (0, 0, a, t);
    const int by = (int) (0.025f * H), bw = (int) (0.05f * W), bh = (int) (0.05f * H);
    closeButton.setBounds ((int) (0.01f * W), by, bw, bh);
    addButton.setBounds ((int) (0.15f * W), by, bw, bh);
    removeButton.setBounds ((int) (0.2f * W), by, bw, bh);
    resetButton.setBounds ((int) (0.45f * W), by, bw, bh);
    editButton.setBounds ((int) (0.525f * W), by, bw, bh);
    list.setBounds (0, t, a, h - t - f);
    footer.setBounds (0, h - f, a, f);

    // Footer contents: margin, folder button, then the label in what remains. At 1000 by 600 the
    // button is 50 by 24 at (10, 558) and the label runs from 60 to 700.
    const int m = juce::jmin (a, (int) (0.01f * W));
    const int o = (int) (0.03f * H);
    const int n = juce::jmax (0, juce::jmin (a - m, (int) (0.05f * W)));
    changeSavingDirectoryButton.setBounds (m, h - f + o, n, juce::jmax (0, f - 2 * o));
    saveLocationLabel.setBounds (m + n, h - f, a - m - n, f);
    // Placed from the right edge, so the pixel lost to rounding falls between the two areas: a
    // width of 1001 gives a = 700 and a start at 701.
    const int u = juce::jmin (w, (int) (0.3f * W));
    importExportMenu.setBounds (w - u, 0, u, h);
}
}
