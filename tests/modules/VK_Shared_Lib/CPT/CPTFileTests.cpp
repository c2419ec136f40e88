/*
 * Checks the CPT archive writer and reader against each other, and the reader against bytes
 * damaged by hand. ArchiveFixture builds a small archive in memory, and the tests write it to a
 * scratch folder, patched where needed, before they open a CPTFile on it. The patches use fixed
 * offsets, so they depend on the layout: page 0 takes the first 4096 bytes, the header starts at
 * 4096, the information text at 4116, and the index follows that text. ExtractionFixture adds the
 * extraction root, which is found without naming an archive and so has to be cleared around each
 * test.
 */
#include <gtest/gtest.h>

#include "CPTTestSupport.h"

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using varnek::vkl::CPTFile;
using varnek::vkl::CPTWriter;
using varnek::vkl::Exception;

namespace
{
    // The entry with 10000 bytes, which is two full 4096-byte pages and 1808 bytes more, so that
    // reading it crosses page edges.
    const juce::String knobPath = "3D/knobs/knob_pointer.png";

    // Gives each test a scratch folder of its own. The archive's path is derived from the folder,
    // so the folder must stay declared first: members are initialised in order of declaration.
    struct ArchiveFixture : public ::testing::Test
    {
        juce::File folder = cpttest::makeScratchFolder ("archive");
        juce::File archiveFile = folder.getChildFile ("data.cpt5");

        void TearDown() override { folder.deleteRecursively(); }

        // A small archive: nested folders, a multi-page entry, text and an empty entry.
        static CPTWriter makeWriter (const juce::String& information = "Tarnovex3 test data")
        {
            // The parent folders are not added here; the writer makes entries for them itself.
            // EXPECT is used because ASSERT needs a function that returns void.
            CPTWriter writer;
            writer.setInformation (information);
            EXPECT_TRUE (writer.addFile (knobPath, cpttest::countingBytes (10000)).wasOk());
            EXPECT_TRUE (writer.addFile ("3D/knobs/small.png", cpttest::bytesOf ("tiny")).wasOk());
            EXPECT_TRUE (writer.addFile ("text/lines.txt", cpttest::bytesOf ("first\nsecond line\nlast")).wasOk());
            EXPECT_TRUE (writer.addFile ("empty.bin", {}).wasOk());
            // A name that is nothing but an extension, kept for the extraction test, where
            // dropping the extension would leave no name.
            EXPECT_TRUE (writer.addFile ("3D/knobs/.png", cpttest::bytesOf ("dot")).wasOk());
            EXPECT_TRUE (writer.addFolder ("3D/unused").wasOk());
            return writer;
        }

        static juce::MemoryBlock makeBytes (const juce::String& information = "Tarnovex3 test data")
        {
            juce::MemoryBlock bytes;
            // The bytes stay in memory so that a test can patch them before write() puts them on
            // disk.
            EXPECT_TRUE (makeWriter (information).build (bytes).wasOk());
            return bytes;
        }

        // Replaces the archive file with the bytes. A failed ASSERT here leaves only this helper,
        // and the calling test runs on.
        void write (const juce::MemoryBlock& bytes)
        {
            juce::FileOutputStream out (archiveFile);
            ASSERT_TRUE (out.openedOk());
            // JUCE opens an existing file for appending, so the position goes back to the start
            // and the old content is cut off. Without this, a second write in a loop would follow
            // the first archive, and a shorter one would keep old bytes at its end.
            ASSERT_TRUE (out.setPosition (0) && out.truncate().wasOk());
            if (bytes.getSize() > 0)
            {
                ASSERT_TRUE (out.write (bytes.getData(), bytes.getSize()));
            }
        }

        // Reads from the current position until read() returns 0, in steps of the given size, so a
        // caller can choose where the steps fall against the page edges.
        static juce::MemoryBlock readAll (varnek::vkl::Input& input, int chunk)
        {
            juce::MemoryOutputStream out;
            juce::HeapBlock<char> buffer ((size_t) chunk);
            for (int got; (got = input.read (buffer, chunk)) > 0;)
                out.write (buffer, (size_t) got);
            return out.getMemoryBlock();
        }
    };
}

