#include "PluginProcessor.h"
#include "CueTestSupport.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    struct ChangeCount : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    };

    // Counts the value changes a host's wrapper would hear of one parameter.
    struct HostEar : juce::AudioProcessorListener
    {
        explicit HostEar (int watchedIndex) : index (watchedIndex) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { changes += i == index ? 1 : 0; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int index;
        int changes = 0;
    };
}

TEST (SynthDependencies, AFilterTypeFromAnotherThreadQueuesAndMovesTheRangeAtOnceAndIsToldOnTheMessageThread)
{
    Tarnovex3AudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    auto& tree = processor.getTreeState();
    auto& synth = processor.getSynth();

    auto* type = tree.getParameter ("FilterType");
    auto* sep = dynamic_cast<FloatParameter*> (tree.getTarnovexParameter (juce::String ("FilterSep")));
    ASSERT_NE (sep, nullptr);
    type->setValueNotifyingHost (0.0f);
    tvxtest::pumpMessagesFor (50);
    ASSERT_FLOAT_EQ (sep->getMinimum(), 0.0f);
    sep->setValueNotifyingHost (0.25f);
    tvxtest::drain (synth.getCue (TarnovexSynth::voiceCueIndex));

    ChangeCount told;
    sep->addChangeListener (&told);

    // "LP // BP" spreads the stages both ways: the separation reaches -24. A host's
    // next value on that thread already converts in the new range.
    float minimumOnThatThread = 1000.0f;
    std::thread automation ([&]
    {
        type->setValueNotifyingHost (type->convertTo0to1 (6.0f));
        minimumOnThatThread = sep->getMinimum();
    });
    automation.join();

    float queued = 1000.0f;
    for (const auto& e : tvxtest::drain (synth.getCue (TarnovexSynth::voiceCueIndex)))
        if (e.code == 3)
            queued = e.value.f;
    EXPECT_FLOAT_EQ (queued, -24.0f + 0.25f * 48.0f) << "the engine hears the new range at once";
    EXPECT_FLOAT_EQ (minimumOnThatThread, -24.0f) << "the range moves at once";
    EXPECT_EQ (sep->getText (sep->getValue(), 32), sep->getText (0.25f, 32));
    EXPECT_EQ (told.changes, 0) << "the editor hears of it on the message thread only";

    EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return told.changes > 0; }));
    sep->removeChangeListener (&told);
}

TEST (SynthDependencies, ChordMemorySwitchesHoldOffButNotDuringAPatchLoad)
{
    Tarnovex3AudioProcessor processor;
    auto& tree = processor.getTreeState();
    auto* hold = tree.getParameter ("KeyboardHold");
    auto* chord = tree.getParameter ("ChordMemory");

    hold->setValueNotifyingHost (1.0f);
    chord->setValueNotifyingHost (1.0f);
    EXPECT_LT (hold->getValue(), 0.5f);

    // A patch brings its own pair.
    auto patch = tree.copyState();
    for (auto child : patch)
        if (child["id"].toString() == "KeyboardHold")
            child.setProperty ("value", 1.0f, nullptr);
    processor.getPatchManager().applyParameterData (patch);
    EXPECT_GT (hold->getValue(), 0.5f);
    EXPECT_GT (chord->getValue(), 0.5f);
}

TEST (SynthDependencies, PitchBendAndModWheelReachTheirCuesAsTheEngineReadsThem)
{
    Tarnovex3AudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    auto& synth = processor.getSynth();
    auto* bend = processor.getTreeState().getParameter ("PitchBend");
    auto* wheel = processor.getTreeState().getParameter ("ModWheelInput");

    struct Case { float normalised; int expected; };
    for (const auto& c : { Case { 0.0f, 0xC000 }, Case { 0.5f, 0xFFFF }, Case { 1.0f, 16382 } })
    {
        bend->setValueNotifyingHost (c.normalised);
        const auto events = tvxtest::drain (synth.getCue (TarnovexSynth::voiceCueIndex));
        ASSERT_FALSE (events.empty());
        EXPECT_EQ (events.back().code, 183);
        EXPECT_EQ (events.back().value.i, c.expected) << c.normalised;
    }

    wheel->setValueNotifyingHost (1.0f);
    const auto keys = tvxtest::drain (synth.getCue (TarnovexSynth::keyboardCueIndex));
    ASSERT_EQ (keys.size(), 1u);
    EXPECT_EQ (keys[0].code, 0x40000);
    EXPECT_EQ (keys[0].value.i, 127);
}

