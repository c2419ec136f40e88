#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

// libFuzzer's entry points, declared once for every target.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

// What every fuzz target of the product's readers shares: a scratch data root of
// its own (no input can reach a real user's files) and the bytes of one input
// written to a file, for the readers that take a file.
namespace tvxfuzz
{
    inline const juce::File& scratchFolder()
    {
        static const juce::File folder = []
        {
            auto f = juce::File::createTempFile ("tvx-fuzz");
            f.createDirectory();
            ::setenv ("TARNOVEX_DATA_ROOT", f.getFullPathName().toRawUTF8(), 1);
            return f;
        }();
        return folder;
    }

    inline juce::File writeInput (const std::uint8_t* data, size_t size, const char* fileName)
    {
        const auto file = scratchFolder().getChildFile (fileName);
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        if (size > 0)
            out.write (data, size);
        return file;
    }

    // libFuzzer ends with exit(); this runs before the statics' destructors, so
    // JUCE's leak detector sees everything the target made already gone.
    inline void removeScratchAtExit()
    {
        std::atexit ([] { scratchFolder().deleteRecursively(); });
    }
}
