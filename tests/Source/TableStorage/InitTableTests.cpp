/*
 * Checks the Init table files from the build against the table in the embedded initial patch, and
 * checks how a table is reset to Init. Both tests run once per table kind and compare whole states
 * through TableState. The reset test installs the built files in the table folder, edits a live
 * table, reloads it and expects the installed file's content, then damages that file in several
 * ways and expects the built-in table instead.
 */
#include "TableStorage/TableFiles.h"

#include "Engine/Tables/LFOTable.h"
#include "Engine/Tables/Wavetable.h"
#include "Resources/EmbeddedResources.h"
#include "TableStorage/TableState.h"
#include "VK_Shared_Lib/Files/DataFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    const juce::File builtFolder (TVX_INIT_TABLES_DIR);

    // Any type other than lfoTableType gives a Wavetable.
    std::unique_ptr<TableBase> makeTable (int type)
    {
        if (type == TableBase::lfoTableType)
            return std::make_unique<LFOTable>();
        return std::make_unique<Wavetable>();
    }

    // Puts the files the build made where the product looks for them, under this
    // test process's own data root.
    void installInitTables()
    {
        // An ASSERT in this helper ends only the helper: the calling test records the failure but
        // runs on.
        ASSERT_TRUE (varnek::getTableFolder().createDirectory().wasOk());
        for (const auto* name : { "Init.vkwv", "Init.vkln" })
            ASSERT_TRUE (builtFolder.getChildFile (name).copyFileTo (varnek::getTableFolder().getChildFile (name))) << name;
    }

    // Moves the table away from the Init state, so that a reload that did nothing would fail the
    // comparison after it.
    void changeTable (TableBase& table)
    {
        ASSERT_TRUE (TableState::setState (table, TableState::getState (table)));
        table.addKeySource (77);
        TableFiles::setTableMetadata (table, "Edited", "User", "notes");
    }

    class InitTables : public ::testing::TestWithParam<int>
    {
    protected:
        // Each case starts without a table folder, so no Init file from an earlier case can be
        // picked up.
        void SetUp() override { varnek::getTableFolder().deleteRecursively(); }
        void TearDown() override { SetUp(); }
    };
}

TEST_P (InitTables, TheBuiltFileIsTheInitialPatchsTableNamedInitAndAlwaysTheSameBytes)
{
    const int type = GetParam();
    const auto built = builtFolder.getChildFile ("Init" + TableFiles::getExtension (type));
    ASSERT_TRUE (built.existsAsFile()) << built.getFullPathName();

    // The same tables written again here give the same bytes as the build did.
    const auto again = builtFolder.getSiblingFile ("init-again-" + juce::String (type) + TableFiles::getExtension (type));
    // The copy goes beside the build's folder, not into it, and the type in its name keeps the two
    // kinds apart.
    ASSERT_TRUE (varnek::saveGzippedValueTree (TableFiles::createInitTableState (type), again));
    juce::MemoryBlock a, b;
    ASSERT_TRUE (built.loadFileAsData (a));
    ASSERT_TRUE (again.loadFileAsData (b));
    // Both files are in memory by now, so the copy is removed even if the comparison fails.
    again.deleteFile();
    EXPECT_TRUE (a == b);

    // It holds the initial patch's table of that kind: oscillator 1 or LFO 1.
    const auto tree = varnek::loadGzippedValueTree (built, TableFiles::getReadLimits());
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree["name"].toString(), "Init");
    EXPECT_EQ (TableFiles::getTreeType (tree), type);

    auto expected = EmbeddedResources::findXmlTree ("Init.xml").getChildWithName ("wavetable_data")
                        .getChild (type == TableBase::lfoTableType ? 2 : 0).createCopy();
    ASSERT_TRUE (expected.isValid());
    // Set on a copy, because a ValueTree shares its data with the tree it was taken from. The
    // names must match for the states to be equivalent.
    expected.setProperty ("name", "Init", nullptr);

    auto fromFile = makeTable (type);
    auto fromPatch = makeTable (type);
    ASSERT_TRUE (TableState::setState (*fromFile, tree));
    ASSERT_TRUE (TableState::setState (*fromPatch, expected));
    EXPECT_TRUE (TableState::getState (*fromFile).isEquivalentTo (TableState::getState (*fromPatch)));

    // A sample of the frames, with both ends included: 17 * 15 = 255.
    for (int f = 0; f < 256; f += 15)
        for (int i = 0; i < 256; i += 9)
            EXPECT_EQ (fromFile->getFrame (f).getSamples()[i], fromPatch->getFrame (f).getSamples()[i]);
}

TEST_P (InitTables, InitResetsFromTheInstalledFileElseFromTheBuiltInTable)
{
    const int type = GetParam();
    const auto reference = TableFiles::createInitTableState (type);
    ASSERT_TRUE (reference.isValid());

    // Installed under the data root: the file at the folder's root resets the table.
    installInitTables();
    EXPECT_EQ (TableFiles::getInitFile (type), varnek::getTableFolder().getChildFile ("Init" + TableFiles::getExtension (type)));

    auto table = makeTable (type);
    changeTable (*table);
    ASSERT_TRUE (TableFiles::loadInitTable (*table));
    EXPECT_TRUE (TableState::getState (*table).isEquivalentTo (reference));
    EXPECT_EQ (TableFiles::getTableName (*table), "Init");

    // It is the file that counts: a changed one is what Init gives.
    auto custom = reference.createCopy();
    // The changed notes tell the file apart from the built-in table, which would otherwise pass
    // here too.
    custom.setProperty ("notes", "from disk", nullptr);
    ASSERT_TRUE (varnek::saveGzippedValueTree (custom, TableFiles::getInitFile (type)));
    changeTable (*table);
    ASSERT_TRUE (TableFiles::loadInitTable (*table));
    EXPECT_TRUE (TableState::getState (*table).isEquivalentTo (custom));

    // A file that does not read, or is of the other kind, or is missing: the
    // built-in table all the same.
    const auto other = TableFiles::getInitFile (1 - type);
    // Each lambda spoils only the file of the type under test; the second needs the other kind's
    // file to be installed.
    const std::function<void()> spoilers[] = {
        [&] { ASSERT_TRUE (TableFiles::getInitFile (type).replaceWithText ("damaged")); },
        [&] { ASSERT_TRUE (other.copyFileTo (TableFiles::getInitFile (type))); },
        [&] { ASSERT_TRUE (TableFiles::getInitFile (type).deleteFile()); },
    };

    for (const auto& spoil : spoilers)
    {
        // Puts back what the previous round spoiled, and in the first round replaces the custom
        // file from above.
        installInitTables();
        spoil();
        changeTable (*table);
        // Falling back to the built-in table still counts as success.
        ASSERT_TRUE (TableFiles::loadInitTable (*table));
        EXPECT_TRUE (TableState::getState (*table).isEquivalentTo (reference));
    }
}

// The values are the table types themselves, and the 1 - type above relies on them being 0 and 1.
INSTANTIATE_TEST_SUITE_P (BothKinds, InitTables, ::testing::Values (0, 1),
                          [] (const auto& info) { return info.param == 0 ? std::string ("Wavetable") : std::string ("LFOTable"); });
