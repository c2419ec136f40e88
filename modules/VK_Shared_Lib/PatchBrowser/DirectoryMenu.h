#pragma once

#include "ImportExportMenu.h"

#include <array>
#include <memory>

namespace varnek::gui { class AlertManager; }

namespace varnek::lyx
{
    class PatchManager;
    class BottomBar;
    class SaveMenu;
    class PatchLibrary;

    // The folder list: row 0 the factory folder, row 1 the user folder, then the extra
    // folders; a folder that is unset or gone is drawn red. The selected row carries
    // a "..." button (a right-click does the same) opening "Show Folder" and
    // "No. of Files".
    class DirectoryMenu_List : public GUI_Base,
                               public juce::ListBox,
                               public juce::ListBoxModel
    {
    public:
        DirectoryMenu_List (gui::AlertManager& alertManager, PatchManager& patchManager, juce::Array<juce::File>& directories);
        ~DirectoryMenu_List() override;

        static juce::String rowText (int row, const juce::File& folder);
        static bool isFlagged (const juce::File& folder);

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isSelected) override;
        juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void selectedRowsChanged (int lastRowSelected) override;
        void mouseDown (const juce::MouseEvent&) override;
        void resized() override;

        void refresh() override;
        void updateList();
        void removeSelectedDirectory();
        void showPopup();
        void initPopup();

        // The popup's items, on the selected row; nothing without one.
        void showSelectedFolder();
        void countCompatibleFiles();
        // The count as the worker job does it: patch files below folder, recursively,
        // until shouldStop says so (then -1).
        static int countPatchFiles (const juce::File& folder, const std::function<bool()>& shouldStop);

        std::function<void()> onSelectionChanged;
        gui::AlertManager& alertManager;
        PatchManager& patchManager;
        juce::Array<juce::File>& directories;
        TransformablePopup popupMenu;
        const juce::StringArray rowLabels { "Factory Directory", "User Directory" };

    private:
        std::shared_ptr<bool> alive = std::make_shared<bool> (true);
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectoryMenu_List)
    };

    class DirectoryMenu_ListRowComponent : public juce::Component
    {
    public:
        DirectoryMenu_ListRowComponent (DirectoryMenu_List& owner, int row, const juce::Image& moreIcon);

        virtual void setRow (int row);
        void resized() override;

        DirectoryMenu_List& owner;
        int rowNumber = -1;
        juce::ImageButton button;
    };

    // The panel of patch folders with, on its right, the collections' import and
    // export. It edits the patch manager's folder list in place while open; closing
    // it after a real change rescans the library once. Message thread only.
    class DirectoryMenu : public GUI_Base, public juce::Component
    {
    public:
        DirectoryMenu (PatchManager& patchManager, juce::Array<juce::File>& directories,
                       std::shared_ptr<juce::ValueTree>& guiProperties, MDL_Manager* library,
                       juce::String libraryFilePath, gui::AlertManager& alertManager);
        ~DirectoryMenu() override;

        void open();
        void close();
        void setSaveLocationText (const juce::String& folder);

        // True when list has dir itself (by the file system's own rule for names) or a
        // folder that dir lies inside. A parent of an entry does not count.
        static bool isAlreadyInList (const juce::File& dir, const juce::Array<juce::File>& list);
        void addDirectory (const juce::File& dir);
        void replaceSelectedDirectory (const juce::File& dir);
        void resetDirectories();
        void updateLists();

        // The add and edit choosers' completion (reachable for tests). An empty File,
        // or a file-system root, is a cancel.
        void applyChosenDirectory (const juce::File& chosen, bool replaceSelected);
        // Whether closing now would rescan.
        bool hasChangedSinceOpen() const;

        void paint (juce::Graphics&) override;
        void resized() override;

        struct WhiteBorder : juce::Component
        {
            WhiteBorder() { setInterceptsMouseClicks (false, false); }
            void paint (juce::Graphics&) override;
        };

        PatchManager& patchManager;
        std::shared_ptr<juce::ValueTree>& guiProperties;
        juce::Array<juce::File>& directories;
        juce::Array<juce::File> directoriesAtOpen;
        gui::AlertManager& alertManager;
        MDL_Manager* mdlManager = nullptr;
        DirectoryMenu_List list;
        juce::Label saveLocationLabel;
        IconButton changeSavingDirectoryButton;
        juce::TextButton closeButton { "CLOSE" };
        IconButton addButton, removeButton;
        juce::TextButton resetButton { "RESET" }, editButton { "EDIT" };
        ListHeader header { "DIRECTORIES TO USE" }, footer { "" };
        std::unique_ptr<juce::FileChooser> fileChooser;
        juce::File chosenDirectory;
        WhiteBorder whiteBorder;
        ImportExportMenu importExportMenu;

        BottomBar* bottomBar = nullptr;
        SaveMenu* saveMenu = nullptr;
        // Closing after a real change of the folders: the owner rescans the library.
        std::function<void()> onDirectoriesChanged;

        static constexpr const char* duplicateMessage =
            "This directory already exists in the list or as a subfolder in a existing directory\n"
            "Cannot add it to the Directory list again.";
        static constexpr const char* resetMessage =
            "This will reset the Factory and User Directory back to their default locations.\nDo you want to continue?";

    private:
        void openChooser (const juce::String& title, bool replaceSelected);
        void showDuplicateAlert();
        void updateButtons();

        std::shared_ptr<bool> alive = std::make_shared<bool> (true);
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectoryMenu)
    };
}
