// libFuzzer target: a patch file with arbitrary bytes, through the same reader
// that the patch manager and the browser use. Unreadable files give an invalid
// tree; a patch it accepts must come back from our own writer's text.

#include "FuzzSupport.h"

#include "VK_Shared_Lib/Library/PatchFile.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tvxfuzz::scratchFolder();
    tvxfuzz::abortOnJuceAssertions();
    tvxfuzz::removeScratchAtExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto file = tvxfuzz::writeInput (data, size, "input.xml");
    const auto patch = varnek::lyx::readPatchFile (file);
    if (! patch.isValid())
        return 0;

    if (varnek::lyx::parseXmlText (varnek::lyx::createPatchXmlText (patch)) == nullptr)
        std::abort(); // our writer produced text our reader refuses
    return 0;
}
