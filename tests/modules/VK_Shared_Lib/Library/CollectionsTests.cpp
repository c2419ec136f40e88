/*
 * Tests exporting patches into a compressed collection file, importing such a file into a user
 * folder, and reading its binary tree from damaged or hostile bytes. Small helpers build patches
 * and collections, turn them into raw or zlib bytes, and list what ended up on disk. The fixture
 * works in a scratch folder: a test saves a collection there, runs the import with a library tree,
 * and compares the result code, the counters and the files found. The CollectionReader tests skip
 * the file and hand bytes straight to readBinaryTree. Imports run directly on the test thread
 * except in the background job test.
 */
#include <gtest/gtest.h>
#include "Scratch.h"

#include "MessagePump.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "VK_Shared_Lib/Threads/AlertThreadJob.h"
#include "VK_Shared_Lib/Library/Collections.h"
#include "VK_Shared_Lib/Library/MDL_Manager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <vector>

using namespace varnek::lyx;
using varnek::gui::AlertThreadJob;
namespace C = varnek::lyx::Collections;

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    // Starts from the empty patch tree and fills in the name, collection and instrument, plus one
    // parameter whose value 0.25 the export test finds again. The sub-trees are shared handles, so
    // writing to metadata changes patch.
    juce::ValueTree makePatch (const juce::String& name, const juce::String& collection,
                               const juce::String& instrument = "Tarnovex3")
    {
        auto patch = createEmptyPatchTree();
        auto metadata = patch.getChildWithName ("metadata");
        metadata.setProperty ("name", name, nullptr);
        metadata.setProperty ("collection", collection, nullptr);
        metadata.setProperty ("instrument", instrument, nullptr);

        juce::ValueTree param ("PARAM");
        param.setProperty ("id", "FilterFreq", nullptr);
        param.setProperty ("value", "0.25", nullptr);
        patch.getChildWithName ("parameter_data").appendChild (param, nullptr);
        return patch;
    }

    juce::ValueTree makeCollection (const juce::String& name, std::initializer_list<juce::ValueTree> patches,
                                    const juce::String& instrument = "Tarnovex3")
    {
        juce::ValueTree tree (C::rootType);
        tree.setProperty ("name", name, nullptr);
        tree.setProperty ("instrument", instrument, nullptr);
        for (const auto& p : patches)
            tree.appendChild (p, nullptr);
        return tree;
    }

    Bytes binaryOf (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        const auto* p = static_cast<const std::uint8_t*> (out.getData());
        return Bytes (p, p + out.getDataSize());
    }

    Bytes zlibOf (const Bytes& bytes)
    {
        juce::MemoryOutputStream out;
        {
            // The inner block ends the compressor's life before out is read: its destructor
            // flushes the last compressed bytes, and without that the stream would be cut short.
            juce::GZIPCompressorOutputStream z (out, 6);
            if (! bytes.empty())
                z.write (bytes.data(), bytes.size());
        }
        const auto* p = static_cast<const std::uint8_t*> (out.getData());
        return Bytes (p, p + out.getDataSize());
    }

    // An empty file is made with create(), because replaceWithData deletes the target when it gets
    // no bytes, and the empty file case needs a file to exist.
    void writeBytes (const juce::File& file, const Bytes& bytes)
    {
        file.deleteFile();
        if (bytes.empty())
            file.create();
        else
            file.replaceWithData (bytes.data(), bytes.size());
    }

    // The entries are made from patches that are never saved, and they share one path, so a test
    // can rely only on the names and collections here.
    juce::ValueTree libraryWith (std::initializer_list<std::pair<const char*, const char*>> namesAndCollections)
    {
        juce::ValueTree library ("MD_LIB");
        for (const auto& [name, collection] : namesAndCollections)
            library.appendChild (MDL_Manager::createLibraryEntry (makePatch (name, collection), "/nowhere/x.xml"), nullptr);
        return library;
    }

    // Lists files and folders at any depth, relative to folder. Sorting makes the result
    // independent of the directory's own order; it is case-sensitive, and a space sorts before a
    // dot, so "Keep (2).xml" comes before "Keep.xml".
    juce::StringArray fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            names.add (f.getRelativePathFrom (folder));
        names.sort (false);
        return names;
    }

    // Member order matters: root comes before the paths built from it, and folders and undo come
    // before the manager that is given their addresses. Destruction runs backwards, so the manager
    // goes before them.
    class CollectionTest : public ::testing::Test
    {
    protected:
        // The user folder is the second entry, after the factory folder, which is not created on
        // disk. The outside folder is a sibling of user that must stay empty; tests look there for
        // escaped files.
        CollectionTest()
        {
            user.createDirectory();
            outside.createDirectory();
            folders = { root.getChildFile ("Factory"), user };
            manager.patchFolders = &folders;
        }

        ~CollectionTest() override { root.deleteRecursively(); }

        // Targets the user folder and runs on the calling thread. A null job is allowed; there is
        // then no job through which to stop the import.
        int import (const juce::ValueTree& library, const juce::File& file, C::ImportCounters& counters,
                    AlertThreadJob* job = nullptr)
        {
            return C::importCollection (library, user, job, file, counters);
        }

        juce::File save (const juce::ValueTree& tree, const juce::String& fileName = "In.cpt2")
        {
            const auto file = root.getChildFile (fileName);
            EXPECT_TRUE (varnek::saveGzippedValueTree (tree, file));
            return file;
        }

        juce::File root { tvxtest::makeScratchFolder ("tvx-collections") };
        juce::File user { root.getChildFile ("User Patches/Inner") };
        juce::File outside { root.getChildFile ("User Patches/Outside") };
        juce::Array<juce::File> folders;
        juce::UndoManager undo;
        MDL_Manager manager { root.getChildFile ("Data/LYX_md_lib.varnek"), &undo };
    };
}

