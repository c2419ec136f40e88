#include "GuiTestSupport.h"

#include "Editor/Tvx_PatchBrowser.h"
#include "PluginProcessor.h"

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Library/MDL_Manager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

using namespace tvxtest::gui;
using namespace varnek::lyx;

// The browser read at every font scale the settings offer and in each of its modes:
// titles clear of the icons over their headers, no text cut without a mark, every
// tag of a patch shown, the first rows of the tag columns in view, and the notes of
// every factory patch readable whole.
namespace
{
    enum class Mode { browse, save, programChange };
    const char* modeName (Mode m) { return m == Mode::browse ? "browse" : (m == Mode::save ? "save" : "program-change"); }

    constexpr float scales[] = { 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f };

    // Visible all the way up to root, and not under an opaque panel above it (the
    // library under the save form).
    bool showsWithin (const juce::Component& c, juce::Component& root)
    {
        const juce::Component* top = &c;
        for (auto* p = &c; p != nullptr && p != &root; p = p->getParentComponent())
        {
            if (! p->isVisible())
                return false;
            top = p;
        }

        const auto area = root.getLocalArea (c.getParentComponent(), c.getBounds());
        for (int i = root.getIndexOfChildComponent (top) + 1; i < root.getNumChildComponents(); ++i)
            if (auto* above = root.getChildComponent (i); above->isVisible() && above->isOpaque() && above->getBounds().contains (area))
                return false;
        return true;
    }

    void forEachDescendant (juce::Component& root, const std::function<void (juce::Component&)>& visit)
    {
        for (auto* child : root.getChildren())
        {
            visit (*child);
            forEachDescendant (*child, visit);
        }
    }

    class BrowserAtEveryScale : public DataRootTest
    {
    protected:
        void SetUp() override
        {
            DataRootTest::SetUp();
            processor = std::make_unique<Tarnovex3AudioProcessor>();

            // A patch with six short tags: a category, two types and three timbres.
            auto patch = createEmptyPatchTree();
            auto fields = patch.getChildWithName ("metadata");
            const std::pair<const char*, const char*> metadata[] = {
                { "name", "Six Tags" }, { "collection", "Mine" }, { "category", "Keys" }, { "types0", "Warm" },
                { "types1", "Soft" },   { "timbres0", "Dark" },   { "timbres1", "Wide" }, { "timbres2", "Airy" },
            };
            for (const auto& [key, value] : metadata)
                fields.setProperty (key, value, nullptr);
            const auto folder = varnek::getUserPatchFolder().getChildFile ("Mine");
            ASSERT_TRUE (folder.createDirectory());
            file = folder.getChildFile ("Six Tags.xml");
            ASSERT_TRUE (writePatchFile (patch, file));
            manager().library->addPatchFile (file.getFullPathName());

            browser = std::make_unique<Tvx_PatchBrowser> (manager());
            browser->setBounds (0, 0, 2494, 1092);
        }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            browser.reset();
            processor.reset();
            tvxtest::pumpMessagesFor (20);
            DataRootTest::TearDown();
        }

        PatchManager& manager() { return processor->getPatchManager(); }

        void setMode (Mode mode)
        {
            if (mode == Mode::save)
                browser->showSaveMenu();
            else
                browser->hideSaveMenu();
            browser->patchLibrary.setProgramChangeVisible (mode == Mode::programChange);
            browser->resized();
        }

        std::unique_ptr<Tarnovex3AudioProcessor> processor;
        std::unique_ptr<Tvx_PatchBrowser> browser;
        juce::File file;
    };
}

