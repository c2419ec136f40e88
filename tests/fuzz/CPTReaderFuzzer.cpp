// libFuzzer entry point for the archive reader: every input is written to a file
// and read as an archive, through every query, stream operation and extraction.
// Built beside the other fuzz targets when the compiler is clang (tvx_cpt_fuzzer).

#include "CPTTestSupport.h"

#include <cstdlib>

namespace
{
    juce::File scratch;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    scratch = juce::File::createTempFile ("tvx-cpt-fuzz");
    scratch.createDirectory();
    ::setenv ("TARNOVEX_DATA_ROOT", scratch.getFullPathName().toRawUTF8(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto file = scratch.getChildFile ("input.cpt5");
    {
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        if (size > 0)
            out.write (data, size);
    }

    cpttest::exerciseArchive (file.getFullPathName(), true);

    const auto root = varnek::vkl::CPTFile::getExtractionRoot();
    const auto escaped = root.getParentDirectory().getParentDirectory().getChildFile ("x.varnek");
    if (escaped.exists())
        std::abort(); // an entry name reached outside the extraction folder

    root.deleteRecursively();
    return 0;
}