TEST (CollectionNames, NameIsTheFileNameWithoutItsExtension)
{
    struct Case { const char* path; const char* name; };
    // Only the last extension is dropped, so x.y.cpt2 gives x.y. A name that begins with its
    // single dot is kept whole, and a dot in a folder name does not count.
    for (const auto& c : { Case { "/a/b/My Set.cpt2", "My Set" }, Case { "/a/x.y.cpt2", "x.y" }, Case { "/a/.cpt2", ".cpt2" },
                           Case { "/a/noextension", "noextension" }, Case { "/a/b.c/name", "name" }, Case { "plain.cpt2", "plain" } })
        EXPECT_EQ (C::collectionNameFromPath (c.path), juce::String (c.name)) << c.path;
}

TEST_F (CollectionTest, ExportWritesEveryPatchThatStillReads)
{
    const auto folder = root.getChildFile ("User Patches/Set");
    folder.createDirectory();
    const auto a = folder.getChildFile ("A.xml"), b = folder.getChildFile ("B.xml"), gone = folder.getChildFile ("Gone.xml"),
               broken = folder.getChildFile ("Broken.xml");
    ASSERT_TRUE (writePatchFile (makePatch ("A", "Set"), a));
    ASSERT_TRUE (writePatchFile (makePatch ("B", "Set"), b));
    ASSERT_TRUE (writePatchFile (makePatch ("Gone", "Set"), gone));
    broken.replaceWithText ("<patch><metadata");

    // The library knows all four, one of another collection, and one deleted since.
    auto library = manager.getLibrary();
    // Entries go in as B, A, Gone, Broken to show that the export keeps library order, not name
    // order. The last entry points at A.xml but belongs to Other, so A must not be collected
    // twice.
    for (const auto& [file, collection] : { std::pair { b, "Set" }, std::pair { a, "Set" }, std::pair { gone, "Set" },
                                            std::pair { broken, "Set" }, std::pair { a, "Other" } })
        library.appendChild (MDL_Manager::createLibraryEntry (makePatch (file.getFileNameWithoutExtension(), collection),
                                                              file.getFullPathName()), nullptr);
    gone.deleteFile();

    CollectionExporter exporter (manager);
    exporter.collectCollectionFiles ("Set");
    // Collecting leaves out files that no longer exist, so Gone drops out here. Broken exists and
    // drops out later, when the export fails to read it: four entries of Set, three files, two
    // patches.
    EXPECT_EQ (exporter.exportFiles, juce::Array<juce::File> ({ b, a, broken }));

    const auto target = root.getChildFile ("Exports/My Set.cpt2");
    ASSERT_TRUE (exporter.exportCollection (target.getFullPathName()));

    // The framework's own reader and ours read the same tree.
    const auto tree = varnek::loadGzippedValueTree (target);
    ASSERT_TRUE (tree.isEquivalentTo (C::readCollectionFile (target)));
    EXPECT_TRUE (tree.hasType ("VARNEK_COLLECTION"));
    // The name comes from the target file, not from the collection Set that was collected.
    EXPECT_EQ (tree["name"].toString(), "My Set");
    EXPECT_EQ (tree["instrument"].toString(), "Tarnovex3");
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getChildWithName ("metadata")["name"].toString(), "B");
    EXPECT_EQ (tree.getChild (1).getChildWithName ("metadata")["name"].toString(), "A");
    EXPECT_EQ (tree.getChild (1).getChildWithName ("parameter_data").getChild (0)["value"].toString(), "0.25");

    // A collection none of whose files exists any more: name and instrument only.
    exporter.collectCollectionFiles ("Nothing here");
    ASSERT_TRUE (exporter.exportCollection (root.getChildFile ("Empty.cpt2").getFullPathName()));
    const auto empty = C::readCollectionFile (root.getChildFile ("Empty.cpt2"));
    EXPECT_EQ (empty["name"].toString(), "Empty");
    EXPECT_EQ (empty.getNumChildren(), 0);

    EXPECT_FALSE (exporter.exportCollection ("relative.cpt2"));
}

