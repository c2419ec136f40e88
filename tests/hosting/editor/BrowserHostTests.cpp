// The patch browser of the built VST3, driven as a musician drives it: X pointer
// clicks and key presses on a virtual display reach the plug-in's window through the
// window system, the host sees what the browser loads, and the patch files on disk
// are compared with what they were.

#include "HostedPluginWindow.h"
#include "MessagePump.h"
#include "PluginHost.h"
#include "RenderSession.h"
#include "ScopedHome.h"
#include "XDisplayAccess.h"
#include "XKeyboard.h"

#include "VK_Shared_Lib/Files/DataFolders.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>

using tvxtest::pumpMessagesFor;
using tvxtest::pumpMessagesUntil;

namespace
{
    // Where things are, in design pixels of the whole 2600 x 1313 editor, with the
    // browser open over the instrument at its place (52, 103), 2494 x 1092: the
    // library's lists below a 70 pixel header row from y 433, rows 36 high at the
    // first font size.
    namespace at
    {
        const juce::Point<float> browseButton { 879.0f, 36.0f };
        const juce::Point<float> headerSaveButton { 1747.0f, 36.0f };
        const juce::Point<float> headerHeart { 947.0f, 36.0f };
        const juce::Point<float> searchText { 2130.0f, 398.0f };
        const juce::Rectangle<float> searchBar { 2050.0f, 377.0f, 220.0f, 42.0f };
        const juce::Rectangle<float> collectionList { 62.0f, 433.0f, 457.0f, 180.0f };
        const juce::Rectangle<float> patchList { 1890.0f, 433.0f, 560.0f, 180.0f };
        const juce::Point<float> closeButton { 1309.0f, 1125.0f };
        const juce::Point<float> bottomSaveButton { 2412.0f, 1125.0f };
        // The save form over the library: the name field, and under the collection
        // column the box and "+" that add a collection tag.
        const juce::Point<float> nameField { 2053.0f, 538.0f };
        const juce::Point<float> addCollectionBox { 200.0f, 1026.0f };
        const juce::Point<float> addCollectionButton { 471.0f, 1026.0f };
        constexpr float listTop = 433.0f, rowHeight = 36.0f;

        juce::Point<float> collectionRow (int row) { return { 162.0f, listTop + rowHeight * ((float) row + 0.5f) }; }
        juce::Point<float> patchRow (int row)      { return { 2040.0f, listTop + rowHeight * ((float) row + 0.5f) }; }
    }

    // The rim's colour where the browser's frame shows.
    constexpr std::uint32_t rimColour = 0xb23f23;

    bool near (std::uint32_t a, std::uint32_t b, int tolerance = 24)
    {
        for (int shift : { 0, 8, 16 })
            if (std::abs ((int) ((a >> shift) & 0xffu) - (int) ((b >> shift) & 0xffu)) > tolerance)
                return false;
        return true;
    }

    // How many pixels of two reads of one area differ.
    int differingPixels (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
    {
        if (a.size() != b.size())
            return (int) std::max (a.size(), b.size());
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i] ? 1 : 0;
        return n;
    }

    // A user patch: the Init patch's values with a name, a collection and a filter
    // type of its own.
    juce::File writeUserPatch (const juce::String& name, const juce::String& collection, const juce::String& category,
                               float filterType)
    {
        auto xml = juce::XmlDocument::parse (juce::File (TVX_INIT_PATCH_FILE));
        EXPECT_NE (xml, nullptr);
        if (xml == nullptr)
            return {};
        if (auto* metadata = xml->getChildByName ("metadata"))
        {
            metadata->setAttribute ("name", name);
            metadata->setAttribute ("author", "Host Test");
            metadata->setAttribute ("collection", collection);
            metadata->setAttribute ("category", category);
        }
        if (auto* parameters = xml->getChildByName ("parameter_data"))
            for (auto* p : parameters->getChildIterator())
                if (p->getStringAttribute ("id") == "FilterType")
                    p->setAttribute ("value", filterType);

        const auto file = varnek::getUserPatchFolder().getChildFile (name + ".xml");
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (xml->writeTo (file));
        return file;
    }

