#include "GuiTestSupport.h"

#include "Editor/Tvx_GUI.h"
#include "Editor/Tvx_PluginGUIContainer.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/GUI/Displays.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    using Editor = Tarnovex3AudioProcessorEditor;

    std::unique_ptr<Editor> openEditor (Tarnovex3AudioProcessor& processor)
    {
        return std::unique_ptr<Editor> (dynamic_cast<Editor*> (processor.createEditor()));
    }

    void storeSize (Tarnovex3AudioProcessor& processor, int w, int h)
    {
        processor.getUserSettings()->setProperty (varnek::IDs::pluginWidth, w, nullptr);
        processor.getUserSettings()->setProperty (varnek::IDs::pluginHeight, h, nullptr);
    }

    // Records the order in which properties of the trees it listens to are announced.
    struct Announcements : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override { names.add (p.toString()); }
        juce::StringArray names;
    };
}

// The size a window opens at, from what the user settings hold, within the limits of
// a 1920 x 1050 usable area (maximum 1862 x 1018).
TEST (EditorScaling, StoredSizesOpenClampedToTheLimitsAtTheAspectRatio)
{
    const juce::Rectangle<int> area (0, 0, 1920, 1050);
    const auto limits = Editor::computeLimits (&area);
    EXPECT_EQ (limits.minWidth, 520);
    EXPECT_EQ (limits.minHeight, 262);
    EXPECT_EQ (limits.maxWidth, 1862);
    EXPECT_EQ (limits.maxHeight, 1018);

    struct Case { int storedW, storedH, w, h; const char* what; };
    const Case cases[] = {
        { -1, -1, 1560, 787, "fresh settings: 0.6 of the design size, truncated" },
        { 1300, 656, 1300, 656, "a stored size at the aspect ratio" },
        { -1, 656, 1560, 787, "one size missing: both fall back" },
        { 1300, -1, 1560, 787, "the other size missing" },
        { 0, 0, 1560, 787, "zero counts as absent" },
        { -40, 900, 1560, 787, "a negative size counts as absent" },
        { 100, 50, 520, 262, "too small: the minimum" },
        { 5000, 2525, 1862, 940, "too wide: the display's width limits, the height follows" },
        { 1300, 900, 1300, 656, "another aspect: the height follows the width" },
    };

    for (const auto& c : cases)
    {
        const auto size = Editor::sizeForStored (c.storedW, c.storedH, limits);
        EXPECT_EQ (size.x, c.w) << c.what;
        EXPECT_EQ (size.y, c.h) << c.what;
    }
}

// Headless hosts and validators have no main display: the limits are the design size.
TEST (EditorScaling, WithoutADisplayTheDesignSizeIsTheMaximum)
{
    const auto limits = Editor::computeLimits (nullptr);
    EXPECT_EQ (limits.maxWidth, 2600);
    EXPECT_EQ (limits.maxHeight, 1313);

    // A wide, low display: its height limits, and the width follows it.
    const juce::Rectangle<int> low (0, 0, 3000, 600);
    const auto lowLimits = Editor::computeLimits (&low);
    EXPECT_EQ (Editor::sizeForStored (2600, 1313, lowLimits), juce::Point<int> (1152, 582));

    const juce::Rectangle<int> empty;
    EXPECT_EQ (Editor::computeLimits (&empty).maxWidth, 2600);
    EXPECT_EQ (Editor::sizeForStored (4000, 2020, limits), juce::Point<int> (2600, 1313));
}

TEST (EditorScaling, TheCornerKeepsTheAspectRatioWithTruncatedHeights)
{
    Editor::Constrainer constrainer;
    constrainer.isDraggedByTheCorner = [] { return true; };
    constrainer.setFixedAspectRatio (Editor::hostAspectRatio);
    constrainer.setSizeLimits (520, 262, 2000, 1010);

    struct Case { int w, h, expectedW, expectedH; };
    for (const auto& c : { Case { 1560, 788, 1560, 787 }, Case { 1300, 656, 1300, 656 },
                           Case { 300, 300, 520, 262 }, Case { 2600, 1313, 2000, 1010 } })
    {
        juce::Rectangle<int> bounds (0, 0, c.w, c.h);
        constrainer.checkBounds (bounds, { 0, 0, 1000, 505 }, {}, false, false, false, true);
        EXPECT_EQ (bounds.getWidth(), c.expectedW) << c.w << " x " << c.h;
        EXPECT_EQ (bounds.getHeight(), c.expectedH) << c.w << " x " << c.h;
    }
}