TEST_F (CollectionTest, ExportedCollectionImportsIntoTheUserFolder)
{
    const auto folder = root.getChildFile ("Elsewhere");
    folder.createDirectory();
    juce::Array<juce::File> files;
    for (auto* name : { "Deep Bass", "Glass Pad" })
    {
        files.add (folder.getChildFile (juce::String (name) + ".xml"));
        ASSERT_TRUE (writePatchFile (makePatch (name, "Travel"), files.getLast()));
    }

    // The file was renamed by the user; the name stored inside still counts.
    const auto file = root.getChildFile ("renamed.cpt2");
    // Exporting to Travel.cpt2 stores the name Travel in the tree; moving the file then makes the
    // two names differ.
    ASSERT_TRUE (C::exportCollection (files, root.getChildFile ("Travel.cpt2")));
    ASSERT_TRUE (root.getChildFile ("Travel.cpt2").moveFileTo (file));

    C::ImportCounters counters;
    // The library holds a collection called renamed. The import must still go through, because the
    // check for an existing collection uses the stored name Travel, not the file name.
    ASSERT_EQ (import (libraryWith ({ { "x", "renamed" } }), file, counters), C::processed);
    EXPECT_EQ (counters.imported, 2);
    EXPECT_EQ (counters.invalid + counters.duplicates + counters.notWritten, 0);
    EXPECT_EQ (fileNamesIn (user), juce::StringArray ({ "Deep Bass.xml", "Glass Pad.xml" }));

    const auto back = readPatchFile (user.getChildFile ("Glass Pad.xml"));
    EXPECT_EQ (back.getChildWithName ("metadata")["collection"].toString(), "Travel");
    EXPECT_TRUE (back.isEquivalentTo (readPatchFile (files[1])));

    // Once the library knows the collection, a second import is refused whole.
    C::ImportCounters again;
    EXPECT_EQ (import (libraryWith ({ { "Deep Bass", "Travel" } }), file, again), C::collectionExists);
    EXPECT_EQ (again.imported, 0);
}

