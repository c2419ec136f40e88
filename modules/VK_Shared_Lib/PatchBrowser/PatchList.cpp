/*
 * Shows the filtered patches as rows of a ValueTree and keeps the highlighted row on the patch
 * that is playing. Clicks, arrow keys and the next, previous and random steps ask the metadata
 * library to load a path; its notice returns through patchSelected, which stores the current patch
 * and selects its row under a guard, so that the selection does not trigger another load. The row
 * menu works on a remembered path, since row numbers shift when the list is sorted or refilled. In
 * program-change mode the row components take the mouse themselves, mark rows in the tree and
 * start drags with them.
 */
#include "PatchList.h"

#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Library/PersonalFavourites.h"

namespace varnek::lyx
{
namespace
{
    const juce::Identifier listDataId ("ListData"), pathId ("path"), favouriteId ("favourite"), alphaId ("alpha"),
        multidragId ("multidrag"), selectedId ("selected"), nameId ("name");
    const juce::Identifier rowType ("PatchLibraryListItem");

    const juce::Colour black (0xff000000), white (0xffffffff), grey (0xff808080);
}

//==============================================================================
PatchLibrary_PatchList::PatchLibrary_PatchList (const juce::Identifier& treeType, std::shared_ptr<juce::ValueTree> sharedProperties,
                                                const juce::Identifier& key, PatchManager* patches, MDL_Manager* library,
                                                gui::AlertManager* alerts)
    : PatchLibrary_List (treeType, std::move (sharedProperties), key, patches, library, alerts)
{
    initListPopup();
    listTree.addListener (this);
}

PatchLibrary_PatchList::~PatchLibrary_PatchList()
{
    // Detached first, so that the list box cannot call back into a model whose overrides are
    // already being destroyed.
    setModel (nullptr);
    listTree.removeListener (this);
}

void PatchLibrary_PatchList::initListPopup()
{
    juce::Component::SafePointer<PatchLibrary_List> self (this);
    // Wraps a member function as a menu action. The action runs long after this method has
    // returned, so it goes through the safe pointer and does nothing once the list is gone.
    auto call = [self] (void (PatchLibrary_PatchList::*action)())
    {
        return [self, action]
        {
            if (auto* list = dynamic_cast<PatchLibrary_PatchList*> (self.getComponent()))
                (list->*action)();
        };
    };
    listPopup.menu.addItem ("Delete Patch", call (&PatchLibrary_PatchList::deleteSelectedPatch));
    listPopup.menu.addItem ("Show Patch File", call (&PatchLibrary_PatchList::showSelectedPatchFile));
    listPopup.menu.addItem ("Rename Patch", call (&PatchLibrary_PatchList::askForPatchName));
    hasPopup = true;
}

void PatchLibrary_PatchList::refreshList()
{
    applyRowHeight();
    // The list box must read the new row count before selectCurrentPatch runs, because it ignores
    // a selection beyond the count it last read.
    updateContent();
    repaint();
    selectCurrentPatch();
}

// Appends a row without refreshing the list box, so a caller adds its rows and then calls
// refreshList or sortPatches.
void PatchLibrary_PatchList::addPatch (const juce::ValueTree& entry, int alphaValue)
{
    juce::ValueTree row (rowType, { { listDataId, entry.getProperty (nameId).toString() },
                                    { pathId, entry.getProperty (pathId).toString() },
                                    { favouriteId, entry.getProperty (favouriteId, false) } });
    // A negative value means no alpha mark. The property is then left out altogether, because the
    // rows test for its presence and not its value: an alpha of 0 still shows the icon.
    if (alphaValue >= 0)
        row.setProperty (alphaId, alphaValue, nullptr);

    listTree.appendChild (row, nullptr);
}

void PatchLibrary_PatchList::sortPatches (int mode)
{
    // Remembered so that getMultiDragTree can put its copies in the same order as the list.
    sortMode = mode;
    sortPatchRows (listTree, mode);
    updateContent();
    repaint();
    selectCurrentPatch();
}

int PatchLibrary_PatchList::findRowByPath (const juce::String& path) const
{
    for (int i = 0; i < listTree.getNumChildren(); ++i)
        if (getItemPath (listTree.getChild (i)) == path)
            return i;

    return -1;
}

// An entry without a path counts as no current patch, since rows are matched by path alone.
bool PatchLibrary_PatchList::hasCurrentPatch() const
{
    return currentPatch.isValid() && getItemPath (currentPatch).isNotEmpty();
}

void PatchLibrary_PatchList::selectCurrentPatch()
{
    if (! hasCurrentPatch())
        return;

    // selectRow reports back through selectedRowsChanged, which returns at once while this flag is
    // set. Without it, highlighting the playing patch would load it again.
    const juce::ScopedValueSetter<bool> guard (selectingCurrentPatch, true);

    // A patch the filters hide leaves the selection as it is.
    const auto row = findRowByPath (getItemPath (currentPatch));
    if (row < 0)
        return;

    // A single selection already on the right row is left alone, while a selection of several rows
    // is reduced to the playing one.
    if (! isRowSelected (row) || getNumSelectedRows() > 1)
        selectRow (row);

    scrollToEnsureRowIsOnscreen (row);
}

void PatchLibrary_PatchList::setCurrentPatch (juce::ValueTree entry)
{
    currentPatch = entry;
    selectCurrentPatch();
}

// Reacts when the entry's "selected" property is true; a notice about a patch losing its selection
// leaves the current patch as it is.
void PatchLibrary_PatchList::patchSelected (juce::ValueTree& entry)
{
    if ((bool) entry.getProperty (selectedId, false))
    {
        // A load reported here cancels an earlier click's claim to have loaded its row.
        // selectedRowsChanged sets the path again after its own load.
        pathLoadedBySelection = {};
        setCurrentPatch (entry);
    }
}

//==============================================================================
void PatchLibrary_PatchList::loadRow (int row)
{
    // Asks for the load and leaves the highlight alone; the selection moves when the library's
    // notice reaches patchSelected.
    if (metadataLibrary != nullptr)
        metadataLibrary->setSelectedPatch (getItemPath (listTree.getChild (row)));
}

void PatchLibrary_PatchList::selectNext (bool)
{
    const int rows = listTree.getNumChildren();
    if (rows == 0)
        return;

    int target = 0;
    if (hasCurrentPatch())
    {
        const auto current = findRowByPath (getItemPath (currentPatch));
        // Wraps at the end and starts at the top when the current patch is filtered out. With 5
        // rows, row 1 leads to 2, row 4 to 0, and a hidden patch (-1) to 0.
        target = (current < 0 || current + 1 >= rows) ? 0 : current + 1;
    }

    loadRow (target);
}

void PatchLibrary_PatchList::selectPrevious (bool)
{
    const int rows = listTree.getNumChildren();
    if (rows == 0)
        return;

    int target = rows - 1;
    if (hasCurrentPatch())
    {
        const auto current = findRowByPath (getItemPath (currentPatch));
        // The mirror of selectNext: with 5 rows, row 3 leads to 2, while row 0 and a hidden patch
        // (-1) both lead to 4.
        target = current <= 0 ? rows - 1 : current - 1;
    }

    loadRow (target);
}

void PatchLibrary_PatchList::selectRandomPatch()
{
    const int rows = listTree.getNumChildren();
    // The loop below draws until it hits an unselected row, so it would never end if all rows were
    // selected. A single row is refused too, as there is nothing else to pick.
    if (rows <= 1 || getNumSelectedRows() >= rows)
        return;

    int row;
    do
        row = random.nextInt (rows);
    while (isRowSelected (row));

    loadRow (row);
}

//==============================================================================
void PatchLibrary_PatchList::setProgramChangeMode (bool shouldBeOn)
{
    programChangeMode = shouldBeOn;
    // Makes the visible rows pass through updateRow again, which switches whether they take mouse
    // clicks and whether they show the selected look.
    updateContent();
    repaint();
}

int PatchLibrary_PatchList::getMultiDragCount() const
{
    int count = 0;
    for (const auto& row : listTree)
        if ((bool) row.getProperty (multidragId, false))
            ++count;
    return count;
}

juce::ValueTree PatchLibrary_PatchList::getMultiDragTree() const
{
    // Holds copies, because a ValueTree node can have just one parent and adding the original
    // would pull the row out of the list.
    juce::ValueTree marked ("multidragVT");
    for (const auto& row : listTree)
        if ((bool) row.getProperty (multidragId, false))
            marked.appendChild (row.createCopy(), nullptr);

    sortPatchRows (marked, sortMode);
    return marked;
}

void PatchLibrary_PatchList::clearMultiDrag()
{
    for (auto row : listTree)
        row.setProperty (multidragId, false, nullptr);

    // Row numbers from before the clearing no longer serve as the start of a range; mouseDown sets
    // a new anchor after calling this.
    dragAnchorRow = -1;
}

//==============================================================================
void PatchLibrary_PatchList::showMessage (const juce::String& title, const juce::String& message)
{
    if (alertManager != nullptr)
        alertManager->showAlertWithButtons (title, message, [] (gui::AlertWithButtons*, juce::TextButton*) {}, { "OK" });
}

void PatchLibrary_PatchList::deleteSelectedPatch()
{
    // Taking the path also ends the menu and moves the selection back to the playing patch, so
    // from here on the path, not the selection, identifies the patch.
    const auto path = takeMenuRowPath();
    const auto row = findEntryByPath (path);
    if (path.isEmpty() || metadataLibrary == nullptr || alertManager == nullptr)
        return;

    // An installed factory patch is every user's and goes only with an uninstall: no
    // question is asked whose answer could not be kept.
    if (PersonalFavourites::isInstalledPatch (fileFromStoredPath (path)))
        return showMessage ("DELETE PATCH", "\"" + getListData (row) + "\" is a factory patch, which cannot be deleted.\n" + path);

    // The file goes to the trash, but only once the user has seen which patch it is.
    juce::Component::SafePointer<PatchLibrary_List> self (this);
    // The answer arrives later, when the list may have been refilled or destroyed. The callback
    // therefore holds the path by value and looks the list up again through the safe pointer.
    alertManager->showAlertWithButtons (
        "DELETE PATCH", "Move the patch \"" + getListData (row) + "\" to the trash?\n" + path,
        [self, path] (gui::AlertWithButtons*, juce::TextButton* button)
        {
            auto* list = dynamic_cast<PatchLibrary_PatchList*> (self.getComponent());
            if (list == nullptr || button == nullptr || button->getButtonText() != "Delete" || list->metadataLibrary == nullptr)
                return;

            // Where the file cannot go to the trash, nothing is deleted and the user
            // hears why.
            if (! list->metadataLibrary->removePatch (path, true, true))
                list->showMessage ("DELETE PATCH",
                                   "The patch file could not be moved to the trash, so the patch was not deleted.\n" + path);
        },
        { "Delete", "Cancel" });
}

void PatchLibrary_PatchList::showSelectedPatchFile()
{
    const auto file = fileFromStoredPath (takeMenuRowPath());
    if (file != juce::File() && file.exists())
        file.revealToUser();
}

void PatchLibrary_PatchList::askForPatchName()
{
    const auto path = takeMenuRowPath();
    if (alertManager == nullptr)
        return;

    juce::Component::SafePointer<PatchLibrary_List> self (this);
    alertManager->showAlertWithTextbox (
        "RENAME PATCH", "Enter a new name",
        [self, path] (gui::AlertWithButtons* alert, juce::TextButton* button)
        {
            auto* list = dynamic_cast<PatchLibrary_PatchList*> (self.getComponent());
            if (list == nullptr || button == nullptr || button->getButtonText() != "Confirm")
                return;

            if (auto* textbox = dynamic_cast<gui::AlertWithTextbox*> (alert))
                list->renamePatchAt (path, textbox->textEditor.getText());
        },
        { "Confirm", "Cancel" });
}

// Renames without asking, for a caller that already has the name; askForPatchName fetches the path
// before its prompt opens and calls renamePatchAt directly.
void PatchLibrary_PatchList::renamePatch (const juce::String& newName)
{
    renamePatchAt (takeMenuRowPath(), newName);
}

// Works out the new file path and hands it to onRenamePatch; nothing is renamed here. Without a
// handler, or with a path that gives no file, it returns silently, whereas an unusable name is
// reported to the user.
void PatchLibrary_PatchList::renamePatchAt (const juce::String& oldPath, const juce::String& newName)
{
    if (! onRenamePatch)
        return;

    const auto row = findEntryByPath (oldPath);
    const auto oldFile = fileFromStoredPath (oldPath);
    if (oldFile == juce::File())
        return;

    // The typed text becomes a file name only through the same rules as a save, so
    // "/" or ".." can never move the file out of its folder.
    const auto safeName = makeSafeFileName (newName);
    if (safeName.isEmpty())
    {
        showMessage ("RENAME PATCH", newName.trim().isEmpty()
                                         ? juce::String ("The new name is empty. The patch keeps its name.")
                                         : "\"" + newName.trim() + "\" cannot be used as a file name. The patch keeps its name.");
        return;
    }

    // The patch name's part of the file name is replaced, so a file named after its
    // patch with some addition keeps the addition; a file whose name does not hold
    // the patch name is named after the new name.
    const auto oldName = getListData (row);
    const auto stem = oldFile.getFileNameWithoutExtension();
    // With the patch "Warm Pad" in a file with the stem "Warm Pad v2", the new name "Soft Pad"
    // gives "Soft Pad v2"; a stem "Bank7" becomes "Soft Pad". The match is case-sensitive, and
    // each occurrence of the old name is replaced.
    auto newStem = oldName.isNotEmpty() && stem.contains (oldName) ? stem.replace (oldName, safeName) : safeName;
    newStem = makeSafeFileName (newStem);
    if (newStem.isEmpty())
        newStem = safeName;

    const auto newFile = oldFile.getSiblingFile (newStem + oldFile.getFileExtension());
    // The new path goes first and the old one second; both are strings, so swapping them would
    // still compile.
    onRenamePatch (newFile.getFullPathName(), oldPath);
}

//==============================================================================
void PatchLibrary_PatchList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    if (GUI_Base::lookAndFeel == nullptr)
        return;

