#pragma once

#include "Core/VoiceEvent.h"
#include "Engine/EngineInput.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class Tvx_ValueTreeState;
class TarnovexParameter;

// The rules by which one parameter changes another, in one place:
//
//   - an LFO's sync mode: its rate shows note values in the synced modes, and the
//     engine hears the rate again in the mode in force;
//   - the filter type: the types from "LP 2 Pole" on spread their stages both ways,
//     so the separation's range starts at -24 instead of 0;
//   - the aux destination (and the four controllers' destinations that choose it):
//     the aux amount's, the aux envelope's and those controllers' amounts' units
//     follow the destination;
//   - chord memory switched on switches keyboard hold off (not while a patch loads:
//     a patch brings its own pair).
//
// A range or unit change belongs to the message thread, where the editor reads the
// parameter objects. Made on another thread, it is handed over: the audio thread
// leaves it to a timer polling on the message thread (asked for when the instance is
// built, so the audio thread neither allocates nor locks for it), any other thread
// posts it at once; the engine hears the new real value at once either way. Applying what waits may also be forced on any
// thread (before a state is saved, while a patch is applied): two threads doing so
// at once each apply a change at most once, and the parameter objects' range and
// mode setters are safe for concurrent writers.
class ParameterDependencies
{
public:
    ParameterDependencies (Tvx_ValueTreeState& parameters, EngineInput& engine);
    ~ParameterDependencies();

    // Applies the rules that follow from parameter `number` (-1: every rule) after
    // its value changed on the calling thread. `row` is the cue row of the engine's
    // events; -1 changes parameters but tells the engine nothing. `loading`: the
    // change is part of a patch load.
    void apply (int number, int row, bool loading);

    // Applies the range and unit changes still waiting for the message thread, now,
    // on the calling thread.
    void applyPending();

    // Whether a parameter whose range changed tells its listeners its value again:
    // for hosts that keep real values (LV2). Any thread.
    void setRestatesReachListeners (bool shouldReach) noexcept { restatesReachListeners.store (shouldReach); }

private:
    void startTimerOnMessageThread();
    void applyObjectChanges (uint32_t which);
    void restateInNewRange (TarnovexParameter&);
    void queueEngineValue (int row, int number);

    Tvx_ValueTreeState& parameters;
    EngineInput& engine;

    // Range and unit changes waiting for the message thread (bits: ObjectChange).
    std::atomic<uint32_t> pendingObjectChanges { 0 };
    std::atomic<float> pendingFilterSepStart { 0.0f };
    std::atomic<bool> timerRequested { false };
    std::atomic<bool> restatesReachListeners { false };

    // The message thread's way in: the timer and the calls posted to that thread. A
    // host may destroy the instance on a thread of its own while the message thread
    // runs (LV2 hosts do), so the link outlives this object: each entry takes the lock
    // and finds the owner gone once the destructor has cleared it, and the link, a
    // timer, is released on the message thread, after any callback in flight.
    struct MessageThreadLink : juce::Timer
    {
        void timerCallback() override;

        juce::CriticalSection lock;
        ParameterDependencies* owner = nullptr;
    };
    std::shared_ptr<MessageThreadLink> messageThreadLink { std::make_shared<MessageThreadLink>() };

    // Runs `call` on the message thread if this object still exists by then.
    void callOnMessageThread (std::function<void (ParameterDependencies&)> call);

    JUCE_DECLARE_NON_COPYABLE (ParameterDependencies)
};
