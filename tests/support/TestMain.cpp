#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Every test process gets a fresh data root of its own, so no test ever reads or
// writes a real user's settings, patches or tables.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // mkdtemp makes a folder no other process has, even when ctest starts many test
    // processes in the same millisecond (a time-seeded random name can collide).
    const auto templatePath = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("tvx-test-XXXXXX").getFullPathName().toStdString();
    std::vector<char> path (templatePath.begin(), templatePath.end());
    path.push_back (0);
    if (::mkdtemp (path.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        return 2;
    }
    const juce::File root (juce::String::fromUTF8 (path.data()));
    ::setenv ("TARNOVEX_DATA_ROOT", root.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }

    root.deleteRecursively();
    return result;
}