    // In program-change mode the row component draws the name over its marks.
    if (programChangeMode)
    {
        GUI_Base::lookAndFeel->drawPatchRow (row, g, width, height, width, {}, false);
        return;
    }

    const auto tree = listTree.getChild (row);
    // Rows with an alpha icon leave more room at the right: at a width of 400 the name gets 300
    // pixels instead of 340.
    const int textWidth = (int) ((tree.hasProperty (alphaId) ? 0.75 : 0.85) * width);
    GUI_Base::lookAndFeel->drawPatchRow (row, g, width, height, textWidth, getListData (tree), isSelected);
}

// The list box passes in the component it used before, possibly for another row. It is rebound to
// this row where possible, so a row component must not assume that its row number stays fixed.
juce::Component* PatchLibrary_PatchList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    return reuseRowComponent<PatchLibrary_Patch_ListRowComponent> (
        row >= 0 && row < getNumRows(), existing,
        [row] (auto& rowComponent) { rowComponent.updateRow (row); },
        [this, row] { return new PatchLibrary_Patch_ListRowComponent (*this, row); });
}

// The list box updates the selection before it calls this, so selectedRowsChanged has already
// noted any path it loaded. Comparing and emptying that note tells the double-click handler
// whether a load has happened.
void PatchLibrary_PatchList::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // Whether this gesture's first click loaded the row (it did not when the row was
    // selected already): a double-click then loads it only if it did not.
    if (event.getNumberOfClicks() == 1)
        firstClickLoaded = std::exchange (pathLoadedBySelection, {}) == getItemPath (listTree.getChild (row));

    if (event.getNumberOfClicks() < 2 && ! programChangeMode && hasPopup && event.mods.isPopupMenu())
        showRowMenu (row);
}

