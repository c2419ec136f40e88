/*
 * Runs a form for saving a patch: four tag lists with an add-tag row each, seven text fields and a
 * folder choice, feeding one value tree, saveInputs. Typed text reaches that tree through each
 * field's onChange handler, and ticks reach it through the "selected" property of the list rows,
 * which valueTreePropertyChanged turns into collection, category and numbered tag properties.
 * Selecting a library entry works the other way, filling the fields and ticking rows. The
 * constructor installs listeners and handlers before it loads the stored state, and the destructor
 * writes saveInputs back to the shared GUI properties.
 */
#include "SaveMenu.h"

#include "LibraryList.h"
#include "PatchLibrary.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

#include <cstring>

namespace varnek::lyx
{
namespace
{
    const juce::Identifier selectedId ("selected"), listDataId ("ListData"), ivtStateType ("IVT_State");
    const juce::String noTag (SaveMenu_List::noTag);

    // Works on the caller's own pointer, so a tree made here is also the one the caller holds
    // afterwards. The constructor runs it while initialising guiProperties, which is declared
    // before the lists, so each list copies a non-null pointer.
    std::shared_ptr<juce::ValueTree>& ensureTree (std::shared_ptr<juce::ValueTree>& tree)
    {
        if (tree == nullptr)
            tree = std::make_shared<juce::ValueTree> ("GUIProperties");
        return tree;
    }

    // The tab order: the four add-tag rows (box, button), then the seven fields.
    struct FocusOrder : juce::ComponentTraverser
    {
        explicit FocusOrder (std::vector<juce::Component*> order) : components (std::move (order)) {}

        juce::Component* getDefaultComponent (juce::Component*) override
        {
            for (auto* c : components)
                if (c->hasKeyboardFocus (true))
                    return c;
            return components.front();
        }

        // Finds the neighbour by position. A step off either end returns the current component, so
        // the focus does not wrap. A component outside the order enters at the first box going
        // forward and stays put going backward.
        juce::Component* step (juce::Component* current, int direction)
        {
            const auto it = std::find (components.begin(), components.end(), current);
            if (it == components.end())
                return direction > 0 ? components.front() : current;

            const int i = (int) std::distance (components.begin(), it);
            const bool isBox = i < 8 && i % 2 == 0;
            // A box steps over the add buttons: from 0 forward to 2, and from 6 to 8, the first
            // field. A button steps by one, so 1 leads forward to 2 and back to 0. From 7 on the
            // step is one as well, so going back from 8 lands on the button at 7.
            const int next = i > 6 ? i + direction : i + direction * (isBox ? 2 : 1);
            return juce::isPositiveAndBelow (next, (int) components.size()) ? components[(size_t) next] : current;
        }

        juce::Component* getNextComponent (juce::Component* current) override { return step (current, 1); }
        juce::Component* getPreviousComponent (juce::Component* current) override { return step (current, -1); }
        std::vector<juce::Component*> getAllComponents (juce::Component*) override { return components; }

