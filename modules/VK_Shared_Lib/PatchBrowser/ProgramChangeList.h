#pragma once

#include "BrowserWidgets.h"

#include <memory>

namespace varnek::gui { class AlertManager; }

namespace varnek::lyx
{
    class PatchManager;
    class PatchLibrary_PatchList;

    // The 128 program-change slots of the browser properties ("ProgChangeSlots":
    // "Slot1".."Slot128", each "assigned_patch" and "path"), one row each. Patches
    // dragged from the patch list are dropped on a row ("ProgramChange" one,
    // "ProgramChangeMulti" the marked rows onto consecutive slots), rows are moved by
    // dragging ("Reorder"), and a row's menu clears it. A drop that would overwrite an
    // assigned slot asks first, unless the user hid that question for good
    // ("ProgChangeOverwriteState").
    //
    // Slots change only here, on the message thread; the program-change processor
    // listens to the same tree and publishes what the audio thread reads.
    class ProgramChange_List : public GUI_Base,
                               public juce::ListBox,
                               public juce::ListBoxModel
    {
    public:
        ProgramChange_List (gui::AlertManager* alertManager, PatchManager* patchManager);
        ~ProgramChange_List() override;

        void refresh() override;
        void refreshList();
        void resized() override;

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isSelected) override;
        juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;

        juce::ValueTree getSlot (int index) const { return slotTree.getChild (index); }
        // A position outside the slots counts as assigned: nothing may be dropped there.
        bool isSlotAssigned (int index) const;
        void clearSlot (int index);
        void clearAllSlots();
        bool isOverwriteWarningOn() const;

        // A drop onto a row, whatever its description; others are ignored.
        void handleDrop (const juce::DragAndDropTarget::SourceDetails& details, int row);

        static constexpr const char* overwriteMessage =
            "The current drag operation will overwrite pre-existing slots. Do you want to continue?\n"
            "Press OK & Hide to to not show this message again when this plugin is reopened.";

        std::shared_ptr<juce::ValueTree> properties;
        juce::ValueTree slotTree;
        gui::AlertManager* alertManager = nullptr;
        PatchManager* patchManager = nullptr;
        juce::AffineTransform parentTransform;
        int dropTargetRow = -1;

        // A drop as it was when it landed: copies of the dragged patches ("ListData"
        // and "path"), or the moved slot's number and properties. The alert may take
        // its time; the patch rows it came from can be recycled or gone by then.
        struct PendingDrop
        {
            juce::String description;
            juce::ValueTree items { "multidragVT" };
            int sourceSlot = -1;
            juce::Component::SafePointer<PatchLibrary_PatchList> sourceList;
        };
        PendingDrop pendingDrop;

    private:
        bool needsOverwriteQuestion (const PendingDrop& drop, int row) const;
        void carryOut (const PendingDrop& drop, int row);
        void askBeforeOverwriting (PendingDrop drop, int row);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramChange_List)
    };

    // A row of the program-change list: a drop target, a drag source for its
    // assignment (never for an "Empty" slot) and a "Clear" menu on a right click.
    class ProgramChangeComponent_ListRowComponent : public juce::Component,
                                                    public juce::DragAndDropTarget
    {
    public:
        explicit ProgramChangeComponent_ListRowComponent (ProgramChange_List& owner);

        void setRow (int row, const juce::AffineTransform& transform);
        void initPopup();

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragEnter (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;

        ProgramChange_List& owner;
        TransformablePopup popup;
        bool highlight = false;
        int rowNumber = -1;
        juce::String dragDescription { "Reorder" };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramChangeComponent_ListRowComponent)
    };
}
