/*
 * Runs MDL_Manager on real patch files in a scratch folder and checks each result in up to three
 * places: the library in memory, the stored compressed file and the calls a listener received.
 * Tests write patches into the Factory and User folders, let rebuildLibrary() scan them in folder
 * order, then select, add, remove or reload entries. The threaded tests run the scan on a worker
 * while the test thread pumps messages, because the finished library is swapped in there. The
 * trash tests point HOME into the scratch folder, so the real trash is left alone.
 */
#include <gtest/gtest.h>
#include "Scratch.h"
#include "ScopedHome.h"

#include "MessagePump.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "VK_Shared_Lib/Threads/AlertThreadJob.h"
#include "VK_Shared_Lib/Library/MDL_Manager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <atomic>

using namespace varnek::lyx;
using varnek::gui::AlertThreadJob;

namespace
{
    // Keeps the names in the order they were reported, so tests can check both how often and in
    // which order a listener was told. Removals are just counted.
    struct Counter : MDL_Manager::Listener
    {
        void patchSelected (juce::ValueTree& e) override { selected.add (e["name"].toString()); }
        void patchAdded (juce::ValueTree& e) override    { added.add (e["name"].toString()); }
        void patchRemoved (juce::ValueTree&) override    { ++removed; }

        juce::StringArray selected, added;
        int removed = 0;
    };

    // Gives each test its own folders, manager and undo history. The Data folder of the library
    // file is not created here, so saving has to create it.
    class LibraryTest : public ::testing::Test
    {
    protected:
        LibraryTest()
        {
            root.createDirectory();
            factory.createDirectory();
            user.createDirectory();
            // Factory comes before User, and the order matters: of two files with the same name
            // and collection, the one in the earlier folder is kept.
            folders = { factory, user };
            // The manager gets a pointer, so a test that changes folders later changes what the
            // next scan covers.
            library.patchFolders = &folders;
            library.setFileWildcard ("*.xml");
            library.addListener (&counter);
        }

        ~LibraryTest() override
        {
            // The counter is declared after the library and is destroyed before it, so it has to
            // be unregistered while both still exist.
            library.removeListener (&counter);
            root.deleteRecursively();
        }

        // Writes a patch that the scan accepts unless the arguments spoil it, for instance with an
        // empty collection or another instrument. Tags are passed as the raw comma-separated text,
        // since splitting them is the manager's work.
        static juce::File writePatch (const juce::File& folder, const juce::String& fileName, const juce::String& name,
                                      const juce::String& collection, const juce::String& instrument = "Tarnovex3",
                                      const juce::String& types = "", const juce::String& timbres = "")
        {
            auto patch = createEmptyPatchTree();
            // This is a handle into the patch tree, so the properties set on it end up in the file
            // written below.
            auto metadata = patch.getChildWithName ("metadata");
            metadata.setProperty ("name", name, nullptr);
            metadata.setProperty ("collection", collection, nullptr);
            metadata.setProperty ("instrument", instrument, nullptr);
            metadata.setProperty ("types", types, nullptr);
            metadata.setProperty ("timbres", timbres, nullptr);

            folder.createDirectory();
            const auto file = folder.getChildFile (fileName);
            // Not an ASSERT, since those cannot be used in a function that returns a value.
            EXPECT_TRUE (writePatchFile (patch, file));
            return file;
        }

        // Reads the file anew on each call, so a check against it proves what was saved and not
        // what is in memory.
        static juce::ValueTree storedLibrary (const juce::File& file) { return varnek::loadGzippedValueTree (file); }

        // The members below are built in this order: the folders derive from root, and the manager
        // takes libraryFile and the address of undo, so these have to come first.
        juce::File root { tvxtest::makeScratchFolder ("tvx-library") };
        juce::File factory { root.getChildFile ("Factory") };
        juce::File user { root.getChildFile ("User") };
        juce::File libraryFile { root.getChildFile ("Data/LYX_md_lib.varnek") };
        juce::Array<juce::File> folders;
        juce::UndoManager undo;
        MDL_Manager library { libraryFile, &undo };
        Counter counter;
        juce::Array<juce::File> scanFiles;
    };
}