TEST (SynthDependencies, AModeChangeKeepsTheNormalisedValueTellsNoHostAndIsSavedInTheNewRange)
{
    // An aux amount's range follows the aux destination. Its normalised value stays
    // and reads in the new range; a host keeping normalised values hears no change
    // (it would record an edit nobody made, and one told off the message thread
    // reaches it late enough to undo what it set meanwhile). A host keeping real
    // values (LV2) is told the new one.
    for (const bool realValueHost : { false, true })
    {
        Tarnovex3AudioProcessor processor;
        processor.getSynth().setRestatesReachListeners (realValueHost);
        auto& tree = processor.getTreeState();
        auto* amount = tree.getParameter ("AuxModAmount");
        auto* destination = tree.getParameter ("AuxModDestination");
        ASSERT_NE (amount, nullptr);
        ASSERT_NE (destination, nullptr);

        destination->setValueNotifyingHost (0.0f);
        amount->setValueNotifyingHost (0.8f);
        const auto textBefore = amount->getCurrentValueAsText();

        HostEar ear (amount->getParameterIndex());
        processor.addListener (&ear);
        destination->setValueNotifyingHost (1.0f);
        processor.removeListener (&ear);

        EXPECT_FLOAT_EQ (amount->getValue(), 0.8f);
        EXPECT_NE (amount->getCurrentValueAsText(), textBefore) << "the range did not follow the destination";
        EXPECT_EQ (ear.changes, realValueHost ? 1 : 0);

        const auto saved = processor.getPatchManager().copyParameterState();
        const auto stored = saved.getChildWithProperty ("id", "AuxModAmount");
        EXPECT_FLOAT_EQ ((float) stored["value"], amount->convertFrom0to1 (0.8f)) << "saved in the old range";
    }
}

TEST (SynthDependencies, ChangesAppliedFromTwoThreadsAtOnceEndAtTheLastValues)
{
    // A host may save its state on a thread of its own while the message thread
    // applies the same waiting range changes (the hold on the message thread gives
    // up after a while): whichever thread applies them, the ranges and modes end as
    // the last values of the parameters they follow say.
    Tarnovex3AudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    auto& tree = processor.getTreeState();
    auto& synth = processor.getSynth();

    auto* type = tree.getParameter ("FilterType");
    auto* destination = tree.getParameter ("AuxModDestination");
    auto* sep = dynamic_cast<FloatParameter*> (tree.getTarnovexParameter (juce::String ("FilterSep")));
    auto* amount = dynamic_cast<ModalFloatParameter*> (tree.getTarnovexParameter (juce::String ("AuxModAmount")));
    ASSERT_NE (sep, nullptr);
    ASSERT_NE (amount, nullptr);

    struct Case { float type, destination, sepStart; };
    const Case cases[] = { { 6.0f, 1.0f, -24.0f }, { 0.0f, 0.0f, 0.0f }, { 7.0f, 0.5f, -24.0f } };

    for (const auto& c : cases)
    {
        std::thread automation ([&]
        {
            for (int i = 0; i < 50; ++i)
            {
                type->setValueNotifyingHost (type->convertTo0to1 ((float) (i % 8)));
                destination->setValueNotifyingHost ((float) (i % 3) * 0.5f);
            }
            type->setValueNotifyingHost (type->convertTo0to1 (c.type));
            destination->setValueNotifyingHost (c.destination);
        });
        std::thread saver ([&] { for (int i = 0; i < 50; ++i) synth.applyPendingParameterChanges(); });
        for (int i = 0; i < 50; ++i)
            synth.applyPendingParameterChanges();
        automation.join();
        saver.join();

        std::thread lateSaver ([&] { synth.applyPendingParameterChanges(); });
        synth.applyPendingParameterChanges();
        lateSaver.join();
        tvxtest::pumpMessagesFor (50);

        const int expectedMode = tree.getTarnovexParameter (juce::String ("AuxModDestination"))->getEngineValue().i;
        EXPECT_FLOAT_EQ (sep->getMinimum(), c.sepStart) << c.type;
        EXPECT_EQ (amount->getMode(), juce::jlimit (0, amount->getModeCount() - 1, expectedMode)) << c.destination;
    }
}
