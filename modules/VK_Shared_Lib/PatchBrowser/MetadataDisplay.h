#pragma once

#include "BrowserWidgets.h"
#include "VK_Shared_Lib/Library/MDL_Manager.h"

#include <array>

namespace varnek::lyx
{
    // A patch's whole notes, wrapped at word boundaries, read only: as tall as its
    // text where the display has room, scrolled where it has not.
    class NotesView : public GUI_Base, public juce::TextEditor
    {
    public:
        NotesView();
        void refresh() override;

        // The height that shows the whole text at the current width.
        int getWholeTextHeight();
    };

    // The selected patch's name, author, notes (the first line; the whole text shows
    // over the tags while the pointer rests on notes with more than that line) and
    // up to twenty tags in one row; where they do not all fit, a "+N" mark after the
    // last that does says how many more there are (its tooltip names them). Read
    // only; follows the metadata library's selection, and any removal from the
    // library clears it. Message thread only.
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
        // Whether the notes hold more than their first line shows.
        bool notesNeedExpanding() const;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

        MDL_Manager* library = nullptr;
        UnderlinedLabel nameHeader;
        InfoLabel nameValue;
        UnderlinedLabel authorHeader;
        InfoLabel authorValue;
        UnderlinedLabel notesHeader;
        InfoLabel notesValue;
        NotesView fullNotes;
        UnderlinedLabel tagsHeader;
        std::array<InfoLabel, numTagLabels> tagLabels;
        // "+N" after the last tag shown when N more do not fit; hidden otherwise.
        InfoLabel moreTags;

    private:
        void fitHeadings();
        void layOutTags();
        void layOutFullNotes();
        void followPointer (const juce::MouseEvent&);

        bool tagsOverflow = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetadataDisplay)
    };
}
