#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test process gets a fresh data root of its own, so no test ever reads or
// writes a real user's settings, patches or tables.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto root = juce::File::createTempFile ("tvx-test-data");
    root.createDirectory();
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
