/*
 * Checks how tables go to disk and come back: the choice of file name and folder, the save with
 * its metadata, and the load into a wavetable or an LFO table. A typed name is cleaned, turned
 * into a proposed file and saved as a gzipped tree, which a Loader reads back into another table.
 * Results are compared through state trees, key counts and publication counts. The tests share two
 * table folders on disk, which the fixture empties before and after each test, so two runs cannot
 * use one data root at the same time.
 */
#include "TableStorage/TableFiles.h"

#include "Engine/Tables/LFOTable.h"
#include "Engine/Tables/Wavetable.h"
#include "TableStorage/TableState.h"
#include "VK_Shared_Lib/Files/DataFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    // Each test starts without any table folder under its data root.
    class TableFilesTest : public ::testing::Test
    {
    protected:
        // Clears both folders a save can end up in, because a file left in either could turn a
        // proposed "Pad" into "Pad (2)".
        void SetUp() override
        {
            // This also removes a plain file standing at the folder's path, which the save folder
            // test puts there.
            varnek::getTableFolder().deleteRecursively();
            varnek::getPersonalTableFolder().deleteRecursively();
        }

        void TearDown() override { SetUp(); }

        // A failed ASSERT_TRUE returns from this helper only, so the calling test is marked as
        // failed but runs on. create() also makes missing parent folders.
        static void touch (const juce::File& f)
        {
            ASSERT_TRUE (f.create().wasOk()) << f.getFullPathName();
        }
    };

    // A wavetable with keys of its own, so a round trip has something to lose.
    void shapeTable (Wavetable& t, float level)
    {
        // Its key at frame 100, added the first time (a frame holds one key).
        SourceBase* key = nullptr;
        // A second call on the same table has to find the key of the first one: the test of a
        // changed file shapes its source at 0.9 and later at -0.4.
        for (auto* k : t.getKeySources())
            if (k->getPosition() == 100)
                key = k;
        if (key == nullptr)
            key = t.addKeySource (100);
        // Writes samples 0 to 255 as a sine of about four periods: 255 * 0.1 is 25.5 radians, and
        // one period is about 6.28.
        for (int i = 0; i < 256; ++i)
            static_cast<WaveSource*> (key)->getSamples()[i] = level * std::sin ((float) i * 0.1f);
        // The samples were written straight into the key, so its spectrum is derived from them
        // before the table is rebuilt from its keys.
        static_cast<WaveSource*> (key)->updateSpectrumFromSamples();
        t.rebuild();
    }
}

//==============================================================================
TEST_F (TableFilesTest, ProposalFollowsTheNameTheTypeAndTheFilesAlreadyThere)
{
    const auto folder = TableFiles::getCommonUserFolder();

    struct Case
    {
        const char* what;
        juce::String typedName;
        // 0 stands for a wavetable (.vkwv) and 1 for an LFO shape (.vkln).
        int type;
        // Files put into the folder before the name is proposed.
        std::vector<const char*> existing;
        // Null where the name is built in the loop, from the 30 characters that remain of 40.
        const char* expected;
    };

    const Case cases[] = {
        { "plain",                 "Pad", 0, {},                                "Pad.vkwv" },
        { "taken",                 "Pad", 0, { "Pad.vkwv" },                    "Pad (2).vkwv" },
        { "taken twice",           "Pad", 0, { "Pad.vkwv", "Pad (2).vkwv" },    "Pad (3).vkwv" },
        { "the other kind is not", "Pad", 0, { "Pad.vkln" },                    "Pad.vkwv" },
        { "LFO",                   "Pad", 1, { "Pad.vkwv" },                    "Pad.vkln" },
        { "slash",                 "a/b", 0, {},                                "ab.vkwv" },
        { "40 characters",         juce::String::repeatedString ("x", 40), 0, {}, nullptr },
        { "empty",                 "", 0, {},                                   "Untitled.vkwv" },
        { "dots only",             "..", 1, {},                                 "Untitled.vkln" },
        { "climbing out",          "../../etc", 0, {},                          "etc.vkwv" },
        { "empty and taken",       "", 0, { "Untitled.vkwv" },                  "Untitled (2).vkwv" },
    };

    for (const auto& c : cases)
    {
        // Each case needs an empty folder: the "Pad.vkwv" left by "taken twice" would make "the
        // other kind is not" come out as "Pad (2).vkwv".
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        for (const auto* name : c.existing)
            touch (folder.getChildFile (name));

        // The two steps run in the order of a real save: "../../etc" is first cleaned to "etc",
        // and only then joined to the folder and given its extension.
        const auto name = TableFiles::cleanName (c.typedName);
        const auto proposed = TableFiles::proposeFile (name, c.type, folder);
        const juce::String expected = c.expected != nullptr ? juce::String (c.expected)
                                                            : juce::String::repeatedString ("x", 30) + ".vkwv";

        // The parent is compared apart from the name, so a typed path that climbs out of the
        // folder shows up even when the last part of it looks right.
        EXPECT_EQ (proposed.getParentDirectory(), folder) << c.what;
        EXPECT_EQ (proposed.getFileName(), expected) << c.what;
    }

    // What is stored: the box keeps 30 characters, and "/" never reaches the name.
    EXPECT_EQ (TableFiles::cleanName ("a/b"), "ab");
    EXPECT_EQ (TableFiles::cleanName (juce::String::repeatedString ("y", 40)).length(), 30);
    EXPECT_EQ (TableFiles::cleanNotes (juce::String::repeatedString ("n", 300)).length(), 200);
}