TEST_F (CollectionTest, RefusalsWriteNothing)
{
    const auto good = makeCollection ("Fresh", { makePatch ("A", "Fresh") });
    const auto missingFolder = root.getChildFile ("no such folder");
    const auto fileAsFolder = root.getChildFile ("plain file");
    fileAsFolder.replaceWithText ("x");

    juce::ValueTree otherRoot ("MD_LIB");
    otherRoot.copyPropertiesAndChildrenFrom (good, nullptr);

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> write;
        juce::ValueTree library;
        juce::File userFolder;
        int expected;
    };

    const auto writeTree = [] (juce::ValueTree t) { return [t] (const juce::File& f) { varnek::saveGzippedValueTree (t, f); }; };
    const auto writeRaw = [] (Bytes b) { return [b] (const juce::File& f) { writeBytes (f, b); }; };
    const auto rawTree = binaryOf (good);
    const auto packed = zlibOf (rawTree);
    const Bytes cutShort (packed.begin(), packed.begin() + (std::ptrdiff_t) packed.size() / 2);
    // Just the two leading bytes change to the gzip signature; collection files carry zlib framing
    // in spite of the helper names, and the reader refuses the other kind.
    auto gzipHeader = packed;
    gzipHeader[0] = 0x1f;
    gzipHeader[1] = 0x8b;

    // The cases also fix the order of the checks: file content, then instrument, then collection
    // name, then user folder. With a known name and a missing folder, collectionExists wins; with
    // a foreign instrument and a missing folder, otherInstrument wins.
    const Case cases[] = {
        { "missing file", [] (const juce::File&) {}, {}, user, C::notACollection },
        { "empty file", writeRaw ({}), {}, user, C::notACollection },
        { "garbage", writeRaw ({ 'n', 'o', 't', ' ', 'a', ' ', 'c', 'o', 'l', 'l' }), {}, user, C::notACollection },
        { "uncompressed tree", writeRaw (rawTree), {}, user, C::notACollection },
        { "gzip framing", writeRaw (gzipHeader), {}, user, C::notACollection },
        { "compressed garbage", writeRaw (zlibOf ({ 1, 2, 3, 4, 5, 6, 7, 8 })), {}, user, C::notACollection },
        { "cut short", writeRaw (cutShort), {}, user, C::notACollection },
        { "other root type", writeTree (otherRoot), {}, user, C::notACollection },
        { "other instrument", writeTree (makeCollection ("Fresh", { makePatch ("A", "Fresh") }, "OtherSynth")), {}, user, C::otherInstrument },
        { "no instrument", writeTree (juce::ValueTree (C::rootType)), {}, user, C::otherInstrument },
        // Instrument before folder: a foreign file says so even without a user folder.
        { "other instrument, no folder", writeTree (makeCollection ("Fresh", {}, "OtherSynth")), {}, missingFolder, C::otherInstrument },
        { "name exists", writeTree (good), libraryWith ({ { "Z", "Fresh" } }), user, C::collectionExists },
        { "name exists, no folder", writeTree (good), libraryWith ({ { "Z", "Fresh" } }), missingFolder, C::collectionExists },
        { "folder missing", writeTree (good), {}, missingFolder, C::noUserFolder },
        { "folder is a file", writeTree (good), {}, fileAsFolder, C::noUserFolder },
        { "folder unset", writeTree (good), {}, juce::File(), C::noUserFolder },
    };

    for (const auto& c : cases)
    {
        const auto file = root.getChildFile ("case.cpt2");
        file.deleteFile();
        c.write (file);

        AlertThreadJob job ([] (AlertThreadJob*) {}, nullptr);
        C::ImportCounters counters;
        const auto library = c.library.isValid() ? c.library : juce::ValueTree ("MD_LIB");
        EXPECT_EQ (C::importCollection (library, c.userFolder, &job, file, counters), c.expected) << c.what;
        EXPECT_TRUE (job.shouldExit()) << c.what << ": a refusal tells the job to exit";
        EXPECT_EQ (counters.imported + counters.invalid + counters.duplicates + counters.notWritten, 0) << c.what;
        EXPECT_TRUE (fileNamesIn (user).isEmpty()) << c.what;
    }
}

