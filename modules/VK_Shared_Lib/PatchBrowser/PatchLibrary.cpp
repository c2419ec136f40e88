/*
 * Runs the browser panel that narrows patches down by four tag columns, a search text and a sort
 * mode, with an optional program change column. The and/or buttons, search text and sort choices
 * go to the LibraryFilter, which calls back through the functions set in the constructor to fill
 * columns, select rows and re-sort the patches. A scan, conversion, reload or removal ends in
 * refillLists, which empties the lists before the filter builds them anew. Long jobs and questions
 * go through the alert manager, and callbacks that return to this component hold a SafePointer,
 * since it may be gone by then.
 */
#include "PatchLibrary.h"

#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

namespace varnek::lyx
{
namespace
{
    // These strings are the keys under which the state is stored, so changing one leaves values
    // saved under the old key unread.
    const juce::Identifier searchBarTextId ("searchBarText"), showProgChangeId ("showProgChange"),
        andOrStatesType ("AndOrStates"), typeAndKey ("typeAndFilterState"), timbreAndKey ("timbreAndFilterState");

    // Black icons on transparent canvases; the icon button recolours them.
    constexpr const char sortSvg[] =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 37" width="50" height="37">)"
        R"(<rect x="2" y="6" width="28" height="5" rx="2" fill="#000000"/>)"
        R"(<rect x="2" y="16" width="20" height="5" rx="2" fill="#000000"/>)"
        R"(<rect x="2" y="26" width="12" height="5" rx="2" fill="#000000"/>)"
        R"(<path d="M40 4 L40 30 M32 23 L40 32 L48 23" stroke="#000000" stroke-width="4" stroke-linecap="round" )"
        R"(stroke-linejoin="round" fill="none"/></svg>)";
    // An array and not a pointer, so that the constructor can pass sizeof minus one: the length of
    // the text without its terminating null.
    constexpr const char refreshSvg[] =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 51 37" width="51" height="37">)"
        R"(<path d="M12 18 A13.5 13.5 0 0 1 36 10" stroke="#000000" stroke-width="4" stroke-linecap="round" fill="none"/>)"
        R"(<path d="M39 19 A13.5 13.5 0 0 1 15 27" stroke="#000000" stroke-width="4" stroke-linecap="round" fill="none"/>)"
        R"(<path d="M31 4 L39 10 L30 14 Z" fill="#000000" stroke="#000000" stroke-width="2" stroke-linejoin="round"/>)"
        R"(<path d="M20 33 L12 27 L21 23 Z" fill="#000000" stroke="#000000" stroke-width="2" stroke-linejoin="round"/></svg>)";
    constexpr const char folderSvg[] =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 37" width="50" height="37">)"
        R"(<path d="M5 8 L5 31 L45 31 L45 12 L24 12 L20 7 L6 7 Z" stroke="#000000" stroke-width="3.5" )"
        R"(stroke-linejoin="round" fill="none"/><path d="M5 15 L45 15" stroke="#000000" stroke-width="3"/></svg>)";
    constexpr const char binSvg[] =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 42 49" width="42" height="49">)"
        R"(<path d="M6 11 L36 11 M16 11 L16 6 L26 6 L26 11" stroke="#000000" stroke-width="3.5" stroke-linecap="round" )"
        R"(stroke-linejoin="round" fill="none"/>)"
        R"(<path d="M9 15 L11 44 L31 44 L33 15 Z" stroke="#000000" stroke-width="3.5" stroke-linejoin="round" fill="none"/>)"
        R"(<path d="M17 20 L17 39 M25 20 L25 39" stroke="#000000" stroke-width="3" stroke-linecap="round"/></svg>)";

    constexpr const char plusSvg[] =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 50" width="50" height="50">)"
        R"(<path d="M25 9 L25 41 M9 25 L41 25" stroke="#000000" stroke-width="6" stroke-linecap="round"/></svg>)";