// Puts one file of each kind in front of the scan. Three become entries, the others go to the
// duplicate, legacy or invalid list, and the foreign, hidden and text files appear nowhere.
TEST_F (LibraryTest, RebuildSortsFilesIntoEntriesAndLists)
{
    // The odd spaces and the trailing comma are deliberate: tags must come out trimmed, and
    // "Warm," must give one timbre, not a second empty one.
    const auto a = writePatch (factory, "A.xml", "Alpha", "Factory", "Tarnovex3", "Bass, Lead ,Pad", "Warm,");
    // Two levels down, so the scan has to go into subfolders.
    writePatch (factory.getChildFile ("Sub/Deeper"), "B.xml", "Beta", "Factory");
    const auto sameNameOtherCollection = writePatch (user, "A2.xml", "Alpha", "Mine");
    // Same name and collection as A.xml but in a later folder, which makes it the duplicate.
    // A2.xml shares the name alone and stays an entry.
    const auto duplicate = writePatch (user, "A3.xml", "Alpha", "Factory");
    const auto foreign = writePatch (user, "F.xml", "Foreign", "Mine", "OtherSynth");
    const auto legacy = writePatch (user, "L.xml", "Legacy", "Mine");
    writePatch (user, ".Hidden.xml", "Hidden", "Mine");
    user.getChildFile ("notes.txt").replaceWithText ("not a patch");

    const auto garbage = user.getChildFile ("garbage.xml");
    garbage.replaceWithText ("<<< not xml");
    const auto emptyCollection = writePatch (user, "E.xml", "Empty Collection", "");
    const auto otherCase = user.getChildFile ("capitals.xml");
    otherCase.replaceWithText ("<Patch><metadata name=\"x\" collection=\"c\"/></Patch>");
    // Metadata and parameter_data are present but macro_data is missing, which must be enough to
    // list the file as invalid.
    const auto noMacros = user.getChildFile ("nomacros.xml");
    noMacros.replaceWithText ("<patch><metadata name=\"x\" author=\"\" collection=\"c\" notes=\"\" category=\"\" favourite=\"0\""
                              " instrument=\"Tarnovex3\" types=\"\" timbres=\"\"/><parameter_data/></patch>");

    folders.add (root.getChildFile ("does not exist"));
    // A default File has an empty path. Like the missing folder, it must not stop the scan or add
    // anything.
    folders.add (juce::File());

    // The predicate decides per file whether it is legacy; such a file goes to legacyFiles and
    // gets no entry. Called here without a job, the rebuild has finished when it returns.
    library.rebuildLibrary (nullptr, scanFiles, [legacy] (juce::File f) { return f == legacy; });

    const auto tree = library.getLibrary();
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (library.findEntryByPath (sameNameOtherCollection.getFullPathName())["collection"].toString(), "Mine");
    EXPECT_TRUE (library.findEntryByPath (a.getFullPathName()).isValid()) << "the earlier folder's file wins";
    EXPECT_EQ (library.duplicateFiles, juce::Array<juce::File> ({ duplicate }));
    EXPECT_EQ (library.legacyFiles, juce::Array<juce::File> ({ legacy }));
    // The count together with the four lookups fixes the exact content without relying on its
    // order. It also shows that the foreign file is not counted as invalid.
    EXPECT_EQ (library.invalidFiles.size(), 4);
    for (const auto& f : { garbage, emptyCollection, noMacros, otherCase })
        EXPECT_TRUE (library.invalidFiles.contains (f)) << f.getFileName();
    EXPECT_FALSE (library.findEntryByPath (foreign.getFullPathName()).isValid());
    EXPECT_TRUE (counter.added.isEmpty() && counter.selected.isEmpty()) << "a rebuild tells no listener";

    const auto entry = library.findEntryByPath (a.getFullPathName());
    EXPECT_EQ (entry["types0"].toString(), "Bass");
    EXPECT_EQ (entry["types1"].toString(), "Lead");
    EXPECT_EQ (entry["types2"].toString(), "Pad");
    EXPECT_EQ (entry["timbres0"].toString(), "Warm");
    // The numbered properties replace the raw lists, so "types" and "timbres" themselves must be
    // gone.
    EXPECT_FALSE (entry.hasProperty ("types") || entry.hasProperty ("timbres") || entry.hasProperty ("timbres1"));
    EXPECT_EQ (entry["macro_label1"].toString(), "Macro 1");
    EXPECT_EQ (entry["macro_label4"].toString(), "Macro 4");

    EXPECT_EQ (storedLibrary (libraryFile).getNumChildren(), 3);
}

// Name and collection decide what a duplicate is, but only among files of our own instrument. If
// foreign files were remembered too, Ours.xml would be taken for a repeat.
TEST_F (LibraryTest, APatchOfAnotherInstrumentNeverMakesOneOfOursADuplicate)
{
    // Folders are scanned in order, so the foreign patches are met first.
    writePatch (factory, "Foreign.xml", "Pad", "Shared", "OtherSynth");
    writePatch (factory, "Foreign2.xml", "Pad", "Shared", "OtherSynth");
    const auto ours = writePatch (user, "Ours.xml", "Pad", "Shared");
    const auto added = root.getChildFile ("Added");
    // Added last, so Ours.xml in the User folder is met first and Ours2.xml is the repeat.
    folders.add (added);
    const auto oursAgain = writePatch (added, "Ours2.xml", "Pad", "Shared");

    library.rebuildLibrary (nullptr, scanFiles, {});

    ASSERT_EQ (library.getLibrary().getNumChildren(), 1);
    EXPECT_EQ (library.getLibrary().getChild (0)["path"].toString(), ours.getFullPathName());
    EXPECT_EQ (library.duplicateFiles, juce::Array<juce::File> ({ oursAgain })) << "only our own repeat is a duplicate";
    EXPECT_TRUE (library.invalidFiles.isEmpty());
}