TEST_F (CollectionTest, CountersSortEveryChild)
{
    // The next five patches each break one rule: a missing macro_data section, an empty collection
    // name, a root type other than a patch's, and two names that a ValueTree can hold but XML does
    // not allow, "has space" and "1table".
    auto noMacros = makePatch ("NoMacros", "Fresh");
    noMacros.removeChild (noMacros.getChildWithName ("macro_data"), nullptr);
    auto emptyCollection = makePatch ("EmptyCollection", "");
    juce::ValueTree notAPatch ("preset");
    notAPatch.copyPropertiesAndChildrenFrom (makePatch ("Wrapped", "Fresh"), nullptr);
    auto badXmlName = makePatch ("Bad Attribute", "Fresh");
    badXmlName.getChildWithName ("metadata").setProperty ("has space", "1", nullptr);
    auto badXmlType = makePatch ("Bad Type", "Fresh");
    badXmlType.appendChild (juce::ValueTree ("1table"), nullptr);

    const auto file = save (makeCollection ("Fresh", {
        makePatch ("Keep", "Fresh"),
        noMacros, emptyCollection, notAPatch, badXmlName, badXmlType,
        makePatch ("Known", "Library Set"),  // the library has it
        makePatch ("Keep", "Fresh"),         // repeats the first child
        makePatch ("Keep", "Other"),         // same name, other collection: its own file
        makePatch ("..", "Fresh"),           // no usable file name
    }));

    // Ten children: the first Keep and the Keep of Other are imported, Known and the repeated Keep
    // are duplicates, and the five malformed patches and the one named ".." are invalid, so 2 + 2
    // + 6 accounts for all ten.
    C::ImportCounters counters;
    ASSERT_EQ (import (libraryWith ({ { "Known", "Library Set" } }), file, counters), C::processed);
    EXPECT_EQ (counters.imported, 2);
    EXPECT_EQ (counters.invalid, 6);
    EXPECT_EQ (counters.duplicates, 2);
    EXPECT_EQ (counters.notWritten, 0);
    // Sameness is judged by name and collection together, so the Keep of Other is no duplicate;
    // its file name is taken, however, so it gets the suffix (2).
    EXPECT_EQ (fileNamesIn (user), juce::StringArray ({ "Keep (2).xml", "Keep.xml" }));
    EXPECT_EQ (readPatchFile (user.getChildFile ("Keep (2).xml")).getChildWithName ("metadata")["collection"].toString(), "Other");

    // An empty collection is processed with nothing counted.
    C::ImportCounters none;
    EXPECT_EQ (import (juce::ValueTree ("MD_LIB"), save (makeCollection ("Nothing", {}), "Empty.cpt2"), none), C::processed);
    EXPECT_EQ (none.imported + none.invalid + none.duplicates + none.notWritten, 0);
}

TEST_F (CollectionTest, ExistingFilesAreNeverReplaced)
{
    const auto existing = user.getChildFile ("Bass.xml");
    ASSERT_TRUE (writePatchFile (makePatch ("Bass", "Mine"), existing));
    const auto before = existing.loadFileAsString();
    // This file is no patch, yet its name counts as taken, so the imported Bass moves on to (3).
    user.getChildFile ("Bass (2).xml").replaceWithText ("someone else's file");

    C::ImportCounters counters;
    ASSERT_EQ (import (juce::ValueTree ("MD_LIB"), save (makeCollection ("Shared", { makePatch ("Bass", "Shared") })), counters),
               C::processed);
    EXPECT_EQ (counters.imported, 1);
    EXPECT_EQ (existing.loadFileAsString(), before);
    EXPECT_EQ (user.getChildFile ("Bass (2).xml").loadFileAsString(), "someone else's file");
    EXPECT_EQ (readPatchFile (user.getChildFile ("Bass (3).xml")).getChildWithName ("metadata")["collection"].toString(), "Shared");
}

