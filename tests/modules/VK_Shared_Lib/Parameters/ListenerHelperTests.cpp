/*
 * Checks two helpers that turn JUCE notifications into plain callbacks.
 * AsyncAudioParameterListener follows one parameter at a time, converts normalised values to real
 * ones and hands them over on the message thread. ValueTreeListener forwards changes in a tree to
 * those callbacks that are set, and can replay the existing properties as if they had just
 * changed.
 */
#include "Parameters/IntParameters.h"
#include "VK_Shared_Lib/Parameters/AsyncAudioParameterListener.h"
#include "VK_Shared_Lib/Parameters/ValueTreeListener.h"

#include <gtest/gtest.h>

#include <thread>

TEST (AsyncAudioParameterListener, DeliversRealValuesOnTheMessageThread)
{
    juce::AudioParameterFloat stepped (juce::ParameterID { "s", 1 }, "s", juce::NormalisableRange<float> (0.0f, 10.0f, 1.0f), 0.0f);
    juce::AudioParameterFloat halves (juce::ParameterID { "h", 1 }, "h", juce::NormalisableRange<float> (0.0f, 10.0f, 0.5f), 0.0f);

    varnek::AsyncAudioParameterListener listener;
    std::vector<float> received;

    // The last argument decides whether attaching itself calls back with the present value: false
    // gives no call here, while true gives one below.
    listener.attach (&stepped, [&] (float v) { received.push_back (v); }, false);
    EXPECT_TRUE (received.empty());

    // On the message thread the callback runs before the change returns.
    listener.parameterValueChanged (0, 0.35f);
    ASSERT_EQ (received.size(), (size_t) 1);
    EXPECT_FLOAT_EQ (received.back(), 4.0f);

    listener.attach (&halves, [&] (float v) { received.push_back (v); }, true);
    EXPECT_EQ (received.size(), (size_t) 2);
    listener.parameterValueChanged (0, 0.35f);
    EXPECT_FLOAT_EQ (received.back(), 3.5f);

    // The first parameter no longer reaches it.
    const auto count = received.size();
    stepped.setValueNotifyingHost (0.9f);
    EXPECT_EQ (received.size(), count);

    // A burst from another thread ends with the last value.
    std::thread audio ([&] { for (int i = 1; i <= 20; ++i) halves.setValueNotifyingHost ((float) i / 20.0f); });
    audio.join();
    // Changes made on the other thread wait for this call, so received is touched by one thread
    // alone and needs no lock. How many of the 20 values arrive is left open; only the last one,
    // 10.0, is certain.
    listener.handleUpdateNowIfNeeded(); // what the message loop would do next
    ASSERT_GT (received.size(), count);
    EXPECT_FLOAT_EQ (received.back(), 10.0f);
}

TEST (AsyncAudioParameterListener, IgnoresLockedProductParameters)
{
    IntParameter p (14, parameterNameTable[14], false, "%", 0, 100, false);
    varnek::AsyncAudioParameterListener listener;
    std::vector<float> received;
    listener.attach (&p, [&] (float v) { received.push_back (v); }, false);

    // The locked change must not be held back for later either: after unlocking there is exactly
    // one call, with 0.5 of 0 to 100, which is 50.
    p.setLocked (true);
    p.setValueNotifyingHost (0.5f);
    EXPECT_TRUE (received.empty());
    EXPECT_FLOAT_EQ (listener.getValue(), 0.0f);

    p.setLocked (false);
    p.setValueNotifyingHost (0.5f);
    ASSERT_EQ (received.size(), (size_t) 1);
    EXPECT_FLOAT_EQ (received.back(), 50.0f);
}

TEST (ValueTreeListener, CallsOnlyTheCallbacksThatAreSet)
{
    juce::ValueTree tree ("T");
    int properties = 0, removed = 0;
    {
        varnek::ValueTreeListener listener;
        listener.onPropertyChanged = [&] (juce::ValueTree&, const juce::Identifier& id) { properties += id == juce::Identifier ("p"); };
        // Adds index + 1 so that removing the child at index 0 still counts as 1.
        listener.onChildRemoved = [&] (juce::ValueTree&, juce::ValueTree&, int index) { removed += index + 1; };
        listener.attachTo (tree);

        tree.setProperty ("p", 1, nullptr);
        tree.appendChild (juce::ValueTree ("C"), nullptr); // no child-added callback: ignored
        tree.getChild (0).setProperty ("p", 2, nullptr);     // descendants are heard too
        tree.removeChild (0, nullptr);
    }
    // The listener was destroyed at the end of the block above, so the count stays at 2: one
    // change on the tree and one on its child.
    tree.setProperty ("p", 3, nullptr); // the listener has left the tree

    EXPECT_EQ (properties, 2);
    EXPECT_EQ (removed, 1);
}

TEST (ValueTreeListener, ReplayCallsThePropertyCallbackForTheTreeThenItsDescendants)
{
    juce::ValueTree tree ("T", { { "a", 1 }, { "b", 2 } });
    juce::ValueTree child ("C", { { "c", 3 } });
    child.appendChild (juce::ValueTree ("G", { { "g", 4 } }), nullptr);
    tree.appendChild (child, nullptr);

    struct Case { bool includeChildren; const char* heard; };
    // A parent's properties come before those of its children. The expected text holds each
    // property once, so attachTo must not call back by itself.
    for (const auto c : { Case { true, "T.a T.b C.c G.g" }, Case { false, "T.a T.b" } })
    {
        SCOPED_TRACE (c.includeChildren);
        juce::StringArray heard;
        varnek::ValueTreeListener listener;
        listener.onPropertyChanged = [&] (juce::ValueTree& t, const juce::Identifier& id)
        { heard.add (t.getType().toString() + "." + id.toString()); };
        listener.attachTo (tree);

        listener.replayProperties (c.includeChildren);
        EXPECT_EQ (heard.joinIntoString (" "), c.heard);
    }

    // Nothing attached, or nothing in the tree: no calls.
    juce::ValueTree empty ("E");
    int calls = 0;
    varnek::ValueTreeListener idle;
    idle.onPropertyChanged = [&] (juce::ValueTree&, const juce::Identifier&) { ++calls; };
    // No tree is attached yet, so the replay has to cope with an invalid one.
    idle.replayProperties (true);
    idle.attachTo (empty);
    idle.replayProperties (true);
    EXPECT_EQ (calls, 0);
}

TEST (ValueTreeListener, ReplayReadsThePropertiesAgainAfterEachCallback)
{
    // A callback that removes the next property keeps it from being visited.
    juce::ValueTree tree ("T", { { "a", 1 }, { "b", 2 }, { "c", 3 } });
    juce::StringArray heard;
    varnek::ValueTreeListener listener;
    listener.onPropertyChanged = [&] (juce::ValueTree& t, const juce::Identifier& id)
    {
        heard.add (id.toString());
        // Removing "b" calls this callback again at once, nested within the call for "a"; the test
        // on the id keeps it from removing anything further.
        if (id == juce::Identifier ("a"))
            t.removeProperty ("b", nullptr);
    };
    listener.attachTo (tree);

    listener.replayProperties (false);
    // "b" is heard once, as removed (a real notification), and is not replayed.
    EXPECT_EQ (heard.joinIntoString (" "), "a b c");
}
