// Times opening the patch browser over a large library: building the whole browser
// (library lists, save form, folders and collections panel, details, macros),
// laying it out at the product's size and announcing the loaded patch, which is
// what the user waits for after pressing the browse button of a new editor.
//
//   tvx_browserbench [number of entries, default 10000] [runs, default 9]
//
// The library lives in memory (no patch files are read); the data root is moved to
// a temporary folder, so nothing of the user's is read or written.

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Library/PatchFile.h"
#include "VK_Shared_Lib/PatchBrowser/PatchBrowser.h"

#include "StandInProcessor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    const char* const words[] = { "Pad", "Lead", "Bass", "Keys", "Pluck", "Drone", "Bell", "Brass", "Choir", "Sweep",
                                  "Glass", "Dust", "Warm", "Cold", "Deep", "Soft" };

    void fillLibrary (varnek::lyx::MDL_Manager& library, int count)
    {
        juce::Random random (42);
        for (int i = 0; i < count; ++i)
        {
            juce::ValueTree entry ("Patch");
            entry.setProperty ("name", juce::String (words[random.nextInt (16)]) + " " + words[random.nextInt (16)] + " " + juce::String (i), nullptr);
            entry.setProperty ("author", "Author " + juce::String (i % 40), nullptr);
            entry.setProperty ("notes", "Generated entry number " + juce::String (i), nullptr);
            entry.setProperty ("collection", "Collection " + juce::String (i % 25), nullptr);
            entry.setProperty ("category", "Category " + juce::String (random.nextInt (12)), nullptr);
            for (int j = 0; j < 3; ++j)
                entry.setProperty ("types" + juce::String (j), "Type " + juce::String (random.nextInt (30)), nullptr);
            for (int j = 0; j < 2; ++j)
                entry.setProperty ("timbres" + juce::String (j), "Timbre " + juce::String (random.nextInt (20)), nullptr);
            entry.setProperty ("path", "/patches/" + juce::String (i) + ".xml", nullptr);
            if (i % 13 == 0)
                entry.setProperty ("favourite", true, nullptr);
            library.addEntry (entry);
        }
    }
}

int main (int argc, char** argv)
{
    const int count = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 10000;
    const int runs = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 9;

    juce::ScopedJuceInitialiser_GUI gui;
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("browserbench", {});
    root.createDirectory();
    ::setenv (varnek::DataFolders::dataRootVariable, root.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        tvxtest::StandInProcessor processor;
        juce::AudioProcessorValueTreeState parameters (processor, nullptr, "parameter_data",
                                                       { std::make_unique<juce::AudioParameterFloat> (
                                                           juce::ParameterID ("Gain", 1), "Gain",
                                                           juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f) });
        varnek::lyx::PatchManager manager (parameters, root.getChildFile ("data.varnek"));
        fillLibrary (*manager.library, count);
        // The loaded patch: one from the middle of the library.
        auto patch = varnek::lyx::createEmptyPatchTree();
        patch.getChildWithName ("metadata").setProperty ("name", "Loaded", nullptr);
        manager.setCurrentPatch (patch);

        auto msSince = [] (juce::int64 start)
        {
            return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
        };
        std::vector<double> opens, scales;
        for (int r = 0; r < runs; ++r)
        {
            auto start = juce::Time::getHighResolutionTicks();
            varnek::lyx::StandardPatchBrowser browser (manager);
            browser.setBounds (0, 0, 2494, 1092);
            opens.push_back (msSince (start));

            // The user's font size changing while the browser shows.
            start = juce::Time::getHighResolutionTicks();
            browser.setFontScale (1.5f);
            scales.push_back (msSince (start));
        }
        auto report = [&] (const char* what, std::vector<double>& times)
        {
            std::sort (times.begin(), times.end());
            std::printf ("  %-22s %9.1f ms  (median of %d; fastest %.1f, slowest %.1f)\n", what, times[times.size() / 2],
                         runs, times.front(), times.back());
        };
        std::printf ("%d library entries\n", count);
        report ("browser opened", opens);
        report ("font scale 1.5", scales);
    }
    root.deleteRecursively();
    return result;
}
