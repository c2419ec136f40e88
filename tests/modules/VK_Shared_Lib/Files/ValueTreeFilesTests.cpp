/*
 * Tests saving a ValueTree to a compressed file and reading it back when the bytes may be cut,
 * damaged or crafted. Despite the function names the format is a zlib stream, and gzip framing is
 * refused on loading. Helpers build a sample tree, serialise it and compress bytes, so a test can
 * damage either the compressed file or the tree bytes inside it and feed them to
 * loadGzippedValueTree() or readValueTreeSafely(). Bad input must give an invalid tree, and a
 * failed save must return false and leave the old file as it was. The fixture's scratch folder
 * also lets tests count files and so notice leftover temporaries.
 */
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace
{
    // Holds one property for each of seven value types, so a round trip that loses a type or an
    // order shows up.
    juce::ValueTree makeSampleTree()
    {
        juce::ValueTree root ("MD_LIB");
        root.setProperty ("int", 42, nullptr);
        root.setProperty ("double", 0.125, nullptr);
        root.setProperty ("bool", true, nullptr);
        root.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("Pads \xc3\xa9t\xc3\xa9")), nullptr);
        // 2 to the power 40 does not fit in 32 bits, so reading it back as a plain int would lose
        // the value.
        root.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
        // The zero byte in the middle needs the explicit length 3, and would expose code that
        // treats the block as a C string.
        root.setProperty ("binary", juce::MemoryBlock ("\x01\x00\x02", 3), nullptr);
        root.setProperty ("array", juce::Array<juce::var> { 1, "two", 3.5 }, nullptr);

        for (auto* name : { "Patch", "Folder", "Patch" })
        {
            juce::ValueTree child (name);
            // The count is taken before the child is appended, so the names are Patch0, Folder1
            // and Patch2. Two children share a type and differ by name, which makes a swapped
            // order visible.
            child.setProperty ("name", juce::String (name) + juce::String (root.getNumChildren()), nullptr);
            child.appendChild (juce::ValueTree ("Inner"), nullptr);
            root.appendChild (child, nullptr);
        }
        return root;
    }

    // A windowBits of 0 gives the zlib framing that the loader expects; the gzip and raw constants
    // give the framings it must refuse. An empty block yields a complete stream with no content.
    juce::MemoryBlock compress (const juce::MemoryBlock& raw, int windowBits)
    {
        juce::MemoryOutputStream out;
        {
            // The inner scope matters: the compressor writes its last data when it is destroyed,
            // so reading out any earlier would give a cut stream.
            juce::GZIPCompressorOutputStream zlib (out, -1, windowBits);
            if (raw.getSize() > 0)
                zlib.write (raw.getData(), raw.getSize());
        }
        return out.getMemoryBlock();
    }

    juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }

    class ValueTreeFiles : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = tvxtest::makeScratchFolder ("tvx-files");
            ASSERT_TRUE (folder.createDirectory());
        }

        void TearDown() override { folder.deleteRecursively(); }

        juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            auto file = folder.getChildFile (name);
            // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning
            // void.
            EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            return file;
        }

        juce::File folder;
    };
}

TEST_F (ValueTreeFiles, RoundTripKeepsTypesAndOrderInAZlibStream)
{
    const auto tree = makeSampleTree();
    const auto file = folder.getChildFile ("a/b/c/lib.varnek"); // folders do not exist yet

    ASSERT_TRUE (varnek::saveGzippedValueTree (tree, file));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GE (bytes.getSize(), 2u);
    // 0x78 0x9C is the zlib header for deflate with a 32 KB window at the default level; a gzip
    // file would start with 0x1F 0x8B.
    EXPECT_EQ ((juce::uint8) bytes[0], 0x78);
    EXPECT_EQ ((juce::uint8) bytes[1], 0x9C);

    const auto loaded = varnek::loadGzippedValueTree (file);
    ASSERT_TRUE (loaded.isValid());
    EXPECT_TRUE (loaded.isEquivalentTo (tree));
    EXPECT_TRUE (loaded["int"].isInt());
    EXPECT_TRUE (loaded["double"].isDouble());
    EXPECT_TRUE (loaded["bool"].isBool());
    EXPECT_TRUE (loaded["text"].isString());
    EXPECT_TRUE (loaded["int64"].isInt64());
    EXPECT_TRUE (loaded["binary"].isBinaryData());
    ASSERT_TRUE (loaded["array"].isArray());
    EXPECT_EQ (loaded["array"].size(), 3);
    EXPECT_EQ (loaded.getChild (1).getType(), juce::Identifier ("Folder"));
    EXPECT_EQ (loaded.getChild (2)["name"].toString(), "Patch2");

    // Loading gives a tree of its own, not one shared with anything else.
    EXPECT_FALSE (loaded.getParent().isValid());
}

