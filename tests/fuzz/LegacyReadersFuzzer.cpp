// libFuzzer entry point for the readers of older preset files and the collection
// import: the first byte picks the format, the rest is the file. A collection input
// is tried both as the file itself and compressed, so the fuzzer reaches the tree
// reader behind the zlib layer. Built beside the other fuzz targets when the
// compiler is clang (tvx_legacy_fuzzer).

#include "LegacyFixtures.h"

#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "VK_Shared_Lib/Library/Collections.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <cstdlib>

namespace
{
    // Set once in LLVMFuzzerInitialize and shared by every run. user lies inside scratch and is
    // emptied after each collection input, while scratch keeps its files between runs.
    juce::File scratch, user;
    // Indexed by selectors 0 to 4, so the order must match the numbers writeSeeds passes. Selector
    // 5 is the collection and has no entry here.
    const char* const extensions[] = { ".fxp", ".fxb", ".aupreset", ".pst", ".tfx" };

    // Puts the selector in front of the bytes, the layout LLVMFuzzerTestOneInput takes apart
    // again.
    void writeSeed (const juce::File& folder, int selector, const legacyfx::Bytes& bytes, const juce::String& name)
    {
        legacyfx::Bytes seed { (std::uint8_t) selector };
        seed.insert (seed.end(), bytes.begin(), bytes.end());
        legacyfx::writeFile (folder, name, seed);
    }

    void writeSeeds (const juce::File& folder)
    {
        using namespace legacyfx;
        folder.createDirectory();
        writeSeed (folder, 0, fxpChunk ("Tvx2", chunkBytes (64)), "fxp-chunk");
        writeSeed (folder, 0, fxpProgram (0, "Seed"), "fxp-program");
        writeSeed (folder, 1, fxbChunk ("Tvx2", chunkBytes (64)), "fxb-chunk");
        writeSeed (folder, 1, fxbBank(), "fxb-bank");
        writeSeed (folder, 2, bytesOf (auStandard ("tvx2", chunkBytes (64))), "au-chunk");
        writeSeed (folder, 2, bytesOf (auStandard ("tvxq", auBank())), "au-bank");
        writeSeed (folder, 3, pst (true, "Seed"), "pst");
        writeSeed (folder, 4, tfxRecord ("Tvx2", "Bank", chunkBytes (20)) + tfxRecord ("Tvx2", "All ", chunkBytes (64)), "tfx");

        auto patch = varnek::lyx::createEmptyPatchTree();
        // A ValueTree is a handle to shared data, so setting a property on the returned child
        // changes patch itself.
        patch.getChildWithName ("metadata").setProperty ("name", "Seed", nullptr);
        patch.getChildWithName ("metadata").setProperty ("collection", "Fuzz", nullptr);
        juce::ValueTree collection (varnek::lyx::Collections::rootType);
        collection.setProperty ("name", "Fuzz", nullptr);
        collection.setProperty ("instrument", "Tarnovex3", nullptr);
        collection.appendChild (patch, nullptr);

        juce::MemoryOutputStream raw;
        collection.writeToStream (raw);
        const auto* p = static_cast<const std::uint8_t*> (raw.getData());
        // Stored uncompressed, since the target makes the zlib form of a collection input itself.
        writeSeed (folder, 5, Bytes (p, p + raw.getDataSize()), "collection-tree");
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // createTempFile only picks an unused name; the folder exists after createDirectory.
    scratch = juce::File::createTempFile ("tvx-legacy-fuzz");
    scratch.createDirectory();
    user = scratch.getChildFile ("User");
    user.createDirectory();
    ::setenv ("TARNOVEX_DATA_ROOT", scratch.getFullPathName().toRawUTF8(), 1);

    if (const auto* seeds = std::getenv ("TVX_FUZZ_SEEDS"))
        writeSeeds (juce::File::getCurrentWorkingDirectory().getChildFile (seeds));

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    // The selector is read from data[0], so an empty input has to stop here. A single byte is
    // enough and gives an empty body.
    if (size == 0)
        return 0;

    // Every byte value maps to a format: 4 gives ".tfx", 5 the collection, 6 wraps round to
    // ".fxp".
    const auto selector = data[0] % 6;
    const legacyfx::Bytes body (data + 1, data + size);

    if (selector < 5)
    {
        const auto file = legacyfx::writeFile (scratch, juce::String ("input") + extensions[selector], body);
        PatchFileData out;
        const auto result = legacyfx::load (file, out);

        if (result < -1 || result > 3 || out.size > PatchFileData::maxBlockBytes)
            std::abort();

        // The text is dropped; the call is made to run the decompression on the loaded bytes, with
        // 1,048,576 as its argument.
        if (result == 3 || result == 2)
            (void) out.decompressToString (1 << 20);

        // The input file stays in scratch, which is why the folder check further down accepts
        // names starting with "input".
        return 0;
    }

    (void) varnek::lyx::Collections::readBinaryTree (body.data(), body.size());

    const auto collectionFile = scratch.getChildFile ("input.cpt2");
    // Both forms go through the same file and the same user folder, so the second import meets
    // whatever the first one left.
    for (const auto& bytes : { body, legacyfx::zlib (body.data(), body.size()) })
    {
        legacyfx::writeFile (scratch, collectionFile.getFileName(), bytes);
        varnek::lyx::Collections::ImportCounters counters;
        varnek::lyx::Collections::importCollection (juce::ValueTree ("MD_LIB"), user, nullptr, collectionFile, counters);
    }

    // Whatever the names inside, files land only directly in the user folder.
    for (const auto& f : scratch.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        // A folder inside user, or a file elsewhere in scratch under another name, fails this and
        // aborts.
        const bool expected = f == user || f == collectionFile || f.getFileName().startsWith ("input")
                              || (f.getParentDirectory() == user && f.existsAsFile());
        if (! expected)
            std::abort();
    }

    // Must come after the check, which needs the imported files in place; the next collection
    // input then starts with an empty folder.
    user.deleteRecursively();
    user.createDirectory();
    return 0;
}
