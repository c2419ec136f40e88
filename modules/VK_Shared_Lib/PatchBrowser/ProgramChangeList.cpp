/*
 * Shows the program-change slots as a list and carries out drops on its rows. A row component
 * forwards a drop to the list, which copies the dragged data into a PendingDrop, asks first if
 * assigned slots would be overwritten, and then writes the slots. The slots live in a child of the
 * shared browser properties tree, so an edit here changes that tree directly. Since the question
 * is answered later, its callback works from the copied drop and not from the row that was
 * dragged.
 */
#include "ProgramChangeList.h"

#include "LibraryList.h"
#include "PatchList.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/BrowserProperties.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

namespace varnek::lyx
{
namespace
{
    const juce::Identifier slotsType ("ProgChangeSlots"), overwriteStateType ("ProgChangeOverwriteState"),
        assignedId ("assigned_patch"), pathId ("path"), stateId ("state"), listDataId ("ListData");
    // A slot is free when its assigned_patch holds this text; its path is not consulted.
    const juce::String emptyText (BrowserProps::emptySlot);

    juce::ValueTree makeEmptySlot (int index)
    {
        // Indexes count from 0 but slot names from 1, so index 0 makes "Slot1".
        return juce::ValueTree ("Slot" + juce::String (index + 1), { { assignedId, emptyText }, { pathId, juce::String() } });
    }
}

//==============================================================================
ProgramChange_List::ProgramChange_List (gui::AlertManager* alerts, PatchManager* patches)
    : juce::ListBox ({}, nullptr),
      properties (patches != nullptr ? patches->getBrowserProperties() : createDefaultBrowserProperties()),
      slotTree (properties->getOrCreateChildWithName (slotsType, nullptr)),
      alertManager (alerts),
      patchManager (patches)
{
    // The list is its own model. It is set here and not passed to the ListBox constructor, because
    // the ListBoxModel base is constructed after ListBox.
    setModel (this);
    setMultipleSelectionEnabled (false);
}

ProgramChange_List::~ProgramChange_List()
{
    // The ListBoxModel base is destroyed before ListBox, so the list must let go of the model
    // while both still exist.
    setModel (nullptr);
}

void ProgramChange_List::refresh()
{
    // The height is cut to a whole number, and jmax keeps a value below 1 from giving rows of zero
    // height.
    if (GUI_Base::lookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, (int) GUI_Base::lookAndFeel->getRowHeight()));
    getViewport()->setSingleStepSizes (20, getRowHeight());
    updateContent();
}

void ProgramChange_List::refreshList()
{
    if (GUI_Base::lookAndFeel != nullptr)
        setRowHeight (juce::jmax (1, (int) GUI_Base::lookAndFeel->getRowHeight()));
    updateContent();
    repaint();
}

void ProgramChange_List::resized()
{
    juce::ListBox::resized();
    // The scroll bar takes 2.5% of the width: 300 pixels give 7. At 30 pixels the result is 0, and
    // the look-and-feel's default width is used instead.
    const int thickness = (int) (0.025 * getWidth());
    getViewport()->setScrollBarThickness (thickness >= 1 ? thickness : getLookAndFeel().getDefaultScrollbarWidth());
}

int ProgramChange_List::getNumRows()
{
    return BrowserProps::numProgramChangeSlots;
}

void ProgramChange_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool isSelected)
{
    if (GUI_Base::lookAndFeel == nullptr)
        return;

    const auto slot = getSlot (row);
    GUI_Base::lookAndFeel->drawProgramChangeRow (row, g, width, height, slot.getProperty (assignedId).toString(),
                                                 slot.getType().toString(), isSelected);
}

juce::Component* ProgramChange_List::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // Both lambdas end in setRow, so a reused component and a new one get their row number and
    // popup scale the same way. The menu is built just once, on creation, because its action looks
    // up the row number when it is chosen.
    return reuseRowComponent<ProgramChangeComponent_ListRowComponent> (
        row < slotTree.getNumChildren(), existing,
        [this, row] (auto& rowComponent) { rowComponent.setRow (row, parentTransform); },
        [this, row]
        {
            auto* rowComponent = new ProgramChangeComponent_ListRowComponent (*this);
            rowComponent->initPopup();
            rowComponent->setRow (row, parentTransform);
            return rowComponent;
        });
}

//==============================================================================
bool ProgramChange_List::isSlotAssigned (int index) const
{
    // An index outside the tree yields an invalid slot, whose missing property reads as an empty
    // string and so differs from emptyText.
    return getSlot (index).getProperty (assignedId).toString() != emptyText;
}

bool ProgramChange_List::isOverwriteWarningOn() const
{
    // The fallback of true keeps the question on until the user has stored a choice to hide it.
    return (bool) properties->getChildWithName (overwriteStateType).getProperty (stateId, true);
}

void ProgramChange_List::clearSlot (int index)
{
    if (! juce::isPositiveAndBelow (index, slotTree.getNumChildren()))
        return;

    // The slot's tree is replaced, not edited. A handle from an earlier getSlot call then points
    // at the detached old slot, so fetch the slot again after clearing. Adding at the same index
    // keeps the following slots in place.
    slotTree.removeChild (index, nullptr);
    slotTree.addChild (makeEmptySlot (index), index, nullptr);
    refreshList();
}