void PatchLibrary_PatchList::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    if (! onPatchDoubleClicked || programChangeMode)
        return;

    // One gesture, one load: the first click of the two loaded the row unless it was
    // selected already.
    if (metadataLibrary != nullptr && ! std::exchange (firstClickLoaded, false))
        metadataLibrary->setSelectedPatch (getItemPath (listTree.getChild (getLastRowSelected())));

    onPatchDoubleClicked();
}

void PatchLibrary_PatchList::showRowMenu (int row)
{
    const auto path = getItemPath (listTree.getChild (row));
    if (path.isEmpty())
        return;

    // Remembered as a path because the selection may return to the playing patch before the chosen
    // action runs.
    menuRowPath = path;
    juce::Component::SafePointer<PatchLibrary_List> self (this);
    // A result of 0 means the menu was dismissed without a choice. For a chosen item the path must
    // stay, since the action still has to collect it through takeMenuRowPath.
    listPopup.showPopupMenu ([self] (int chosen)
    {
        // A chosen item's action follows and ends the menu's part itself.
        if (auto* list = dynamic_cast<PatchLibrary_PatchList*> (self.getComponent()); list != nullptr && chosen == 0)
            list->endRowMenu();
    });
}

juce::String PatchLibrary_PatchList::takeMenuRowPath()
{
    // Read before endRowMenu, which empties the path and changes the selection. Without an open
    // menu the lowest selected row is used, and with no selection the path comes out empty.
    const auto path = menuRowPath.isNotEmpty() ? menuRowPath : getItemPath (listTree.getChild (getLowestSelectedRow()));
    endRowMenu();
    return path;
}