        std::vector<juce::Component*> components;
    };
}

SaveMenu::AddNewComp::AddNewComp()
    : addButton (BrowserIcons::plus, std::strlen (BrowserIcons::plus), "Add Tag")
{
}

//==============================================================================
SaveMenu::SaveMenu (std::shared_ptr<juce::ValueTree>& gui, PatchManager& manager, gui::AlertManager& alerts)
    : alertManager (alerts),
      patchManager (manager),
      library (manager.library.get()),
      guiProperties (ensureTree (gui)),
      collectionList ("Edit_Col_VT", &manager, library, guiProperties, "colEditLBState"),
      categoryList ("Edit_Cat_VT", &manager, library, guiProperties, "catEditLBState"),
      typeList ("Edit_Type_VT", &manager, library, guiProperties, "typEditLBState"),
      timbreList ("Edit_Timbre_VT", &manager, library, guiProperties, "timEditLBState"),
      refreshButton (BrowserIcons::refresh, std::strlen (BrowserIcons::refresh), "Refresh Patches"),
      directoryButton (BrowserIcons::folder, std::strlen (BrowserIcons::folder), "Open Directory Menu")
{
    if (library != nullptr)
        library->addListener (this);

    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    const std::pair<ListHeader*, SaveMenu_List*> columns[] = {
        { &collectionHeader, &collectionList }, { &categoryHeader, &categoryList },
        { &typeHeader, &typeList }, { &timbreHeader, &timbreList } };
    for (const auto& [header, list] : columns)
    {
        addAndMakeVisible (*header);
        addAndMakeVisible (*list);
        list->listTree.addListener (this);
    }
    typeList.setMultiSelect (true);
    timbreList.setMultiSelect (true);
    collectionList.columnPosition = -1;
    timbreList.columnPosition = 1;
    addAndMakeVisible (metadataHeader);

    saveDirectory = juce::File (manager.getBrowserProperties()->getChildWithName ("LastDirectorySaved").getProperty ("state").toString());

    const char* placeholders[] = { "Add Collection Tag", "Add Category Tag", "Add Type Tag", "Add Timbre Tag" };
    for (int i = 0; i < 4; ++i)
    {
        auto& row = addRows[(size_t) i];
        auto* list = lists()[(size_t) i];
        addAndMakeVisible (row.box);
        row.box.setName ("textbar");
        row.box.setWantsKeyboardFocus (true);
        row.box.setHasFocusOutline (true);
        row.box.setPlaceholderText (placeholders[i]);
        row.box.maxLength = 15;
        row.box.setSingleRow();
        row.box.addListener (this);
        // Return goes through the button rather than straight to addTag, so the enabled state
        // governs both routes: with an empty box the button is disabled and the key adds nothing.
        row.box.onReturnKey = [&row] { row.addButton.triggerClick(); };
        addAndMakeVisible (row.addButton);
        row.addButton.setEnabled (false);
        row.addButton.onClick = [this, &row, list] { addTag (row, *list); };
    }

    struct FieldSpec { TextBar* field; const char* placeholder; int maxLength; const char* property; };
    const FieldSpec specs[] = {
        { &nameField, "Add Patch Name", 30, "name" }, { &authorField, "Add Author", 30, "author" },
        { &notesField, "Add Notes", 200, "notes" },   { &macro1Field, "Add Macro", 15, "macro_label1" },
        { &macro2Field, "Add Macro", 15, "macro_label2" }, { &macro3Field, "Add Macro", 15, "macro_label3" },
        { &macro4Field, "Add Macro", 15, "macro_label4" },
    };
    for (const auto& spec : specs)
    {
        auto* field = spec.field;
        addAndMakeVisible (*field);
        field->setName ("textbar");
        field->setWantsKeyboardFocus (true);
        field->setHasFocusOutline (true);
        field->setPlaceholderText (spec.placeholder);
        field->maxLength = spec.maxLength;
        if (field != &notesField)
            field->setSingleRow();
        // A name or an author of the whole limit in wide letters is shown whole,
        // smaller, rather than cut: it is what the patch is saved under.
        if (field == &nameField || field == &authorField)
            field->setShrinkToFit (0.6f);
        const juce::Identifier property (spec.property);
        const bool isName = field == &nameField;
        field->onChange = [this, field, property, isName]
        {
            // A name is a file name too: no folder separator reaches the inputs.
            const auto text = field->getText();
            // The separators are removed from the stored value, not from the field: typing
            // Bass/Lead leaves that text on show and puts BassLead into saveInputs.
            saveInputs.setProperty (property, isName ? text.removeCharacters ("/") : text, nullptr);
        };
    }

    for (auto* header : { &nameHeader, &authorHeader, &notesHeader, &macro1Header, &macro2Header, &macro3Header, &macro4Header })
        addAndMakeVisible (*header);

    const std::pair<TextBar*, const char*> autoFillSpecs[] = {
        { &authorField, "author" }, { &macro1Field, "macro_label1" }, { &macro2Field, "macro_label2" },
        { &macro3Field, "macro_label3" }, { &macro4Field, "macro_label4" } };
    for (int i = 0; i < 5; ++i)
    {
        auto& component = autoFills[(size_t) i];
        auto* field = autoFillSpecs[i].first;
        const juce::Identifier property (autoFillSpecs[i].second);
        component.popup.owner = this;
        component.button.pointsDown = true;
        component.button.setShape (component.button.createTrianglePath(), true, true, false);
        addAndMakeVisible (component.button);
        component.button.onClick = [this, &component, field, property] { showAutoFill (component, *field, property); };
    }

    addAndMakeVisible (refreshButton);
    addAndMakeVisible (directoryButton);
    // The titles keep clear of the controls laid over their headers.
    collectionHeader.iconsOver = { &directoryButton, &refreshButton };
    ListHeader* autoFillHeaders[] = { &authorHeader, &macro1Header, &macro2Header, &macro3Header, &macro4Header };
    for (int i = 0; i < 5; ++i)
        autoFillHeaders[i]->iconsOver = { &autoFills[(size_t) i].button };
    // The border covers the timbre list and is added after it, so it lies in front. Letting clicks
    // pass through keeps the rows under it usable.
    border.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (border);

    // Comes last because it works through the handlers and listeners installed above; ticks
    // restored earlier would not reach saveInputs. Without a stored child, saveInputs starts
    // empty.
    loadState (guiProperties->getChildWithName (ivtStateType));
}

SaveMenu::~SaveMenu()
{
    if (library != nullptr)
        library->removeListener (this);

    // The inputs outlive the editor in the GUI properties.
    guiProperties->getOrCreateChildWithName (ivtStateType, nullptr).copyPropertiesAndChildrenFrom (saveInputs, nullptr);

    for (auto* list : lists())
        list->listTree.removeListener (this);
    for (auto& row : addRows)
        row.box.removeListener (this);
}

//==============================================================================
void SaveMenu::refreshTagLists()
{
    const auto lib = library != nullptr ? library->getLibrary() : juce::ValueTree ("MD_LIB");
    collectionList.fillFromLibrary (lib, "collection", false);
    categoryList.fillFromLibrary (lib, "category", false);
    typeList.fillFromLibrary (lib, "types", true);
    timbreList.fillFromLibrary (lib, "timbres", true);
    // Filling drops the selection and sets the ticked names aside, so a fill has to be followed by
    // restoreTicked. A name that no longer has a row loses its tick.
    for (auto* list : lists())
        list->restoreTicked();
}

void SaveMenu::clearTextFields()
{
    for (auto* field : fields())
        field->setText ({}, true);
}

// Builds the rows first, since a tick needs a row to land on, then replaces saveInputs and lets
// the restored ticks and field texts write over it. The argument is a separate tree from
// saveInputs, so the tag names can still be read from it while the lists are changing saveInputs.
void SaveMenu::loadState (const juce::ValueTree& state)
{
    refreshTagLists();
    saveInputs.copyPropertiesAndChildrenFrom (state, nullptr);

    for (auto* list : lists())
        list->sortItems();

    // The tags the inputs name, per list, for a stored state of row numbers; none is
    // "NO TAG" (an empty category, no types; a collection without a row of its own).
    const auto named = [&state] (const char* base, int count)
    {
        juce::StringArray names;
        for (int j = 0; j < count; ++j)
            names.add (state.getProperty (count > 1 ? juce::String (base) + juce::String (j) : juce::String (base)).toString());
        names.removeEmptyStrings();
        return names.isEmpty() ? juce::StringArray (noTag) : names;
    };
    collectionList.restoreStoredTicks (named ("collection", 1));
    categoryList.restoreStoredTicks (named ("category", 1));
    typeList.restoreStoredTicks (named ("types", 10));
    timbreList.restoreStoredTicks (named ("timbres", 10));

    const char* keys[] = { "name", "author", "notes", "macro_label1", "macro_label2", "macro_label3", "macro_label4" };
    for (int i = 0; i < 7; ++i)
        fields()[(size_t) i]->setText (state.getProperty (keys[i]).toString(), true);
}

//==============================================================================
void SaveMenu::valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property)
{
    if (property != selectedId)
        return;

    const auto parent = row.getParent();
    const auto tag = row.getProperty (listDataId).toString();
    const bool selected = (bool) row.getProperty (selectedId, false);

    if (parent == collectionList.listTree)
    {
        // A single-choice list writes when a row becomes selected and ignores the row that loses
        // its tick, so the result does not depend on which of the two changes arrives first. "NO
        // TAG" is stored as the collection "User".
        if (selected)
            saveInputs.setProperty ("collection", tag == noTag ? juce::String ("User") : tag, nullptr);
    }
    else if (parent == categoryList.listTree)
    {
        if (selected)
            saveInputs.setProperty ("category", tag == noTag ? juce::String() : tag, nullptr);
    }
    else if (parent == typeList.listTree)
    {
        packTags (typeList, "types", tag == noTag);
    }
    else if (parent == timbreList.listTree)
    {
        packTags (timbreList, "timbres", tag == noTag);
    }
}

