/*
 * Assembles the patch browser from panel types given as template arguments and connects them with
 * one another and with the patch manager. Buttons and list callbacks call the browser's virtual
 * methods, which pass the work to a hook in flows if one is set and otherwise do something plain.
 * The constructor wires the panels, announces the loaded patch, applies the look-and-feel and
 * connects the flows last. Which panel is open is kept in the manager's GUI properties, so panel
 * visibility, stored flag and bottom bar mode have to change together.
 */
#pragma once

#include "BottomBar.h"
#include "BrowserFlows.h"
#include "DirectoryMenu.h"
#include "MacroSection.h"
#include "MetadataDisplay.h"
#include "PatchLibrary.h"
#include "SaveMenu.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace varnek::lyx
{
    // The browser's in-memory state with every default: which panel covers the
    // library, the search text, the lists' selected rows, audition, and the save
    // form's inputs ("IVT_State").
    juce::ValueTree createDefaultGuiProperties();

    // The line under the header row and the one over the bottom bar of the plain
    // layout; a product that lays out its own frame leaves it at zero size.
    class BrowserBorder : public juce::Component
    {
    public:
        // The border spans the whole browser and is added last, on top of the panels, so it must
        // let clicks through to them.
        BrowserBorder() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override;
    };

    // The patch browser: the library with its lists, the save form, the folders and
    // collections panel, the bottom bar, the selected patch's details and the macro
    // knobs, under one look-and-feel and one alert manager. Its GUI properties live in
    // the patch manager, so a browser built again (a reopened editor) shows what the
    // last one showed. Message thread only.
    //
    // The saving and collection flows are virtual operations with plain behaviour
    // here; each may instead be handed to a hook (set by whoever owns the flows).
    template <typename LibraryType, typename BottomBarType, typename MetadataType, typename DirectoryMenuType,
              typename SaveMenuType>
    class PatchBrowser : public GUI_Base, public juce::Component
    {
    public:
        // What the header steps through: the patch list's neighbours of the loaded patch.
        class PatchListControls
        {
        public:
            explicit PatchListControls (PatchBrowser& b) : browser (b) {}
            virtual ~PatchListControls() = default;
            // The argument is ignored: a step is always to the neighbour in the patch list. Both
            // methods are virtual, so a derived class can step differently.
            virtual void selectPreviousPatch (int) { browser.patchLibrary.patchList.selectPrevious (false); }
            virtual void selectNextPatch (int) { browser.patchLibrary.patchList.selectNext (false); }

        private:
            PatchBrowser& browser;
        };

        // Members are initialised in the order of their declaration, not of this list. The panels
        // take guiProperties and alertManager in their constructors, so those two must stay
        // declared before them.
        explicit PatchBrowser (PatchManager& manager)
            : propertiesTree (manager.getBrowserProperties()),
              patchManager (manager),
              library (manager.library.get()),
              patchDirectories (manager.directories),
              guiProperties (takeGuiProperties (manager)),
              macroSection (library),
              metadataDisplay (library),
              patchLibrary (manager, guiProperties, alertManager),
              saveMenu (guiProperties, manager, alertManager),
              bottomBar (manager.audition),
              directoryMenu (manager, manager.directories, guiProperties, library,
                             library != nullptr ? library->getLibraryFile().getFullPathName() : juce::String(), alertManager),
              patchListControls (*this)
        {
            logo.setName ("vkLogo");
            logo.setImagePlacement (juce::RectanglePlacement::centred);
            logo.setInterceptsMouseClicks (false, false);
            setOpaque (true);

            addAndMakeVisible (metadataDisplay);
            metadataDisplay.setOpaque (true);
            addAndMakeVisible (patchLibrary);
            connectLibrary();

            addAndMakeVisible (bottomBar);
            bottomBar.setOpaque (true);
            applyBottomBarMode();
            bottomBar.setGuiProperties (guiProperties);
            connectBottomBar();

            addChildComponent (saveMenu);
            saveMenu.setOpaque (true);
            // If both panels are stored as open, the save form wins; the directory panel below and
            // applyBottomBarMode use the same rule.
            saveMenu.setVisible (isSaveMenuVisible());
            saveMenu.refreshButton.onClick = [this] { patchLibrary.refreshFromPatchFiles(); };
            saveMenu.directoryButton.onClick = [this] { showDirectoryMenu(); };
            saveMenu.onDirectoryChosen = [this] (juce::String folder) { directoryMenu.setSaveLocationText (folder); };

            addAndMakeVisible (macroSection);
            macroSection.setOpaque (true);

            addChildComponent (directoryMenu);
            directoryMenu.setOpaque (true);
            directoryMenu.setVisible (property ("addCollectionVisible") && ! isSaveMenuVisible());
            // Plain pointers to sibling members. The directory menu is declared after both, so it
            // is destroyed before them.
            directoryMenu.bottomBar = &bottomBar;
            directoryMenu.saveMenu = &saveMenu;
            directoryMenu.onDirectoriesChanged = [this] { patchLibrary.refreshFromPatchFiles(); };
            directoryMenu.closeButton.onClick = [this] { hideDirectoryMenu(); };
            directoryMenu.importExportMenu.onImportFinished = [this] (int imported, int invalid, int duplicates)
            {
                showImportAlert (imported, invalid, duplicates);
            };
            directoryMenu.importExportMenu.onLibraryChanged = [this] { patchLibrary.refillLists(); };

            addAndMakeVisible (logo);
            logo.setImage (lookAndFeelObject.getLogoImage());
            addAndMakeVisible (border);

            macroSection.attachToParameters (manager.getParameterTree());

            // Runs once the panels exist and are wired, so a reopened browser shows the loaded
            // patch without waiting for a new selection.
            announceCurrentPatch();

            GUI_Base::lookAndFeel = &lookAndFeelObject;
            GUI_Base::rootComponent = this;
            setLookAndFeel (&lookAndFeelObject);
            propagateLookAndFeel (*this);

            // Switched on after announceCurrentPatch, so the notice about the loaded patch reaches
            // the save form before this line takes effect.
            saveMenu.resetTagsOnSelection = true;
            connectFlows();
        }

        ~PatchBrowser() override
        {
            // Its alerts' callbacks and its hooks reach into the panels: it goes first.
            flows = {};
            browserFlows.reset();
            // Leaves audition off for good, unlike visibilityChanged, which restores the switch
            // after stopping a note.
            patchManager.audition.setAuditionModeActive (false);
            // The look-and-feel is a member and is destroyed before the Component base, which must
            // not keep pointing to it.
            setLookAndFeel (nullptr);
        }

        // Header bindings ---------------------------------------------------------------
        bool isSaveMenuVisible() const { return property ("saveMenuVisible"); }

        // Hides the directory panel but does not write its "addCollectionVisible" flag here.
        // Should both flags be set when a browser is built again, the save form takes precedence;
        // hideSaveMenu clears both.
        virtual void showSaveMenu()
        {
            saveMenu.setVisible (true);
            setProperty ("saveMenuVisible", true);
            bottomBar.setSaveMode();
            directoryMenu.setVisible (false);
        }

        virtual void hideSaveMenu()
        {
            saveMenu.setVisible (false);
            setProperty ("saveMenuVisible", false);
            bottomBar.setBrowseMode();
            directoryMenu.setVisible (false);
            setProperty ("addCollectionVisible", false);
        }

        void showDirectoryMenu() { directoryMenu.open(); }
        void hideDirectoryMenu() { directoryMenu.close(); }

        PatchListControls& getPatchList() noexcept { return patchListControls; }
        juce::TextButton& getCloseButton() noexcept { return bottomBar.closeButton; }
        juce::TextButton& getInitPatchButton() noexcept { return bottomBar.initPatchButton; }

        // The flows ---------------------------------------------------------------------
        // Hooks that take a flow over; an empty hook leaves the plain behaviour.
        struct FlowHooks
        {
            std::function<void()> saveAs, quickSave;
            std::function<bool()> loadInitPatch;
            std::function<bool (bool, juce::ValueTree)> setFavourite;
            std::function<void (int, juce::ValueTree)> setAlpha;
            std::function<void (juce::String currentPath, juce::String newPath)> renamePatch;
            std::function<void (juce::String newName, juce::String oldName)> renameCollection;
            std::function<void (int imported, int invalid, int duplicates)> importResult;
        };
        // connectFlows fills these at the end of construction, so an owner that wants its own hook
        // assigns it afterwards and replaces just that one. The hooks are looked up at each call,
        // so a change takes effect at once.
        FlowHooks flows;

        // Saving has no plain behaviour: without a hook this and doQuickSave do nothing.
        virtual void doSaveAs() { if (flows.saveAs) flows.saveAs(); }
        virtual void doQuickSave()
        {
            if (flows.quickSave)
                flows.quickSave();
        }

        // Loads the factory Init patch; false (and nothing changes) without one.
        virtual bool loadInitPatch()
        {
            if (flows.loadInitPatch)
                return flows.loadInitPatch();
            const auto init = patchManager.getInitPatchFile();
            if (! init.existsAsFile())
                return false;
            patchManager.selectPatchInLibrary (init.getFullPathName());
            return true;
        }

        // True when the mark was stored; a refused one leaves the entry as it was.
        virtual bool setPatchFavState (bool favourite, juce::ValueTree entry)
        {
            if (flows.setFavourite)
                return flows.setFavourite (favourite, entry);
            if (! entry.isValid())
                return false;
            // A ValueTree is a handle to shared data, so setting the property on this by-value
            // copy changes the library's own entry. The null undo manager keeps the mark out of
            // the undo history.
            entry.setProperty ("favourite", favourite, nullptr);
            return true;
        }

        // A hook receives the entry even if it is invalid and has to cope with that itself; just
        // the plain path tests it.
        virtual void setPatchAlphaState (int alpha, juce::ValueTree entry)
        {
            if (flows.setAlpha)
                flows.setAlpha (alpha, entry);
            else if (entry.isValid())
                entry.setProperty ("alpha", alpha, nullptr);
        }

        // Without a hook nothing is renamed. The current path comes first here, whereas
        // renameCollection takes the new name first; all are strings, so the compiler does not
        // catch a swap.
        virtual void renamePatch (juce::String currentPath, juce::String newPath)
        {
            if (flows.renamePatch)
                flows.renamePatch (currentPath, newPath);
        }

        virtual void renameCollection (juce::String newName, juce::String oldName)
        {
            if (flows.renameCollection)
                flows.renameCollection (newName, oldName);
        }

        virtual void showImportAlert (int imported, int invalid, int duplicates)
        {
            if (flows.importResult)
            {
                flows.importResult (imported, invalid, duplicates);
                return;
            }
            alertManager.showAlertWithButtons ("SUCCESS",
                                               "Imported patches: " + juce::String (imported) + "\nInvalid patches: "
                                                   + juce::String (invalid) + "\nDuplicate patches: " + juce::String (duplicates),
                                               nullptr, { "Close" });
        }

        // Scale and transform -----------------------------------------------------------
        // 1.0 + 0.1 x the user's "lyxFontSize"; held to 1.0 .. 1.5, the range the
        // setting offers, so a damaged settings file cannot blow the layout up.
        virtual void setFontScale (float scale)
        {
            // A setting of 3 gives 1.3; a stored 9 would give 1.9 and is held to 1.5. Stored
            // before the refreshes below, so that whatever reads the scale there gets the new one.
            lookAndFeelObject.fontScale = juce::jlimit (1.0f, 1.5f, scale);
            directoryMenu.updateLists();
            for (auto* list : { &saveMenu.collectionList, &saveMenu.categoryList, &saveMenu.typeList, &saveMenu.timbreList })
                list->refreshList();
            for (auto* list : { &patchLibrary.collectionList, &patchLibrary.categoryList, &patchLibrary.typeList,
                                &patchLibrary.timbreList })
                list->refreshList();
            patchLibrary.patchList.refreshList();
            patchLibrary.programChangeList.refreshList();
            metadataDisplay.refreshLayout();
            // Everything else that sizes its text from the look-and-feel.
            propagateLookAndFeel (*this);
            // The same transform is applied again because the popups' item heights contain the
            // font scale.
            setParentTransform (parentTransform);
            for (auto& item : macroSection.items)
                item.knob.repaint();
            repaint();
        }
        float getFontScale() const noexcept { return lookAndFeelObject.fontScale; }

        void setParentTransform (const juce::AffineTransform& transform)
        {
            parentTransform = transform;
            patchLibrary.programChangeList.parentTransform = transform;
            // The y coordinate to which the transform takes the point (50, 50). The identity gives
            // 50 and a pure scale of 1.5 gives 75; a popup whose owner has a font scale of 1.2
            // then gets items 90 high.
            const float v = 50.0f * transform.mat10 + 50.0f * transform.mat11 + transform.mat12;
            for (auto* holder : getPopupHolders())
            {
                // A popup without an owner, or whose owner uses another kind of look-and-feel,
                // keeps a font scale of 1.
                float scale = 1.0f;
                if (holder->owner != nullptr)
                    if (auto* lf = dynamic_cast<LookAndFeel*> (&holder->owner->getLookAndFeel()))
                        scale = lf->fontScale;
                holder->itemHeight = v * scale;
            }
        }

        // The eleven popup menus of the browser's widgets.
        std::vector<TransformablePopup*> getPopupHolders()
        {
            // The pointers lead into the panels themselves, so they are good for as long as the
            // browser exists. A panel that gains a popup has to be added here, or
            // setParentTransform will miss it.
            std::vector<TransformablePopup*> holders { &directoryMenu.list.popupMenu,
                                                       &patchLibrary.collectionList.listPopup,
                                                       &patchLibrary.patchList.listPopup,
                                                       &patchLibrary.sortPopup,
                                                       &patchLibrary.patchHeader.searchBar.optionsPopup };
            // Taken by reference: the address of a loop copy would be dangling after each step.
            for (auto& autoFill : saveMenu.autoFills)
                holders.push_back (&autoFill.popup);
            holders.push_back (&bottomBar.auditionStrip.noteButton.popup);
            return holders;
        }

        // The loaded patch, shown as selected by every panel without a second load.
        void announceCurrentPatch()
        {
            // Without a loaded patch the panels stay as they were built.
            const auto patch = patchManager.getCurrentPatch();
            if (! patch.isValid())
                return;
            auto entry = MDL_Manager::createLibraryEntry (patch, patchManager.getCurrentPatchPath());
            // The macro and metadata panels ignore an entry without this flag. The entry is a
            // fresh one made for this notice, and the panels are called directly, not through the
            // library.
            entry.setProperty ("selected", true, nullptr);
            patchLibrary.patchList.patchSelected (entry);
            patchLibrary.collectionList.patchSelected (entry);
            saveMenu.patchSelected (entry);
            macroSection.patchSelected (entry);
            metadataDisplay.patchSelected (entry);
        }

        // Component --------------------------------------------------------------------
        void parentHierarchyChanged() override { alertManager.setParent (getParentComponent()); }

        void visibilityChanged() override
        {
            // A note started by audition must not outlive the browser on screen; the
            // audition switch itself stays as the user set it.
            auto& audition = patchManager.audition;
            if (! isVisible() && audition.isNoteSounding())
            {
                // The switch is read before it is turned off, as turning it off is what ends the
                // note. With audition on, it goes off and on again; with audition off, it stays
                // off.
                const bool active = audition.isAuditionModeActive();
                audition.setAuditionModeActive (false);
                audition.setAuditionModeActive (active);
            }
        }

        void paint (juce::Graphics& g) override
        {
            g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
            g.fillRect (juce::Rectangle<int> (-1, -1, getWidth() + 2, getHeight() + 2));
        }

        void resized() override
        {
            const int w = getWidth(), h = getHeight();
            // At 1000 x 600 the header is 120 high: the logo lies within the left 150, the macros
            // take the next 350 and the details the last 500. The library gets 420 and the bottom
            // bar the remaining 60. Each size is capped by what is left, so a tiny window gives no
            // negative ones.
            const int e = juce::jmin (h, (int) ((float) h * 0.2f));
            const int c = juce::jmin (w, (int) ((float) w * 0.15f));
            const int d = juce::jmin (w - c, (int) ((float) w * 0.35f));
            macroSection.setBounds (c, 0, d, e);
            metadataDisplay.setBounds (c + d, 0, w - c - d, e);
            const int f = juce::jmin (h - e, (int) ((float) h * 0.7f));
            patchLibrary.setBounds (0, e, w, f);
            // Takes the remainder instead of a share of its own, so pixels lost to truncation
            // leave no gap at the bottom.
            bottomBar.setBounds (0, e + f, w, h - e - f);
            // The save form and the directory panel cover the library exactly; visibility alone
            // decides which of the three is seen.
            saveMenu.setBounds (patchLibrary.getBounds());
            directoryMenu.setBounds (patchLibrary.getBounds());
            const int t = juce::jmin (w, (int) ((float) w * 0.025f));
            logo.setBounds (t, 0, juce::jmin (w - t, (int) ((float) w * 0.1f)), juce::jmin (h, (int) ((float) h * 0.1f)));
            border.setBounds (0, 0, w, h);
        }

        //==============================================================================
        juce::AffineTransform parentTransform;
        std::shared_ptr<juce::ValueTree> propertiesTree;
        // Declared before the panels, as is the alert manager, so that both outlive them: members
        // are destroyed in reverse order.
        LookAndFeel lookAndFeelObject;
        gui::AlertManager alertManager;
        // Held by reference, so the manager must outlive the browser, whose destructor still uses
        // it.
        PatchManager& patchManager;
        // Not owned, and may be null; the macro and metadata panels then skip their listener
        // registration and connectFlows installs no flows.
        MDL_Manager* library = nullptr;
        // Refers to the manager's own array, so a change made through it is a change to the
        // manager's folders.
        juce::Array<juce::File>& patchDirectories;
        // Shared with the manager, which keeps the tree alive between one browser and the next.
        std::shared_ptr<juce::ValueTree> guiProperties;
        MacroSection macroSection;
        MetadataType metadataDisplay;
        LibraryType patchLibrary;
        SaveMenuType saveMenu;
        BottomBarType bottomBar;
        DirectoryMenuType directoryMenu;
        juce::ImageComponent logo;
        std::unique_ptr<juce::FileChooser> saveAsChooser;
        juce::String newCollectionName, oldCollectionName;
        juce::ValueTree renameSnapshot;
        BrowserBorder border;
        const juce::String quickSaveKeyName { "Ctrl" };
        // What the flows do; built after every panel and the alert manager, gone
        // before them. Null without a metadata library or with panels it cannot drive.
        std::unique_ptr<BrowserFlows> browserFlows;

    private:
        // Static because it runs in the constructor's initialiser list, while most members do not
        // exist yet.
        static std::shared_ptr<juce::ValueTree> takeGuiProperties (PatchManager& manager)
        {
            // The first browser of an instance builds the defaults; the manager keeps
            // them for every later one.
            if (manager.guiProperties == nullptr)
                manager.guiProperties = std::make_shared<juce::ValueTree> ();
            // A newly made tree is invalid and fails the first test; a tree of another type or
            // without properties is replaced too. The defaults are assigned into the existing
            // object, so whoever shares the pointer sees them as well.
            if (! manager.guiProperties->isValid() || ! manager.guiProperties->hasType ("GUIProperties")
                || manager.guiProperties->getNumProperties() == 0)
                *manager.guiProperties = createDefaultGuiProperties();
            return manager.guiProperties;
        }

        // A missing tree or a missing key reads as false, that is, as a closed panel.
        bool property (const char* key) const
        {
            return guiProperties != nullptr && (bool) guiProperties->getProperty (key, false);
        }

        void setProperty (const char* key, bool value)
        {
            if (guiProperties != nullptr)
                guiProperties->setProperty (key, value, nullptr);
        }

        void applyBottomBarMode()
        {
            // Derives the bar's mode from the stored flags when a browser is built: directory flag
            // alone gives directory mode, the save flag with or without it gives save mode,
            // neither gives browse mode.
            if (property ("addCollectionVisible") && ! isSaveMenuVisible())
                bottomBar.setDirectoryMode();
            else if (isSaveMenuVisible())
                bottomBar.setSaveMode();
            else
                bottomBar.setBrowseMode();
        }

        void connectLibrary()
        {
            patchLibrary.refreshButton.onClick = [this] { patchLibrary.refreshFromPatchFiles(); };
            patchLibrary.onShowDirectoryMenu = [this] { showDirectoryMenu(); };
            // Routed through the virtual method and not straight to a flow, so overrides and hooks
            // set later are honoured. The result is dropped here.
            patchLibrary.onFavouriteChanged = [this] (bool favourite, juce::ValueTree& row) { setPatchFavState (favourite, row); };
            patchLibrary.onAlphaChanged = [this] (int alpha, juce::ValueTree& row) { setPatchAlphaState (alpha, row); };
            patchLibrary.onLibraryRefreshed = [this]
            {
                saveMenu.refreshTagLists();
                // The export list is brought up to date just while its panel is on screen.
                if (directoryMenu.isVisible())
                    directoryMenu.importExportMenu.refreshExportList();
            };
            patchLibrary.collectionList.onRenameCollection = [this] (juce::String newName, juce::String oldName)
            {
                renameCollection (newName, oldName);
            };
            patchLibrary.collectionList.onExportCollection = [this] (juce::String collection)
            {
                // exportCollection takes no name, so the collection is set on the menu before the
                // call.
                directoryMenu.importExportMenu.selectedCollection = collection;
                directoryMenu.importExportMenu.exportCollection (true);
            };
            // The list reports the new path first, while renamePatch expects the current one
            // first; the swap in the body is needed.
            patchLibrary.patchList.onRenamePatch = [this] (juce::String newPath, juce::String currentPath)
            {
                renamePatch (currentPath, newPath);
            };
            // Goes through the button, so a double click does whatever closing is set to do at
            // that time. triggerClick delivers the click later, after the list has finished with
            // the mouse event.
            patchLibrary.patchList.onPatchDoubleClicked = [this] { bottomBar.closeButton.triggerClick(); };
        }

        void connectBottomBar()
        {
            bottomBar.prevButton.onClick = [this] { patchLibrary.patchList.selectPrevious (false); };
            bottomBar.nextButton.onClick = [this] { patchLibrary.patchList.selectNext (false); };
            bottomBar.randomButton.onClick = [this] { patchLibrary.patchList.selectRandomPatch(); };
            bottomBar.saveButton.onClick = [this]
            {
                // Read at the moment of the click, so one button serves both ways of saving.
                if (bottomBar.saveButton.quickSaveMode)
                    doQuickSave();
                else
                    doSaveAs();
            };
            bottomBar.clearBoxesButton.onClick = [this] { saveMenu.clearTextFields(); };
            // Closing hides the browser without destroying it; visibilityChanged then stops a note
            // that is still sounding.
            bottomBar.closeButton.onClick = [this] { setVisible (false); };
            bottomBar.progChangeButton.onClick = [this]
            {
                // The new state is also stored in the GUI properties, which outlast this browser.
                const bool show = ! patchLibrary.isProgramChangeVisible();
                patchLibrary.setProgramChangeVisible (show);
                if (guiProperties != nullptr)
                    guiProperties->setProperty ("showProgChange", show, nullptr);
            };
        }

        void connectFlows()
        {
            // For panels not derived from the standard library and save form this block is
            // discarded at compile time, so such types need not fit BrowserFlows. Their hooks stay
            // empty and the plain behaviour applies.
            if constexpr (std::is_base_of_v<PatchLibrary, LibraryType> && std::is_base_of_v<SaveMenu, SaveMenuType>)
            {
                if (library == nullptr)
                    return;

                // Asks the save form at each call, so a folder chosen later is picked up.
                patchLibrary.getSaveDirectory = [this] { return saveMenu.saveDirectory; };

                BrowserFlows::Hooks hooks;
                hooks.hideSaveMenu = [this] { hideSaveMenu(); };
                hooks.setSaveLocationText = [this] (const juce::File& folder)
                {
                    directoryMenu.setSaveLocationText (folder.getFullPathName());
                };
                hooks.isInPatchFolders = [this] (const juce::File& folder)
                {
                    return DirectoryMenuType::isAlreadyInList (folder, directoryMenu.directories);
                };
                hooks.addPatchFolder = [this] (const juce::File& folder)
                {
                    directoryMenu.addDirectory (folder);
                    patchManager.getBrowserProperties(); // stores the directory list
                };
                browserFlows = std::make_unique<BrowserFlows> (patchManager, alertManager, saveMenu, patchLibrary,
                                                               std::move (hooks));

                // The hooks below capture this reference. It leads to the heap object, which stays
                // in place until the destructor resets it, after emptying the hooks.
                auto& f = *browserFlows;
                flows.saveAs = [&f] { f.doSaveAs(); };
                flows.quickSave = [&f] { f.doQuickSave(); };
                flows.loadInitPatch = [&f] { return f.loadInitPatch(); };
                flows.setFavourite = [&f] (bool favourite, juce::ValueTree entry) { return f.setPatchFavState (favourite, entry); };
                flows.setAlpha = [&f] (int alpha, juce::ValueTree entry) { f.setPatchAlphaState (alpha, entry); };
                flows.renamePatch = [&f] (juce::String currentPath, juce::String newPath) { f.renamePatch (currentPath, newPath); };
                flows.renameCollection = [&f] (juce::String newName, juce::String oldName)
                {
                    // A collection has a name; an empty one is no rename.
                    if (newName.isNotEmpty() && oldName.isNotEmpty())
                        f.renameCollection (newName, oldName);
                };
                flows.importResult = [&f] (int imported, int invalid, int duplicates)
                {
                    f.showImportAlert (imported, invalid, duplicates);
                };
            }
        }

        PatchListControls patchListControls;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchBrowser)
    };

    using StandardPatchBrowser = PatchBrowser<PatchLibrary, BottomBar, MetadataDisplay, DirectoryMenu, SaveMenu>;
}
