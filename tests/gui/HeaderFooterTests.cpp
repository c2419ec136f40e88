/*
 * Checks the bars at the editor's top and bottom: the icons, the header with its logo, display and
 * buttons, the footer with its clock, tempo, learn and undo controls, and the frame that holds
 * both. Two fixtures build a real processor on a test data root and join one bar to it, so a click
 * can be followed to the processor's settings trees, parameters or MIDI mappings and back to what
 * the bar shows. Tests that click put the component on the desktop first. Where the answer comes
 * through the message loop, they pump until it shows. Each TearDown destroys the bar before the
 * processor whose trees it was given.
 */
#include "BrowserTestHost.h"
#include "GuiTestSupport.h"
#include "MessagePump.h"

#include "Editor/Tvx_PluginFooterComponent.h"
#include "Editor/Tvx_PluginHeaderComponent.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "Resources/EmbeddedResources.h"

#include "VK_Shared_Lib/GUI/AlertManager.h"
#include "VK_Shared_Lib/GUI/Alerts.h"
#include "VK_Shared_Lib/GUI/KitIcons.h"
#include "VK_Shared_Lib/GUI/PluginFrameComponent.h"
#include "VK_Shared_Lib/GUI/PluginSettingsDialogue.h"
#include "VK_Shared_Lib/MidiCC/MidiCCManager.h"

#include <set>

using namespace tvxtest::gui;
using tvxtest::pumpMessagesFor;

namespace
{
    // Every shape of an icon is a filled path in pure black, at the given view box,
    // and the product's Resources copy is the same drawing.
    struct IconCase { const char* text; const char* resource; int width, height; };

    TEST (KitIcons, AreFilledPureBlackAtTheirViewBoxes)
    {
        using namespace varnek::gui::KitIcons;
        // Each row pairs the kit's own SVG text with the name under which the product embeds its
        // copy, and gives the width and height of the view box.
        const IconCase cases[] = {
            { booksIcon, "browse_svg", 33, 50 },         { trayIcon, "save_svg", 50, 43 },
            { heartFilledIcon, "heartfilled_svg", 50, 45 }, { heartOutlineIcon, "heartoutline_svg", 50, 44 },
            { triangleUpIcon, "upfilled_svg", 50, 28 },  { triangleDownIcon, "downfilled_svg", 50, 28 },
            { metronomeIcon, "tempo_svg", 35, 50 },      { forkVibratingIcon, "tuneon_svg", 48, 50 },
            { forkIcon, "tuneoffwide_svg", 48, 50 },     { arrowLeftIcon, "undo_svg", 37, 38 },
            { arrowRightIcon, "redo_svg", 37, 38 },      { clockIcon, "clock_svg", 50, 50 },
            { cogIcon, "settings_svg", 50, 50 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.resource);
            auto xml = juce::XmlDocument::parse (c.text);
            ASSERT_NE (xml, nullptr);
            // The attribute is compared as text, so the box must start at the origin and use whole
            // numbers with single spaces: the first row has to read exactly "0 0 33 50".
            EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 " + juce::String (c.width) + " " + juce::String (c.height));

            int paths = 0;
            // Only the direct children of the svg element are walked, so a group placed around the
            // paths fails on its tag name and cannot hide shapes from the checks.
            for (auto* e : xml->getChildIterator())
            {
                EXPECT_EQ (e->getTagName(), "path");
                EXPECT_EQ (e->getStringAttribute ("fill"), "#000000");
                EXPECT_FALSE (e->hasAttribute ("stroke"));
                ++paths;
            }
            EXPECT_GT (paths, 0);

            // The drawing stays inside its box
            auto drawable = juce::Drawable::createFromSVG (*xml);
            ASSERT_NE (drawable, nullptr);
            const auto bounds = drawable->getDrawableBounds();
            // The hundredth of a unit on every side allows for rounding in the bounds of the
            // parsed path.
            EXPECT_GE (bounds.getX(), -0.01f);
            EXPECT_GE (bounds.getY(), -0.01f);
            EXPECT_LE (bounds.getRight(), (float) c.width + 0.01f);
            EXPECT_LE (bounds.getBottom(), (float) c.height + 0.01f);
            // and fills it along one side at least.
            EXPECT_TRUE (bounds.getWidth() >= 0.9f * (float) c.width || bounds.getHeight() >= 0.9f * (float) c.height);

            int size = 0;
            // The resource comes as bytes with their length in size, and the string is built from
            // exactly that many. Both texts are trimmed, so a line break at the end of one copy
            // does not count as a difference.
            const char* resource = EmbeddedResources::getNamedResource (c.resource, size);
            ASSERT_NE (resource, nullptr);
            EXPECT_EQ (juce::String::fromUTF8 (resource, size).trim(), juce::String (c.text).trim());
        }
    }

    // A browser that counts what the header asks of it.
    class CountingBrowser : public Tvx_PatchBrowser
    {
    public:
        using Tvx_PatchBrowser::Tvx_PatchBrowser;
        // The base class's quick save is not called, so a test can count the requests without a
        // patch being written.
        void doQuickSave() override { ++quickSaves; }
        int quickSaves = 0;
    };

    // The header bar at its design size, joined to a real processor and to a counting browser. The
    // header holds plain pointers to the processor's trees, the browser and the patch manager, so
    // it has to be destroyed before them, as TearDown does.
    struct HeaderFixture : DataRootTest
    {
        void SetUp() override
        {
            DataRootTest::SetUp();
            // The place of this call matters: the base has set up the data root to write into, and
            // the processor, which reads the library at its start, does not exist yet. Being
            // called from SetUp and not from a constructor, it reaches the override of a derived
            // fixture.
            writePatches();
            processor = std::make_unique<Tarnovex3AudioProcessor>();
            header = std::make_unique<Tvx_PluginHeaderComponent> (processor->getTreeState());
            browser = std::make_unique<CountingBrowser> (processor->getPatchManager());
            // Two trees are handed over: the per-instance one holds isBrowserVisible, which
            // browserOpen reads, and the user's one holds lyxFontSize, which the font size test
            // sets.
            header->setInstanceSettingsTree (&processor->getPerInstanceSettings());
            header->setUserSettingsTree (processor->getUserSettings().get());
            header->setPatchBrowser (browser.get());
            header->setPatchManager (&processor->getPatchManager());
            header->setSize (2600, 73);
        }

