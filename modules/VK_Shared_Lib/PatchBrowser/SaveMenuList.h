#pragma once

#include "BrowserWidgets.h"
#include "VK_Shared_Lib/Library/MDL_Manager.h"

#include <memory>

namespace varnek::lyx
{
    class PatchManager;

    // A tag column of the save form (collection, category, types, timbres): "NO TAG"
    // and every value the library holds for that kind of tag, ticked to give the
    // saved patch its tags. "NO TAG" is row 0 after every fill and sort and is ticked
    // alone or not at all; the types and timbres lists keep at most ten ticks. The
    // ticked tags are kept by name in guiProperties under stateKey and ticked again
    // after a refill while they still exist. Message thread only.
    class SaveMenu_List : public GUI_Base,
                          public juce::ListBox,
                          public juce::ListBoxModel,
                          private juce::ValueTree::Listener
    {
    public:
        static constexpr const char* noTag = "NO TAG";

        SaveMenu_List (const juce::Identifier& treeType, PatchManager* patchManager, MDL_Manager* metadataLibrary,
                       std::shared_ptr<juce::ValueTree> guiProperties, const juce::Identifier& stateKey);
        ~SaveMenu_List() override;

        void refresh() override;

        // Several ticks at once, a click toggling a row, at most ten.
        void setMultiSelect (bool on);
        // key, or key + 0..9 when numbered, of every library entry.
        void fillFromLibrary (const juce::ValueTree& library, const juce::String& key, bool numbered);
        void restoreTicked();
        // Ticks the tags kept under stateKey (an array of their names; anything else
        // restores nothing), then keeps what is ticked afterwards there. A name the
        // list no longer holds is left out; with none left, "NO TAG" is ticked. An
        // array of row numbers, as earlier versions kept, ticks formerTicks instead:
        // the names the form's inputs hold for this list.
        void restoreStoredTicks (const juce::StringArray& formerTicks);
        void sortItems();
        void refreshList();
        juce::ValueTree findRow (const juce::String& text) const;
        void tickRow (int row, bool deselectOthers);
        void clearTicks();
        juce::Array<int> getTickedRows() const;

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool isSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void selectedRowsChanged (int lastRowSelected) override;
        bool keyPressed (const juce::KeyPress&) override;
        void resized() override;

        int columnPosition = 0;
        PatchManager* patchManager = nullptr;
        MDL_Manager* metadataLibrary = nullptr;
        std::shared_ptr<juce::ValueTree> guiProperties;
        juce::Identifier stateKey;
        juce::ValueTree listTree;
        bool limitToTen = false;
        juce::StringArray tickedNames { juce::String() };

    private:
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { refreshList(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { refreshList(); }
        void onSelectionChanged (int lastRowSelected);
        void storeTicks();
        void moveFocus (int step);

        // While the rows are replaced, the list drops its selection row by row: none
        // of those steps is a choice of the user's. While stored ticks are restored,
        // they are read from the very property a tick would write.
        bool refilling = false, restoring = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveMenu_List)
    };
}
