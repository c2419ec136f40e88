/*
 * Fills, sorts, paints and navigates a tag column whose rows are ValueTree children, and lays out
 * the small button that sits on a collection row. New rows go through refreshList, which fits the
 * row height, updates the list box and sorts the tree. Mouse and key selection both end in
 * selectedRowsChanged, which stores the row numbers in guiProperties and copies the selection into
 * the row flags. A patch report from the metadata library arrives in patchSelected and moves the
 * collection marker. Export and rename are only handed on, through callbacks that the owner sets.
 */
#include "LibraryList.h"

#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

namespace varnek::lyx
{
namespace
{
    const juce::Identifier listDataId ("ListData"), selectedId ("selected"), colOrderId ("colOrder"),
        collectionId ("collection");
    const juce::Identifier rowType ("PatchLibraryListItem");
    const juce::String allText ("ALL");

    // The test is by text, not by position, so it holds wherever a sort has put the row.
    bool isAllRow (const juce::ValueTree& row) { return getListData (row) == allText; }
}

const std::array<juce::Image, 5>& getSharedRowIcons()
{
    // The static is built on the first call and lives as long as the process, so row components
    // can keep the returned reference.
    static const auto icons = PatchManager::renderIconSet();
    return icons;
}

void updateAndOrButton (juce::Button& button, bool& flag, const juce::String& key, juce::ValueTree& guiProperties)
{
    flag = button.getToggleState();
    button.setButtonText (flag ? "AND" : "OR");

    if (key.isNotEmpty())
        guiProperties.setProperty (key, flag, nullptr);
}

//==============================================================================
PatchLibrary_List::PatchLibrary_List (const juce::Identifier& treeType, std::shared_ptr<juce::ValueTree> sharedProperties,
                                      const juce::Identifier& key, PatchManager* patches, MDL_Manager* library,
                                      gui::AlertManager* alerts)
    : juce::ListBox ({}, nullptr),
      guiProperties (std::move (sharedProperties)),
      stateKey (key),
      listTree (treeType),
      patchManager (patches),
      alertManager (alerts),
      metadataLibrary (library)
{
    // The base is built without a model and gets it here, once the members that the model methods
    // read exist.
    setModel (this);
    setWantsKeyboardFocus (true);
    setHasFocusOutline (true);

    if (metadataLibrary != nullptr)
        metadataLibrary->addListener (this);

    listPopup.owner = this;

    // The popup is tied to the state key, while the row button, the marker and the collection sort
    // go by the tree type (isCollectionList). A new collection list needs both.
    if (stateKey == juce::Identifier ("colLBState"))
        initListPopup();
}

PatchLibrary_List::~PatchLibrary_List()
{
    // Bases are destroyed in reverse order, so the ListBoxModel part goes before the ListBox part;
    // the list box must not be left pointing at it.
    setModel (nullptr);

    if (metadataLibrary != nullptr)
        metadataLibrary->removeListener (this);
}

bool PatchLibrary_List::isCollectionList() const
{
    return listTree.hasType ("Col_VT");
}

void PatchLibrary_List::applyRowHeight()
{
    if (GUI_Base::lookAndFeel == nullptr)
        return;

    // A new row height keeps the same row at the top, whole: the old scroll offset in
    // pixels would leave the top row half out of view.
    const int newHeight = juce::jmax (1, (int) GUI_Base::lookAndFeel->getRowHeight());
    const int oldHeight = getRowHeight();
    if (newHeight == oldHeight)
        return;
    // Adding half a row rounds to the nearest row edge. With rows of 20 and a scroll offset of 50,
    // (50 + 10) / 20 gives row 3; at a new height of 30 the view then starts at 90.
    const int topRow = oldHeight > 0 ? (getViewport()->getViewPositionY() + oldHeight / 2) / oldHeight : 0;
    setRowHeight (newHeight);
    getViewport()->setViewPosition (getViewport()->getViewPositionX(), topRow * newHeight);
}

void PatchLibrary_List::showFirstSelectedRow()
{
    // At the top when the first selected row is on the first page, else that row
    // at the top; always on a row's edge.
    const int first = juce::jmax (0, getSelectedRow (0));
    // Counts whole rows only. With a view of 100 and rows of 20 this is 5: a first selected row 4
    // leaves the list at the top, row 5 scrolls to 100. With no selection, first is 0.
    const int rows = getRowHeight() > 0 ? getViewport()->getViewHeight() / getRowHeight() : 0;
    getViewport()->setViewPosition (getViewport()->getViewPositionX(), first < rows ? 0 : first * getRowHeight());
}

void PatchLibrary_List::refresh()
{
    applyRowHeight();
    updateContent();
}

void PatchLibrary_List::refreshList()
{
    applyRowHeight();
    // The row count is brought up to date before sorting; the sort only moves children within the
    // tree, so the repaint afterwards shows the new order.
    updateContent();
    sortList (sortMode);
    repaint();
}

//==============================================================================
void PatchLibrary_List::applyCollectionOrder()
{
    // Without a patch manager the order is empty and no row changes. A name the order does not
    // hold, such as "ALL", keeps whatever colOrder it had, or none.
    const auto order = patchManager != nullptr ? patchManager->getCollectionOrder() : juce::StringArray();

    for (auto row : listTree)
    {
        const auto index = order.indexOf (getListData (row));
        if (index >= 0)
            row.setProperty (colOrderId, index, nullptr);
    }
}

void PatchLibrary_List::sortList (int mode, void*)
{
    if (listTree.getNumChildren() == 0)
        return;

    if (isCollectionList())
    {
        applyCollectionOrder();
        ListOrder::Collection order;
        listTree.sort (order, nullptr, false);

        // The comparison already puts it first; a sort is not stable, so make sure.
        if (auto all = findItem (allText); all.isValid())
            listTree.moveChild (listTree.indexOf (all), 0, nullptr);
        return;
    }

    // Kept so that refreshList can repeat the same sort when rows are added; the collection branch
    // above returns without touching it.
    sortMode = mode;

    if (mode == 1)
    {
        ListOrder::Ascending order;
        listTree.sort (order, nullptr, false);
    }
    else if (mode == 2)
    {
        ListOrder::Descending order;
        listTree.sort (order, nullptr, false);
    }
}

//==============================================================================
void PatchLibrary_List::addItem (const juce::String& text)
{
    // The text is a row's identity here: findItem returns the first match, so a second row with
    // the same text could not be reached by name.
    if (! findItem (text).isValid())
        listTree.appendChild (juce::ValueTree (rowType, { { listDataId, text }, { selectedId, false } }), nullptr);

    refreshList();
}

void PatchLibrary_List::setItems (const juce::StringArray& texts)
{
    // The refresh on the empty tree makes the list box drop its old selection. Otherwise, with row
    // 0 still selected, the selectRow (0) at the end would change nothing, selectedRowsChanged
    // would not run, and the new "ALL" row would keep selected = false.
    listTree.removeAllChildren (nullptr);
    refreshList();

    listTree.appendChild (juce::ValueTree (rowType, { { listDataId, allText }, { selectedId, false } }), nullptr);
    for (const auto& text : texts)
        listTree.appendChild (juce::ValueTree (rowType, { { listDataId, text }, { selectedId, false } }), nullptr);

    refreshList();
    // This reports a change and so stores row 0 under stateKey, replacing the saved selection
    // unless restoringSelection is set.
    selectRow (0);
}

juce::ValueTree PatchLibrary_List::findItem (const juce::String& text) const
{
    for (const auto& row : listTree)
        if (getListData (row) == text)
            return row;

    // An invalid tree means no match; callers test isValid(). A valid result shares its data with
    // the row, so changing it changes the list.
    return {};
}

void PatchLibrary_List::setItemSelected (int row, bool flag)
{
    // getChild gives an invalid tree for a row out of range, so such a call does nothing.
    if (auto tree = listTree.getChild (row); tree.isValid())
        tree.setProperty (selectedId, flag, nullptr);
}

juce::Array<juce::var> PatchLibrary_List::getSelectedRowIndices() const
{
    // An array of var can be stored as one property value, which is how saveSelection writes it.
    juce::Array<juce::var> rows;
    const auto selection = getSelectedRows();
    for (int i = 0; i < selection.size(); ++i)
        rows.add (selection[i]);
    return rows;
}

void PatchLibrary_List::saveSelection()
{
    // An empty selection is not written, so the last stored rows survive the moment when the list
    // is emptied in setItems.
    if (restoringSelection || getNumSelectedRows() == 0 || guiProperties == nullptr || stateKey.isNull())
        return;

    guiProperties->setProperty (stateKey, getSelectedRowIndices(), nullptr);
}

bool PatchLibrary_List::isCurrentPatchCollection (int row) const
{
    const auto tree = listTree.getChild (row);
    // Both properties must exist: two missing ones would compare as equal void values and mark the
    // row by mistake.
    if (! tree.hasProperty (listDataId) || ! currentPatch.hasProperty (collectionId))
        return false;

    return tree.getProperty (listDataId) == currentPatch.getProperty (collectionId);
}

void PatchLibrary_List::setCurrentPatch (juce::ValueTree entry)
{
    currentPatch = entry;
}

void PatchLibrary_List::patchSelected (juce::ValueTree& entry)
{
    // An entry whose flag is off is a deselection; the last loaded patch then stays current and
    // its marker stays put.
    if (! (bool) entry.getProperty (selectedId, false))
        return;

    setCurrentPatch (entry);

    if (isCollectionList())
        refreshList();
}

//==============================================================================
void PatchLibrary_List::selectPrevious (bool extendSelection) { selectStep (-1, extendSelection); }
void PatchLibrary_List::selectNext (bool extendSelection) { selectStep (1, extendSelection); }

void PatchLibrary_List::selectStep (int step, bool extendSelection)
{
    const int rows = listTree.getNumChildren();
    if (rows == 0)
        return;

    const int last = getLastRowSelected();
    if (extendSelection)
    {
        // The last argument keeps other selected rows instead of clearing them first.
        if (last < 0)
            selectRow (0, false, false);
        else
            selectRangeOfRows (last, last + step);
        return;
    }

    // Counts from the row selected last and stops at both ends. With 5 rows, a step down from row
    // 4 stays on 4; with nothing selected the step lands on row 0.
    selectRow (last < 0 ? 0 : juce::jlimit (0, rows - 1, last + step));
}

//==============================================================================
void PatchLibrary_List::initListPopup()
{
    // The actions hold a SafePointer, which turns null if the list is deleted, so a late menu
    // choice does nothing.
    juce::Component::SafePointer<PatchLibrary_List> self (this);
    listPopup.menu.addItem ("Export", [self] { if (self != nullptr) self->exportSelectedCollection(); });
    listPopup.menu.addItem ("Rename", [self] { if (self != nullptr) self->askForCollectionName(); });
    hasPopup = true;
}

void PatchLibrary_List::showPopup()
{
    // The result callback is empty because each menu item carries its own action.
    listPopup.showPopupMenu ([] (int) {});
}

void PatchLibrary_List::exportSelectedCollection()
{
    // No check for "ALL" is made here; the row button and the context click leave that row out
    // before they open the popup.
    const auto row = getLowestSelectedRow();
    if (row >= 0 && onExportCollection)
        onExportCollection (getListData (listTree.getChild (row)));
}

void PatchLibrary_List::askForCollectionName()
{
    if (alertManager == nullptr)
        return;

    juce::Component::SafePointer<PatchLibrary_List> self (this);
    alertManager->showAlertWithTextbox (
        "RENAME COLLECTION", "Enter a new name",
        [self] (gui::AlertWithButtons* alert, juce::TextButton* button)
        {
            // The choice is recognised by the button's text, so this string must match the
            // "Confirm" label passed below.
            if (self == nullptr || button == nullptr || button->getButtonText() != "Confirm")
                return;

            if (auto* textbox = dynamic_cast<gui::AlertWithTextbox*> (alert))
                self->renameCollection (textbox->textEditor.getText());
        },
        { "Confirm", "Cancel" });
}

void PatchLibrary_List::renameCollection (const juce::String& newName)
{
    // The old name is read when the alert is confirmed, from the row that is lowest in the
    // selection at that time.
    const auto oldName = getListData (listTree.getChild (getLowestSelectedRow()));

    if (onRenameCollection)
        onRenameCollection (newName, oldName);
}

//==============================================================================
int PatchLibrary_List::getNumRows()
{
    return listTree.getNumChildren();
}

void PatchLibrary_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    if (GUI_Base::lookAndFeel == nullptr)
        return;