        void TearDown() override
        {
            // The logo test drops the header and can stop at a failed assertion before it has
            // built another, so the pointer may be null here.
            if (header != nullptr)
                header->removeFromDesktop();
            header.reset();
            browser.reset();
            processor.reset();
            // Messages still queued by the destroyed objects run now, while the data root is still
            // in place.
            pumpMessagesFor (20);
            DataRootTest::TearDown();
        }

        // A property that was not set yet converts to false, so a browser that was never opened
        // counts as closed.
        bool browserOpen() { return (bool) processor->getPerInstanceSettings().getProperty ("isBrowserVisible"); }

        // Patch files the library finds when the processor starts.
        virtual void writePatches() {}

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<Tvx_PluginHeaderComponent> header;
        std::unique_ptr<CountingBrowser> browser;
    };

    TEST_F (HeaderFixture, LaysOutAtTheDesignSize)
    {
        struct Case { juce::Component* c; juce::Rectangle<int> bounds; const char* name; };
        // The arrows follow from the display: it ends at 976 + 650 = 1626, where the previous
        // button begins, and that one ends at 1656, ten pixels before the next button at 1666.
        const Case cases[] = {
            { header->display.get(), { 976, 15, 650, 44 }, "display" },
            { &header->logo, { 24, 16, 180, 41 }, "logo" },
            { &header->browseButton, { 862, 18, 34, 37 }, "browse" },
            { &header->favouriteButton, { 930, 11, 34, 51 }, "favourite" },
            { &header->previousButton, { 1626, 11, 30, 51 }, "previous" },
            { &header->nextButton, { 1666, 11, 30, 51 }, "next" },
            { &header->saveButton, { 1730, 11, 34, 51 }, "save" },
            { &header->settingsButton, { 2542, 11, 34, 51 }, "settings" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (c.c->getBounds(), c.bounds) << c.name;

        EXPECT_EQ (header->previousButton.getName(), "PrevPatch");
        EXPECT_EQ (header->nextButton.getName(), "NextPatch");

        const auto image = saveSnapshot (*header, "header-bar");
        // This point lies in the plain bar, left of the logo, which begins at x = 24.
        EXPECT_EQ (image.getPixelAt (2, 1), juce::Colour (0xff333335));
        // The lighter band behind the favourite, the display and the arrows.
        EXPECT_EQ (image.getPixelAt (920, 37), juce::Colour (0xff4f4e4e));
        // The band's right edge is pinned between two points: 1700 is just past the next button's
        // end at 1666 + 30 = 1696 and still in the band, while 1720 is outside it and before the
        // save button at 1730.
        EXPECT_EQ (image.getPixelAt (1700, 37), juce::Colour (0xff4f4e4e));
        EXPECT_NE (image.getPixelAt (1720, 37), juce::Colour (0xff4f4e4e));
    }

    // The picture reduced to w x h by averaging, for each pixel, the source pixels
    // whose centres fall in it (premultiplied), as a reference for a drawn reduction.
    juce::Image averagedReduction (const juce::Image& source, int w, int h)
    {
        juce::Image out (juce::Image::ARGB, w, h, true);
        // Source pixels for each output pixel: a picture 360 wide reduced to 180 gives sx = 2.
        const double sx = (double) source.getWidth() / w, sy = (double) source.getHeight() / h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                double a = 0, r = 0, g = 0, b = 0;
                int n = 0;
                // A source row v has its centre at v + 0.5, so the first one taken is the lowest
                // whose centre is not above the cell. With sy = 2 and y = 3 the cell runs from 6
                // to 8: the loop starts at ceil (5.5) = 6 and stops before 8, as 8.5 is not below
                // 8. Neighbouring cells share no row and leave none out.
                for (int v = (int) std::ceil (y * sy - 0.5); v + 0.5 < (y + 1) * sy && v < source.getHeight(); ++v)
                    for (int u = (int) std::ceil (x * sx - 0.5); u + 0.5 < (x + 1) * sx && u < source.getWidth(); ++u)
                    {
                        const auto c = source.getPixelAt (u, v);
                        a += c.getFloatAlpha();
                        // Colour counts by its alpha, so clear pixels do not tint the result: an
                        // opaque white pixel averaged with a clear black one gives white at half
                        // alpha, not grey.
                        r += c.getFloatRed() * c.getFloatAlpha();
                        g += c.getFloatGreen() * c.getFloatAlpha();
                        b += c.getFloatBlue() * c.getFloatAlpha();
                        ++n;
                    }
                // Dividing the colour sums by the summed alpha undoes the weighting, while alpha
                // itself is averaged over the count. A cell with no pixels or only clear ones is
                // skipped, which avoids a division by zero and leaves the transparent pixel the
                // image was created with.
                if (n > 0 && a > 0)
                    out.setPixelAt (x, y, juce::Colour::fromFloatRGBA ((float) (r / a), (float) (g / a), (float) (b / a), (float) (a / n)));
            }
        return out;
    }

    // The header shows its own embedded logo, with the data archive and without it,
    // and draws it reduced so that the small lettering stays whole at every scale.
    TEST_F (HeaderFixture, TheLogoIsTheHeadersOwnPictureAndStaysLegible)
    {
        int size = 0;
        const char* png = EmbeddedResources::getNamedResource (Tvx_PluginHeaderComponent::headerLogoResource, size);
        ASSERT_NE (png, nullptr);
        const auto picture = juce::ImageFileFormat::loadFrom (png, (size_t) size);
        ASSERT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 360, 82));