void ProgramChange_List::clearAllSlots()
{
    for (int i = 0; i < BrowserProps::numProgramChangeSlots; ++i)
        clearSlot (i);
    refreshList();
}

//==============================================================================
void ProgramChange_List::handleDrop (const juce::DragAndDropTarget::SourceDetails& details, int row)
{
    const auto description = details.description.toString();
    PendingDrop drop;
    drop.description = description;

    if (description == "ProgramChange" || description == "ProgramChangeMulti")
    {
        // The source component is held weakly and may be gone already; the cast then gives null
        // and the drop is ignored.
        auto* source = dynamic_cast<PatchLibrary_Patch_ListRowComponent*> (details.sourceComponent.get());
        if (source == nullptr)
            return;

        if (description == "ProgramChange")
        {
            // A single patch is wrapped in the same form as the marked rows, so carryOut can write
            // both kinds with one loop.
            juce::ValueTree item ("PatchLibraryListItem");
            item.setProperty (listDataId, getListData (source->rowTree), nullptr);
            item.setProperty (pathId, getItemPath (source->rowTree), nullptr);
            drop.items.appendChild (item, nullptr);
        }
        else
        {
            drop.items = source->owner.getMultiDragTree();
            // Kept so that the marks can be cleared once the patches have been assigned.
            drop.sourceList = &source->owner;
        }
    }
    else if (description == "Reorder")
    {
        auto* source = dynamic_cast<ProgramChangeComponent_ListRowComponent*> (details.sourceComponent.get());
        // A slot number only has meaning within its own list, so a row from another list is
        // refused.
        if (source == nullptr || &source->owner != this)
            return;

        drop.sourceSlot = source->rowNumber;
        // The copy keeps the assignment as it was dragged, even if the source slot is changed
        // before the question is answered.
        drop.items.appendChild (getSlot (source->rowNumber).createCopy(), nullptr);
    }
    else
    {
        return;
    }

    dropTargetRow = row;
    pendingDrop = drop;

    if (! juce::isPositiveAndBelow (row, slotTree.getNumChildren()) || drop.items.getNumChildren() == 0)
        return;

    // After a question the drop is carried out by the alert's callback, so the slots are still
    // unchanged when this method returns.
    if (needsOverwriteQuestion (drop, row) && isOverwriteWarningOn())
        askBeforeOverwriting (drop, row);
    else
        carryOut (drop, row);
}

bool ProgramChange_List::needsOverwriteQuestion (const PendingDrop& drop, int row) const
{
    if (drop.description != "ProgramChangeMulti")
        return isSlotAssigned (row);

    // Checks the run of slots the patches would fill. With 128 slots, three patches dropped on row
    // 126 reach index 128, which counts as assigned, so the question comes up even if the last two
    // slots are free.
    for (int j = 0; j < drop.items.getNumChildren(); ++j)
        if (isSlotAssigned (row + j))
            return true;
    return false;
}

void ProgramChange_List::askBeforeOverwriting (PendingDrop drop, int row)
{
    // Without a way to ask, the drop is abandoned and the assigned slots stay as they are.
    if (alertManager == nullptr)
        return;

    // The list may be deleted while the alert is open, so the callback checks this pointer. The
    // drop is captured by value for the same reason: it must outlive this call.
    juce::Component::SafePointer<ProgramChange_List> self (this);
    alertManager->showAlertWithButtons ("WARNING", overwriteMessage,
        [self, drop, row] (gui::AlertWithButtons*, juce::TextButton* button)
        {
            if (self == nullptr || button == nullptr)
                return;

            // The choice is recognised by the button's text, so these strings must match the list
            // of buttons passed below.
            const auto text = button->getButtonText();
            // The choice is stored in the browser properties, where isOverwriteWarningOn reads it;
            // the drop itself is still carried out below.
            if (text == "OK & Hide")
                self->properties->getOrCreateChildWithName (overwriteStateType, nullptr).setProperty (stateId, false, nullptr);

            if (text == "OK" || text == "OK & Hide")
                self->carryOut (drop, row);
        },
        { "OK", "OK & Hide", "Cancel" });
}

