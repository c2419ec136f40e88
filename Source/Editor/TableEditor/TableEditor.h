#pragma once

#include "LFOTableComponent.h"
#include "TableBrowser.h"
#include "TableSaveMenu.h"
#include "WavetableComponent.h"
#include "WavetablePanel_LF.h"

#include "TableStorage/TableFiles.h"
#include "VK_Shared_Lib/GUI/Alerts.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

#include <array>
#include <memory>

class Tarnovex3AudioProcessor;
class TableSet;

// An invisible button: the area over the table name that opens the browser.
class InvisibleButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics&, bool, bool) override {}
};

// The content of the table editor's window: four pages that edit the voice
// engine's two oscillator wavetables and two LFO shapes in place, with page
// buttons, the shown table's name (which opens the table browser), a save form,
// revert and "get" (copy the partner page's table). It has a fixed design size and
// the window scales it. A patch load replaces the tables: the pages let go of the
// keys first and rebuild after.
class TableEditor : public juce::Component,
                    public varnek::lyx::PatchManager::Listener,
                    private juce::Value::Listener,
                    private juce::ComponentListener,
                    private juce::Timer
{
public:
    explicit TableEditor (juce::AudioProcessorValueTreeState& parameters);
    ~TableEditor() override;

    static constexpr int numPages = 4;

    // What the page button of page i does on a click: shows that page, unless it
    // shows already.
    void clickPageButton (int page);
    void showEditorComponent (TableComponentBase* page);
    int getCurrentPageIndex() const noexcept { return currentPageIndex; }
    TableComponentBase* getCurrentPage() const noexcept { return currentPage; }
    TableComponentBase* getPage (int i) const noexcept { return i >= 0 && i < numPages ? pages[(size_t) i] : nullptr; }
    TableBase* getCurrentTable() const noexcept { return currentTable; }

    // "TableEditorGUIState" with one "TableEditorComponent" ("gridX", "gridY") per page.
    juce::ValueTree getGUIState();
    void setGUIState (const juce::ValueTree& state);

    // The save form's "Save": asks where to write the current table and writes it.
    void saveCurrentTable();
    // What the dialogue's answer does: writes the table to the chosen file with the
    // name and notes typed when "Save" was clicked, closes the form and lists the file.
    void saveTableTo (TableBase& table, const juce::File& chosen, const juce::String& name, const juce::String& notes);
    juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }
    // Loads a table file into the current page; nothing when it cannot be read.
    void loadTableFile (const juce::File& file);
    void loadInitTable();
    void revertCurrentTable();
    // Copies table `from` into table `to` (keys, interpolation, name) and rebuilds page `to`.
    void copyTable (int to, int from);

    juce::String getShownName() const { return nameLabel.getText(); }
    bool isBrowserOpen() const { return browser.isVisible(); }
    bool isSaveFormOpen() const { return saveForm.isVisible(); }
    // Opening one panel closes the other; the overlay follows.
    void setBrowserOpen (bool open);
    void setSaveFormOpen (bool open);

    // PatchManager::Listener: notices of a load reach the editor on the message
    // thread only.
    void patchLoadStarting (varnek::lyx::PatchManager&) override;
    void patchChanged (varnek::lyx::PatchManager&) override;
    bool receivesNoticesOnMessageThreadOnly() const override { return true; }

    void paint (juce::Graphics&) override;
    void resized() override;

    WavetablePanel_LF lookAndFeel;
    std::array<std::unique_ptr<Tvx_GUI_Helpers::Tvx_Button_Non_CC>, numPages> pageButtons;
    WavetableComponent osc1Page, osc2Page;
    LFOTableComponent lfo1Page, lfo2Page;
    juce::Label nameLabel;
    TableBrowser browser;
    InvisibleButton browserToggle;
    Tvx_GUI_Helpers::Tvx_Button_Non_CC saveButton;
    TableSaveMenu saveForm;
    varnek::gui::TranslucentOverlay overlay;
    Tvx_GUI_Helpers::Tvx_Button_Non_CC revertButton;
    Tvx_GUI_Helpers::Tvx_Button_Non_CC getButton;

private:
    void initHeader();
    void showName();
    void valueChanged (juce::Value&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void clearAllPages();
    // Tables replaced without a notice to this editor (a host's state restore puts
    // the tables in after the patch's notices) are found by polling and rebuilt.
    void timerCallback() override;
    // What the pages show is up to date with the tables' replacement counts. Counts
    // are taken before the pages read their tables, never after: a replacement on a
    // host's thread in between must leave a newer count for the timer to find.
    void noteTablesSeen();
    void noteTableSeen (const TableBase* table);   // a table this editor replaced itself

    Tarnovex3AudioProcessor* processor = nullptr;
    juce::AudioProcessorValueTreeState& parameters;
    TableSet* tables = nullptr;
    juce::ValueTree guiState { "TableEditorGUIState" };
    std::array<TableComponentBase*, numPages> pages {};
    juce::Image oscBackground, lfoBackground;
    const juce::Image* currentBackground = nullptr;
    juce::Value browserVisible { juce::var (false) }, saveFormVisible { juce::var (false) };
    TableComponentBase* currentPage = nullptr;
    TableBase* currentTable = nullptr;
    int currentPageIndex = -1;
    TableFiles::Loader loader;
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool pagesCleared = false;
    std::array<uint32_t, numPages> seenReplacements {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableEditor)
};