void PatchLibrary_PatchList::endRowMenu()
{
    menuRowPath = {};

    // The selection goes back to the patch that plays.
    const juce::ScopedValueSetter<bool> guard (selectingCurrentPatch, true);
    // With no playing patch, or one the filters hide, nothing stays highlighted, so the row the
    // menu was opened on does not look loaded.
    const auto row = hasCurrentPatch() ? findRowByPath (getItemPath (currentPatch)) : -1;
    if (row >= 0)
        selectCurrentPatch();
    else
        deselectAllRows();
}

void PatchLibrary_PatchList::selectedRowsChanged (int lastRow)
{
    if (selectingCurrentPatch)
        return;

    // A right-click selects the row its menu is for and leaves the sound alone; the
    // selection returns to the loaded patch when the menu is done.
    if (juce::ModifierKeys::currentModifiers.isPopupMenu() && ! programChangeMode)
        return;

    saveSelection();

    // The library's notice of the load comes back through patchSelected and finds
    // the row already selected: one click, one load.
    if (lastRow >= 0)
    {
        loadRow (lastRow);
        // Set after loadRow, because patchSelected empties it and a notice arriving during the
        // call would otherwise wipe it. listBoxItemClicked then finds the path and the
        // double-click does not load the patch a second time.
        pathLoadedBySelection = getItemPath (listTree.getChild (lastRow));
    }
}