using EditorWindow = DataRootTest;

TEST_F (EditorWindow, OpensAtTheStoredScaleAndWritesOnlyLaterResizes)
{
    Tarnovex3AudioProcessor processor;
    auto settings = processor.getUserSettings();
    ASSERT_NE (settings, nullptr);

    struct Case { int storedW, storedH, w, h; float scale; };
    for (const auto& c : { Case { -1, -1, 1560, 787, 0.6f }, Case { 1300, 656, 1300, 656, 0.5f },
                           Case { 1300, -1, 1560, 787, 0.6f } })
    {
        storeSize (processor, c.storedW, c.storedH);
        auto editor = openEditor (processor);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.w);
        EXPECT_EQ (editor->getHeight(), c.h);
        EXPECT_FLOAT_EQ (editor->getScale(), c.scale);

        auto& container = editor->getContainer();
        EXPECT_EQ (container.getBounds(), juce::Rectangle<int> (0, 0, 2600, 1313)) << "only the transform scales";
        EXPECT_EQ (container.getTransform(), juce::AffineTransform::scale (c.scale));

        // The constructor's sizes are not written back.
        EXPECT_EQ ((int) settings->getProperty (varnek::IDs::pluginWidth), c.storedW);
        EXPECT_EQ ((int) settings->getProperty (varnek::IDs::pluginHeight), c.storedH);

        EXPECT_TRUE (editor->isResizable());
        auto* constrainer = editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), Editor::hostAspectRatio);
        EXPECT_NEAR (constrainer->getFixedAspectRatio(), 2600.0 / 1313.0, 0.0021) << "the design's ratio within 0.1 per cent";
        EXPECT_EQ (constrainer->getMinimumWidth(), 520);
        EXPECT_EQ (constrainer->getMinimumHeight(), 262);
    }

    {
        auto editor = openEditor (processor);
        editor->setSize (1040, 525);
        EXPECT_EQ ((int) settings->getProperty (varnek::IDs::pluginWidth), 1040);
        EXPECT_EQ ((int) settings->getProperty (varnek::IDs::pluginHeight), 525);
        EXPECT_EQ (editor->getContainer().getTransform(), juce::AffineTransform::scale (0.4f));

        // A host that shrinks the window to nothing (as one does on closing it) leaves
        // the scale and the size the user chose; a zero scale has no inverse.
        editor->setSize (0, 0);
        EXPECT_EQ ((int) settings->getProperty (varnek::IDs::pluginWidth), 1040);
        EXPECT_EQ ((int) settings->getProperty (varnek::IDs::pluginHeight), 525);
        EXPECT_EQ (editor->getContainer().getTransform(), juce::AffineTransform::scale (0.4f));
    }

    auto editor = openEditor (processor);
    EXPECT_EQ (editor->getWidth(), 1040) << "the next editor opens at the size the user left";
}

