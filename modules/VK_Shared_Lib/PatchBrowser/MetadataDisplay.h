#pragma once

#include "BrowserWidgets.h"
#include "VK_Shared_Lib/Library/MDL_Manager.h"

#include <array>

namespace varnek::lyx
{
    // The selected patch's name, author, notes (the first line; the whole text shows
    // over the tags while the pointer rests on a first line too wide for its label)
    // and up to twenty tags in one row, the first that does not fit and all after it
    // left out. Read only; follows the metadata library's selection, and any removal
    // from the library clears it. Message thread only.
    class MetadataDisplay : public GUI_Base,
                            public juce::Component,
                            public MDL_Manager::Listener
    {
    public:
        static constexpr int numTagLabels = 20;

        explicit MetadataDisplay (MDL_Manager* library);
        ~MetadataDisplay() override;

        void refresh() override;
        void refreshLayout();
        void paint (juce::Graphics&) override;
        void resized() override;

        void patchSelected (juce::ValueTree& entry) override;
        void patchRemoved (juce::ValueTree& entry) override;

        void showEntry (const juce::ValueTree& entry);
        void clearDisplay();
        void setNotes (const juce::String& notes);
        void setTags (const juce::StringArray& tags);
        void showFullNotes (bool expand);

        MDL_Manager* library = nullptr;
        UnderlinedLabel nameHeader;
        InfoLabel nameValue;
        UnderlinedLabel authorHeader;
        InfoLabel authorValue;
        UnderlinedLabel notesHeader;
        InfoLabel notesValue;
        InfoLabel fullNotes;
        UnderlinedLabel tagsHeader;
        std::array<InfoLabel, numTagLabels> tagLabels;

    private:
        void fitHeadings();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetadataDisplay)
    };
}