TEST_F (ArchiveFixture, WrittenArchiveListsAndQueriesItsEntries)
{
    // The file must be complete before the CPTFile is constructed, as the constructor reads and
    // checks the header and index.
    write (makeBytes());
    const CPTFile archive (archiveFile.getFullPathName());

    EXPECT_FLOAT_EQ (archive.getVersion(), 5.0f);
    EXPECT_EQ (archive.getInformation(), "Tarnovex3 test data");
    EXPECT_EQ (archive.getEntries().size(), 9u); // 3D, 3D/knobs, three images, text, its file, empty, 3D/unused

    EXPECT_TRUE (archive.isDirectory ("3D/knobs"));
    EXPECT_FALSE (archive.isDirectory (knobPath));
    EXPECT_FALSE (archive.isDirectory ("3d/knobs")) << "paths compare case-sensitively";
    EXPECT_TRUE (archive.exists (knobPath));
    EXPECT_TRUE (archive.exists ("3D"));
    // Folder entries are stored without a trailing slash, so the same path with one finds nothing.
    EXPECT_FALSE (archive.exists ("3D/knobs/")) << "only whole paths match";

    // The list is cleared before each further call, so that the expected values hold whether
    // listChildren appends or replaces.
    std::vector<juce::String> children;
    archive.listChildren ("3D", children);
    // Only direct children count: the images under 3D/knobs are not listed for 3D.
    EXPECT_EQ (children, (std::vector<juce::String> { "3D/knobs", "3D/unused" }));

    children.clear();
    archive.listChildren ("3D/knobs", children);
    // The children come in the order they were added, not in alphabetical order, which would put
    // .png first.
    EXPECT_EQ (children, (std::vector<juce::String> { knobPath, "3D/knobs/small.png", "3D/knobs/.png" }));

    for (const auto* notAFolder : { "3D/knobs/small.png", "missing" })
    {
        children.clear();
        archive.listChildren (notAFolder, children);
        EXPECT_TRUE (children.empty()) << notAFolder;
    }

    // An unknown path gives a null input rather than an exception, so callers have to test the
    // pointer.
    EXPECT_EQ (archive.openInput ("missing.png"), nullptr);
}

TEST_F (ArchiveFixture, EntriesReadBackExactlyAcrossPageBoundaries)
{
    write (makeBytes());
    const CPTFile archive (archiveFile.getFullPathName());

    // Chunk sizes that land on, before and after the 4 KB page edges.
    for (const int chunk : { 1, 7, 4095, 4096, 4097, 20000 })
    {
        // A fresh input for each chunk size starts at position 0 again.
        auto input = archive.openInput (knobPath);
        ASSERT_NE (input, nullptr);
        EXPECT_EQ (input->getSize(), 10000);
        EXPECT_EQ (readAll (*input, chunk), cpttest::countingBytes (10000)) << "chunk " << chunk;
        EXPECT_TRUE (input->isEOF());
        EXPECT_EQ (input->read (nullptr, 0), 0);
    }

    // Random access after a seek over a boundary.
    auto input = archive.openInput (knobPath);
    // Six bytes, 4090 to 4095, lie before the edge at 4096 and six after it, so one read has to
    // join two pages.
    input->seek (4090, 0);
    char bytes[12];
    ASSERT_EQ (input->read (bytes, 12), 12);
    const auto expected = cpttest::countingBytes (10000);
    EXPECT_EQ (std::memcmp (bytes, static_cast<const char*> (expected.getData()) + 4090, 12), 0);
}