TEST_F (TableFilesTest, AChosenFileGetsTheExtensionOfTheTableWhenItLacksIt)
{
    const auto folder = TableFiles::getCommonUserFolder();

    struct Case { const char* chosen; int type; const char* expected; };
    // Only the extension of the table's own type counts as present. The ".Pad" in "My.Pad" is part
    // of the name, and "Wobble.vkwv" chosen for an LFO shape keeps its ending and gets ".vkln"
    // after it.
    const Case cases[] = {
        { "My Pad",       0, "My Pad.vkwv" },
        { "My Pad.vkwv",  0, "My Pad.vkwv" },
        { "My.Pad",       0, "My.Pad.vkwv" },
        { "Wobble",       1, "Wobble.vkln" },
        { "Wobble.vkwv",  1, "Wobble.vkwv.vkln" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TableFiles::withExtension (folder.getChildFile (c.chosen), c.type), folder.getChildFile (c.expected)) << c.chosen;
}

TEST_F (TableFilesTest, SavesGoToTheSharedUserFolderWhenWritableElseToThePersonalFolder)
{
    // Both folders move with the data root.
    const juce::File root (juce::SystemStats::getEnvironmentVariable ("TARNOVEX_DATA_ROOT", {}));
    // Needs TARNOVEX_DATA_ROOT to be set for the run; without it root is an empty path, which has
    // no children, and both checks fail.
    EXPECT_TRUE (TableFiles::getCommonUserFolder().isAChildOf (root));
    EXPECT_TRUE (varnek::getPersonalTableFolder().isAChildOf (root));

    EXPECT_EQ (TableFiles::getSaveFolder(), TableFiles::getCommonUserFolder());

    // A shared folder that cannot be made (a file stands where it would go), as
    // when the system's folder cannot be written.
    ASSERT_TRUE (varnek::getTableFolder().getParentDirectory().createDirectory().wasOk());
    touch (varnek::getTableFolder());
    // The save folder is worked out again on this call: the answer differs from the one a few
    // lines above, with only the blocking file added in between.
    EXPECT_EQ (TableFiles::getSaveFolder(), varnek::getPersonalTableFolder());
    EXPECT_EQ (TableFiles::proposeFile ("Pad", 0, TableFiles::getSaveFolder()),
               varnek::getPersonalTableFolder().getChildFile ("Pad.vkwv"));

    // Both are scanned.
    EXPECT_TRUE (TableFiles::getScanFolders().contains (varnek::getTableFolder()));
    // The scan list does not depend on which folder can be written, since the shared one is still
    // in it while a file blocks its path.
    EXPECT_TRUE (TableFiles::getScanFolders().contains (varnek::getPersonalTableFolder()));
}

TEST_F (TableFilesTest, SaveThenLoadIntoAFreshTableGivesTheSavedTableWithItsMetadata)
{
    Wavetable saved;
    // Gives the table a tree of its own, made from its current state. Without one,
    // setTableMetadata has nowhere to keep a name, as the last test shows.
    ASSERT_TRUE (TableState::setState (saved, TableState::getState (saved)));
    shapeTable (saved, 0.7f);
    // A setting outside the keys, so the round trip covers the table's own properties too.
    saved.setInterpolationType (TableBase::sampleWise);
    saved.rebuild();

    const auto chosen = TableFiles::proposeFile ("a/b", 0, TableFiles::getSaveFolder());
    const auto result = TableFiles::saveTable (saved, chosen, "a/b", "bright, with a slow sweep");
    ASSERT_TRUE (result.saved) << result.error;
    EXPECT_TRUE (result.file.existsAsFile());

    // Taken after the save, because saving writes the cleaned name, the category "User" and the
    // notes into the table itself.
    const auto expected = TableState::getState (saved);
    EXPECT_EQ (expected["name"].toString(), "ab");
    EXPECT_EQ (expected["category"].toString(), "User");
    EXPECT_EQ (expected["notes"].toString(), "bright, with a slow sweep");
    EXPECT_EQ (TableFiles::getTableName (saved), "ab");

    Wavetable fresh;
    TableFiles::Loader loader;
    const auto load = loader.load (fresh, result.file);
    ASSERT_TRUE (load.loaded && load.applied) << load.error;
    // Compares content, not identity: the two tables hold different tree objects.
    EXPECT_TRUE (TableState::getState (fresh).isEquivalentTo (expected));

    // Frame 100 holds the shaped key, while the others show whether the rest of the table is
    // rebuilt the same way. Steps of 17 from 0 to 255 give 16 samples a frame, 80 in all, compared
    // without tolerance.
    for (int f : { 0, 50, 100, 180, 255 })
        for (int i = 0; i < 256; i += 17)
            EXPECT_EQ (fresh.getFrame (f).getSamples()[i], saved.getFrame (f).getSamples()[i]) << f << " " << i;

    // LFO shapes too, under their own extension.
    LFOTable lfo;
    ASSERT_TRUE (TableState::setState (lfo, TableState::getState (lfo)));
    lfo.getLineKey (0)->addPoint (0.5f, 0.1f, 3.0f);
    // The chosen file has no extension here; saveTable adds ".vkln" from the kind of table it is
    // given, so callers must go on with result.file and not with the path they passed.
    const auto lfoResult = TableFiles::saveTable (lfo, TableFiles::getSaveFolder().getChildFile ("Wobble"), "Wobble", {});
    ASSERT_TRUE (lfoResult.saved) << lfoResult.error;
    EXPECT_EQ (lfoResult.file.getFileName(), "Wobble.vkln");

    LFOTable freshLfo;
    ASSERT_TRUE (loader.load (freshLfo, lfoResult.file).applied);
    EXPECT_TRUE (TableState::getState (freshLfo).isEquivalentTo (TableState::getState (lfo)));
}

TEST_F (TableFilesTest, AnUnwritableSaveIsReportedAndLeavesTheTableAsItWas)
{
    Wavetable table;
    ASSERT_TRUE (TableState::setState (table, TableState::getState (table)));
    TableFiles::setTableMetadata (table, "Before", "Factory", "old notes");
    shapeTable (table, 0.5f);
    // Two records of the same tree: ownBefore refers to the live object, and ownCopy freezes its
    // content. If a failed save edited the tree in place, ownBefore would change along with it and
    // only ownCopy would tell.
    const auto ownBefore = TableState::getOwnState (table);
    const auto ownCopy = ownBefore.createCopy();

    // The chosen folder lies below a file: nothing can be written there.
    const auto blocker = TableFiles::getCommonUserFolder().getChildFile ("not a folder");
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory().wasOk());
    touch (blocker);

    // Three ways to fail: a path below a plain file, an empty path, and a path that is an existing
    // folder.
    const juce::File targets[] = { blocker.getChildFile ("Pad.vkwv"), juce::File(), TableFiles::getCommonUserFolder() };

    for (const auto& target : targets)
    {
        const auto result = TableFiles::saveTable (table, target, "After", "new notes");
        EXPECT_FALSE (result.saved) << target.getFullPathName();
        EXPECT_TRUE (result.error.isNotEmpty()) << target.getFullPathName();
        // For a ValueTree, == asks whether both refer to the same object, so this fails if the
        // table was given a new tree, even one with equal content.
        EXPECT_TRUE (TableState::getOwnState (table) == ownBefore);
        EXPECT_TRUE (TableState::getOwnState (table).isEquivalentTo (ownCopy)) << "metadata and revert point unchanged";
    }

    EXPECT_FALSE (blocker.getChildFile ("Pad.vkwv").exists());
    // The folder passed as a target must not have been given an extension and written as a file
    // beside itself.
    EXPECT_FALSE (TableFiles::getCommonUserFolder().withFileExtension (".vkwv").exists());
}