TEST_F (ValueTreeFiles, SavingOverALongerFileLeavesNothingOfIt)
{
    const auto file = folder.getChildFile ("data.varnek");
    auto big = makeSampleTree();
    juce::Random random (7);
    juce::MemoryBlock noise (100000);
    // Random bytes hardly compress, so the first file stays near 100 KB and dwarfs the second. The
    // fixed seed makes each run the same.
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    big.setProperty ("noise", noise, nullptr);

    ASSERT_TRUE (varnek::saveGzippedValueTree (big, file));
    const auto bigSize = file.getSize();

    const juce::ValueTree small ("user");
    ASSERT_TRUE (varnek::saveGzippedValueTree (small, file));
    EXPECT_LT (file.getSize(), bigSize / 100);
    // An exact length, not just a smaller one: even a few bytes left from the long file would fail
    // here.
    EXPECT_EQ (file.getSize(), (juce::int64) compress (treeBytes (small), 0).getSize());
    EXPECT_TRUE (varnek::loadGzippedValueTree (file).isEquivalentTo (small));

    // Only the target is left: no temporary files beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counts again with hidden files included, since a hidden temporary file would escape the
    // count above.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST_F (ValueTreeFiles, EveryUnreadableSourceGivesAnInvalidTree)
{
    const auto raw = treeBytes (makeSampleTree());
    const auto good = compress (raw, 0);

    auto damaged = good;
    // XOR with a non-zero mask is sure to change the byte, which storing a fixed value would not
    // be.
    static_cast<char*> (damaged.getData())[damaged.getSize() / 2] ^= 0x5A;

    struct Case { const char* what; juce::File file; };
    // The cases move inward from the path, through the framing and completeness of the stream, to
    // its content. Cutting 2 bytes removes half of the 4-byte checksum but none of the compressed
    // data, so a loader that stopped once it had a whole tree would wrongly accept that file.
    const Case cases[] = {
        { "empty path",         juce::File() },
        { "folder",             folder },
        { "missing file",       folder.getChildFile ("missing.varnek") },
        { "empty file",         write ("empty", {}) },
        { "gzip framing",       write ("gzip", compress (raw, juce::GZIPCompressorOutputStream::windowBitsGZIP)) },
        { "raw deflate",        write ("raw", compress (raw, juce::GZIPCompressorOutputStream::windowBitsRaw)) },
        { "uncompressed tree",  write ("plain", raw) },
        { "garbage",            write ("garbage", juce::MemoryBlock ("this is not a tree at all", 25)) },
        { "cut after header",   write ("cut2", juce::MemoryBlock (good.getData(), 2)) },
        { "cut in half",        write ("cut-half", juce::MemoryBlock (good.getData(), good.getSize() / 2)) },
        { "checksum cut off",   write ("cut-end", juce::MemoryBlock (good.getData(), good.getSize() - 2)) },
        { "damaged in middle",  write ("damaged", damaged) },
        { "zlib of no tree",    write ("no-tree", compress ({}, 0)) },
        { "zlib of garbage",    write ("zgarbage", compress (juce::MemoryBlock ("\xff\xff\xff\xff\xff", 5), 0)) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (varnek::loadGzippedValueTree (c.file).isValid()) << c.what;

    // The control: the same bytes undamaged do load, so the refusals above are not due to the
    // helpers.
    EXPECT_TRUE (varnek::loadGzippedValueTree (write ("good", good)).isEquivalentTo (makeSampleTree()));
}

TEST_F (ValueTreeFiles, CraftedTreesAreRefusedNotFollowed)
{
    // A million nested children: a few kilobytes once compressed.
    juce::MemoryOutputStream nested;
    // Each level takes 5 bytes, 2 for the type with its terminator, 1 for the zero count and 2 for
    // the count of one, so the stream inflates to 5,000,000 bytes. A reader that recursed without
    // a bound could exhaust its stack.
    for (int i = 0; i < 1000000; ++i)
    {
        nested.write ("a", 2);            // type "a"
        nested.writeCompressedInt (0);    // no properties
        nested.writeCompressedInt (1);    // one child
    }
    const auto nestedFile = write ("nested", compress (nested.getMemoryBlock(), 0));
    EXPECT_LT (nestedFile.getSize(), 20000);
    EXPECT_FALSE (varnek::loadGzippedValueTree (nestedFile).isValid());

    // Starts a tree with the valid type "t" and its terminator; the body supplies what follows,
    // beginning with the property count.
    const auto crafted = [] (std::function<void (juce::MemoryOutputStream&)> body)
    {
        juce::MemoryOutputStream out;
        out.write ("t", 2);
        body (out);
        return out.getMemoryBlock();
    };

    struct Case { const char* what; juce::MemoryBlock bytes; };
    // A property is a name, a size, a type marker and the payload, where the size includes the
    // marker. The array's size of 6 is thus honest, 1 for the marker and 5 for the count, and only
    // the count lies. The int declares 2 bytes, which leaves 1 where 4 are needed. In the
    // oversized count field, 0x7f announces 127 bytes for a number that has at most 4.
    const Case cases[] = {
        { "string property of 2 GB", crafted ([] (auto& o) { o.writeCompressedInt (1); o.write ("p", 2); o.writeCompressedInt (0x7fffffff); o.writeByte (5); }) },
        { "binary property of 2 GB", crafted ([] (auto& o) { o.writeCompressedInt (1); o.write ("p", 2); o.writeCompressedInt (0x7fffffff); o.writeByte (8); }) },
        { "two billion properties",  crafted ([] (auto& o) { o.writeCompressedInt (0x7fffffff); }) },
        { "two billion children",    crafted ([] (auto& o) { o.writeCompressedInt (0); o.writeCompressedInt (0x7fffffff); }) },
        { "negative child count",    crafted ([] (auto& o) { o.writeCompressedInt (0); o.writeCompressedInt (-3); }) },
        { "array of two billion",    crafted ([] (auto& o) { o.writeCompressedInt (1); o.write ("p", 2); o.writeCompressedInt (6); o.writeByte (7); o.writeCompressedInt (0x7fffffff); o.writeCompressedInt (0); }) },
        { "int missing its bytes",   crafted ([] (auto& o) { o.writeCompressedInt (1); o.write ("p", 2); o.writeCompressedInt (2); o.writeByte (1); o.writeByte (0); o.writeCompressedInt (0); }) },
        { "oversized count field",   crafted ([] (auto& o) { o.writeByte (0x7f); o.writeCompressedInt (0); }) },
        { "type not terminated",     juce::MemoryBlock ("abc", 3) },
        { "type not UTF-8",          juce::MemoryBlock ("\xc3\x28\0\0\0", 5) },
    };

    for (const auto& c : cases)
    {
        // Each case goes in twice, straight to the tree reader and then through a compressed file,
        // so neither entry point can skip the checks.
        EXPECT_FALSE (varnek::readValueTreeSafely (c.bytes.getData(), c.bytes.getSize()).isValid()) << c.what;
        EXPECT_FALSE (varnek::loadGzippedValueTree (write ("crafted", compress (c.bytes, 0))).isValid()) << c.what;
    }
}

TEST_F (ValueTreeFiles, InflatedSizeAndDepthAreBounded)
{
    auto tree = juce::ValueTree ("table");
    tree.setProperty ("data", juce::MemoryBlock (2 * 1024 * 1024, true), nullptr); // compresses to ~2 KB
    const auto file = folder.getChildFile ("bomb.vkwv");
    ASSERT_TRUE (varnek::saveGzippedValueTree (tree, file));

    varnek::TreeReadLimits small;
    // Half of the 2 MB payload, so the small file must be refused for what it inflates to. The
    // same file then loads under the default limits.
    small.maxInflatedBytes = 1024 * 1024;
    EXPECT_FALSE (varnek::loadGzippedValueTree (file, small).isValid());
    EXPECT_TRUE (varnek::loadGzippedValueTree (file).isEquivalentTo (tree));

    // Depth is counted from the root: exactly the limit passes, one more fails.
    varnek::TreeReadLimits shallow;
    shallow.maxDepth = 3;
    juce::ValueTree chain ("d0");
    // ValueTree objects are references to shared nodes, so appending to leaf extends chain itself.
    // The loop ends with d3 as leaf, at depth 3.
    auto leaf = chain;
    for (int i = 1; i <= 3; ++i)
    {
        juce::ValueTree next ("d" + juce::String (i));
        leaf.appendChild (next, nullptr);
        leaf = next;
    }
    const auto bytes = treeBytes (chain);
    EXPECT_TRUE (varnek::readValueTreeSafely (bytes.getData(), bytes.getSize(), shallow).isEquivalentTo (chain));
    // Puts d4 at depth 4, one past the limit.
    leaf.appendChild (juce::ValueTree ("d4"), nullptr);
    const auto deeper = treeBytes (chain);
    EXPECT_FALSE (varnek::readValueTreeSafely (deeper.getData(), deeper.getSize(), shallow).isValid());
}

TEST_F (ValueTreeFiles, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    const auto file = folder.getChildFile ("data.varnek");
    const auto old = makeSampleTree();
    ASSERT_TRUE (varnek::saveGzippedValueTree (old, file));
    juce::MemoryBlock oldBytes;
    ASSERT_TRUE (file.loadFileAsData (oldBytes));

    // Let the disk "fill up" half-way through the new content.
    juce::ValueTree big ("user");
    // The noise keeps the compressed file near 1 MB, so the 200 KB limit set below is reached
    // during the write.
    juce::MemoryBlock noise (1024 * 1024);
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());
    big.setProperty ("noise", noise, nullptr);

    rlimit previous {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit fails
    // with an error that the save can report.
    auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Lowers the soft limit alone; the hard limit stays, so the old value can be restored without
    // privileges.
    limited.rlim_cur = 200 * 1024;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);

    const bool written = varnek::saveGzippedValueTree (big, file);

    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // might go to a file.
    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (written);
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, oldBytes);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // Nowhere to put the file at all.
    const auto blocker = write ("blocker", juce::MemoryBlock ("x", 1));
    // Three targets that cannot become a file: one below a regular file, one that is an existing
    // folder, and an empty path.
    EXPECT_FALSE (varnek::saveGzippedValueTree (old, blocker.getChildFile ("data.varnek")));
    EXPECT_FALSE (varnek::saveGzippedValueTree (old, folder));
    EXPECT_FALSE (varnek::saveGzippedValueTree (old, juce::File()));
}

TEST_F (ValueTreeFiles, NoFolderIsStartedInTheFilesystemRoot)
{
    // Stands for a path whose base folder came out empty. A process with root rights could create
    // this folder, so the refusal has to come from the save itself and not from the system. The
    // random name avoids meeting a real folder.
    const auto top = juce::File ("/").getChildFile ("tvx-unknown-base-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    ASSERT_FALSE (top.exists());

    EXPECT_FALSE (varnek::saveGzippedValueTree (makeSampleTree(), top.getChildFile ("Varnek/Tarnovex3/Data/data.varnek")));
    EXPECT_FALSE (top.exists());
    // Does nothing when the test passes; if a folder was created after all, it is removed.
    top.deleteRecursively();
}

TEST_F (ValueTreeFiles, ConcurrentWritersNeverLeaveATornFile)
{
    const auto file = folder.getChildFile ("data.varnek");
    // The file must hold a valid tree before the reader starts, or a load of a missing file would
    // count as an invalid read.
    ASSERT_TRUE (varnek::saveGzippedValueTree (juce::ValueTree ("user"), file));

    std::atomic<bool> stop { false };
    std::atomic<int> invalidReads { 0 };
    std::thread reader ([&]
    {
        while (! stop)
            if (! varnek::loadGzippedValueTree (file).isValid())
                ++invalidReads;
    });

    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back ([&, w]
        {
            for (int i = 0; i < 25; ++i)
            {
                juce::ValueTree tree ("user");
                tree.setProperty ("writer", w, nullptr);
                // Since i stays below 37, each save has its own length, from 6000 characters (w =
                // 0, i = 0) to 6405 (w = 3, i = 24), so contents mixed from two saves would not
                // fit together.
                tree.setProperty ("payload", juce::String::repeatedString ("abc", 2000 + 37 * w + i), nullptr);
                EXPECT_TRUE (varnek::saveGzippedValueTree (tree, file));
            }
        });

    for (auto& t : writers)
        t.join();
    // Set after the writers are joined, so the reader keeps loading for as long as files are being
    // replaced.
    stop = true;
    reader.join();

    EXPECT_EQ (invalidReads.load(), 0);
    const auto last = varnek::loadGzippedValueTree (file);
    ASSERT_TRUE (last.isValid());
    // The first tree had no such property, so this shows that a writer's tree is the one in place.
    EXPECT_TRUE (last.hasProperty ("writer"));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST_F (ValueTreeFiles, MutatedTreesNeverTripTheReader)
{
    const auto original = treeBytes (makeSampleTree());
    juce::Random random (1234);
    int valid = 0;

    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = original;
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        // Overwrites one to four bytes of a fresh copy, so damage does not build up over the
        // rounds; a new value may equal the old one.
        for (int flips = 1 + random.nextInt (4); --flips >= 0;)
            data[random.nextInt ((int) bytes.getSize())] = (juce::uint8) random.nextInt (256);

        // About half the rounds also cut the input, to a length from 0 up to one byte short of the
        // whole, so changed and missing bytes are tried together.
        const auto size = random.nextBool() ? bytes.getSize() : (size_t) random.nextInt ((int) bytes.getSize());
        if (varnek::readValueTreeSafely (bytes.getData(), size).isValid())
            ++valid;
    }

    // Some mutations only change a value; most break the structure. Neither may crash.
    EXPECT_GT (valid, 0);
}
