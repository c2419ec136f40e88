// The patch browser of the built VST3, driven as a musician drives it: X pointer
// clicks and key presses on a virtual display reach the plug-in's window through the
// window system, the host sees what the browser loads, and the patch files on disk
// are compared with what they were.

#include "HostedFormats.h"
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

using hostedui::differingPixels;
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
        explicit HostedBrowser (std::function<void()> prepare = {}, tvxhost::Format format = tvxhost::Format::vst3,
                                const char* location = TVX_DEFAULT_VST3)
            : home (makeHome()), scopedHome (home)
        {
            hostedui::installDataArchive (juce::File (TVX_DATA_ARCHIVE_FILE));
            hostedui::installFactoryInitPatch (juce::File (TVX_INIT_PATCH_FILE));
            userPatches["Hosted Bass"] = writeUserPatch ("Hosted Bass", "Hosted", "Bass", 2.0f);
            userPatches["Hosted Keys"] = writeUserPatch ("Hosted Keys", "Hosted", "Keys", 1.0f);
            for (const auto& [name, file] : userPatches)
                originals[file.getFullPathName()] = file.loadFileAsString();
            const auto init = varnek::getFactoryPatchFolder().getChildFile ("Init.xml");
            originals[init.getFullPathName()] = init.loadFileAsString();
            if (prepare)
                prepare();

            if (load (format, location))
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

        // A click whose effect shows: true once the pixels of `watch` differ from
        // what they were. A loaded machine may take its time over a click; the next
        // step waits for it rather than for a fixed time.
        bool clickAndSee (juce::Point<float> design, juce::Rectangle<float> watch)
        {
            const auto before = read (watch);
            const auto p = toWindow (design);
            xaccess::click (pluginWindow().id, p.x, p.y);
            const bool seen = pumpMessagesUntil ([&] { return read (watch) != before; }, 15000);
            pumpMessagesFor (450);
            return seen;
        }

        // For a click that does nothing when given twice: given again when its effect
        // has not shown (a loaded machine may have let it arrive while the plug-in was
        // not yet taking it).
        bool clickUntilSeen (juce::Point<float> design, juce::Rectangle<float> watch)
        {
            const auto before = read (watch);
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                const auto p = toWindow (design);
                xaccess::click (pluginWindow().id, p.x, p.y);
                if (pumpMessagesUntil ([&] { return read (watch) != before; }, 8000))
                {
                    pumpMessagesFor (450);
                    return true;
                }
            }
            return false;
        }

        // Text typed into a field, true once the field shows a change.
        bool typeAndSee (juce::Point<float> field, juce::Rectangle<float> watch, const char* text)
        {
            const auto before = read (watch);
            typeInto (field, text);
            return pumpMessagesUntil ([&] { return read (watch) != before; }, 15000);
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

        // Every patch file there was at the start is as it was.
        void expectPatchFilesKept() const
        {
            for (const auto& [path, text] : originals)
                EXPECT_EQ (juce::File (path).loadFileAsString(), text) << path << " unchanged";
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
    EXPECT_TRUE (pumpMessagesUntil ([&] { return differingPixels (host.read (at::searchBar), emptySearch) > 50; }, 15000))
        << "the search text stays";
    pumpMessagesFor (500);
    const auto collections = host.read (at::collectionList);
    const auto search = host.read (at::searchBar);
    const auto patches = host.read (at::patchList);

    ASSERT_TRUE (host.reopenEditor());
    ASSERT_FALSE (host.browserShows()) << "a new editor opens on the instrument";
    ASSERT_TRUE (host.browse (true));
    // Shown is not yet painted: the lists are waited for as they were left. A text
    // caret may blink in one of them: a few pixels' leeway.
    pumpMessagesUntil ([&]
    {
        return differingPixels (host.read (at::collectionList), collections) < 20
               && differingPixels (host.read (at::searchBar), search) < 40
               && differingPixels (host.read (at::patchList), patches) < 20;
    }, 15000);
    host.saveWindow ("hosted-browser-reopened");
    EXPECT_LT (differingPixels (host.read (at::collectionList), collections), 20) << "the same collection chosen";
    EXPECT_LT (differingPixels (host.read (at::searchBar), search), 40) << "the same search text";
    EXPECT_LT (differingPixels (host.read (at::patchList), patches), 20) << "the same patch rows, the loaded one selected";

    host.expectPatchFilesKept();
}

//==============================================================================
namespace
{
    namespace at
    {
        // The folders and collections panel over the library: its collection rows
        // (72 high) and buttons, opened by the folder icon of the collection column.
        const juce::Point<float> collectionsMenuButton { 137.0f, 397.0f };
        const juce::Point<float> exportButton { 1942.0f, 1030.0f };
        const juce::Point<float> importButton { 2163.0f, 1030.0f };
        const juce::Point<float> deleteButton { 2386.0f, 1030.0f };
        const juce::Point<float> clearSearchButton { 2300.0f, 398.0f };
        juce::Point<float> exportRow (int row) { return { 2100.0f, listTop + 72.0f * ((float) row + 0.5f) }; }

        // An alert over the editor (half its width, 0.35 of its height, centred):
        // the first and second of two buttons, or the only one.
        const juce::Point<float> alertFirstOfTwo { 1186.0f, 829.0f };
        const juce::Point<float> alertSecondOfTwo { 1414.0f, 829.0f };
        const juce::Point<float> alertOnlyButton { 1300.0f, 829.0f };
        const juce::Rectangle<float> alert { 650.0f, 427.0f, 1300.0f, 459.0f };
        const juce::Rectangle<float> nameFieldArea { 1896.0f, 506.0f, 315.0f, 64.0f };
        const juce::Rectangle<float> addCollectionArea { 65.0f, 994.0f, 340.0f, 64.0f };
        juce::Rectangle<float> exportRowArea (int row) { return { 1800.0f, listTop + 72.0f * (float) row, 700.0f, 72.0f }; }
    }

    // The user data file a user has after assigning a patch to a program-change slot.
    void assignProgramChangeSlot (int slot, const juce::File& patch)
    {
        juce::ValueTree root ("user");
        juce::ValueTree props ("LYX_Props");
        juce::ValueTree slots ("ProgChangeSlots");
        for (int n = 1; n <= 128; ++n)
        {
            juce::ValueTree s ("Slot" + juce::String (n));
            s.setProperty ("assigned_patch", n == slot ? patch.getFileNameWithoutExtension() : juce::String ("Empty"), nullptr);
            s.setProperty ("path", n == slot ? patch.getFullPathName() : juce::String(), nullptr);
            slots.appendChild (s, nullptr);
        }
        props.appendChild (slots, nullptr);
        root.appendChild (props, nullptr);

        const auto file = varnek::getUserDataFile();
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::GZIPCompressorOutputStream zipped (out);
        root.writeToStream (zipped);
    }

    // A note from a fresh start, so two renders of one patch compare sample for sample.
    std::vector<float> renderNote (juce::AudioPluginInstance& plugin)
    {
        constexpr int block = 512;
        plugin.prepareToPlay (48000.0, block);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), block);
        for (int done = 0; done < 16 * block; done += block)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
            plugin.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        plugin.releaseResources();
        return out;
    }

    float peak (const std::vector<float>& x)
    {
        float p = 0.0f;
        for (float s : x)
            p = std::max (p, std::abs (s));
        return p;
    }
}