bool PatchLibrary_PatchList::keyPressed (const juce::KeyPress& key)
{
    // Comparing with a plain key code matches the key without modifiers, so Shift with an arrow
    // goes on to the base class.
    if (key == juce::KeyPress::upKey || key == juce::KeyPress::downKey)
    {
        // The program-change list beside it uses these keys in that mode.
        if (programChangeMode)
            return false;

        if (key == juce::KeyPress::upKey)
            selectPrevious (false);
        else
            selectNext (false);
        return true;
    }

    return PatchLibrary_List::keyPressed (key);
}

void PatchLibrary_PatchList::valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property)
{
    // The listener also hears changes deeper in the tree; only direct children of listTree are
    // rows.
    if (row.getParent() != listTree)
        return;

    // Rows scrolled out of view have no component and need no update here: updateRow reads both
    // properties when they come into view.
    auto* component = dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (getComponentForRowNumber (listTree.indexOf (row)));
    if (component == nullptr)
        return;

    // The state is set without a notification, so the button's click handler does not write the
    // value back into the tree.
    if (property == favouriteId)
        component->favouriteButton.setToggleState ((bool) row.getProperty (favouriteId, false), juce::dontSendNotification);
    else if (property == alphaId)
        component->alphaIcon.setVisible (row.hasProperty (alphaId));
}

