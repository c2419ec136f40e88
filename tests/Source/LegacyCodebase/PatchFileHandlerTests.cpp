/*
 * Writes small preset files into a scratch folder, reads them back through PatchFileHandler and
 * checks both the result code and the block handed in. In most formats 3 means a chunk program, 2
 * a chunk bank, 1 a first-version program, 0 a first-version bank and -1 a refusal. The .pst
 * reader differs: it gives -1 for a good file and 1 for a refused one. A code therefore has a
 * meaning only together with the extension and the block. The last tests cover the Base64 decoder
 * and the block's own size limits and inflation directly.
 */
#include <gtest/gtest.h>
#include "Scratch.h"

#include "LegacyFixtures.h"

using namespace legacyfx;

namespace
{
    // GoogleTest builds a new fixture for every test, so each one starts with its own folder and
    // removes it afterwards. The folder member is initialised before the constructor body creates
    // it on disk.
    class LegacyReaders : public ::testing::Test
    {
    protected:
        LegacyReaders() { folder.createDirectory(); }
        ~LegacyReaders() override { folder.deleteRecursively(); }

        int loadBytes (const juce::String& fileName, const Bytes& bytes, PatchFileData& out)
        {
            return load (writeFile (folder, fileName, bytes), out);
        }

        int loadText (const juce::String& fileName, const juce::String& text, PatchFileData& out)
        {
            return loadBytes (fileName, bytesOf (text), out);
        }

        // An empty block may have a null pointer, so it is answered before any pointer arithmetic.
        static Bytes blockBytes (const PatchFileData& d)
        {
            return d.size == 0 ? Bytes() : Bytes (d.data.get(), d.data.get() + d.size);
        }

        // The block a caller hands in before a read that must leave it untouched.
        static PatchFileData sentinel()
        {
            // Only the size and the first byte mark the block; the other two bytes are neither set
            // nor compared.
            PatchFileData d;
            d.allocate (3);
            d.data[0] = 0xAB;
            return d;
        }

        // Holds only while the block has neither been reallocated nor had its first byte
        // overwritten.
        static bool isSentinel (const PatchFileData& d) { return d.size == 3 && d.data[0] == 0xAB; }

        // A failed ASSERT leaves this helper but not the test that called it, so later checks
        // still run.
        static void expectProgram (const PatchFileData& block, int record, const juce::String& name, int program, bool clampedParams)
        {
            Version1Patch patch;
            ASSERT_TRUE (patch.readFromRecord (block, record));
            EXPECT_EQ (patch.getName(), name);
            for (int i = 0; i < Version1Patch::numParams; ++i)
            {
                // Parameters 7 and 11 lie outside 0..1, so they are the two that tell a clamping
                // reader from one that keeps raw values.
                const auto expected = clampedParams ? clamped (paramValue (program, i)) : paramValue (program, i);
                ASSERT_EQ (patch.params[i], expected) << "record " << record << " param " << i;
            }
        }

        juce::File folder { tvxtest::makeScratchFolder ("tvx-legacy") };
    };
}

