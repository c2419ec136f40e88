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

namespace
{
    class TreeOnlyProcessor : public tvxtest::StandInProcessor
    {
    public:
        using juce::AudioProcessor::processBlock;
    };

    // Takes every event and knows which thread renders.
    struct SilentEngine : EngineInput
    {
        void parameterChanged (int, int, ParameterValue) noexcept override {}
        void parameterRestated (int, int, ParameterValue) noexcept override {}
        void beginPatchLoad() noexcept override {}
        void endPatchLoad() noexcept override {}
        bool isRenderingThread() const noexcept override { return juce::Thread::getCurrentThreadId() == audioThread.load(); }

        std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
    };
}

// An LV2 host builds the instance on a thread of its own and renders on another, so
// the first range or unit change an instance meets may arrive on the audio thread.
// Handing it to the message thread must not allocate there, and the message thread
// still applies it.
TEST (ParameterDependencies, TheFirstChangeOfAnInstanceArrivingOnTheAudioThreadAllocatesNothingAndIsApplied)
{
    using namespace ParameterNumber;

    struct Case
    {
        const char* name;
        int number;
        float normalised;
        std::function<bool (Tvx_ValueTreeState&)> applied;
    };
    const Case cases[] = {
        { "serial filter type: the separation is one-sided", filterType, 0.0f, [] (Tvx_ValueTreeState& t)
            { return t.getParameter ("FilterSep")->getNormalisableRange().start == 0.0f; } },
        { "LFO 1 locked: its rate shows note values", lfo1Sync, 1.0f, [] (Tvx_ValueTreeState& t)
            { return dynamic_cast<Tvx_LfoRateParameter&> (*t.getParameter ("LFO1Rate")).isSyncMode(); } },
        { "aux destination: the aux amount's unit follows", auxModDestination, 1.0f, [] (Tvx_ValueTreeState& t)
            { return dynamic_cast<ModalFloatParameter&> (*t.getParameter ("AuxModAmount")).getMode() != 0; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TreeOnlyProcessor owner;
        Tvx_ValueTreeState tree (owner, nullptr, "parameter_data");
        SilentEngine engine;
        ASSERT_FALSE (c.applied (tree));

        std::unique_ptr<ParameterDependencies> dependencies;
        std::thread host ([&] { dependencies = std::make_unique<ParameterDependencies> (tree, engine); });
        host.join();

        std::size_t allocations = 0;
        std::thread audio ([&]
        {
            engine.audioThread = juce::Thread::getCurrentThreadId();
            tree.getTarnovexParameter (c.number)->setValue (c.normalised);

            AllocationCounter counter;
            dependencies->apply (c.number, audioThreadRow, false);
            allocations = counter.count();
        });
        audio.join();

        EXPECT_EQ (allocations, 0u);
        EXPECT_TRUE (tvxtest::pumpMessagesUntil ([&] { return c.applied (tree); }));
        dependencies.reset();
        tvxtest::pumpMessagesFor (20);
    }
}
