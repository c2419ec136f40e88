#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "LegacyCodebase/Conversion/LegacyConversionBatch.h"
#include "TableStorage/TableState.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Threads/AlertThreadJob.h"
#include "VK_Shared_Lib/Threads/MessageThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

void Tarnovex3AudioProcessor::MessageThreadHold::acquire()
{
    if (held || juce::MessageManager::getInstanceWithoutCreating() == nullptr || varnek::actsForMessageThread())
        return;

    // The lock is asked for once; a watchdog withdraws the request when the
    // message thread has not answered in time.
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;

    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> guard (mutex);
        if (! answered.wait_for (guard, std::chrono::milliseconds (patienceMs), [&] { return done; }))
            lock.abort();
    });

    held = lock.tryEnter();

    {
        const std::lock_guard<std::mutex> guard (mutex);
        done = true;
    }
    answered.notify_one();
    watchdog.join();
}

void Tarnovex3AudioProcessor::MessageThreadHold::release() noexcept
{
    if (std::exchange (held, false))
        lock.exit();
}

Tarnovex3AudioProcessor::Tarnovex3AudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      userDataFile (varnek::getUserDataFile()),
      userSettings (loadUserSettings()),
      perInstanceSettings (createDefaultPerInstanceSettings()),
      treeState (*this, &undoManager, "parameter_data"),
      macroManager (treeState),
      midiCCManager (treeState, varnek::getUserDataFile().getFullPathName(), "FilterFreq"),
      synth (treeState, macroManager, userSettings),
      patchManager (treeState, varnek::getUserDataFile())
{
    messageThreadHold.release();
    userSettingsAsLoaded = userSettings->createCopy();
    synth.setMidiCCManager (&midiCCManager);
    patchManager.addListener (&synth);
    patchManager.onModeParametersApplied = [this] { synth.applyParameterRules(); };
    synth.setRestatesReachListeners (wrapperType == wrapperType_LV2);
    perInstanceSettings.addListener (&reverbPresetSetting);
    treeState.initListener (&perInstanceSettings);

    stateHooks.getChords = [this] { return treeState.getChordsTree(); };
    stateHooks.getMidiCCMap = [this] { return midiCCManager.getMidiCCTree(); };
    stateHooks.getMacroData = [this] { return macroManager.getState(); };
    stateHooks.setMacroData = [this] (const juce::ValueTree& macroData) { macroManager.setState (macroData); };

    // The voice engine's tables are the "wavetable_data" of states and patches.
    stateHooks.createWavetableData = [this] { return TableState::createWavetableData (synth.getEngineVoice().getTables()); };
    stateHooks.restoreWavetableData = [this] (const juce::ValueTree& tables)
    {
        TableState::restoreWavetableData (synth.getEngineVoice().getTables(), tables);
    };

    wirePatchManager();

    // The values the parameters hold now, in the units patches store.
    patchManager.applyParameterData (patchManager.copyParameterState());

    if (wrapperType != wrapperType_AAX)
        patchManager.selectStartupPatch();

    // No patch on disk to start from (the factory folder is missing or empty): the
    // built-in initial patch plays, so a new instance never starts silent. The
    // missing-Init warning still stands.
    if (! patchManager.getCurrentPatch().isValid() && treeState.getInitPatch().isValid())
        patchManager.loadPatchTree (treeState.getInitPatch());
}

void Tarnovex3AudioProcessor::wirePatchManager()
{
    // Patches reach the macros and the tables through the same hooks as the host
    // state, so whichever part owns them plugs in once. A host state restore hands
    // the macros over itself, after the lock flags; the patch manager leaves them
    // alone meanwhile.
    patchManager.getMacroState = [this]
    {
        return stateHooks.getMacroData ? stateHooks.getMacroData() : juce::ValueTree();
    };
    patchManager.setMacroState = [this] (const juce::ValueTree& macros)
    {
        if (! restoringState.load() && stateHooks.setMacroData)
            stateHooks.setMacroData (macros);
    };
    patchManager.createWavetableData = [this]
    {
        return stateHooks.createWavetableData ? stateHooks.createWavetableData() : juce::ValueTree();
    };
    patchManager.restoreWavetableData = [this] (const juce::ValueTree& tables)
    {
        if (stateHooks.restoreWavetableData)
            stateHooks.restoreWavetableData (tables);
    };

    LegacyConversion::install (patchManager, treeState);

    stateHooks.getBrowserProperties = [this]
    {
        const auto& properties = patchManager.getBrowserProperties();
        return properties != nullptr ? *properties : juce::ValueTree();
    };
    // Browser settings are written soon after each change, not only at the end.
    patchManager.onBrowserSettingsChanged = [this]
    {
        if (writingUserFiles.load())
            saveUserSettings();
    };
}