// Rewrites all ten numbered slots from the rows, so unticking a tag leaves no gap. With Bass and
// Pad ticked, types0 is Bass, types1 is Pad and types2 to types9 are empty. The slots follow the
// order of the rows in the list, not the order of clicking.
void SaveMenu::packTags (SaveMenu_List& list, const char* base, bool noTagChanged)
{
    juce::StringArray ticked;
    // A change of the "NO TAG" row empties the slots. When a first tag is ticked, the list updates
    // row 0 before the later rows, so the emptying comes first and the tag's own change then fills
    // the slots again.
    if (! noTagChanged)
        for (const auto& row : list.listTree)
            if ((bool) row.getProperty (selectedId, false) && ticked.size() < 10)
                ticked.add (row.getProperty (listDataId).toString());

    for (int j = 0; j < 10; ++j)
        saveInputs.setProperty (juce::String (base) + juce::String (j), ticked[j], nullptr);
}

void SaveMenu::textEditorTextChanged (juce::TextEditor& editor)
{
    for (auto& row : addRows)
        if (&row.box == &editor)
            row.addButton.setEnabled (editor.getText().isNotEmpty());
}

// Adds the typed text as a row of the list and ticks it. The row goes into the list's tree, not
// into the library, so the next fill from the library brings it back only if an entry there holds
// the tag.
void SaveMenu::addTag (AddNewComp& row, SaveMenu_List& list)
{
    const auto text = row.box.getText();

    if (text.containsChar (',') || text.trim().isEmpty())
    {
        alertManager.showAlertWithButtons ("WARNING", invalidTagMessage, {}, { "Close" });
    }
    else if (! list.findRow (text).isValid())
    {
        // A tag that already has a row skips this branch, so no duplicate appears and the text
        // stays in the box. The match is exact, so pad can be added beside Pad.
        list.listTree.appendChild (juce::ValueTree ("SaveMenuListItem", { { listDataId, text }, { selectedId, false } }), nullptr);
        list.sortItems();
        list.tickRow (list.listTree.indexOf (list.findRow (text)), ! list.limitToTen);
        row.box.setText ({}, true);
    }

    if (row.box.isShowing())
        row.box.grabKeyboardFocus();
}

