/*
 * Checks the mirrors, which follow a parameter and hand out its real value in ramped steps. The
 * first tests drive a mirror alone on a small two-parameter tree. Then come the pointer queue and
 * the owner that collects changes from several threads and passes them to callbacks when
 * processQueuedParameters is called. The last test uses the product's tree, where a macro shifts a
 * registered mirror through its offset.
 */
#include "MacroTestRig.h"

#include "Parameters/Tvx_AudioProcessorBase.h"
#include "VK_Shared_Lib/Parameters/ProcessorParameterBase.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// A float parameter that carries the lock flags, as the product's parameters do.
struct LockableFloat : juce::AudioParameterFloat, varnek::ProcessorParameterBase
{
    using juce::AudioParameterFloat::AudioParameterFloat;
};

// With a range of 0 to 1, level has equal normalised and real values, so ramp steps can be read
// off directly. gain runs from -10 to 10 and exposes the conversion: normalised 0.9 is 8.0. Only
// level carries the lock flags.
juce::AudioProcessorValueTreeState::ParameterLayout mirrorLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<LockableFloat> (juce::ParameterID { "level", 1 }, "Level",
                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                             juce::NormalisableRange<float> (-10.0f, 10.0f), 0.0f));
    return layout;
}

struct MirrorRig
{
    TreeOnlyProcessor owner;
    juce::AudioProcessorValueTreeState tree { owner, nullptr, "mirror_test", mirrorLayout() };

    juce::RangedAudioParameter& level() { return *tree.getParameter ("level"); }
    juce::RangedAudioParameter& gain() { return *tree.getParameter ("gain"); }
};

// Each getNextValue moves the ramp on by one step, so reading n values also uses up n steps.
std::vector<float> nextValues (varnek::Parameter& mirror, int n)
{
    std::vector<float> values;
    for (int i = 0; i < n; ++i)
        values.push_back (mirror.getNextValue());
    return values;
}
}

TEST (RampedMirror, RampsOverFourStepsAndEndsExactlyOnTarget)
{
    MirrorRig rig;
    varnek::RampedParameter mirror;
    mirror.attach (rig.tree, "level");
    EXPECT_EQ (mirror.getRampLength(), 4);
    EXPECT_TRUE (mirror.isRangeKnown());

    rig.level().setValueNotifyingHost (1.0f);
    // A change of 1.0 over 4 steps is 0.25 each. These fractions are exact in binary, which
    // permits comparing the vectors without a tolerance.
    EXPECT_EQ (nextValues (mirror, 6), (std::vector<float> { 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f }));

    // A new value mid-ramp restarts from the present output; the same value does not.
    rig.level().setValueNotifyingHost (0.0f);
    EXPECT_FLOAT_EQ (mirror.getNextValue(), 0.75f);
    rig.level().setValueNotifyingHost (0.0f);
    // Repeats the unchanged target once more, directly at the listener callback. A restart from
    // 0.75 would give 0.5625 next instead of 0.5.
    mirror.parameterValueChanged (0, 0.0f);
    EXPECT_FLOAT_EQ (mirror.getNextValue(), 0.5f);
    rig.level().setValueNotifyingHost (1.0f);
    // From 0.5 the remaining 0.5 is spread over four new steps of 0.125.
    EXPECT_EQ (nextValues (mirror, 5), (std::vector<float> { 0.625f, 0.75f, 0.875f, 1.0f, 1.0f }));

    mirror.setSampleRate (96000.0f);
    EXPECT_EQ (mirror.getRampLength(), 9) << "96000 x 0.1 ms = 9.6 steps, truncated";

    rig.level().setValueNotifyingHost (0.0f);
    // Without the jump the next value would be one ninth of the way down, about 0.89.
    mirror.jumpToTarget();
    EXPECT_FLOAT_EQ (mirror.getNextValue(), 0.0f);
}

TEST (RampedMirror, OffsetIsAddedBeforeConversionAndLocksHoldTheValue)
{
    MirrorRig rig;
    varnek::RampedParameter mirror;
    mirror.attach (rig.tree, "gain");
    EXPECT_FLOAT_EQ (mirror.getTarget(), 0.0f) << "attached to the current real value";

    mirror.setOffset (0.3f);
    rig.gain().setValueNotifyingHost (0.9f);
    // The sum is formed on the normalised scale: 1.2 becomes 1.0, which converts to 10.0.
    EXPECT_FLOAT_EQ (mirror.getTarget(), 10.0f) << "0.9 + 0.3 is limited to the range end";

    varnek::RampedParameter locked;
    locked.attach (rig.tree, "level");
    // The accessor returns a JUCE type unrelated to the lock flags; the cast crosses over through
    // LockableFloat, which derives from both. On gain, which has no flags, it would throw.
    dynamic_cast<varnek::ProcessorParameterBase&> (rig.level()).setLocked (true);
    rig.level().setValueNotifyingHost (0.8f);
    // Still the value found when attaching, although the parameter has moved to 0.8.
    EXPECT_FLOAT_EQ (locked.getTarget(), 0.0f);
}