// Mode 0 counts from the start, 1 from the current position and 2 back from the end, so a positive
// offset in mode 2 moves towards the start. Results are clamped to 0 and the entry's size.
TEST_F (ArchiveFixture, InputSeeksWithinItsEntry)
{
    write (makeBytes());
    const CPTFile archive (archiveFile.getFullPathName());
    auto input = archive.openInput (knobPath);
    ASSERT_NE (input, nullptr);

    struct Step { int offset, mode, expected; };
    // The steps share one input, so their order matters: 100, then 50 further gives 150, then 20
    // back gives 130. In mode 2 an offset of 10 gives 10000 - 10 = 9990, while -10 would give
    // 10010 and is clamped to 10000.
    const Step steps[] = {
        { 10,     2, 9990 },  // back from the end
        { 100,    0, 100 },
        { 50,     1, 150 },
        { -20,    1, 130 },
        { 5,      7, 130 },   // unknown mode changes nothing
        { -5,     0, 0 },     // clamped to the entry
        { 20000,  0, 10000 },
        { -10,    2, 10000 },
        { 100000, 1, 10000 },
        { 20000,  2, 0 },
    };

    for (const auto& step : steps)
    {
        input->seek (step.offset, step.mode);
        EXPECT_EQ (input->tell(), step.expected) << "seek " << step.offset << " mode " << step.mode;
    }

    input->seek (0, 2);
    EXPECT_TRUE (input->isEOF());
    char byte = 0;
    // Reading at the end is not an error; it returns 0, which is what ends the loop in readAll.
    EXPECT_EQ (input->read (&byte, 1), 0);
}

TEST_F (ArchiveFixture, ReadLineAndBigEndianReaders)
{
    write (makeBytes());
    const CPTFile archive (archiveFile.getFullPathName());
    auto input = archive.openInput ("text/lines.txt");
    ASSERT_NE (input, nullptr);

    char line[64];
    input->readLine (line, (int) sizeof (line));
    EXPECT_STREQ (line, "first\n");

    // The size counts the terminating zero. The line's remainder is not lost: the next call goes
    // on at "nd line".
    input->readLine (line, 5); // room for four bytes and the zero
    EXPECT_STREQ (line, "seco");
    input->readLine (line, (int) sizeof (line));
    EXPECT_STREQ (line, "nd line\n");

    // No room: nothing is written and nothing is consumed.
    std::memset (line, 'x', sizeof (line));
    input->readLine (line, 0);
    EXPECT_EQ (line[0], 'x');
    input->readLine (line, 1);
    EXPECT_EQ (line[0], 0);
    // The first line has 6 bytes and the second 12, so the position is 18, and the two calls
    // without room have not moved it.
    EXPECT_EQ (input->tell(), 18);

    input->readLine (line, (int) sizeof (line));
    EXPECT_STREQ (line, "last") << "the entry's end ends the last line";
    EXPECT_TRUE (input->isEOF());

    input->seek (0, 0);
    EXPECT_EQ (input->readUInt8(), (std::uint8_t) 'f');
    EXPECT_EQ (input->readUInt16BE(), (std::uint16_t) (('i' << 8) | 'r'));
    // The readers take 1, 2 and 4 bytes in turn, so this value covers bytes 3 to 6, "st", the line
    // feed and the "s" of "second". Line ends have no meaning to them.
    EXPECT_EQ (input->readUInt32BE(), ((std::uint32_t) 's' << 24) | ((std::uint32_t) 't' << 16) | ((std::uint32_t) '\n' << 8) | 's');

    // Two bytes before the end only "st" is left. They fill the high half of the value, and the
    // low half stays zero.
    input->seek (2, 2);
    EXPECT_EQ (input->readUInt32BE(), ((std::uint32_t) 's' << 24) | ((std::uint32_t) 't' << 16)) << "missing bytes read as zero";

    try
    {
        input->write ("x", 1);
        FAIL() << "write must be refused";
    }
    catch (const Exception& e)
    {
        EXPECT_EQ (e.message, "Unimplemented");
        EXPECT_EQ (e.code, -64444);
    }

    // Closing also puts the position back to the start.
    input->close();
    EXPECT_EQ (input->tell(), 0);
}