//==============================================================================
PatchLibrary_Patch_ListRowComponent::PatchLibrary_Patch_ListRowComponent (PatchLibrary_PatchList& list, int row)
    : owner (list), dragDescription ("ProgramChange")
{
    const auto& icons = getSharedRowIcons();

    applyIconColour (white);
    favouriteButton.setClickingTogglesState (true);
    // The button has already toggled when this runs. The new state goes into the row's tree, and
    // whoever listens to that tree learns of it from there.
    favouriteButton.onClick = [this]
    {
        if (rowTree.isValid())
            rowTree.setProperty (favouriteId, favouriteButton.getToggleState(), nullptr);
    };
    addAndMakeVisible (favouriteButton);

    alphaIcon.setInterceptsMouseClicks (false, false);
    addChildComponent (alphaIcon);

    moreButton.setImages (false, false, true, icons[3], 1.0f, black, icons[3], 1.0f, grey, icons[3], 1.0f, black);
    moreButton.onClick = [this] { owner.showRowMenu (rowNumber); };
    addChildComponent (moreButton);

    setInterceptsMouseClicks (owner.programChangeMode, true);
    updateRow (row);
}

void PatchLibrary_Patch_ListRowComponent::applyIconColour (juce::Colour colour)
{
    const auto& icons = getSharedRowIcons();
    // An ImageButton draws its down image while toggled on as well, so icons[0] marks a favourite
    // and icons[1] a patch that is not one.
    favouriteButton.setImages (false, false, true, icons[1], 1.0f, colour, icons[1], 1.0f, grey, icons[0], 1.0f, colour);
    alphaIcon.setImages (false, false, true, icons[2], 1.0f, colour, icons[2], 1.0f, colour, icons[2], 1.0f, colour);
}

// Binds the component to a row, both when it is created and when the list box reuses it. All state
// taken from the previous row has to be replaced here.
void PatchLibrary_Patch_ListRowComponent::updateRow (int row)
{
    rowNumber = row;
    rowTree = owner.getRowTree (row);
    // Outside program-change mode clicks fall through to the list box row, which handles
    // selection, while the buttons still receive theirs. In that mode the component takes them, so
    // that mouseDown and mouseDrag can mark and drag.
    setInterceptsMouseClicks (owner.programChangeMode, true);

    const int lowestSelected = owner.getLowestSelectedRow();
    // With several rows selected only the lowest gets the selected icons and the menu button; in
    // program-change mode none does.
    const bool selectedNow = ! owner.programChangeMode && row == lowestSelected;

    // Images are set again only when the row's selected state changes.
    if (wasSelected || selectedNow)
    {
        applyIconColour (selectedNow ? black : white);
        moreButton.setVisible (selectedNow);
    }

    favouriteButton.setToggleState ((bool) rowTree.getProperty (favouriteId, false), juce::dontSendNotification);
    alphaIcon.setVisible (rowTree.hasProperty (alphaId));
    wasSelected = row == lowestSelected;
    resized();
    repaint();
}

void PatchLibrary_Patch_ListRowComponent::paint (juce::Graphics& g)
{
    const bool pcMode = owner.programChangeMode;

    if (owner.GUI_Base::lookAndFeel != nullptr)
        owner.GUI_Base::lookAndFeel->drawPatchRowText (g, getWidth(), getHeight(), pcMode,
                                             owner.isRowSelected (rowNumber) && ! pcMode, getListData (rowTree));

    if (pcMode && isMarked())
    {
        // Around the row's body, which leaves the scroll-bar band at the right free.
        const int bodyWidth = (int) (0.975f * (float) getWidth());
        g.setColour (white);
        g.drawRoundedRectangle (juce::Rectangle<int> (3, 3, juce::jmax (0, bodyWidth - 6), juce::jmax (0, getHeight() - 6)).toFloat(),
                                8.0f, 2.0f);
    }
}