TEST_F (LibraryTest, RebuildWithoutFoldersSavesAnEmptyLibrary)
{
    folders = { root.getChildFile ("nowhere") };
    // A leftover from an imagined earlier scan, so that the check below shows the lists are really
    // cleared.
    library.invalidFiles.add (root);

    library.rebuildLibrary (nullptr, scanFiles, {});

    EXPECT_EQ (library.getLibrary().getNumChildren(), 0);
    EXPECT_TRUE (library.invalidFiles.isEmpty() && library.legacyFiles.isEmpty() && library.duplicateFiles.isEmpty());
    const auto stored = storedLibrary (libraryFile);
    // A failed load gives a tree without this type, so the check tells a saved empty library from
    // no library at all.
    ASSERT_TRUE (stored.hasType ("MD_LIB"));
    EXPECT_EQ (stored.getNumChildren(), 0);
}

// Needs no fixture, as splitTagList() is static and works on the entry it is given.
TEST (LibraryTags, SplitTagList)
{
    struct Case { const char* text; std::vector<std::pair<const char*, const char*>> expected; };
    // ", ,Pad" puts Pad under "types1" with no "types0", so the numbers need not start at 0. Code
    // that reads the tags cannot take a missing "types0" to mean that there are none.
    const Case cases[] = {
        { "Bass , Lead,Pad ", { { "types0", "Bass" }, { "types1", "Lead" }, { "types2", "Pad" } } },
        { ", ,Pad", { { "types1", "Pad" } } },
        { "Chords,Mono,Poly,", { { "types0", "Chords" }, { "types1", "Mono" }, { "types2", "Poly" } } },
        { "", {} },
        { "  ", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::ValueTree entry ("Patch");
        entry.setProperty ("types", c.text, nullptr);
        MDL_Manager::splitTagList (entry, "types", c.text);

        // The raw "types" property was set just above. Counting all properties shows that it was
        // removed, and for empty or blank text that nothing took its place.
        EXPECT_EQ (entry.getNumProperties(), (int) c.expected.size());
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ (entry[key].toString(), value);
    }
}

TEST_F (LibraryTest, SelectionNotifiesOncePerChoiceAndIsUndoable)
{
    const auto a = writePatch (user, "A.xml", "Alpha", "Mine").getFullPathName();
    const auto b = writePatch (user, "B.xml", "Beta", "Mine").getFullPathName();
    library.rebuildLibrary (nullptr, scanFiles, {});

    library.setSelectedPatch (a);
    library.setSelectedPatch (b);
    EXPECT_EQ (counter.selected, juce::StringArray ({ "Alpha", "Beta" }));
    EXPECT_EQ (library.getSelectedEntry()["path"].toString(), b);
    // Choosing Beta must clear the flag on Alpha, so that one entry at most is selected.
    EXPECT_FALSE ((bool) library.findEntryByPath (a)["selected"]);

    library.setSelectedPatch (b); // choosing it again loads it again
    EXPECT_EQ (counter.selected.size(), 3);

    // Three choices were made: Alpha, Beta, Beta. The first undo takes back the repeated Beta and
    // the second returns to Alpha, so each choice has to be an undo step of its own.
    ASSERT_TRUE (undo.undo());
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (library.getSelectedEntry()["path"].toString(), a);
    // Going back by undo notifies as well, so a listener loads the patch that is selected again.
    EXPECT_EQ (counter.selected[counter.selected.size() - 1], "Alpha");

    counter.selected.clear();
    // A path without an entry clears the selection, and no listener is told.
    library.setSelectedPatch (user.getChildFile ("Unknown.xml").getFullPathName());
    EXPECT_TRUE (counter.selected.isEmpty());
    EXPECT_FALSE (library.getSelectedEntry().isValid());
}

TEST_F (LibraryTest, OnlyTheSelectionFlagSelects)
{
    const auto a = writePatch (user, "A.xml", "Alpha", "Mine").getFullPathName();
    library.rebuildLibrary (nullptr, scanFiles, {});
    // A handle to the entry inside the library, so the changes below are seen by the manager as it
    // watches its tree.
    auto entry = library.findEntryByPath (a);

    // These values all read as true but sit under other property names. A handler that looked at
    // the value alone would report a selection.
    entry.setProperty ("favourite", true, nullptr);
    entry.setProperty ("name", "1", nullptr);
    entry.setProperty ("types0", "true", nullptr);
    entry.setProperty ("alpha", 1, nullptr);
    EXPECT_TRUE (counter.selected.isEmpty());

    // A file cannot arrive selected either.
    const auto sneaky = user.getChildFile ("S.xml");
    // Written by hand because writePatch() has no way to put a "selected" attribute into the
    // metadata.
    sneaky.replaceWithText (juce::String ("<patch><metadata name=\"Sneaky\" author=\"\" collection=\"c\" notes=\"\" category=\"\""
                                          " favourite=\"0\" instrument=\"Tarnovex3\" types=\"\" timbres=\"\" selected=\"1\"/>"
                                          "<parameter_data/><macro_data/></patch>"));
    library.rebuildLibrary (nullptr, scanFiles, {});
    EXPECT_FALSE (library.getSelectedEntry().isValid());
}

TEST_F (LibraryTest, SavedLibraryReloadsWithoutSelectionAndPrunesDeletedFiles)
{
    const auto a = writePatch (user, "A.xml", "Alpha", "Mine");
    const auto b = writePatch (user, "B.xml", "Beta", "Mine");
    library.rebuildLibrary (nullptr, scanFiles, {});
    // Gives the save a flag to strip; without a selection the check on the stored entries would
    // prove nothing.
    library.setSelectedPatch (a.getFullPathName());
    ASSERT_TRUE (library.saveLibrary());

    const auto stored = storedLibrary (libraryFile);
    ASSERT_EQ (stored.getNumChildren(), 2);
    for (const auto& e : stored)
        EXPECT_FALSE (e.hasProperty ("selected"));

    // Acts as the next start of the program: it shares the library file and nothing held in memory
    // by the first manager.
    MDL_Manager reloaded (libraryFile, nullptr);
    reloaded.patchFolders = &folders;
    EXPECT_TRUE (reloaded.loadLibrary());
    EXPECT_EQ (reloaded.getLibrary().getNumChildren(), 2);
    EXPECT_FALSE (reloaded.getSelectedEntry().isValid());

    // Deleted outside the program: removing it by path keeps the entry, loading drops it.
    ASSERT_TRUE (b.deleteFile());
    reloaded.removePatches ({ b.getFullPathName() }, false, false);
    EXPECT_TRUE (reloaded.findEntryByPath (b.getFullPathName()).isValid());

    EXPECT_TRUE (reloaded.loadLibrary());
    EXPECT_EQ (reloaded.getLibrary().getNumChildren(), 1);
    EXPECT_EQ (reloaded.prunedCount, 0);
    EXPECT_EQ (storedLibrary (libraryFile).getNumChildren(), 1) << "the pruned library is written back";
}

TEST_F (LibraryTest, DamagedLibraryFilesLoadEmptyAndAskForARebuild)
{
    // Nothing has been saved yet, so the Data folder does not exist and the plain text write would
    // fail.
    libraryFile.getParentDirectory().createDirectory();

    ASSERT_TRUE (libraryFile.replaceWithText ("garbage that is not compressed"));
    EXPECT_FALSE (library.loadLibrary());
    EXPECT_EQ (library.getLibrary().getNumChildren(), 0);
    EXPECT_TRUE (libraryFile.existsAsFile()) << "a damaged file is not deleted";

    // A readable file with the wrong root type. Its Patch child would show up in the count if the
    // type were not checked.
    juce::ValueTree wrongType ("SOMETHING_ELSE");
    wrongType.appendChild (juce::ValueTree ("Patch"), nullptr);
    ASSERT_TRUE (varnek::saveGzippedValueTree (wrongType, libraryFile));
    EXPECT_FALSE (library.loadLibrary());
    EXPECT_EQ (library.getLibrary().getNumChildren(), 0);

    // Entries with unusable paths are pruned; stray children and stored selections are dropped.
    const auto a = writePatch (user, "A.xml", "Alpha", "Mine");
    juce::ValueTree stored ("MD_LIB");
    // Of these, only the third names an existing file by its full path; the others are relative,
    // empty and a folder. With the two children added below, six go in and one remains.
    for (const auto& path : { juce::String ("relative/A.xml"), juce::String(), a.getFullPathName(), user.getFullPathName() })
    {
        juce::ValueTree e ("Patch");
        e.setProperty ("path", path, nullptr);
        e.setProperty ("selected", true, nullptr);
        stored.appendChild (e, nullptr);
    }
    stored.appendChild (juce::ValueTree ("Patch"), nullptr); // no path at all
    stored.appendChild (juce::ValueTree ("Stray"), nullptr);
    ASSERT_TRUE (varnek::saveGzippedValueTree (stored, libraryFile));

    // Dropping single entries is no reason for a rebuild, so loading still reports success.
    EXPECT_TRUE (library.loadLibrary());
    ASSERT_EQ (library.getLibrary().getNumChildren(), 1);
    EXPECT_EQ (library.getLibrary().getChild (0)["path"].toString(), a.getFullPathName());
    EXPECT_FALSE (library.getSelectedEntry().isValid());
    EXPECT_TRUE (counter.selected.isEmpty());
}

TEST_F (LibraryTest, AddingAndRemovingEntries)
{
    const auto a = writePatch (user, "A.xml", "Alpha", "Mine");
    undo.beginNewTransaction();
    // An undoable change made before the addition. If its history survived, the second undo below
    // would succeed and remove the marker.
    library.getLibrary().setProperty ("marker", 1, &undo);

    library.addPatchFile (a.getFullPathName());
    EXPECT_EQ (counter.added, juce::StringArray ({ "Alpha" }));
    // Adding a file also selects it, so both callbacks arrive from the one call.
    EXPECT_EQ (counter.selected, juce::StringArray ({ "Alpha" }));
    EXPECT_EQ (library.getSelectedEntry()["path"].toString(), a.getFullPathName());

    // Adding starts a fresh undo history: only the new selection can be undone.
    EXPECT_TRUE (undo.undo());
    EXPECT_FALSE (undo.undo());
    EXPECT_EQ ((int) library.getLibrary()["marker"], 1);
    // The undo above took the selection away, and findPatch() is about to be given the selected
    // entry.
    library.setSelectedPatch (a.getFullPathName());

    // Neither a missing file nor a relative path may create an entry, so the count stays at 1.
    library.addPatchFile (user.getChildFile ("missing.xml").getFullPathName());
    library.addPatchFile ("relative.xml");
    EXPECT_EQ (library.getLibrary().getNumChildren(), 1);

    EXPECT_NE (library.findPatch (library.getSelectedEntry()), juce::ValueTree());
    juce::ValueTree other ("metadata");
    other.setProperty ("name", "alpha", nullptr);
    other.setProperty ("collection", "Mine", nullptr);
    EXPECT_FALSE (library.findPatch (other).isValid()) << "names compare case-sensitively";

    // The file follows each addition and removal: an instance started now finds the
    // library as it is here, without a rescan.
    EXPECT_EQ (storedLibrary (libraryFile).getNumChildren(), 1);
    EXPECT_EQ (storedLibrary (libraryFile).getChild (0)["path"].toString(), a.getFullPathName());

    // With the last argument false the entry goes and the file stays on disk.
    library.removePatch (a.getFullPathName(), true, false);
    EXPECT_EQ (library.getLibrary().getNumChildren(), 0);
    EXPECT_EQ (counter.removed, 1);
    EXPECT_TRUE (a.existsAsFile());
    EXPECT_EQ (storedLibrary (libraryFile).getNumChildren(), 0);
}

// Only files of the patch folders go to the trash. An entry whose file stays on disk
// (outside the patch folders, or no trash to be had) stays listed, and the call says
// that not everything was removed; the rest of the batch is removed all the same.
TEST_F (LibraryTest, TrashOnlyTakesFilesOfThePatchFoldersAndKeepsTheEntriesOfFilesItLeaves)
{
    struct Case { const char* name; bool trashPossible; bool insideRemoved; };
    const Case cases[] = {
        { "a trash folder to hand", true, true },
        { "the trash cannot be made (the home is a file)", false, false },
    };

    // HOME belongs to the whole process, so it is changed for the one removal call and put back
    // straight after it.
    const auto oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The trash lives under the home folder; point it at our own temporary home.
        const auto home = root.getChildFile (juce::String ("home-") + (c.trashPossible ? "usable" : "file"));
        // No folder can be created below a plain file, which makes the trash impossible without
        // touching permissions.
        if (c.trashPossible)
            ASSERT_TRUE (home.getChildFile (".local/share/Trash/files").createDirectory());
        else
            ASSERT_TRUE (home.replaceWithText ("not a folder"));

        const auto inside = writePatch (user, "In.xml", "Inside", "Mine");
        // A sibling of Factory and User and so outside the patch folders. A scan would not find
        // it, which is why both entries are added by hand.
        const auto outside = writePatch (root.getChildFile ("Elsewhere"), "Out.xml", "Outside", "Mine");
        library.addEntry (MDL_Manager::createLibraryEntry (readPatchFile (inside), inside.getFullPathName()));
        library.addEntry (MDL_Manager::createLibraryEntry (readPatchFile (outside), outside.getFullPathName()));
        // The counter runs on across the cases, so each one checks the difference.
        const int removedBefore = counter.removed;

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // False in both cases, because the outside file is refused even when the trash works.
        const bool allRemoved = library.removePatches ({ inside.getFullPathName(), outside.getFullPathName() }, true, true);
        ::setenv ("HOME", oldHome.toRawUTF8(), 1);

        EXPECT_FALSE (allRemoved);
        EXPECT_TRUE (outside.existsAsFile()) << "a path outside the patch folders is never moved away";
        EXPECT_TRUE (library.findEntryByPath (outside.getFullPathName()).isValid());
        // EXPECT_NE on two bools asks for opposites: a removed file must not exist, and one that
        // was kept must.
        EXPECT_NE (inside.existsAsFile(), c.insideRemoved);
        EXPECT_NE (library.findEntryByPath (inside.getFullPathName()).isValid(), c.insideRemoved);
        EXPECT_EQ (counter.removed - removedBefore, c.insideRemoved ? 1 : 0);

        // The stored library says the same: a restarted instance lists what is on disk.
        EXPECT_EQ (storedLibrary (libraryFile).getNumChildren(), library.getLibrary().getNumChildren());

        // The entries go first, while the files exist: removing by path keeps the entry of a file
        // that is already gone. Deleting the inside file before this would leave it listed after
        // the failed case and spoil the count.
        library.removePatches ({ inside.getFullPathName(), outside.getFullPathName() }, false, false);
        inside.deleteFile();
        ASSERT_EQ (library.getLibrary().getNumChildren(), 0);
    }
}