TEST_F (ArchiveFixture, EmptyEntryIsAtItsEndAtOnce)
{
    write (makeBytes());
    const CPTFile archive (archiveFile.getFullPathName());
    auto input = archive.openInput ("empty.bin");
    ASSERT_NE (input, nullptr);
    // With size 0 the position starts at the end, so isEOF() holds before anything has been read.
    EXPECT_EQ (input->getSize(), 0);
    EXPECT_TRUE (input->isEOF());
    char buffer[8];
    EXPECT_EQ (input->read (buffer, 8), 0);

    // A folder entry is not refused; it has no bytes.
    auto folderInput = archive.openInput ("3D");
    ASSERT_NE (folderInput, nullptr);
    EXPECT_EQ (folderInput->getSize(), 0);
}

TEST_F (ArchiveFixture, HeaderLayoutAndPlainFlag)
{
    // With no information text the index tag follows the length word directly.
    auto bytes = makeBytes ({});
    // The information text would start at 4116. At length 0 the tag moves up to that offset; with
    // the 19 characters of the default text it stands at 4135.
    EXPECT_EQ (std::memcmp (static_cast<const char*> (bytes.getData()) + 4116, "IDX!", 4), 0);
    EXPECT_EQ (cpttest::getUInt32LE (bytes, 4096), 0xf00b04ffu);

    // Any first byte other than 1 means a plain archive; the seed bytes are ignored.
    for (const std::uint8_t flag : { 0, 2, 255 })
    {
        // The same block is patched in each round, but only in its first five bytes: the flag at 0
        // and the seed at 1 to 4. The header and index stay as built.
        bytes[0] = (char) flag;
        cpttest::putUInt32LE (bytes, 1, 0xdeadbeef);
        write (bytes);
        const CPTFile archive (archiveFile.getFullPathName());
        EXPECT_EQ (archive.getInformation(), juce::String());
        EXPECT_TRUE (archive.exists (knobPath)) << "flag " << (int) flag;
    }
}

TEST_F (ArchiveFixture, PathsThatAreNotUtf8AreTakenByteForByte)
{
    CPTWriter writer;
    writer.setInformation ("info");
    ASSERT_TRUE (writer.addFile ("a.png", cpttest::bytesOf ("A")).wasOk());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (writer.build (bytes).wasOk());

    // The text "info" has four characters, hence the 4. "a.png" has no parent folder and is
    // therefore the first record, and its path starts 6 bytes into that record, after a two-byte
    // field and the four-byte path length.
    const auto pathOffset = cpttest::firstRecordOffset (4) + 6;
    bytes[pathOffset] = (char) 0xE9;     // a lone Latin-1 byte: not UTF-8
    bytes[4116] = (char) 0xFF;           // the information text is not UTF-8 either
    write (bytes);

    const CPTFile archive (archiveFile.getFullPathName());
    // The byte 0xE9 becomes the character with the same code, so the entry is found under that
    // name. The information text has no such fallback and reads as empty.
    EXPECT_TRUE (archive.exists (juce::String::charToString ((juce::juce_wchar) 0xE9) + ".png"));
    EXPECT_EQ (archive.getInformation(), juce::String());
}

//==============================================================================
namespace
{
    // One way to spoil a good archive, with the message and code that the reader must answer with.
    // The name appears only in failure output.
    struct MalformedCase
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> damage;
        const char* message;
        int code;
    };

    // Holds only for archives with the default information text, since the records move with its
    // length. The entry count is the four-byte word just before it.
    const size_t recordStart = cpttest::firstRecordOffset (19); // information "Tarnovex3 test data"
}