        const auto samePicture = [&] (const juce::Image& shown)
        {
            // The sizes are compared first, because the loop runs over the reference picture only
            // and would not notice that the shown one is larger.
            if (shown.getBounds() != picture.getBounds())
                return false;
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < picture.getWidth(); ++x)
                    if (shown.getPixelAt (x, y) != picture.getPixelAt (x, y))
                        return false;
            return true;
        };
        EXPECT_TRUE (samePicture (header->logo.getImage())) << "with the archive";

        // The old header goes, the archive file is deleted and the shared archive is reopened
        // before the new header is built, so its constructor has to find the logo with no archive
        // there. The new header gets no browser, settings or patch manager, since only its logo is
        // looked at.
        header.reset();
        ASSERT_TRUE (varnek::getDataArchiveFile().deleteFile());
        DataArchive::reopenShared();
        header = std::make_unique<Tvx_PluginHeaderComponent> (processor->getTreeState());
        header->setSize (2600, 73);
        EXPECT_TRUE (samePicture (header->logo.getImage())) << "without the archive";

        // At the design size and at the scale an editor opens at, the logo as drawn
        // is the picture averaged down to its size on screen, within a few steps of
        // 255 on average (drawn straight from the picture, whole strokes of the name
        // fall between the pixels that are read).
        for (const float scale : { 1.0f, 0.6f })
        {
            // The snapshot is taken at the scale itself, so it holds the pixels as drawn on
            // screen: at 0.6 the 180 by 41 logo becomes 108 by 25.
            const auto shown = header->logo.createComponentSnapshot (header->logo.getLocalBounds(), false, scale);
            // The image placement says where the picture lands inside the logo component.
            // Multiplying by the scale turns that rectangle into pixels of the snapshot.
            const auto area = header->logo.getImagePlacement()
                                  .appliedTo (picture.getBounds().toFloat(), header->logo.getLocalBounds().toFloat()) * scale;
            // The container's corner is the offset of the picture in the snapshot, while the
            // reference gets the rounded size of the area, so that both can be walked pixel by
            // pixel.
            const auto cells = area.getSmallestIntegerContainer();
            const auto reference = averagedReduction (picture, juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()));
            double difference = 0;
            int n = 0;
            for (int y = 0; y < reference.getHeight(); ++y)
                for (int x = 0; x < reference.getWidth(); ++x)
                {
                    const int px = cells.getX() + x, py = cells.getY() + y;
                    // Rounding can make the reference reach past the snapshot's edge. Such pixels
                    // are left out of n too, so they do not dilute the average.
                    if (px >= shown.getWidth() || py >= shown.getHeight())
                        continue;
                    // Alpha tells how much of a pixel the strokes cover, which is what a poor
                    // reduction gets wrong, whatever their colour.
                    difference += std::abs (shown.getPixelAt (px, py).getFloatAlpha() - reference.getPixelAt (x, y).getFloatAlpha());
                    ++n;
                }
            ASSERT_GT (n, 0);
            // The mean difference, between 0 and 1, is put on the scale of 255: a mean of 0.02
            // counts as 5.1 and passes, 0.03 counts as 7.65 and fails.
            EXPECT_LT (difference / n * 255.0, 6.0) << "at scale " << scale;

            // The maker's name (right of the mark) stands at least 8 pixels high on
            // screen at the scale an editor opens at, and more at the design size.
            int top = picture.getHeight(), bottom = -1;
            // Looks for the first and last row with solid ink. Starting at two fifths of the
            // width, x = 144 of 360, leaves out the mark, and the alpha limit leaves out the faint
            // edges of the letters.
            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = picture.getWidth() * 2 / 5; x < picture.getWidth(); ++x)
                    if (picture.getPixelAt (x, y).getAlpha() > 128)
                    {
                        top = juce::jmin (top, y);
                        bottom = juce::jmax (bottom, y);
                    }
            ASSERT_GE (bottom, top);
            const double nameHeight = (double) (bottom - top + 1) * area.getHeight() / picture.getHeight();
            // The limit grows with the scale: 8 pixels at 0.6 and 8 / 0.6, about 13.3, at the
            // design size.
            EXPECT_GE (nameHeight, 8.0 / 0.6 * scale) << "at scale " << scale;

            // As drawn at that scale, each pixel enlarged four times to look at.
            const auto bar = header->createComponentSnapshot ({ 0, 0, 300, 73 }, true, scale);
            // Low resampling quality copies pixels without blending them, so the enlarged picture
            // shows the drawn pixels as plain blocks.
            writePng (bar.rescaled (bar.getWidth() * 4, bar.getHeight() * 4, juce::Graphics::lowResamplingQuality),
                      "header-logo-at-" + juce::String (scale, 1) + "-enlarged");
        }
    }

    TEST_F (HeaderFixture, ShowsTheWelcomeForAnUnnamedPatchAtOpeningOnly)
    {
        // With its children removed the current patch has no metadata and so no name. The header
        // has to be built again afterwards, because the welcome is chosen when the display is
        // made.
        processor->getPatchManager().currentPatch.removeAllChildren (nullptr);
        header.reset();
        header = std::make_unique<Tvx_PluginHeaderComponent> (processor->getTreeState());
        EXPECT_EQ (header->display->getNameLabel().getText(), "Welcome to Tarnovex3");

        // The same nameless patch, now reported as a change, must give an empty name and not the
        // welcome again.
        header->display->patchChanged (processor->getPatchManager());
        EXPECT_EQ (header->display->getNameLabel().getText(), "");

        header->display->currentPatchSaved (processor->getPatchManager());
        EXPECT_EQ (header->display->getNameLabel().getText(), "Patch Quick Saved");
        // The notice is shown for a time only: the display's timer must be running with an
        // interval of 4000 ms once the save is reported.
        EXPECT_EQ (header->display->getTimerInterval(), 4000);
    }

    TEST_F (HeaderFixture, SaveAndBrowseDriveTheBrowserAndItsSaveMenu)
    {
        ASSERT_TRUE (showOnDesktop (*header));
        Mouse mouse;

        {
            // The command key is given both as the faked modifier state and in the click's own
            // events, so it is seen whichever of the two is read. The block ends the faked state
            // before the plain clicks that follow, which must not count as quick saves.
            ScopedFakeModifiers ctrl (juce::ModifierKeys::commandModifier);
            Mouse (juce::ModifierKeys::commandModifier).click (header->saveButton);
        }
        EXPECT_EQ (browser->quickSaves, 1);
        EXPECT_FALSE (browserOpen());
        EXPECT_FALSE (browser->isSaveMenuVisible());

        // Both buttons work on one browser. Save opens it with the save menu, browse then only
        // switches that menu away, and save brings it back. A click on save while its own menu
        // shows closes the browser. The toggle states follow the view that is open.
        mouse.click (header->saveButton);
        EXPECT_TRUE (browserOpen());
        EXPECT_TRUE (browser->isVisible());
        EXPECT_TRUE (browser->isSaveMenuVisible());
        EXPECT_TRUE (header->saveButton.getToggleState());
        EXPECT_FALSE (header->browseButton.getToggleState());

        mouse.click (header->browseButton);
        EXPECT_TRUE (browserOpen());
        EXPECT_FALSE (browser->isSaveMenuVisible());
        EXPECT_TRUE (header->browseButton.getToggleState());
        EXPECT_FALSE (header->saveButton.getToggleState());

        mouse.click (header->saveButton);
        EXPECT_TRUE (browserOpen());
        EXPECT_TRUE (browser->isSaveMenuVisible());
        pumpMessagesFor (600);   // two clicks, not a double click
        mouse.click (header->saveButton);
        EXPECT_FALSE (browserOpen());
        EXPECT_FALSE (browser->isVisible());
        EXPECT_EQ (browser->quickSaves, 1);

        // A press on the display released outside it opens nothing; a click opens.
        const auto display = header->display->getBounds().toFloat();
        // The events go to the header in its own coordinates, with the press at the display's
        // centre near (1301, 37) and the release at its far left. Only the release decides that
        // this was no click.
        mouse.down (*header, display.getCentre());
        mouse.up (*header, { 10.0f, 10.0f });
        EXPECT_FALSE (browserOpen());
        mouse.click (*header, display.getCentre());
        EXPECT_TRUE (browserOpen());
    }

    // The maker's name in a picture of the browser's logo as it is shown: the ink to
    // the right of the mark's orange dot, within `area`; its height in pixels, 0 when
    // there is no dot.
    int logoNameHeight (const juce::Image& shown, juce::Rectangle<int> area)
    {
        // Clipping lets a caller pass an area that runs over the picture's edge.
        area = area.getIntersection (shown.getBounds());
        int dotRight = -1;
        // Finds the last column of the dot. A pixel is orange when red is strong while green and
        // blue stay low, so white letters, with all three high, are not taken for it.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = shown.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() < 140 && c.getBlue() < 80)
                    dotRight = juce::jmax (dotRight, x);
        if (dotRight < 0)
            return 0;
        int top = area.getBottom(), bottom = area.getY() - 1;
        // The search for bright ink starts two columns after the dot's last one, which keeps its
        // softened edge from being measured as part of the name.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = dotRight + 2; x < area.getRight(); ++x)
                if (shown.getPixelAt (x, y).getPerceivedBrightness() > 0.5f)
                {
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        // When no bright pixel was found, top and bottom still have their starting values and the
        // difference is negative, so it is held to 0 and the caller's limit of 8 fails.
        return juce::jmax (0, bottom - top + 1);
    }

    // The browser's logo, also shown in alerts and the settings dialogue: in each, at
    // the size an editor opens at, the maker's name stands at least 8 pixels high.
    TEST_F (HeaderFixture, TheBrowserLogoNameIsLegibleWhereverItIsShown)
    {
        installTolerantXErrorHandler();
        ASSERT_TRUE (browser->logo.getImage().isValid());
        ASSERT_EQ (browser->logo.getImage().getWidth(), 400);
        constexpr float scale = Tarnovex3AudioProcessorEditor::defaultScale;

        // The browser is laid out at the design size and drawn at the editor's scale.
        browser->setSize (2494, 1092);
        const auto corner = browser->logo.getBounds();
        const auto inBrowser = browser->createComponentSnapshot (corner, true, scale);
        writePng (inBrowser, "browser-logo");

        // An alert on an editor of the size it opens at.
        juce::Component editor;
        // The alert is laid out in the pixels of an editor already reduced to its opening size,
        // unlike the browser above, so its snapshot is taken without a scale.
        editor.setSize (juce::roundToInt (Tarnovex3AudioProcessorEditor::designWidth * scale),
                        juce::roundToInt (Tarnovex3AudioProcessorEditor::designHeight * scale));
        varnek::gui::AlertManager alerts;
        alerts.setParent (&editor);
        alerts.showAlertWithButtons ("Delete collection", "The collection \"Pads\" will be deleted.", nullptr, { "Yes", "No" });
        auto* alert = alerts.getTopAlert();
        ASSERT_NE (alert, nullptr);
        const auto inAlert = alert->createComponentSnapshot (alert->getLocalBounds());
        writePng (inAlert, "alert-logo");

        header->toggleSettingsWindow();
        auto* window = header->getSettingsWindow();
        ASSERT_NE (window, nullptr);
        auto* dialogue = dynamic_cast<varnek::gui::PluginSettingsDialogue*> (window->getContentComponent());
        ASSERT_NE (dialogue, nullptr);
        Tvx_PluginHeaderComponent::sizeSettingsDialogue (*dialogue);
        const auto inDialogue = dialogue->createComponentSnapshot (dialogue->getLocalBounds());
        writePng (inDialogue, "settings-logo");

        // The logo's corner of each (the alert's and the dialogue's outlines are orange
        // too, so the search stays inside them).
        const auto a = alert->getLocalBounds();
        // Each search starts inside the outline, 10 pixels in for the alert and 20 for the
        // dialogue. A logo whose dot is not found gives height 0 and fails below under the name of
        // its place.
        const std::pair<const char*, int> cases[] = {
            { "browser", logoNameHeight (inBrowser, inBrowser.getBounds()) },
            { "alert", logoNameHeight (inAlert, { 10, 10, a.getHeight(), a.getHeight() / 4 }) },
            { "settings dialogue", logoNameHeight (inDialogue, { 20, 20, dialogue->getWidth() / 3, 110 }) },
        };
        for (const auto& [where, height] : cases)
            EXPECT_GE (height, 8) << where;
        // The manager lets go of the local editor component before either of them is destroyed.
        alerts.setParent (nullptr);
    }

    TEST_F (HeaderFixture, FontSizeSettingScalesTheBrowser)
    {
        // The setting is an index, not a scale. The order checks that each scale replaces the last
        // one: after 1.5 the index 0 must give 1.0, whereas multiplying would leave it at 1.5. No
        // message is pumped, so the browser has to follow within setProperty.
        const std::pair<int, float> cases[] = { { 5, 1.5f }, { 0, 1.0f }, { 2, 1.2f } };
        for (auto [index, scale] : cases)
        {
            processor->getUserSettings()->setProperty ("lyxFontSize", index, nullptr);
            EXPECT_FLOAT_EQ (browser->getFontScale(), scale) << index;
        }
    }

    TEST_F (HeaderFixture, AFavouriteClickWithoutALibraryEntryChangesNothing)
    {
        ASSERT_TRUE (showOnDesktop (*header));
        // The test only means something while the current patch has no entry in the library:
        // either it has no path at all, or no entry carries that path.
        ASSERT_TRUE (processor->getPatchManager().getCurrentPatchPath().isEmpty()
                     || ! processor->getPatchManager().library->getLibrary()
                              .getChildWithProperty ("path", processor->getPatchManager().getCurrentPatchPath()).isValid());
        const bool before = header->favouriteButton.getToggleState();
        Mouse().click (header->favouriteButton);
        EXPECT_EQ (header->favouriteButton.getToggleState(), before);
    }

    // Puts three patches into the library before the processor starts: an installed one, a user
    // patch that stays whole, and a user patch whose file the test damages and restores.
    struct HeaderWithPatches : HeaderFixture
    {
        void writePatches() override
        {
            installed = writeLibraryPatch ("Factory Keys", "Factory", true);
            own = writeLibraryPatch ("Own Keys", "Mine", false);
            broken = writeLibraryPatch ("Broken Keys", "Mine", false);
        }

        void load (const juce::File& file)
        {
            // Selecting a path in the library starts the load, and the wait ends when the manager
            // reports that path as current. For a patch that is already current the wait is over
            // at once. A failed assertion here leaves only this helper, not the test that called
            // it.
            auto& manager = processor->getPatchManager();
            manager.library->setSelectedPatch (file.getFullPathName());
            ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return manager.getCurrentPatchPath() == file.getFullPathName(); }));
        }

        juce::File installed, own, broken;
    };

    // The heart shows what is stored, in the patch file or in the user's own record
    // of favourites: a click the file refuses leaves it empty, an installed patch's
    // heart stays filled without its file being written, and a load shows the mark
    // again.
    TEST_F (HeaderWithPatches, TheHeartShowsWhatIsStored)
    {
        ASSERT_TRUE (showOnDesktop (*header));
        // The rows point at the fixture's File members, so a row can be recognised by address, as
        // the check for the installed patch does below.
        struct Case { const char* what; const juce::File* file; bool unreadable; bool stored; };
        const Case cases[] = {
            { "installed factory patch", &installed, false, true },
            { "user patch", &own, false, true },
            { "user patch the file refuses", &broken, true, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            load (*c.file);
            EXPECT_FALSE (header->favouriteButton.getToggleState());
            // The file is cut short only after the load, so the patch is current and in the
            // library when the click comes, but its XML can no longer be parsed to store the mark.
            if (c.unreadable)
                ASSERT_TRUE (c.file->replaceWithText ("<patch><meta"));
            const auto text = c.file->loadFileAsString();

            Mouse().click (header->favouriteButton);
            EXPECT_EQ (header->favouriteButton.getToggleState(), c.stored);
            if (c.file == &installed)
            {
                EXPECT_EQ (c.file->loadFileAsString(), text) << "nothing written into the installed folder";
            }
            // The file is written whole again, so that the loads below can read it. The new file
            // carries no mark, which agrees with the empty heart expected afterwards.
            if (c.unreadable)
                ASSERT_TRUE (writeLibraryPatch ("Broken Keys", "Mine", false).existsAsFile());

            // Another patch is loaded in between, because asking for the current one would satisfy
            // load's wait without a change. The user patch serves for this, except for its own
            // row, where the installed one does.
            load (c.file == &own ? installed : own);
            load (*c.file);
            EXPECT_EQ (header->favouriteButton.getToggleState(), c.stored) << "after a load";
        }
        saveSnapshot (*header, "header-heart-after-refusal");
    }

    // The frame takes clicks only on its bars.
    TEST (PluginFrame, PassesClicksBetweenTheBarsToWhatLiesBehind)
    {
        Tarnovex3AudioProcessor processor;
        // Fills the window under the frame and counts the presses that get through it.
        struct Behind : juce::Component { void mouseDown (const juce::MouseEvent&) override { ++presses; } int presses = 0; };
        juce::Component window;
        Behind behind;
        varnek::gui::PluginFrameComponent<Tvx_PluginHeaderComponent, Tvx_PluginFooterComponent> frame (processor.getTreeState());
        window.setSize (1300, 600);
        window.addAndMakeVisible (behind);
        window.addAndMakeVisible (frame);
        behind.setBounds (window.getLocalBounds());
        frame.setBounds (window.getLocalBounds());

        // The bars keep their design heights of 73 and 40 in a smaller window, so at 600 high the
        // footer begins at 560.
        EXPECT_EQ (frame.header.getBounds(), juce::Rectangle<int> (0, 0, 1300, 73));
        EXPECT_EQ (frame.footer.getBounds(), juce::Rectangle<int> (0, 560, 1300, 40));
        EXPECT_TRUE (frame.shadowImage.isValid());
        EXPECT_EQ (frame.shadowRadius, 35);

        ASSERT_TRUE (showOnDesktop (window));
        Mouse().click (window, { 650.0f, 300.0f });
        EXPECT_EQ (behind.presses, 1);
        // The edge is tested to the pixel: y = 73 is the first row below the header and reaches
        // the component behind, while y = 72 is the header's last row and leaves the count at 2.
        Mouse().click (window, { 650.0f, 73.0f });
        EXPECT_EQ (behind.presses, 2);
        Mouse().click (window, { 300.0f, 72.0f });
        EXPECT_EQ (behind.presses, 2);

        saveSnapshot (window, "frame");

        // A menu drawn with a bar's look goes with the frame.
        auto second = std::make_unique<varnek::gui::PluginFrameComponent<Tvx_PluginHeaderComponent, Tvx_PluginFooterComponent>> (processor.getTreeState());
        window.addAndMakeVisible (*second);
        second->setBounds (window.getLocalBounds());
        auto& desktop = juce::Desktop::getInstance();
        // An open menu is a desktop window of its own, so counting the desktop's components before
        // and after tells whether it is there.
        const int windowsBefore = desktop.getNumComponents();
        // A popup menu dismisses itself when its application is not in front, so the window takes
        // the focus before the menu opens.
        ASSERT_TRUE (focusWindowOf (window));
        {
            // The menu object may go at the end of this block: the window opened by showMenuAsync
            // has its own items. It still draws with the footer's look, which belongs to the
            // second frame.
            juce::PopupMenu menu;
            menu.addItem (1, "Item");
            menu.setLookAndFeel (&second->footer.getLookAndFeel());
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&second->footer.undoButton));
        }
        EXPECT_TRUE (waitForWindowCount ([&] (int n) { return n == windowsBefore + 1; }));
        pumpMessagesFor (100);
        EXPECT_EQ (desktop.getNumComponents(), windowsBefore + 1) << "the menu stays while its frame is there";
        second.reset();
        EXPECT_TRUE (waitForWindowCount ([&] (int n) { return n == windowsBefore; }));
        window.removeFromDesktop();
    }

    // The footer bar at its design size on a real processor. It is given no alert manager, so
    // Clear acts without asking. The footer goes before the processor, whose trees and MIDI
    // manager it uses.
    struct FooterFixture : DataRootTest
    {
        void SetUp() override
        {
            DataRootTest::SetUp();
            processor = std::make_unique<Tarnovex3AudioProcessor>();
            footer = std::make_unique<Tvx_PluginFooterComponent> (processor->getTreeState());
            footer->setMidiCCManager (&processor->getMidiCCManager(), nullptr);
            footer->setSize (2600, 40);
        }

        void TearDown() override
        {
            if (footer != nullptr)
                footer->removeFromDesktop();
            footer.reset();
            processor.reset();
            pumpMessagesFor (20);
            DataRootTest::TearDown();
        }

        // Takes a value in the parameter's own range and converts it to the 0 to 1 that
        // setValueNotifyingHost expects.
        void setParameter (const char* id, float real)
        {
            auto* p = processor->getTreeState().getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (real));
        }

        // The learn switch is a property of the MIDI mapping tree, so this reads the stored state
        // and not the button's.
        bool learning() { return (bool) processor->getMidiCCManager().getMidiCCTree().getProperty ("learn"); }

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<Tvx_PluginFooterComponent> footer;
    };

    TEST_F (FooterFixture, LaysOutAtTheDesignSize)
    {
        struct Case { juce::Component* c; juce::Rectangle<int> bounds; const char* name; };
        // The right group is packed from the edge inwards: 40 of margin puts the end of redo at
        // 2560, redo and undo take 40 each down to 2480, and "CC" and "Clear" take 80 each down to
        // 2320.
        const Case cases[] = {
            { &footer->clockButton, { 20, 5, 40, 30 }, "clock" },
            { &footer->clockLabel, { 60, 0, 40, 40 }, "int/ext" },
            { &footer->tempoSlider, { 160, 2, 80, 36 }, "tempo" },
            { &footer->redoButton, { 2520, 9, 40, 28 }, "redo" },
            { &footer->undoButton, { 2480, 6, 40, 28 }, "undo" },
            { &footer->learnButton, { 2400, 0, 80, 40 }, "CC" },
            { &footer->clearButton, { 2320, 0, 80, 40 }, "Clear" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (c.c->getBounds(), c.bounds) << c.name;
        EXPECT_EQ (footer->tempoIconArea, juce::Rectangle<float> (120, 8, 40, 24));
        EXPECT_FALSE (footer->tuningButton.isVisible());
        EXPECT_FALSE (footer->tuningSlider.isVisible());

        // The kit's right group is three tenths of the width.
        footer->setSize (1000, 40);
        // Its margin, redo, undo, "CC" and "Clear" take 280 of it.
        EXPECT_EQ (footer->redoButton.getRight(), 1000 - 40);
        // Three tenths of 1000 are 300, so the group begins at 700. Its contents need 280 and are
        // set from the right, which leaves 20 free before "Clear" at 720.
        EXPECT_EQ (footer->clearButton.getX(), 1000 - 300 + 20);
        footer->setSize (2600, 40);

        const auto image = saveSnapshot (*footer, "footer-bar");
        EXPECT_EQ (image.getPixelAt (2, 1), juce::Colour (0xff333335));
    }

    TEST_F (FooterFixture, LearnSwitchGoesThroughUndoAndClearShowsOnlyWhileLearning)
    {
        ASSERT_TRUE (showOnDesktop (*footer));
        EXPECT_FALSE (footer->clearButton.isVisible());

        // A new transaction keeps the click apart from whatever was recorded while the footer was
        // built, so the undo below takes back the click alone.
        processor->getUndoManager().beginNewTransaction();
        Mouse().click (footer->learnButton);
        EXPECT_TRUE (learning());
        EXPECT_TRUE (footer->learnButton.getToggleState());
        EXPECT_TRUE (footer->clearButton.isVisible());
        saveSnapshot (*footer, "footer-learning");

        // Undo changes the tree, not the button. The button and "Clear" must follow the tree by
        // themselves, and at once, since no message is pumped before the checks.
        processor->getUndoManager().undo();
        EXPECT_FALSE (learning());
        EXPECT_FALSE (footer->learnButton.getToggleState());
        EXPECT_FALSE (footer->clearButton.isVisible());

        // Without an alert manager, Clear removes every mapping at once.
        auto& cc = processor->getMidiCCManager();
        // resetLearnState names the parameter that waits for a controller, and assignController
        // then maps number 20 to it. A mapping of -1 means that the parameter has none.
        cc.resetLearnState ("Tempo");
        cc.assignController (20);
        ASSERT_EQ (cc.getMappedController ("Tempo"), 20);
        // Set without an undo manager, straight in the tree, which must bring up "Clear" just as a
        // click on the learn button does.
        cc.getMidiCCTree().setProperty ("learn", true, nullptr);
        ASSERT_TRUE (footer->clearButton.isVisible());
        Mouse().click (footer->clearButton);
        EXPECT_EQ (cc.getMappedController ("Tempo"), -1);
    }

    // The kit footer given an alert manager asks before it clears.
    TEST_F (FooterFixture, KitClearAsksFirstWhenItHasAnAlertManager)
    {
        juce::Component editor;
        editor.setSize (1300, 600);
        varnek::gui::PluginFooterComponent kitFooter (processor->getTreeState());
        editor.addAndMakeVisible (kitFooter);
        kitFooter.setBounds (0, 560, 1300, 40);
        varnek::gui::AlertManager alerts;
        alerts.setParent (&editor);
        kitFooter.setMidiCCManager (&processor->getMidiCCManager(), &alerts);
        ASSERT_TRUE (showOnDesktop (editor));

        auto& cc = processor->getMidiCCManager();
        cc.resetLearnState ("Tempo");
        cc.assignController (20);
        cc.getMidiCCTree().setProperty ("learn", true, nullptr);

        // Clicks "Clear" and presses the button of the given name in the alert that comes up. A
        // failed assertion in here ends only the lambda, so the mapping checks after each call
        // still run.
        const auto answer = [&] (const juce::String& text)
        {
            Mouse().click (kitFooter.clearButton);
            auto* alert = dynamic_cast<varnek::gui::AlertWithButtons*> (alerts.getTopAlert());
            ASSERT_NE (alert, nullptr);
            EXPECT_EQ (alert->getTitle(), "Clear MIDI CC Mappings");
            if (text == "Yes")
                saveDesktopSnapshots ("footer-clear-alert");
            for (int i = 0; i < alert->getNumButtons(); ++i)
                if (alert->getButton (i)->getName() == text)
                {
                    Mouse().click (*alert->getButton (i));
                    // The answered alert leaves in its own time; until it has gone it
                    // still stands over the footer and takes the next click.
                    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return alerts.getNumAlerts() == 0; }));
                    // The alert has gone by now, so the loop must not ask it for another button.
                    return;
                }
            FAIL() << "no button " << text;
        };

        // "No" comes first, so that one mapping serves both answers: it must still be 20 after the
        // refusal and gone after the consent.
        answer ("No");
        EXPECT_EQ (cc.getMappedController ("Tempo"), 20);
        answer ("Yes");
        EXPECT_EQ (cc.getMappedController ("Tempo"), -1);

        alerts.setParent (nullptr);
        editor.removeFromDesktop();
    }

    TEST_F (FooterFixture, ExternalClockHidesTheTempoAndTheLabelActsAsTheButton)
    {
        ASSERT_TRUE (showOnDesktop (*footer));
        setParameter ("TempoExternal", 0.0f);
        EXPECT_EQ (footer->clockLabel.getText(), "int");
        EXPECT_TRUE (footer->tempoSlider.isVisible());

        // The transaction begins after TempoExternal was set to 0, so the undo further down
        // returns to "int" and does not take back that first setting as well.
        processor->getUndoManager().beginNewTransaction();
        Mouse().click (footer->clockLabel);
        // The click, and the parameter reaching the undoable tree.
        EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return footer->clockLabel.getText() == "ext"; }));
        pumpMessagesFor (50);
        EXPECT_FALSE (footer->tempoSlider.isVisible());
        EXPECT_TRUE (footer->clockButton.getToggleState());
        saveSnapshot (*footer, "footer-external");

        processor->getUndoManager().beginNewTransaction();
        Mouse().click (footer->undoButton);
        EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return footer->clockLabel.getText() == "int"; }));
        EXPECT_TRUE (footer->tempoSlider.isVisible());
    }

    // The tempo field at the scale an editor opens at (0.6): its arrows step one BPM,
    // and a drag (one BPM for each pixel on screen) or the wheel (one for each notch)
    // reaches every whole BPM of the range.
    TEST_F (FooterFixture, TheTempoFieldReachesEveryWholeBpm)
    {
        juce::Component window;
        window.setSize (1560, 24);
        window.addAndMakeVisible (*footer);
        // The footer keeps its design size of 2600 by 40 and is drawn at 0.6, which fills the
        // window of 1560 by 24 exactly.
        footer->setTransform (juce::AffineTransform::scale (0.6f));
        ASSERT_TRUE (showOnDesktop (window, { 40, 700 }));

        auto* tempo = processor->getTreeState().getParameter ("Tempo");
        // The BPM is read from the parameter's text, because its stored value is not the BPM
        // itself.
        const auto bpm = [&] { return tempo->getCurrentValueAsText().getIntValue(); };
        const auto setBpm = [&] (int value)
        {
            tempo->setValueNotifyingHost (tempo->getValueForText (juce::String (value)));
            // The slider follows the parameter through messages. Without this wait a click or drag
            // could start from the slider's old value.
            ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return juce::roundToInt (footer->tempoSlider.getValue()) == value; }));
        };
        // A point of the field, in the window's pixels (which are the screen's).
        auto& field = footer->tempoSlider;
        // The conversion takes the 0.6 transform into account, so the mouse acts at true screen
        // pixels and one pixel of drag is one on screen.
        const auto inWindow = [&] (juce::Point<int> p) { return window.getLocalPoint (&field, p).toFloat(); };
        const auto arrows = varnek::gui::NumericField::arrowStrip (field.getLocalBounds());
        Mouse mouse;

        setBpm (120);
        struct Click { bool up; int expected; };
        for (const auto& c : { Click { true, 121 }, Click { true, 122 }, Click { false, 121 }, Click { false, 120 }, Click { false, 119 } })
        {
            // Up is clicked a quarter of the height below the strip's top and down a quarter above
            // its bottom, well inside each half.
            const auto at = c.up ? arrows.getCentre().withY (arrows.getY() + arrows.getHeight() / 4)
                                 : arrows.getCentre().withY (arrows.getBottom() - arrows.getHeight() / 4);
            mouse.click (window, inWindow (at));
            EXPECT_EQ (bpm(), c.expected) << (c.up ? "up" : "down");
        }
        saveSnapshot (window, "footer-tempo-at-0.6");

        // One below the top of the range: the first click reaches 768 and the second must leave it
        // there.
        setBpm (767);
        mouse.click (window, inWindow (arrows.getCentre().withY (arrows.getY() + 2)));
        mouse.click (window, inWindow (arrows.getCentre().withY (arrows.getY() + 2)));
        EXPECT_EQ (bpm(), 768) << "the top of the range holds";

        // Dragged from 120 down to the bottom of the range, then up to its top, one
        // screen pixel at a time: every whole BPM shows on the way.
        setBpm (120);
        std::set<int> seen;
        const auto start = inWindow (field.getLocalBounds().getCentre().withX (10));
        mouse.down (window, start);
        for (int pixels = 1; pixels <= 120; ++pixels)
        {
            mouse.drag (window, start.translated (0.0f, (float) pixels));
            // From 120 the bottom of the range, 16, is reached after 104 pixels, and the last 16
            // moves must hold it.
            EXPECT_EQ (bpm(), juce::jmax (16, 120 - pixels)) << pixels << " pixels down";
            seen.insert (bpm());
        }
        // Positions are measured from the press, so -119 still lies 119 pixels below it and the
        // loop carries on upwards from the lowest point. The top needs 120 + 648 = 768, so a drag
        // to 660 goes 12 pixels past it.
        for (int pixels = -119; pixels <= 660; ++pixels)
        {
            mouse.drag (window, start.translated (0.0f, (float) -pixels));
            seen.insert (bpm());
        }
        mouse.up (window, start.translated (0.0f, -660.0f));
        EXPECT_EQ (bpm(), 768);
        // 753 different whole numbers, starting at 16 and held at 768, leave no room for a skipped
        // value.
        EXPECT_EQ ((int) seen.size(), 768 - 16 + 1);
        EXPECT_EQ (*seen.begin(), 16);

        // The wheel: one whole BPM each notch, held at the ends of the range.
        const float notch = 50.0f / 256.0f; // one notch of a wheel, as the window system reports it
        setBpm (120);
        // Every notch is checked, not just the sum: 30 up lead from 120 to 150, and the next loop
        // goes 40 down from there to 110, so a step lost or doubled on the way shows at once.
        for (int n = 1; n <= 30; ++n)
        {
            mouse.wheel (window, start, notch);
            EXPECT_EQ (bpm(), 120 + n);
        }
        for (int n = 1; n <= 40; ++n)
        {
            mouse.wheel (window, start, -notch);
            EXPECT_EQ (bpm(), 150 - n);
        }
        // The first notch reaches the bottom of the range at 16, and the second must not go below
        // it.
        setBpm (17);
        mouse.wheel (window, start, -notch);
        mouse.wheel (window, start, -notch);
        EXPECT_EQ (bpm(), 16);

        // The footer belongs to the fixture and outlives this local window, so it is taken out
        // before the window is destroyed.
        window.removeChildComponent (footer.get());
        window.removeFromDesktop();
    }

    TEST_F (FooterFixture, TempoReadsAsAWholeNumber)
    {
        // The text comes from the footer's own static function, so the parameter alone is enough
        // and no slider has to catch up. The second case is the bottom of the range.
        const std::pair<float, const char*> cases[] = { { 120.0f, "120" }, { 16.0f, "16" } };
        auto* tempo = processor->getTreeState().getParameter ("Tempo");
        for (auto [bpm, text] : cases)
        {
            // The tempo's stored range value is not the bpm: set it through its text.
            tempo->setValueNotifyingHost (tempo->getValueForText (juce::String (bpm)));
            EXPECT_EQ (Tvx_PluginFooterComponent::LF::tempoText (*tempo), text) << tempo->getCurrentValueAsText();
        }
    }
}