    // Takes the pointer by reference, so a tree created here also lands in the caller's own shared
    // pointer and both sides work on the same properties.
    std::shared_ptr<juce::ValueTree>& ensureTree (std::shared_ptr<juce::ValueTree>& tree)
    {
        if (tree == nullptr)
            tree = std::make_shared<juce::ValueTree> ("GUIProperties");
        return tree;
    }

    // Hands out a fixed width from left to right. Once the width is used up, further slots come
    // out zero pixels wide at the right end, so nothing placed through it can run past the edge.
    struct Slots
    {
        explicit Slots (int free) : freeWidth (juce::jmax (free, 0)) {}

        // Takes up to `nominal` pixels of what is left; returns the slot's x and width.
        std::pair<int, int> take (int nominal)
        {
            // With 10 pixels left and 30 asked for, the slot is 10 wide and the next one 0. A
            // negative request also gives 0, so `used` never moves backwards.
            const int w = juce::jmax (0, juce::jmin (freeWidth, nominal));
            const int x = used;
            used += w;
            freeWidth -= w;
            return { x, w };
        }

        int freeWidth, used = 0;
    };
}

// Plain pointers to the texts above: sizeof on one of these gives the size of a pointer, not the
// length of the icon, so code using them must measure the string itself.
const char* const BrowserIcons::sort = sortSvg;
const char* const BrowserIcons::refresh = refreshSvg;
const char* const BrowserIcons::folder = folderSvg;
const char* const BrowserIcons::bin = binSvg;
const char* const BrowserIcons::plus = plusSvg;

//==============================================================================
PatchLibrary::PatchLibrary (PatchManager& manager, std::shared_ptr<juce::ValueTree>& gui, gui::AlertManager& alerts)
    : patchManager (manager),
      alertManager (alerts),
      metadataLibrary (*manager.library),
      guiProperties (ensureTree (gui)),
      propertiesTree (manager.getBrowserProperties()),
      collectionList ("Col_VT", guiProperties, "colLBState", &manager, &metadataLibrary, &alerts),
      categoryList ("Cat_VT", guiProperties, "catLBState", &manager, &metadataLibrary, &alerts),
      typeList ("Type_VT", guiProperties, "typLBState", &manager, &metadataLibrary, &alerts),
      timbreList ("Timbre_VT", guiProperties, "timLBState", &manager, &metadataLibrary, &alerts),
      patchList ("Patch_VT", guiProperties, "patchLBState", &manager, &metadataLibrary, &alerts),
      programChangeList (&alerts, &manager),
      sortButton (sortSvg, sizeof (sortSvg) - 1, "Sort Patches"),
      refreshButton (refreshSvg, sizeof (refreshSvg) - 1, "Refresh Patches"),
      openCollectionMenuButton (folderSvg, sizeof (folderSvg) - 1, "Open Collection Menu"),
      clearAllSlotsButton (binSvg, sizeof (binSvg) - 1, "Clear All Slots")
{
    // A juce::ValueTree is a handle to shared data, so the list trees passed here are the same
    // rows that the list components hold, not copies of them.
    filter = std::make_unique<LibraryFilter> (metadataLibrary.getLibrary(), propertiesTree,
                                              std::array<juce::ValueTree, 4> { collectionList.listTree, categoryList.listTree,
                                                                               typeList.listTree, timbreList.listTree },
                                              patchList.listTree);
    // The callbacks below capture this component, so the filter must not call them once the
    // component is being torn down; the destructor drops the filter for that reason.
    filter->setItems = [this] (int column, const juce::StringArray& texts) { getTagList (column).setItems (texts); };
    filter->addCollection = [this] (const juce::String& text) { collectionList.addItem (text); };
    filter->selectRows = [this] (int column, const juce::Array<int>& rows)
    {
        auto& list = getTagList (column);
        // Ranges are half open, so row r goes in as r to r + 1; rows 2, 3 and 7 become the ranges
        // 2 to 4 and 7 to 8. An empty array clears the selection.
        juce::SparseSet<int> set;
        for (auto r : rows)
            set.addRange ({ r, r + 1 });
        if (set.isEmpty())
            list.deselectAllRows();
        else
            list.setSelectedRows (set);
    };
    filter->onPatchRowsChanged = [this] { patchRowsChanged(); };
    filter->onFavouriteChanged = [this] (bool f, juce::ValueTree& row) { if (onFavouriteChanged) onFavouriteChanged (f, row); };
    filter->onAlphaChanged = [this] (int a, juce::ValueTree& row) { if (onAlphaChanged) onAlphaChanged (a, row); };
    filter->onSearchOptionApplied = [this] (int id) { patchHeader.searchBar.optionsPopup.currentItem = id; };
    filter->onSortModeApplied = [this] (int id) { sortPopup.currentItem = id; };

    // Paired with removeListener in the destructor; without that the library would keep a pointer
    // to a deleted component.
    metadataLibrary.addListener (this);

    addAndMakeVisible (collectionHeader);
    collectionList.columnPosition = -1;
    for (auto* list : { &collectionList, &categoryList, &typeList, &timbreList })
    {
        list->setMultipleSelectionEnabled (true);
        if (list != &collectionList)
            addAndMakeVisible (list == &categoryList ? categoryHeader : list == &typeList ? typeHeader : timbreHeader);
        addAndMakeVisible (*list);
    }

    patchHeader.searchEnabled = true;
    addAndMakeVisible (patchHeader);
    patchHeader.searchBar.addListener (this);
    patchHeader.searchBar.onSearchOption = [this] (int id) { filter->setSearchOption (id); };
    patchHeader.searchBar.optionsPopup.currentItem = filter->getSearchOption();
    patchList.columnPosition = 1;
    addAndMakeVisible (patchList);

    // Added without being shown. Whether these two and the clear button appear is decided by
    // setProgramChangeVisible near the end of the constructor, from the flag read here.
    addChildComponent (programChangeHeader);
    addChildComponent (programChangeList);
    showProgramChange = (bool) guiProperties->getProperty (showProgChangeId, false);

    addAndMakeVisible (sortButton);
    initSortTypesPopup();
    sortButton.onClick = [this] { sortPopup.showPopupMenu ([] (int) {}); };

    addAndMakeVisible (openCollectionMenuButton);
    openCollectionMenuButton.onClick = [this] { if (onShowDirectoryMenu) onShowDirectoryMenu(); };
    addAndMakeVisible (refreshButton);
    refreshButton.onClick = [this] { refreshFromPatchFiles(); };
    addChildComponent (clearAllSlotsButton);
    clearAllSlotsButton.onClick = [this] { askToClearAllSlots(); };

    // The child is created when there is none yet. A property that has not been stored does not
    // equal "and", so its button starts untoggled.
    auto andOr = propertiesTree->getOrCreateChildWithName (andOrStatesType, nullptr);
    juce::ValueTree none;
    for (auto [button, flag, key, column] : { std::tuple { &typeAndOrButton, &typeAndMode, typeAndKey, (int) LibraryFilter::types },
                                              std::tuple { &timbreAndOrButton, &timbreAndMode, timbreAndKey, (int) LibraryFilter::timbres } })
    {
        addAndMakeVisible (*button);
        button->setClickingTogglesState (true);
        // The state is set without a notification and before onClick is assigned, so restoring it
        // does not count as a click and toggleFilterMode does not run.
        button->setToggleState (andOr.getProperty (key).toString() == "and", juce::dontSendNotification);
        updateAndOrButton (*button, *flag, {}, none);
        // The column is copied into the lambda under a new name: the loop variable is gone by the
        // time of a click, and a structured binding cannot be captured directly before C++20.
        button->onClick = [this, c = column] { toggleFilterMode (c); };
    }

    // The titles keep clear of the controls laid over their headers.
    collectionHeader.iconsOver = { &openCollectionMenuButton, &refreshButton };
    typeHeader.iconsOver = { &typeAndOrButton };
    timbreHeader.iconsOver = { &timbreAndOrButton };
    patchHeader.iconsOver = { &sortButton };
    programChangeHeader.iconsOver = { &clearAllSlotsButton };

    // The border is added last and so lies on top of the timbre list; letting clicks through keeps
    // that list usable.
    whiteBorder.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (whiteBorder);

    // The stored search applies before the lists fill, so the first fill shows it.
    const auto storedSearch = guiProperties->getProperty (searchBarTextId).toString();
    // No notification is sent, so textEditorTextChanged does not run; the filter is given the text
    // directly on the next line instead.
    patchHeader.searchBar.setText (storedSearch, juce::dontSendNotification);
    filter->setSearchText (storedSearch);

    // Sets columnCount and lays the panel out. The lists are filled after this, once the filter,
    // its callbacks and the search text are all in place.
    setProgramChangeVisible (showProgramChange);
    restoreListStates();
}

PatchLibrary::~PatchLibrary()
{
    metadataLibrary.removeListener (this);
    patchHeader.searchBar.removeListener (this);
    // Dropped here in the body, while the lists, header and popup that its callbacks reach still
    // exist.
    filter.reset();
}

// Maps a filter column to its list. Any value other than the first three ends up at the timbre
// list, so a new column needs its own case.
PatchLibrary_List& PatchLibrary::getTagList (int column)
{
    switch (column)
    {
        case LibraryFilter::collections: return collectionList;
        case LibraryFilter::categories:  return categoryList;
        case LibraryFilter::types:       return typeList;
        default:                         return timbreList;
    }
}

//==============================================================================
void PatchLibrary::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (juce::Rectangle<int> (-1, -1, getWidth() + 2, getHeight() + 2));
}