TEST_F (ArchiveFixture, MalformedArchivesAreRefusedWithTheirMessage)
{
    const auto good = makeBytes();

    // Each case damages one property, so that the check meant for it is the one that answers. A
    // bad start gives "Not a valid CPT file", while damage after the version gives "Invalid CPT
    // File". Some values target arithmetic: a size of 0xffffffff added to an offset in 32 bits
    // would wrap to the offset less 1 and seem to fit. The cut at 4110 falls inside the INFO tag,
    // which takes 4108 to 4111.
    const MalformedCase cases[] = {
        { "empty file",         [] (auto& b) { b.setSize (0); },                                    "Not a valid CPT file", -64444 },
        { "page 0 only",        [] (auto& b) { b.setSize (4096); },                                 "Not a valid CPT file", -64444 },
        { "wrong magic",        [] (auto& b) { b[4096] = 0; },                                      "Not a valid CPT file", -64444 },
        { "version 5.1",        [] (auto& b) { cpttest::putUInt16LE (b, 4102, 10); },               "Wrong Version of CPT File", -64444 },
        { "version 4.0",        [] (auto& b) { cpttest::putUInt16LE (b, 4100, 4); },                "Wrong Version of CPT File", -64444 },
        { "no INFO tag",        [] (auto& b) { b[4108] = 'X'; },                                    "Invalid CPT File", -64444 },
        { "no IDX! tag",        [] (auto& b) { b[4116 + 19] = 'X'; },                               "Invalid CPT File", -64444 },
        { "cut in the header",  [] (auto& b) { b.setSize (4110); },                                 "Invalid CPT File", -64444 },
        { "cut in the index",   [] (auto& b) { b.setSize (recordStart + 30); },                     "Invalid CPT File", -64444 },
        { "huge info length",   [] (auto& b) { cpttest::putUInt32LE (b, 4112, 0xfffffff0u); },      "Invalid CPT File", -64444 },
        { "huge entry count",   [] (auto& b) { cpttest::putUInt32LE (b, recordStart - 4, 0x7fffffffu); }, "Invalid CPT File", -64444 },
        { "huge path length",   [] (auto& b) { cpttest::putUInt32LE (b, recordStart + 2, 0xffffff00u); }, "Invalid CPT File", -64444 },
        // Record 0 is "3D" (path length 2): its data offset and size follow the path.
        { "data past the end",  [] (auto& b) { cpttest::putUInt32LE (b, recordStart + 8, (std::uint32_t) b.getSize()); cpttest::putUInt32LE (b, recordStart + 12, 1); }, "Invalid CPT File", -64444 },
        { "size past the end",  [] (auto& b) { cpttest::putUInt32LE (b, recordStart + 12, 0xffffffffu); }, "Invalid CPT File", -64444 },
        { "enciphered",         [] (auto& b) { b[0] = 1; },                                          "Enciphered CPT File not supported", -64444 },
    };

    for (const auto& c : cases)
    {
        // Every case starts from a fresh copy, so damage does not add up from one case to the
        // next.
        auto bytes = good;
        c.damage (bytes);
        write (bytes);

        try
        {
            CPTFile archive (archiveFile.getFullPathName());
            // Reached only if the constructor did not throw. ADD_FAILURE records that and lets the
            // remaining cases run.
            ADD_FAILURE() << c.name << ": accepted";
        }
        catch (const Exception& e)
        {
            EXPECT_EQ (e.message, c.message) << c.name;
            EXPECT_EQ (e.code, c.code) << c.name;
            // The exception carries the place that threw it, and for these errors that is the
            // reader's own source file.
            EXPECT_TRUE (e.sourceFile.endsWith ("CPTFile.cpp")) << c.name;
            EXPECT_GT (e.line, 0) << c.name;
        }
    }
}

TEST_F (ArchiveFixture, ArchivesThatCannotBeOpenedAreRefused)
{
    // A folder is a case of its own because POSIX lets a directory be opened for reading. The code
    // here differs from the one for malformed content, so a caller can tell the two apart.
    for (const auto& path : { folder.getChildFile ("missing.cpt5").getFullPathName(), folder.getFullPathName(), juce::String() })
    {
        try
        {
            CPTFile archive (path);
            ADD_FAILURE() << path << ": accepted";
        }
        catch (const Exception& e)
        {
            EXPECT_EQ (e.message, "Couldn't open file") << path;
            EXPECT_EQ (e.code, -69999) << path;
        }
    }
}

