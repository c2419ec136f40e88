/*
 * Gives each test of the fixture an empty data root by pointing an environment variable at a new
 * folder, and undoes both in TearDown.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tvxtest
{
    // Moves every data root into an empty folder of its own for one test, and back.
    class EmptyDataRootTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            previous = juce::SystemStats::getEnvironmentVariable ("TARNOVEX_DATA_ROOT", {});
            root = juce::File (previous).getChildFile ("empty-root-" + juce::String (counter++));
            // Clears what an earlier run may have left under the same name.
            root.deleteRecursively();
            ASSERT_TRUE (root.createDirectory());
            ::setenv ("TARNOVEX_DATA_ROOT", root.getFullPathName().toRawUTF8(), 1);
        }

        void TearDown() override
        {
            ::setenv ("TARNOVEX_DATA_ROOT", previous.toRawUTF8(), 1);
            root.deleteRecursively();
        }

        juce::File root;
        juce::String previous;
        // Shared by the whole process, so successive tests get different folder names.
        static inline int counter = 0;
    };
}