Tarnovex3AudioProcessor::~Tarnovex3AudioProcessor()
{
    // Held until the last member is gone (the hold is the first member, so the last
    // destroyed): LV2 hosts destroy instances on their own thread while the
    // plug-in's message thread runs the parameter tree's timer, which restarts
    // itself from its own callback.
    messageThreadHold.acquire();

    // A library or conversion job whose editor closed while it ran may still be
    // writing into the patch manager: it was asked to stop, and is waited for here.
    if (juce::MessageManager::existsAndIsCurrentThread())
        varnek::gui::AlertThreadJob::joinAbandonedJobs();

    // A host that only scanned this instance leaves no file behind; one that put it to
    // use, or a settings change made meanwhile, is saved.
    if (writingUserFiles.load() || (userSettings != nullptr && ! userSettings->isEquivalentTo (userSettingsAsLoaded)))
        saveUserSettings();
    perInstanceSettings.removeListener (&reverbPresetSetting);
    patchManager.removeListener (&synth);
}

void Tarnovex3AudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    if (! writingUserFiles.load())
    {
        // Hosts may prepare from a thread of their own; the library belongs to the
        // message thread.
        const MessageThreadHold messageThreadHeld;
        startWritingUserFiles();
    }

    preparedBlockSize = juce::jmax (1, samplesPerBlock);
    const float rate = (float) sampleRate;
    synth.prepareToPlay (rate, preparedBlockSize);
    midiCCManager.setCollectorRate ((double) rate);
    chunkMidi.ensureSize (4096);
    laterMidi.ensureSize (4096);
    releasedMidi.ensureSize ((size_t) (ProgramChangeGate::capacity + 256) * 16);
    programChangeGate.prepare (sampleRate, preparedBlockSize);

    // JUCE's LV2 wrapper answers no patch:Get: a host learns a parameter's value only
    // when the plug-in reports a change. The values a new instance plays (the startup
    // patch's, not the published defaults) are reported as changes, so the host's
    // controls, automation and saved project start from them. The wrapper sends them
    // with the first block it runs; it prepares once, when the instance is made.
    if (wrapperType == wrapperType_LV2)
        for (auto* parameter : getParameters())
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void Tarnovex3AudioProcessor::startWritingUserFiles()
{
    if (writingUserFiles.exchange (true))
        return;

    patchManager.startWritingFiles();
    if (! userDataFile.getFile().existsAsFile())
        saveUserSettings();

    // Where table saves go when the shared wavetables folder is the system's: made
    // now, so the first save finds it (and the table browser lists it) on a fresh
    // machine.
    if (varnek::DataFolders::hasBasePath (varnek::DataFolders::Base::userDocuments))
        varnek::getPersonalTableFolder().createDirectory();
}

bool Tarnovex3AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void Tarnovex3AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    synth.setAudioThread();

    const int n = buffer.getNumSamples();

    if (preparedBlockSize == 0)
    {
        // Not prepared: nothing to render into.
        buffer.clear();
        midi.clear();
        return;
    }

    if (n <= preparedBlockSize)
    {
        processChunk (buffer, midi);
        return;
    }

    // A block larger than prepared renders in pieces of at most the prepared size,
    // each with the MIDI events that fall into it.
    for (int start = 0; start < n; start += preparedBlockSize)
    {
        const int length = juce::jmin (preparedBlockSize, n - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

        chunkMidi.clear();
        chunkMidi.addEvents (midi, start, length, -start);
        processChunk (piece, chunkMidi);
    }

    midi.clear();
}