TEST_F (LegacyReaders, DispatchGoesByExtensionOnly)
{
    // One valid program is used under all names, so only the file name can explain a different
    // result.
    const auto chunkProgram = fxpChunk ("Tvx2", chunkBytes (10));

    struct Case { const char* fileName; int expected; };
    for (const auto& c : { Case { "a.fxp", 3 }, Case { "A.FXP", 3 }, Case { "a.FxP", 3 },
                           Case { "a.txt", 0 }, Case { "afxp", 0 }, Case { "a.fxp.bak", 0 }, Case { "a.xml", 0 } })
    {
        auto out = sentinel();
        EXPECT_EQ (loadBytes (c.fileName, chunkProgram, out), c.expected) << c.fileName;
        // 0 is also the code for a first-version bank that was read. What separates the two is the
        // block, which an unknown extension leaves alone.
        if (c.expected == 0)
        {
            EXPECT_TRUE (isSentinel (out)) << c.fileName;
        }
    }

    PatchFileHandler handler;
    auto out = sentinel();
    EXPECT_EQ (handler.load ("", out), 0);
    EXPECT_EQ (handler.load ("relative/a.fxp", out), 0); // never resolved against the working folder
    EXPECT_EQ (handler.load ("\xff\xfe.fxp", out), 0);
    EXPECT_TRUE (isSentinel (out));

    // A missing file or a folder reads as empty: the header tests fail.
    EXPECT_EQ (handler.load (folder.getChildFile ("missing.fxp").getFullPathName().toStdString(), out), -1);
    folder.getChildFile ("dir.fxb").createDirectory();
    EXPECT_EQ (handler.load (folder.getChildFile ("dir.fxb").getFullPathName().toStdString(), out), -1);
    // The .pst reader reports a refusal as 1, where the others use -1.
    EXPECT_EQ (handler.load (folder.getChildFile ("missing.pst").getFullPathName().toStdString(), out), 1);
    EXPECT_TRUE (isSentinel (out));
}

TEST_F (LegacyReaders, FxpChunkProgramRunsToTheEndOfTheFile)
{
    // Both identifiers are accepted for a chunk program; for a chunk bank only the first is.
    for (auto* id : { "Tvx2", "T2FX" })
    {
        PatchFileData out;
        ASSERT_EQ (loadBytes ("c.fxp", fxpChunk (id, chunkBytes (1)), out), 3) << id;
        EXPECT_EQ (out.size, 2u);
        // The reader adds one zero byte after the chunk, so a chunk of one byte gives a block of
        // two.
        EXPECT_EQ (blockBytes (out), (Bytes { 3, 0 }));
    }

    // The chunk-size field is ignored: the chunk is whatever follows offset 60.
    auto lying = fxpChunk ("Tvx2", chunkBytes (300));
    // Offset 56 is the chunk size field, after 28 bytes of fields and the 28-byte name. It now
    // claims 0xffffffff bytes, and the result must still be the 300 that are there plus the added
    // zero.
    lying[56] = 0xff; lying[57] = 0xff; lying[58] = 0xff; lying[59] = 0xff;
    PatchFileData out;
    ASSERT_EQ (loadBytes ("c.fxp", lying, out), 3);
    auto expected = chunkBytes (300);
    expected.push_back (0);
    EXPECT_EQ (blockBytes (out), expected);

    struct Case { const char* what; Bytes file; };
    // The identifier and the kind must fit together: a chunk kind with the first-version
    // identifier is refused, and so is a parameter kind with a chunk identifier.
    const Case refused[] = {
        { "60 bytes: empty chunk", fxpChunk ("Tvx2", {}) },
        { "cut inside the header", firstBytes (fxpChunk ("Tvx2", chunkBytes (4)), 20) },
        { "wrong magic", fxpChunk ("Tvx2", chunkBytes (4), "CcnQ") },
        { "version-1 identifier with a chunk", fxpChunk ("TvxQ", chunkBytes (4)) },
        { "other plug-in", fxpChunk ("Abcd", chunkBytes (4)) },
        { "parameter kind with a chunk identifier", fxpChunk ("Tvx2", chunkBytes (4), "CcnK", "FxCk") },
        { "empty file", {} },
    };

    for (const auto& c : refused)
    {
        // A refusal must not cost the caller the block it already had, so each case starts with a
        // new marked block.
        auto untouched = sentinel();
        EXPECT_EQ (loadBytes ("c.fxp", c.file, untouched), -1) << c.what;
        EXPECT_TRUE (isSentinel (untouched)) << c.what;
    }
}

