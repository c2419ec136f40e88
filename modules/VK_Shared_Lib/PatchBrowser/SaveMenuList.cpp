/*
 * Shows the tags of one kind as a list with ticks, kept in listTree with "NO TAG" as row 0.
 * Filling rebuilds the rows from the library and sets the ticked names aside, and restoreTicked
 * puts them back. Clicks and tickRow both lead to selectedRowsChanged, which stores the names in
 * the GUI properties and copies the selection into the rows' "selected" property for whoever
 * listens to listTree. The refilling and restoring flags hold parts of that back while rows or
 * ticks are replaced in bulk.
 */
#include "SaveMenuList.h"

#include "LibraryList.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

namespace varnek::lyx
{
namespace
{
    const juce::Identifier listDataId ("ListData"), selectedId ("selected"), colOrderId ("colOrder");
    const juce::Identifier rowType ("SaveMenuListItem");

    juce::ValueTree makeRow (const juce::String& text)
    {
        return juce::ValueTree (rowType, { { listDataId, text }, { selectedId, false } });
    }
}

SaveMenu_List::SaveMenu_List (const juce::Identifier& treeType, PatchManager* patches, MDL_Manager* library,
                              std::shared_ptr<juce::ValueTree> gui, const juce::Identifier& key)
    : juce::ListBox ({}, nullptr),
      patchManager (patches),
      metadataLibrary (library),
      guiProperties (std::move (gui)),
      stateKey (key),
      listTree (treeType)
{
    setModel (this);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
    setHasFocusOutline (true);
    listTree.addListener (this);
}

SaveMenu_List::~SaveMenu_List()
{
    listTree.removeListener (this);
    // The list box is its own model, so the link is cut before this part is destroyed, while the
    // base class could still call it.
    setModel (nullptr);
}

void SaveMenu_List::refresh()
{
    if (GUI_Base::lookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, (int) GUI_Base::lookAndFeel->getRowHeight()));
    updateContent();
}

void SaveMenu_List::refreshList()
{
    if (GUI_Base::lookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, (int) GUI_Base::lookAndFeel->getRowHeight()));
    updateContent();
    repaint();
}

void SaveMenu_List::setMultiSelect (bool on)
{
    setMultipleSelectionEnabled (on);
    setClickingTogglesRowSelection (on);
    limitToTen = on;
}

void SaveMenu_List::fillFromLibrary (const juce::ValueTree& library, const juce::String& key, bool numbered)
{
    tickedNames.clear();
    for (auto r : getTickedRows())
        tickedNames.add (getListData (listTree.getChild (r)));

    {
        // Each removal trims the selection and reports it: unheard, or the record
        // above would shrink to the last tick standing.
        const juce::ScopedValueSetter<bool> quiet (refilling, true);
        deselectAllRows();
        listTree.removeAllChildren (nullptr);
        refreshList();
    }
    listTree.addChild (makeRow (noTag), 0, nullptr);

    for (const auto& entry : library)
    {
        for (int j = 0; j < (numbered ? 10 : 1); ++j)
        {
            // With numbered set, the key "types" is read as types0 to types9; otherwise the key is
            // read as it stands. Empty values and tags that already have a row are passed over.
            const auto value = entry.getProperty (numbered ? juce::Identifier (key + juce::String (j)) : juce::Identifier (key)).toString();
            if (value.isNotEmpty() && ! findRow (value).isValid())
                listTree.appendChild (makeRow (value), nullptr);
        }
    }

    sortItems();
    refreshList();
}

void SaveMenu_List::restoreTicked()
{
    // A copy, because a tick can make onSelectionChanged clear and rewrite tickedNames while this
    // loop runs.
    const auto names = tickedNames;
    for (const auto& name : names)
    {
        if (name.isEmpty())
            continue;
        const auto row = findRow (name);
        if (row.isValid())
            tickRow (listTree.indexOf (row), ! limitToTen);
    }
}

