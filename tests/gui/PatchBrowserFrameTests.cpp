/*
 * Tests the patch browser on its own and inside the plugin editor, down to the patch files it
 * writes and the values the host hears. The fixture starts a processor, writes three patches and
 * adds them to the library; a test then builds a bare browser on the patch manager or opens the
 * editor. Input comes from mouse clicks, panel callbacks or property changes, and most results are
 * awaited by pumping the message loop. Two stores outlive a browser and link the steps: the
 * manager's shared GUI properties and the processor's per-instance settings.
 */
#include "GuiTestSupport.h"

#include "Editor/Tvx_PatchBrowser.h"
#include "Editor/Tvx_PluginGUIContainer.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    using Editor = Tarnovex3AudioProcessorEditor;

    // Counts the loads a patch manager starts.
    struct LoadCounter : varnek::lyx::PatchManager::Listener
    {
        void patchLoadStarting (varnek::lyx::PatchManager&) override { ++loads; }
        int loads = 0;
    };

    // What the host hears of one parameter.
    struct HostView : juce::AudioProcessorListener
    {
        explicit HostView (int index) : watched (index) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            // Loading a patch can move many parameters, so reports for other indices are dropped.
            // The comma keeps both updates under the one condition.
            if (index == watched)
                lastValue = value, ++changes;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int watched, changes = 0;
        // Normalised values run from 0 to 1, so -1 means that nothing has been heard yet.
        float lastValue = -1.0f;
    };

    // Owns the processor and at most one editor and one bare browser. References returned by the
    // helpers die with the object behind them, so take new ones after each rebuild.
    class BrowserFrame : public DataRootTest
    {
    protected:
        void SetUp() override
        {
            DataRootTest::SetUp();
            processor = std::make_unique<Tarnovex3AudioProcessor>();
            auto& m = manager();
            rate = m.getParameterTree().getParameter ("ChorusRate");
            ASSERT_NE (rate, nullptr);

            // Three patches: the factory Init and two user patches, one of which moves
            // the chorus rate away from where the instrument starts.
            initialRate = rate->getValue();
            writePatch ("Init", "Factory", true, initialRate);
            writePatch ("Glass Keys", "Mine", false, initialRate);
            // Picks a value at least 0.3 from the start so that loading this patch is measurable:
            // a start of 0.3 gives 0.8, a start of 0.6 gives 0.2.
            writePatch ("Deep Bass", "Mine", false, initialRate < 0.5f ? 0.8f : 0.2f);
            // Writing a patch leaves its rate in the live parameter, so the starting value is put
            // back.
            rate->setValueNotifyingHost (initialRate);
            // A fatal assertion inside writePatch only leaves that helper, not the set-up. This
            // count stops the test if a patch did not reach the library.
            ASSERT_EQ (m.library->getLibrary().getNumChildren(), 3);
        }

        // Takes things down from the outside in: popups, then the browser and editor that use the
        // processor's patch manager, then the processor. The pump runs messages still queued
        // before the base class finishes.
        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            browser.reset();
            editor.reset();
            processor.reset();
            pumpMessagesFor (20);
            DataRootTest::TearDown();
        }

        varnek::lyx::PatchManager& manager() { return processor->getPatchManager(); }

        // Builds a patch by setting the live rate and copying the whole parameter state, so the
        // parameter keeps the new value afterwards. The file is also entered in the library and
        // its path stored under the patch name, which must therefore be unique.
        void writePatch (const juce::String& name, const juce::String& collection, bool factory, float rateValue)
        {
            rate->setValueNotifyingHost (rateValue);
            auto patch = varnek::lyx::createEmptyPatchTree();
            auto metadata = patch.getChildWithName ("metadata");
            metadata.setProperty ("name", name, nullptr);
            metadata.setProperty ("collection", collection, nullptr);
            metadata.setProperty ("category", "Keys", nullptr);
            patch.getChildWithName ("parameter_data").copyPropertiesAndChildrenFrom (manager().copyParameterState(), nullptr);
            // A factory patch goes straight into the factory folder and its collection appears in
            // the metadata only. "Glass Keys" in "Mine" becomes Mine/Glass Keys.xml under the user
            // folder.
            const auto folder = factory ? varnek::getFactoryPatchFolder() : varnek::getUserPatchFolder().getChildFile (collection);
            ASSERT_TRUE (folder.createDirectory());
            const auto file = folder.getChildFile (name + ".xml");
            ASSERT_TRUE (varnek::lyx::writePatchFile (patch, file));
            manager().library->addPatchFile (file.getFullPathName());
            paths.set (name, file.getFullPathName());
        }

        Tvx_PatchBrowser& makeBrowser()
        {
            // Without this reset the new browser would be built while the old one still exists.
            // Destroying the old one first makes any carried-over state come from the manager.
            browser.reset();
            browser = std::make_unique<Tvx_PatchBrowser> (manager());
            // The bounds expected in the layout test belong to this size.
            browser->setBounds (0, 0, 2494, 1092);
            return *browser;
        }

        Tvx_PluginGUIContainer& openEditor (int width)
        {
            // The instance started before its Init patch was written: its start-up
            // warning would cover the editor.
            manager().takePendingAlert();
            // The new editor is created before the pointer lets go of an old one, so tests that
            // reopen the editor reset it themselves first.
            editor.reset (dynamic_cast<Editor*> (processor->createEditor()));
            EXPECT_NE (editor, nullptr);
            // Multiplying before dividing keeps the ratio in whole numbers: 1560 gives 787 and
            // 2600 gives 1313.
            editor->setSize (width, width * 1313 / 2600);
            return editor->getContainer();
        }

        // This is the stored setting, not the component's visibility. Tests compare both, as they
        // have to change together.
        bool browserSetting() { return (bool) processor->getPerInstanceSettings()[varnek::IDs::isBrowserVisible]; }

        // Selection goes by file path, and the load may finish later, so this pumps until the
        // manager reports that path as current.
        void loadAndWait (const juce::String& name)
        {
            manager().selectPatchInLibrary (paths[name]);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return manager().getCurrentPatchPath() == paths[name]; }));
        }

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<Editor> editor;
        std::unique_ptr<Tvx_PatchBrowser> browser;
        juce::RangedAudioParameter* rate = nullptr;
        float initialRate = 0.0f;
        juce::HashMap<juce::String, juce::String> paths;
        Mouse mouse;
    };
}