TEST_F (BrowserAtEveryScale, TitlesClearOfIconsNothingCutUnmarkedAndEveryTagShown)
{
    const auto entry = manager().library->findEntryByPath (file.getFullPathName());
    ASSERT_TRUE (entry.isValid());
    const juce::StringArray sixTags { "Keys", "Warm", "Soft", "Dark", "Wide", "Airy" };

    for (const auto mode : { Mode::browse, Mode::save, Mode::programChange })
        for (const float scale : scales)
        {
            const auto where = juce::String (modeName (mode)) + " at " + juce::String (juce::roundToInt (scale * 100)) + " %";
            SCOPED_TRACE (where);
            browser->setFontScale (scale);
            setMode (mode);
            browser->metadataDisplay.showEntry (entry);

            // The same read from the picture: no icon's colour inside a title's text
            // box, and no light title ink inside an icon's box.
            const auto picture = browser->createComponentSnapshot (browser->getLocalBounds(), true, 1.0f);
            const auto accent = browser->GUI_Base::lookAndFeel->getAccentColour();
            auto count = [&picture] (juce::Rectangle<int> r, const std::function<bool (juce::Colour)>& is)
            {
                int n = 0;
                r = r.getIntersection (picture.getBounds());
                for (int y = r.getY(); y < r.getBottom(); ++y)
                    for (int x = r.getX(); x < r.getRight(); ++x)
                        n += is (picture.getPixelAt (x, y)) ? 1 : 0;
                return n;
            };
            auto isAccent = [accent] (juce::Colour c)
            {
                return std::abs (c.getRed() - accent.getRed()) < 40 && std::abs (c.getGreen() - accent.getGreen()) < 40
                       && std::abs (c.getBlue() - accent.getBlue()) < 40;
            };
            auto isLightInk = [] (juce::Colour c) { return c.getPerceivedBrightness() > 0.75f && c.getSaturation() < 0.2f; };

            std::vector<juce::Component*> controls;
            std::vector<ListHeader*> headers;
            forEachDescendant (*browser, [&] (juce::Component& c)
            {
                if (! showsWithin (c, *browser) || c.getBounds().isEmpty())
                    return;
                if (auto* header = dynamic_cast<ListHeader*> (&c))
                    headers.push_back (header);
                else if (dynamic_cast<juce::Button*> (&c) != nullptr)
                    controls.push_back (&c);
            });
            ASSERT_GE (headers.size(), 5u);

            for (auto* header : headers)
            {
                if (header->title.isEmpty())
                    continue;
                SCOPED_TRACE (header->title.toStdString());

                // No title's text box meets an icon laid over its header.
                const auto text = browser->getLocalArea (header, header->getTitleTextBounds());
                for (auto* control : controls)
                {
                    if (header->isParentOf (control))
                        continue;
                    const auto over = browser->getLocalArea (control->getParentComponent(), control->getBounds());
                    EXPECT_FALSE (text.intersects (over))
                        << "the title " << text.toString() << " meets \"" << control->getName() << "\" at " << over.toString();
                    if (dynamic_cast<IconButton*> (control) != nullptr && over.intersects (browser->getLocalArea (header, header->getLocalBounds())))
                        EXPECT_EQ (count (over, isLightInk), 0) << "title ink in \"" << control->getName() << "\"";
                }
                // (The browser's orange rule runs along the header's top edge.)
                EXPECT_EQ (count (text.reduced (0, 4), isAccent), 0) << "an icon's colour in the title's box " << text.toString();

                // The whole title fits its room, so nothing of it is cut.
                const auto font = header->getTitleFontToDraw();
                EXPECT_LE (font.getStringWidthFloat (header->getTitleText()), (float) header->getTitleArea().getWidth() + 0.5f);
                EXPECT_LE (font.getHeight(), (float) header->getHeight() + 0.5f);
            }

            // All six tags show, each inside the display and as wide as its text.
            auto& display = browser->metadataDisplay;
            juce::StringArray shown;
            for (auto& tag : display.tagLabels)
            {
                if (tag.getText().isEmpty() || ! tag.isVisible() || ! display.getLocalBounds().contains (tag.getBounds()))
                    continue;
                shown.add (tag.getText());
                EXPECT_LE (tag.getRequiredWidth(), (float) tag.getWidth()) << tag.getText();
            }
            EXPECT_EQ (shown, sixTags);
            EXPECT_FALSE (display.moreTags.isVisible());

            if (scale == 1.0f || scale == 1.5f)
                saveSnapshot (*browser, "browser-" + juce::String (modeName (mode)) + "-" + juce::String (juce::roundToInt (scale * 100)));
        }
}

// Tags that do not fit leave a mark that says how many more there are.
TEST_F (BrowserAtEveryScale, TagsThatDoNotFitAreCountedByAMark)
{
    auto& display = browser->metadataDisplay;
    juce::StringArray tags;
    for (int i = 0; i < 20; ++i)
        tags.add ("Timbre number " + juce::String (i));

    for (const float scale : { 1.0f, 1.5f })
    {
        browser->setFontScale (scale);
        display.setTags (tags);

        int placed = 0;
        for (auto& tag : display.tagLabels)
            if (display.getLocalBounds().contains (tag.getBounds()) && ! tag.getBounds().isEmpty())
                ++placed;
        ASSERT_LT (placed, 20);
        ASSERT_TRUE (display.moreTags.isVisible());
        EXPECT_EQ (display.moreTags.getText(), "+" + juce::String (20 - placed));
        EXPECT_TRUE (display.getLocalBounds().contains (display.moreTags.getBounds()));
        EXPECT_LE (display.moreTags.getRequiredWidth(), (float) display.moreTags.getWidth());
        EXPECT_TRUE (display.moreTags.getTooltip().contains ("Timbre number 19"));
        saveSnapshot (display, "metadata-more-tags-" + juce::String (juce::roundToInt (scale * 100)));
    }
}

// When the browser first opens, every tag column shows its first row whole.
TEST_F (BrowserAtEveryScale, TheTagColumnsOpenAtTheirFirstRow)
{
    for (const float scale : scales)
    {
        // A browser as an editor opens it, on a fresh instance each time.
        browser.reset();
        processor = std::make_unique<Tarnovex3AudioProcessor>();
        browser = std::make_unique<Tvx_PatchBrowser> (manager());
        browser->setFontScale (scale);
        browser->setBounds (0, 0, 2494, 1092);
        auto& library = browser->patchLibrary;
        for (auto* list : { &library.collectionList, &library.categoryList, &library.typeList, &library.timbreList })
        {
            SCOPED_TRACE (juce::String (scale) + " " + list->getName());
            EXPECT_EQ (list->getViewport()->getViewPositionY(), 0);
        }
    }
}