void SaveMenu_List::restoreStoredTicks (const juce::StringArray& formerTicks)
{
    // Held here: every tick below writes a new array into the property, which would
    // free the one being read.
    const auto stored = guiProperties != nullptr ? guiProperties->getProperty (stateKey) : juce::var();
    const auto* entries = stored.getArray();
    if (entries == nullptr)
        return;

    // Earlier versions kept row numbers, which name other tags once the library has
    // gained or lost one. For such a state the names the form's inputs hold, written
    // from the same ticks, are taken instead.
    juce::StringArray names;
    for (const auto& entry : *entries)
    {
        if (! entry.isString())
        {
            names = formerTicks;
            break;
        }
        names.add (entry.toString());
    }

    {
        const juce::ScopedValueSetter<bool> quiet (restoring, true);
        clearTicks();
        for (const auto& name : names)
            if (const auto row = findRow (name); row.isValid())
            {
                tickRow (listTree.indexOf (row), ! limitToTen);
                scrollToEnsureRowIsOnscreen (listTree.indexOf (row));
            }
        // Every stored tag is gone from the library: the patch gets none.
        if (getNumSelectedRows() == 0 && listTree.getNumChildren() > 0)
            tickRow (0, true);
    }
    storeTicks();
}

void SaveMenu_List::storeTicks()
{
    // With nothing selected the stored names are left alone, so the moment between dropping one
    // selection and making the next does not wipe them.
    if (getNumSelectedRows() == 0 || guiProperties == nullptr || ! stateKey.isValid())
        return;

    juce::Array<juce::var> names;
    for (auto r : getTickedRows())
        names.add (getListData (listTree.getChild (r)));
    guiProperties->setProperty (stateKey, names, nullptr);
}

void SaveMenu_List::sortItems()
{
    if (listTree.hasType ("Edit_Col_VT"))
    {
        const auto order = patchManager != nullptr ? patchManager->getCollectionOrder() : juce::StringArray();
        for (auto row : listTree)
        {
            const int index = order.indexOf (getListData (row));
            if (index >= 0)
                row.setProperty (colOrderId, index, nullptr);
        }
        ListOrder::Collection comparator;
        listTree.sort (comparator, nullptr, false);
    }
    else
    {
        ListOrder::Ascending comparator;
        listTree.sort (comparator, nullptr, false);
    }

    // Row 0 has to be "NO TAG" after a sort: painting, the fallback tick and the tests for a row
    // above 0 rely on it.
    if (auto none = findRow (noTag); none.isValid())
        listTree.moveChild (listTree.indexOf (none), 0, nullptr);
    refreshList();
}

juce::ValueTree SaveMenu_List::findRow (const juce::String& text) const
{
    for (const auto& row : listTree)
        if (getListData (row) == text)
            return row;
    return {};
}

// The property is set here even though the selection callback sets it too: selecting a row that is
// already selected reports nothing, and after clearTicks the mark would otherwise stay false.
void SaveMenu_List::tickRow (int row, bool deselectOthers)
{
    selectRow (row, false, deselectOthers);
    if (auto tree = listTree.getChild (row); tree.isValid())
        tree.setProperty (selectedId, true, nullptr);
}

void SaveMenu_List::clearTicks()
{
    deselectAllRows();
    // Comes after the deselection, because that can make onSelectionChanged tick "NO TAG" again;
    // this pass resets its mark as well.
    for (auto row : listTree)
        row.setProperty (selectedId, false, nullptr);
}

juce::Array<int> SaveMenu_List::getTickedRows() const
{
    juce::Array<int> rows;
    for (int i = 0; i < listTree.getNumChildren(); ++i)
        if (isRowSelected (i))
            rows.add (i);
    return rows;
}

int SaveMenu_List::getNumRows()
{
    return listTree.getNumChildren();
}

void SaveMenu_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    if (GUI_Base::lookAndFeel != nullptr)
        GUI_Base::lookAndFeel->drawListRow (row, g, width, height, row == 0 ? juce::String (noTag) : getListData (listTree.getChild (row)),
                                            isSelected, false);
}