TEST_F (CollectionTest, PatchNamesNeverLeaveTheUserFolder)
{
    const char* hostile[] = { "../Outside/escaped", "../../escaped", "..", "...", "a/b", "a\\b", "/etc/passwd", "C:\\evil",
                              "sub/../../escaped", "CON", "nul.txt", "\x01\x02name\x7f", "line\nbreak", "  .hidden  ",
                              "", "   ", "tab\tname", "colon:star*q?", "<angle>|pipe\"" };

    juce::ValueTree tree = makeCollection ("Hostile", {});
    for (auto* name : hostile)
        tree.appendChild (makePatch (name, "Hostile"), nullptr);

    C::ImportCounters counters;
    ASSERT_EQ (import (juce::ValueTree ("MD_LIB"), save (tree), counters), C::processed);
    // notWritten is left out of the sum, so a name that passes the checks and then fails on disk
    // breaks the test. Which names are refused and which are altered is left open.
    EXPECT_EQ (counters.imported + counters.invalid + counters.duplicates, (int) std::size (hostile));

    // Only plain files directly inside the user folder; nothing beside or above it.
    for (const auto& f : user.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
        EXPECT_EQ (f.getParentDirectory(), user) << f.getFullPathName();
        EXPECT_TRUE (f.hasFileExtension ("xml")) << f.getFullPathName();
        EXPECT_FALSE (f.getFileName().startsWithChar ('.')) << f.getFullPathName();
    }

    EXPECT_TRUE (fileNamesIn (outside).isEmpty());
    for (const auto& f : fileNamesIn (root))
        EXPECT_TRUE (f == "In.cpt2" || f.startsWith ("User Patches")) << f;
    // Inner and Outside are the two extra entries. The rest must match the files in Inner, so
    // nothing landed directly in User Patches or in Outside.
    EXPECT_EQ (fileNamesIn (root.getChildFile ("User Patches")).size(), fileNamesIn (user).size() + 2);
}

TEST_F (CollectionTest, AFailedWriteIsNotCountedAsImported)
{
    // The kernel's process folder exists and refuses new files even to root.
    const juce::File unwritable ("/proc");
    if (! unwritable.isDirectory())
        GTEST_SKIP() << "no /proc here";

    C::ImportCounters counters;
    // The folder exists, so the import gets past its folder check and the code is still processed;
    // the failure shows up in the notWritten count instead.
    ASSERT_EQ (C::importCollection (juce::ValueTree ("MD_LIB"), unwritable, nullptr,
                                    save (makeCollection ("Fresh", { makePatch ("Never Written", "Fresh") })), counters),
               C::processed);
    EXPECT_EQ (counters.imported, 0);
    EXPECT_EQ (counters.notWritten, 1);
}

TEST_F (CollectionTest, StoppedJobKeepsWhatWasDone)
{
    const auto file = save (makeCollection ("Fresh", { makePatch ("A", "Fresh"), makePatch ("B", "Fresh") }));

    AlertThreadJob job ([] (AlertThreadJob*) {}, nullptr);
    // Cancelling before the import starts tests the earliest stop: no patch is handled, yet the
    // code is processed, so a caller cannot tell a stopped import from a complete one by the code.
    job.cancel();

    C::ImportCounters counters;
    EXPECT_EQ (import (juce::ValueTree ("MD_LIB"), file, counters, &job), C::processed);
    EXPECT_EQ (counters.imported + counters.invalid + counters.duplicates, 0);
    EXPECT_TRUE (fileNamesIn (user).isEmpty());
}