    // Row 0 is "ALL" in a sorted collection list; once a real collection is selected the marker
    // disappears.
    const bool marker = isCollectionList() && isRowSelected (0) && isCurrentPatchCollection (row);
    auto text = getListData (listTree.getChild (row));

    // The row with the "..." button ends its text, marked as cut, before it.
    if (isCollectionList() && row >= 1 && row == getLowestSelectedRow())
    {
        const auto font = GUI_Base::lookAndFeel->getTextFont();
        // Takes the text indent and a gap of 4 from the button's left edge. In a row 210 wide the
        // button area begins at 187, so the text gets 183 less the indent.
        const float room = (float) PatchLibrary_Collection_ListRowComponent::moreButtonLeft (width)
                           - GUI_Base::lookAndFeel->textIndentProportion * (float) width - 4.0f;
        text = LookAndFeel::shortenToWidth (text, font, room);
    }
    GUI_Base::lookAndFeel->drawListRow (row, g, width, height, text, isSelected, marker);
}

juce::Component* PatchLibrary_List::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list box may ask about rows past the end, so the row number is checked too. The
    // component keeps a reference to its icons, so they must outlive it.
    return reuseRowComponent<PatchLibrary_Collection_ListRowComponent> (
        isCollectionList() && row < getNumRows(), existing,
        [row] (auto& rowComponent) { rowComponent.updateRow (row); },
        [this, row] { return new PatchLibrary_Collection_ListRowComponent (*this, row, patchManager != nullptr ? patchManager->icons
                                                                                                              : getSharedRowIcons()); });
}

