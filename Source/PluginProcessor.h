#pragma once

#include "ProgramChangeGate.h"
#include "TarnovexSynth.h"
#include "MidiCC/Tvx_MidiCCManager.h"
#include "Parameters/ReverbPresetSetting.h"
#include "Parameters/Tvx_ValueTreeState.h"
#include "Patches/Tvx_PatchManager.h"
#include "Settings/StateHooks.h"
#include "Settings/UserDataFile.h"
#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/Midi/MidiKeyboardState.h"
#include "VK_Shared_Lib/Parameters/MacroManager.h"
#include "VK_Shared_Lib/Threads/MessageThreadRest.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class Tarnovex3AudioProcessor : public juce::AudioProcessor
{
public:
    Tarnovex3AudioProcessor();
    ~Tarnovex3AudioProcessor() override;

    const juce::String getName() const override { return "Tarnovex3"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    Tvx_ValueTreeState& getTreeState() noexcept { return treeState; }
    TarnovexSynth& getSynth() noexcept { return synth; }
    Tvx_MidiCCManager& getMidiCCManager() noexcept { return midiCCManager; }
    varnek::MacroManager& getMacroManager() noexcept { return macroManager; }
    Tvx_PatchManager& getPatchManager() noexcept { return patchManager; }
    varnek::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    std::shared_ptr<juce::ValueTree> getUserSettings() const noexcept { return userSettings; }
    juce::ValueTree& getPerInstanceSettings() noexcept { return perInstanceSettings; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    // Settings helpers: the user data file and the two settings trees.
    static std::shared_ptr<juce::ValueTree> createDefaultUserSettings();
    static juce::ValueTree createDefaultPerInstanceSettings();
    std::shared_ptr<juce::ValueTree> loadUserSettings();
    void saveUserSettings();

    // Nothing is written to the user's data folder while an instance is only built,
    // asked for its parameters and deleted (a host's scan, or the build's own step
    // that writes the LV2 description): the patch library and the user data file are
    // first written when the instance is put to use, that is prepared, its editor
    // put on screen or its state saved. Idempotent; not on the audio thread.
    void startWritingUserFiles();
    bool writesUserFiles() const noexcept { return writingUserFiles.load(); }

    // Where the parts that own chord, macro, table and controller state plug in.
    StateHooks& getStateHooks() noexcept { return stateHooks; }

private:
    void processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void renderInRealTime (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void renderOffline (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void playEvents (juce::AudioBuffer<float>& buffer, int start, int numSamples, juce::MidiBuffer& midi,
                     bool takeProgramChanges);
    void completeProgramChange();
    void wirePatchManager();

    // Hosts may build the plug-in on a thread of their own while JUCE's message
    // thread runs beside it. The parameter tree starts its flush timer before its
    // parameters are connected to their tree entries, and a tick in that window
    // writes to entries that do not exist yet. The message thread is held off
    // while the processor is built, as JUCE's own wrappers do around such work,
    // and while a host's own thread saves, restores or destroys it: the tree's timer,
    // ticking on the message thread, must not run into a tree being taken down.
    //
    // Some hosts call from a worker thread while their message thread waits for
    // that worker: the hold would never be granted there. It is asked for a
    // bounded time and, when the message thread does not answer, the work goes on
    // without it rather than hang the host. A message thread that was only busy
    // loading a patch is still kept apart from the state call: both take the patch
    // manager's apply lock.
    class MessageThreadHold
    {
    public:
        MessageThreadHold() { acquire(); }
        ~MessageThreadHold() { release(); }
        void acquire();
        void release() noexcept;

        static constexpr int patienceMs = 500;

    private:
        juce::MessageManager::Lock lock;
        bool held = false;

        JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
    };

    MessageThreadHold messageThreadHold; // first: held while the members below are built and destroyed
    juce::SharedResourcePointer<varnek::MessageThreadRest> messageThreadRest; // no polling while idle
    UserDataFile userDataFile;
    StateHooks stateHooks;
    std::shared_ptr<juce::ValueTree> userSettings;
    juce::ValueTree perInstanceSettings;
    juce::UndoManager undoManager;
    Tvx_ValueTreeState treeState;
    varnek::MacroManager macroManager;
    Tvx_MidiCCManager midiCCManager;
    TarnovexSynth synth;
    ReverbPresetSetting reverbPresetSetting { treeState };
    Tvx_PatchManager patchManager;
    varnek::MidiKeyboardState keyboardState;

    // Hosts may hand over blocks larger than prepared: those render in pieces.
    int preparedBlockSize = 0;

    std::atomic<bool> writingUserFiles { false };
    juce::ValueTree userSettingsAsLoaded; // a scanned instance whose settings stayed so saves nothing

    // Set while a host state is being restored (see wirePatchManager).
    std::atomic<bool> restoringState { false };
    juce::MidiBuffer chunkMidi;

    // What follows a program change waits for its patch (see ProgramChangeGate);
    // the two buffers carry the events after a program change and the held events
    // let go.
    ProgramChangeGate programChangeGate;
    juce::MidiBuffer laterMidi, releasedMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tarnovex3AudioProcessor)
};
