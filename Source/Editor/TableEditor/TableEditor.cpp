/*
 * Binds four pages to the voice engine's four tables and switches, saves, loads, reverts and
 * copies those tables under a shared header. A page's index is also the index of its table, its
 * button and its seen replacement count, and the shown page, its table and its index are set
 * together when the page is switched. Loading and copying keep one order: the page lets go of its
 * key-frame editors, the table changes, its replacement count is noted, and the page reads the
 * table again. Patch notices rebuild all pages, and a timer catches replacements that came without
 * a notice.
 */
#include "TableEditor.h"

#include "PluginProcessor.h"
#include "TableStorage/TableState.h"

namespace
{
    const char* const pageButtonImages[] = { "Wavetable-3D/buttons/button-page-selection-osc1.png",
                                             "Wavetable-3D/buttons/button-page-selection-osc2.png",
                                             "Wavetable-3D/buttons/button-page-selection-lfo1.png",
                                             "Wavetable-3D/buttons/button-page-selection-lfo2.png" };

    // The get button shows the partner it copies from.
    const char* const getButtonImages[] = { "Wavetable-3D/buttons/button-get-osc2.png", "Wavetable-3D/buttons/button-get-osc1.png",
                                            "Wavetable-3D/buttons/button-get-lfo2.png", "Wavetable-3D/buttons/button-get-lfo1.png" };

    constexpr const char* oscBackgroundPath = "Wavetable-3D/backgrounds/waveform-editor-background-vco-overtones-removed-cropped.jpg";
    constexpr const char* lfoBackgroundPath = "Wavetable-3D/backgrounds/waveform-editor-background-lfo-cropped.jpg";

    constexpr int nameFontHeight = 40;
}

TableEditor::TableEditor (juce::AudioProcessorValueTreeState& p)
    : osc1Page (&p), osc2Page (&p), lfo1Page (&p), lfo2Page (&p),
      browser (TableFiles::getScanFolders()),
      saveButton ("Wavetable-3D/buttons/button-save.png"),
      revertButton ("Wavetable-3D/buttons/button-revert.png"),
      getButton (TableEditorLayout::getImage (getButtonImages[0]), {}),
      processor (dynamic_cast<Tarnovex3AudioProcessor*> (&p.processor)),
      parameters (p),
      pages { &osc1Page, &osc2Page, &lfo1Page, &lfo2Page }
{
    // The parameters must belong to a Tarnovex3AudioProcessor: the tables, the LFO play positions
    // and the patch manager are all reached through it.
    jassert (processor != nullptr);
    tables = &processor->getSynth().getEngineVoice().getTables();

    oscBackground = TableEditorLayout::getImage (oscBackgroundPath);
    lfoBackground = TableEditorLayout::getImage (lfoBackgroundPath);
    currentBackground = &oscBackground;

    // Children look for an ancestor of exactly this name to convert design rectangles. With
    // another name they would fall back to the top-level component and be laid out in its
    // coordinates.
    setName ("TableEditor");
    setLookAndFeel (&lookAndFeel);
    TableEditorLayout::whenDecoded (WavetablePanel_LF::pointerStripPath, *this,
                                    [this] (const juce::Image& strip) { lookAndFeel.setPointerStrip (strip); });

    // All pages start hidden; showEditorComponent() below makes the first one visible.
    for (auto* page : pages)
        addChildComponent (page);

    lfo1Page.setPositionSource (&processor->getSynth().getEngineVoice().getLfoPlayPosition (0));
    lfo2Page.setPositionSource (&processor->getSynth().getEngineVoice().getLfoPlayPosition (1));

    // This pairs page i with table i. Saved state, copying and the replacement counts all rely on
    // the same index.
    for (int i = 0; i < numPages; ++i)
        pages[(size_t) i]->setTable (tables->getTable (i));

    for (int i = 0; i < numPages; ++i)
    {
        auto& button = pageButtons[(size_t) i];
        button = std::make_unique<Tvx_GUI_Helpers::Tvx_Button_Non_CC> (pageButtonImages[i]);
        button->setName ("Table" + juce::String (i));
        // A click does not flip the button by itself, because clickPageButton() sets the states.
        // Otherwise a click on the page already showing would switch its own button off.
        button->setClickingTogglesState (false);
        button->setToggleable (true);
        button->onClick = [this, i] { clickPageButton (i); };
        addAndMakeVisible (*button);
    }
    pageButtons[0]->setToggleState (true, juce::dontSendNotification);

    processor->getPatchManager().addListener (this);

    showEditorComponent (pages[0]);
    initHeader();
    noteTablesSeen();
    startTimerHz (10);
}

