#pragma once

#include "BrowserWidgets.h"
#include "VK_Shared_Lib/Library/Collections.h"
#include "VK_Shared_Lib/Library/MDL_Manager.h"

#include <functional>
#include <memory>

namespace varnek::gui { class AlertManager; }

namespace varnek::lyx
{
    // The collections of the library, once each in the order they first appear; a
    // click on a row chooses that collection.
    class ImportExportMenu_List : public GUI_Base,
                                  public juce::ListBox,
                                  public juce::ListBoxModel
    {
    public:
        ImportExportMenu_List();

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void resized() override;

        void refresh() override;
        // Row height from the look-and-feel, then the rows again.
        void updateRowHeight();

        std::function<void (juce::String)> onRowClicked;
        juce::ValueTree* tree = nullptr;
    };

    // The right-hand part of the directory menu: export the chosen collection to a
    // collection file, import one (on an alert's worker, from a copy of the library),
    // or move every patch of a collection to the trash. Message thread only, apart
    // from the import job, which touches nothing of this panel.
    class ImportExportMenu : public GUI_Base, public juce::Component
    {
    public:
        ImportExportMenu (MDL_Manager* library, juce::String libraryFilePath, juce::Array<juce::File>& directories,
                          gui::AlertManager& alertManager);
        ~ImportExportMenu() override;

        // ".tvx3Col" for the plug-in code "Tvx3": the code's four characters in lower
        // case, then "Col". A code whose decimal text has four digits is used as that.
        static juce::String extensionForPluginCode (int code);
        // The extension of this plug-in's collection files.
        static juce::String collectionExtension();

        void refreshExportList();
        // byName: the collection was named by the caller (the library's collection
        // popup), so no list row needs to be selected.
        void exportCollection (bool byName);
        // The file the export chooser proposes: the selected collection's name with
        // our extension, on the desktop or, without one, in the user's folder.
        juce::File proposedExportFile() const;
        void importCollection();
        // Asks first, naming the collection; its patch files go to the system trash.
        // Installed factory patches are never deleted: a collection of them alone is
        // refused with an alert.
        void deleteSelectedCollection();

        // What the choosers' completions do with their result (reachable for tests and
        // for callers that choose the file themselves). An empty File is a cancel.
        void onExportFileChosen (const juce::File& chosen);
        void onImportFileChosen (const juce::File& chosen);
        // The delete itself, after the confirmation.
        void deleteCollectionFiles();
        // The import's completion on the message thread.
        void handleImportResult (int result, Collections::ImportCounters counters);

        void showCollectionError (int code, const juce::String& instrument, const juce::String& collectionName);
        void showErrorAlert (const juce::String& message);
        static juce::String collectionErrorMessage (int code, const juce::String& instrument,
                                                    const juce::String& collectionName);

        void paint (juce::Graphics&) override;
        void resized() override;

        std::function<void (int imported, int invalid, int duplicates)> onImportFinished;
        // After the library lost entries here (a collection delete).
        std::function<void()> onLibraryChanged;

        gui::AlertManager& alertManager;
        MDL_Manager* mdlManager = nullptr;
        int importResult = 0;
        juce::File importPath;
        juce::String libraryFilePath;
        juce::ValueTree exportListTree { "expVT" };
        juce::String exportFileName;
        juce::String selectedCollection;
        const juce::String importExtension, exportExtension;
        juce::Array<juce::File>& directories;
        int importedCount = 0, invalidCount = 0, duplicateCount = 0;
        std::unique_ptr<juce::FileChooser> exportChooser, importChooser;
        ImportExportMenu_List list;
        ListHeader header { "IMPORT/EXPORT COLLECTION" }, footer { "" };
        juce::TextButton exportButton { "Export" }, importButton { "Import" }, deleteButton { "Delete" };
        float referenceWidth = 0.0f, referenceHeight = 0.0f;

        // Imports that run now (at most one: the alert is modal).
        bool isImporting() const noexcept { return importing; }

    private:
        bool importing = false;
        std::shared_ptr<bool> alive = std::make_shared<bool> (true);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportExportMenu)
    };
}