TEST_F (ArchiveFixture, EntryDataCutShortAfterOpeningIsAnError)
{
    // The index is read while the file is whole, so the later loss shows only when an entry's data
    // is read, not when the entry is opened.
    auto bytes = makeBytes();
    write (bytes);
    const CPTFile archive (archiveFile.getFullPathName());

    // The archive shrinks under the open reader (an update in progress, a full disk).
    ASSERT_EQ (::truncate (archiveFile.getFullPathName().toRawUTF8(), (off_t) bytes.getSize() - 50), 0);

    auto input = archive.openInput ("empty.bin");
    ASSERT_NE (input, nullptr);

    // The last entry in data order is the one that lost its bytes.
    const auto& last = *std::max_element (archive.getEntries().begin(), archive.getEntries().end(),
                                          [] (const auto& a, const auto& b) { return a.dataOffset + a.size < b.dataOffset + b.size; });
    // The entry is chosen by where its data ends, as its place in the index need not match its
    // place in the data. Opening it still succeeds; only the read throws, rather than passing off
    // a short result as complete. The buffer is larger than the biggest entry, so the read reaches
    // the missing part.
    auto damaged = archive.openInput (last.path);
    ASSERT_NE (damaged, nullptr);
    char buffer[20000];
    EXPECT_THROW (damaged->read (buffer, (int) sizeof (buffer)), Exception);
}

//==============================================================================
namespace
{
    // Clears the extraction root before a test as well as after it, because copies left by an
    // interrupted run would be returned in place of new ones. TearDown must call the base version,
    // or the scratch folder stays behind.
    struct ExtractionFixture : public ArchiveFixture
    {
        juce::File root = CPTFile::getExtractionRoot();

        void SetUp() override { root.deleteRecursively(); }
        void TearDown() override
        {
            root.deleteRecursively();
            ArchiveFixture::TearDown();
        }
    };
}