TableEditor::~TableEditor()
{
    // Whatever can call back into the editor is disconnected here. The patch manager belongs to
    // the processor and would otherwise keep a pointer to a deleted listener.
    stopTimer();
    if (fileChooser != nullptr)
        fileChooser.reset();
    browserVisible.removeListener (this);
    saveFormVisible.removeListener (this);
    browser.removeComponentListener (this);
    saveForm.removeComponentListener (this);
    processor->getPatchManager().removeListener (this);
    // The look and feel is a member, so it is destroyed before the Component base that refers to
    // it; JUCE expects it to be released first.
    setLookAndFeel (nullptr);
}

void TableEditor::initHeader()
{
    overlay.alpha = 0.7f;
    overlay.cornerSize = 0.0f;
    addChildComponent (overlay);
    // Stacking decides what an open panel dims. The pages were added first and lie under the
    // overlay, and the revert and get buttons are moved under it below. The page buttons, and what
    // is added after this point, stay above it and remain bright.
    overlay.toBehind (pageButtons[0].get());

    revertButton.setClickingTogglesState (false);
    revertButton.setName ("revert");
    revertButton.onClick = [this] { revertCurrentTable(); };
    addAndMakeVisible (revertButton);

    getButton.setClickingTogglesState (false);
    getButton.setName ("get");
    addAndMakeVisible (getButton);
    getButton.toBehind (&overlay);
    revertButton.toBehind (&overlay);

    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xff48f0ef));
    // The label covers nearly the same area as the browser toggle, so it lets clicks through to
    // what lies beneath.
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);

    browserToggle.setName ("browserToggle");
    browserToggle.setClickingTogglesState (true);
    // The button has already flipped when onClick runs, so its toggle state is the wanted new
    // state.
    browserToggle.onClick = [this] { setBrowserOpen (browserToggle.getToggleState()); };
    addAndMakeVisible (browserToggle);

    addChildComponent (browser);
    saveButton.setName ("save");
    saveButton.setClickingTogglesState (true);
    saveButton.onClick = [this] { setSaveFormOpen (saveButton.getToggleState()); };
    addAndMakeVisible (saveButton);

    addChildComponent (saveForm);
    saveForm.saveButton.onClick = [this] { saveCurrentTable(); };
    // Closing goes through the same path as the save button, once this click is over.
    saveForm.cancelButton.onClick = [this] { saveButton.triggerClick(); };

    // Picking a file leaves the browser open, while the init button closes it after loading.
    browser.loadCallback = [this] { loadTableFile (juce::File (browser.getSelectedPath())); };
    browser.closeButton.onClick = [this] { browserToggle.triggerClick(); };
    browser.initButton.onClick = [this]
    {
        loadInitTable();
        setBrowserOpen (false);
    };

    // The panels are watched in two ways: through their visibility and through the two values.
    // Either kind of change ends in the same open and close methods.
    browser.addComponentListener (this);
    saveForm.addComponentListener (this);
    browserVisible.addListener (this);
    saveFormVisible.addListener (this);
}

// An index out of range, or the page already showing, changes nothing.
void TableEditor::clickPageButton (int page)
{
    if (page < 0 || page >= numPages || pages[(size_t) page]->isVisible())
        return;

    pageButtons[(size_t) page]->setToggleState (true, juce::dontSendNotification);
    showEditorComponent (pages[(size_t) page]);
    for (int i = 0; i < numPages; ++i)
        if (i != page)
            pageButtons[(size_t) i]->setToggleState (false, juce::dontSendNotification);
}