TEST_F (BrowserFrame, TheFirstBrowserBuildsTheDefaultPropertiesAndLaterOnesShareThem)
{
    auto& first = makeBrowser();
    ASSERT_NE (manager().guiProperties, nullptr);
    // This refers to the manager's own properties object, so it stays usable after the first
    // browser is replaced below.
    auto& tree = *manager().guiProperties;
    EXPECT_EQ (first.guiProperties.get(), manager().guiProperties.get());

    struct Case { const char* key; juce::var value; };
    // A list's state is stored as an array of row numbers, here with row 0 as its one entry.
    const juce::var firstRow (juce::Array<juce::var> { 0 });
    const Case rootCases[] = {
        { "addCollectionVisible", false }, { "saveMenuVisible", false }, { "searchBarText", "" }, { "showProgChange", false },
        { "colLBState", firstRow }, { "catLBState", firstRow }, { "typLBState", firstRow }, { "timLBState", firstRow },
        { "patchLBState", firstRow }, { "colEditLBState", firstRow }, { "catEditLBState", firstRow },
        { "typEditLBState", firstRow }, { "timEditLBState", firstRow }, { "auditionModeActive", false },
    };
    // Uses a freshly created tree, so nothing the browser has written since can hide a wrong
    // default.
    const auto defaults = varnek::lyx::createDefaultGuiProperties();
    for (const auto& c : rootCases)
    {
        ASSERT_TRUE (defaults.hasProperty (c.key)) << c.key;
        EXPECT_EQ (defaults[c.key], c.value) << c.key;
    }
    EXPECT_FALSE (defaults.hasProperty ("typeAndFilterState"));

    const auto inputs = defaults.getChildWithName ("IVT_State");
    ASSERT_TRUE (inputs.isValid());
    const Case form[] = { { "name", "Untitled" }, { "author", "" }, { "collection", "User" }, { "category", "" },
                          { "types0", "" }, { "types9", "" }, { "timbres0", "" }, { "timbres9", "" },
                          { "macro_label1", "Macro 1" }, { "macro_label4", "Macro 4" } };
    for (const auto& c : form)
        EXPECT_EQ (inputs[c.key], c.value) << c.key;
    // The total covers the keys the table skips: 4 single fields, types0 to types9, timbres0 to
    // timbres9 and 4 macro labels make 28.
    EXPECT_EQ (inputs.getNumProperties(), 28);

    // The search text and the open save menu survive a new browser.
    first.patchLibrary.patchHeader.searchBar.setText ("Glass", true);
    // The typed text may reach the tree through the message loop, so it has to arrive before the
    // first browser is destroyed.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tree["searchBarText"].toString() == "Glass"; }));
    first.showSaveMenu();
    // From here on the first browser is gone and its reference must not be used.
    auto& second = makeBrowser();
    EXPECT_EQ (second.guiProperties.get(), &tree);
    EXPECT_EQ (second.patchLibrary.patchHeader.searchBar.getText(), "Glass");
    EXPECT_TRUE (second.isSaveMenuVisible());
}