    // The built VST3 with its editor on the virtual display, installed as a user has
    // it (data archive, factory Init patch) with a few user patches, under the test's
    // data root and a home folder of its own (the trash lives there).
    struct HostedBrowser : hostedui::HostedPluginWindow
    {
        explicit HostedBrowser (std::function<void()> prepare = {})
            : home (makeHome()), scopedHome (home)
        {
            hostedui::installDataArchive (juce::File (TVX_DATA_ARCHIVE_FILE));
            hostedui::installFactoryInitPatch (juce::File (TVX_INIT_PATCH_FILE));
            userPatches["Hosted Bass"] = writeUserPatch ("Hosted Bass", "Hosted", "Bass", 2.0f);
            userPatches["Hosted Keys"] = writeUserPatch ("Hosted Keys", "Hosted", "Keys", 1.0f);
            for (const auto& [name, file] : userPatches)
                originals[file.getFullPathName()] = file.loadFileAsString();
            if (prepare)
                prepare();

            if (load (tvxhost::Format::vst3, TVX_DEFAULT_VST3))
                painted = openPainted();
        }

        // Opens the editor and waits until its header has painted (the browse
        // button's icon shows); true once it has.
        bool openPainted()
        {
            if (! openEditor())
                return false;
            const auto area = scaled (juce::Rectangle<float> (at::browseButton.x - 15.0f, at::browseButton.y - 15.0f, 30.0f, 30.0f));
            return pumpMessagesUntil ([&]
            {
                const auto p = pixels (area);
                return std::count_if (p.begin(), p.end(), [&] (auto v) { return ! p.empty() && v != p.front(); }) > 20;
            }, 30000);
        }

        // Opens the editor again (a host closes and reopens it); true once it shows.
        bool reopenEditor()
        {
            closeEditor();
            pumpMessagesFor (100);
            return openPainted();
        }

        // The browse button, clicked until the browser shows or hides as asked: a
        // loaded machine may let a click arrive before the editor takes clicks.
        bool browse (bool show)
        {
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                click (at::browseButton);
                if (pumpMessagesUntil ([&] { return browserShows() == show; }, 10000))
                    return true;
            }
            saveWindow (juce::String ("hosted-browser-not-") + (show ? "shown" : "hidden"));
            return false;
        }

        juce::Point<int> toWindow (juce::Point<float> design) const { return scaled (design); }

        std::vector<std::uint32_t> read (juce::Rectangle<float> design) const { return pixels (scaled (design)); }

        // A click at a design point; the pause keeps two clicks on one place from
        // making a double click.
        void click (juce::Point<float> design)
        {
            const auto p = toWindow (design);
            xaccess::click (pluginWindow().id, p.x, p.y);
            pumpMessagesFor (450);
        }

        void doubleClick (juce::Point<float> design)
        {
            const auto p = toWindow (design);
            const auto w = pluginWindow().id;
            xaccess::click (w, p.x, p.y);
            xaccess::click (w, p.x, p.y);
        }

        // The browser's rim shows down its left edge.
        bool browserShows() const
        {
            const auto strip = pixels (scaled (juce::Rectangle<float> (46.0f, 600.0f, 14.0f, 1.0f)));
            return std::any_of (strip.begin(), strip.end(), [] (auto p) { return near (p, rimColour); });
        }

        void typeInto (juce::Point<float> field, const char* text)
        {
            xaccess::focus (pluginWindow().id);
            click (field);
            xkeyboard::tap ("a", true);
            xkeyboard::type (text);
        }

        juce::String hostText (const char* id) const
        {
            auto* p = tvxhost::findParameter (*instance, id);
            return p != nullptr ? p->getCurrentValueAsText() : juce::String ("<none>");
        }