TEST_F (EditorWindow, TheContainerPlacesBarsAreaAndBrowser)
{
    Tarnovex3AudioProcessor processor;
    auto editor = openEditor (processor);
    auto& c = editor->getContainer();

    EXPECT_EQ (c.frame.getBounds(), juce::Rectangle<int> (0, 0, 2600, 1313));
    EXPECT_EQ (c.frame.header.getBounds(), juce::Rectangle<int> (0, 0, 2600, 73));
    EXPECT_EQ (c.frame.footer.getBounds(), juce::Rectangle<int> (0, 1273, 2600, 40));
    EXPECT_EQ (c.gui.getBounds(), juce::Rectangle<int> (0, 73, 2600, 1200));
    EXPECT_EQ (c.browserOverlay.getBounds(), juce::Rectangle<int> (0, 73, 2600, 1200));
    EXPECT_EQ (c.patchBrowser.getBounds(), juce::Rectangle<int> (52, 103, 2494, 1092));
    EXPECT_FLOAT_EQ (c.browserOverlay.alpha, 0.4f);
    EXPECT_FLOAT_EQ (c.browserOverlay.cornerSize, 33.0f);

    // Back to front: frame, instrument area, overlay, browser.
    ASSERT_GE (c.getNumChildComponents(), 4);
    EXPECT_EQ (c.getChildComponent (0), &c.frame);
    EXPECT_EQ (c.getChildComponent (1), &c.gui);
    EXPECT_EQ (c.getChildComponent (2), &c.browserOverlay);
    EXPECT_EQ (c.getChildComponent (3), &c.patchBrowser);
    EXPECT_EQ (c.gui.getName(), "pluginGUI");
}

TEST_F (EditorWindow, BrowserAndOverlayFollowTheSettingAndCloseHidesThem)
{
    Tarnovex3AudioProcessor processor;
    auto& instance = processor.getPerInstanceSettings();
    instance.setProperty (varnek::IDs::isBrowserVisible, true, nullptr);

    auto editor = openEditor (processor);
    auto& c = editor->getContainer();
    EXPECT_TRUE (c.patchBrowser.isVisible()) << "the stored visibility applies at once";
    EXPECT_TRUE (c.browserOverlay.isVisible());

    instance.setProperty (varnek::IDs::isBrowserVisible, false, nullptr);
    EXPECT_FALSE (c.patchBrowser.isVisible());
    EXPECT_FALSE (c.browserOverlay.isVisible());

    // A triggered click arrives as a message of its own.
    c.frame.header.browseButton.triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return (bool) instance[varnek::IDs::isBrowserVisible]; }))
        << "the header's browse button shows it";
    EXPECT_TRUE (c.browserOverlay.isVisible());

    c.patchBrowser.getCloseButton().triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! (bool) instance[varnek::IDs::isBrowserVisible]; }));
    EXPECT_FALSE (c.patchBrowser.isVisible());
    EXPECT_FALSE (c.browserOverlay.isVisible());

    instance.setProperty (varnek::IDs::isBrowserVisible, true, nullptr);
    editor.reset();
    EXPECT_FALSE ((bool) instance[varnek::IDs::isBrowserVisible]) << "an editor always opens without the browser";
}

TEST_F (EditorWindow, SettingsAreAnnouncedAfterBuildingBrowserVisibilityFirst)
{
    Tarnovex3AudioProcessor processor;
    Announcements heard;
    processor.getPerInstanceSettings().addListener (&heard);
    processor.getUserSettings()->addListener (&heard);

    auto editor = openEditor (processor);
    processor.getPerInstanceSettings().removeListener (&heard);
    processor.getUserSettings()->removeListener (&heard);

    ASSERT_FALSE (heard.names.isEmpty());
    EXPECT_EQ (heard.names[0], "isBrowserVisible");
    auto& user = *processor.getUserSettings();
    for (int i = 0; i < user.getNumProperties(); ++i)
        EXPECT_TRUE (heard.names.contains (user.getPropertyName (i).toString())) << user.getPropertyName (i).toString();
}

// Menus of the panels' displays open with items 50 design pixels high at every scale,
// from the first transform on.
TEST_F (EditorWindow, PopupItemsFollowTheScale)
{
    Tarnovex3AudioProcessor processor;
    storeSize (processor, 1300, 656);
    auto editor = openEditor (processor);
    auto& gui = editor->getContainer().gui;

    varnek::gui::PopupDisplay display;
    gui.addAndMakeVisible (display);
    editor->getContainer().onTransformChanged();
    EXPECT_FLOAT_EQ (display.standardItemHeight, 25.0f);

    editor->setSize (1560, 787);
    EXPECT_FLOAT_EQ (display.standardItemHeight, 30.0f);
    editor->setSize (2600, 1313);
    EXPECT_FLOAT_EQ (display.standardItemHeight, 50.0f);
    gui.removeChildComponent (&display);
}