void PatchLibrary::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight(), n = columnCount;
    // The shares add up to the full width in both modes. With five columns, four tag columns of
    // 0.185 W and a patch column of 0.26 W make W; with six, 4 x 0.1517 W + 0.2267 W + 0.1667 W
    // does too. Changing 0.015 means changing 0.06, which is four times as much.
    const float c = (1.0f / n - 0.015f) * W, p = (1.0f / n + 0.06f) * W, q = W * (1.0f / n);
    const int colW = (int) c, patchW = (int) p, pcW = (int) q;
    const int headerH = juce::jmin (getHeight(), (int) (0.1f * H));
    const int listH = getHeight() - headerH;

    // Truncating to whole pixels can leave a few unused at the right end; the slots keep the
    // columns from ever going past it.
    Slots columns (getWidth());
    auto place = [&] (juce::Component& header, juce::Component& list, int nominal)
    {
        const auto [x, w] = columns.take (nominal);
        header.setBounds (x, 0, w, headerH);
        list.setBounds (x, headerH, w, listH);
    };
    // The order of these calls is the order of the columns from left to right.
    place (collectionHeader, collectionList, colW);
    place (categoryHeader, categoryList, colW);
    place (typeHeader, typeList, colW);
    place (timbreHeader, timbreList, colW);
    place (patchHeader, patchList, patchW);
    if (showProgramChange)
        place (programChangeHeader, programChangeList, pcW);

    whiteBorder.setBounds (timbreList.getBounds());

    // Selections restored before the lists had a height scrolled them against an
    // empty view; with their first real size they show their selection from the top.
    if (! listsLaidOut && listH > 0)
    {
        // Done once only, so later resizes leave the user's scroll position alone.
        listsLaidOut = true;
        for (auto* list : { &collectionList, &categoryList, &typeList, &timbreList })
            list->showFirstSelectedRow();
    }

    // A button slot is a third of a tag column and its margin a quarter of that slot. With c at
    // 180, the slot is 60, the margin 15 on each side and the button 30 wide.
    const int t = (int) (c / 3.0f), m = (int) (c / 12.0f);
    // r is negative, so y = -r moves the controls down and headerH + 2 * r shrinks them by the
    // same amount at top and bottom. At a height of 600 the header is 60, y is 18 and h is 24.
    const int r = (int) (-0.03f * H);
    const int y = -r, h = juce::jmax (0, headerH + 2 * r);
    const int twoThirds = (int) (2.0f * (c / 3.0f));

    // A second walk over the same width, this time for the controls in the headers. Slots taken
    // without using the result are gaps, and their order must follow the columns above or the
    // buttons end up over the wrong headers.
    Slots slots (getWidth());
    auto inset = [&] (juce::Component& control, std::pair<int, int> slot, int e)
    {
        control.setBounds (slot.first + e, y, juce::jmax (0, slot.second - 2 * e), h);
    };

    inset (openCollectionMenuButton, slots.take (t), m);
    slots.take (t);
    inset (refreshButton, slots.take (t), m);
    slots.take (colW);
    slots.take (twoThirds);
    inset (typeAndOrButton, slots.take (t), m);
    slots.take (twoThirds);
    inset (timbreAndOrButton, slots.take (t), m);
    slots.take ((int) (4.0f * (p / 5.0f)));
    inset (sortButton, slots.take ((int) (p / 5.0f)), (int) (p / 20.0f));

    if (showProgramChange)
    {
        // Read before take() reduces it, since the button is pushed to the right end of all that
        // was left. With x at 830, 170 free and w at 45, it starts at 955 and ends at 1000.
        const int free = slots.freeWidth;
        const auto [x, w] = slots.take ((int) (p / 5.0f));
        clearAllSlotsButton.setBounds (x + free - w, y, w, h);
    }
}

