#include "Parameters/ParameterDependencies.h"

#include "Core/ParameterNumbers.h"
#include "Parameters/FloatParameters.h"
#include "Parameters/Tvx_ValueTreeState.h"

#include "AllocationCounter.h"
#include "MessagePump.h"
#include "StandInProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace
{
    class TreeOnlyProcessor : public tvxtest::StandInProcessor
    {
    public:
        using juce::AudioProcessor::processBlock;
    };

    // Takes every event, remembers the last parameter restated, and knows which
    // thread renders. Remembering allocates nothing.
    struct SilentEngine : EngineInput
    {
        void parameterChanged (int, int, ParameterValue) noexcept override {}
        void parameterRestated (int, int number, ParameterValue) noexcept override { lastRestated.store (number); }
        void beginPatchLoad() noexcept override {}
        void endPatchLoad() noexcept override {}
        bool isRenderingThread() const noexcept override { return juce::Thread::getCurrentThreadId() == audioThread.load(); }

        std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
        std::atomic<int> lastRestated { -1 };
    };

    struct ChangeCount : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    };
}

// An LV2 host builds the instance on a thread of its own and renders on another, so
// the first range or unit change an instance meets may arrive on the audio thread,
// even before the instance has rendered there and knows it as the thread that
// renders (JUCE's LV2 wrapper hands over the parameters before the first block).
// Either way the change is in force when apply returns (a later host value in the
// same block converts in the new range), the engine has heard what follows from it,
// nothing was allocated, and the editor hears of it later on the message thread.
TEST (ParameterDependencies, AChangeArrivingOnTheAudioThreadIsInForceAtOnceAllocatesNothingAndIsTold)
{
    using namespace ParameterNumber;

    struct Case
    {
        const char* name;
        int number;
        float normalised;
        std::function<bool (Tvx_ValueTreeState&)> applied;
        int heard;            // the parameter the engine hears again
        const char* follower; // the parameter whose listeners are told; none for the rate's form
    };
    const Case cases[] = {
        { "serial filter type: the separation is one-sided", filterType, 0.0f, [] (Tvx_ValueTreeState& t)
            { return t.getParameter ("FilterSep")->getNormalisableRange().start == 0.0f; }, filterSep, "FilterSep" },
        { "LFO 1 locked: its rate shows note values", lfo1Sync, 1.0f, [] (Tvx_ValueTreeState& t)
            { return dynamic_cast<Tvx_LfoRateParameter&> (*t.getParameter ("LFO1Rate")).isSyncMode(); }, lfo1Rate, nullptr },
        { "aux destination: the aux amount's unit follows", auxModDestination, 1.0f, [] (Tvx_ValueTreeState& t)
            { return dynamic_cast<ModalFloatParameter&> (*t.getParameter ("AuxModAmount")).getMode() != 0; }, auxModEnvelope,
            "AuxModAmount" },
    };

    for (const auto& c : cases)
    for (const bool threadKnown : { true, false })
    {
        SCOPED_TRACE (c.name);
        SCOPED_TRACE (threadKnown ? "the audio thread rendered before" : "the audio thread has not rendered yet");
        TreeOnlyProcessor owner;
        Tvx_ValueTreeState tree (owner, nullptr, "parameter_data");
        SilentEngine engine;
        ASSERT_FALSE (c.applied (tree));

        std::unique_ptr<ParameterDependencies> dependencies;
        std::thread host ([&] { dependencies = std::make_unique<ParameterDependencies> (tree, engine); });
        host.join();

        ChangeCount told;
        if (c.follower != nullptr)
            tree.getTarnovexParameter (juce::String (c.follower))->addChangeListener (&told);

        std::size_t allocations = 0;
        bool inForce = false;
        std::thread audio ([&]
        {
            if (threadKnown)
                engine.audioThread = juce::Thread::getCurrentThreadId();
            tree.getTarnovexParameter (c.number)->setValue (c.normalised);

            AllocationCounter counter;
            dependencies->apply (c.number, audioThreadRow, false);
            allocations = counter.count();
            inForce = c.applied (tree);
        });
        audio.join();

        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (inForce);
        EXPECT_EQ (engine.lastRestated.load(), c.heard);
        EXPECT_EQ (told.changes, 0) << "told before the message thread ran";

        if (c.follower != nullptr)
        {
            EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return told.changes > 0; }));
            tvxtest::pumpMessagesFor (100);
            EXPECT_EQ (told.changes, 1) << "told more than once";
            tree.getTarnovexParameter (juce::String (c.follower))->removeChangeListener (&told);
        }

        dependencies.reset();
        tvxtest::pumpMessagesFor (20);
    }
}

// The message thread and the audio thread may apply the same rules at the same
// moment, each from the values it read. However their writes interleave, the forms
// end as the last values of the parameters they follow say.
TEST (ParameterDependencies, RulesAppliedOnTwoThreadsAtOnceEndAsTheLastValuesSay)
{
    using namespace ParameterNumber;

    TreeOnlyProcessor owner;
    Tvx_ValueTreeState tree (owner, nullptr, "parameter_data");
    SilentEngine engine;
    ParameterDependencies dependencies (tree, engine);

    auto* type = tree.getTarnovexParameter (filterType);
    auto* destination = tree.getTarnovexParameter (auxModDestination);
    auto* sync = tree.getTarnovexParameter (lfo1Sync);
    auto& sep = dynamic_cast<FloatParameter&> (*tree.getTarnovexParameter (filterSep));
    auto& amount = dynamic_cast<ModalFloatParameter&> (*tree.getTarnovexParameter (auxModAmount));
    auto& rate = dynamic_cast<Tvx_LfoRateParameter&> (*tree.getTarnovexParameter (lfo1Rate));

    auto change = [&] (int i)
    {
        const std::pair<TarnovexParameter*, int> controlling[] = { { type, filterType },
                                                                  { destination, auxModDestination },
                                                                  { sync, lfo1Sync } };
        for (auto [p, number] : controlling)
        {
            p->setValue ((float) (i % 3) * 0.5f);
            dependencies.apply (number, EngineInput::rowOfCallingThread(), false);
        }
    };

    for (int round = 0; round < 20; ++round)
    {
        std::thread audio ([&]
        {
            engine.audioThread = juce::Thread::getCurrentThreadId();
            for (int i = 0; i < 300; ++i)
                change (i + round);
        });
        for (int i = 0; i < 300; ++i)
            change (i + round + 1);
        audio.join();

        SCOPED_TRACE (round);
        EXPECT_EQ (sep.getMinimum(), type->getValue() < 0.6875f ? 0.0f : -24.0f);
        EXPECT_EQ (amount.getMode(), juce::jlimit (0, amount.getModeCount() - 1, destination->getEngineValue().i));
        EXPECT_EQ (rate.isSyncMode(), (int) (sync->getValue() * 3.0f + 0.5f) >= 2);
        const auto& modeRange = amount.getStoredRange();
        EXPECT_EQ (amount.getDefaultReal(), modeRange.snapToLegalValue (modeRange.convertFrom0to1 (0.5f)))
            << "the default of another mode";
    }

    tvxtest::pumpMessagesFor (50);
}