// The instrument's look is the process's default while any of its editors is open.
TEST_F (EditorWindow, TheDefaultLookStaysWhileAnyEditorIsOpen)
{
    auto& frameworkDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    Tarnovex3AudioProcessor first, second;
    auto a = openEditor (first);
    auto* lookOfA = &a->getContainer().gui.getInstrumentLookAndFeel();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), lookOfA);

    auto b = openEditor (second);
    auto* lookOfB = &b->getContainer().gui.getInstrumentLookAndFeel();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), lookOfB);

    b.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), lookOfA) << "closing one leaves the other's look";

    auto c = openEditor (second);
    a.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &c->getContainer().gui.getInstrumentLookAndFeel())
        << "closing the older of two";
    c.reset();
    EXPECT_EQ (typeid (juce::LookAndFeel::getDefaultLookAndFeel()), typeid (frameworkDefault))
        << "the framework's own look once none is open";
}

// The editor as a host shows it: snapshots at the start-up scale and the design size.
TEST_F (EditorWindow, PaintsAtTheStartUpScaleAndTheDesignSize)
{
    Tarnovex3AudioProcessor processor;
    auto editor = openEditor (processor);

    const auto small = saveSnapshot (*editor, "editor-1560x787");
    EXPECT_EQ (small.getWidth(), 1560);
    EXPECT_EQ (small.getHeight(), 787);

    editor->setSize (2600, 1313);
    const auto full = saveSnapshot (*editor, "editor-2600x1313");

    EXPECT_EQ (full.getWidth(), 2600);

    // The instrument area shows the background picture, the bars their own colours.
    const auto areaPixel = full.getPixelAt (1300, 600);
    EXPECT_NE (areaPixel, juce::Colours::black) << "the background picture is drawn";
}

// The background is drawn from a copy at the window's scale: at the start-up scale
// (that copy is made while the editor is built), at scales reached by resizing (made
// then), at the design size (no copy) and back, the instrument area shows the picture
// as drawing it directly at that scale does, in the same place.
TEST_F (EditorWindow, TheBackgroundShowsThePictureAtEveryScale)
{
    Tarnovex3AudioProcessor processor;
    auto editor = openEditor (processor);
    auto& gui = editor->getContainer().gui;
    const auto picture = gui.getBackground();
    if (! picture.isValid())
        GTEST_SKIP() << "the data archive was not built";

    // Without the panels, and without the warning about the missing Init patch, the
    // area shows the picture alone.
    for (auto* child : gui.getChildren())
        child->setVisible (false);
    for (auto* child : editor->getChildren())
        child->setVisible (child == &editor->getContainer());

    for (const int width : { 1560, 1170, 2600, 1299, 1560 })
    {
        editor->setSize (width, width * Editor::designHeight / Editor::designWidth);
        const auto shown = editor->createComponentSnapshot (editor->getLocalBounds());
        saveSnapshot (*editor, "editor-background-" + juce::String (width));

        const float scale = editor->getScale();
        juce::Image expected (juce::Image::RGB, shown.getWidth(), shown.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.drawImage (picture, gui.getBounds().toFloat());
        }

        // Rows wholly inside the area; the two it shares with the bars are blended.
        const auto area = gui.getBounds().toFloat() * scale;
        int worst = 0;
        for (int y = (int) std::ceil (area.getY()) + 1; y < (int) std::floor (area.getBottom()) - 1; ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const auto a = shown.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                worst = juce::jmax (worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()));
            }
        EXPECT_LE (worst, 2) << "at width " << width;
    }
}