TEST_F (BrowserFrame, AReopenedBrowserShowsThePanelThatWasOpen)
{
    struct Case { bool save, directories; bool saveShown, directoriesShown; const char* mode; };
    // When both flags are set, the save form wins and the directory menu stays hidden.
    const Case cases[] = {
        { false, false, false, false, "browse" },
        { true, false, true, false, "save" },
        { true, true, true, false, "save" },
        { false, true, false, true, "directory" },
    };
    for (const auto& c : cases)
    {
        // The first browser is needed because building it creates the shared properties. It is
        // removed before they change, so the flags are read by the next browser at construction
        // and not through a live listener.
        makeBrowser();
        browser.reset();
        manager().guiProperties->setProperty ("saveMenuVisible", c.save, nullptr);
        manager().guiProperties->setProperty ("addCollectionVisible", c.directories, nullptr);
        auto& b = makeBrowser();
        const auto what = juce::String (c.save ? "save " : "") + (c.directories ? "directories" : "");
        EXPECT_EQ (b.saveMenu.isVisible(), c.saveShown) << what;
        EXPECT_EQ (b.directoryMenu.isVisible(), c.directoriesShown) << what;
        const auto& bar = b.bottomBar;
        // The bar has no mode to ask for, so it is read from the buttons: Save showing means save,
        // otherwise Prev showing means browse, and neither means directory.
        const juce::String mode = bar.saveButton.isVisible() ? "save" : bar.prevButton.isVisible() ? "browse" : "directory";
        EXPECT_EQ (mode, c.mode) << what;
    }
}

TEST_F (BrowserFrame, ANewBrowserShowsTheLoadedPatchWithoutLoadingItAgain)
{
    loadAndWait ("Glass Keys");
    // Counting starts after the wanted load has finished, so any load seen here comes from the new
    // browser.
    LoadCounter counter;
    manager().addListener (&counter);
    auto& b = makeBrowser();
    // Gives a load queued by the constructor time to start and be counted.
    pumpMessagesFor (20);
    // The counter is a local object, and a failed assertion below would leave the test early, so
    // it is unregistered before the checks.
    manager().removeListener (&counter);

    EXPECT_EQ (counter.loads, 0);
    EXPECT_EQ (b.metadataDisplay.nameValue.getText(), "Glass Keys");
    auto& list = b.patchLibrary.patchList;
    // The row is used as an index below, so the test stops here if nothing is selected.
    ASSERT_GE (list.getSelectedRow(), 0);
    EXPECT_EQ (list.listTree.getChild (list.getSelectedRow())["path"].toString(), paths["Glass Keys"]);
}

