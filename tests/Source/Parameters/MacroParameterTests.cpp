/*
 * Checks the macro parameter itself inside the complete plugin processor: its texts, its mapping
 * tree, the limits on amounts and the undo steps of removals. Edits go through the parameter and
 * land in its mapping tree, and the processor's undo manager takes them back.
 */
#include "PluginProcessor.h"
#include "Parameters/Tvx_ValueTreeState.h"

#include <gtest/gtest.h>

namespace
{
class MacroParameterTest : public ::testing::Test
{
protected:
    // Has to stay the first member: the references below are initialised from it, in order of
    // declaration.
    Tarnovex3AudioProcessor processor;
    Tvx_ValueTreeState& tree = processor.getTreeState();
    juce::UndoManager& undo = *tree.undoManager;
    Tvx_MacroProcessorParameter& macro = *tree.getMacro (0);
};

struct ValueCounter : juce::AudioProcessorParameter::Listener
{
    int calls = 0;
    void parameterValueChanged (int, float) override { ++calls; }
    void parameterGestureChanged (int, bool) override {}
};
}

TEST_F (MacroParameterTest, TextsAndMappingTree)
{
    // Goes through the base class, the interface by which a host asks for texts.
    auto& host = static_cast<juce::AudioProcessorParameter&> (macro);
    EXPECT_EQ (varnek::MacroProcessorParameter::percentText (0.33333f, 100), "33.33 %");
    EXPECT_EQ (host.getText (0.5f, 100), "50 %");
    EXPECT_EQ (host.getText (1.0f, 100), "100 %");
    // Plain text is read as a percentage: 25 / 100.
    EXPECT_FLOAT_EQ (host.getValueForText ("25"), 0.25f);
    EXPECT_TRUE (macro.isMetaParameter());

    EXPECT_TRUE (macro.getMappings().hasType ("macro1"));
    EXPECT_EQ (macro.getMappings().getProperty ("name").toString(), "Macro 1");
    EXPECT_EQ (macro.getMappings().getNumChildren(), 0);
}

TEST_F (MacroParameterTest, AmountsAreLimitedByTheTargetsValue)
{
    // In the middle of the range the room is the same both ways, so 0.8 is cut to 0.5 and -0.8 to
    // -0.5.
    tree.getParameter ("FilterQ")->setValueNotifyingHost (0.5f);
    macro.addMapping ("FilterQ");

    macro.setMappingAmount ("FilterQ", 0.8f);
    EXPECT_FLOAT_EQ (macro.getMappingAmount ("FilterQ"), 0.5f);
    macro.setMappingAmount ("FilterQ", -0.8f);
    EXPECT_FLOAT_EQ (macro.getMappingAmount ("FilterQ"), -0.5f);

    // Unknown targets stay in the tree but take no amount.
    macro.addMapping ("NoSuchParameter");
    macro.setMappingAmount ("NoSuchParameter", 0.3f);
    EXPECT_FLOAT_EQ (macro.getMappingAmount ("NoSuchParameter"), 0.0f);
    EXPECT_TRUE (macro.getMapping ("NoSuchParameter").isValid());
}

TEST_F (MacroParameterTest, RemovingIsOneUndoStepAndResendsTheValue)
{
    tree.getParameter ("FilterQ")->setValueNotifyingHost (0.2f);
    macro.addMapping ("FilterQ");
    // Puts the amount in a step of its own, apart from adding the mapping.
    undo.beginNewTransaction();
    macro.setMappingAmount ("FilterQ", 0.4f);

    ValueCounter counter;
    macro.addListener (&counter);

    macro.removeMapping ("FilterQ");
    EXPECT_FALSE (macro.getMapping ("FilterQ").isValid());
    EXPECT_GE (counter.calls, 1); // the amount change to 0 re-sends the macro

    // No transaction was opened by the test before the removal, yet one undo brings back the
    // mapping with its 0.4. The zeroed amount and the removed child therefore form one step,
    // separate from the setting of the amount.
    ASSERT_TRUE (undo.undo());
    EXPECT_TRUE (macro.getMapping ("FilterQ").isValid());
    EXPECT_FLOAT_EQ (macro.getMappingAmount ("FilterQ"), 0.4f);

    macro.addMapping ("FilterFreq");
    macro.removeAllMappings();
    // FilterQ and FilterFreq were both mapped at this point; the undo that follows returns just
    // one of them.
    EXPECT_EQ (macro.getMappings().getNumChildren(), 0);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (macro.getMappings().getNumChildren(), 1) << "one undo step per target";

    // The counter is a local and the macro outlives it, so it must be off the listener list before
    // the test ends.
    macro.removeListener (&counter);
}