        // Every user patch written at the start is as it was, or in the trash.
        void expectUserPatchesKept (const juce::StringArray& trashed = {}) const
        {
            const auto trash = home.getChildFile (".local/share/Trash/files");
            for (const auto& [path, text] : originals)
            {
                const juce::File file (path);
                if (trashed.contains (file.getFileNameWithoutExtension()))
                {
                    EXPECT_FALSE (file.exists()) << path;
                    EXPECT_EQ (trash.getChildFile (file.getFileName()).loadFileAsString(), text) << path << " in the trash";
                }
                else
                {
                    EXPECT_EQ (file.loadFileAsString(), text) << path << " unchanged";
                }
            }
        }

        // A home folder under the data root, with the trash folder JUCE moves files to.
        static juce::File makeHome()
        {
            const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("TARNOVEX_DATA_ROOT", {})).getChildFile ("home");
            folder.getChildFile (".local/share/Trash/files").createDirectory();
            return folder;
        }

        const juce::File home;
        tvxtest::ScopedHome scopedHome;
        bool painted = false;
        std::map<juce::String, juce::File> userPatches;
        std::map<juce::String, juce::String> originals;
    };
}

// The browse button shows the browser; the collection chosen and the search typed
// filter the patch list; a double-click on a patch row loads that patch (the host
// sees its values) and closes the browser; and a reopened editor shows the browser
// with the same collection chosen and the same search text.
TEST (HostedBrowser, BrowseDoubleClickLoadsAndAReopenedEditorKeepsTheChoices)
{
    HostedBrowser host;
    ASSERT_NE (host.editor, nullptr);
    ASSERT_TRUE (host.painted) << "the editor's header painted";
    ASSERT_EQ (host.hostText ("FilterType"), "Low Pass");

    ASSERT_FALSE (host.browserShows());
    ASSERT_TRUE (host.browse (true)) << "the browse button shows the browser";
    const auto emptySearch = host.read (at::searchBar);
    const auto allPatches = host.read (at::patchList);
    host.saveWindow ("hosted-browser-open");

    // The user's collection (ALL, Factory, Hosted), then "Bass" searched for.
    const auto collectionsBefore = host.read (at::collectionList);
    host.click (at::collectionRow (2));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host.read (at::collectionList) != collectionsBefore; }, 15000))
        << "the collection row shows selected";
    host.typeInto (at::searchText, "Bass");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return differingPixels (host.read (at::searchBar), emptySearch) > 50; }, 15000))
        << "the search text shows";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return differingPixels (host.read (at::patchList), allPatches) > 50; }, 15000))
        << "the patch list follows the search";
    pumpMessagesFor (300);
    host.saveWindow ("hosted-browser-searched");

    // "Hosted Bass", the only row left, double-clicked.
    host.doubleClick (at::patchRow (0));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host.hostText ("FilterType") == "Hi Pass"; }, 15000))
        << "the host sees the patch's filter type; it sees " << host.hostText ("FilterType");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! host.browserShows(); }, 15000)) << "the double-click closes the browser";
    pumpMessagesFor (300);
    host.saveWindow ("hosted-browser-loaded");

    // The browser shown again, as it is left for the next editor.
    ASSERT_TRUE (host.browse (true));
    pumpMessagesFor (500);
    const auto collections = host.read (at::collectionList);
    const auto search = host.read (at::searchBar);
    const auto patches = host.read (at::patchList);
    EXPECT_GT (differingPixels (search, emptySearch), 50) << "the search text stays";

    ASSERT_TRUE (host.reopenEditor());
    ASSERT_FALSE (host.browserShows()) << "a new editor opens on the instrument";
    ASSERT_TRUE (host.browse (true));
    pumpMessagesFor (500);
    host.saveWindow ("hosted-browser-reopened");
    // A text caret may blink in one of them: a few pixels' leeway.
    EXPECT_LT (differingPixels (host.read (at::collectionList), collections), 20) << "the same collection chosen";
    EXPECT_LT (differingPixels (host.read (at::searchBar), search), 40) << "the same search text";
    EXPECT_LT (differingPixels (host.read (at::patchList), patches), 20) << "the same patch rows, the loaded one selected";

    host.expectUserPatchesKept();
}