void PatchLibrary_List::listBoxItemClicked (int, const juce::MouseEvent& event)
{
    // A modified click can deselect the only selected row; this puts "ALL" back so that some row
    // stays selected.
    if ((event.mods.isShiftDown() || event.mods.isCommandDown()) && getNumSelectedRows() == 0)
        selectRow (0);

    // The platform's context click: the right button (or Ctrl on a Mac). Ctrl is the
    // multi-selection key here, so it must not open the menu as well.
    if (hasPopup && event.mods.isPopupMenu())
    {
        // "ALL" sits in row 0, so if it is selected it is also the lowest row, and testing that
        // one row is enough.
        const auto lowest = getLowestSelectedRow();
        if (lowest >= 0 && ! isAllRow (listTree.getChild (lowest)))
            showPopup();
    }
}

void PatchLibrary_List::selectedRowsChanged (int lastRow)
{
    if (lastRow != 0)
    {
        saveSelection();

        // Any other row takes "ALL" away; deselecting it reports the change again,
        // and that report brings the rows up to date.
        if (lastRow > 0 && isRowSelected (0))
        {
            // Example: "ALL" is selected and row 3 is added, so lastRow is 3 and rows 0 and 3 are
            // stored. Deselecting row 0 calls this method again from inside, which stores row 3
            // alone and sets the flags; the return keeps the outer call from doing it twice.
            deselectRow (0);
            return;
        }
    }
    else
    {
        saveSelection();
    }

    // The accent marker on the loaded patch's collection depends on "ALL".
    repaint();

    // Flags are cleared in one pass and set in a second, so a row that stays selected goes off and
    // on again. A listener on the tree sees both changes, with no row flagged in between.
    const int rows = listTree.getNumChildren();
    for (int i = 0; i < rows; ++i)
        setItemSelected (i, false);

    for (int i = 0; i < rows; ++i)
        if (isRowSelected (i))
            setItemSelected (i, true);
}

