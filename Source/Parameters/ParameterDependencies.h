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
// What follows from a change is in force when apply returns, on whichever thread
// made it: the LFO rate's sync form, the separation's range and the modulation
// amounts' modes are atomic switches between forms built when the instance is, so
// the audio thread may set them too, and the engine hears the values that follow at
// once. What the engine hears, and how a host's real values convert, so never
// depends on when the message thread gets round to a change: a host may hand over
// values on its audio thread before the instance knows that thread as the one that
// renders (JUCE's LV2 wrapper does, in an instance's first block), and a later value
// in the same block already converts in the new range.
//
// Only the telling waits: the change messages the editor hears and the restated
// values for hosts that keep real values are sent on the message thread (or a
// thread holding it) at once, and from any other thread they are marked for a timer
// polling on the message thread (asked for when the instance is built), so such a
// thread never posts, allocates or locks for them. Delivering what waits may also
// be forced on any thread but the rendering one (before a state is saved, while a
// patch is applied): two threads doing so at once each deliver a notification at
// most once.
//
// The message thread and the audio thread may both apply the same rule at once.
// Each writes what it derives from the controlling parameters' current values, then
// reads them again and writes again until they agree with what it wrote: whoever
// writes last has read the controlling values after every earlier write, so the
// forms end as the last values say.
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

    // Sends the notifications of range and unit changes made on other threads that
    // still wait for the timer, now, on the calling thread. Never on the rendering
    // thread (there it leaves them to the timer).
    void applyPending();

    // Whether a parameter whose range changed tells its listeners its value again:
    // for hosts that keep real values (LV2). Any thread.
    void setRestatesReachListeners (bool shouldReach) noexcept { restatesReachListeners.store (shouldReach); }

private:
    void startTimerOnMessageThread();
    void showRateSynced (int syncNumber, int rateNumber);
    bool moveSeparationRange();
    uint32_t selectAuxModes();
    void notify (uint32_t followers);
    void queueEngineValue (int row, int number);

    Tvx_ValueTreeState& parameters;
    EngineInput& engine;

    // Parameters whose range or unit moved on another thread and whose listeners
    // have not been told yet (bits: the followers' places, see the .cpp).
    std::atomic<uint32_t> pendingNotifications { 0 };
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

        static constexpr int fastIntervalMs = 33, idleIntervalMs = 500;

        juce::CriticalSection lock;
        ParameterDependencies* owner = nullptr;
    };
    std::shared_ptr<MessageThreadLink> messageThreadLink { std::make_shared<MessageThreadLink>() };

    // Runs `call` on the message thread if this object still exists by then.
    void callOnMessageThread (std::function<void (ParameterDependencies&)> call);

    JUCE_DECLARE_NON_COPYABLE (ParameterDependencies)
};
