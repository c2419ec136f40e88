/*
 * Checks how browser settings and the patch folder list are written to a gzipped ValueTree file
 * and read back. A test builds a user root holding an LYX_Props child, saves it to the fixture's
 * file, then reads it with loadBrowserProperties for the settings or loadDirectoryList for the
 * folders. The two readers open the same file but are tested apart, because the folder list is
 * left out of the loaded settings. The main rules checked are that defaults fill what the file
 * lacks and that the first two folder rows are known by position.
 */
#include <gtest/gtest.h>

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "VK_Shared_Lib/Library/BrowserProperties.h"

using namespace varnek::lyx;

namespace
{
    // Each test gets its own data file under the test process's data root.
    class BrowserPropertiesTest : public ::testing::Test
    {
    protected:
        // The file name is the same in all tests, so without this delete one test's data would be
        // read by the next; DefaultsWithoutADataFile needs the file to be absent.
        void TearDown() override { dataFile.deleteFile(); }

        // ASSERT_TRUE returns from this helper only, so after a failed save the calling test still
        // runs on and reads whatever the file holds.
        void writeUserRoot (const juce::ValueTree& root) { ASSERT_TRUE (varnek::saveGzippedValueTree (root, dataFile)); }

        // Puts props at child 1, behind MIDICC at child 0, so a test can see whether storing
        // settings keeps the sibling and the order.
        static juce::ValueTree userRootWithProps (const juce::ValueTree& props)
        {
            juce::ValueTree root ("user");
            root.setProperty ("pluginWidth", -1, nullptr);
            root.appendChild (juce::ValueTree ("MIDICC"), nullptr);
            root.appendChild (props, nullptr);
            return root;
        }

        juce::File dataFile = varnek::getUserDataFile().getSiblingFile ("browser-props-test.varnek");
    };

    // Leaves out the PatchSortState id, which the first test checks itself. A failed ASSERT ends
    // this helper but not the caller.
    void expectDefaults (const juce::ValueTree& props)
    {
        ASSERT_TRUE (props.hasType ("LYX_Props"));

        const auto slots = props.getChildWithName ("ProgChangeSlots");
        ASSERT_EQ (slots.getNumChildren(), 128);
        // Child indices start at 0 but slot names at 1: p = 0 is Slot1 and p = 127 is Slot128.
        for (int p = 0; p < 128; ++p)
        {
            EXPECT_TRUE (slots.getChild (p).hasType ("Slot" + juce::String (p + 1)));
            EXPECT_EQ (slots.getChild (p)["assigned_patch"].toString(), "Empty");
            EXPECT_EQ (slots.getChild (p)["path"].toString(), "");
        }

        EXPECT_EQ (props.getChildWithName ("AndOrStates")["typeAndFilterState"].toString(), "or");
        EXPECT_EQ (props.getChildWithName ("AndOrStates")["timbreAndFilterState"].toString(), "or");
        EXPECT_TRUE ((bool) props.getChildWithName ("QsConfimationState")["state"]);
        EXPECT_TRUE ((bool) props.getChildWithName ("ProgChangeOverwriteState")["state"]);
        EXPECT_EQ ((int) props.getChildWithName ("SearchBarState")["id"], 1);
        EXPECT_EQ (props.getChildWithName ("LastDirectorySaved")["state"].toString(),
                   varnek::getUserPatchFolder().getFullPathName());
        EXPECT_FALSE (props.getChildWithName ("GlobalDirectoryList").isValid());
    }
}

TEST_F (BrowserPropertiesTest, DefaultsWithoutADataFile)
{
    const auto props = loadBrowserProperties (dataFile);
    ASSERT_NE (props, nullptr);
    expectDefaults (*props);
    EXPECT_EQ ((int) props->getChildWithName ("PatchSortState")["id"], (int) BrowserProps::sortAlpha);

    // Order matters here, since StringArray equality compares position by position. These seven
    // children come first, which puts a folder list stored later at index 7.
    juce::StringArray order;
    for (const auto& child : *props)
        order.add (child.getType().toString());
    EXPECT_EQ (order, juce::StringArray ({ "ProgChangeSlots", "AndOrStates", "QsConfimationState", "ProgChangeOverwriteState",
                                           "PatchSortState", "SearchBarState", "LastDirectorySaved" }));

    EXPECT_EQ (loadDirectoryList (dataFile),
               juce::Array<juce::File> ({ varnek::getFactoryPatchFolder(), varnek::getUserPatchFolder() }));

    // Every call hands out its own tree.
    EXPECT_NE (createDefaultBrowserProperties()->getChild (0).getChild (0),
               createDefaultBrowserProperties()->getChild (0).getChild (0));
}

TEST_F (BrowserPropertiesTest, SavedChildrenReplaceTheirDefaultsOnly)
{
    // A saved tree with one known child and one unknown one: the first must take the place of its
    // default, the second must be dropped, so the count stays at 7.
    juce::ValueTree saved ("LYX_Props");
    juce::ValueTree sort ("PatchSortState");
    sort.setProperty ("id", 2, nullptr);
    saved.appendChild (sort, nullptr);
    saved.appendChild (juce::ValueTree ("SomethingUnknown"), nullptr);
    writeUserRoot (userRootWithProps (saved));

    const auto props = loadBrowserProperties (dataFile);
    EXPECT_EQ ((int) props->getChildWithName ("PatchSortState")["id"], (int) BrowserProps::sortZToA);
    EXPECT_EQ (props->getNumChildren(), 7);
    EXPECT_FALSE (props->getChildWithName ("SomethingUnknown").isValid());
    EXPECT_EQ ((int) props->getChildWithName ("SearchBarState")["id"], 1);
    EXPECT_EQ (props->getChildWithName ("ProgChangeSlots").getNumChildren(), 128);
}