TEST_F (LegacyReaders, FxpVersionOneProgramIsClampedIntoRecordZero)
{
    PatchFileData out;
    ASSERT_EQ (loadBytes ("p.fxp", fxpProgram (0, "Bright Lead"), out), 1);
    // A single program still allocates the block for a whole set of records; only record 0 comes
    // from the file.
    ASSERT_EQ (out.size, Version1Patch::programBlockBytes);
    expectProgram (out, 0, "Bright Lead", 0, true);

    // The other records hold the default program.
    Version1Patch rest;
    // Record 36 lies behind the 36 programs of a bank, so the block has at least one more record
    // than a bank fills.
    ASSERT_TRUE (rest.readFromRecord (out, 36));
    EXPECT_EQ (rest.getName(), "Empty");
    EXPECT_EQ (rest.params[5], 0.0f);

    // A 28-character name keeps 27: the last byte terminates it.
    ASSERT_EQ (loadBytes ("p.fxp", fxpProgram (0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01"), out), 1);
    // The 28 characters fill the field completely. The final "1" gives way to the terminating
    // zero, so the name ends in "Z0".
    expectProgram (out, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0", 0, true);

    const auto whole = fxpProgram (0, "x");
    struct Case { const char* what; Bytes file; };
    // The programs with 119 and 121 parameters are consistent in themselves, so it is the count
    // that is not accepted. Cutting four bytes removes exactly the last float, while cutting at 40
    // bytes ends inside the name, which starts at offset 28.
    const Case refused[] = {
        { "119 parameters", fxpProgram (0, "x", 119) },
        { "121 parameters", fxpProgram (0, "x", 121) },
        { "cut inside the parameters", withoutLast (whole, 4) },
        { "cut inside the name", firstBytes (whole, 40) },
        { "chunk identifier with parameter kind", fxpProgram (0, "x", 120, "CcnK", "Tvx2") },
    };

    for (const auto& c : refused)
    {
        auto untouched = sentinel();
        EXPECT_EQ (loadBytes ("p.fxp", c.file, untouched), -1) << c.what;
        EXPECT_TRUE (isSentinel (untouched)) << c.what;
    }
}

TEST_F (LegacyReaders, FxbBanks)
{
    PatchFileData out;
    ASSERT_EQ (loadBytes ("b.fxb", fxbChunk ("Tvx2", chunkBytes (5)), out), 2);
    // A chunk bank gets the same added zero byte as a chunk program.
    auto expected = chunkBytes (5);
    expected.push_back (0);
    EXPECT_EQ (blockBytes (out), expected);

    // The block still holds the chunk from the read above; the bank has to replace it with a full
    // set of records.
    ASSERT_EQ (loadBytes ("b.fxb", fxbBank(), out), 0);
    for (int j = 0; j < 36; ++j)
        expectProgram (out, j, "Prog " + juce::String (j), j, true);

    {
        // Only Tvx2 carries a chunk bank; an empty chunk is no chunk.
        auto untouched = sentinel();
        EXPECT_EQ (loadBytes ("b.fxb", fxbChunk ("T2FX", chunkBytes (5)), untouched), -1);
        EXPECT_EQ (loadBytes ("b.fxb", fxbChunk ("Tvx2", {}), untouched), -1);
        // The header claims 35 programs although all 36 follow, so the count field alone causes
        // the refusal.
        EXPECT_EQ (loadBytes ("b.fxb", fxbBank (35), untouched), -1);
        // 150 bytes end inside the 156-byte bank header.
        EXPECT_EQ (loadBytes ("b.fxb", firstBytes (fxbBank(), 150), untouched), -1);
        EXPECT_TRUE (isSentinel (untouched));
    }

    // A bad program ends the read; the programs before it stay in the block.
    PatchFileData partial;
    // Unlike the refusals above, this -1 comes with a changed block. Programs 0 to 4 are already
    // stored when program 5 fails, so a caller cannot take -1 to mean that nothing was written.
    EXPECT_EQ (loadBytes ("b.fxb", fxbBank (36, 5), partial), -1);
    ASSERT_EQ (partial.size, Version1Patch::programBlockBytes);
    expectProgram (partial, 4, "Prog 4", 4, true);
    Version1Patch fifth;
    // The record of the failed program still holds the default written when the block was
    // allocated.
    ASSERT_TRUE (fifth.readFromRecord (partial, 5));
    EXPECT_EQ (fifth.getName(), "Empty");

    // Cut in the middle of the last program.
    const auto bank = fxbBank();
    // Only the code is checked here; the block is reused and still carries the result of the read
    // before.
    EXPECT_EQ (loadBytes ("b.fxb", withoutLast (bank, 100), partial), -1);
}

TEST_F (LegacyReaders, PstReadsEitherByteOrder)
{
    PatchFileData little, big;
    // -1 is the good result for this format, so only the block's content proves that the program
    // was read.
    ASSERT_EQ (loadBytes ("l.pst", pst (false, "Warm Pad"), little), -1);
    ASSERT_EQ (loadBytes ("b.pst", pst (true, "Warm Pad"), big), -1);
    expectProgram (little, 0, "Warm Pad", 0, true);
    // After reading, no trace of the byte order may be left: both files give the same block.
    EXPECT_EQ (blockBytes (little), blockBytes (big));

    PatchFileData reversed;
    // In this little-endian file the swapped identifier stands as T, v, x, Q in reading order,
    // while all other fields keep their lowest byte first. That form is accepted too.
    EXPECT_EQ (loadBytes ("r.pst", pst (false, "R", 508, true), reversed), -1);

    // A caller's program block keeps its other records.
    PatchFileData block;
    // A block that already has the program layout is kept and only record 0 is overwritten. The
    // marker in record 3 would be lost if the reader allocated a new one.
    ASSERT_TRUE (Version1Patch::allocateProgramBlock (block));
    Version1Patch marker;
    std::strcpy (marker.name, "Keep");
    marker.writeToRecord (block, 3);
    ASSERT_EQ (loadBytes ("l.pst", pst (false, "First"), block), -1);
    expectProgram (block, 0, "First", 0, true);
    Version1Patch kept;
    ASSERT_TRUE (kept.readFromRecord (block, 3));
    EXPECT_EQ (kept.getName(), "Keep");

    const auto whole = pst (false, "x");
    struct Case { const char* what; Bytes file; };
    // Offsets follow the six 4-byte header values: byte 16 begins the fifth value and byte 20 the
    // identifier. The size field is 507 in the first case although the body still has 508 bytes.
    const Case refused[] = {
        { "body size 507", pst (false, "x", 507) },
        { "cut in the name", withoutLast (whole, 1) },
        { "cut in the header", firstBytes (whole, 10) },
        { "wrong magic", [&] { auto b = whole; b[16] = 0; return b; }() },
        { "wrong identifier", [&] { auto b = whole; b[20] = 'X'; return b; }() },
        { "empty", {} },
    };

    for (const auto& c : refused)
    {
        auto untouched = sentinel();
        // 1 means refused here, the opposite of what a .fxp program returns for the same number.
        EXPECT_EQ (loadBytes ("x.pst", c.file, untouched), 1) << c.what;
        EXPECT_TRUE (isSentinel (untouched)) << c.what;
    }
}

TEST_F (LegacyReaders, AuPresetChunkAndBank)
{
    const auto chunk = chunkBytes (100);

    // Either type goes with either subtype, so all four pairs are tried.
    for (auto* subtype : { "tvx2", "t2fx" })
        for (auto* type : { "aumu", "aufx" })
        {
            PatchFileData out;
            ASSERT_EQ (loadText ("a.aupreset", auStandard (subtype, chunk, "VST ", type), out), 3) << subtype << type;
            // The chunk comes back exactly as stored; no zero byte is added as it is for .fxp and
            // .fxb.
            EXPECT_EQ (blockBytes (out), chunk);
        }

    // The first version's bank: names and big-endian floats, not clamped.
    PatchFileData bank;
    ASSERT_EQ (loadText ("a.aupreset", auStandard ("tvxq", auBank()), bank), 0);
    // The last argument is false because this reader keeps raw values: parameter 7 must still be
    // 1.5 and parameter 11 still -0.25.
    for (int k = 0; k < 36; ++k)
        expectProgram (bank, k, "AU " + juce::String (k), k, false);

    // Bytes beyond the 36 records are ignored; fewer are not a bank.
    EXPECT_EQ (loadText ("a.aupreset", auStandard ("tvxq", auBank() + chunkBytes (10)), bank), 0);
    auto untouched = sentinel();
    // 35 records are 19040 bytes, short of the 19584 that 36 records need.
    EXPECT_EQ (loadText ("a.aupreset", auStandard ("tvxq", auBank (35)), untouched), -1);
    // A bank without a data key is refused, whereas a chunk preset without one counts as read and
    // gives an empty block.
    EXPECT_EQ (loadText ("a.aupreset", auPreset ({ "manufacturer", integerOf ("VST "), "subtype", integerOf ("tvxq"),
                                                   "type", integerOf ("aumu") }), untouched), -1);
    EXPECT_TRUE (isSentinel (untouched));

    // No data key, or one after the three counted keys: an empty chunk.
    for (const auto& keys : { juce::StringArray { "manufacturer", integerOf ("VST "), "subtype", integerOf ("tvx2"),
                                                  "type", integerOf ("aumu") },
                              juce::StringArray { "manufacturer", integerOf ("VST "), "subtype", integerOf ("tvx2"),
                                                  "type", integerOf ("aumu"), "data", dataOf (chunk) } })
    {
        PatchFileData out;
        EXPECT_EQ (loadText ("a.aupreset", auPreset (keys), out), 3);
        // A result of 3 does not promise a chunk, so callers have to look at the size as well.
        EXPECT_EQ (out.size, 0u);
    }

    // Without the DOCTYPE line, and with upper-case extension, the same.
    PatchFileData plain;
    EXPECT_EQ (loadText ("A.AUPRESET", auPreset ({ "data", dataOf (chunk), "manufacturer", integerOf ("VST "),
                                                   "subtype", integerOf ("tvx2"), "type", integerOf ("aumu") }, false), plain), 3);
    EXPECT_EQ (blockBytes (plain), chunk);
}

TEST_F (LegacyReaders, AuPresetRejections)
{
    const auto chunk = chunkBytes (20);
    // The fourth character of the manufacturer code is a blank and belongs to the number; the
    // first case below replaces it.
    const auto vst = integerOf ("VST ");

    struct Case { const char* what; juce::String text; };
    // Many cases change one detail of a preset that the test above accepts, which ties the refusal
    // to that detail.
    const Case rejected[] = {
        { "manufacturer without its blank", auStandard ("tvx2", chunk, "VSTx") },
        { "type neither aumu nor aufx", auStandard ("tvx2", chunk, "VST ", "aufc") },
        { "unknown subtype", auStandard ("abcd", chunk) },
        { "manufacturer as text", auPreset ({ "manufacturer", "<string>VST </string>", "subtype", integerOf ("tvx2"), "type", integerOf ("aumu") }) },
        { "data that is not a data element", auPreset ({ "data", "<string>AAAA</string>", "manufacturer", vst, "subtype", integerOf ("tvx2"), "type", integerOf ("aumu") }) },
        { "only two counted keys", auPreset ({ "manufacturer", vst, "subtype", integerOf ("tvx2") }) },
        { "a key with no value", auPreset ({ "manufacturer", vst, "subtype", integerOf ("tvx2"), "type", "" }) },
        { "tags in other case", auStandard ("tvx2", chunk).replace ("<key>", "<Key>").replace ("</key>", "</Key>") },
        { "not a plist", "<xml><dict><key>type</key><integer>1</integer></dict></xml>" },
        { "no dict", "<plist version=\"1.0\"><array/></plist>" },
        { "garbage", "\x01\x02 not xml at all <<<" },
        { "an element name that is no XML name", auStandard ("tvx2", chunk).replace ("<dict>", "<dict><1x/>") },
        // The framework's reader would never return from this one.
        { "a processing instruction before text", auStandard ("tvx2", chunk).replace ("<data>", "<data><?pi?>x") },
        { "the same after a broken tag", auStandard ("tvx2", chunk).replace ("<data>", "<data>A<b\nc d<?pi?>x") },
        { "an attribute name that is no XML name", auStandard ("tvx2", chunk).replace ("<dict>", "<dict -a='1'>") },
        { "truncated", auStandard ("tvx2", chunk).dropLastCharacters (40) },
        { "empty", "" },
    };

    for (const auto& c : rejected)
    {
        // Refused text must leave the block alone, even where the data element comes before the
        // fault.
        auto untouched = sentinel();
        EXPECT_EQ (loadText ("x.aupreset", c.text, untouched), -1) << c.what;
        EXPECT_TRUE (isSentinel (untouched)) << c.what;
    }
}

TEST (LegacyBase64, DecodesTheAudioUnitForm)
{
    struct Case { const char* text; const char* expected; };
    // Each character carries 6 bits and only whole bytes are kept: "TWE" has 18 bits and gives two
    // bytes, "TQ" has 12 and gives one, a lone "T" gives none. Padding is therefore optional. The
    // last two cases cover "+" and "/", the alphabet's values 62 and 63.
    for (const auto& c : { Case { "TWFu", "Man" }, Case { "TWE=", "Ma" }, Case { "TWE", "Ma" }, Case { "TQ==", "M" },
                           Case { "TQ", "M" }, Case { "T", "" }, Case { "", "" },
                           Case { " TW\n\tFu  TWFu", "ManMan" },     // white space anywhere is skipped
                           Case { "TWFu!TWFu", "Man" },               // anything outside the alphabet ends it
                           Case { "TWFu=TWFu", "Man" },
                           Case { "SGk+", "Hi>" }, Case { "Lz8/", "/??" } })
    {
        const auto decoded = PatchFileHandler::decodeBase64 (c.text);
        EXPECT_EQ (decoded.toString(), juce::String (c.expected)) << c.text;
    }
}

TEST_F (LegacyReaders, TfxReturnsTheStateRecord)
{
    // The two payloads differ in length, so returning the wrong record cannot pass.
    const auto state = chunkBytes (40);
    const auto other = chunkBytes (12);

    struct Case { const char* what; Bytes file; };
    // The scan walks from record to record by their sizes. A record with another subtype is passed
    // over, and once a state has been found, later faults no longer change the result.
    const Case found[] = {
        { "Tvx2 state", tfxRecord ("Tvx2", "All ", state) },
        { "T2FX state", tfxRecord ("T2FX", "All ", state) },
        { "Tv2x state", tfxRecord ("Tv2x", "All ", state) },
        // A later record of another subtype does not replace the state.
        { "state then other subtype", tfxRecord ("Tvx2", "All ", state) + tfxRecord ("Tvx2", "Bank", other) },
        { "other subtype then state", tfxRecord ("Tvx2", "Bank", other) + tfxRecord ("Tvx2", "All ", state) },
        // What follows a found state cannot take it away.
        { "state then a truncated record", tfxRecord ("Tvx2", "All ", state) + withoutLast (tfxRecord ("Tvx2", "All ", other), 3) },
        { "state then a wrong magic", tfxRecord ("Tvx2", "All ", state) + tfxRecord ("Tvx2", "All ", other, "GMeX") },
    };

    for (const auto& c : found)
    {
        PatchFileData out;
        ASSERT_EQ (loadBytes ("s.tfx", c.file, out), 3) << c.what;
        auto padded = state;
        // The block is as long as the whole record, 56 + 40 = 96 bytes, with the payload at the
        // front and zeros in the last 56.
        padded.resize (state.size() + 56, 0);
        EXPECT_EQ (blockBytes (out), padded) << c.what;
    }

    // A bad record ends the scan because its size can no longer lead to the next one with
    // certainty; the valid state behind it is not reached. 55 is one byte less than the header
    // itself needs.
    const Case none[] = {
        { "other subtype only", tfxRecord ("Tvx2", "Bank", other) },
        { "unknown identifier ends the scan", tfxRecord ("Abcd", "All ", other) + tfxRecord ("Tvx2", "All ", state) },
        { "record size 55", tfxRecord ("Tvx2", "All ", state, "GMed", 55) },
        { "record size 20001", tfxRecord ("Tvx2", "All ", state, "GMed", 20001) },
        { "record size beyond the file", tfxRecord ("Tvx2", "All ", state, "GMed", 20000) },
        { "wrong magic first", tfxRecord ("Tvx2", "All ", other, "XMed") + tfxRecord ("Tvx2", "All ", state) },
        { "short header", Bytes (30, 0) },
        { "empty", {} },
    };

    for (const auto& c : none)
    {
        auto out = sentinel();
        EXPECT_EQ (loadBytes ("s.tfx", c.file, out), -1) << c.what;
        // This reader empties the caller's block when it finds nothing, unlike the other formats,
        // whose refusals leave it untouched.
        EXPECT_EQ (out.size, 0u) << c.what;
        EXPECT_EQ (out.data.get(), nullptr) << c.what;
    }
}

TEST (LegacyBlock, AllocationAndInflationAreBounded)
{
    PatchFileData d;
    EXPECT_TRUE (d.allocate (10));
    EXPECT_EQ (d.size, 10u);
    EXPECT_FALSE (d.allocate (PatchFileData::maxBlockBytes + 1));
    // A refused allocation also drops the block that was there, so the size must not keep its old
    // 10.
    EXPECT_EQ (d.size, 0u);
    d.release();
    // Releasing twice must do no harm, since an empty block can be released again.
    d.release();
    EXPECT_TRUE (d.isEmpty());

    const juce::String text ("<tarnovex version=\"1.2.389M\"><patch name=\"x\"/></tarnovex>");
    const auto packed = zlib (text.toRawUTF8(), (size_t) text.getNumBytesAsUTF8());
    ASSERT_TRUE (d.allocate ((std::uint32_t) packed.size()));
    std::memcpy (d.data.get(), packed.data(), packed.size());
    // The block holds only packed bytes and the text must come back complete, which also covers
    // the step that finds its end.
    EXPECT_EQ (d.decompressToString(), text.toStdString());

    // A stream that inflates beyond the limit gives nothing, not a cut-off text.
    const std::string zeros (100000, '\0');
    const auto bomb = zlib (zeros.data(), zeros.size());
    ASSERT_TRUE (d.allocate ((std::uint32_t) bomb.size()));
    std::memcpy (d.data.get(), bomb.data(), bomb.size());
    // The limit used when none is passed has to leave room for 100000 bytes, so the empty result
    // below comes from the limit of 50000.
    EXPECT_EQ (d.decompressToString().size(), zeros.size());
    EXPECT_TRUE (d.decompressToString (50000).empty());

    // Garbage and an empty block inflate to nothing.
    ASSERT_TRUE (d.allocate (64));
    for (std::uint32_t i = 0; i < d.size; ++i)
        d.data[i] = (std::uint8_t) (i * 37);
    EXPECT_TRUE (d.decompressToString().empty());
    // After the release there is no data at all, and inflating has to notice that before reading.
    d.release();
    EXPECT_TRUE (d.decompressToString().empty());
}