void SaveMenu_List::listBoxItemClicked (int, const juce::MouseEvent& event)
{
    if (event.mods.isCtrlDown() && getNumSelectedRows() == 0)
        tickRow (0, true);
}

void SaveMenu_List::selectedRowsChanged (int lastRow)
{
    if (refilling)
        return;

    // Ticking Pad beside "NO TAG" first stores both names; deselectRow (0) below then calls this
    // method again, which stores Pad alone.
    if (! restoring)
        storeTicks();

    if (isRowSelected (0) && lastRow > 0)
    {
        // Ticking a tag takes "NO TAG" away; that reports the change again.
        deselectRow (0);
        return;
    }

    onSelectionChanged (lastRow);
}

void SaveMenu_List::onSelectionChanged (int lastRow)
{
    if (lastRow > 0)
    {
        // The eleventh tick is taken back at once. deselectRow reports the change again, and that
        // pass, with ten left, records the names and marks.
        if (limitToTen && getNumSelectedRows() > 10)
        {
            deselectRow (lastRow);
            return;
        }

        tickedNames.clear();
        for (int i = 0; i < listTree.getNumChildren(); ++i)
        {
            const bool ticked = isRowSelected (i);
            // Row 0 is updated before the others, which the form counts on: its change empties the
            // numbered tag slots, and the newly ticked row's change fills them.
            listTree.getChild (i).setProperty (selectedId, ticked, nullptr);
            if (ticked)
                tickedNames.add (getListData (listTree.getChild (i)));
        }
        return;
    }

    // "NO TAG" chosen, or nothing left: "NO TAG" is the one tick.
    for (int i = 1; i < listTree.getNumChildren(); ++i)
        listTree.getChild (i).setProperty (selectedId, false, nullptr);
    // Ticking row 0 selects it and comes back here with this test failing, so the recursion ends
    // in the branch below, which just sets the mark.
    if (listTree.getNumChildren() > 0 && ! (isRowSelected (0) && getNumSelectedRows() == 1))
        tickRow (0, true);
    else if (listTree.getNumChildren() > 0)
        listTree.getChild (0).setProperty (selectedId, true, nullptr);
}

bool SaveMenu_List::keyPressed (const juce::KeyPress& key)
{
    const int n = listTree.getNumChildren();
    // With nothing selected, -1 makes the down key go to row 0, and the up key is held at 0.
    // selectRow deselects the others by default, so an arrow key leaves one tick even in a list
    // that takes several.
    const int last = isRowSelected (getLastRowSelected()) ? getLastRowSelected() : -1;

    if (key.isKeyCode (juce::KeyPress::upKey))
        selectRow (juce::jmax (0, last - 1));
    else if (key.isKeyCode (juce::KeyPress::downKey))
        selectRow (juce::jmin (n - 1, last + 1));
    else if (key.isKeyCode (juce::KeyPress::leftKey))
        moveFocus (-1);
    else if (key.isKeyCode (juce::KeyPress::rightKey))
        moveFocus (1);
    else
        return false;
    return true;
}

void SaveMenu_List::moveFocus (int step)
{
    if ((step < 0 && columnPosition < 0) || (step > 0 && columnPosition > 0))
        return;

    if (auto* parent = getParentComponent())
    {
        // Walks the parent's children in their order and skips those that are not lists, such as
        // the headers. In the save form the category list is child 3, so a step right passes the
        // header at 4 and reaches the type list at 5.
        const int index = parent->getIndexOfChildComponent (this);
        for (int i = index + step; i >= 0 && i < parent->getNumChildComponents(); i += step)
            if (auto* sibling = dynamic_cast<SaveMenu_List*> (parent->getChildComponent (i)))
            {
                sibling->grabKeyboardFocus();
                return;
            }
    }
}

void SaveMenu_List::resized()
{
    juce::ListBox::resized();
    const int thickness = (int) (0.025 * getWidth());
    // Below 40 pixels of width the product is cut to 0 and the default thickness is used; 300
    // pixels give 7.
    getViewport()->setScrollBarThickness (thickness > 0 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
}
}