//==============================================================================
void SaveMenu::patchSelected (juce::ValueTree& entry)
{
    if (! (bool) entry.getProperty (selectedId, false))
        return;

    // Ticking row 0 puts "NO TAG" in each list. With the flag off, ticks already in the type and
    // timbre lists stay, and the patch's own tags are added to them below.
    if (resetTagsOnSelection)
        for (auto* list : lists())
            list->tickRow (0, true);

    clearTextFields();

    if (entry.getProperty ("path").toString() == patchManager.getInitPatchFile().getFullPathName())
        return;

    const char* textProperties[] = { "name", "author", "notes", "macro_label1", "macro_label2", "macro_label3", "macro_label4" };
    for (int i = 0; i < 7; ++i)
        fields()[(size_t) i]->setText (entry.getProperty (textProperties[i]).toString(), true);

    for (const char* key : { "name", "path", "author", "collection", "category", "favourite" })
        saveInputs.setProperty (key, entry.getProperty (key), nullptr);

    // A missing or negative "alpha" removes the property instead of storing it, so the value of a
    // patch chosen before does not linger.
    if ((int) entry.getProperty ("alpha", -1) < 0)
        saveInputs.removeProperty ("alpha", nullptr);
    else
        saveInputs.setProperty ("alpha", entry.getProperty ("alpha"), nullptr);

    for (const char* base : { "types", "timbres" })
        for (int j = 0; j < 10; ++j)
        {
            const juce::Identifier key (juce::String (base) + juce::String (j));
            // Slots the entry lacks are copied too, so old values in the higher slots are
            // overwritten. This comes before the ticks below, whose change reports repack the
            // slots from the rows.
            saveInputs.setProperty (key, entry.getProperty (key), nullptr);
        }
    for (int i = 1; i <= 4; ++i)
        saveInputs.setProperty ("macro_label" + juce::String (i), entry.getProperty ("macro_label" + juce::String (i)), nullptr);

    for (const auto& [list, key] : { std::pair { &collectionList, "collection" }, std::pair { &categoryList, "category" } })
    {
        const auto value = entry.getProperty (key).toString();
        if (const auto row = list->findRow (value); value.isNotEmpty() && row.isValid())
            list->tickRow (list->listTree.indexOf (row), true);
    }

    for (const auto& [list, base] : { std::pair { &typeList, "types" }, std::pair { &timbreList, "timbres" } })
        for (int j = 0; j < 10; ++j)
        {
            const auto value = entry.getProperty (juce::String (base) + juce::String (j)).toString();
            // These ticks add up, hence false for deselecting the others. The list takes "NO TAG"
            // away by itself when the first tag is ticked.
            if (const auto row = list->findRow (value); value.isNotEmpty() && row.isValid())
                list->tickRow (list->listTree.indexOf (row), false);
        }
}

