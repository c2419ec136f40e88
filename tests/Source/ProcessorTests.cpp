#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Processor, Identity)
{
    Tarnovex3AudioProcessor processor;
    EXPECT_EQ (processor.getName(), juce::String ("Tarnovex3"));
}