//==============================================================================
void PatchLibrary::initSortTypesPopup()
{
    sortPopup.owner = this;
    sortPopup.menu.clear();
    const char* names[] = { "A - Z", "Z - A", "Favourites", "Alpha Patches" };
    // Sort ids count from 1 in the order of the names, so "Z - A" is 2. The same numbers come back
    // from getSortMode and are used by sortPatches, so reordering the names changes what each one
    // does.
    for (int i = 0; i < 4; ++i)
        sortPopup.menu.addItem (names[i], [this, id = i + 1] { filter->setSortState (id); });
    numberPopupItems (sortPopup.menu);
    sortPopup.currentItem = filter->getSortMode();
}

void PatchLibrary::textEditorTextChanged (juce::TextEditor& editor)
{
    const auto text = editor.getText();
    filter->setSearchText (text);
    // Stored on every change, so the constructor can put the text back the next time the browser
    // is built.
    guiProperties->setProperty (searchBarTextId, text, nullptr);
}

// The button has already flipped its own state when onClick calls this. updateAndOrButton must
// come before setAndMode, because the flag is passed to it by reference and then handed to the
// filter.
void PatchLibrary::toggleFilterMode (int column)
{
    auto& button = column == LibraryFilter::types ? typeAndOrButton : timbreAndOrButton;
    auto& flag = column == LibraryFilter::types ? typeAndMode : timbreAndMode;
    juce::ValueTree none;
    updateAndOrButton (button, flag, {}, none);
    filter->setAndMode (column, flag);
}

