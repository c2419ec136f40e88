#pragma once

#include "Visualiser.h"
#include "TableStorage/TablePresetList.h"
#include "VK_Shared_Lib/PatchBrowser/BrowserWidgets.h"

#include <functional>
#include <memory>

// The browser's look inside the table editor: the editor's cyan accent, larger text,
// small corners and no focus line outside text boxes.
class TableBrowser_LF : public varnek::lyx::LookAndFeel
{
public:
    TableBrowser_LF();

    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;
    juce::Colour getAccentColour() const override { return juce::Colour (0xff48f0ef); }
    float getTextHeight() const override { return 35.0f; }
    float getTitleHeight() const override { return 45.0f; }
    float getCornerSize() const override { return 3.0f; }
    void drawInfoLabel (juce::Graphics&, juce::Label&, float barWidth, bool multiLine, bool barOnly) override;
};

// The rows of one list of table files, drawn from the list model: category rows in
// the browser's background grey with the accent name, preset rows in the panel grey,
// the selected one white with black text. It holds row numbers only, never rows, so
// a refresh cannot leave it pointing at a row that is gone.
class TablePresetListView : public juce::Component
{
public:
    TablePresetListView (const juce::String& wildcard, juce::Array<juce::File> folders);

    static constexpr int rowHeight = 45;

    // The model, scanned on first use.
    TablePresetList& getModel();
    bool hasScanned() const noexcept { return model != nullptr; }
    // Scans again; the file selected before stays selected when it is still listed.
    void refresh();
    void updateSize();

    // A click on a preset row selects it, the selected one too (the table may have
    // changed since it was loaded, by a WAV drop for one): the user chose that file.
    std::function<void()> onUserSelection;
    // The up (-1) and down (+1) keys. They are handled here, where the focus is: the
    // viewport around the list would take them to scroll.
    std::function<void (int step)> onStep;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    const juce::String wildcard;

private:
    juce::Array<juce::File> folders;
    std::unique_ptr<TablePresetList> model;
};

// The panel of the table editor that lists the saved table files of the current
// page's kind by category, previews the selected one with its notes, and offers
// "Init" and "Close". The folder is scanned when the browser is first shown and
// again after a save (rescan), not when it is built.
class TableBrowser : public juce::Component, public varnek::lyx::GUI_Base
{
public:
    // folders: where table files are searched, recursively, in order.
    explicit TableBrowser (juce::Array<juce::File> folders);
    ~TableBrowser() override;

    void showList (bool lfo);
    bool isShowingLfoList() const noexcept { return currentList == &lfoList; }
    // Selects the first file of that name, else the first file, without loading it.
    void selectTable (const juce::String& name);
    juce::String getSelectedPath();
    void preview();
    void rescan();

    // Installed by the table editor: loads the selected file into the current table.
    std::function<void()> loadCallback;

    TableBrowser_LF lf;
    TablePresetListView wavetableList, lfoList;
    juce::Viewport viewport;
    varnek::lyx::ListHeader tableHeader { "Table" }, notesHeader { "Notes" };
    Visualiser previewDisplay;
    varnek::lyx::InfoLabel notes;
    juce::TextButton initButton { "Init" }, closeButton { "Close" };
    juce::Rectangle<int> bottomBar;

    TablePresetListView& getCurrentList() noexcept { return *currentList; }

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    void step (int direction);
    void selectionChangedByUser();
    void scrollSelectedIntoView();

    TablePresetListView* currentList = &wavetableList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableBrowser)
};