// The page must be one of the four, since its position in the array selects the table, the
// background and the get button's picture.
void TableEditor::showEditorComponent (TableComponentBase* page)
{
    for (int i = 0; i < numPages; ++i)
    {
        if (pages[(size_t) i] != page)
        {
            pages[(size_t) i]->setVisible (false);
            continue;
        }

        page->setVisible (true);
        currentTable = tables->getTable (i);
        currentPage = page;
        currentPageIndex = i;
        // The browser lists one kind of table at a time, so it is switched between oscillator and
        // LFO files along with the page.
        browser.showList (currentTable->getType() == TableBase::lfoTableType);
        currentBackground = i < 2 ? &oscBackground : &lfoBackground;

        showName();

        getButton.setImageStrip (TableEditorLayout::getImage (getButtonImages[i]));
        // Flipping the lowest bit gives the partner: 0 and 1 swap, and so do 2 and 3. On page 2
        // the button therefore copies table 3 into table 2.
        getButton.onClick = [this, i] { copyTable (i, i ^ 1); };
    }

    // The LFO pages follow their LFO's play position only while they show.
    lfo1Page.setDotShown (currentPage == &lfo1Page);
    lfo2Page.setDotShown (currentPage == &lfo2Page);
    repaint();
}

void TableEditor::showName()
{
    if (currentTable == nullptr)
        return;
    nameLabel.setText (TableFiles::getTableName (*currentTable), juce::dontSendNotification);
    // The list is read when the browser first opens, not before.
    if (browser.isVisible())
        browser.selectTable (nameLabel.getText());
}

// The tree is emptied and refilled on each call, with children in page order, which setGUIState()
// depends on. The returned ValueTree shares its data with the member, so a later call changes what
// an earlier caller holds; a caller that needs a snapshot must copy it.
juce::ValueTree TableEditor::getGUIState()
{
    guiState.removeAllProperties (nullptr);
    guiState.removeAllChildren (nullptr);
    for (auto* page : pages)
    {
        juce::ValueTree child ("TableEditorComponent");
        child.setProperty ("gridX", page->getGridX(), nullptr);
        child.setProperty ("gridY", page->getGridY(), nullptr);
        guiState.appendChild (child, nullptr);
    }
    return guiState;
}

void TableEditor::setGUIState (const juce::ValueTree& state)
{
    guiState = state;
    for (int i = 0; i < numPages; ++i)
    {
        const auto child = state.getChild (i);
        // A state with fewer children than pages leaves the remaining pages' divisions as they
        // are; a child lacking a property gets 2 for it.
        if (! child.isValid())
            continue;
        pages[(size_t) i]->setDivisions ((int) child.getProperty ("gridX", 2), (int) child.getProperty ("gridY", 2));
    }
}

void TableEditor::saveCurrentTable()
{
    if (currentTable == nullptr)
        return;

    const int type = currentTable->getType();
    const auto ext = TableFiles::getExtension (type);
    const auto proposed = TableFiles::proposeFile (saveForm.getTypedName(), type, TableFiles::getSaveFolder());
    // The folder is created first so that the dialogue can open in it.
    proposed.getParentDirectory().createDirectory();

    // The chooser is kept in a member because launchAsync() returns at once and the object must
    // live until the answer arrives.
    fileChooser = std::make_unique<juce::FileChooser> ("Save Wavetable", proposed, "*" + ext);
    const int chooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting;

    // The answer comes later; it writes the table of this moment with what was typed now.
    juce::Component::SafePointer<TableEditor> safe (this);
    auto* table = currentTable;
    const auto name = saveForm.getTypedName(), notes = saveForm.getTypedNotes();
    fileChooser->launchAsync (chooserFlags, [safe, table, name, notes] (const juce::FileChooser& chooser)
    {
        // A cancelled dialogue yields an empty File, and then nothing is written.
        const auto chosen = chooser.getResult();
        if (safe != nullptr && chosen != juce::File())
            safe->saveTableTo (*table, chosen, name, notes);
    });
}

void TableEditor::saveTableTo (TableBase& table, const juce::File& chosen, const juce::String& name, const juce::String& notes)
{
    const auto result = TableFiles::saveTable (table, chosen, name, notes);
    // The loader passes over a file the table already holds unchanged, so changes made to a table
    // by other means go together with a forget().
    loader.forget (table);
    if (! result.saved)
    {
        // The form stays open and says why; the table is as it was.
        saveForm.showError (result.error);
        return;
    }

    // The synchronous notification runs the button's onClick, which closes the form through
    // setSaveFormOpen(). If the button is already off, nothing is sent.
    saveButton.setToggleState (false, juce::sendNotificationSync);
    // The user may have changed page while the dialogue was open, so the list follows the table
    // showing now rather than the one just saved.
    browser.showList (currentTable->getType() == TableBase::lfoTableType);
    browser.rescan();
    showName();
}

