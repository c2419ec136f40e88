#pragma once

#include "Core/ControlCue.h"
#include "Effects/Effects.h"
#include "Engine/Keyboard/ChordHandover.h"
#include "Engine/Keyboard/KeyboardHandler.h"
#include "Engine/Tempo/Tvx_TempoAndSync.h"
#include "Parameters/Tvx_MacroParameter.h"
#include "Engine/Voice/Voice.h"
#include "Engine/ParameterEventRoutes.h"
#include "Engine/EngineInput.h"
#include "Parameters/ParameterDependencies.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class Tvx_ValueTreeState;
class TarnovexParameter;
namespace varnek { class MidiCCManager; }

// The single framework voice, which carries the whole voice engine. The framework
// never renders it: the synthesiser drives the engine directly.
class TarnovexVoice : public juce::SynthesiserVoice,
                      public Voice
{
public:
    bool canPlaySound (juce::SynthesiserSound* sound) override { return sound != nullptr; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}

    // Without tail-off every amplifier falls silent at once.
    void stopNote (float, bool allowTailOff) override
    {
        if (! allowTailOff)
            silenceAll();
    }

    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void aftertouchChanged (int) override {}
    void channelPressureChanged (int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    using juce::SynthesiserVoice::renderNextBlock;
};

class TarnovexSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// The plug-in's synthesiser: the place where the audio thread, the parameter model
// and the patch manager hand work to the voice engine and the effects. It is the
// engine's EngineInput: what the parameters and patches tell the engine becomes
// events on the engine's cues here.
class TarnovexSynth : public juce::Synthesiser,
                      public varnek::lyx::PatchManager::Listener,
                      public juce::AudioProcessorParameter::Listener,
                      public EngineInput,
                      private juce::ValueTree::Listener
{
public:
    enum CueIndex { ampCueIndex = 0, voiceCueIndex, keyboardCueIndex, noteCueIndex, effectsCueIndex, numCues };

    TarnovexSynth (Tvx_ValueTreeState& parameterTree, varnek::MacroManager& macroManager,
                   std::shared_ptr<juce::ValueTree> userSettings);
    ~TarnovexSynth() override;

    void prepareToPlay (float newSampleRate, int blockSize);

    // Start of every host block, before any MIDI pass. The play head may be null.
    void beginBlock (juce::AudioPlayHead* playHead);

    // MIDI to time-stamped events; leaves the buffer empty.
    void queueMidiEvents (juce::MidiBuffer& midi);

    ControlCue<VoiceEvent>& getCue (int index) noexcept { return cues[(size_t) index]; }

    // Host samples of the current 32-sample sub-block already rendered before this block.
    int getSubBlockPhase() const noexcept { return subBlockPhase.load(); }

    // The sub-block index of host sample s of the coming block.
    int subBlockOf (int sampleInBlock) const noexcept { return (subBlockPhase.load() + sampleInBlock) >> 5; }

    // Routes one event to every destination its code names. `row` is
    // messageThreadRow for changes made on the message thread, audioThreadRow for
    // every other thread (see pushEvent).
    void queueParameterEvent (int row, int code, ParameterValue value, int time) noexcept;

    // Pushes to one cue. Row 1 belongs to the message thread and row 0 to the audio
    // thread; an event for row 0 from any other thread (a host's automation or
    // state thread, a patch load) goes to row 2, whose writers take turns through a
    // lock that the audio thread never takes.
    void pushEvent (int cue, int row, const VoiceEvent& event) noexcept;

    // Marks the calling thread as the audio thread for the coming block.
    void setAudioThread() noexcept { audioThread.store (juce::Thread::getCurrentThreadId()); }

    int getActiveMidiChannel() const noexcept { return activeMidiChannel.load(); }
    bool allowsTailOffOnTransportStop() const noexcept { return allowTailOffOnTransportStop.load(); }

    // The controller map that every controller message of the MIDI pass reaches
    // (unless it is learning). Set once, before the first block; may stay null.
    void setMidiCCManager (varnek::MidiCCManager* manager) noexcept { midiCCManager = manager; }

    // juce::AudioProcessorParameter::Listener: any thread.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    // Tells the editor and real-value hosts, now, on the calling thread, of the range
    // and unit changes made on other threads whose notices still wait for the timer
    // (the ranges themselves are in force already): before a state is saved or while
    // a patch is applied. The rules are ParameterDependencies'.
    void applyPendingParameterChanges() { dependencies.applyPending(); }

    // Brings every range and unit that follows a mode parameter in line with the
    // modes as they are now, whether or not a mode changed: a patch load sets its
    // mode parameters first and only then the values read in their ranges.
    void applyParameterRules()
    {
        dependencies.apply (-1, -1, true);
        dependencies.applyPending();
    }

    // Whether a parameter whose range changed tells its listeners its value again:
    // for hosts that keep real values (LV2). Any thread.
    void setRestatesReachListeners (bool shouldReach) noexcept { dependencies.setRestatesReachListeners (shouldReach); }

    // EngineInput
    void parameterChanged (int row, int number, ParameterValue engineValue) noexcept override;
    void parameterRestated (int row, int number, ParameterValue engineValue) noexcept override;
    void beginPatchLoad() noexcept override;
    void endPatchLoad() noexcept override;
    bool isRenderingThread() const noexcept override { return juce::Thread::getCurrentThreadId() == audioThread.load(); }

    // Queues every parameter's current engine value, so that the engine and the
    // effects hold the whole parameter state (after a rate change, for example).
    void queueAllParameters();

    // varnek::lyx::PatchManager::Listener
    void patchLoadStarting (varnek::lyx::PatchManager&) override;
    void patchChanged (varnek::lyx::PatchManager&) override;

    // The idle path: a block with no events, while the engine is at rest and the
    // effects' tails have fallen below their threshold, is passed over rather than
    // rendered (see Voice::isAtRest and Effects::canSkipBlock). On unless a test
    // compares renders with and without it. Any thread.
    void setIdlePathEnabled (bool enabled) noexcept { idlePathEnabled.store (enabled); }
    // Blocks passed over since prepareToPlay.
    int64_t getSkippedBlocks() const noexcept { return skippedBlocks.load (std::memory_order_relaxed); }

    TarnovexVoice& getEngineVoice() noexcept { return *engineVoice; }
    Effects& getEffects() noexcept { return effects; }

protected:
    void renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void readUserSettings();
    void applyQueuedEvents();
    bool engineCuesAreEmpty() const noexcept;

    // The real value an event of this parameter carries, as a float.
    static float realValueOf (const TarnovexParameter& p, ParameterValue v) noexcept;

    Tvx_ValueTreeState& treeState;
    std::shared_ptr<juce::ValueTree> userSettings;

    std::array<ControlCue<VoiceEvent>, numCues> cues;

    // Row 2 takes the events of threads that are neither the audio nor the message
    // thread (a host's automation or state thread); they may be several, so they
    // take turns through this lock. The reader never takes it.
    juce::SpinLock otherThreadsLock;
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };

    std::atomic<int> subBlockPhase { 0 };
    const std::array<int, 823> routeMasks;

    TarnovexVoice* engineVoice = nullptr;
    KeyboardHandler keyboardHandler;

    // The chord memory's way to the keyboard handler and back: a loaded patch's or
    // state's chord is published when the load ends, a chord learnt while playing
    // is written back into the chord memory (and so into saved states and patches).
    ChordHandover chordHandover;
    KeyboardHandler::NoteControlMasks noteControlMasks { { 0xFFFFu, 0, 0, 0, 0, 0 } };
    KeyboardHandler::NoteControlLevels noteControlLevels {};
    Effects effects;
    Tvx_TempoAndSync tempoClock;
    Tvx_MacroMirrors macroMirrors;

    juce::HeapBlock<float, true> mixBuffer;
    juce::AudioBuffer<float> workBuffer;
    int preparedBlockSize = 0;

    std::atomic<bool> idlePathEnabled { true };
    std::atomic<int64_t> skippedBlocks { 0 };

    std::atomic<bool> allowTailOffOnTransportStop { true };
    std::atomic<int> activeMidiChannel { 0 };
    varnek::MidiCCManager* midiCCManager = nullptr;

    // Last, so that it goes first: its timer and posted calls reach into the rest.
    ParameterDependencies dependencies { treeState, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnovexSynth)
};