TEST_F (BrowserFrame, TheProductLayoutAndItsRim)
{
    auto& b = makeBrowser();
    struct Case { const char* what; juce::Component* child; juce::Rectangle<int> bounds; };
    // A margin of 10 runs round the content: 10 + 2474 + 10 = 2494 across, and 260 + 702 + 120 +
    // 10 = 1092 down. The library, save form and directory menu share one rectangle because they
    // take each other's place.
    const Case cases[] = {
        { "library", &b.patchLibrary, { 10, 260, 2474, 702 } },
        { "bottom bar", &b.bottomBar, { 10, 962, 2474, 120 } },
        { "logo", &b.logo, { 70, 70, 200, 130 } },
        { "macros", &b.macroSection, { 360, 30, 740, 210 } },
        { "details", &b.metadataDisplay, { 1150, 30, 1314, 210 } },
        { "save menu", &b.saveMenu, { 10, 260, 2474, 702 } },
        { "directory menu", &b.directoryMenu, { 10, 260, 2474, 702 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.what;
    EXPECT_EQ (b.logo.getName(), "vkLogo");
    EXPECT_EQ (b.logo.getImage().getWidth(), 400);

    const auto image = saveSnapshot (b, "patch-browser-frame");
    ASSERT_TRUE (image.isValid());
    // Row 546 is half the height of 1092. Column 2 lies in the rim, and column 7 between the rim
    // and the children that start at 10.
    EXPECT_EQ (image.getPixelAt (2, 546).getARGB(), 0xffb23f23u) << "the rim";
    EXPECT_EQ (image.getPixelAt (7, 546).getARGB(), 0xff000000u) << "black inside the rim";

    // The sizes sit around the point where the two margins of 10 use up everything: 20 leaves 0
    // for the content, and 19 would give -1 in a plain subtraction. The mixed sizes collapse one
    // direction at a time.
    for (const auto size : { juce::Point<int> (0, 0), juce::Point<int> (19, 19), juce::Point<int> (5, 400),
                             juce::Point<int> (400, 5), juce::Point<int> (20, 20), juce::Point<int> (330, 260) })
    {
        b.setSize (size.x, size.y);
        for (auto* child : b.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0) << size.toString() << " " << child->getName();
            EXPECT_GE (child->getHeight(), 0) << size.toString() << " " << child->getName();
        }
    }
}

TEST_F (BrowserFrame, TheFontScaleReachesRowsFontsAndEveryPopup)
{
    auto& b = makeBrowser();
    // Stops the test if the list is short or empty; otherwise the loop over the holders below
    // could pass without checking them all.
    ASSERT_EQ (b.getPopupHolders().size(), 11u);
    const int libraryRowAtOne = b.patchLibrary.patchList.getRowHeight();
    const float textAtOne = b.lookAndFeelObject.getTextFont().getHeight();

    struct Case { float fontScale; float transformScale; int directoryRow; float itemHeight; };
    // Directory rows are 72 times the font scale and ignore the transform. Popup items are 50
    // times both factors, so 1.5 at 0.6 gives 45.
    const Case cases[] = {
        { 1.0f, 0.6f, 72, 30.0f },
        { 1.5f, 0.6f, 108, 45.0f },
        { 1.5f, 1.0f, 108, 75.0f }, // a later transform keeps the scale
        { 1.0f, 1.0f, 72, 50.0f },
    };
    for (const auto& c : cases)
    {
        b.setParentTransform (juce::AffineTransform::scale (c.transformScale));
        b.setFontScale (c.fontScale);
        const auto what = juce::String (c.fontScale) + " at " + juce::String (c.transformScale);
        EXPECT_FLOAT_EQ (b.getFontScale(), c.fontScale) << what;
        EXPECT_EQ (b.directoryMenu.list.getRowHeight(), c.directoryRow) << what;
        EXPECT_EQ (b.directoryMenu.importExportMenu.list.getRowHeight(), c.directoryRow) << what;
        for (auto* holder : b.getPopupHolders())
            EXPECT_FLOAT_EQ (holder->itemHeight, c.itemHeight) << what;
        EXPECT_FLOAT_EQ (b.lookAndFeelObject.getTextFont().getHeight(), textAtOne * c.fontScale) << what;
        // The library's row height is only required to grow with the font, not by an exact factor,
        // but it has to return to its first value at scale 1.
        if (c.fontScale > 1.0f)
            EXPECT_GT (b.patchLibrary.patchList.getRowHeight(), libraryRowAtOne) << what;
        else
            EXPECT_EQ (b.patchLibrary.patchList.getRowHeight(), libraryRowAtOne) << what;
    }

    // The user's setting, through the header: 5 gives 1.5.
    auto& container = openEditor (1560);
    // The new scale is checked without pumping messages, so the setting has to reach the browser
    // synchronously.
    processor->getUserSettings()->setProperty ("lyxFontSize", 5, nullptr);
    EXPECT_FLOAT_EQ (container.patchBrowser.getFontScale(), 1.5f);
    processor->getUserSettings()->setProperty ("lyxFontSize", 0, nullptr);
}

// Every font scale the settings offer lays the browser out with each text whole:
// a button's label on one line inside it, never smaller at a larger setting; the
// list titles clear of the search box; the details' headings inside their rows.
TEST_F (BrowserFrame, EveryOfferedFontScaleLaysOutWithoutTruncationOrOverlap)
{
    auto& b = makeBrowser();
    loadAndWait ("Glass Keys");
    auto& lf = b.lookAndFeelObject;

    // Remembers each button's last font height from one setting to the next. A button seen for the
    // first time starts at 0, so its first comparison passes.
    std::map<juce::Component*, float> buttonTextHeight;
    for (int setting = 0; setting <= 5; ++setting)
    {
        const float scale = 1.0f + 0.1f * (float) setting;
        const auto what = juce::String (100 + 10 * setting) + " %";
        b.setFontScale (scale);
        // Writes an image for each setting, named from 100 to 150, for looking at by eye.
        writePng (b.createComponentSnapshot (b.getLocalBounds()), "browser-font-scale-" + juce::String (100 + 10 * setting));

        // Walks the visible component tree depth first. Hidden children are skipped with all they
        // contain, so a hidden panel's buttons are not measured.
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
                if (child->isVisible())
                    visit (*child);

            // Buttons without a label or without an area have no text to fit and are left out.
            if (auto* button = dynamic_cast<juce::TextButton*> (&c); button != nullptr && button->getButtonText().isNotEmpty()
                                                                      && button->getWidth() > 0 && button->getHeight() > 0)
            {
                // As the framework draws a text button's label.
                const auto font = lf.getTextButtonFont (*button, button->getHeight());
                // For a 100 by 40 button with a 20 high font, the corner is 20 and the indent is
                // the smaller of 12 and 2 + 10, so 12. That leaves 76 for the label.
                const int corner = juce::jmin (button->getHeight(), button->getWidth()) / 2;
                const int indent = juce::jmin (juce::roundToInt (font.getHeight() * 0.6f), 2 + corner / 2);
                // The half pixel allows for rounding in the measured text width.
                EXPECT_LE (font.getStringWidthFloat (button->getButtonText()), (float) (button->getWidth() - 2 * indent) + 0.5f)
                    << what << ": " << button->getButtonText() << " in " << button->getBounds().toString();
                auto& previous = buttonTextHeight[button];
                EXPECT_GE (font.getHeight(), previous - 0.01f) << what << ": " << button->getButtonText();
                previous = font.getHeight();
            }
        };
        visit (b);

        {
            auto& header = b.patchLibrary.patchHeader;
            const auto font = header.getTitleFontToDraw();
            EXPECT_LE (font.getHeight(), (float) header.getHeight()) << what;
            // The title plus a gap of three spaces must end before the search box begins.
            EXPECT_LE (font.getStringWidthFloat (header.getTitleText()) + font.getStringWidthFloat ("   "), (float) header.searchBar.getX())
                << what;
            // Dividing by the scale brings the title font back to its height at 100 %. The drawn
            // title may shrink to fit, but not below nine tenths of that.
            EXPECT_GE (font.getHeight(), 0.9f * lf.getTitleFont().getHeight() / scale) << what << ": no smaller than at 100 %";
        }

        auto& details = b.metadataDisplay;
        for (auto* heading : { &details.nameHeader, &details.authorHeader, &details.notesHeader, &details.tagsHeader })
        {
            // The heading's border is taken off first, so the text is measured against the area it
            // is drawn in.
            const auto area = heading->getBorderSize().subtractedFrom (heading->getLocalBounds());
            // The text may fill four fifths of the height; the rest stays free for the underline.
            EXPECT_LE (heading->getFont().getHeight(), 0.8f * (float) area.getHeight()) << what << ": " << heading->getText() << " above its underline";
            EXPECT_LE (heading->getFont().getStringWidthFloat (heading->getText()), (float) area.getWidth())
                << what << ": " << heading->getText();
        }
    }
    b.setFontScale (1.0f);
}

TEST_F (BrowserFrame, InTheEditorBrowseShowsItAndADoubleClickLoadsAndCloses)
{
    auto& c = openEditor (1560);
    // The browse button and the list row are reached by mouse here, so the editor has to be on
    // screen.
    ASSERT_TRUE (showOnDesktop (*editor));
    auto& b = c.patchBrowser;
    EXPECT_EQ (b.getParentComponent(), &c);
    EXPECT_FALSE (b.isVisible());

    mouse.click (c.frame.header.browseButton);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return b.isShowing(); }))
        << "setting " << (int) browserSetting() << ", visible " << (int) b.isVisible() << ", button at "
        << c.frame.header.browseButton.getScreenBounds().toString() << ", shown " << (int) c.frame.header.browseButton.isShowing();
    EXPECT_TRUE (browserSetting());

    auto& list = b.patchLibrary.patchList;
    const int row = list.findRowByPath (paths["Deep Bass"]);
    ASSERT_GE (row, 0);
    // The row must be scrolled into view before its position is read, or the double-click could
    // land outside the list.
    list.scrollToEnsureRowIsOnscreen (row);
    HostView host (rate->getParameterIndex());
    processor->addListener (&host);
    const auto rowPoint = list.getRowPosition (row, true).getCentre().toFloat();
    mouse.doubleClick (list, rowPoint);
    // The result is kept and checked after the listener is removed. Setting and visibility are
    // awaited together, as either could change first.
    const bool closed = pumpMessagesUntil ([&] { return ! browserSetting() && ! b.isVisible(); });
    processor->removeListener (&host);
    EXPECT_TRUE (closed);
    EXPECT_EQ (manager().getCurrentPatchPath(), paths["Deep Bass"]);
    EXPECT_NEAR (rate->getValue(), initialRate < 0.5f ? 0.8f : 0.2f, 0.01f);
    EXPECT_GT (host.changes, 0) << "the host hears the new value";
    // The last value sent to the host must be the one the parameter holds, not a step on the way
    // there.
    EXPECT_NEAR (host.lastValue, rate->getValue(), 1.0e-6f);
}

