// Every input that once broke a reader (found by the fuzz targets, kept in
// tests/fuzz/regressions/) is replayed here on every build: each must be refused
// cleanly, without a crash, a hang or an assertion.

#include "PluginProcessor.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <gtest/gtest.h>

namespace
{
    juce::Array<juce::File> inputsOf (const char* target)
    {
        return juce::File (TVX_FUZZ_REGRESSIONS).getChildFile (target).findChildFiles (juce::File::findFiles, false);
    }
}

TEST (ReaderRegressions, TreeFiles)
{
    for (const auto& input : inputsOf ("tree-file"))
    {
        SCOPED_TRACE (input.getFileName());
        EXPECT_FALSE (varnek::loadGzippedValueTree (input).isValid());
    }
}

TEST (ReaderRegressions, PatchFiles)
{
    for (const auto& input : inputsOf ("patch-xml"))
    {
        SCOPED_TRACE (input.getFileName());
        EXPECT_FALSE (varnek::lyx::readPatchFile (input).isValid());
    }
}

TEST (ReaderRegressions, StateChunksChangeNothing)
{
    for (const auto& input : inputsOf ("state-chunk"))
    {
        SCOPED_TRACE (input.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));

        Tarnovex3AudioProcessor processor;
        juce::MemoryBlock before;
        processor.getStateInformation (before);
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());
        juce::MemoryBlock after;
        processor.getStateInformation (after);
        EXPECT_EQ (before, after);
    }
}
