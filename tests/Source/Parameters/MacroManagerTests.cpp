/*
 * Checks how a macro manager saves its mappings to a value tree and takes them back, including
 * trees that no edit could have produced. Each test sets up mappings through the rig, hands a tree
 * to setState and then reads the offsets its targets end up with. An offset is the macro's value
 * times the mapping amount, so tests put a macro at 1.0 to read the amount itself as the offset.
 * The rig's synth must exist for this, since its mirrors turn mapping edits and macro moves into
 * offsets.
 */
#include "MacroTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
// Writes amounts straight into the tree, past setMappingAmount and its limiting, so a test can
// hand over values that editing would refuse. The null undo managers keep the construction out of
// any undo history.
juce::ValueTree mappingTree (const char* macroId, const char* name,
                             std::initializer_list<std::pair<const char*, double>> targets)
{
    juce::ValueTree tree (macroId);
    tree.setProperty ("name", name, nullptr);

    for (const auto& [id, amount] : targets)
    {
        juce::ValueTree mapping ("Mapping");
        mapping.setProperty ("id", id, nullptr);
        mapping.setProperty ("amount", amount, nullptr);
        tree.appendChild (mapping, nullptr);
    }

    return tree;
}

class MacroManagerTest : public ::testing::Test
{
protected:
    MacroRig rig;
};
}

TEST_F (MacroManagerTest, StateHoldsTheFourMappingTreesAndRoundTrips)
{
    // Macro indices count from 0 while the tree types count from 1: index 0 is saved as "macro1"
    // and index 2 as "macro3".
    rig.map (0, "FilterFreq", 0.25f);
    rig.map (2, "FilterQ", -0.0f);
    rig.map (2, "Volume", 0.1f);

    const auto state = rig.manager.getState();
    ASSERT_TRUE (state.hasType ("macro_data"));
    ASSERT_EQ (state.getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (state.getChild (i).hasType ("macro" + juce::String (i + 1)));
    EXPECT_EQ (state.getChild (2).getNumChildren(), 2);

    // A deep copy: later edits do not reach a saved state.
    rig.macro (0).removeAllMappings();
    EXPECT_EQ (state.getChild (0).getNumChildren(), 1);

    // A second rig has its own tree, undo manager and synth, so whatever it shows after setState
    // can only have come from the saved state.
    MacroRig other;
    other.manager.setState (state);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (other.macro (i).getMappings().isEquivalentTo (state.getChild (i))) << "macro " << i + 1;

    // The restored mappings drive the other instance's engine side.
    other.moveMacro (0, 1.0f);
    // 1.0 x 0.25: the amount arrived, and so did the link from macro to target.
    EXPECT_FLOAT_EQ (other.param ("FilterFreq").getMacroOffset(), 0.25f);
}

TEST_F (MacroManagerTest, RestoreKeepsAbsentMacrosAndReplacesPresentOnesWholly)
{
    rig.map (1, "FilterQ", 0.3f);
    rig.map (2, "FilterFreq", 0.4f);
    // A property outside the mappings: it would survive a restore that merged into the old tree,
    // so its absence later shows that the tree was replaced.
    rig.macro (2).getMappings().setProperty ("coronasAreVisible", true, nullptr);
    rig.moveMacro (2, 1.0f);
    // The macro stays at 1.0 from here on, so the restored amounts must show up as offsets without
    // another move.
    ASSERT_FLOAT_EQ (rig.param ("FilterFreq").getMacroOffset(), 0.4f);

    juce::ValueTree data ("macro_data");
    data.appendChild (mappingTree ("macro3", "Bright", { { "Volume", 0.2 }, { "FilterQ", -0.1 } }), nullptr);

    // A restore joins the transaction its caller has open (a patch load's step).
    rig.undo.beginNewTransaction();
    rig.manager.setState (data);

    // macro2 had no child: unchanged.
    EXPECT_FLOAT_EQ (rig.macro (1).getMappingAmount ("FilterQ"), 0.3f);

    // macro3 is exactly the restored tree, name included, and its old target rests.
    EXPECT_TRUE (rig.macro (2).getMappings().isEquivalentTo (data.getChild (0)));
    EXPECT_EQ (rig.macro (2).getMappings().getProperty ("name").toString(), "Bright");
    EXPECT_FALSE (rig.macro (2).getMappings().hasProperty ("coronasAreVisible"));
    EXPECT_FLOAT_EQ (rig.param ("FilterFreq").getMacroOffset(), 0.0f);
    EXPECT_FLOAT_EQ (rig.param ("Volume").getMacroOffset(), 0.2f);
    // The 0.3 mapping of macro2 on the same target adds nothing here, because that macro was never
    // moved.
    EXPECT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), -0.1f);

    // The restore is undoable like any mapping edit.
    rig.undo.beginNewTransaction();
    // The transactions opened before and after setState fence it off, so this single undo reverts
    // the restore and leaves the mappings made during setup in place.
    ASSERT_TRUE (rig.undo.undo());
    EXPECT_FLOAT_EQ (rig.macro (2).getMappingAmount ("FilterFreq"), 0.4f);
    EXPECT_FLOAT_EQ (rig.param ("FilterFreq").getMacroOffset(), 0.4f);
    EXPECT_FLOAT_EQ (rig.param ("Volume").getMacroOffset(), 0.0f);
}

