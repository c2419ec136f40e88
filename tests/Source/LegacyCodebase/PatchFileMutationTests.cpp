#include <gtest/gtest.h>

#include "LegacyFixtures.h"

using namespace legacyfx;

// Every reader over many damaged copies of its own well-formed files: random bytes,
// random and near-maximal 32-bit words over sizes and counts, and cuts. Each must give
// one of its result codes with a block no larger than the cap, without crashing,
// hanging or tripping an assertion. The libFuzzer build runs the same readers over
// arbitrary inputs.
TEST (LegacyMutation, DamagedPresetFilesGiveResultCodes)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tvx-legacy-mut", "", false);
    ASSERT_TRUE (folder.createDirectory());

    struct Seed { const char* extension; Bytes bytes; };
    const Seed seeds[] = {
        { ".fxp", fxpChunk ("Tvx2", chunkBytes (64)) },
        { ".fxp", fxpProgram (0, "Seed") },
        { ".fxb", fxbChunk ("Tvx2", chunkBytes (64)) },
        { ".fxb", fxbBank() },
        { ".pst", pst (false, "Seed") },
        { ".pst", pst (true, "Seed") },
        { ".tfx", tfxRecord ("Tvx2", "Bank", chunkBytes (20)) + tfxRecord ("Tvx2", "All ", chunkBytes (64)) },
        { ".aupreset", bytesOf (auStandard ("tvx2", chunkBytes (64))) },
        { ".aupreset", bytesOf (auStandard ("tvxq", auBank())) },
    };

    juce::Random random (20261213);
    PatchFileHandler handler;

    for (const auto& seed : seeds)
    {
        const auto file = folder.getChildFile (juce::String ("m") + seed.extension);

        for (int round = 0; round < 300; ++round)
        {
            auto bytes = seed.bytes;
            const int edits = 1 + random.nextInt (4);

            for (int e = 0; e < edits && bytes.size() > 8; ++e)
            {
                // Half the edits land in the first 200 bytes, where the numbers are.
                const auto span = random.nextBool() ? std::min<size_t> (bytes.size(), 200) : bytes.size();
                const auto at = (size_t) random.nextInt ((int) span - 4);

                switch (random.nextInt (5))
                {
                    case 0: bytes[at] = (std::uint8_t) random.nextInt (256); break;
                    case 1: for (int k = 0; k < 4; ++k) bytes[at + (size_t) k] = (std::uint8_t) random.nextInt (256); break;
                    case 2: for (int k = 0; k < 4; ++k) bytes[at + (size_t) k] = (std::uint8_t) (k == 3 ? random.nextInt (256) : 0xff); break;
                    case 3: bytes.resize (at); break;
                    default: bytes.insert (bytes.begin() + (std::ptrdiff_t) at, (std::uint8_t) random.nextInt (256)); break;
                }
            }

            writeFile (folder, file.getFileName(), bytes);

            PatchFileData out;
            const auto result = handler.load (file.getFullPathName().toStdString(), out);
            EXPECT_TRUE (result == -1 || result == 0 || result == 1 || result == 2 || result == 3) << result;
            EXPECT_LE (out.size, PatchFileData::maxBlockBytes);

            if (result == 3)
                (void) out.decompressToString (1 << 20);
        }
    }

    folder.deleteRecursively();
}