TEST_F (BrowserFrame, CloseAndInitHideTheBrowserAndClosingEndsTheAuditionNote)
{
    auto& c = openEditor (1560);
    auto& b = c.patchBrowser;
    auto& audition = manager().audition;

    struct Case { const char* button; bool auditioning; juce::String loaded; };
    // An empty path means that the button loads nothing, so the check of the current patch is
    // skipped for Close.
    const Case cases[] = {
        { "Close", true, {} },
        { "Init Patch", false, paths["Init"] },
    };
    for (const auto& k : cases)
    {
        // A triggered click is delivered through the message loop, so the browser is not visible
        // until messages are pumped.
        c.frame.header.browseButton.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return b.isVisible(); })) << k.button;
        if (k.auditioning)
        {
            // As the audition switch does: through the browser's state.
            b.guiProperties->setProperty ("auditionModeActive", true, nullptr);
            // Read without pumping: the property change has to switch the audition mode at once.
            ASSERT_TRUE (audition.isAuditionModeActive());
            audition.playAuditionNote();
            ASSERT_TRUE (audition.isNoteSounding());
        }

        // Taken just before the click, to show that closing ends the note but leaves the mode
        // alone. Close leaves the mode on, so the Init Patch case starts with it still active.
        const bool modeBefore = audition.isAuditionModeActive();
        auto& button = juce::String (k.button) == "Close" ? b.getCloseButton() : b.getInitPatchButton();
        EXPECT_EQ (button.getButtonText(), k.button);
        button.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! b.isVisible(); })) << k.button;
        EXPECT_FALSE (browserSetting()) << k.button;
        EXPECT_FALSE (audition.isNoteSounding()) << k.button;
        EXPECT_EQ (audition.isAuditionModeActive(), modeBefore) << k.button << ": the switch stays as it was";
        if (k.loaded.isNotEmpty())
        {
            EXPECT_TRUE (pumpMessagesUntil ([&] { return manager().getCurrentPatchPath() == k.loaded; })) << k.button;
        }
    }
    audition.setAuditionModeActive (false);
}