TEST_F (BrowserPropertiesTest, ChangesAndFoldersSurviveTheUserDataFile)
{
    auto props = createDefaultBrowserProperties();
    // ValueTree handles share their data, so setting properties through slot5 changes props
    // itself. Child 4 is the fifth slot, Slot5.
    auto slot5 = props->getChildWithName ("ProgChangeSlots").getChild (4);
    slot5.setProperty ("assigned_patch", "Glass Pad", nullptr);
    slot5.setProperty ("path", "/patches/Glass Pad.xml", nullptr);
    props->getChildWithName ("QsConfimationState").setProperty ("state", false, nullptr);

    const juce::Array<juce::File> folders { varnek::getFactoryPatchFolder(), varnek::getUserPatchFolder(),
                                            juce::File ("/extra/one"), juce::File ("/extra/two") };
    storeDirectoryList (*props, folders);
    storeDirectoryList (*props, folders); // stored again before every save: still one list
    // Seven defaults and one folder list make 8. The list sits at index 7, and its rows count from
    // Dir0, so the fourth folder is Dir3.
    EXPECT_EQ (props->getNumChildren(), 8);
    EXPECT_EQ (props->getChild (7)["Dir3"].toString(), "/extra/two");

    // The root starts with an empty LYX_Props at child 1, so the stored settings must replace it
    // there: two children before, two after.
    auto root = userRootWithProps (juce::ValueTree ("LYX_Props"));
    storeBrowserProperties (root, *props);
    EXPECT_EQ (root.getNumChildren(), 2);
    EXPECT_TRUE (root.getChild (1).hasType ("LYX_Props"));
    writeUserRoot (root);

    const auto loaded = loadBrowserProperties (dataFile);
    const auto loadedSlot5 = loaded->getChildWithName ("ProgChangeSlots").getChild (4);
    EXPECT_EQ (loadedSlot5["assigned_patch"].toString(), "Glass Pad");
    EXPECT_EQ (loadedSlot5["path"].toString(), "/patches/Glass Pad.xml");
    EXPECT_FALSE ((bool) loaded->getChildWithName ("QsConfimationState")["state"]);
    EXPECT_FALSE (loaded->getChildWithName ("GlobalDirectoryList").isValid()) << "folders are read separately";

    EXPECT_EQ (loadDirectoryList (dataFile), folders);
}

TEST_F (BrowserPropertiesTest, MissingOrDamagedDataFallsBackToDefaults)
{
    // A corrupt file: defaults and the two standard folders.
    dataFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (dataFile.replaceWithText ("this is not a compressed tree"));
    expectDefaults (*loadBrowserProperties (dataFile));
    EXPECT_EQ (loadDirectoryList (dataFile).size(), 2);

    // A data file without a folder list must not hide every patch folder.
    writeUserRoot (userRootWithProps (juce::ValueTree ("LYX_Props")));
    EXPECT_EQ (loadDirectoryList (dataFile),
               juce::Array<juce::File> ({ varnek::getFactoryPatchFolder(), varnek::getUserPatchFolder() }));

    // Extra entries that are no absolute folder paths are skipped, the rest keep their
    // order; the user folder's row, holding no usable path, stays in its place blank.
    juce::ValueTree props ("LYX_Props");
    // Worked through: Dir0 is kept, Dir1 is the user row and turns blank because its path is
    // relative, Dir2 and Dir3 are extras and are dropped, Dir4 is kept. Five entries come back as
    // three rows.
    juce::ValueTree list ("GlobalDirectoryList");
    list.setProperty ("Dir0", "/factory", nullptr);
    list.setProperty ("Dir1", "relative/folder", nullptr);
    list.setProperty ("Dir2", "", nullptr);
    list.setProperty ("Dir3", "relative/extra", nullptr);
    list.setProperty ("Dir4", "/extra", nullptr);
    props.appendChild (list, nullptr);
    writeUserRoot (userRootWithProps (props));
    EXPECT_EQ (loadDirectoryList (dataFile), juce::Array<juce::File> ({ juce::File ("/factory"), juce::File(), juce::File ("/extra") }));
}

// The factory and user rows are known by their place. One the user blanked in the
// directory menu (it shows red until a folder fills it) comes back blank in its place
// after the data file is written and read, so no extra folder moves up into it.
TEST_F (BrowserPropertiesTest, BlankFactoryOrUserRowsKeepTheirPlaces)
{
    const juce::File factory ("/factory"), user ("/user"), one ("/extra/one"), two ("/extra/two");
    // In the fourth case both rows are blank and there are no extras; it must come back as two
    // blank rows, not as the standard folders used when the list is missing.
    const juce::Array<juce::File> cases[] = {
        { factory, juce::File(), one, two },
        { juce::File(), user, one },
        { juce::File(), juce::File(), one, two },
        { juce::File(), juce::File() },
        { factory, juce::File() },
    };

    for (const auto& folders : cases)
    {
        auto props = createDefaultBrowserProperties();
        storeDirectoryList (*props, folders);
        auto root = userRootWithProps (juce::ValueTree ("LYX_Props"));
        storeBrowserProperties (root, *props);
        writeUserRoot (root);

        const auto loaded = loadDirectoryList (dataFile);
        // A dash in the message means that no row 1 was read, while empty quotes mean it was read
        // as blank.
        EXPECT_EQ (loaded, folders) << "stored " << folders.size() << " rows, read " << loaded.size()
                                    << ", row 1 \"" << (loaded.size() > 1 ? loaded[1].getFullPathName() : "-") << "\"";
    }
}