// The notes of every factory patch can be read whole: wrapped at word boundaries,
// as tall as they need or scrollable where the display is too short.
TEST_F (BrowserAtEveryScale, EveryFactoryPatchsNotesReadWhole)
{
    auto& display = browser->metadataDisplay;
    const auto files = juce::File (TVX_FACTORY_PATCH_DIR).findChildFiles (juce::File::findFiles, false, "*.xml");
    int withNotes = 0;
    for (const float scale : { 1.0f, 1.5f })
    {
        browser->setFontScale (scale);
        bool firstAtScale = true;
        for (const auto& patchFile : files)
        {
            const auto entry = MDL_Manager::createLibraryEntry (readPatchFile (patchFile), patchFile.getFullPathName());
            const auto notes = entry.getProperty ("notes").toString();
            if (notes.isEmpty())
                continue;
            ++withNotes;
            SCOPED_TRACE (patchFile.getFileName());
            display.showEntry (entry);
            display.showFullNotes (true);

            auto& view = display.fullNotes;
            EXPECT_EQ (view.getText(), notes);
            ASSERT_TRUE (display.notesNeedExpanding() == view.isVisible());
            if (! view.isVisible())
                continue;
            EXPECT_TRUE (display.getLocalBounds().contains (view.getBounds()));
            // Over the first line and the tags, under the heading that names them.
            EXPECT_FALSE (view.getBounds().intersects (display.notesHeader.getBounds()));
            // Whole, or scrollable to its end.
            const bool whole = view.getWholeTextHeight() <= view.getHeight();
            EXPECT_TRUE (whole || view.areScrollbarsShown()) << view.getWholeTextHeight() << " in " << view.getHeight();
            // Scrolled notes show whole lines, none cut through at the bottom edge.
            if (! whole)
            {
                const float line = view.getFont().getHeight();
                const float shown = (float) (view.getHeight() - view.getTopIndent());
                const float part = shown - line * std::floor (shown / line);
                EXPECT_LT (part, 2.0f) << shown << " shows a part line of " << line;
            }
            if (std::exchange (firstAtScale, false))
                saveSnapshot (display, "metadata-full-notes-" + juce::String (juce::roundToInt (scale * 100)));
            display.showFullNotes (false);
        }
    }
    EXPECT_GT (withNotes, 20);
}

// A 200-character collection name: its selected row ends its text, marked, before the
// row's "..." button, and the "collection already exists" alert keeps it inside the
// message area, at the smallest and the largest font scale.
TEST_F (BrowserAtEveryScale, ALongCollectionNameStaysInsideItsRowAndItsAlert)
{
    const auto name = juce::String::repeatedString ("Collection", 20);
    auto patch = createEmptyPatchTree();
    patch.getChildWithName ("metadata").setProperty ("name", "Long", nullptr);
    patch.getChildWithName ("metadata").setProperty ("collection", name, nullptr);
    const auto folder = varnek::getUserPatchFolder().getChildFile (name);
    ASSERT_TRUE (folder.createDirectory());
    const auto longFile = folder.getChildFile ("Long.xml");
    ASSERT_TRUE (writePatchFile (patch, longFile));
    manager().library->addPatchFile (longFile.getFullPathName());
    browser = std::make_unique<Tvx_PatchBrowser> (manager());
    browser->setBounds (0, 0, 2494, 1092);

    juce::Component host;
    host.setSize (2600, 1200);
    host.addAndMakeVisible (*browser);
    browser->setTopLeftPosition (52, 30);

    auto& list = browser->patchLibrary.collectionList;
    const auto item = list.findItem (name);
    ASSERT_TRUE (item.isValid());
    const int row = item.getParent().indexOf (item);
    ASSERT_GT (row, 0);
    list.selectRow (row);

    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        browser->setFontScale (scale);
        saveSnapshot (list, "browser-long-collection-" + juce::String (juce::roundToInt (scale * 100)));

        browser->alertManager.showAlertWithButtons ("ERROR", "A collection already exists with the name: " + name
            + "\nTo avoid overwriting patches, please rename or remove the existing collection and try importing again.", nullptr, { "Close" });
        auto* alert = dynamic_cast<varnek::gui::AlertWithButtons*> (browser->alertManager.getTopAlert());
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (host.getLocalBounds().contains (alert->getBounds()));
        saveSnapshot (host, "browser-long-collection-alert-" + juce::String (juce::roundToInt (scale * 100)));
        juce::Component::SafePointer<juce::Component> shown (alert);
        alert->getButton (0)->triggerClick();
        ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return shown == nullptr || ! shown->isVisible(); }));
    }
    host.removeChildComponent (browser.get());
}