void TableEditor::loadTableFile (const juce::File& file)
{
    if (currentTable == nullptr || currentPage == nullptr)
        return;

    // The file is read once up front as a test, so an unreadable or unsuitable one returns before
    // the page has dropped its editors.
    const auto read = TableFiles::readTableFile (file, currentTable->getType());
    if (! read.tree.isValid())
        return;

    // The loader applies a file only when the table does not hold it unchanged.
    currentPage->clearFrameEditors();
    loader.load (*currentTable, file);
    // Without this the timer would take the load for an outside replacement and rebuild the page a
    // second time.
    noteTableSeen (currentTable);
    currentPage->refreshFrame();
    currentPage->updateFrameEditors();
    showName();
}

void TableEditor::loadInitTable()
{
    if (currentTable == nullptr || currentPage == nullptr)
        return;

    currentPage->clearFrameEditors();
    loader.forget (*currentTable);
    TableFiles::loadInitTable (*currentTable);
    noteTableSeen (currentTable);
    currentPage->refreshFrame();
    currentPage->updateFrameEditors();
    showName();
}

// There is no clearing or refreshing here as there is for a load; that work is left to the page's
// own revert().
void TableEditor::revertCurrentTable()
{
    if (currentPage == nullptr)
        return;
    currentPage->revert();
    if (currentTable != nullptr)
        loader.forget (*currentTable);
    noteTableSeen (currentTable);
    showName();
}

void TableEditor::copyTable (int to, int from)
{
    auto* target = tables->getTable (to);
    auto* source = tables->getTable (from);
    if (target == nullptr || source == nullptr)
        return;

    // The source is captured before the target is touched, and a missing table on either side
    // returns earlier with both unchanged.
    const auto state = TableState::getState (*source);
    pages[(size_t) to]->clearFrameEditors();
    TableState::setState (*target, state);
    noteTableSeen (target);
    loader.forget (*target);
    // Binding the table again makes the page rebuild from the copied content. The count was noted
    // before this, so a replacement arriving during the rebuild is still found by the timer.
    pages[(size_t) to]->setTable (target);
    showName();
}

void TableEditor::clearAllPages()
{
    // A patch load normally asks for this twice, at its start and at its end. The flag turns the
    // second request into a no-op until patchChanged() resets it.
    if (pagesCleared)
        return;
    for (auto* page : pages)
        page->clearFrameEditors();
    pagesCleared = true;
}

void TableEditor::noteTablesSeen()
{
    for (int i = 0; i < numPages; ++i)
        seenReplacements[(size_t) i] = tables->getTable (i)->getReplacementCount();
}

// A null table matches no page, so callers may pass the current table unchecked.
void TableEditor::noteTableSeen (const TableBase* table)
{
    for (int i = 0; i < numPages; ++i)
        if (table != nullptr && tables->getTable (i) == table)
            seenReplacements[(size_t) i] = table->getReplacementCount();
}

void TableEditor::timerCallback()
{
    for (int i = 0; i < numPages; ++i)
    {
        const auto count = tables->getTable (i)->getReplacementCount();
        // Only a difference matters, not its size: a count that went from 3 to 5 between two ticks
        // causes one rebuild, which shows the latest content.
        if (count == seenReplacements[(size_t) i])
            continue;
        // The count is stored before the page reads the table. A replacement during the rebuild
        // then differs from it at the next tick and is picked up.
        seenReplacements[(size_t) i] = count;
        auto* page = pages[(size_t) i];
        page->clearFrameEditors();
        page->refreshFrame();
        page->updateFrameEditors();
        if (page == currentPage)
            showName();
    }
}

void TableEditor::patchLoadStarting (varnek::lyx::PatchManager&)
{
    clearAllPages();
}

