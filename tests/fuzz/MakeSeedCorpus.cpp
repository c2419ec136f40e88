// Writes the small seed corpus of the fuzz targets: one folder per target, each
// holding well-formed inputs made by the product's own writers, so the fuzzers
// start from the shapes the readers are meant for.
//   tvx_fuzz_seeds OUTPUT_FOLDER

#include "PluginProcessor.h"
#include "VK_Shared_Lib/CPT/CPTWriter.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <iostream>

namespace
{
    bool writeBytes (const juce::File& file, const void* data, size_t size)
    {
        return file.getParentDirectory().createDirectory() && file.replaceWithData (data, size);
    }

    // A tree that uses every kind of value the binary form stores.
    juce::ValueTree mixedTree()
    {
        juce::ValueTree root ("MD_LIB");
        for (int i = 0; i < 3; ++i)
        {
            juce::ValueTree entry ("Patch");
            entry.setProperty ("name", "Patch " + juce::String (i), nullptr);
            entry.setProperty ("fav", i % 2, nullptr);
            entry.setProperty ("level", 0.25 * i, nullptr);
            entry.setProperty ("big", (juce::int64) 1 << 40, nullptr);
            entry.setProperty ("flag", i == 1, nullptr);
            const char bytes[] = { 1, 2, 3, 0, (char) 0xff };
            entry.setProperty ("blob", juce::var (juce::MemoryBlock (bytes, sizeof (bytes))), nullptr);
            juce::Array<juce::var> list { 1, "two", 3.0 };
            entry.setProperty ("list", list, nullptr);
            entry.appendChild (juce::ValueTree ("Tag").setProperty ("id", "pad", nullptr), nullptr);
            root.appendChild (entry, nullptr);
        }
        return root;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "Usage: tvx_fuzz_seeds OUTPUT_FOLDER\n";
        return 2;
    }

    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto scratch = juce::File::createTempFile ("tvx-fuzz-seeds");
    scratch.createDirectory();
    ::setenv ("TARNOVEX_DATA_ROOT", scratch.getFullPathName().toRawUTF8(), 1);

    bool ok = true;
    {
        const juce::ScopedJuceInitialiser_GUI juceInit;
        Tarnovex3AudioProcessor processor;

        // Compressed tree files.
        ok &= varnek::saveGzippedValueTree (*Tarnovex3AudioProcessor::createDefaultUserSettings(),
                                            out.getChildFile ("tree/user.varnek"));
        ok &= varnek::saveGzippedValueTree (mixedTree(), out.getChildFile ("tree/library.varnek"));
        ok &= varnek::saveGzippedValueTree (processor.getTreeState().copyState(), out.getChildFile ("tree/parameters.varnek"));

        // Patch files: the empty patch and one carrying the parameter state.
        auto patch = varnek::lyx::createEmptyPatchTree();
        const auto emptyText = varnek::lyx::createPatchXmlText (patch);
        ok &= writeBytes (out.getChildFile ("patch/empty.xml"), emptyText.toRawUTF8(), emptyText.getNumBytesAsUTF8());
        patch.getChildWithName ("metadata").setProperty ("name", "Seed", nullptr);
        patch.removeChild (patch.getChildWithName ("parameter_data"), nullptr);
        patch.appendChild (processor.getTreeState().copyState(), nullptr);
        const auto fullText = varnek::lyx::createPatchXmlText (patch);
        ok &= writeBytes (out.getChildFile ("patch/parameters.xml"), fullText.toRawUTF8(), fullText.getNumBytesAsUTF8());

        // The host state chunk as the processor reports it.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ok &= writeBytes (out.getChildFile ("state/default.chunk"), state.getData(), state.getSize());

        // A small archive: a folder, two files, one empty.
        varnek::vkl::CPTWriter writer;
        writer.setInformation ("seed");
        static const char png[] = "\x89PNG\r\n\x1a\n-not-really-an-image-";
        ok &= writer.addFile ("3D/knobs/a.png", juce::MemoryBlock (png, sizeof (png) - 1)).wasOk();
        ok &= writer.addFile ("empty.bin", juce::MemoryBlock()).wasOk();
        juce::MemoryBlock archive;
        ok &= writer.build (archive).wasOk();
        ok &= writeBytes (out.getChildFile ("cpt/small.cpt5"), archive.getData(), archive.getSize());

        juce::DeletedAtShutdown::deleteAll();
    }

    scratch.deleteRecursively();
    if (! ok)
    {
        std::cerr << "Could not write the seed corpus to " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "Seed corpus in " << out.getFullPathName() << "\n";
    return 0;
}