void ProgramChange_List::carryOut (const PendingDrop& drop, int row)
{
    if (drop.description == "Reorder")
    {
        // The assignment moves; the two slots are not swapped.
        if (drop.sourceSlot != row)
        {
            // A drop on the slot's own row skips this block, as clearing the source would erase
            // the assignment just written. For other rows the values come from the copy in the
            // drop, and the source slot is emptied last.
            auto target = getSlot (row);
            const auto moved = drop.items.getChild (0);
            target.setProperty (assignedId, moved.getProperty (assignedId), nullptr);
            target.setProperty (pathId, moved.getProperty (pathId), nullptr);
            clearSlot (drop.sourceSlot);
        }
        refreshList();
        return;
    }

    for (int j = 0; j < drop.items.getNumChildren(); ++j)
    {
        // Patches fill consecutive slots in the order of the items: three dropped on row 5 go to
        // indexes 5, 6 and 7, which are "Slot6" to "Slot8".
        auto target = getSlot (row + j);
        if (! target.isValid())
            break;   // past the last slot: the rest stay unassigned

        const auto item = drop.items.getChild (j);
        target.setProperty (assignedId, item.getProperty (listDataId).toString(), nullptr);
        target.setProperty (pathId, item.getProperty (pathId).toString(), nullptr);
    }

    // The marks go only after the slots are written, so a cancelled question leaves the rows
    // marked for another try. Single drops have no source list, and the pointer is also null if
    // that list has been deleted.
    if (drop.sourceList != nullptr)
        drop.sourceList->clearMultiDrag();

    refreshList();
}

//==============================================================================
ProgramChangeComponent_ListRowComponent::ProgramChangeComponent_ListRowComponent (ProgramChange_List& list)
    : owner (list)
{
    popup.owner = &owner;
}

void ProgramChangeComponent_ListRowComponent::initPopup()
{
    popup.menu.clear();
    // The menu item can outlive the row, hence the weak pointer. It reads rowNumber when chosen,
    // so a component reused for another row clears the slot it shows now.
    juce::Component::SafePointer<ProgramChangeComponent_ListRowComponent> self (this);
    popup.menu.addItem ("Clear", [self]
    {
        if (self != nullptr)
            self->owner.clearSlot (self->rowNumber);
    });
}

void ProgramChangeComponent_ListRowComponent::setRow (int row, const juce::AffineTransform& transform)
{
    rowNumber = row;

    // The popup's item height is 50 units taken through the list's transform and the font scale: a
    // pure scaling of 1.5 with a fontScale of 0.8 gives 60.
    float x = 50.0f, y = 50.0f;
    transform.transformPoint (x, y);
    if (owner.GUI_Base::lookAndFeel != nullptr)
        y *= owner.GUI_Base::lookAndFeel->fontScale;
    popup.itemHeight = y;
    repaint();
}

void ProgramChangeComponent_ListRowComponent::paint (juce::Graphics& g)
{
    if (owner.GUI_Base::lookAndFeel != nullptr)
        owner.GUI_Base::lookAndFeel->drawDropHighlight (g, highlight, getLocalBounds());
}

void ProgramChangeComponent_ListRowComponent::mouseDown (const juce::MouseEvent& event)
{
    // Takes up the list's current transform, which may have changed since this row was last set
    // up, before a popup is opened.
    setRow (rowNumber, owner.parentTransform);

    if (! event.mods.isPopupMenu())
        return;

    // The row stays highlighted while its menu is open; the callback below removes the highlight,
    // provided the row still exists.
    highlight = true;
    repaint();

    juce::Component::SafePointer<ProgramChangeComponent_ListRowComponent> self (this);
    popup.showPopupMenu ([self] (int)
    {
        if (self != nullptr)
        {
            self->highlight = false;
            self->repaint();
        }
    });
}

void ProgramChangeComponent_ListRowComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (! owner.isSlotAssigned (rowNumber) || event.mods.isPopupMenu())
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    // mouseDrag is called repeatedly during one gesture, so a drag already under way must not be
    // started again.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    const int w = juce::jmax (1, getWidth()), h = juce::jmax (1, getHeight());
    juce::Image image (juce::Image::RGB, w, h, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colour (0xffffffff));
        g.setFont ((float) h * 0.8f);
        g.drawText (owner.getSlot (rowNumber).getProperty (assignedId).toString(), image.getBounds(),
                    juce::Justification::centredLeft, true);
    }

    // The scale of 2.0 means two image pixels per unit on screen. A row of 200 by 20 becomes an
    // image of 180 by 18, shown at 90 by 9.
    const auto scaled = image.rescaled (juce::jmax (1, (int) (0.9 * w)), juce::jmax (1, (int) (0.9 * h)));
    container->startDragging (dragDescription, this, juce::ScaledImage (scaled, 2.0), false, nullptr, &event.source);
}

bool ProgramChangeComponent_ListRowComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const auto d = details.description.toString();
    // These must stay in step with the descriptions handleDrop acts on; a new kind of drag has to
    // be added in both places.
    return d == "ProgramChange" || d == "ProgramChangeMulti" || d == "Reorder";
}

void ProgramChangeComponent_ListRowComponent::itemDragEnter (const SourceDetails&)
{
    highlight = true;
    repaint();
}

void ProgramChangeComponent_ListRowComponent::itemDragExit (const SourceDetails&)
{
    highlight = false;
    repaint();
}

void ProgramChangeComponent_ListRowComponent::itemDropped (const SourceDetails& details)
{
    // The owner may recycle this row while it handles the drop.
    juce::Component::SafePointer<ProgramChangeComponent_ListRowComponent> self (this);
    owner.handleDrop (details, rowNumber);

    if (self != nullptr)
    {
        highlight = false;
        repaint();
    }
}
}