//==============================================================================
void PatchLibrary_List::moveFocusToSibling (int step)
{
    // The walk follows the parent's child order, not screen positions, so the columns must be
    // added from left to right for the arrow keys to match.
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // The nearest sibling that takes the focus: the focus outline and other
    // decorations sit between the columns.
    for (int i = parent->getIndexOfChildComponent (this) + step; i >= 0 && i < parent->getNumChildComponents(); i += step)
    {
        auto* sibling = parent->getChildComponent (i);
        if (sibling->getWantsKeyboardFocus() && sibling->isShowing())
        {
            sibling->grabKeyboardFocus();
            return;
        }
    }
}

bool PatchLibrary_List::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::leftKey)
    {
        // The key counts as handled even at the outer column, so it does not travel on to the
        // parent.
        if (columnPosition >= 0)
            moveFocusToSibling (-1);
        return true;
    }

    if (key == juce::KeyPress::rightKey)
    {
        if (columnPosition < 1)
            moveFocusToSibling (1);
        return true;
    }

    if (key == juce::KeyPress::upKey)
    {
        selectPrevious (false);
        return true;
    }

    if (key == juce::KeyPress::downKey)
    {
        selectNext (false);
        return true;
    }

    // Comparing a KeyPress with a key code matches only without modifiers, so Shift with an arrow
    // also ends here, unhandled.
    return false;
}

