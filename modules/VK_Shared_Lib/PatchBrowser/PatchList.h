#pragma once

#include "LibraryList.h"

namespace varnek::lyx
{
    // The patch library's rightmost column: the patches that pass the filters. Each
    // row ("PatchLibraryListItem": "ListData" name, "path", "favourite", optional
    // "alpha" and "multidrag") is shown with a favourite heart, an alpha glyph and,
    // on the selected row, a "..." button.
    //
    // Choosing a row loads its patch through the metadata library; every load (from
    // anywhere) selects the loaded patch's row again, without a second load. In
    // program-change mode the rows are marked with the mouse and dragged to the
    // program-change list instead. Message thread only.
    class PatchLibrary_PatchList : public PatchLibrary_List,
                                   public juce::ValueTree::Listener
    {
    public:
        PatchLibrary_PatchList (const juce::Identifier& treeType, std::shared_ptr<juce::ValueTree> guiProperties,
                                const juce::Identifier& stateKey, PatchManager* patchManager,
                                MDL_Manager* metadataLibrary, gui::AlertManager* alertManager);
        ~PatchLibrary_PatchList() override;

        void refreshList() override;
        // Load the patch after (before) the loaded one, wrapping at the ends; with no
        // loaded patch the first (last) row. The argument is not used.
        void selectPrevious (bool) override;
        void selectNext (bool) override;
        void setCurrentPatch (juce::ValueTree entry) override;
        void initListPopup() override;

        // Appends a row for a library entry; alphaValue >= 0 gives it an "alpha".
        // The caller refreshes once the list is filled.
        void addPatch (const juce::ValueTree& entry, int alphaValue);
        // 1 A - Z, 2 Z - A, 3 favourites first, 4 alpha patches first.
        void sortPatches (int mode);
        void selectCurrentPatch();
        bool hasCurrentPatch() const;
        // Loads another row at random (nothing with fewer than two rows).
        void selectRandomPatch();
        int findRowByPath (const juce::String& path) const;
        juce::ValueTree findEntryByPath (const juce::String& path) const { return listTree.getChild (findRowByPath (path)); }

        void setProgramChangeMode (bool shouldBeOn);
        int getMultiDragCount() const;
        bool hasMultiDragRows() const { return getMultiDragCount() > 0; }
        // Copies of the marked rows ("multidragVT"), in the order of sortMode.
        juce::ValueTree getMultiDragTree() const;
        void clearMultiDrag();

        // The row's menu (a right-click, or the selected row's "..." button). A
        // right-click on another row selects it while its menu is open and loads
        // nothing; the selection returns to the loaded patch when the menu is done.
        void showRowMenu (int row);

        // The menu's actions, on the row its menu was opened for (else the lowest
        // selected row). A delete names the patch and asks before it moves the file
        // to the trash.
        void deleteSelectedPatch();
        void showSelectedPatchFile();
        void askForPatchName();
        // The typed name, made a safe file name, replaces the file-name part of the
        // row's path; a name with nothing usable renames nothing and says so.
        void renamePatch (const juce::String& newName);

        // juce::ListBoxModel
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isSelected) override;
        juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void selectedRowsChanged (int lastRowSelected) override;

        // juce::ListBox
        bool keyPressed (const juce::KeyPress&) override;
        void paintOverChildren (juce::Graphics&) override {}

        // MDL_Manager::Listener
        void patchSelected (juce::ValueTree& entry) override;

        int dragAnchorRow = -1;
        std::function<void()> onPatchDoubleClicked;
        juce::Random random;
        bool programChangeMode = false;
        bool selectingCurrentPatch = false;

    private:
        void valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property) override;
        void loadRow (int row);
        void showMessage (const juce::String& title, const juce::String& message);
        void renamePatchAt (const juce::String& oldPath, const juce::String& newName);

        // The path the open menu acts on, taken once by its action.
        juce::String takeMenuRowPath();
        void endRowMenu();
        juce::String menuRowPath;

        // The row a selection change just loaded, and whether the first click of the
        // current gesture was that load.
        juce::String pathLoadedBySelection;
        bool firstClickLoaded = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchLibrary_PatchList)
    };

    // A row of the patch list. Outside program-change mode clicks beside its buttons
    // reach the list's row (so the list selects and loads); in that mode the row
    // takes them itself to mark rows and start drags.
    class PatchLibrary_Patch_ListRowComponent : public juce::Component
    {
    public:
        PatchLibrary_Patch_ListRowComponent (PatchLibrary_PatchList& owner, int row);

        virtual void updateRow (int row);
        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

        int rowNumber = -1;
        juce::ValueTree rowTree;
        PatchLibrary_PatchList& owner;
        juce::String dragDescription;
        // The text of the last drag's image.
        juce::String dragLabel;
        juce::ImageButton favouriteButton;
        juce::ImageButton alphaIcon;
        juce::ImageButton moreButton;
        bool wasSelected = false;

    private:
        void applyIconColour (juce::Colour colour);
        bool isMarked() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchLibrary_Patch_ListRowComponent)
    };
}