// Holds the worker inside the scan to look at the library halfway through, then lets it finish and
// checks that the new library was in place before the finish callback ran.
TEST_F (LibraryTest, BackgroundRebuildSwapsInOnTheMessageThread)
{
    for (int i = 0; i < 6; ++i)
        writePatch (user, "P" + juce::String (i) + ".xml", "Patch " + juce::String (i), "Mine");
    library.rebuildLibrary (nullptr, scanFiles, {});
    const auto before = library.getLibrary().getChild (0);
    ASSERT_TRUE (before.isValid());
    writePatch (user, "New.xml", "New", "Mine");

    // release is a manual-reset event. The predicate waits on it for each scanned file, and once
    // signalled it has to let them all through; an automatic reset would make the second file wait
    // for the full timeout.
    juce::WaitableEvent inScan, release { true };
    int entriesSeenByOnFinished = -1;

    AlertThreadJob job ([&] (AlertThreadJob* j)
                        {
                            library.rebuildLibrary (j, scanFiles, [&] (juce::File)
                                                    {
                                                        inScan.signal();
                                                        // The wait is limited, so a failed test ends after a
                                                        // while instead of hanging.
                                                        release.wait (20000);
                                                        return false;
                                                    });
                        },
                        [&] { entriesSeenByOnFinished = library.getLibrary().getNumChildren(); });
    job.start();

    ASSERT_TRUE (inScan.wait (20000));
    // While the worker scans, the message thread still sees the old library.
    EXPECT_EQ (library.getLibrary().getNumChildren(), 6);
    // Comparing ValueTrees compares the node they refer to, so this is the very same entry and not
    // an equal copy.
    EXPECT_EQ (library.getLibrary().getChild (0), before);
    library.setSelectedPatch (before["path"].toString());

    release.signal();
    // The swap needs the message thread, which is this one. A plain blocking wait here would keep
    // the job from ever finishing.
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return job.hasFinished(); }));

    // Six old patches and New.xml.
    EXPECT_EQ (entriesSeenByOnFinished, 7);
    EXPECT_DOUBLE_EQ (job.getProgress(), 1.0);
    EXPECT_EQ (storedLibrary (libraryFile).getNumChildren(), 7);
}