void SaveMenu::patchRemoved (juce::ValueTree&)
{
    refreshTagLists();
    clearTextFields();
}

//==============================================================================
void SaveMenu::showAutoFill (AutoFillComponent& component, TextBar& field, const juce::Identifier& property)
{
    component.values.clear();
    component.popup.menu.clear();

    const auto factory = patchManager.getFactoryPatchDirectory();
    if (library != nullptr)
    {
        for (const auto& entry : library->getLibrary())
        {
            const juce::File file (entry.getProperty ("path").toString());
            // Both conditions are needed to skip an entry: one inside the factory folder is still
            // offered when its collection is "User", and one outside that folder is offered
            // whatever its collection.
            if (entry.getProperty ("collection").toString() != "User" && file.isAChildOf (factory))
                continue;

            const auto value = entry.getProperty (property).toString();
            if (value.isNotEmpty() && ! component.values.contains (value))
                component.values.add (value);
        }
    }

    // Item numbers start at 1, because a JUCE popup reports 0 when it is dismissed. Item 3
    // therefore stands for values[2].
    for (int i = 0; i < component.values.size(); ++i)
        component.popup.menu.addItem (i + 1, component.values[i], true, false);
    component.popup.currentItem = 0;

    // The choice arrives later, when the menu may be gone. The raw pointers are used after the
    // check on self, which covers them as long as field and component are members of this menu.
    juce::Component::SafePointer<SaveMenu> self (this);
    auto* fieldPtr = &field;
    auto* componentPtr = &component;
    component.popup.showPopupMenu ([self, fieldPtr, componentPtr] (int id)
    {
        if (self == nullptr || id <= 0)
            return;
        const auto value = componentPtr->values[id - 1];
        if (value.isNotEmpty())
            fieldPtr->setText (value, true);
    });
}

