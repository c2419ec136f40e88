/*
 * Ties the top bar's buttons to the patch browser, the patch manager and two settings trees, all
 * of which it holds by plain pointer and does not own. Opening or closing the browser takes a
 * detour: a click writes the instance setting, the tree calls valueTreePropertyChanged, and that
 * shows or hides the browser and lights the buttons. The heart follows the patch manager's notices
 * and changes in the library or patch metadata. Both settings trees should be set before
 * setPatchBrowser, which reads the stored visibility and font size once while it wires the
 * buttons.
 */
#pragma once

#include "Displays.h"
#include "DrawableButton.h"
#include "GlobalLookAndFeel.h"
#include "KitIcons.h"

#include "VK_Shared_Lib/Identifiers/Identifiers.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnek::gui
{
    // The header bar: logo, the patch browser's Browse and Save buttons, the favourite
    // heart, the patch display between the previous and next arrows, and Settings.
    // The browser's visibility lives in the instance settings' "isBrowserVisible";
    // the header writes it and follows it.
    template <typename DisplayType, typename BrowserType>
    class PluginHeaderComponent : public juce::Component,
                                  public juce::ValueTree::Listener,
                                  public lyx::PatchManager::Listener
    {
    public:
        static constexpr juce::uint32 iconOn = 0xffffffff, iconOff = 0xffe8e2d8;

        explicit PluginHeaderComponent (juce::AudioProcessorValueTreeState& p)
            : parameters (&p), display (std::make_unique<DisplayType> (p))
        {
            // The look-and-feel is a member and so dies before the Component base does; the
            // destructor therefore clears this pointer first.
            setLookAndFeel (&lookAndFeel);
            // Its paint fills the bar: nothing behind it needs painting.
            setOpaque (true);
            addAndMakeVisible (logo);
            settingsButton.setTooltip ("Settings");
            addAndMakeVisible (settingsButton);
            addAndMakeVisible (*display);
            // Listening to itself with nested children included lets mouseDown and mouseUp see
            // clicks that land on the display or on a control inside the bar.
            addMouseListener (this, true);
        }

        // The patch manager and both settings trees are reached through their pointers here, so
        // they must outlive the header.
        ~PluginHeaderComponent() override
        {
            setLookAndFeel (nullptr);
            if (patchManager != nullptr)
            {
                patchManager->removeListener (this);
                patchManager->currentPatch.removeListener (this);
                if (patchManager->library != nullptr)
                    libraryTree.removeListener (this);
            }
            if (instanceSettings != nullptr)
                instanceSettings->removeListener (this);
            if (userSettings != nullptr)
                userSettings->removeListener (this);
            removeMouseListener (this);
        }

        // Keeps the pointer, not a copy, and moves the listener from the old tree to the new one.
        // Null is allowed: the browser then counts as hidden, and requests to show or hide it are
        // dropped.
        virtual void setInstanceSettingsTree (juce::ValueTree* tree)
        {
            if (instanceSettings != nullptr)
                instanceSettings->removeListener (this);
            instanceSettings = tree;
            if (tree != nullptr)
                tree->addListener (this);
        }

        virtual void setUserSettingsTree (juce::ValueTree* tree)
        {
            userSettings = tree;
            if (tree != nullptr)
                tree->addListener (this);
        }

        // Wires the browser's own buttons as well as the bar's. Null just forgets the browser; the
        // handlers installed earlier stay in place, which is why they test patchBrowser when
        // clicked.
        void setPatchBrowser (BrowserType* browser)
        {
            patchBrowser = browser;
            if (browser == nullptr)
                return;

            // Applies the stored state directly, since no property change arrives for a value that
            // was already in the tree.
            browser->setVisible (isBrowserVisibleSetting());

            browseButton.onClick = [this] { browseClicked(); };
            browseButton.setTooltip ("Browse");
            addAndMakeVisible (browseButton);

            saveButton.onClick = [this] { saveClicked(); };
            saveButton.setTooltip ("Save");
            addAndMakeVisible (saveButton);

            addAndMakeVisible (favouriteButton);
            // The button flips its own state before onClick runs, so onFavouriteClicked reads the
            // state the user asked for.
            favouriteButton.setClickingTogglesState (true);

            previousButton.setName ("PrevPatch");
            previousButton.onClick = [this] { if (patchBrowser != nullptr) patchBrowser->getPatchList().selectPreviousPatch (0); };
            addAndMakeVisible (previousButton);

            nextButton.setName ("NextPatch");
            nextButton.onClick = [this] { if (patchBrowser != nullptr) patchBrowser->getPatchList().selectNextPatch (0); };
            addAndMakeVisible (nextButton);

            browser->getCloseButton().onClick = [this] { setBrowserVisibleSetting (false); };
            // The browser closes only if loading the Init patch reports success; otherwise it
            // stays open for another choice.
            browser->getInitPatchButton().onClick = [this]
            {
                if (patchBrowser != nullptr && patchBrowser->loadInitPatch())
                    setBrowserVisibleSetting (false);
            };

            // The stored size is a step count around normal: 0, also used when there is no tree or
            // property, gives a scale of 1.0, and 3 gives 1.3. valueTreePropertyChanged uses the
            // same formula for later changes, so the two must be kept alike.
            const int fontSize = userSettings != nullptr ? (int) userSettings->getProperty (IDs::lyxFontSize, 0) : 0;
            browser->setFontScale ((float) fontSize * 0.1f + 1.0f);
            resized();
        }

        // Subscribes to the manager, to its current patch and, if there is one, to its library,
        // then calls patchChanged itself so that the heart is right before the first notice
        // arrives.
        void setPatchManager (lyx::PatchManager* manager)
        {
            patchManager = manager;
            if (manager == nullptr)
                return;

            manager->addListener (this);
            manager->currentPatch.addListener (this);
            if (manager->library != nullptr)
            {
                // A ValueTree's listeners belong to the handle they were added to, so the header
                // keeps its own handle as a member. A local one would take the listener with it at
                // the end of this method.
                libraryTree = manager->library->getLibrary();
                libraryTree.addListener (this);
            }
            favouriteButton.onClick = [this] { onFavouriteClicked(); };
            patchChanged (*manager);
        }

        // Browse has three cases. Hidden: the browser opens without its save menu. Open on the
        // save menu: it stays open and goes back to the patches. Open on the patches: it closes.
        void browseClicked()
        {
            if (patchBrowser == nullptr)
                return;

            if (patchBrowser->isVisible() && patchBrowser->isSaveMenuVisible())
            {
                patchBrowser->hideSaveMenu();
                // The browser stays open here, so the setting keeps its value and a write would
                // send no change notice. The buttons are refreshed by a direct call instead.
                browserVisibilityChanged (patchBrowser->isVisible());
                return;
            }

            patchBrowser->hideSaveMenu();
            setBrowserVisibleSetting (! patchBrowser->isVisible());
        }

        // Mirrors browseClicked for the save menu. With the command key down it saves at once and
        // leaves the browser's visibility setting alone.
        void saveClicked()
        {
            if (patchBrowser == nullptr)
                return;

            if (juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown())
            {
                patchBrowser->doQuickSave();
                updateToggles (patchBrowser->isVisible());
                return;
            }

            // Either the browser is hidden and must open on the save menu, or the save menu is
            // already showing and this second click closes the browser. Both cases flip the
            // visibility.
            if (! patchBrowser->isVisible() || patchBrowser->isSaveMenuVisible())
            {
                patchBrowser->showSaveMenu();
                setBrowserVisibleSetting (! patchBrowser->isVisible());
            }
            else
            {
                patchBrowser->showSaveMenu();
                // The browser was open on the patches and stays open, so the setting does not
                // change and the toggles need this direct refresh.
                browserVisibilityChanged (true);
            }
        }

        // The heart marks the current patch's library entry. A patch without one (the
        // built-in Init, a host's state) cannot be marked. Whatever the click asked
        // for, the heart then shows what was stored: a refused mark leaves it as it was.
        void onFavouriteClicked()
        {
            if (const auto entry = currentEntry(); entry.isValid() && patchBrowser != nullptr)
                patchBrowser->setPatchFavState (favouriteButton.getToggleState(), entry);
            showFavourite();
        }

        // The current patch's library entry, when it has one.
        juce::ValueTree currentEntry() const
        {
            // Without a library, libraryTree is an invalid tree and the search finds nothing, so
            // callers must test the result with isValid.
            const auto path = patchManager != nullptr ? patchManager->getCurrentPatchPath() : juce::String();
            return path.isNotEmpty() ? libraryTree.getChildWithProperty ("path", path) : juce::ValueTree();
        }

        // The library entry holds what the patch file or the user's own record of
        // favourites says (an installed patch's file never carries the user's mark);
        // a patch without an entry shows its own metadata.
        void showFavourite()
        {
            const auto entry = currentEntry();
            const auto shown = entry.isValid() || patchManager == nullptr ? entry
                                                                          : patchManager->currentPatch.getChildWithName ("metadata");
            // An invalid tree yields the default, so the heart goes out when neither an entry nor
            // metadata exists. Sending no notification keeps this refresh from running
            // onFavouriteClicked, which calls this method.
            favouriteButton.setToggleState ((bool) shown.getProperty ("favourite", false), juce::dontSendNotification);
        }

        // One callback serves all the trees the header listens to, and they also report changes in
        // their subtrees. A "favourite" change therefore counts only on a metadata node or on a
        // direct child of the library.
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
        {
            if (property == juce::Identifier ("favourite") && (tree.hasType ("metadata") || tree.getParent() == libraryTree))
            {
                showFavourite();
            }
            else if (property == juce::Identifier ("isBrowserVisible"))
            {
                browserVisibilityChanged ((bool) tree.getProperty (property));
            }
            else if (property == IDs::lyxFontSize && patchBrowser != nullptr)
            {
                patchBrowser->setFontScale ((float) (int) tree.getProperty (property) * 0.1f + 1.0f);
            }
        }

        void patchChanged (lyx::PatchManager&) override { showFavourite(); }

        // Patch notices end in a change to a button, and JUCE components may be changed on the
        // message thread only.
        bool receivesNoticesOnMessageThreadOnly() const override { return true; }

        void mouseDown (const juce::MouseEvent& e) override
        {
            // A slider's name doubles as its parameter ID; sliders whose name matches no parameter
            // are ignored.
            if (auto* slider = dynamic_cast<juce::Slider*> (e.eventComponent))
                if (parameters->getParameter (slider->getName()) != nullptr)
                    display->showSliderValue (*slider);
        }

        // A click on the display opens or closes the browser, unless the display shows
        // a timed message.
        void mouseUp (const juce::MouseEvent& e) override
        {
            if (patchBrowser == nullptr)
                return;
            // The event may come from a child and carry that child's coordinates, so it is
            // converted before comparing with the display's bounds. Press and release must both
            // fall inside, so a drag off the display does nothing.
            const auto up = e.getEventRelativeTo (this);
            const auto bounds = display->getBounds();
            if (bounds.contains (up.getMouseDownPosition()) && bounds.contains (up.getPosition()) && ! display->isTimerRunning())
                if (browseButton.onClick != nullptr)
                    browseButton.onClick();
        }

        void paint (juce::Graphics& g) override
        {
            const int w = getWidth(), h = getHeight();
            g.fillAll (juce::Colour (0xff333335));

            juce::ColourGradient gradient (juce::Colour (0xff454546), 2.0f, 5.0f,
                                           juce::Colour (0xff1f201f), 2.0f, (float) (juce::jmax (0, h - 10) + 5), false);
            gradient.addColour (0.6, juce::Colour (0xff333334));
            g.setGradientFill (gradient);
            g.fillRect (1, 4, juce::jmax (0, w - 4) + 2, juce::jmax (0, h - 10) + 2);

            // Draws one plate behind the heart, the display and the arrows, 15 pixels wider at
            // each end. In a bar of 1000 by 73 the heart starts at 330 and the next arrow ends at
            // 696, so the plate runs from 315 to 711. It relies on the bounds set in resized.
            const int nextRight = nextButton.getRight(), favouriteX = favouriteButton.getX();
            g.setColour (juce::Colour (0xff4f4e4e));
            g.fillRoundedRectangle ((float) (juce::jmin (nextRight, favouriteX) - 15), (float) display->getY(),
                                    (float) (juce::jmax (0, nextRight - favouriteX) + 30), (float) display->getHeight(), 9.0f);
        }

        void resized() override
        {
            // The display is centred first, and the two strips beside it are then cut up from
            // their ends. At 1000 by 73 the display is 250 by 44 at x 376, the left strip spans 24
            // to 376 and the right one 626 to 988. The jmin and jmax calls keep widths from going
            // negative in a narrow bar, where later pieces shrink to nothing.
            const int w = getWidth(), h = getHeight();
            const int dw = juce::roundToInt (0.25f * (float) w), dh = juce::roundToInt (0.6f * (float) h);
            display->setBounds (w / 2 - (dw - 1) / 2, h / 2 - (dh - 1) / 2, dw, dh);

            const int m = juce::roundToInt (0.15f * (float) h), o = juce::jmax (0, h - 2 * m);
            leftArea = { 2 * gap, m, juce::jmax (0, display->getX() - 2 * gap), o };
            const int rightX = juce::jmin (display->getRight(), w - gap);
            rightArea = { rightX, m, juce::jmax (0, w - gap - rightX), o };

            const int t = juce::jmin (leftArea.getWidth(), (int) (1.2f * (float) logoWidthBase));
            leftArea.removeFromLeft (t);
            logo.setBounds (2 * gap, m + 5, t, juce::jmax (0, o - 10));

            // Slots are cut from the display outwards: heart, then Browse. Each slot is 0.8 of the
            // bar's height, less the gap on both sides, so at a height of 73 a 58 pixel slot
            // leaves a button 34 wide.
            const int s = juce::roundToInt (0.8f * (float) h);
            favouriteButton.setBounds (leftArea.removeFromRight (juce::jmin (leftArea.getWidth(), s)).reduced (gap, 0));
            leftArea.removeFromRight (juce::jmin (leftArea.getWidth(), 10));
            browseButton.setBounds (leftArea.removeFromRight (juce::jmin (leftArea.getWidth(), s)).reduced (gap, 7));

            const int arrow = (int) (0.2f * (float) logoWidthBase);
            previousButton.setBounds (rightArea.removeFromLeft (juce::jmin (rightArea.getWidth(), arrow)));
            rightArea.removeFromLeft (juce::jmin (rightArea.getWidth(), 10));
            nextButton.setBounds (rightArea.removeFromLeft (juce::jmin (rightArea.getWidth(), arrow)));
            rightArea.removeFromLeft (juce::jmin (rightArea.getWidth(), gap + 10));
            saveButton.setBounds (rightArea.removeFromLeft (juce::jmin (rightArea.getWidth(), s)).reduced (gap, 0));
            settingsButton.setBounds (rightArea.removeFromRight (juce::jmin (rightArea.getWidth(), s)).reduced (gap, 0));
        }

        // The header's own logo, drawn at the left: a PNG the product embeds (the kit
        // reaches no product's resources), so it shows with or without the data
        // archive. Without one the place stays empty.
        void setLogo (const void* pngData, size_t size)
        {
            logo.setImage (juce::ImageFileFormat::loadFrom (pngData, size),
                           juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
        }

        juce::AudioProcessorValueTreeState* parameters = nullptr;
        juce::ValueTree* instanceSettings = nullptr;
        juce::ValueTree* userSettings = nullptr;
        HeaderComponent_LookAndFeel lookAndFeel;
        DrawableButton settingsButton { KitIcons::cogIcon, juce::Colour (iconOn), juce::Colour (iconOff), juce::Colour (iconOff) };
        std::unique_ptr<juce::Component> settingsWindow;
        ReducedImageComponent logo;
        BrowserType* patchBrowser = nullptr;
        DrawableButton browseButton { KitIcons::booksIcon, juce::Colour (iconOn), juce::Colour (iconOff), juce::Colour (iconOff) };
        DrawableButton saveButton { KitIcons::trayIcon, juce::Colour (iconOn), juce::Colour (iconOff), juce::Colour (iconOff) };
        DrawableButton favouriteButton { KitIcons::heartFilledIcon, juce::Colour (iconOff), KitIcons::heartOutlineIcon, juce::Colour (iconOff) };
        std::unique_ptr<DisplayType> display;
        lyx::PatchManager* patchManager = nullptr;
        DrawableButton previousButton { KitIcons::triangleUpIcon, juce::Colour (iconOn), juce::Colour (iconOff), juce::Colour (iconOff) };
        DrawableButton nextButton { KitIcons::triangleDownIcon, juce::Colour (iconOn), juce::Colour (iconOff), juce::Colour (iconOff) };
        // What remains of the two strips once resized has cut the buttons out, not their full
        // extent.
        juce::Rectangle<int> leftArea, rightArea;
        // Sizes more than the logo: the logo is at most 1.2 times this (180) and each arrow 0.2
        // times (30), so a change here moves the arrows too.
        int logoWidthBase = 150;
        int gap = 12;

    protected:
        bool isBrowserVisibleSetting() const
        {
            return instanceSettings != nullptr && (bool) instanceSettings->getProperty ("isBrowserVisible", false);
        }

        // The write reaches browserVisibilityChanged through the tree's listener, before
        // setProperty returns. Writing the value already stored sends nothing, so callers that
        // keep the visibility but change the menu must refresh the buttons themselves.
        void setBrowserVisibleSetting (bool visible)
        {
            if (instanceSettings != nullptr)
                instanceSettings->setProperty ("isBrowserVisible", visible, nullptr);
        }

        void browserVisibilityChanged (bool visible)
        {
            if (patchBrowser != nullptr)
                patchBrowser->setVisible (visible);
            updateToggles (visible);
        }

        // Lights Browse or Save, never both, and neither while the browser is hidden. The save
        // menu must be switched before this is called, because its state is read here.
        void updateToggles (bool visible)
        {
            const bool saveMenu = patchBrowser != nullptr && patchBrowser->isSaveMenuVisible();
            browseButton.setToggleState (visible && ! saveMenu, juce::dontSendNotification);
            saveButton.setToggleState (visible && saveMenu, juce::dontSendNotification);
        }

        juce::ValueTree libraryTree;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHeaderComponent)
    };
}