void PatchLibrary_Patch_ListRowComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    const int margin = (int) (0.04 * w);
    const double cellExact = 0.075 * w;
    const int cell = (int) cellExact;
    const int pad = (int) (0.1 * cellExact);
    const int inset = (int) (0.1 * h);
    const int band = h - 2 * inset;

    // Cells from the right edge inwards, each clipped to the width left.
    int x = juce::jmax (0, w - margin);
    // At a width of 400 the margin is 16 and a cell 30, so the cells start at x = 354 for the menu
    // button, 324 for the favourite and 294 for the alpha icon. On a very narrow row the width
    // shrinks to zero instead of x going negative.
    auto nextCell = [&x, cell]
    {
        const int width = juce::jmin (cell, x);
        x -= width;
        return width;
    };

    const int moreWidth = nextCell();
    moreButton.setBounds (x + pad, inset + pad, juce::jmax (0, moreWidth - 2 * pad), juce::jmax (0, band - 2 * pad));
    const int heartWidth = nextCell();
    favouriteButton.setBounds (x, inset, heartWidth, band);
    const int alphaWidth = nextCell();
    alphaIcon.setBounds (x, inset, alphaWidth, band);
}

bool PatchLibrary_Patch_ListRowComponent::isMarked() const
{
    return (bool) rowTree.getProperty (multidragId, false);
}

void PatchLibrary_Patch_ListRowComponent::mouseDown (const juce::MouseEvent& event)
{
    auto& tree = owner.listTree;
    // Marks the rows of the range, both ends included, whichever end comes first. Rows outside it
    // keep their marks, so a caller wanting a fresh group clears first.
    auto mark = [&tree] (int from, int to)
    {
        for (int i = juce::jmin (from, to); i <= juce::jmax (from, to); ++i)
            tree.getChild (i).setProperty (multidragId, true, nullptr);
    };

    // Toggles this row alone and leaves the others. It is tested before Shift, so it wins when
    // both keys are held.
    if (event.mods.isCommandDown())
    {
        rowTree.setProperty (multidragId, ! isMarked(), nullptr);
    }
    else if (event.mods.isShiftDown())
    {
        if (owner.hasMultiDragRows())
        {
            // Extends from the last clicked row: with the anchor at 2, a Shift-click on row 5
            // marks rows 2 to 5. Without an anchor just the clicked row is marked.
            mark (owner.dragAnchorRow >= 0 ? owner.dragAnchorRow : rowNumber, rowNumber);
        }
        else
        {
            owner.clearMultiDrag();
            // With no group yet the range starts at the top of the list, so a Shift-click on row 3
            // marks rows 0 to 3.
            mark (0, rowNumber);
        }
    }
    else if (! isMarked())
    {
        // A plain click on a marked row keeps the group, so that it can be dragged.
        owner.clearMultiDrag();
        mark (rowNumber, rowNumber);
    }

    owner.dragAnchorRow = rowNumber;
    owner.repaint();
}

void PatchLibrary_Patch_ListRowComponent::mouseDrag (const juce::MouseEvent& event)
{
    const int marked = owner.getMultiDragCount();
    // A Command-click may just have unmarked this row while others stay marked; dragging from it
    // would carry a group it does not belong to. With nothing marked, the row can still be dragged
    // alone.
    if (marked > 0 && ! isMarked())
        return;

    const auto name = getListData (rowTree);
    if (marked > 1)
    {
        // The description differs for a group and a single row, so a drop target can tell them
        // apart. With three rows marked the label reads as the name followed by " + 2 more".
        dragDescription = "ProgramChangeMulti";
        dragLabel = name + " + " + juce::String (marked - 1) + " more";
    }
    else
    {
        dragDescription = "ProgramChange";
        dragLabel = name;
    }

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // mouseDrag keeps arriving while the mouse moves, so a drag already under way must not be
    // started again.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    const int w = juce::jmax (1, getWidth()), h = juce::jmax (1, getHeight());
    juce::Image image (juce::Image::RGB, w, h, true);
    {
        juce::Graphics g (image);
        g.fillAll (black);
        g.setColour (white);
        g.setFont ((float) h * 0.8f);
        g.drawText (dragLabel, image.getBounds(), juce::Justification::centredLeft, true);
    }

    const auto scaled = image.rescaled (juce::jmax (1, (int) (0.9 * w)), juce::jmax (1, (int) (0.9 * h)));
    // The scale of 2 draws the picture at half its pixel size: a row 400 wide gives an image 360
    // wide that appears 180 wide under the mouse. The false keeps the drag inside this window.
    container->startDragging (dragDescription, this, juce::ScaledImage (scaled, 2.0), false, nullptr, &event.source);
}
}