void TableEditor::patchChanged (varnek::lyx::PatchManager&)
{
    // A host's restore may still be putting tables in on its own thread.
    noteTablesSeen();
    // This does work only when no starting notice came first. Resetting the flag afterwards lets
    // the next load clear the pages again.
    clearAllPages();
    pagesCleared = false;
    for (auto* page : pages)
    {
        page->refreshFrame();
        page->updateFrameEditors();
    }
    showName();
}

// The two values are the panels' model; a change applies at once (the values' own
// notices come later and find everything in place).
void TableEditor::setBrowserOpen (bool v)
{
    // The value must change before the visibility does. Showing or hiding the browser calls
    // componentVisibilityChanged() at once, and that would call back here if the two disagreed.
    browserVisible = v;
    browserToggle.setToggleState (v, juce::dontSendNotification);
    // Only opening touches the other panel, so the two methods calling each other stop after one
    // step.
    if (v)
    {
        setSaveFormOpen (false);
        saveButton.setToggleState (false, juce::dontSendNotification);
    }
    // The later notice from the value arrives with the browser already in place; this check keeps
    // it from selecting the table again.
    if (browser.isVisible() != v)
    {
        browser.setVisible (v);
        if (v && currentTable != nullptr)
            browser.selectTable (TableFiles::getTableName (*currentTable));
    }
}

void TableEditor::setSaveFormOpen (bool v)
{
    saveFormVisible = v;
    saveButton.setToggleState (v, juce::dontSendNotification);
    if (v)
    {
        setBrowserOpen (false);
        browserToggle.setToggleState (false, juce::dontSendNotification);
    }
    saveForm.setVisible (v);
}

void TableEditor::valueChanged (juce::Value& value)
{
    const bool v = (bool) value.getValue();
    // JUCE hands listeners a copy of the Value, so the underlying source is compared instead of
    // the address.
    if (value.refersToSameSourceAs (browserVisible))
        setBrowserOpen (v);
    else if (value.refersToSameSourceAs (saveFormVisible))
        setSaveFormOpen (v);
}

void TableEditor::componentVisibilityChanged (juce::Component& c)
{
    // This catches a panel that was shown or hidden directly, bringing its value, its button and
    // the other panel into line.
    if (&c == &browser && (bool) browserVisible.getValue() != browser.isVisible())
        setBrowserOpen (browser.isVisible());
    else if (&c == &saveForm && (bool) saveFormVisible.getValue() != saveForm.isVisible())
        setSaveFormOpen (saveForm.isVisible());

    overlay.setVisible (browser.isVisible() || saveForm.isVisible());
}

void TableEditor::paint (juce::Graphics& g)
{
    // Source and destination have the same size, so the bitmap is drawn unscaled from its top left
    // corner; the window's transform does the scaling.
    if (currentBackground != nullptr && currentBackground->isValid())
        g.drawImage (*currentBackground, 0, 0, getWidth(), getHeight(), 0, 0, getWidth(), getHeight());
    else
        g.fillAll (juce::Colour (0xff2b2929));
}

void TableEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    overlay.setBounds (0, 0, w, h);
    // Both panels keep margins of 300 at the sides and 200 above and below. A width of 1000 leaves
    // 400, and a width of 500 gives 0 instead of a negative size.
    browser.setBounds (300, 200, juce::jmax (0, w - 600), juce::jmax (0, h - 400));
    saveForm.setBounds (browser.getBounds());

    const int buttonX[] = { 238, 395, 554, 713 };
    for (int i = 0; i < numPages; ++i)
        pageButtons[(size_t) i]->setBounds (buttonX[i], 65, 168, 66);

    revertButton.setBounds (1411, 64, 137, 69);
    getButton.setBounds (1575, 64, 166, 69);

    // Pages begin 120 down, below most of the header. In an editor only 80 high, they start at 80
    // with no height.
    const int t = juce::jmin (h, 120);
    for (auto* page : pages)
        page->setBounds (0, t, w, h - t);

    browserToggle.setBounds (904, 65, 391, 67);
    saveButton.setBounds (1326, 63, 66, 66);
    nameLabel.setBounds (browserToggle.getBounds().translated (5, -5));
    nameLabel.setFont (juce::Font ((float) nameFontHeight));
}
