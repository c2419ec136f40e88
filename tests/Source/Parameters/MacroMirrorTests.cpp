/*
 * Checks the path from a macro move to its targets: the synth receives the macro's code, the
 * mirrors work out an offset for each mapped target, and each target is queued again under its own
 * number on the row of the calling thread. Mapping edits, removals and undo have to reach the same
 * offsets without a move. Further tests run the fan-out on a second thread, for allocations and
 * against concurrent edits. The synth's event list has no lock, so tests join the other thread
 * before reading it.
 */
#include "MacroTestRig.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
class MacroMirrorTest : public ::testing::Test
{
protected:
    MacroRig rig;
};

// Returns only once the thread has finished, so the callable may capture locals by reference and
// the caller can read its results without further synchronisation.
template <typename Fn>
void onOtherThread (Fn&& fn)
{
    std::thread worker (std::forward<Fn> (fn));
    worker.join();
}
}

TEST_F (MacroMirrorTest, OffsetIsMacroValueTimesAmount)
{
    // Amounts are limited by the target's present value; at 0.5 there is room for the full 0.4.
    rig.param ("FilterQ").setValueNotifyingHost (0.5f);
    rig.map (0, "FilterQ", 0.4f);

    rig.moveMacro (0, 0.5f);
    EXPECT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), 0.2f);

    rig.moveMacro (0, 1.0f);
    EXPECT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), 0.4f);
    // 0.5 of its own plus the offset 0.4.
    EXPECT_NEAR (rig.param ("FilterQ").getModulatedNormalised(), 0.9f, 1.0e-6f);

    rig.moveMacro (0, 0.0f);
    EXPECT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), 0.0f);
}

TEST_F (MacroMirrorTest, MoveRequeuesTargetsInMappingOrderOnTheSameRow)
{
    rig.map (1, "FilterFreq", 0.3f);
    rig.map (1, "FilterQ", 0.2f);
    rig.map (1, "Volume", -0.1f);
    rig.param ("Volume").setValueNotifyingHost (0.5f);

    // Setting up mappings and values can queue events too; clearing leaves only those of the move.
    rig.synth.events.clear();
    rig.moveMacro (1, 1.0f);

    // The macro's own code reaches no cue: only its targets, in mapping order.
    const std::vector<int> expected { rig.number ("FilterFreq"), rig.number ("FilterQ"), rig.number ("Volume") };
    EXPECT_EQ (rig.synth.codes(), expected);

    for (const auto& e : rig.synth.events)
        EXPECT_EQ (e.row, (int) messageThreadRow);

    // The re-sent values carry the new offsets.
    const auto& q = rig.synth.events[1];
    // Index 1 is FilterQ, second in mapping order. Comparing through i asks for an exact match,
    // without a float tolerance.
    EXPECT_EQ (q.value.i, rig.param ("FilterQ").getEngineValue().i);
    EXPECT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), 0.2f);

    // Without mappings a move queues nothing at all.
    rig.synth.events.clear();
    rig.moveMacro (2, 0.7f);
    EXPECT_TRUE (rig.synth.events.empty());
}

TEST_F (MacroMirrorTest, MovesFromOtherThreadsUseRowZero)
{
    rig.map (0, "FilterQ", 0.5f);
    rig.synth.events.clear();

    onOtherThread ([this] { rig.moveMacro (0, 0.6f); });

    // One event, not two: the macro's own code is fanned out and never recorded.
    ASSERT_EQ (rig.synth.events.size(), 1u);
    EXPECT_EQ (rig.synth.events[0].row, (int) audioThreadRow);
    EXPECT_EQ (rig.synth.events[0].code, rig.number ("FilterQ"));
    EXPECT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), 0.3f);
}

TEST_F (MacroMirrorTest, RemovalRestsTheTargetAndUndoBringsItBack)
{
    auto& undo = rig.undo;
    rig.param ("FilterQ").setValueNotifyingHost (0.2f);
    rig.map (0, "FilterQ", 0.4f);
    rig.map (0, "FilterFreq", 0.1f);
    rig.moveMacro (0, 1.0f);
    ASSERT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), 0.4f);

    // Separates the removal from the mapping edits above, so the undo below brings back this one
    // mapping and reverts nothing else.
    undo.beginNewTransaction();
    rig.macro (0).removeMapping ("FilterQ");
    EXPECT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), 0.0f);

    rig.synth.events.clear();
    // Moving the macro while FilterQ is unmapped makes the later check telling: after undo the
    // offset has to be 0.5 x 0.4 = 0.2, not the 0.4 it had before the removal.
    rig.moveMacro (0, 0.5f);
    EXPECT_EQ (rig.synth.codes(), std::vector<int> { rig.number ("FilterFreq") }) << "a removed target is not re-sent";

    ASSERT_TRUE (undo.undo());
    EXPECT_FLOAT_EQ (rig.macro (0).getMappingAmount ("FilterQ"), 0.4f);
    EXPECT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), 0.2f) << "undo is a mapping edit: offsets recomputed";

    // Every former target of removeAllMappings is back at rest.
    rig.macro (0).removeAllMappings();
    EXPECT_EQ (rig.macro (0).getMappings().getNumChildren(), 0);
    EXPECT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), 0.0f);
    EXPECT_FLOAT_EQ (rig.param ("FilterFreq").getMacroOffset(), 0.0f);
}

