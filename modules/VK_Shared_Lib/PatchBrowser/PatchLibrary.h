#pragma once

#include "PatchList.h"
#include "ProgramChangeList.h"
#include "VK_Shared_Lib/Library/LibraryFilter.h"

namespace varnek::gui { class AlertManager; }

namespace varnek::lyx
{
    // The browser's header icons: black SVG texts that icon buttons recolour.
    namespace BrowserIcons
    {
        extern const char* const sort;
        extern const char* const refresh;
        extern const char* const folder;
        extern const char* const bin;
        extern const char* const plus;
    }

    // The patch browser's library panel: headers over the collection, category,
    // types, timbres and patch columns and, when asked for, the 128 program-change
    // slots. Selecting rows in the tag columns narrows the patches (the filter chain,
    // search and sort are the LibraryFilter's); the header row holds the collection
    // menu and refresh buttons, the types and timbres AND/OR toggles, the sort menu
    // and the clear-all-slots button.
    //
    // What must outlive a closed editor lives in the browser's GUI properties (the
    // lists' selected rows, "searchBarText", "showProgChange") and in the browser
    // properties ("AndOrStates", "SearchBarState", "PatchSortState"); a new panel
    // restores from them. Message thread only; a rescan runs on an alert's worker and
    // the panel refills only when it has ended.
    class PatchLibrary : public GUI_Base,
                         public juce::Component,
                         private juce::TextEditor::Listener,
                         public MDL_Manager::Listener
    {
    public:
        PatchLibrary (PatchManager& patchManager, std::shared_ptr<juce::ValueTree>& guiProperties,
                      gui::AlertManager& alertManager);
        ~PatchLibrary() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        // Rescans the patch folders under "REFRESHING..." and refills from "ALL"; then
        // offers to convert older presets the scan found or, when there are none,
        // reports unreadable and clashing files.
        void refreshFromPatchFiles();

        // The conversion question; true when it was shown ("Yes" converts).
        virtual bool launchLegacyPatchesDialogue();
        // The duplicate notice and the question whether to move unreadable files to
        // the trash (on top when both show); true when at least one was shown.
        bool launchInvalidPatchesDialogue();
        // "a, b, c, " of the files' display names: eleven at most, then "...".
        static juce::String listDisplayNames (const juce::Array<juce::File>& files);

        // Where converted presets go: the save form's folder. Empty: the last folder
        // saved to, else the user patch folder.
        std::function<juce::File()> getSaveDirectory;
        // Empties the five lists and offers the library's collections again.
        void refillLists();
        void reloadLibrary();
        // Adds back to the tag lists' selections the rows stored in a copy of the GUI
        // properties taken before a change.
        void updateListboxesAfterSave (juce::ValueTree snapshot);
        void setProgramChangeVisible (bool show);
        bool isProgramChangeVisible() const noexcept { return showProgramChange; }
        void updateAllLists();
        void selectFirstTagRows();
        // The clear-all prompt of the bin button.
        void askToClearAllSlots();

        // MDL_Manager::Listener
        void patchRemoved (juce::ValueTree& entry) override;

        // Set by the owner; a notice arriving while one is empty is dropped.
        std::function<void (bool favourite, juce::ValueTree& row)> onFavouriteChanged;
        std::function<void (int alpha, juce::ValueTree& row)> onAlphaChanged;
        // The collection menu button's action.
        std::function<void()> onShowDirectoryMenu;
        // After a rescan refilled the lists (the save form's and export lists follow).
        std::function<void()> onLibraryRefreshed;

        PatchLibrary_List& getTagList (int column);
        LibraryFilter& getFilter() { return *filter; }

        PatchManager& patchManager;
        gui::AlertManager& alertManager;
        MDL_Manager& metadataLibrary;
        std::shared_ptr<juce::ValueTree>& guiProperties;
        std::shared_ptr<juce::ValueTree> propertiesTree;

        ListHeader collectionHeader { "Collection" }, categoryHeader { "Category" }, typeHeader { "Types" },
            timbreHeader { "Timbres" }, patchHeader { "Patch" }, programChangeHeader { "Program Change" };
        PatchLibrary_List collectionList, categoryList, typeList, timbreList;
        PatchLibrary_PatchList patchList;
        ProgramChange_List programChangeList;

        TransformablePopup sortPopup;
        IconButton sortButton, refreshButton, openCollectionMenuButton, clearAllSlotsButton;
        juce::TextButton typeAndOrButton, timbreAndOrButton;
        bool typeAndMode = false, timbreAndMode = false;
        WhiteBorder whiteBorder;

    protected:
        // Converts the library's legacy files under "CONVERTING...", then reports.
        void launchScanLegacyPatchesTask();

    private:
        void refreshAfterScan();
        void moveInvalidFilesToTrash();
        void textEditorTextChanged (juce::TextEditor&) override;
        void initSortTypesPopup();
        void restoreListStates();
        void restoreListSelection (PatchLibrary_List& list, const juce::Identifier& key, bool replace);
        void toggleFilterMode (int column);
        void patchRowsChanged();

        std::unique_ptr<LibraryFilter> filter;
        bool showProgramChange = false;
        bool listsLaidOut = false;
        float columnCount = 5.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchLibrary)
    };
}