TEST (ParameterFifo, HoldsOneLessThanItsSizeInOrder)
{
    // The queue carries pointers, so the items have to outlive their stay in it. popAll writes to
    // the caller's array, which therefore needs room for everything that may be queued.
    auto fifo = std::make_unique<varnek::ParameterFifo<int, 8192>>();
    std::vector<int> items (8192);
    std::vector<int*> out (8192);

    for (int i = 0; i < 8191; ++i)
        ASSERT_TRUE (fifo->push (&items[(size_t) i])) << i;
    EXPECT_FALSE (fifo->push (&items[8191])) << "the last slot stays free";

    ASSERT_EQ (fifo->popAll (out.data()), 8191);
    for (int i = 0; i < 8191; ++i)
        ASSERT_EQ (out[(size_t) i], &items[(size_t) i]) << i;
    EXPECT_EQ (fifo->popAll (out.data()), 0);

    // Across the wrap of the ring.
    for (int i = 0; i < 100; ++i)
        fifo->push (&items[(size_t) i]);
    // 8191 entries have already passed through, so these 100 run over the end of the 8192 slots
    // and have to come out in order all the same.
    ASSERT_EQ (fifo->popAll (out.data()), 100);
    EXPECT_EQ (out[99], &items[99]);
}

TEST (MirrorOwner, QueuesChangesPerThreadAndForwardsTheSampleRate)
{
    MirrorRig rig;
    auto owner = std::make_unique<Tvx_AudioProcessorBase> (rig.tree, 48000.0f, nullptr);

    varnek::RampedQueueableParameter level, gain;
    std::vector<std::pair<char, float>> seen;
    owner->initialiseParameter (level, [&] (float v) { seen.push_back ({ 'l', v }); }, "level");
    owner->initialiseParameter (gain, [&] (float v) { seen.push_back ({ 'g', v }); }, "gain");

    // Registering a mirror with its callback must not count as a change by itself.
    owner->processQueuedParameters (0);
    EXPECT_TRUE (seen.empty()) << "nothing queued, nothing called";

    // With a ramp of 0 steps the callbacks receive the targets themselves, not values on the way
    // there.
    owner->setSampleRate (0.0f); // jumps: no ramp
    EXPECT_FLOAT_EQ (owner->getSampleRate(), 0.0f);
    EXPECT_EQ (level.getRampLength(), 0);

    // gain changes on another thread first, level on the message thread later:
    // the message thread's queue is served first.
    std::thread host ([&] { rig.gain().setValueNotifyingHost (1.0f); });
    // Joining first fixes the order in time: gain has certainly changed before level does.
    host.join();
    rig.level().setValueNotifyingHost (0.5f);

    owner->processQueuedParameters (0);
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0], std::make_pair ('l', 0.5f));
    // Callbacks get real values: normalised 1.0 on gain's range is 10.0.
    EXPECT_EQ (seen[1], std::make_pair ('g', 10.0f));

    owner->setSampleRate (96000.0f);
    EXPECT_EQ (level.getRampLength(), 9);
    EXPECT_EQ (gain.getRampLength(), 9);
}

// The macro mirrors' ramp path: a registered mirror of a macro's target takes the
// macro's offset and re-reads its parameter.
TEST (MirrorOwner, MacroMovesRegisteredMirrorsThroughTheirOffset)
{
    MacroRig rig;
    varnek::RampedParameter filterQ;
    filterQ.attach (rig.tree, "FilterQ");
    // From here on the manager can reach this mirror by its target's id and set its offset.
    rig.manager.registerMirror ("FilterQ", filterQ);

    // "macro2" is the macro at index 1, the one mapped and moved below.
    varnek::MacroParameter macro (rig.tree, rig.manager);
    macro.attach (rig.tree, "macro2");

    rig.param ("FilterQ").setValueNotifyingHost (0.25f);
    rig.map (1, "FilterQ", 0.5f);
    rig.moveMacro (1, 1.0f);
    // Passes the macro's value of 1.0 on to the registered mirrors by hand, giving an offset of
    // 1.0 x 0.5.
    macro.getMappedValues (macro.getMacroValue());

    EXPECT_FLOAT_EQ (filterQ.getOffset(), 0.5f);
    const auto& range = rig.param ("FilterQ").getNormalisableRange();
    // 0.25 of its own plus the offset 0.5 is 0.75 normalised, converted to the parameter's real
    // units.
    EXPECT_NEAR (filterQ.getTarget(), range.convertFrom0to1 (0.75f), 1.0e-4f);

    rig.macro (1).removeMapping ("FilterQ");
    // The removal alone resets the offset; getMappedValues is not called again.
    EXPECT_FLOAT_EQ (filterQ.getOffset(), 0.0f);
    // filterQ is declared after the rig and destroyed before it, so it has to leave the manager
    // while it still exists.
    rig.manager.unregisterMirror ("FilterQ", filterQ);
}