void PatchLibrary::patchRowsChanged()
{
    // Sorted before the refresh, so the list shows the rows in their final order.
    patchList.sortPatches (filter->getSortMode());
    patchList.refreshList();
}

//==============================================================================
void PatchLibrary::refillLists()
{
    // All five trees are emptied before the filter gets the library, so no row of the old contents
    // survives into the new ones. The cast is needed because the loop's list must hold pointers of
    // one type.
    for (auto* list : { &collectionList, &categoryList, &typeList, &timbreList, static_cast<PatchLibrary_List*> (&patchList) })
    {
        list->listTree.removeAllChildren (nullptr);
        list->refreshList();
    }

    // Fetched again on each refill, as callers may have loaded or rescanned the library just
    // before.
    filter->setLibrary (metadataLibrary.getLibrary());
    filter->refillLists();
}

// Selects the rows stored under the key. With `replace` each row pushes out the one before it, so
// stored rows 2 and 5 leave only 5 selected; without it both stay selected.
void PatchLibrary::restoreListSelection (PatchLibrary_List& list, const juce::Identifier& key, bool replace)
{
    list.deselectAllRows();

    if (const auto* rows = guiProperties->getProperty (key).getArray())
    {
        for (const auto& v : *rows)
        {
            const int k = (int) v;
            // The list may be shorter than when the rows were stored: with 6 rows, a stored 6 or
            // higher is skipped.
            if (! juce::isPositiveAndBelow (k, list.getNumRows()))
                continue;
            list.selectRow (k, false, replace);
            list.scrollToEnsureRowIsOnscreen (k);
        }
    }

    // Nothing (usable) stored: the column shows everything.
    if (list.getNumSelectedRows() == 0 && list.getNumRows() > 0)
        list.selectRow (0);
}