TEST_F (TableFilesTest, ASuccessfulSaveMakesTheSavedTableTheRevertPoint)
{
    Wavetable table;
    ASSERT_TRUE (TableState::setState (table, TableState::getState (table)));
    shapeTable (table, 0.3f);

    const auto result = TableFiles::saveTable (table, TableFiles::getSaveFolder().getChildFile ("Keep.vkwv"), "Keep", "n");
    ASSERT_TRUE (result.saved);

    // The own tree holds the saved keys, so a revert restores the saved table.
    EXPECT_EQ (TableState::getOwnState (table).getNumChildren(), 3);
    EXPECT_TRUE (TableState::getOwnState (table).isEquivalentTo (varnek::loadGzippedValueTree (result.file)));
}

TEST_F (TableFilesTest, LoadsAreRefusedWithAReasonAndTheTableUntouched)
{
    const auto folder = TableFiles::getCommonUserFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    Wavetable wave;
    LFOTable lfo;
    ASSERT_TRUE (TableFiles::saveTable (wave, folder.getChildFile ("W.vkwv"), "W", {}).saved);
    ASSERT_TRUE (TableFiles::saveTable (lfo, folder.getChildFile ("L.vkln"), "L", {}).saved);

    // A plain-text file, and a gzip tree that is no table.
    ASSERT_TRUE (folder.getChildFile ("text.vkwv").replaceWithText ("hello"));
    ASSERT_TRUE (varnek::saveGzippedValueTree (juce::ValueTree ("patch"), folder.getChildFile ("patch.vkwv")));
    // A table tree whose keys the table refuses (one key only).
    juce::ValueTree oneKey ("Table");
    oneKey.appendChild (TableState::getKeyState (*wave.getWaveKey (0)), nullptr);
    ASSERT_TRUE (varnek::saveGzippedValueTree (oneKey, folder.getChildFile ("one.vkwv")));

    // Copies in LFO-shape names, so the content decides and not the name.
    ASSERT_TRUE (folder.getChildFile ("W.vkwv").copyFileTo (folder.getChildFile ("wave-as.vkln")));

    // lfoTable picks the table that the file is loaded into, whatever the file holds.
    struct Case { const char* what; juce::File file; bool lfoTable; };
    const Case cases[] = {
        { "empty path",           juce::File(),                            false },
        { "folder",               folder,                                  false },
        { "missing",              folder.getChildFile ("gone.vkwv"),       false },
        { "not gzip",             folder.getChildFile ("text.vkwv"),       false },
        { "not a table",          folder.getChildFile ("patch.vkwv"),      false },
        { "unusable table",       folder.getChildFile ("one.vkwv"),        false },
        { "wavetable into LFO",   folder.getChildFile ("wave-as.vkln"),    true },
        { "LFO into wavetable",   folder.getChildFile ("L.vkln"),          false },
    };

    Wavetable targetWave;
    LFOTable targetLfo;
    TableFiles::setTableMetadata (targetWave, "x", "y", "z");
    const auto waveBefore = TableState::getState (targetWave);
    const auto lfoBefore = TableState::getState (targetLfo);
    // A load that was applied and then undone would leave equal states but raise the publication
    // count, so both are compared.
    const auto wavePublications = targetWave.getPublicationCount();
    const auto lfoPublications = targetLfo.getPublicationCount();
    TableFiles::Loader loader;

    for (const auto& c : cases)
    {
        // The cast gives both branches of the conditional the type TableBase&; two unrelated
        // derived types would not compile.
        TableBase& target = c.lfoTable ? static_cast<TableBase&> (targetLfo) : targetWave;
        const auto result = loader.load (target, c.file);
        // loaded tells whether the file's table is in the target, applied whether this call put it
        // there. A refused file gives false for both and a reason in error.
        EXPECT_FALSE (result.loaded) << c.what;
        EXPECT_FALSE (result.applied) << c.what;
        EXPECT_TRUE (result.error.isNotEmpty()) << c.what;
    }

    EXPECT_TRUE (TableState::getState (targetWave).isEquivalentTo (waveBefore));
    EXPECT_TRUE (TableState::getState (targetLfo).isEquivalentTo (lfoBefore));
    EXPECT_EQ (targetWave.getPublicationCount(), wavePublications);
    EXPECT_EQ (targetLfo.getPublicationCount(), lfoPublications);

    // The message names what the file contains: this one is a wavetable under an LFO shape's
    // extension, so a message built from the name would say the wrong kind.
    EXPECT_TRUE (loader.load (targetLfo, folder.getChildFile ("wave-as.vkln")).error.contains ("wavetable"));
    EXPECT_TRUE (loader.load (targetWave, folder.getChildFile ("L.vkln")).error.contains ("LFO"));
}

