#pragma once

#include "TableBrowser.h"

#include "VK_Shared_Lib/PatchBrowser/BrowserWidgets.h"

// The table editor's save form: a name and notes for the table of the shown page,
// "Save" and "Cancel". What is typed stays between openings. The table editor
// installs both buttons' clicks and reads the input tree when "Save" is clicked.
class TableSaveMenu : public juce::Component, public varnek::lyx::GUI_Base
{
public:
    TableSaveMenu();
    ~TableSaveMenu() override;

    // "name" (the typed name without "/") and "notes".
    juce::ValueTree input { "SaveMenuInput" };

    varnek::lyx::TextBar nameBox, notesBox;
    varnek::lyx::ListHeader nameTitle { "Name" }, notesTitle { "Notes" };
    juce::TextButton saveButton { "Save" }, cancelButton { "Cancel" };

    juce::String getTypedName() const { return input["name"].toString(); }
    juce::String getTypedNotes() const { return input["notes"].toString(); }
    juce::Rectangle<int> getButtonStrip() const noexcept { return buttonStrip; }

    // A save that failed says why in the strip until the next attempt or closing.
    void showError (const juce::String& message);
    juce::String getError() const { return errorLabel.getText(); }
    void visibilityChanged() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    static constexpr juce::uint32 formColour = 0xff363636;
    static constexpr juce::uint32 stripColour = 0xff2b2b2b;
    static constexpr juce::uint32 lineColour = 0xff83babe;

private:
    TableBrowser_LF lf;
    juce::Rectangle<int> buttonStrip;
    juce::Label errorLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableSaveMenu)
};