TEST_F (LibraryTest, ACancelledRebuildKeepsTheLibraryItWouldHaveReplaced)
{
    // Cancelled after the first file, or before any (a cancelled conversion hands its
    // job on to the rescan that follows it): memory, lists and file stay as they were.
    struct Case { const char* name; int cancelAfter; };
    for (const auto c : { Case { "after one file", 1 }, Case { "before the first file", 0 } })
    {
        SCOPED_TRACE (c.name);
        // Clears the files of the previous case; writePatch() creates the folder again.
        user.deleteRecursively();
        for (int i = 0; i < 4; ++i)
            writePatch (user, "P" + juce::String (i) + ".xml", "Patch " + juce::String (i), "Mine");
        const auto legacy = writePatch (user, "Old.xml", "Old", "Mine");
        library.rebuildLibrary (nullptr, scanFiles, [legacy] (juce::File f) { return f == legacy; });
        ASSERT_EQ (library.getLibrary().getNumChildren(), 4);
        // Makes the selection part of the state that has to survive the cancelled scan.
        library.setSelectedPatch (library.getLibrary().getChild (2)["path"].toString());
        // A deep copy. A second handle would change along with the library, and the comparison
        // would always hold.
        const auto before = library.getLibrary().createCopy();
        juce::MemoryBlock storedBefore;
        // The raw bytes are kept, so even a rewrite with different content for the same entries
        // would be noticed.
        ASSERT_TRUE (libraryFile.loadFileAsData (storedBefore));

        // New files the cancelled scan may or may not reach.
        for (int i = 0; i < 6; ++i)
            writePatch (user, "New" + juce::String (i) + ".xml", "New " + juce::String (i), "Mine");

        // Counted on the worker and read on the test thread, hence atomic.
        std::atomic<int> seen { 0 };
        AlertThreadJob job ([&] (AlertThreadJob* j)
                            {
                                if (c.cancelAfter == 0)
                                    j->cancel();
                                library.rebuildLibrary (j, scanFiles, [&] (juce::File)
                                                        {
                                                            // With cancelAfter 1 the first call cancels. With 0
                                                            // this never matches, as the count is already 1 at
                                                            // the first call; there the job was cancelled before
                                                            // the scan.
                                                            if (++seen == c.cancelAfter)
                                                                j->cancel();
                                                            return false;
                                                        });
                            },
                            nullptr);
        job.start();
        ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return job.hasFinished(); }));

        // The predicate must not be called again after the cancel: once in the first case, not at
        // all in the second.
        EXPECT_EQ (seen.load(), c.cancelAfter);
        EXPECT_TRUE (library.getLibrary().isEquivalentTo (before));
        EXPECT_EQ (library.getSelectedEntry()["path"].toString(), before.getChild (2)["path"].toString());
        EXPECT_EQ (library.legacyFiles, juce::Array<juce::File> ({ legacy }));
        juce::MemoryBlock storedAfter;
        ASSERT_TRUE (libraryFile.loadFileAsData (storedAfter));
        EXPECT_EQ (storedAfter, storedBefore);

        // The next full rescan takes everything.
        library.rebuildLibrary (nullptr, scanFiles, [legacy] (juce::File f) { return f == legacy; });
        // The four first patches and the six new ones; the legacy file still gets no entry.
        EXPECT_EQ (library.getLibrary().getNumChildren(), 10);
        EXPECT_EQ (storedLibrary (libraryFile).getNumChildren(), 10);
    }
}