void PatchLibrary::restoreListStates()
{
    refillLists();

    PatchLibrary_List* lists[] = { &collectionList, &categoryList, &typeList, &timbreList };
    bool previous[4];
    for (int i = 0; i < 4; ++i)
    {
        // The flag is raised on all four lists before any selection changes, and the old values
        // are kept so that a call made while it was already up does not lower it too early.
        previous[i] = lists[i]->restoringSelection;
        lists[i]->restoringSelection = true;
    }

    // Collections and categories pass true and so come back with one selected row at most; types
    // and timbres can get several back.
    restoreListSelection (collectionList, "colLBState", true);
    restoreListSelection (categoryList, "catLBState", true);
    restoreListSelection (typeList, "typLBState", false);
    restoreListSelection (timbreList, "timLBState", false);

    for (int i = 0; i < 4; ++i)
        lists[i]->restoringSelection = previous[i];
}

// Adds the rows in the snapshot to whatever is selected now, without clearing it first. Rows are
// remembered by index, so one past the end of a list that has become shorter is skipped.
void PatchLibrary::updateListboxesAfterSave (juce::ValueTree snapshot)
{
    const std::pair<PatchLibrary_List*, const char*> lists[] = { { &collectionList, "colLBState" }, { &categoryList, "catLBState" },
                                                                 { &typeList, "typLBState" }, { &timbreList, "timLBState" } };
    for (const auto& [list, key] : lists)
        if (const auto* rows = snapshot.getProperty (key).getArray())
            for (const auto& v : *rows)
                if (juce::isPositiveAndBelow ((int) v, list->getNumRows()))
                {
                    list->selectRow ((int) v, false, false);
                    list->scrollToEnsureRowIsOnscreen ((int) v);
                }
}

void PatchLibrary::reloadLibrary()
{
    // While the library lives in memory only its file is not newer than it.
    if (! metadataLibrary.areWritesHeld())
        metadataLibrary.loadLibrary();
    refillLists();
    // Selecting row 0 replaces the other collection selections.
    collectionList.selectRow (0);
}

void PatchLibrary::patchRemoved (juce::ValueTree&)
{
    // A deep copy, because assigning a ValueTree only shares it: what is written to guiProperties
    // during the refill and the selection below would otherwise change the snapshot too.
    const auto snapshot = guiProperties->createCopy();

    auto* viewport = patchList.getViewport();
    // How far the list can scroll. It is zero or negative when all rows fit, and the ratio then
    // stays 0, which also avoids dividing by zero.
    const int range = viewport->getViewedComponent() != nullptr
                          ? viewport->getViewedComponent()->getHeight() - viewport->getViewHeight() : 0;
    const double ratio = range > 0 ? (double) viewport->getViewPositionY() / (double) range : 0.0;

    // Reading the file back also drops entries whose files are gone; but while the
    // library lives in memory only, or when the file could not be written, the file
    // is older than the library and reading it would lose patches.
    if (metadataLibrary.saveLibrary() && ! metadataLibrary.areWritesHeld())
        metadataLibrary.loadLibrary();
    refillLists();
    collectionList.selectRow (0);
    // Must follow the refill, since the rows have to exist before they can be selected again.
    updateListboxesAfterSave (snapshot);

    // Measured again because the row count may have changed. If the view stood at 300 of 1200, the
    // ratio is 0.25, and a new range of 1180 puts it at 295.
    const int newRange = viewport->getViewedComponent() != nullptr
                             ? viewport->getViewedComponent()->getHeight() - viewport->getViewHeight() : 0;
    viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (0, juce::roundToInt (ratio * newRange)));
}

