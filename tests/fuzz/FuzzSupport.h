#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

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

    // A JUCE assertion only prints a line to std::cerr in these builds, so libFuzzer
    // would go on and the input behind it would be lost. This watches what reaches
    // std::cerr and aborts on an assertion's line, which makes libFuzzer keep the
    // input as a crash and print the stack that led there.
    class AbortOnJuceAssertion final : public std::streambuf
    {
    public:
        explicit AbortOnJuceAssertion (std::streambuf* target) : out (target) {}

    private:
        int_type overflow (int_type c) override
        {
            if (traits_type::eq_int_type (c, traits_type::eof()))
                return out->pubsync() == 0 ? traits_type::not_eof (c) : traits_type::eof();

            const auto ch = traits_type::to_char_type (c);
            if (ch == '\n')
            {
                const bool assertion = line.rfind ("JUCE Assertion failure", 0) == 0;
                line.clear();
                if (assertion)
                {
                    out->pubsync();
                    std::abort();
                }
            }
            else if (line.size() < 256)
            {
                line += ch;
            }

            return out->sputc (ch);
        }

        int sync() override { return out->pubsync(); }

        std::streambuf* out;
        std::string line;
    };

    inline void abortOnJuceAssertions()
    {
        static AbortOnJuceAssertion watcher (std::cerr.rdbuf());
        std::cerr.rdbuf (&watcher);
    }

    // libFuzzer ends with exit(); this runs before the statics' destructors, so
    // JUCE's leak detector sees everything the target made already gone.
    inline void removeScratchAtExit()
    {
        std::atexit ([] { scratchFolder().deleteRecursively(); });
    }
}