TEST_F (LibraryTest, RebuildOnAnotherThreadWithoutAJobLandsOnTheMessageThread)
{
    writePatch (user, "A.xml", "Alpha", "Mine");
    // Declared before the worker, so it outlives the thread that sets it.
    std::atomic<bool> scanned { false };

    struct Worker : juce::Thread
    {
        Worker (std::function<void()> f) : juce::Thread ("test worker"), work (std::move (f)) {}
        // Stops the thread here because run() uses work, which is destroyed right after this body.
        ~Worker() override { stopThread (20000); }
        void run() override { work(); }
        std::function<void()> work;
    } worker ([&] { library.rebuildLibrary (nullptr, scanFiles, {}); scanned = true; });

    worker.startThread();
    // Both conditions are needed: the scan ends on the worker and the swap happens on this thread,
    // so seeing one does not mean the other is done.
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return scanned.load() && library.getLibrary().getNumChildren() == 1; }));
    EXPECT_EQ (storedLibrary (libraryFile).getNumChildren(), 1);
}

TEST_F (LibraryTest, RemovingAPatchKeepsItsEntryWhenTheFileCannotGoToTheTrash)
{
    // A home with a trash, a fresh home without one (it is made), and a home that is
    // a plain file, where no trash can ever be made.
    struct Case { const char* name; bool hasTrash; bool homeIsFile; bool removed; };
    for (const auto c : { Case { "trash present", true, false, true },
                          Case { "trash missing", false, false, true },
                          Case { "no trash possible", false, true, false } })
    {
        SCOPED_TRACE (c.name);
        // The homes of earlier cases stay on disk, so a free name is picked for each case.
        const auto home = root.getNonexistentChildFile ("home", {}, false);
        ASSERT_TRUE (c.homeIsFile ? home.replaceWithText ("not a folder") : home.createDirectory());
        // Applies to the first case alone; the second must manage to create the trash folders
        // itself.
        ASSERT_TRUE (! c.hasTrash || home.getChildFile (".local/share/Trash/files").createDirectory());

        const auto file = writePatch (user, "Doomed.xml", "Doomed", "Mine");
        const auto path = file.getFullPathName();
        library.addEntry (MDL_Manager::createLibraryEntry (readPatchFile (file), path));
        const int removedBefore = counter.removed;

        bool result;
        {
            // The inner block limits the changed home to the removal, so the checks and the next
            // case run outside it.
            const tvxtest::ScopedHome scopedHome (home);
            result = library.removePatch (path, true, true);
        }

        // Return value, entry, file, listener, stored library and trash must agree: either the
        // patch is gone from all of them and lies in the trash, or nothing happened.
        EXPECT_EQ (result, c.removed);
        EXPECT_EQ (library.findEntryByPath (path).isValid(), ! c.removed);
        EXPECT_EQ (file.existsAsFile(), ! c.removed);
        EXPECT_EQ (counter.removed - removedBefore, c.removed ? 1 : 0);
        EXPECT_EQ (storedLibrary (libraryFile).getChildWithProperty ("path", path).isValid(), ! c.removed);
        EXPECT_EQ (home.getChildFile (".local/share/Trash/files/Doomed.xml").existsAsFile(), c.removed);

        // Takes out the entry that the failed case leaves behind; after the other two there is
        // nothing left to remove.
        library.removePatch (path, false, false);
    }
}

