#pragma once

#include "BrowserWidgets.h"
#include "VK_Shared_Lib/Library/LibraryFilter.h"
#include "VK_Shared_Lib/Library/MDL_Manager.h"

#include <array>
#include <functional>
#include <memory>

namespace varnek::gui { class AlertManager; }

namespace varnek::lyx
{
    class PatchManager;

    // The browser icon set, drawn once per process on first use (message thread);
    // rows that have no patch manager at hand draw from it.
    const std::array<juce::Image, 5>& getSharedRowIcons();

    // An AND/OR filter toggle: flag takes the button's toggle state, the button reads
    // "AND" or "OR", and a non-empty key of guiProperties stores the flag.
    void updateAndOrButton (juce::Button& button, bool& flag, const juce::String& key, juce::ValueTree& guiProperties);

    // One of the patch library's tag columns (collections, categories, types,
    // timbres): a list box that is its own model. The rows live in listTree, one
    // "PatchLibraryListItem" per row in display order; each row's "selected" follows
    // the list's selection, so the library can read the filters from the tree; the
    // selected row numbers are kept in guiProperties under stateKey. The first row of
    // a list filled by setItems is "ALL", which stands for no filter: selecting any
    // other row takes it away, and losing the last selected row brings it back.
    //
    // The collection list ("Col_VT") also offers "Export" and "Rename" on its rows,
    // and marks the loaded patch's collection while "ALL" is selected.
    // Message thread only.
    class PatchLibrary_List : public GUI_Base,
                              public juce::ListBox,
                              public juce::ListBoxModel,
                              public MDL_Manager::Listener
    {
    public:
        PatchLibrary_List (const juce::Identifier& treeType, std::shared_ptr<juce::ValueTree> guiProperties,
                           const juce::Identifier& stateKey, PatchManager* patchManager, MDL_Manager* metadataLibrary,
                           gui::AlertManager* alertManager);
        ~PatchLibrary_List() override;

        void refresh() override;
        // Collections always sort in collection order; other lists remember the mode:
        // 1 ascending, 2 descending, anything else keeps the order.
        virtual void sortList (int mode, void* unused = nullptr);
        virtual void refreshList();
        virtual void selectPrevious (bool extendSelection);
        virtual void selectNext (bool extendSelection);
        virtual void setCurrentPatch (juce::ValueTree entry);
        virtual void initListPopup();

        // Appends a row unless one shows the same text already.
        void addItem (const juce::String& text);
        // "ALL" and then the texts, with "ALL" selected.
        void setItems (const juce::StringArray& texts);
        juce::ValueTree findItem (const juce::String& text) const;
        juce::ValueTree getRowTree (int row) const { return listTree.getChild (row); }
        int getLowestSelectedRow() const { return getSelectedRow (0); }
        // Scrolls so that the first selected row shows whole, from the top if it can.
        void showFirstSelectedRow();

        void showPopup();
        void saveSelection();
        void setItemSelected (int row, bool flag);
        juce::Array<juce::var> getSelectedRowIndices() const;
        bool isCurrentPatchCollection (int row) const;
        bool isCollectionList() const;

        // juce::ListBoxModel
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isSelected) override;
        juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void selectedRowsChanged (int lastRowSelected) override;

        // juce::ListBox
        bool keyPressed (const juce::KeyPress&) override;
        void resized() override;

        // MDL_Manager::Listener
        void patchSelected (juce::ValueTree& entry) override;

        std::function<void (juce::String collection)> onExportCollection;
        // Names are passed as typed, as texts: an empty name is the receiver's to refuse.
        std::function<void (juce::String newName, juce::String oldName)> onRenameCollection;
        std::function<void (juce::String newPath, juce::String oldPath)> onRenamePatch;

        std::shared_ptr<juce::ValueTree> guiProperties;
        juce::Identifier stateKey;
        juce::ValueTree listTree;
        PatchManager* patchManager = nullptr;
        gui::AlertManager* alertManager = nullptr;
        MDL_Manager* metadataLibrary = nullptr;
        int sortMode = 1;
        // -1 for the leftmost of a row of lists, 1 for the rightmost, else 0.
        int columnPosition = 0;
        TransformablePopup listPopup;
        bool hasPopup = false;
        // Set while the owner restores selections: nothing is written to guiProperties.
        bool restoringSelection = false;
        juce::ValueTree currentPatch;

        // The popup's actions, on the lowest selected row.
        void exportSelectedCollection();
        void askForCollectionName();
        void renameCollection (const juce::String& newName);

    protected:
        void applyCollectionOrder();
        void moveFocusToSibling (int step);
        void applyRowHeight();

    private:
        // Moves the selection one row up (-1) or down (1), or extends it that way.
        void selectStep (int step, bool extendSelection);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchLibrary_List)
    };

    // A row of the collection list: a "..." button on the lowest selected row (never
    // on "ALL") that opens the list's popup. Clicks elsewhere reach the list's row.
    class PatchLibrary_Collection_ListRowComponent : public juce::Component
    {
    public:
        PatchLibrary_Collection_ListRowComponent (PatchLibrary_List& owner, int row, const std::array<juce::Image, 5>& icons);

        virtual void updateRow (int row);
        void resized() override;

        // Where the "..." button begins in a row of width w: the row's text ends
        // before it.
        static int moreButtonLeft (int w);

        PatchLibrary_List& owner;
        const std::array<juce::Image, 5>& icons;
        juce::ImageButton moreButton;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchLibrary_Collection_ListRowComponent)
    };
}