void SaveMenu::chooseDirectory()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // Held in a member because the dialogue runs on after this method returns, and destroying the
    // chooser would end it.
    fileChooser = std::make_unique<juce::FileChooser> ("Select a directory to save your patch...",
                                                       desktop.isDirectory() ? desktop : juce::File(), juce::String(), true);

    // The framework's own dialogue offers "New Folder" only in its save mode, so there
    // the musician can make the folder to save into (choosing a folder replaces
    // nothing: no overwrite question). The desktop's dialogues have a button of their
    // own, and one of them would pick a file in save mode.
    using Browser = juce::FileBrowserComponent;
    const int flags = juce::FileChooser::isPlatformDialogAvailable()
                          ? Browser::openMode | Browser::canSelectDirectories | Browser::warnAboutOverwriting
                          : Browser::saveMode | Browser::canSelectDirectories;

    juce::Component::SafePointer<SaveMenu> self (this);
    fileChooser->launchAsync (flags,
                              [self] (const juce::FileChooser& chooser)
                              {
                                  if (self != nullptr)
                                      self->applyChosenDirectory (chooser.getResult());
                              });
}

void SaveMenu::applyChosenDirectory (const juce::File& result)
{
    // Cancelled, or anything but an existing folder: the save folder stays.
    if (result.getFileName().isEmpty() || ! result.isDirectory())
        return;

    saveDirectory = result;
    const auto path = result.getFullPathName();
    auto last = patchManager.getBrowserProperties()->getChildWithName ("LastDirectorySaved");
    if (last.isValid())
        last.setProperty ("state", path, nullptr);
    if (onDirectoryChosen)
        onDirectoryChosen (path);
}

// Lists the add rows as box and button pairs, then the seven fields, 15 entries in all.
// FocusOrder::step relies on the first eight places being these pairs, so a change to the rows has
// to be made in both.
std::unique_ptr<juce::ComponentTraverser> SaveMenu::createKeyboardFocusTraverser()
{
    std::vector<juce::Component*> order;
    for (auto& row : addRows)
    {
        order.push_back (&row.box);
        order.push_back (&row.addButton);
    }
    for (auto* field : fields())
        order.push_back (field);
    return std::make_unique<FocusOrder> (std::move (order));
}

//==============================================================================
void SaveMenu::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto base = getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    g.setColour (base);
    g.fillRect (juce::Rectangle<int> (-1, -1, getWidth() + 2, getHeight() + 2));

    g.setColour (juce::Colour ((juce::uint8) (int) (base.getRed() * 0.8f), (juce::uint8) (int) (base.getGreen() * 0.8f),
                               (juce::uint8) (int) (base.getBlue() * 0.8f), base.getAlpha()));
    // The strip under the lists starts at 0.89 of the height and spans the four columns, 0.74 of
    // the width. The next one begins there, as 0.2 times 3.7 is 0.74, and fills the remaining 0.26
    // over the full height.
    g.fillRect (juce::Rectangle<float> (0.0f, 0.1f * H * 8.9f, 0.74f * W, 0.1f * H * 1.1f));
    g.fillRect (juce::Rectangle<float> (0.2f * 3.7f * W, 0.0f, 0.26f * W, H));
}