TEST_F (CollectionTest, ImportRunsAsABackgroundJobOnACopyOfTheLibrary)
{
    const auto file = save (makeCollection ("Fresh", { makePatch ("A", "Fresh"), makePatch ("B", "Fresh"), makePatch ("Known", "Set") }));
    manager.addEntry (MDL_Manager::createLibraryEntry (makePatch ("Known", "Set"), "/nowhere/Known.xml"));

    int result = -1;
    C::ImportCounters counters;
    juce::String threadName;
    bool resultOnMessageThread = false;

    auto importJob = C::createImportJob (manager, file, [&] (int r, C::ImportCounters c)
    {
        result = r;
        counters = c;
        resultOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    // Entries added after the job was made do not reach the worker.
    manager.addEntry (MDL_Manager::createLibraryEntry (makePatch ("A", "Fresh"), "/nowhere/A.xml"));

    bool finished = false;
    AlertThreadJob job ([&] (AlertThreadJob* j)
    {
        threadName = juce::Thread::getCurrentThread()->getThreadName();
        importJob (j);
    }, [&] { finished = true; });

    job.start();
    // The result is delivered on the message thread, which is the thread of this test, so messages
    // have to keep moving during the wait; a plain blocking wait would hold the callback back.
    ASSERT_TRUE (tvxtest::pumpMessagesUntil ([&] { return finished; }));

    EXPECT_EQ (threadName, "VK_AlertWithThread");
    EXPECT_TRUE (resultOnMessageThread);
    // Had the later entry for A reached the worker, Fresh would count as an existing collection
    // and the result would be collectionExists with nothing imported.
    EXPECT_EQ (result, C::processed);
    EXPECT_EQ (counters.imported, 2);
    EXPECT_EQ (counters.duplicates, 1);
    EXPECT_DOUBLE_EQ (job.getProgress(), 1.0);
    EXPECT_EQ (fileNamesIn (user), juce::StringArray ({ "A.xml", "B.xml" }));
}

//==============================================================================
TEST (CollectionReader, ReadsEveryValueKindTheFrameworkWrites)
{
    juce::ValueTree tree ("Root");
    tree.setProperty ("int", 42, nullptr);
    tree.setProperty ("negative", -70000, nullptr);
    tree.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    tree.setProperty ("double", 0.4672636985778809, nullptr);
    tree.setProperty ("yes", true, nullptr);
    tree.setProperty ("no", false, nullptr);
    // The literal is split before the e because a hex escape takes in all hex digits that follow,
    // and \x9fe would be read as one character.
    tree.setProperty ("text", juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f" "e"), nullptr);
    tree.setProperty ("empty", juce::String(), nullptr);
    tree.setProperty ("void", juce::var(), nullptr);
    tree.setProperty ("binary", juce::MemoryBlock ("\x00\x01\x02", 3), nullptr);
    tree.setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    juce::ValueTree child ("Child");
    child.appendChild (juce::ValueTree ("Grandchild"), nullptr);
    tree.appendChild (child, nullptr);
    tree.appendChild (juce::ValueTree ("Second"), nullptr);

    const auto bytes = binaryOf (tree);
    const auto back = C::readBinaryTree (bytes.data(), bytes.size());
    ASSERT_TRUE (back.isValid());
    EXPECT_TRUE (back.isEquivalentTo (tree));
    EXPECT_EQ (back["binary"].getBinaryData()->getSize(), 3u);

    // Every cut-off copy is refused whole.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE (C::readBinaryTree (bytes.data(), n).isValid()) << n;
}

TEST (CollectionReader, HostileCountsAndNestingAreRefused)
{
    auto str = [] (Bytes& b, const char* s) { while (*s != 0) b.push_back ((std::uint8_t) *s++); b.push_back (0); };
    // Writes a type name with its terminator, then the raw bytes that follow: property count,
    // properties, child count, children. A count is a length byte and that many bytes, lowest
    // first, so 04 ff ff ff 7f is 2^31-1; the top bit of the length byte marks a negative, so 81
    // 01 is -1.
    auto node = [&] (const char* type, std::initializer_list<std::uint8_t> rest) { Bytes b; str (b, type); b.insert (b.end(), rest); return b; };

    Bytes deep;
    // Each level takes 5 bytes, 500000 in all. A reader that recursed without a depth limit could
    // run out of stack here. The innermost node also promises a child that is not there.
    for (int i = 0; i < 100000; ++i)
    {
        str (deep, "n");
        deep.insert (deep.end(), { 0x00, 0x01, 0x01 }); // no properties, one child
    }

    struct Case { const char* what; Bytes bytes; };
    // Counts far larger than the data must be refused before room is reserved for them, or a few
    // bytes could ask for gigabytes.
    const Case cases[] = {
        { "2^31-1 children", node ("T", { 0x00, 0x04, 0xff, 0xff, 0xff, 0x7f }) },
        { "2^31-1 properties", node ("T", { 0x04, 0xff, 0xff, 0xff, 0x7f }) },
        { "negative properties", node ("T", { 0x81, 0x01, 0x00 }) },
        { "negative children", node ("T", { 0x00, 0x81, 0x01 }) },
        { "five-byte count", node ("T", { 0x05, 1, 1, 1, 1, 1, 0x00 }) },
        { "count above 2^31", node ("T", { 0x00, 0x04, 0xff, 0xff, 0xff, 0xff }) },
        { "binary value of 2 GB", node ("T", { 0x01, 0x01, 'b', 0x00, 0x04, 0xff, 0xff, 0xff, 0x7f, 0x08, 0x00 }) },
        { "array of 2^31 items", node ("T", { 0x01, 0x01, 'a', 0x00, 0x01, 0x06, 0x07, 0x04, 0xff, 0xff, 0xff, 0x7f, 0x00 }) },
        { "int of the wrong size", node ("T", { 0x01, 0x01, 'i', 0x00, 0x01, 0x04, 0x01, 0x05, 0x06, 0x07, 0x00 }) },
        { "empty property name", node ("T", { 0x01, 0x01, 0x00, 0x01, 0x05, 0x01, 1, 0, 0, 0, 0x00 }) },
        { "empty type", node ("", { 0x00, 0x00 }) },
        { "type not UTF-8", node ("\xff\xfe", { 0x00, 0x00 }) },
        { "no terminator", Bytes { 'T', 'T', 'T' } },
        { "100000 levels deep", deep },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (C::readBinaryTree (c.bytes.data(), c.bytes.size()).isValid()) << c.what;

    // The same layout with sound numbers reads.
    const auto control = node ("T", { 0x01, 0x01, 'i', 0x00, 0x01, 0x05, 0x01, 7, 0, 0, 0, 0x00 });
    const auto tree = C::readBinaryTree (control.data(), control.size());
    ASSERT_TRUE (tree.isValid());
    // The four value bytes 7, 0, 0, 0 are read lowest first and give 7. This shows that the
    // refusals above come from the bad numbers and not from the way the test lays out a node.
    EXPECT_EQ ((int) tree["i"], 7);
}

TEST_F (CollectionTest, InflationIsBounded)
{
    auto tree = makeCollection ("Big", { makePatch ("A", "Big") });
    // Repeated text packs very small, so the file size says little about the size after inflating.
    // The text alone is 200000 bytes, twice the limit of 100000 passed below, while the default
    // limit lets it through.
    tree.setProperty ("padding", juce::String::repeatedString ("x", 200000), nullptr);
    const auto file = save (tree);

    EXPECT_TRUE (C::readCollectionFile (file).isValid());
    EXPECT_FALSE (C::readCollectionFile (file, 100000).isValid());
}

// Damaged copies of a real collection: the import gives a result code and never
// writes outside the user folder.
TEST_F (CollectionTest, DamagedCollectionsNeverEscapeOrCrash)
{
    const auto good = binaryOf (makeCollection ("Fresh", { makePatch ("A", "Fresh"), makePatch ("Second Patch", "Fresh") }));
    const auto file = root.getChildFile ("Damaged.cpt2");
    juce::Random random (20261213);

    for (int round = 0; round < 400; ++round)
    {
        auto bytes = good;
        for (int e = 1 + random.nextInt (4); --e >= 0;)
        {
            // Keeps 4 bytes clear at the end so that the four-byte overwrite stays inside the
            // vector: with 100 bytes, at is at most 95 and the last byte written is 98.
            const auto at = (size_t) random.nextInt ((int) bytes.size() - 4);
            switch (random.nextInt (4))
            {
                case 0:  bytes[at] = (std::uint8_t) random.nextInt (256); break;
                case 1:  for (int k = 0; k < 4; ++k) bytes[at + (size_t) k] = (std::uint8_t) random.nextInt (256); break;
                // Plants path characters, which may land in a patch name and turn it into a path.
                case 2:  bytes[at] = (std::uint8_t) (random.nextBool() ? '/' : '.'); break;
                // At least 8 bytes remain, since a later edit calls nextInt with the size minus 4,
                // which must be above zero.
                default: bytes.resize (juce::jmax ((size_t) 8, at)); break;
            }
        }

        // Compressing after the damage keeps the zlib stream sound, so the bad bytes get as far as
        // the tree reader.
        writeBytes (file, zlibOf (bytes));
        C::ImportCounters counters;
        const auto result = import (juce::ValueTree ("MD_LIB"), file, counters);
        // The other two refusals cannot occur here: the library is empty and the user folder
        // exists.
        EXPECT_TRUE (result == C::processed || result == C::otherInstrument || result == C::notACollection) << result;

        for (const auto& f : user.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        {
            EXPECT_EQ (f.getParentDirectory(), user) << f.getFullPathName();
            // Clears the folder so that the next round's check sees only its own files. The list
            // was built before the loop, so deleting here does not disturb it.
            f.deleteRecursively();
        }
    }

    EXPECT_TRUE (fileNamesIn (outside).isEmpty());
}
