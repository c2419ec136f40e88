// libFuzzer target: a compressed tree file (settings, library, collections,
// tables) with arbitrary bytes. The reader must answer with an invalid tree, never
// crash; a tree it accepts must survive being written and read again.

#include "FuzzSupport.h"

#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tvxfuzz::scratchFolder();
    tvxfuzz::abortOnJuceAssertions();
    tvxfuzz::removeScratchAtExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto file = tvxfuzz::writeInput (data, size, "input.varnek");
    const auto tree = varnek::loadGzippedValueTree (file);
    if (! tree.isValid())
        return 0;

    const auto copy = tvxfuzz::scratchFolder().getChildFile ("copy.varnek");
    if (! varnek::saveGzippedValueTree (tree, copy))
        std::abort(); // a tree we read could not be written back
    if (! varnek::loadGzippedValueTree (copy).isValid())
        std::abort(); // what we wrote we cannot read
    return 0;
}