TEST_F (MacroMirrorTest, UnknownTargetsStayMappedButMoveNothing)
{
    rig.macro (3).addMapping ("NoSuchParameter");
    rig.map (3, "FilterQ", 0.5f);
    rig.synth.events.clear();

    rig.moveMacro (3, 1.0f);

    EXPECT_TRUE (rig.macro (3).getMapping ("NoSuchParameter").isValid());
    // The unknown id has no parameter to resolve to, so it yields no event, and it does not stop
    // the mapping after it from being served.
    EXPECT_EQ (rig.synth.codes(), std::vector<int> { rig.number ("FilterQ") });
}

TEST_F (MacroMirrorTest, FanOutNeitherAllocatesNorNeedsTheMessageThread)
{
    rig.map (0, "FilterFreq", 0.5f);
    rig.map (0, "FilterQ", 0.5f);
    rig.synth.recording = false;

    auto& mirrors = rig.synth.mirrors;
    std::size_t allocations = 0;
    int targets = 0;

    onOtherThread ([&]
    {
        // Created inside the running thread, so the cost of starting the thread is not part of the
        // count.
        AllocationCounter counter;
        for (int i = 0; i <= 100; ++i)
            mirrors.fanOut (819, (float) i / 100.0f, [&] (int) { ++targets; });
        allocations = counter.count();
    });

    EXPECT_EQ (allocations, 0u);
    // 101 moves, from 0.00 to 1.00 inclusive, with two targets each: 202 calls. The last move
    // leaves the offset at 1.0 x 0.5.
    EXPECT_EQ (targets, 2 * 101);
    EXPECT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), 0.5f);
}

// A macro moved on one thread while another edits its mappings: afterwards every
// target's offset matches the final mapping, with nothing left over from the
// edits that passed.
TEST_F (MacroMirrorTest, EditsWhileAnotherThreadMovesTheMacroSettleCorrectly)
{
    rig.synth.recording = false;
    const char* ids[] = { "FilterFreq", "FilterQ", "Volume", "OscMix", "NoiseMix" };
    // At 0 each target has room above it for the amount 0.5.
    for (auto* id : ids)
        rig.param (id).setValueNotifyingHost (0.0f);

    std::atomic<bool> running { true };
    auto& mirrors = rig.synth.mirrors;

    // Sweeps the macro through 0.00 to 1.00 again and again until the flag drops, so the edits
    // below meet a fan-out at arbitrary points.
    std::thread mover ([&]
    {
        for (int i = 0; running.load(); ++i)
            mirrors.fanOut (819, (float) (i % 101) / 100.0f, [] (int) {});
    });

    for (int round = 0; round < 200; ++round)
    {
        // Each id comes up every fifth round, 40 times in all, mapped and unmapped in turn.
        // FilterQ, for example, is mapped in round 1, goes through removeMapping in round 6 and is
        // mapped again in round 11; FilterFreq is mapped in round 0 and loses its child directly
        // in round 5. The last visit is a removal for all five.
        auto* id = ids[round % 5];
        auto mapping = rig.macro (0).getMapping (id);

        if (! mapping.isValid())
            rig.map (0, id, 0.5f);
        else if (round % 2 == 0)
            rig.macro (0).removeMapping (id);
        else
            rig.macro (0).getMappings().removeChild (mapping, nullptr); // still at its amount
    }

    running.store (false);
    // The mover has to be finished before the final move, or its next sweep step could overwrite
    // the offsets being checked.
    mover.join();

    // At 1.0 an offset equals its amount, so it can be compared with the mapping directly.
    rig.moveMacro (0, 1.0f);
    for (auto* id : ids)
    {
        const float expected = (float) rig.macro (0).getMappingAmount (id);
        EXPECT_FLOAT_EQ (rig.param (id).getMacroOffset(), expected) << id;
    }
}

TEST (MacroMirrorAttach, TakesExistingMappingsAndQueuesNothingWhileAttaching)
{
    // Assembled by hand because MacroRig builds its synth at once, which would leave no moment to
    // map anything before the mirrors attach. Each object refers to earlier ones, so the order of
    // declaration matters.
    TreeOnlyProcessor owner;
    juce::UndoManager undo;
    Tvx_ValueTreeState tree (owner, &undo, "parameter_data");
    varnek::MacroManager manager (tree);

    tree.getMacro (0)->addMapping ("FilterQ");
    tree.getMacro (0)->setMappingAmount ("FilterQ", 0.5f);

    StandInSynth synth (tree, manager);
    // queuedCalls also counts macro codes, which the event list leaves out, so this catches a
    // macro sent during attaching.
    EXPECT_EQ (synth.queuedCalls.load(), 0);

    tree.getMacro (0)->setValueNotifyingHost (1.0f);
    EXPECT_EQ (synth.codes(), std::vector<int> { 1 });
    EXPECT_FLOAT_EQ (tree.getTarnovexParameter (1)->getMacroOffset(), 0.5f);
}