void PatchLibrary::refreshFromPatchFiles()
{
    // The job captures the manager and not this component, so closing the browser during a scan
    // does not leave it with a dangling pointer. The manager itself must outlive the job.
    auto* manager = &patchManager;
    juce::Component::SafePointer<PatchLibrary> self (this);

    alertManager.showAlertWithThread ("REFRESHING...",
        [manager] (gui::AlertThreadJob* job) { manager->rescanLibrary (job); },
        [self]
        {
            if (self == nullptr)
                return;
            self->refreshAfterScan();
            // Legacy files are asked about first. The dialogue for invalid files opens here only
            // when there are none; otherwise it follows once a conversion has finished.
            if (! self->launchLegacyPatchesDialogue())
                self->launchInvalidPatchesDialogue();
        });
}

// Shared ending of the rescan and the conversion: new rows first, then the first collection, and
// only then the owner's callback, which therefore finds the lists filled.
void PatchLibrary::refreshAfterScan()
{
    refillLists();
    collectionList.selectRow (0);
    if (onLibraryRefreshed)
        onLibraryRefreshed();
}

// Returns whether the question was put, not how it was answered; the answer arrives later in the
// callback.
bool PatchLibrary::launchLegacyPatchesDialogue()
{
    const int count = metadataLibrary.legacyFiles.size();
    if (count == 0)
        return false;

    juce::Component::SafePointer<PatchLibrary> self (this);
    alertManager.showAlertWithButtons ("WARNING",
        juce::String (count) + " legacy patches/banks detected.\n Would you like to convert them to be compatible with "
                               "this instrument?\n(These will be saved into your default save location).",
        [self] (gui::AlertWithButtons*, juce::TextButton* button)
        {
            // The button is recognised by its text, so this must match the label in the list below
            // exactly. A null button counts as no.
            if (self != nullptr && button != nullptr && button->getButtonText() == "Yes")
                self->launchScanLegacyPatchesTask();
        },
        { "Yes", "No" });
    return true;
}

void PatchLibrary::launchScanLegacyPatchesTask()
{
    // The folder is chosen in three steps: the callback's answer, then the last stored save folder
    // if the callback gave none, and finally the user patch directory if the result is not an
    // existing folder.
    auto folder = getSaveDirectory ? getSaveDirectory() : juce::File();
    if (folder == juce::File())
        folder = fileFromStoredPath (patchManager.getBrowserProperties()->getChildWithName ("LastDirectorySaved")
                                         .getProperty ("state").toString());
    if (! folder.isDirectory())
        folder = patchManager.getUserPatchDirectory();

    auto* manager = &patchManager;
    const auto path = folder.getFullPathName();
    juce::Component::SafePointer<PatchLibrary> self (this);

    alertManager.showAlertWithThread ("CONVERTING...",
        [manager, path] (gui::AlertThreadJob* job) { manager->convertLegacyPatches (job, path); },
        [self]
        {
            if (self == nullptr)
                return;
            self->refreshAfterScan();
            self->launchInvalidPatchesDialogue();
        });
}

juce::String PatchLibrary::listDisplayNames (const juce::Array<juce::File>& files)
{
    juce::String text;
    for (int i = 0; i < files.size(); ++i)
    {
        // Names at most 11 files: with 12 or more the text ends in "..." after the eleventh, while
        // exactly 11 are listed without it.
        if (i == 11)
            return text + "...";

        const auto name = files[i].getFileNameWithoutExtension();
        // Falls back to the full file name when nothing is left without the extension, so no entry
        // comes out blank.
        text << (name.isNotEmpty() ? name : files[i].getFileName()) << ", ";
    }
    return text;
}