// Snapshots of the editor with the browser and its folders panel, at the two scales
// a user meets most.
TEST_F (BrowserFrame, EditorSnapshotsWithTheBrowserAndDirectoryMenu)
{
    // Against the full width of 2600, 1560 is a scale of 0.6, which is where the two names below
    // come from.
    for (const int width : { 1560, 2600 })
    {
        auto& c = openEditor (width);
        // Opens the browser through the stored setting instead of a click, and the next line
        // expects it to show without any pumping.
        processor->getPerInstanceSettings().setProperty (varnek::IDs::isBrowserVisible, true, nullptr);
        ASSERT_TRUE (c.patchBrowser.isVisible());
        const auto name = "editor-browser-" + juce::String (width == 1560 ? "0.6" : "1");
        EXPECT_TRUE (saveSnapshot (*editor, name).isValid());

        c.patchBrowser.showDirectoryMenu();
        EXPECT_TRUE (c.patchBrowser.directoryMenu.isVisible());
        EXPECT_TRUE (saveSnapshot (*editor, name + "-directories").isValid());
        c.patchBrowser.hideDirectoryMenu();
        // Closes this editor before the next width opens another, so that two do not exist at
        // once.
        editor.reset();
    }
}

// Every event a panel raises reaches the operation it stands for; the flows are
// seen through their hooks.
TEST_F (BrowserFrame, PanelEventsReachTheirOperations)
{
    auto& b = makeBrowser();
    // Each hook adds one line of text. The list is not cleared between cases, so every case needs
    // a text of its own to look for.
    juce::StringArray calls;
    // Replacing the flows keeps the test to the wiring: these events end in the log instead of
    // saving or renaming files.
    b.flows.saveAs = [&] { calls.add ("saveAs"); };
    b.flows.quickSave = [&] { calls.add ("quickSave"); };
    b.flows.setFavourite = [&] (bool f, juce::ValueTree e) { calls.add ("favourite " + juce::String ((int) f) + " " + e["name"].toString()); return true; };
    b.flows.setAlpha = [&] (int a, juce::ValueTree e) { calls.add ("alpha " + juce::String (a) + " " + e["name"].toString()); };
    // The list raises a patch rename with the new path first, while this hook takes the current
    // path first. The expected text therefore also proves that the two are swapped on the way.
    b.flows.renamePatch = [&] (juce::String current, juce::String next) { calls.add ("renamePatch " + current + " > " + next); };
    // Here both the event and the hook put the new name first; the log turns them round so that
    // both renames read old to new.
    b.flows.renameCollection = [&] (juce::String next, juce::String old) { calls.add ("renameCollection " + old + " > " + next); };
    // The three numbers are joined without separators, so 3, 1 and 2 are logged as 312 and a
    // mixed-up order would show.
    b.flows.importResult = [&] (int i, int v, int d) { calls.add ("import " + juce::String (i) + juce::String (v) + juce::String (d)); };

    juce::ValueTree row ("PatchLibraryListItem");
    row.setProperty ("name", "Row", nullptr);
    auto& gui = *b.guiProperties;
    // Shared by the Next and Prev cases: the event stores the current path here, and the check
    // waits for a different one.
    juce::String before;

    struct Case { const char* what; std::function<void()> event; std::function<bool()> done; };
    // The cases run in order on one browser and some rely on the one before: CLOSE needs the
    // folders panel that was just opened, and the second Prog Change turns off what the first
    // turned on.
    const Case cases[] = {
        { "Save", [&] { b.bottomBar.saveButton.quickSaveMode = false; b.bottomBar.saveButton.onClick(); },
          [&] { return calls.contains ("saveAs"); } },
        { "Quick Save", [&] { b.bottomBar.saveButton.quickSaveMode = true; b.bottomBar.saveButton.onClick(); },
          [&] { return calls.contains ("quickSave"); } },
        { "favourite of a row", [&] { b.patchLibrary.onFavouriteChanged (true, row); }, [&] { return calls.contains ("favourite 1 Row"); } },
        { "alpha of a row", [&] { b.patchLibrary.onAlphaChanged (2, row); }, [&] { return calls.contains ("alpha 2 Row"); } },
        { "patch rename", [&] { b.patchLibrary.patchList.onRenamePatch ("/new.xml", "/old.xml"); },
          [&] { return calls.contains ("renamePatch /old.xml > /new.xml"); } },
        { "collection rename", [&] { b.patchLibrary.collectionList.onRenameCollection ("New", "Old"); },
          [&] { return calls.contains ("renameCollection Old > New"); } },
        { "import finished", [&] { b.directoryMenu.importExportMenu.onImportFinished (3, 1, 2); }, [&] { return calls.contains ("import 312"); } },
        { "Open Collection Menu", [&] { b.patchLibrary.openCollectionMenuButton.onClick(); },
          [&] { return b.directoryMenu.isVisible() && (bool) gui["addCollectionVisible"] && ! b.bottomBar.prevButton.isVisible(); } },
        { "CLOSE of the folders", [&] { b.directoryMenu.closeButton.onClick(); },
          [&] { return ! b.directoryMenu.isVisible() && ! (bool) gui["addCollectionVisible"] && b.bottomBar.prevButton.isVisible(); } },
        { "Open Directory Menu of the save form", [&] { b.saveMenu.directoryButton.onClick(); }, [&] { return b.directoryMenu.isVisible(); } },
        { "a save folder chosen", [&] { b.saveMenu.onDirectoryChosen ("/some/folder"); },
          [&] { return b.directoryMenu.saveLocationLabel.getText() == "Save Location: /some/folder"; } },
        { "Prog Change", [&] { b.bottomBar.progChangeButton.onClick(); },
          [&] { return b.patchLibrary.isProgramChangeVisible() && (bool) gui["showProgChange"]; } },
        { "Prog Change again", [&] { b.bottomBar.progChangeButton.onClick(); },
          [&] { return ! b.patchLibrary.isProgramChangeVisible() && ! (bool) gui["showProgChange"]; } },
        { "Next", [&] { before = manager().getCurrentPatchPath(); b.bottomBar.nextButton.onClick(); },
          [&] { return manager().getCurrentPatchPath().isNotEmpty() && manager().getCurrentPatchPath() != before; } },
        { "Prev", [&] { before = manager().getCurrentPatchPath(); b.bottomBar.prevButton.onClick(); },
          [&] { return manager().getCurrentPatchPath().isNotEmpty() && manager().getCurrentPatchPath() != before; } },
        { "Clear Boxes", [&] { b.saveMenu.nameField.setText ("Typed"); b.bottomBar.clearBoxesButton.onClick(); },
          [&] { return b.saveMenu.nameField.getText().isEmpty(); } },
        { "Close", [&] { b.setVisible (true); b.bottomBar.closeButton.onClick(); }, [&] { return ! b.isVisible(); } },
    };
    for (const auto& c : cases)
    {
        c.event();
        // The condition is polled because some operations finish later. On failure the message
        // lists the hooks called so far.
        EXPECT_TRUE (pumpMessagesUntil (c.done, 5000)) << c.what << ": " << calls.joinIntoString (", ");
    }
}

