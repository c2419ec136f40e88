#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    // A test that moves the data root must put it back. One that left it unset sent
    // every later test of its process to the real user folders, and to a scratch
    // folder shared with every other test process, where two processes raced on
    // the same files. Such a test fails here, and the root is restored for the rest.
    class DataRootGuard : public ::testing::EmptyTestEventListener
    {
    public:
        explicit DataRootGuard (std::string processRoot) : root (std::move (processRoot)) {}

        void OnTestEnd (const ::testing::TestInfo& test) override
        {
            const auto* now = std::getenv ("TARNOVEX_DATA_ROOT");
            if (now != nullptr && root == now)
                return;

            std::fprintf (stderr, "%s.%s left TARNOVEX_DATA_ROOT %s%s\n", test.test_suite_name(), test.name(),
                          now != nullptr ? "at " : "unset", now != nullptr ? now : "");
            ::setenv ("TARNOVEX_DATA_ROOT", root.c_str(), 1);
            failed = true;
        }

        bool failed = false;

    private:
        std::string root;
    };
}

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

    auto* guard = new DataRootGuard (root.getFullPathName().toStdString());
    ::testing::UnitTest::GetInstance()->listeners().Append (guard);   // owned by googletest

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    if (guard->failed && result == 0)
        result = 1;

    root.deleteRecursively();
    return result;
}