// Duplicates and invalid files are independent, so both dialogues can be put up by one call.
// Returns true if at least one was.
bool PatchLibrary::launchInvalidPatchesDialogue()
{
    const auto& duplicates = metadataLibrary.duplicateFiles;
    const auto& invalid = metadataLibrary.invalidFiles;

    if (! duplicates.isEmpty())
        alertManager.showAlertWithButtons ("WARNING",
            juce::String (duplicates.size()) + " patch(es) with identical Name and Collection detected.\nOnly one version "
                "of these patches will be available. Consider renaming the patches or saving them into unique "
                "collections.\n\n" + listDisplayNames (duplicates),
            [] (gui::AlertWithButtons*, juce::TextButton*) {}, { "Close" });

    if (! invalid.isEmpty())
    {
        juce::Component::SafePointer<PatchLibrary> self (this);
        alertManager.showAlertWithButtons ("WARNING",
            juce::String (invalid.size()) + " invalid patch(es) detected.\nWould you like to move these files to "
                "trash?\n\n" + listDisplayNames (invalid),
            [self] (gui::AlertWithButtons*, juce::TextButton* button)
            {
                // Files are moved only after an explicit "Yes", which must match the label below.
                if (self != nullptr && button != nullptr && button->getButtonText() == "Yes")
                    self->moveInvalidFilesToTrash();
            },
            { "Yes", "No" });
    }

    return ! duplicates.isEmpty() || ! invalid.isEmpty();
}

void PatchLibrary::moveInvalidFilesToTrash()
{
    // Each file is checked: one that could not be moved is named, not passed over.
    const auto stayed = metadataLibrary.moveInvalidFilesToTrash();
    if (stayed.isEmpty())
        return;

    // Full paths, and without the cut-off used in listDisplayNames, so the user can find every
    // file that stayed.
    juce::StringArray paths;
    for (const auto& file : stayed)
        paths.add (file.getFullPathName());

    alertManager.showAlertWithButtons ("ERROR",
        juce::String (stayed.size()) + " file(s) could not be moved to the trash and are still in place:\n\n"
            + paths.joinIntoString ("\n"),
        [] (gui::AlertWithButtons*, juce::TextButton*) {}, { "Close" });
}

void PatchLibrary::setProgramChangeVisible (bool show)
{
    showProgramChange = show;
    programChangeHeader.setVisible (show);
    programChangeList.setVisible (show);
    clearAllSlotsButton.setVisible (show);
    patchList.setProgramChangeMode (show);
    guiProperties->setProperty (showProgChangeId, show, nullptr);
    // Must be set before resized(), which derives all widths from it. The layout is called
    // directly because the component's own size does not change here.
    columnCount = show ? 6.0f : 5.0f;
    resized();
}

void PatchLibrary::askToClearAllSlots()
{
    juce::Component::SafePointer<PatchLibrary> self (this);
    alertManager.showAlertWithButtons ("WARNING", "Clear all Program Change assignments?\nThis action cannot be undone.",
        [self] (gui::AlertWithButtons*, juce::TextButton* button)
        {
            // Compared with the label below, so renaming that button without changing this would
            // stop the slots from being cleared.
            if (self != nullptr && button != nullptr && button->getButtonText() == "Clear")
                self->programChangeList.clearAllSlots();
        },
        { "Clear", "Cancel" });
}

void PatchLibrary::updateAllLists()
{
    // Refreshes the rows as they stand; unlike refillLists it neither empties the trees nor
    // involves the filter.
    for (auto* list : { &collectionList, &categoryList, &typeList, &timbreList, static_cast<PatchLibrary_List*> (&patchList) })
        list->refreshList();
}

void PatchLibrary::selectFirstTagRows()
{
    // Only the four tag lists are reset; the patch list keeps its own selection as far as this
    // loop goes. selectRow drops the other selected rows by default, so just row 0 stays in each.
    for (auto* list : { &collectionList, &categoryList, &typeList, &timbreList })
        list->selectRow (0);
}
}