TEST_F (TableFilesTest, OversizedFilesAreRefusedBeforeTheyAreRead)
{
    const auto file = TableFiles::getCommonUserFolder().getChildFile ("big.vkwv");
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());

    // A valid wavetable tree whose notes inflate far beyond any table's size, from
    // a file of a few kilobytes.
    Wavetable t;
    auto state = TableState::getState (t);
    // 5 * 1024 * 1024 is 5,242,880 characters, and a run of one letter shrinks to almost nothing
    // under gzip. A limit on the size of the file alone would let it through.
    state.setProperty ("notes", juce::String::repeatedString ("a", 5 * 1024 * 1024), nullptr);
    ASSERT_TRUE (varnek::saveGzippedValueTree (state, file));

    Wavetable target;
    const auto result = TableFiles::Loader().load (target, file);
    EXPECT_FALSE (result.loaded);
    EXPECT_TRUE (result.error.contains ("not a table file"));

    // The largest table there is, a key on every frame of noise, is well inside.
    juce::ValueTree full ("Table");
    // A fixed seed gives the same noise on every run.
    juce::Random random (3);
    for (int p = 0; p < 256; ++p)
    {
        WaveSource key;
        // nextFloat() lies from 0 up to but not including 1, so the samples run from -1 up to 1.
        // Noise hardly compresses, which makes 256 keys of 512 samples a demanding case for the
        // size limit.
        for (int i = 0; i < 512; ++i)
            key.getSamples()[i] = random.nextFloat() * 2.0f - 1.0f;
        key.setPositionQuietly (p);
        full.appendChild (TableState::getKeyState (key), nullptr);
    }
    full.setProperty ("notes", juce::String::repeatedString ("n", 200), nullptr);
    // Replaces the refused file at the same path.
    ASSERT_TRUE (varnek::saveGzippedValueTree (full, file));
    EXPECT_TRUE (TableFiles::Loader().load (target, file).applied);
    EXPECT_EQ (target.getNumKeySources(), 256);
}