// A file manager restores a trashed file from its record in Trash/info: the record
// names the original path (escaped) and the time; a name taken in the trash gets
// another, and its record follows it.
TEST_F (LibraryTest, TrashedFilesCarryTheRecordThatRestoresThem)
{
    const auto home = root.getChildFile ("home-records");
    ASSERT_TRUE (home.createDirectory());
    // Kept for the whole test, since the second case needs the trash that the first one filled.
    const tvxtest::ScopedHome scopedHome (home);
    const auto trash = home.getChildFile (".local/share/Trash");

    struct Case { const char* what; juce::String folder, fileName, trashedName, escapedTail; };
    // The cases build on each other: "Doomed.xml" is taken by the first, so the second gets its
    // number before the extension. In the third the path is escaped byte by byte in UTF-8: the
    // accented letter gives %C3%A9, a space %20, the ampersand %26 and the percent sign %25.
    const Case cases[] = {
        { "a plain name", "Mine", "Doomed.xml", "Doomed.xml", "/Mine/Doomed.xml" },
        { "the same name again", "Other", "Doomed.xml", "Doomed.2.xml", "/Other/Doomed.xml" },
        { "spaces and other letters", "Mine", juce::String::fromUTF8 ("Caf\xc3\xa9 & 50%.xml"),
          juce::String::fromUTF8 ("Caf\xc3\xa9 & 50%.xml"), "/Mine/Caf%C3%A9%20%26%2050%25.xml" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = user.getChildFile (c.folder).getChildFile (c.fileName);
        // create() also makes the missing parent folder. The content need not be a patch, because
        // moveFileToTrash() works on plain files.
        ASSERT_TRUE (file.create());
        ASSERT_TRUE (file.replaceWithText (c.what));
        // The record holds whole seconds, so a second of slack on either side keeps rounding from
        // failing the test.
        const auto before = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1.0);

        ASSERT_TRUE (MDL_Manager::moveFileToTrash (file));

        EXPECT_FALSE (file.exists());
        // The text differs per case, so this shows that the right file sits under the name and
        // that the first "Doomed.xml" was not overwritten.
        EXPECT_EQ (trash.getChildFile ("files").getChildFile (c.trashedName).loadFileAsString(), c.what);
        juce::StringArray lines;
        lines.addLines (trash.getChildFile ("info").getChildFile (c.trashedName + ".trashinfo").loadFileAsString());
        lines.removeEmptyStrings();
        // Stops here if the count is wrong, since the lines are indexed below.
        ASSERT_EQ (lines.size(), 3);
        EXPECT_EQ (lines[0], "[Trash Info]");
        EXPECT_TRUE (lines[1].startsWith ("Path=/")) << lines[1];
        EXPECT_TRUE (lines[1].endsWith (c.escapedTail)) << lines[1];
        // Undoing the escapes must give the full original path, including the scratch folder part
        // that the tail check above leaves open.
        EXPECT_EQ (juce::URL::removeEscapeChars (lines[1].fromFirstOccurrenceOf ("Path=", false, false)), file.getFullPathName());
        ASSERT_TRUE (lines[2].startsWith ("DeletionDate="));
        // Local time, to the second: the text sorts as the time does.
        const juce::String format ("%Y-%m-%dT%H:%M:%S");
        const auto date = lines[2].fromFirstOccurrenceOf ("=", false, false);
        // Ten characters of date, the T and eight of time. A fixed width is what lets the
        // comparisons below work on text.
        EXPECT_EQ (date.length(), 19) << date;
        EXPECT_GE (date, before.formatted (format));
        EXPECT_LE (date, (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (1.0)).formatted (format));
    }
}