void Tarnovex3AudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();

    const int channels = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
    for (int channel = getTotalNumInputChannels(); channel < channels; ++channel)
        buffer.clear (channel, 0, n);

    keyboardState.processNextMidiBuffer (midi, 0, n, true);

    if (isNonRealtime())
        renderOffline (buffer, midi);
    else
        renderInRealTime (buffer, midi);

    midi.clear();
}

void Tarnovex3AudioProcessor::renderInRealTime (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    const int channel = synth.getActiveMidiChannel();
    auto& programChange = patchManager.programChange;

    // Program changes are taken as they arrive, so several before a delivery give one
    // delivery with the last; the other events wait for the patch.
    const bool asksForPatch = programChange.processMidi (midi, channel) >= 0;

    // Events held for a program change go on waiting until its patch is in, or the
    // wait has run out; then they play first, at the block's start, after the load's
    // own events.
    auto* events = &midi;
    if (programChangeGate.isHolding())
    {
        if (programChange.isDeliveryPending() && ! programChangeGate.waitHasRunOut (n) && programChangeGate.hold (midi))
        {
            playEvents (buffer, 0, n, midi, false);
            return;
        }

        programChangeGate.release (midi, releasedMidi);
        events = &releasedMidi;
    }

    // What comes from a program change's sample on waits for its patch (with no room
    // left to keep it, it plays now with what is in).
    if (asksForPatch)
    {
        const int change = programChange.findFirstLoadRequest (*events, channel);
        if (change >= 0)
        {
            const int position = programChangeGate.split (*events, change, laterMidi);
            if (! programChangeGate.hold (laterMidi))
                events->addEvents (laterMidi, 0, -1, position);
        }
    }

    playEvents (buffer, 0, n, *events, false);
}

void Tarnovex3AudioProcessor::renderOffline (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    auto* events = &midi;

    // Held while the host still rendered in real time: the patch is loaded now.
    if (programChangeGate.isHolding())
    {
        completeProgramChange();
        programChangeGate.release (midi, releasedMidi);
        events = &releasedMidi;
    }

    // The block plays up to each program change that asks for a patch; the patch is
    // loaded right there, and the block plays on from the change's own sample. A
    // render never depends on how fast another thread was.
    for (int start = 0;;)
    {
        const int change = patchManager.programChange.findFirstLoadRequest (*events, synth.getActiveMidiChannel());
        if (change < 0)
        {
            playEvents (buffer, start, n - start, *events, true);
            return;
        }

        const int position = juce::jlimit (0, n - start, programChangeGate.split (*events, change, laterMidi));
        playEvents (buffer, start, position, *events, true);
        completeProgramChange();

        events->clear();
        events->addEvents (laterMidi, 0, -1, 0);
        start += position;
    }
}

void Tarnovex3AudioProcessor::playEvents (juce::AudioBuffer<float>& buffer, int start, int numSamples,
                                          juce::MidiBuffer& midi, bool takeProgramChanges)
{
    synth.beginBlock (getPlayHead());
    midiCCManager.processMidiBuffer (midi);
    if (numSamples > 0)
        patchManager.processAuditionMidi (midi, numSamples);
    if (takeProgramChanges) // offline: delivered in place, by the caller
        patchManager.programChange.processMidi (midi, synth.getActiveMidiChannel(), false);
    synth.queueMidiEvents (midi);

    // A program change on a piece's first sample leaves nothing to render before it;
    // the events before it are rendered with the piece after.
    if (numSamples > 0)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, numSamples);
        synth.renderNextBlock (piece, midi, 0, numSamples);
    }
}

void Tarnovex3AudioProcessor::completeProgramChange()
{
    auto& programChange = patchManager.programChange;
    if (! programChange.isDeliveryPending())
        return;

    // Offline only. The load runs on this thread, at the change's place, holding the
    // message thread off as a host's state call from a worker does; a message thread
    // that does not answer in time (its host waits for this render) is not waited for.
    // A delivery the message thread had begun for an earlier change, made in real
    // time, ends before the hold is granted.
    const MessageThreadHold messageThreadHeld;
    programChange.deliverNow();
}

juce::AudioProcessorEditor* Tarnovex3AudioProcessor::createEditor()
{
    // Not yet a use: JUCE's LV2 description step builds an editor to ask for its
    // size. The editor starts the files once it is on screen.
    return new Tarnovex3AudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Tarnovex3AudioProcessor();
}
