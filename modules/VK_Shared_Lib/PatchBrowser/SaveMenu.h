#pragma once

#include "SaveMenuList.h"

#include <array>
#include <memory>

namespace varnek::gui { class AlertManager; }

namespace varnek::lyx
{
    class PatchManager;

    // The save form: name, author, notes and four macro labels, and the patch's tags
    // (one collection, one category, up to ten types and ten timbres) ticked in lists
    // of what the library holds, with a row under each list to add a new tag. What
    // it collects lives in saveInputs ("IVT"), which the save flows hand to the patch
    // manager, and is kept in the GUI properties ("IVT_State") while the editor is
    // closed. Choosing a patch in the library fills the form from it (the Init patch
    // clears it). The folder for "save as" is chosen here and remembered in the
    // browser properties ("LastDirectorySaved"). Writes no file. Message thread only.
    class SaveMenu : public GUI_Base,
                     public juce::Component,
                     private juce::ValueTree::Listener,
                     private juce::TextEditor::Listener,
                     public MDL_Manager::Listener
    {
    public:
        SaveMenu (std::shared_ptr<juce::ValueTree>& guiProperties, PatchManager& patchManager,
                  gui::AlertManager& alertManager);
        ~SaveMenu() override;

        void refreshTagLists();
        void clearTextFields();
        // A native folder chooser; only an existing folder is kept.
        void chooseDirectory();
        // What the chooser's completion does with its result (reachable for tests).
        void applyChosenDirectory (const juce::File& result);

        void patchSelected (juce::ValueTree& entry) override;
        void patchRemoved (juce::ValueTree& entry) override;

        std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
        void paint (juce::Graphics&) override;
        void resized() override;

        struct AddNewComp
        {
            AddNewComp();
            TextBar box;
            IconButton addButton;
        };

        struct AutoFillComponent
        {
            TriangleButton button;
            juce::StringArray values;
            TransformablePopup popup;
        };

        // Offers the values of property found in the user's patches (factory patches
        // left out), first appearance first; the choice fills field.
        void showAutoFill (AutoFillComponent& component, TextBar& field, const juce::Identifier& property);
        void addTag (AddNewComp& row, SaveMenu_List& list);

        std::function<void (juce::String)> onDirectoryChosen;
        gui::AlertManager& alertManager;
        PatchManager& patchManager;
        MDL_Manager* library = nullptr;
        std::shared_ptr<juce::ValueTree>& guiProperties;
        juce::ValueTree saveInputs { "IVT" };

        SaveMenu_List collectionList, categoryList, typeList, timbreList;
        ListHeader collectionHeader { "Collection" }, categoryHeader { "Category" }, typeHeader { "Types" },
            timbreHeader { "Timbres" }, metadataHeader { "Metadata" };
        TextBar nameField, authorField, notesField, macro1Field, macro2Field, macro3Field, macro4Field;
        ListHeader nameHeader { "Name" }, authorHeader { "Author" }, notesHeader { "Notes" }, macro1Header { "Macro 1" },
            macro2Header { "Macro 2" }, macro3Header { "Macro 3" }, macro4Header { "Macro 4" };
        bool resetTagsOnSelection = false;
        std::array<AutoFillComponent, 5> autoFills;
        std::array<AddNewComp, 4> addRows;
        juce::File saveDirectory;
        std::unique_ptr<juce::FileChooser> fileChooser;
        IconButton refreshButton, directoryButton;
        WhiteBorder border;

        static constexpr const char* invalidTagMessage =
            "Invalid tag name. Please do not use commas or exclusively whitespace characters";

    private:
        void valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property) override;
        void textEditorTextChanged (juce::TextEditor&) override;
        void loadState (const juce::ValueTree& state);
        void packTags (SaveMenu_List& list, const char* base, bool noTagChanged);
        std::array<SaveMenu_List*, 4> lists() { return { &collectionList, &categoryList, &typeList, &timbreList }; }
        std::array<TextBar*, 7> fields() { return { &nameField, &authorField, &notesField, &macro1Field, &macro2Field, &macro3Field, &macro4Field }; }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveMenu)
    };
}
