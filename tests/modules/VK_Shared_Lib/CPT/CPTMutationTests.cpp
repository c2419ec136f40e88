#include <gtest/gtest.h>

#include "CPTTestSupport.h"

// Runs the reader over many damaged copies of a small archive: random bytes, random
// 32-bit words (often huge) written over lengths, counts and offsets, and cuts at
// random lengths. The reader must refuse or read each one without crashing, hanging
// or reserving memory the file cannot back. The same driver runs under libFuzzer in
// the fuzzing build (tools/cptwriter, when built with clang).
TEST (CPTMutation, DamagedArchivesNeverCrashTheReader)
{
    varnek::vkl::CPTWriter writer;
    writer.setInformation ("fuzz");
    ASSERT_TRUE (writer.addFile ("3D/knobs/a.png", cpttest::countingBytes (5000)).wasOk());
    ASSERT_TRUE (writer.addFile ("3D/b.txt", cpttest::bytesOf ("one\ntwo\n")).wasOk());
    ASSERT_TRUE (writer.addFile ("c", {}).wasOk());
    juce::MemoryBlock good;
    ASSERT_TRUE (writer.build (good).wasOk());

    const auto folder = cpttest::makeScratchFolder ("mutation");
    const auto file = folder.getChildFile ("data.cpt5");
    const auto indexEnd = (int) cpttest::firstRecordOffset (4) + 200;
    juce::Random random (20261213);

    for (int round = 0; round < 1500; ++round)
    {
        auto bytes = good;
        const int edits = 1 + random.nextInt (4);

        for (int e = 0; e < edits; ++e)
        {
            // Most edits land in the header and index, where the numbers are.
            const auto limit = random.nextInt (4) == 0 ? (int) bytes.getSize() : juce::jmin ((int) bytes.getSize(), indexEnd);
            if (limit < 4100)
                break;

            const auto at = (size_t) (4096 + random.nextInt (limit - 4096 - 4));
            switch (random.nextInt (4))
            {
                case 0:  bytes[at] = (char) random.nextInt (256); break;
                case 1:  cpttest::putUInt32LE (bytes, at, (std::uint32_t) random.nextInt()); break;
                case 2:  cpttest::putUInt32LE (bytes, at, 0xffffffffu - (std::uint32_t) random.nextInt (64)); break;
                default: bytes.setSize ((size_t) (4096 + random.nextInt ((int) bytes.getSize() - 4096))); break;
            }
        }

        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        cpttest::exerciseArchive (file.getFullPathName(), round % 10 == 0);
    }

    varnek::vkl::CPTFile::getExtractionRoot().deleteRecursively();
    folder.deleteRecursively();
}