TEST_F (TableFilesTest, TheSameFileTwiceKeepsTheEditsButAnythingElseReplacingTheTableEndsThat)
{
    const auto folder = TableFiles::getCommonUserFolder();
    Wavetable source;
    shapeTable (source, 0.9f);
    const auto file = folder.getChildFile ("Pad.vkwv");
    ASSERT_TRUE (TableFiles::saveTable (source, file, "Pad", {}).saved);

    Wavetable osc1, osc2;
    TableFiles::Loader loader;

    // Adds one key, so an edited table differs from the file by its key count: 3 keys in the file,
    // 4 after the edit.
    auto edit = [] (Wavetable& t) { t.addKeySource (40); };
    auto keys = [] (const Wavetable& t) { return t.getNumKeySources(); };

    // Twice in a row on one table: applied once, the edit made between survives.
    ASSERT_TRUE (loader.load (osc1, file).applied);
    edit (osc1);
    const auto second = loader.load (osc1, file);
    // The file counts as loaded because the table already came from it, but nothing is applied. A
    // second apply would bring the count back to 3 and lose the edit.
    EXPECT_TRUE (second.loaded);
    EXPECT_FALSE (second.applied);
    EXPECT_EQ (keys (osc1), 4);

    // The same file on the other oscillator is a load of its own.
    EXPECT_TRUE (loader.load (osc2, file).applied);
    EXPECT_EQ (keys (osc2), 3);

    // Whatever else replaces the table ends the memory of the load.
    struct Replacement { const char* what; std::function<void (Wavetable&)> replace; };
    const Replacement replacements[] = {
        { "patch load or copy", [] (Wavetable& t) { ASSERT_TRUE (TableState::setState (t, TableState::getState (Wavetable()))); } },
        { "revert",             [] (Wavetable& t) { ASSERT_TRUE (TableState::setState (t, TableState::getOwnState (t).createCopy())); } },
        { "Init",               [] (Wavetable& t) { ASSERT_TRUE (TableFiles::loadInitTable (t)); } },
        { "save",               [] (Wavetable& t) { ASSERT_TRUE (TableFiles::saveTable (t, TableFiles::getSaveFolder().getChildFile ("Other"), "Other", {}).saved); } },
    };

    for (const auto& r : replacements)
    {
        // Only loaded is asserted, since the file may still be remembered from the pass before and
        // then nothing is applied.
        ASSERT_TRUE (loader.load (osc1, file).loaded);
        edit (osc1);
        r.replace (osc1);
        edit (osc1);
        const auto again = loader.load (osc1, file);
        // applied is the deciding check. After the "patch load or copy" case the table has two
        // default keys and the edit's one, so its count is 3 even before the file is loaded again.
        EXPECT_TRUE (again.applied) << r.what;
        EXPECT_EQ (keys (osc1), 3) << r.what;
    }

    // And explicitly.
    edit (osc1);
    loader.forget (osc1);
    EXPECT_TRUE (loader.load (osc1, file).applied);
    EXPECT_EQ (keys (osc1), 3);

    // A changed file is a new load even right after the same path.
    edit (osc1);
    // Same path and same name, but different samples and notes, so a loader that compared paths
    // alone would skip this load.
    shapeTable (source, -0.4f);
    ASSERT_TRUE (TableFiles::saveTable (source, file, "Pad", "changed").saved);
    EXPECT_TRUE (loader.load (osc1, file).applied);
    EXPECT_EQ (TableFiles::getTableName (osc1), "Pad");
}

TEST_F (TableFilesTest, TableNameAndMetadataOfATableWithoutItsOwnTree)
{
    Wavetable fresh; // never given a state
    EXPECT_EQ (TableFiles::getTableName (fresh), "--");
    // Metadata has no effect on a table without its own tree, and setting it does not create one.
    TableFiles::setTableMetadata (fresh, "n", "c", "x");
    EXPECT_FALSE (TableState::getOwnState (fresh).isValid());

    ASSERT_TRUE (TableState::setState (fresh, TableState::getState (fresh)));
    // The new tree was made from a state without a name, so the placeholder remains until metadata
    // is set.
    EXPECT_EQ (TableFiles::getTableName (fresh), "--");
    TableFiles::setTableMetadata (fresh, "n", "c", "x");
    EXPECT_EQ (TableFiles::getTableName (fresh), "n");
    EXPECT_EQ (TableState::getState (fresh)["category"].toString(), "c");
}