// The editor's save flow end to end: the header opens the save form, the bottom bar's
// Save names the file after the form, the new patch is written and listed, and a
// folder outside the patch folders is offered to the directory menu's list.
TEST_F (BrowserFrame, TheBottomBarsSaveWritesTheFormsPatchAndListsIt)
{
    auto& c = openEditor (1560);
    ASSERT_TRUE (showOnDesktop (*editor));
    auto& b = c.patchBrowser;
    ASSERT_NE (b.browserFlows, nullptr);
    auto& alerts = b.alertManager;

    juce::Array<juce::File> asked;
    // Stands in for the file dialog and answers at once, accepting the proposed file with an xml
    // extension. The request is recorded so that the proposed name can be checked.
    b.browserFlows->launchChooser = [&] (const varnek::lyx::BrowserFlows::ChooserRequest& request)
    {
        asked.add (request.initialFile);
        b.browserFlows->onSaveAsFileChosen (request.initialFile.withFileExtension ("xml"));
    };

    struct Case { const char* name; juce::File folder; bool outsideThePatchFolders; };
    const Case cases[] = {
        { "Warm Pad", varnek::getUserPatchFolder().getChildFile ("Mine"), false },
        { "Far Lead", root.getChildFile ("Elsewhere"), true },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        ASSERT_TRUE (k.folder.createDirectory());
        // Requests from the previous case are dropped, so a size of 1 below belongs to this save.
        asked.clear();

        mouse.click (c.frame.header.saveButton);
        // All three must be on screen, since the Save button is clicked with the mouse further
        // down.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return b.isShowing() && b.saveMenu.isShowing() && b.bottomBar.saveButton.isShowing(); }));

        b.saveMenu.saveDirectory = k.folder;
        b.saveMenu.nameField.setText (k.name, true);
        // The form's stored inputs follow the text field through messages. Saving before they
        // catch up could use an old name.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return b.saveMenu.saveInputs["name"].toString() == k.name; }));
        b.saveMenu.saveInputs.setProperty ("collection", "Mine", nullptr);

        mouse.click (b.bottomBar.saveButton);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return asked.size() == 1; })) << "the save as reached its chooser";
        // The proposal is the form's folder and name without an extension; the chooser above adds
        // it.
        EXPECT_EQ (asked[0], k.folder.getChildFile (k.name));

        const auto file = k.folder.getChildFile (juce::String (k.name) + ".xml");
        ASSERT_TRUE (file.existsAsFile());
        // Reads the file back from disk, so the name is checked as written and not as held by the
        // form.
        EXPECT_EQ (varnek::lyx::readPatchFile (file).getChildWithName ("metadata")["name"].toString(), k.name);
        EXPECT_FALSE (b.isSaveMenuVisible()) << "a saved form closes";
        EXPECT_FALSE (b.saveMenu.isVisible());

        if (k.outsideThePatchFolders)
        {
            ASSERT_NE (alerts.getTopAlert(), nullptr);
            auto* question = dynamic_cast<varnek::gui::AlertWithButtons*> (alerts.getTopAlert());
            ASSERT_NE (question, nullptr);
            EXPECT_EQ (question->getTitle(), "WARNING");
            // The folder must not be in the list before the question is answered, or the check
            // after the click would prove nothing.
            EXPECT_FALSE (b.directoryMenu.directories.contains (k.folder));
            juce::Button* yes = nullptr;
            // Looks the button up by its label, so the order of the alert's buttons does not
            // matter.
            for (int i = 0; i < question->getNumButtons(); ++i)
                if (question->getButton (i)->getButtonText() == "Yes")
                    yes = question->getButton (i);
            ASSERT_NE (yes, nullptr);
            mouse.click (*yes);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return b.directoryMenu.directories.contains (k.folder); }))
                << "the folder joins the directory menu's list";
            // The patch manager's list must hold the folder as well, not just the menu's.
            EXPECT_TRUE (manager().directories.contains (k.folder));
        }
        else
        {
            EXPECT_EQ (alerts.getNumAlerts(), 0) << (alerts.getTopAlert() != nullptr ? alerts.getTopAlert()->getTitle() : "");
        }

        // Waits for the alert to be gone, the library to hold the entry and the visible list to
        // show it. The next case starts with a click in the header, so no alert may be left over.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 0
                                                  && manager().library->findEntryByPath (file.getFullPathName()).isValid()
                                                  && b.patchLibrary.patchList.findRowByPath (file.getFullPathName()) >= 0; }))
            << "the new patch is listed";
    }
}

