#include "PluginHost.h"

#include <gtest/gtest.h>

// Probes for the sanitizer build's leak check (tests/hosting/leak-check.sh), not
// tests of their own: each loads the built LV2 through JUCE's host, so the lilv
// library reads every installed bundle and leaves the leaks that the suppression
// file lists; the second also loses a block of ours. The check runs them one at a
// time and wants the first to pass and the second to fail, naming our function.
namespace tvxtest
{
    // Kept out of line so the report's stack names it.
    __attribute__ ((noinline)) char* allocateAndForget()
    {
        auto* block = new char[4096];
        block[0] = 1;
        return block;
    }
}

namespace
{
    char* volatile lastBlock = nullptr;

    void loadAndPlayOurLv2()
    {
        auto loaded = tvxhost::loadPlugin (tvxhost::Format::lv2, TVX_DEFAULT_LV2, 48000.0, 256);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        loaded.instance->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        loaded.instance->processBlock (buffer, midi);
        loaded.instance->releaseResources();
    }
}

TEST (LeakProbe, DISABLED_LoadsOurLv2)
{
    loadAndPlayOurLv2();
}

TEST (LeakProbe, DISABLED_LoadsOurLv2AndLosesABlockOfOurs)
{
    loadAndPlayOurLv2();
    lastBlock = tvxtest::allocateAndForget();
    lastBlock = nullptr; // the only pointer to it is gone
}