// The library's upkeep through the plug-in a host loaded: a patch found by search
// and loaded by a double-click, another by a program change to its slot; a new patch
// saved with a collection tag through the save form and the file dialogue, listed
// under its collection and sounding as before when loaded back; marked favourite;
// its collection exported, deleted (to the trash) and imported back. The user's
// earlier patch files stay as they were.
TEST (HostedBrowser, SearchLoadSaveFavouriteExportDeleteAndImport)
{
    HostedBrowser host ([]
    {
        assignProgramChangeSlot (5, varnek::getUserPatchFolder().getChildFile ("Hosted Bass.xml"));
        juce::File (juce::SystemStats::getEnvironmentVariable ("TARNOVEX_DATA_ROOT", {})).getChildFile ("home/Desktop").createDirectory();
    });
    ASSERT_NE (host.editor, nullptr);
    ASSERT_TRUE (host.painted);
    const auto desktop = host.home.getChildFile ("Desktop");

    // Search and double-click.
    ASSERT_TRUE (host.browse (true));
    const auto allPatches = host.read (at::patchList);
    host.typeInto (at::searchText, "Keys");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return differingPixels (host.read (at::patchList), allPatches) > 50; }, 15000))
        << "the patch list follows the search";
    pumpMessagesFor (300);
    host.doubleClick (at::patchRow (0));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host.hostText ("FilterType") == "Bnd Pass"; }, 15000))
        << "\"Hosted Keys\" loads; the host sees " << host.hostText ("FilterType");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! host.browserShows(); }, 15000));

    // A program change to slot 5, which the user data file assigns to "Hosted Bass".
    {
        auto& plugin = *host.instance;
        plugin.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, 4), 0);
        plugin.processBlock (buffer, midi);
        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            buffer.clear();
            juce::MidiBuffer none;
            plugin.processBlock (buffer, none);
            return host.hostText ("FilterType") == "Hi Pass";
        }, 15000)) << "program 4 loads slot 5's patch; the host sees " << host.hostText ("FilterType");
        plugin.releaseResources();
    }

    // Back to "Hosted Keys" with a double-click on its row, which the search left.
    ASSERT_TRUE (host.browse (true));
    host.doubleClick (at::patchRow (0));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return host.hostText ("FilterType") == "Bnd Pass"; }, 15000))
        << "the host sees " << host.hostText ("FilterType");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! host.browserShows(); }, 15000));

    // The loaded "Hosted Keys" saved as "Hosted Saved" in a new collection "Saved".
    const auto keysSound = renderNote (*host.instance);
    ASSERT_GT (peak (keysSound), 0.001f) << "the patch sounds";
    ASSERT_TRUE (host.clickAndSee (at::headerSaveButton, at::nameFieldArea)) << "the save form shows";
    ASSERT_TRUE (host.browserShows());
    host.saveWindow ("hosted-browser-save-form");
    ASSERT_TRUE (host.typeAndSee (at::nameField, at::nameFieldArea, "Hosted Saved"));
    ASSERT_TRUE (host.typeAndSee (at::addCollectionBox, at::addCollectionArea, "Saved"));
    // The new tag takes the fourth row (NO TAG, Factory, Hosted, Saved).
    ASSERT_TRUE (host.clickUntilSeen (at::addCollectionButton, { 62.0f, at::listTop + 3.0f * at::rowHeight, 457.0f, at::rowHeight }))
        << "the new tag is listed and chosen";
    host.saveWindow ("hosted-browser-save-form-filled");

    const auto before = xaccess::mappedDescendants (xaccess::rootWindow());
    host.click (at::bottomSaveButton);
    ASSERT_NE (hostedui::awaitFocusedDialogue (before, 15000).id, 0ul) << "the \"Save Patch\" dialogue opens";
    xkeyboard::tap ("Return");
    const auto saved = varnek::getUserPatchFolder().getChildFile ("Hosted Saved.xml");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return saved.existsAsFile(); }, 15000)) << saved.getFullPathName();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return hostedui::newTopLevelWindow (before).id == 0; }, 15000));
    pumpMessagesFor (500);
    {
        const auto xml = juce::XmlDocument::parse (saved);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByName ("metadata")->getStringAttribute ("name"), "Hosted Saved");
        EXPECT_EQ (xml->getChildByName ("metadata")->getStringAttribute ("collection"), "Saved");
    }

    // Listed under its collection ("Saved", after ALL, Factory and Hosted) once the
    // search is cleared; loaded back from there it sounds as it did.
    ASSERT_TRUE (host.browse (true));
    ASSERT_TRUE (host.clickAndSee (at::clearSearchButton, at::searchBar));
    ASSERT_TRUE (host.clickAndSee (at::collectionRow (3), at::patchList));
    tvxhost::findParameter (*host.instance, "FilterType")->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return host.hostText ("FilterType") != "Bnd Pass"; }, 15000));
    pumpMessagesFor (300);
    host.saveWindow ("hosted-browser-saved-collection");
    host.doubleClick (at::patchRow (0));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return host.hostText ("FilterType") == "Bnd Pass"; }, 15000))
        << "the only row under \"Saved\" loads the saved patch; the host sees " << host.hostText ("FilterType");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! host.browserShows(); }, 15000));
    const auto reloadedSound = renderNote (*host.instance);
    ASSERT_EQ (reloadedSound.size(), keysSound.size());
    float largestDifference = 0.0f;
    for (size_t i = 0; i < keysSound.size(); ++i)
        largestDifference = std::max (largestDifference, std::abs (reloadedSound[i] - keysSound[i]));
    EXPECT_LT (largestDifference, 1.0e-4f) << "the saved patch renders as the patch it was saved from";

    // The header's heart marks it a favourite, in its file.
    host.click (at::headerHeart);
    EXPECT_TRUE (pumpMessagesUntil ([&]
    {
        const auto xml = juce::XmlDocument::parse (saved);
        return xml != nullptr && xml->getChildByName ("metadata") != nullptr
               && xml->getChildByName ("metadata")->getStringAttribute ("favourite") == "1";
    }, 15000)) << "the file says favourite";

    // A report or question: an alert, whose rust-coloured rim shows down its left edge.
    auto alertShows = [&]
    {
        const auto strip = host.read ({ 640.0f, 650.0f, 20.0f, 1.0f });
        return std::any_of (strip.begin(), strip.end(), [] (auto p)
        {
            return ((p >> 16) & 0xffu) > 140 && ((p >> 8) & 0xffu) < 130 && (p & 0xffu) < 90;
        });
    };

    // The collections panel: "Saved" exported to the desktop through the dialogue,
    // whose proposed name is the collection's; an alert reports where it went.
    ASSERT_TRUE (host.browse (true));
    ASSERT_TRUE (host.clickAndSee (at::collectionsMenuButton, at::collectionList)) << "the collections panel shows";
    ASSERT_TRUE (host.clickAndSee (at::exportRow (2), at::exportRowArea (2))) << "\"Saved\" chosen";
    host.saveWindow ("hosted-browser-collections");
    const auto exported = desktop.getChildFile ("Saved.tvx3Col");
    {
        const auto windows = xaccess::mappedDescendants (xaccess::rootWindow());
        host.click (at::exportButton);
        ASSERT_NE (hostedui::awaitFocusedDialogue (windows, 15000).id, 0ul) << "the export dialogue opens";
        xkeyboard::tap ("Return");
        ASSERT_TRUE (pumpMessagesUntil ([&] { return exported.existsAsFile(); }, 15000)) << exported.getFullPathName();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return hostedui::newTopLevelWindow (windows).id == 0; }, 15000));
        ASSERT_TRUE (pumpMessagesUntil (alertShows, 15000)) << "the export reports";
        host.saveWindow ("hosted-browser-exported");
        ASSERT_TRUE (host.clickAndSee (at::alertOnlyButton, at::alert)) << "the report closes";
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! alertShows(); }, 15000));
        pumpMessagesFor (500);
    }

    // Deleted: the question's "Delete" moves its patch to the trash.
    ASSERT_TRUE (host.clickAndSee (at::deleteButton, at::alert)) << "the question shows";
    host.saveWindow ("hosted-browser-delete-question");
    ASSERT_TRUE (host.clickAndSee (at::alertFirstOfTwo, at::alert)) << "and goes";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! saved.existsAsFile(); }, 15000)) << "the saved patch is gone";
    EXPECT_TRUE (host.home.getChildFile (".local/share/Trash/files/Hosted Saved.xml").existsAsFile()) << "to the trash";
    pumpMessagesFor (500);

    // Imported back from the exported file: one patch imported.
    {
        const auto windows = xaccess::mappedDescendants (xaccess::rootWindow());
        host.click (at::importButton);
        const auto importDialogue = hostedui::awaitFocusedDialogue (windows, 15000);
        ASSERT_NE (importDialogue.id, 0ul) << "the import dialogue opens";
        // The framework's own dialogue lists the desktop's one file at the top: chosen
        // with a click, then "Open" at the dialogue's bottom right.
        xaccess::click (importDialogue.id, 100, 94);
        pumpMessagesFor (500);
        hostedui::savePixelsAsPng (xaccess::pixels (importDialogue.id, 0, 0, importDialogue.width, importDialogue.height),
                                   importDialogue.width, importDialogue.height, "hosted-browser-import-dialogue");
        xaccess::click (importDialogue.id, importDialogue.width - 54, importDialogue.height - 24);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return hostedui::newTopLevelWindow (windows).id == 0; }, 15000))
            << "the import dialogue closes";
    }
    auto importedFiles = [&]
    {
        return varnek::getUserPatchFolder().findChildFiles (juce::File::findFiles, true, "Hosted Saved*.xml");
    };
    ASSERT_TRUE (pumpMessagesUntil ([&] { return importedFiles().size() == 1; }, 20000)) << "one patch imported";
    pumpMessagesFor (800);
    // The report, an alert like the export's.
    ASSERT_TRUE (pumpMessagesUntil (alertShows, 15000)) << "the import reports";
    host.saveWindow ("hosted-browser-imported");
    EXPECT_TRUE (host.clickAndSee (at::alertOnlyButton, at::alert)) << "the report closes";
    {
        const auto xml = juce::XmlDocument::parse (importedFiles().getFirst());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByName ("metadata")->getStringAttribute ("name"), "Hosted Saved");
        EXPECT_EQ (xml->getChildByName ("metadata")->getStringAttribute ("collection"), "Saved");
    }

    host.expectPatchFilesKept();
}

//==============================================================================
namespace
{
    class HostedBrowserClosing : public ::testing::TestWithParam<tvxtest::FormatCase>
    {
    };
}

// An editor closed through the format's wrapper while the search field has the
// keyboard: taken down without moving the keyboard, so without an assertion in the
// output (which the test command watches). JUCE 7.0.5's Linux wrappers delete the
// editor while their window is still on the desktop; the same close with the editor
// taken off the desktop first is EditorLifetime's.
TEST_P (HostedBrowserClosing, AnEditorClosedWhileTheSearchFieldHasTheKeyboard)
{
    HostedBrowser host ({}, GetParam().format, GetParam().location);
    ASSERT_NE (host.editor, nullptr);
    ASSERT_TRUE (host.painted);
    ASSERT_TRUE (host.browse (true));
    const auto emptySearch = host.read (at::searchBar);
    host.typeInto (at::searchText, "Bass");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return differingPixels (host.read (at::searchBar), emptySearch) > 50; }, 15000))
        << "the search field has the keyboard";
    host.closeEditor();
    pumpMessagesFor (300);
}

TVX_FOR_EVERY_HOSTED_FORMAT (HostedBrowserClosing);