void PatchLibrary_List::resized()
{
    juce::ListBox::resized();

    // The scroll bar takes 2.5 percent of the width, cut to whole pixels: 7 for a width of 300.
    // Below 40 that gives 0, and the look-and-feel's default is used.
    const int thickness = (int) (0.025 * getWidth());
    getViewport()->setScrollBarThickness (thickness > 0 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
}

//==============================================================================
PatchLibrary_Collection_ListRowComponent::PatchLibrary_Collection_ListRowComponent (PatchLibrary_List& list, int row,
                                                                                      const std::array<juce::Image, 5>& iconSet)
    : owner (list), icons (iconSet)
{
    // Clicks beside the button select the list's row underneath.
    setInterceptsMouseClicks (false, true);

    const auto& dots = icons[3];
    // One image serves all three states; only the overlay colour differs, grey while the mouse is
    // over it.
    moreButton.setImages (false, false, true, dots, 1.0f, juce::Colour (0xff000000), dots, 1.0f, juce::Colour (0xff555555),
                          dots, 1.0f, juce::Colour (0xff000000));
    addAndMakeVisible (moreButton);
    moreButton.onClick = [this] { owner.showPopup(); };

    updateRow (row);
}

void PatchLibrary_Collection_ListRowComponent::updateRow (int row)
{
    // Components are reused for other rows, so visibility is worked out again on each update. The
    // selection test allows at most one visible button per list.
    moreButton.setVisible (row >= 1 && row == owner.getLowestSelectedRow());
    resized();
}

int PatchLibrary_Collection_ListRowComponent::moreButtonLeft (int w)
{
    // Each share is cut to whole pixels on its own, as in resized(); change both together or the
    // text will run under the button or stop short of it.
    return w - (int) (0.04 * w) - (int) (0.075 * w);
}

void PatchLibrary_Collection_ListRowComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    // For a row of 210 by 24: margin 8, cell 15, pad 1 and inset 2, so the button lies at x 188, y
    // 3 and is 13 wide and 18 high.
    const int margin = (int) (0.04 * w);
    const double cellExact = 0.075 * w;
    const int cell = (int) cellExact;
    const int pad = (int) (0.1 * cellExact);
    const int inset = (int) (0.1 * h);

    // The jmax calls keep the size from going negative in very small rows.
    moreButton.setBounds (w - margin - cell + pad, inset + pad, juce::jmax (0, cell - 2 * pad),
                          juce::jmax (0, h - 2 * inset - 2 * pad));
}
}