// Init through the header: with the factory Init the form is reset and Init loads and
// the browser closes; without it a warning says so and nothing else changes.
TEST_F (BrowserFrame, InitThroughTheHeaderResetsTheFormAndLoadsTheInitPatch)
{
    struct Case { bool initPresent; };
    for (const auto& k : { Case { true }, Case { false } })
    {
        SCOPED_TRACE (k.initPresent ? "with Init" : "without Init");
        // Each round starts from another patch, so a current path equal to Init's can only come
        // from this round's click.
        loadAndWait ("Glass Keys");
        const juce::File initFile (paths["Init"]);
        // Only the file is renamed, from Init.xml to Init.aside; the test does not remove the
        // library's entry for it.
        const juce::File setAside = initFile.withFileExtension ("aside");
        if (! k.initPresent)
        {
            ASSERT_TRUE (initFile.moveFileTo (setAside));
        }

        auto& c = openEditor (1560);
        auto& b = c.patchBrowser;
        c.frame.header.browseButton.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return b.isVisible(); }));
        b.saveMenu.nameField.setText ("Typed", true);
        // The typed name must have reached the stored inputs first, otherwise a late update could
        // refill the form after the reset.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return b.saveMenu.saveInputs["name"].toString() == "Typed"; }));

        b.getInitPatchButton().triggerClick();
        if (k.initPresent)
        {
            EXPECT_TRUE (pumpMessagesUntil ([&] { return manager().getCurrentPatchPath() == paths["Init"] && ! b.isVisible(); }));
            EXPECT_FALSE (browserSetting());
            EXPECT_TRUE (b.saveMenu.nameField.getText().isEmpty());
            EXPECT_EQ (b.saveMenu.saveInputs["favourite"].toString(), "0");
        }
        else
        {
            ASSERT_TRUE (pumpMessagesUntil ([&] { return b.alertManager.getTopAlert() != nullptr; }));
            EXPECT_EQ (b.alertManager.getTopAlert()->getTitle(), "WARNING");
            // The warning may appear before other queued work, so a little more time is given for
            // a wrong load or close to show itself.
            pumpMessagesFor (20);
            EXPECT_TRUE (b.isVisible());
            EXPECT_EQ (manager().getCurrentPatchPath(), paths["Glass Keys"]);
            EXPECT_EQ (b.saveMenu.nameField.getText(), "Typed");
            // Puts the factory patch back under its own name so that the data folder ends as it
            // began.
            ASSERT_TRUE (setAside.moveFileTo (initFile));
        }
        editor.reset();
    }
}