// Without the data archive the instrument area is black and the bars still work.
TEST (EditorWithoutArchive, TheInstrumentAreaIsBlackAndTheBarsWork)
{
    const auto root = tvxtest::makeScratchFolder ("no-archive");
    const juce::String processRoot (std::getenv (varnek::DataFolders::dataRootVariable));
    ::setenv (varnek::DataFolders::dataRootVariable, root.getFullPathName().toRawUTF8(), 1);
    DataArchive::reopenShared();
    {
        Tarnovex3AudioProcessor processor;
        auto editor = openEditor (processor);
        editor->setSize (2600, 1313);
        EXPECT_FALSE (editor->getContainer().gui.getBackground().isValid());

        const auto image = saveSnapshot (*editor, "editor-no-archive");
        // (Away from the start-up warning, which stays where it opened.)
        EXPECT_EQ (image.getPixelAt (1800, 1000), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (20, 600), juce::Colours::black);

        auto& instance = processor.getPerInstanceSettings();
        editor->getContainer().frame.header.browseButton.triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return (bool) instance[varnek::IDs::isBrowserVisible]; }));
    }
    ::setenv (varnek::DataFolders::dataRootVariable, processRoot.toRawUTF8(), 1);
    DataArchive::reopenShared();
    root.deleteRecursively();
}

namespace
{
    struct StandInTableEditorWindow : Tvx_TableEditorWindowBase
    {
        explicit StandInTableEditorWindow (bool& deletedFlag)
            : deleted (deletedFlag)
        {
            setSize (300, 200);
        }
        ~StandInTableEditorWindow() override { deleted = true; }

        juce::ValueTree getGUIState() override { return state; }
        void setGUIState (const juce::ValueTree& s) override { state = s; }

        juce::ValueTree state { "TableEditorGUIState" };
        bool& deleted;
    };
}

// The window's close button hides it inside its own click: the window must survive
// that click and go on the next message, leaving its grid settings behind.
TEST_F (EditorWindow, TheTableEditorWindowGoesOnTheNextMessageAndItsStateStays)
{
    juce::Desktop::getInstance();
    installTolerantXErrorHandler();
    Tarnovex3AudioProcessor processor;
    auto editor = openEditor (processor);
    auto& gui = editor->getContainer().gui;

    bool deleted = false;
    auto window = std::make_unique<StandInTableEditorWindow> (deleted);
    auto* raw = window.get();
    raw->state.setProperty ("xDivisions", 8, nullptr);
    gui.adoptTableEditorWindow (std::move (window));
    raw->setVisible (true);
    EXPECT_EQ (gui.getTableEditorWindow(), raw);

    raw->closeWindow();
    EXPECT_FALSE (deleted) << "not inside its own click";
    EXPECT_EQ (gui.getTableEditorWindow(), nullptr);
    EXPECT_EQ ((int) gui.getSavedTableEditorState()["xDivisions"], 8);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return deleted; }));

    // The next window gets the grid settings back when it shows.
    bool secondDeleted = false;
    auto second = std::make_unique<StandInTableEditorWindow> (secondDeleted);
    auto* secondRaw = second.get();
    gui.adoptTableEditorWindow (std::move (second));
    secondRaw->setVisible (true);
    EXPECT_EQ ((int) secondRaw->state["xDivisions"], 8);

    editor.reset();
    EXPECT_TRUE (secondDeleted) << "an open window goes with the editor";
}

// In the editor the footer's "Clear" empties the controller map at once, without
// asking first.
TEST_F (EditorWindow, ClearEmptiesTheMidiMapWithoutAnAlert)
{
    Tarnovex3AudioProcessor processor;
    auto editor = openEditor (processor);
    auto& manager = processor.getMidiCCManager();
    auto& tree = manager.getMidiCCTree();

    tree.setProperty ("param", "FilterFreq", nullptr);
    manager.assignController (21);
    tree.setProperty ("param", "Volume", nullptr);
    manager.assignController (22);
    ASSERT_EQ (tree.getNumChildren(), 2);

    const int alertsBefore = editor->getAlertManager().getNumAlerts();
    tree.setProperty ("learn", true, nullptr);
    editor->getContainer().frame.footer.clearButton.triggerClick();
    pumpMessagesFor (50);
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_EQ (editor->getAlertManager().getNumAlerts(), alertsBefore);
    tree.setProperty ("learn", false, nullptr);
}