TEST_F (MacroManagerTest, RestoreOnAHostThreadQueuesOnRowZero)
{
    // Nothing is mapped yet; the move only sets the value that the restored 0.3 is multiplied by.
    rig.moveMacro (0, 1.0f);
    rig.synth.events.clear();

    juce::ValueTree data ("macro_data");
    data.appendChild (mappingTree ("macro1", "Macro 1", { { "FilterQ", 0.3 } }), nullptr);

    // The join comes before the events are read, because the synth's event list is a plain vector
    // without a lock.
    std::thread hostThread ([&] { rig.manager.setState (data); });
    hostThread.join();

    // An empty list would let the loop below pass without checking a single row.
    ASSERT_FALSE (rig.synth.events.empty());
    for (const auto& e : rig.synth.events)
        EXPECT_EQ (e.row, (int) audioThreadRow) << "row 1 belongs to the message thread";
    EXPECT_FLOAT_EQ (rig.param ("FilterQ").getMacroOffset(), 0.3f);
}

TEST_F (MacroManagerTest, DamagedMacroDataCannotPushTargetsOutOfRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Amounts that no edit could store: NaN, out of range, text; an unknown target;
    // a child of a foreign type; and a macro child that is not a tree of mappings.
    juce::ValueTree data ("macro_data");
    data.appendChild (mappingTree ("macro1", "Macro 1", { { "FilterQ", nan }, { "FilterFreq", 7.5 }, { "Nope", 0.5 } }), nullptr);
    auto odd = mappingTree ("macro2", "Macro 2", { { "Volume", -40.0 } });
    // Replaces the -40.0, so what the manager receives as the amount for Volume is text.
    odd.getChild (0).setProperty ("amount", "garbage", nullptr);
    odd.appendChild (juce::ValueTree ("Unexpected"), nullptr);
    data.appendChild (odd, nullptr);

    rig.manager.setState (data);
    rig.manager.setState (juce::ValueTree()); // invalid: changes nothing
    // Moves come after the restore, so the damaged amounts take part in the multiplication.
    rig.moveMacro (0, 1.0f);
    rig.moveMacro (1, 1.0f);

    for (auto* id : { "FilterQ", "FilterFreq", "Volume" })
    {
        const float offset = rig.param (id).getMacroOffset();
        EXPECT_TRUE (std::isfinite (offset)) << id;
        EXPECT_LE (std::abs (offset), 1.0f) << id;
        EXPECT_TRUE (std::isfinite (rig.param (id).getModulatedNormalised())) << id;
    }

    // The stored 7.5 is limited to 1.0 where it is used, giving 1.0 x 1.0, while the tree itself
    // keeps all three children as they came.
    EXPECT_FLOAT_EQ (rig.param ("FilterFreq").getMacroOffset(), 1.0f);
    EXPECT_EQ (rig.macro (0).getMappings().getNumChildren(), 3) << "kept as stored";
}