// Four columns of 0.185 of the width take 0.74, and the metadata panel takes 0.26 at the right
// edge. At 1000 by 600 that is 185 pixels a column and a panel of 260 starting at x 740. Sizes are
// cut to whole pixels and clamped, so a tiny window gives zero sizes rather than negative ones.
void SaveMenu::resized()
{
    const int W = getWidth(), H = getHeight();
    const float w = (float) W, hf = (float) H;
    const int d = (int) (0.185f * w), e = (int) (0.1f * hf), m = (int) (0.05f * (0.1f * hf));
    const int c = juce::jmin (W, (int) (0.26f * w)), half = juce::jmin (c, (int) (0.26f * w * 0.5f));
    const int headerH = juce::jmin (H, e);
    const int g = juce::jmin (H - headerH, e);
    const int inset = (int) (0.02f * hf);

    int x = 0;
    const std::pair<ListHeader*, SaveMenu_List*> columns[] = {
        { &collectionHeader, &collectionList }, { &categoryHeader, &categoryList },
        { &typeHeader, &typeList }, { &timbreHeader, &timbreList } };
    for (int i = 0; i < 4; ++i)
    {
        const int cw = juce::jmax (0, juce::jmin (W - x, d));
        columns[i].first->setBounds (x, 0, cw, headerH);
        columns[i].second->setBounds (x, headerH, cw, juce::jmax (0, H - headerH - g));

        auto& row = addRows[(size_t) i];
        const juce::Rectangle<int> box (x + m, (int) ((float) (H - g) - 0.004278075f * hf) + m, juce::jmax (0, cw - 2 * m),
                                        juce::jmax (0, g - 2 * m));
        row.box.setBounds (box);
        // The button lies over the right fifth of the box, and the same width is reserved in the
        // box. A box 179 wide gives 35.
        const int o = juce::jmin (box.getWidth(), (int) (0.2f * (float) box.getWidth()));
        row.addButton.setBounds (box.getRight() - o, box.getY() + inset, juce::jmin (o, (int) (0.04f * w)),
                                 juce::jmax (0, box.getHeight() - 2 * inset));
        row.box.setRightReserve (o);
        x += cw;
    }

    const int rx = W - c;
    int y = 0;
    auto rowHeight = [&] (int nominal) { return juce::jmax (0, juce::jmin (H - y, nominal)); };

    metadataHeader.setBounds (rx, 0, c, headerH);
    y += headerH;

    auto pairRow = [&] (ListHeader& left, ListHeader& right, TextBar& leftField, TextBar& rightField)
    {
        const int hh = rowHeight (e);
        left.setBounds (rx, y, half, hh);
        right.setBounds (rx + half, y, c - half, hh);
        y += hh;
        const int fh = rowHeight (e);
        leftField.setBounds (rx + m, y + m, juce::jmax (0, half - 2 * m), juce::jmax (0, fh - 2 * m));
        rightField.setBounds (rx + half + m, y + m, juce::jmax (0, c - half - 2 * m), juce::jmax (0, fh - 2 * m));
        y += fh;
    };

    pairRow (nameHeader, authorHeader, nameField, authorField);
    const int nh = rowHeight (e);
    notesHeader.setBounds (rx, y, c, nh);
    y += nh;
    // The notes are two rows high. With the top header, three pairs of header and field rows and
    // the notes header, the panel adds up to ten tenths of the height: at 600, y ends at 600.
    const int notesH = rowHeight ((int) (0.2f * hf));
    notesField.setBounds (rx + m, y + m, juce::jmax (0, c - 2 * m), juce::jmax (0, notesH - 2 * m));
    y += notesH;
    pairRow (macro1Header, macro2Header, macro1Field, macro2Field);
    pairRow (macro3Header, macro4Header, macro3Field, macro4Field);

    ListHeader* autoFillHeaders[] = { &authorHeader, &macro1Header, &macro2Header, &macro3Header, &macro4Header };
    for (int i = 0; i < 5; ++i)
    {
        const auto r = autoFillHeaders[i]->getBounds();
        // The button takes the right quarter of its header. Its width is what remains after the
        // truncated offset, so it ends on the header's edge: a header 130 wide gives an offset of
        // 97 and a width of 33.
        autoFills[(size_t) i].button.setBounds (r.getX() + (int) (0.75f * (float) r.getWidth()), r.getY() + m,
                                                r.getWidth() - (int) (0.75f * (float) r.getWidth()),
                                                juce::jmax (0, r.getHeight() - (int) (0.75f * (float) r.getHeight()) - 2 * m));
    }

    border.setBounds (timbreList.getBounds());

    // The collection header is divided into thirds, the folder button in the first and the refresh
    // button in the last, with the middle left for the title. At a width of 1000, t is 61 and s12
    // is 15, so the buttons start at 15 and 137.
    const int s12 = (int) (0.185f * w / 12.0f), t = juce::jmin (W, (int) (0.185f * w / 3.0f));
    const int by = (int) (0.03f * hf), bh = juce::jmax (0, headerH - 2 * by);
    directoryButton.setBounds (s12, by, juce::jmax (0, t - 2 * s12), bh);
    refreshButton.setBounds (2 * t + s12, by, juce::jmax (0, t - 2 * s12), bh);
}
}
