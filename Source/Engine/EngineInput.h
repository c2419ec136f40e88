#pragma once

#include "Core/ControlCue.h"
#include "Core/VoiceEvent.h"

#include <juce_events/juce_events.h>

// What the engine hears from the layers above it. The engine knows no parameter
// object, patch or setting: a parameter's value, a patch load and a change of a
// parameter's range or mode reach it only through these calls, which the product's
// join (TarnovexSynth) turns into events on the engine's cues:
//
//   parameterChanged     the parameter's number as the code, its engine value
//                        (real units, as the table converts it) as the value;
//   parameterRestated    the same event, sent when a parameter's range or mode
//                        changed: its normalised value stays, its real value moved;
//                        the engine takes the new one like any other value;
//   beginPatchLoad       EventCode::patchLoading 1, then EventCode::reloadChords:
//                        the keyboard stops its arpeggio's reaction to chord and
//                        hold changes and takes the coming patch's chords;
//   endPatchLoad         EventCode::patchLoading 0 once every value of the patch
//                        is queued; the effects clear their tails and the voices
//                        jump to their new settings instead of gliding there.
//
// `row` is the cue row of the calling thread (see rowOfCallingThread and
// ControlCue.h). Every call may come from any thread, the audio thread included:
// none allocates, waits or takes a lock the audio thread holds.
class EngineInput
{
public:
    virtual ~EngineInput() = default;

    virtual void parameterChanged (int row, int number, ParameterValue engineValue) noexcept = 0;
    virtual void parameterRestated (int row, int number, ParameterValue engineValue) noexcept = 0;
    virtual void beginPatchLoad() noexcept = 0;
    virtual void endPatchLoad() noexcept = 0;

    // Whether the calling thread is the one rendering the engine's current block.
    virtual bool isRenderingThread() const noexcept = 0;

    // The row a change made on the calling thread travels on: the message thread has
    // its own; every other thread writes as the audio thread's row (the join sends
    // other threads' events to a shared row of their own).
    static int rowOfCallingThread() noexcept
    {
        return juce::MessageManager::existsAndIsCurrentThread() ? messageThreadRow : audioThreadRow;
    }
};