TEST_F (ExtractionFixture, EntriesExtractOnceIntoAPrivateFolderKeyedByTheArchive)
{
    write (makeBytes());
    const CPTFile archive (archiveFile.getFullPathName());

    const auto extracted = archive.extractToTemp (knobPath);
    ASSERT_TRUE (extracted.existsAsFile());
    // The entry's extension is replaced by .varnek, while its folder name is kept in the path.
    EXPECT_EQ (extracted.getFileName(), "knob_pointer.varnek");
    EXPECT_EQ (extracted.getParentDirectory().getFileName(), "knobs");
    EXPECT_TRUE (extracted.isAChildOf (root));

    juce::MemoryBlock content;
    ASSERT_TRUE (extracted.loadFileAsData (content));
    EXPECT_EQ (content, cpttest::countingBytes (10000));

    struct stat info {};
    ASSERT_EQ (::stat (root.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u) << "the extraction folder is private to its user";

    // A second request returns the existing copy without writing it again.
    ASSERT_TRUE (extracted.replaceWithText ("marker"));
    EXPECT_EQ (archive.extractToTemp (knobPath), extracted);
    EXPECT_EQ (extracted.loadFileAsString(), "marker");

    // Only an extension is dropped, never a whole name.
    const auto dotted = archive.extractToTemp ("3D/knobs/.png");
    EXPECT_EQ (dotted.getFileName(), ".png.varnek");
    EXPECT_EQ (dotted.loadFileAsString(), "dot");

    // An empty entry gives an empty file; a missing one no file.
    const auto empty = archive.extractToTemp ("empty.bin");
    // An empty file must be told apart from a failure, which is reported as a File without a path.
    EXPECT_TRUE (empty.existsAsFile());
    EXPECT_EQ (empty.getSize(), 0);
    EXPECT_EQ (archive.extractToTemp ("missing.png"), juce::File());
}

TEST_F (ExtractionFixture, AChangedArchiveNeverServesStaleCopies)
{
    write (makeBytes());
    const auto before = CPTFile (archiveFile.getFullPathName()).extractToTemp ("3D/knobs/small.png");
    ASSERT_EQ (before.loadFileAsString(), "tiny");

    // The new archive has the same path and the same entry name but other content, so neither of
    // these can be all that the extracted copy's location depends on.
    CPTWriter writer;
    ASSERT_TRUE (writer.addFile ("3D/knobs/small.png", cpttest::bytesOf ("updated image")).wasOk());
    ASSERT_TRUE (writer.writeTo (archiveFile).wasOk());

    const auto after = CPTFile (archiveFile.getFullPathName()).extractToTemp ("3D/knobs/small.png");
    // The updated archive extracts to a different path, so a user of the older copy does not see
    // it change underneath.
    EXPECT_NE (after, before);
    EXPECT_EQ (after.loadFileAsString(), "updated image");
}

TEST_F (ExtractionFixture, EntryPathsCannotEscapeTheExtractionFolder)
{
    // The writer refuses such names, so they are patched into the index afterwards,
    // as a hostile or damaged archive would carry them.
    struct Case { const char* stored; const char* hostile; };
    // The cases cover a step up at the start, an absolute path, steps up hidden behind a real
    // folder, a backslash and an empty path part.
    const Case cases[] = {
        { "aa/x.png",       "../x.png" },
        { "aaaaaa.png",     "/tmp/x.png" },
        { "b/aaaaa/x.png",  "b/../../x.png" },
        { "aaaa",           "..\\x" },
        { "a/xb.png",       "a//b.png" },
    };

    for (const auto& c : cases)
    {
        const juce::String stored (c.stored);
        const juce::String hostile (c.hostile);
        // Both names must have the same length: the stored path length and all offsets after it
        // stay as built, so another length would shift the index.
        ASSERT_EQ (stored.length(), hostile.length());

        CPTWriter writer;
        ASSERT_TRUE (writer.addFile (stored, cpttest::bytesOf ("payload")).wasOk());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (writer.build (bytes).wasOk());

        // Overwrite the file record's path (the last record) with the hostile one.
        auto* data = static_cast<char*> (bytes.getData());
        auto* end = data + bytes.getSize();
        // For "b/aaaaa/x.png" the folders have records of their own, but the search is for the
        // whole path, so it passes over them.
        auto* where = std::search (data, end, c.stored, c.stored + stored.length());
        ASSERT_NE (where, end);
        std::memcpy (where, c.hostile, (size_t) hostile.length());
        write (bytes);

        const CPTFile archive (archiveFile.getFullPathName());
        // The hostile name must be listed by the reader, or the refusal below would only show that
        // the entry is missing.
        ASSERT_TRUE (archive.exists (hostile)) << c.hostile;
        EXPECT_EQ (archive.extractToTemp (hostile), juce::File()) << c.hostile;
    }

    // These are places where a followed path could have landed. The names end in .varnek because
    // extraction replaces the extension.
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("x.varnek").exists());
    EXPECT_FALSE (juce::File ("/tmp/x.varnek").exists());
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("x.varnek").exists());
}

TEST_F (ExtractionFixture, ALinkInPlaceOfTheExtractionFolderIsRefused)
{
    write (makeBytes());
    const CPTFile archive (archiveFile.getFullPathName());

    const auto elsewhere = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (root.getParentDirectory().createDirectory());
    // SetUp has removed the root, so its path is free for the link; symlink fails if something is
    // there already.
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), root.getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (archive.extractToTemp (knobPath), juce::File());
    // The refusal has to come before anything is written through the link.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // Removes the link itself and not its target, which frees the path for the folder made below.
    ASSERT_EQ (::unlink (root.getFullPathName().toRawUTF8()), 0);

    // A folder open to other users is refused too.
    ASSERT_EQ (::mkdir (root.getFullPathName().toRawUTF8(), 0777), 0);
    // The mode given to mkdir is reduced by the process's umask, for example from 0777 to 0755
    // with 022, so chmod sets the full mode.
    ASSERT_EQ (::chmod (root.getFullPathName().toRawUTF8(), 0777), 0);
    EXPECT_EQ (archive.extractToTemp (knobPath), juce::File());
}

