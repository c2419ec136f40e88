#include "HostedFormats.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/stat.h>

// A musician's machine keeps other plug-ins beside ours, some of them broken. Loading
// our bundle by its path must read none of them; loading ours by its URI reads the
// user's LV2 folder and must step over the broken bundles there.
namespace
{
    // A home folder laid out like a musician's, made current for the test's lifetime.
    class MusicianHome
    {
    public:
        MusicianHome()
        {
            if (const char* old = std::getenv ("HOME"))
                previous = old;
            home.createDirectory();

            const auto lv2 = home.getChildFile (".lv2");
            // A manifest that is no Turtle at all, and one that names a file that is gone.
            lv2.getChildFile ("Garbled.lv2").createDirectory();
            lv2.getChildFile ("Garbled.lv2/manifest.ttl").replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<urn:x> a lv2:Plugin ; lv2:binary <");
            lv2.getChildFile ("Dangling.lv2").createDirectory();
            home.getChildFile ("gone.ttl").createSymbolicLink (lv2.getChildFile ("Dangling.lv2/manifest.ttl"), true);
            lv2.getChildFile ("NotABundle.lv2").replaceWithText ("a file where a folder should be");

            // A VST3 whose module is not a shared library.
            const auto vst3 = home.getChildFile (".vst3/Broken.vst3/Contents/x86_64-linux");
            vst3.createDirectory();
            vst3.getChildFile ("Broken.so").replaceWithText ("not an ELF file");

            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }

        ~MusicianHome()
        {
            ::setenv ("HOME", previous.c_str(), 1);
            home.deleteRecursively();
        }

        // A bundle or module that blocks whoever opens it, until the test ends: a
        // pipe with no writer. Reading it would hang the test, so a passing test
        // shows nothing read it.
        void addBlockingBundles()
        {
            const auto lv2 = home.getChildFile (".lv2/Blocking.lv2");
            lv2.createDirectory();
            ASSERT_EQ (::mkfifo (lv2.getChildFile ("manifest.ttl").getFullPathName().toRawUTF8(), 0644), 0);

            const auto vst3 = home.getChildFile (".vst3/Blocking.vst3/Contents/x86_64-linux");
            vst3.createDirectory();
            ASSERT_EQ (::mkfifo (vst3.getChildFile ("Blocking.so").getFullPathName().toRawUTF8(), 0644), 0);
        }

        void linkOurLv2()
        {
            ASSERT_TRUE (juce::File (TVX_DEFAULT_LV2).createSymbolicLink (home.getChildFile (".lv2/Tarnovex3.lv2"), true));
        }

        juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("tvx-musician-home", {}, false);

    private:
        std::string previous;
    };

    void expectPlays (juce::AudioPluginInstance& plugin)
    {
        plugin.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        plugin.processBlock (buffer, midi);
        EXPECT_EQ (buffer.getNumChannels(), 2);
        plugin.releaseResources();
    }
}

class ForeignBundles : public ::testing::TestWithParam<tvxtest::FormatCase> {};

TEST_P (ForeignBundles, OurBundleLoadsByItsPathWithoutReadingAnyOther)
{
    MusicianHome musician;
    musician.addBlockingBundles();

    for (int i = 0; i < 2; ++i) // a second load reuses what the first one set up
    {
        auto loaded = tvxhost::loadPlugin (GetParam().format, GetParam().location, 48000.0, 256);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        EXPECT_EQ (loaded.instance->getName(), juce::String ("Tarnovex3"));
        expectPlays (*loaded.instance);
    }

    EXPECT_EQ (juce::String (std::getenv ("HOME")), musician.home.getFullPathName()) << "the home is given back";
}

TVX_FOR_EVERY_HOSTED_FORMAT (ForeignBundles);

TEST (ForeignLv2Bundles, OursLoadsByItsUriFromAUserFolderBesideBrokenBundles)
{
    MusicianHome musician;
    musician.linkOurLv2();

    auto loaded = tvxhost::loadPlugin (tvxhost::Format::lv2, TVX_LV2_URI, 48000.0, 256);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    EXPECT_EQ (loaded.instance->getName(), juce::String ("Tarnovex3"));
    expectPlays (*loaded.instance);

    // A URI that nothing installed carries is an error, not a crash.
    const auto missing = tvxhost::loadPlugin (tvxhost::Format::lv2, "https://example.invalid/none", 48000.0, 256);
    EXPECT_EQ (missing.instance, nullptr);
    EXPECT_FALSE (missing.error.isEmpty());
}

// A load by path makes its LV2 format under an empty home of its own, yet the process
// environment never changes: another thread reading HOME meanwhile (a live instance's
// message thread does) sees the user's home throughout.
TEST (ForeignLv2Bundles, OtherThreadsKeepSeeingTheUsersHomeDuringALoad)
{
    MusicianHome musician;
    musician.addBlockingBundles();
    const std::string expected = musician.home.getFullPathName().toStdString();

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 }, others { 0 };
    std::thread reader ([&]
    {
        while (! done)
        {
            const char* home = std::getenv ("HOME");
            if (home == nullptr || expected != home)
                ++others;
            ++reads;
        }
    });

    for (int i = 0; i < 3; ++i)
    {
        auto loaded = tvxhost::loadPlugin (tvxhost::Format::lv2, TVX_DEFAULT_LV2, 48000.0, 256);
        EXPECT_NE (loaded.instance, nullptr) << loaded.error;
    }
    done = true;
    reader.join();

    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (others.load(), 0) << "another thread saw a home that was not the user's";
}