TEST_F (ExtractionFixture, ARemovedArchiveGivesNoMoreEntries)
{
    write (makeBytes());
    const CPTFile archive (archiveFile.getFullPathName());
    ASSERT_TRUE (archive.extractToTemp (knobPath).existsAsFile());

    ASSERT_TRUE (archiveFile.deleteFile());
    // The archive object still holds its index, so the answer has to come from looking for the
    // file again. This call reports the absence as null, whereas openInput throws for the same
    // state.
    EXPECT_EQ (archive.openInputIfArchivePresent (knobPath), nullptr);
    EXPECT_EQ (archive.extractToTemp (knobPath), juce::File()) << "also for an entry extracted before";
    EXPECT_THROW (archive.openInput (knobPath), Exception);
}

//==============================================================================
TEST (CPTWriter, RefusesPathsThatAreNotPlainRelativeNames)
{
    CPTWriter writer;
    // Empty names, absolute paths, "." and ".." parts, empty parts, a trailing slash and
    // backslashes are refused. The same writer is used on below, so a refusal must leave it
    // usable.
    for (const auto* bad : { "", "/abs.png", "../x.png", "a/../b.png", "a//b.png", "./a.png", "a/", "a\\b.png" })
        EXPECT_TRUE (writer.addFile (bad, cpttest::bytesOf ("x")).failed()) << bad;

    EXPECT_TRUE (writer.addFile ("a/b.png", cpttest::bytesOf ("x")).wasOk());
    EXPECT_TRUE (writer.addFile ("a/b.png", cpttest::bytesOf ("y")).failed()) << "duplicate";
    EXPECT_TRUE (writer.addFile ("a/b.png/c.png", cpttest::bytesOf ("y")).failed()) << "a file used as a folder";
    EXPECT_TRUE (writer.addFolder ("a").wasOk()) << "an existing folder is fine";
    // The two entries are the folder "a", made for the first file, and "a/b.png". The refused
    // calls and the repeated folder add nothing.
    EXPECT_EQ (writer.getNumEntries(), 2);
}

TEST (CPTWriter, PacksAFolderTreeSortedByPath)
{
    const auto folder = cpttest::makeScratchFolder ("writer");
    const auto source = folder.getChildFile ("source");
    ASSERT_TRUE (source.getChildFile ("b/inner/z.png").create());
    ASSERT_TRUE (source.getChildFile ("b/inner/z.png").replaceWithText ("zzz"));
    ASSERT_TRUE (source.getChildFile ("a.txt").replaceWithText ("aaa"));
    ASSERT_TRUE (source.getChildFile (".hidden").replaceWithText ("skip me"));

    // The "out" folder does not exist yet, so the writer has to create it.
    const auto target = folder.getChildFile ("out/data.cpt5");
    ASSERT_TRUE (varnek::vkl::writeCPTArchiveFromFolder (source, target, "built").wasOk());

    const CPTFile archive (target.getFullPathName());
    EXPECT_EQ (archive.getInformation(), "built");
    std::vector<juce::String> paths;
    for (const auto& e : archive.getEntries())
        paths.push_back (e.path);
    // A folder comes before its contents, and the hidden file is left out.
    EXPECT_EQ (paths, (std::vector<juce::String> { "a.txt", "b", "b/inner", "b/inner/z.png" }));

    auto input = archive.openInput ("b/inner/z.png");
    // The zeroed buffer ends the three bytes read as a string, since read() adds no terminator.
    char text[8] = {};
    EXPECT_EQ (input->read (text, 8), 3);
    EXPECT_STREQ (text, "zzz");

    EXPECT_TRUE (varnek::vkl::writeCPTArchiveFromFolder (folder.getChildFile ("missing"), target).failed());
    folder.deleteRecursively();
}
