#include "TarnovexSynth.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include "Core/EngineRandom.h"
#include "Core/ParameterNumbers.h"
#include "Parameters/Tvx_ValueTreeState.h"
#include "VK_Shared_Lib/MidiCC/MidiCCManager.h"
#include "VK_Shared_Lib/Threads/MessageThread.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
    // Parameter-object changes handed to the message thread.
    enum ParameterObjectChange : uint32_t
    {
        lfo1SyncDisplay = 1u << 0,
        lfo2SyncDisplay = 1u << 1,
        filterSepRange  = 1u << 2,
        auxModes        = 1u << 3
    };

    using namespace ParameterNumber;
}

TarnovexSynth::TarnovexSynth (Tvx_ValueTreeState& tree, varnek::MacroManager& macroManager,
                              std::shared_ptr<juce::ValueTree> settings)
    : treeState (tree), userSettings (std::move (settings)), routeMasks (ParameterRoutes::makeRouteMasks()),
      keyboardHandler (&tree.chordMemory), effects(), macroMirrors (tree, macroManager)
{
    keyboardHandler.reset();
    messageThreadLink->owner = this;

    // Range and unit changes made from other threads reach the parameter objects
    // through this timer on the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        timerRequested.store (true);
        messageThreadLink->startTimerHz (30);
    }

    // The tempo clock's gate and LFO-sync events take the parameter routing.
    tempoClock.setPostCallback ([this] (ControlCueType row, int code, ParameterValue value, int time)
                                { queueParameterEvent (row, code, value, time); });
    tempoClock.setTempoParameterReader ([this]
    {
        auto* p = treeState.getTarnovexParameter (TempoParameter::tempo);
        return p != nullptr ? realValueOf (*p, p->getRealValue()) : 120.0f;
    });

    // Each macro's moves queue its code on the row of the moving thread; the routing
    // fans it out to the parameters it drives.
    macroMirrors.attachAll ([this] (int row, int code, float value) { queueParameterEvent (row, code, value, 0); });

    engineVoice = new TarnovexVoice();
    addVoice (engineVoice);
    keyboardHandler.setRandom (engineVoice->getRandom());
    addSound (new TarnovexSound());

    for (const auto& child : treeState.state)
        if (auto* parameter = treeState.getParameter (child.getProperty ("id").toString()))
            parameter->addListener (this);

    if (userSettings != nullptr)
    {
        userSettings->addListener (this);
        readUserSettings();
    }
}

TarnovexSynth::~TarnovexSynth()
{
    {
        // Waits for a timer callback or posted call that is using this object.
        const juce::ScopedLock sl (messageThreadLink->lock);
        messageThreadLink->owner = nullptr;
        messageThreadLink->stopTimer();
    }

    if (userSettings != nullptr)
        userSettings->removeListener (this);

    for (const auto& child : treeState.state)
        if (auto* parameter = treeState.getParameter (child.getProperty ("id").toString()))
            parameter->removeListener (this);

    // A timer callback already under way on the message thread may still be
    // entering the link: the link goes last, on that thread.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr && ! juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync ([link = std::move (messageThreadLink)] {});
}

void TarnovexSynth::readUserSettings()
{
    allowTailOffOnTransportStop.store ((bool) userSettings->getProperty (varnek::IDs::allowTailOffOnTransportStop, false));
    activeMidiChannel.store ((int) userSettings->getProperty (varnek::IDs::activeMidiChannel, 0));
}

void TarnovexSynth::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    readUserSettings();
}

void TarnovexSynth::prepareToPlay (float newSampleRate, int blockSize)
{
    blockSize = juce::jmax (1, blockSize);
    setCurrentPlaybackSampleRate (newSampleRate);

    tempoClock.setSampleRate (newSampleRate);
    tempoClock.restart();
    effects.setSampleRate (newSampleRate);
    macroMirrors.setSampleRate (newSampleRate);
    engineVoice->setSampleRate (newSampleRate);
    engineVoice->reset();

    mixBuffer.allocate ((size_t) blockSize * 4, true);
    engineVoice->prepare (blockSize);
    effects.prepare (blockSize);

    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != blockSize)
        workBuffer.setSize (2, blockSize);

    preparedBlockSize = blockSize;
    keyboardHandler.reset();
    engineVoice->reset();
    noteControlMasks = { { 0xFFFFu, 0, 0, 0, 0, 0 } };
    noteControlLevels.fill (0.0f);
    subBlockPhase.store (0);
    effects.clear();

    // The engine converts values into its units when it applies them, with the rate
    // in force: every parameter is sent again so they follow the new rate, and every
    // consumer takes its events now, so the first block starts from the whole state.

    // The whole parameter state follows; what waited in the cues is superseded.
    for (auto& cue : cues)
        cue.clear();

    queueAllParameters();
    applyQueuedEvents();
    engineVoice->completePendingRebuilds();

    // The instance's random choices (free LFO phases, arpeggio octaves and notes,
    // random LFO steps, pan) start their sequence again once the parameters are in,
    // so that rendering the same input again gives the same result.
    engineVoice->restartRandomSequence();

    // A freshly prepared engine starts at its settings, as after a patch load,
    // rather than gliding there from wherever its smoothed values stood.
    engineVoice->requestSnap();
}

void TarnovexSynth::applyQueuedEvents()
{
    for (auto& cue : cues)
        cue.prepare();

    const int started = keyboardHandler.process (cues[keyboardCueIndex], cues[noteCueIndex], cues[ampCueIndex],
                                                 noteControlMasks, noteControlLevels, 0);
    engineVoice->renderBlock (cues.data(), nullptr, mixBuffer.get(), 0, started,
                              noteControlMasks.data(), noteControlLevels.data());

    // One sample of silence carries the effects' events in; its traces are cleared.
    juce::FloatVectorOperations::clear (mixBuffer.get(), 4);
    effects.renderBlock (cues[effectsCueIndex], mixBuffer.get(), workBuffer.getWritePointer (0),
                         workBuffer.getWritePointer (1), 1);
    effects.clear();
    workBuffer.clear();

    for (auto& cue : cues)
        cue.clear();
}

void TarnovexSynth::beginBlock (juce::AudioPlayHead* playHead)
{
    tempoClock.setPlayHead (playHead);
    tempoClock.beginBlock();

    // The transport stopped and nothing may ring on: silence now.
    if (tempoClock.hasTransportChanged() && ! tempoClock.isPlaying() && ! allowTailOffOnTransportStop.load())
    {
        allNotesOff (0, false);
        effects.requestReset();
    }
}

float TarnovexSynth::realValueOf (const TarnovexParameter& p, ParameterValue v) noexcept
{
    if (auto* fi = dynamic_cast<const FloatIntParameter*> (&p))
        return fi->isIntMode() ? (float) v.i : v.f;
    if (dynamic_cast<const FloatParameter*> (&p) != nullptr || dynamic_cast<const PolyFloatParameter*> (&p) != nullptr
        || dynamic_cast<const ModalFloatParameter*> (&p) != nullptr)
        return v.f;
    return (float) v.i;
}

void TarnovexSynth::pushEvent (int cue, int row, const VoiceEvent& event) noexcept
{
    auto& target = cues[(size_t) cue];

    if (row == messageThreadRow)
    {
        target.push (messageThreadRow, event);
    }
    else if (juce::Thread::getCurrentThreadId() == audioThread.load())
    {
        target.push (audioThreadRow, event);
    }
    else
    {
        const juce::SpinLock::ScopedLockType writerLock (otherThreadsLock);
        target.push (spareRow2, event);
    }
}

void TarnovexSynth::queueParameterEvent (int row, int code, ParameterValue value, int time) noexcept
{
    if (code < 0 || code >= ParameterRoutes::numCodes)
        return;

    const int mask = routeMasks[(size_t) code];

    if ((mask & ParameterRoutes::toAmpCue) != 0)
        pushEvent (ampCueIndex, row, VoiceEvent (code, value, time));

    if ((mask & ParameterRoutes::toEffectsCue) != 0)
        pushEvent (effectsCueIndex, row, VoiceEvent (code, value, time));

    if ((mask & ParameterRoutes::toKeyboardCue) != 0)
    {
        if (code == EventCode::channelZeroNote)
            pushEvent (keyboardCueIndex, row, VoiceEvent (EventCode::noteBase + ((value.i >> 8) & 0xFF),
                                                          (int) (int8_t) (value.i & 0xFF), time));
        else
            pushEvent (keyboardCueIndex, row, VoiceEvent (code, value, time));
    }

    if ((mask & ParameterRoutes::toVoiceCue) != 0)
    {
        if (code == TempoParameter::lfo1Sync || code == TempoParameter::lfo2Sync)
            tempoClock.applyLfoSync (code == TempoParameter::lfo1Sync ? 0 : 1, row != audioThreadRow, value.i);

        pushEvent (voiceCueIndex, row, VoiceEvent (code, value, (subBlockPhase.load() + time) >> 5));
    }

    if ((mask & ParameterRoutes::toMacroFanOut) != 0)
    {
        macroMirrors.fanOut (code, value.f, [&] (int number)
        {
            if (auto* target = treeState.getTarnovexParameter (number))
                queueParameterEvent (row, number, target->getEngineValue(), time);
        });
    }

    if ((mask & ParameterRoutes::toTempoClocks) != 0)
    {
        if (auto* p = treeState.getTarnovexParameter (code))
        {
            float effectsTempo = 0.0f;
            if (tempoClock.applyTempoParameter (code, row != audioThreadRow, realValueOf (*p, value), effectsTempo))
                effects.setTempo (effectsTempo);
        }
    }
}

void TarnovexSynth::queueMidiEvents (juce::MidiBuffer& midi)
{
    const int channelFilter = activeMidiChannel.load();
    auto& keyboardCue = cues[keyboardCueIndex];

    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 1)
            continue;

        const auto* data = metadata.data;
        const int status = data[0];
        const int channel = status & 0x0F;
        const int data1 = metadata.numBytes > 1 ? (data[1] & 0x7F) : 0;
        const int data2 = metadata.numBytes > 2 ? (data[2] & 0x7F) : 0;
        const int time = metadata.samplePosition;
        tempoClock.advanceTo (time);

        if (channelFilter != 0 && (status >= 0xF0 || channel + 1 != channelFilter))
            continue;

        auto push = [&] (int code, int value) { keyboardCue.push (audioThreadRow, VoiceEvent (code, value, time)); };

        switch (status & 0xF0)
        {
            case 0x90:
                push (EventCode::noteBase + (channel << 8) + data1, data2 == 0 ? -64 : data2);
                break;

            case 0x80:
                push (EventCode::noteBase + (channel << 8) + data1, -data2);
                break;

            case 0xA0:
                push (EventCode::polyPressureBase + (channel << 8) + data1, data2);
                break;

            case 0xD0:
                push (EventCode::channelPressureBase + (channel << 8), data1);
                break;

            case 0xB0:
                if (data1 >= 64 && data1 <= 69)
                    push (ControllerCode::of (data1), data2 >= 64 ? 1 : 0);
                else if (data1 == 1)
                {
                    if (auto* wheel = treeState.getParameter ("ModWheelInput"))
                        wheel->setValueNotifyingHost ((float) data2 / 127.0f);
                }
                else if (data1 == 11)
                    push (EventCode::expressionBase + (channel << 8), data2);
                else if (data1 == 123)
                    push (EventCode::allNotesOff, 0);

                // Every controller, the ones the engine uses too, may also drive
                // mapped parameters; a controller being learnt moves nothing.
                if (midiCCManager != nullptr && ! midiCCManager->isLearning())
                    midiCCManager->handleControllerMessage (channel + 1, data1, data2);
                break;

            case 0xE0:
            {
                const int bend = (data2 << 7) + data1;
                const float normalised = juce::jmax (0.0f, 0.5f + 2.0f * (float) (bend - 8192) / 32764.0f);
                if (auto* pitchBend = treeState.getParameter ("PitchBend"))
                    pitchBend->setValueNotifyingHost (normalised);
                break;
            }

            default:
                break;
        }
    }

    midi.clear();
}

int TarnovexSynth::currentRow() noexcept
{
    return juce::MessageManager::existsAndIsCurrentThread() ? messageThreadRow : audioThreadRow;
}

void TarnovexSynth::parameterValueChanged (int parameterIndex, float)
{
    const auto& parameters = treeState.processor.getParameters();
    if (! juce::isPositiveAndBelow (parameterIndex, parameters.size()))
        return;

    auto* p = dynamic_cast<TarnovexParameter*> (parameters.getUnchecked (parameterIndex));
    if (p == nullptr)
        return;

    const int row = currentRow();
    const ParameterValue v = p->getEngineValue();
    const int k = p->getNumber();

    if (k == EventCode::pitchBend || k == modWheelInput)
    {
        auto* fp = dynamic_cast<FloatParameter*> (p);
        const float normalised = juce::jlimit (0.0f, 1.0f, std::isfinite (v.f) ? v.f : 0.5f);
        const int real = fp != nullptr ? (int) fp->roundToDecimals (fp->toReal (normalised)) : 0;

        if (k == EventCode::pitchBend)
            queueParameterEvent (row, EventCode::pitchBend, real & 0xFFFF, 0);
        else
            pushEvent (keyboardCueIndex, row, VoiceEvent (EventCode::modWheel, real & 0x7F, 0));
        return;
    }

    queueParameterEvent (row, k, v, 0);
    applyParameterDependencies (k, row, v, false);
}

void TarnovexSynth::applyParameterDependencies (int number, int row, ParameterValue, bool loading)
{
    const bool all = number < 0;
    // A thread holding the message thread (a state call from a host's worker) acts
    // for it: what it changes is in force before the call returns.
    const bool onMessageThread = varnek::actsForMessageThread();
    uint32_t objectChanges = 0;

    auto queue = [&] (int k)
    {
        if (row < 0)
            return;
        if (auto* p = treeState.getTarnovexParameter (k))
            queueParameterEvent (row, k, p->getEngineValue(), 0);
    };

    // LFO sync: the rate shows note values in the synced modes. The rate's engine
    // value follows its display, so it is queued after the display changed.
    if (all || number == lfo1Sync)
        objectChanges |= lfo1SyncDisplay;
    if (all || number == lfo2Sync)
        objectChanges |= lfo2SyncDisplay;

    // The filter types from "LP 2 Pole" on spread their stages both ways: the
    // separation may go negative.
    if (all || number == filterType)
    {
        if (auto* type = treeState.getTarnovexParameter (filterType))
        {
            const float start = type->getValue() < 0.6875f ? 0.0f : -24.0f;
            pendingFilterSepStart.store (start);
            objectChanges |= filterSepRange;

            // The engine hears the separation in the new range at once.
            if (auto* sep = dynamic_cast<FloatParameter*> (treeState.getTarnovexParameter (filterSep)); sep != nullptr && row >= 0)
            {
                const float maximum = sep->getMaximum();
                const float real = sep->roundToDecimals (start + sep->getValue() * (maximum - start));
                queueParameterEvent (row, filterSep, real, 0);
            }
        }
    }

    if (all || number == auxModDestination
        || std::find (controllerDestinations.begin(), controllerDestinations.end(), number) != controllerDestinations.end())
        objectChanges |= auxModes;

    // Changes from other threads are handed to the message thread, where the editor
    // reads the parameter objects: the audio thread leaves them to the timer, any
    // other thread (which may allocate) posts them at once.
    const bool onAudioThread = juce::Thread::getCurrentThreadId() == audioThread.load();
    const bool applyNow = onMessageThread;

    if (objectChanges != 0)
    {
        if (applyNow)
            applyParameterObjectChanges (objectChanges);
        else
        {
            pendingObjectChanges.fetch_or (objectChanges);
            if (! messageThreadLink->isTimerRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
                startTimerOnMessageThread();

            if (! onAudioThread && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
                callOnMessageThread ([] (TarnovexSynth& self) { self.applyPendingParameterChanges(); });
        }

        if (applyNow || row < 0)
        {
            if ((objectChanges & lfo1SyncDisplay) != 0) queue (lfo1Rate);
            if ((objectChanges & lfo2SyncDisplay) != 0) queue (lfo2Rate);
        }
    }

    // Chord memory and keyboard hold exclude each other; a patch brings its own pair.
    if ((all || number == chordMemory) && ! loading)
    {
        auto* chord = treeState.getTarnovexParameter (chordMemory);
        auto* hold = treeState.getTarnovexParameter (keyboardHold);
        if (chord != nullptr && hold != nullptr && chord->getValue() > 0.5f && hold->getValue() > 0.5f)
        {
            // Through the host and the parameter tree, so that a saved state holds what
            // the keyboard plays; the listener call queues the new value.
            if (row >= 0)
                hold->setValueNotifyingHost (0.0f);
            else
                hold->setValue (0.0f);
        }
    }
}

void TarnovexSynth::startTimerOnMessageThread()
{
    // Timers may only start on the message thread: the first request from another
    // thread is handed over once; later ones find the timer running.
    if (timerRequested.exchange (true))
        return;

    callOnMessageThread ([] (TarnovexSynth& self) { self.messageThreadLink->startTimerHz (30); });
}

void TarnovexSynth::callOnMessageThread (std::function<void (TarnovexSynth&)> call)
{
    juce::MessageManager::callAsync ([link = messageThreadLink, call = std::move (call)]
    {
        const juce::ScopedLock sl (link->lock);
        if (link->owner != nullptr)
            call (*link->owner);
    });
}

void TarnovexSynth::MessageThreadLink::timerCallback()
{
    const juce::ScopedLock sl (lock);
    if (owner != nullptr)
        owner->applyPendingParameterChanges();
}

void TarnovexSynth::restateInNewRange (TarnovexParameter& p)
{
    // The normalised value stays; what it means changed. The engine takes the new
    // real value at once. Hosts that keep normalised values are not told: to them a
    // change would be an edit, and one made off the message thread reaches them at
    // the next block, by then perhaps older than what they set meanwhile. Hosts that
    // keep real values (LV2) must hear the new one, or they hand the old one back
    // with a saved project; theirs read the value when they next process. The
    // parameter tree is not told either: a copy of it takes every value from the
    // parameters themselves.
    queueParameterEvent (currentRow(), p.getNumber(), p.getEngineValue(), 0);

    if (restatesReachListeners.load())
        p.sendValueChangedMessageToListeners (p.getValue());
}

void TarnovexSynth::applyPendingParameterChanges()
{
    const uint32_t which = pendingObjectChanges.exchange (0);
    if (which == 0)
        return;

    applyParameterObjectChanges (which);

    const int row = currentRow();
    if ((which & lfo1SyncDisplay) != 0)
        if (auto* p = treeState.getTarnovexParameter (lfo1Rate))
            queueParameterEvent (row, lfo1Rate, p->getEngineValue(), 0);
    if ((which & lfo2SyncDisplay) != 0)
        if (auto* p = treeState.getTarnovexParameter (lfo2Rate))
            queueParameterEvent (row, lfo2Rate, p->getEngineValue(), 0);
}

void TarnovexSynth::applyParameterObjectChanges (uint32_t which)
{
    auto syncDisplay = [this] (int syncNumber, int rateNumber)
    {
        auto* sync = treeState.getTarnovexParameter (syncNumber);
        auto* rate = dynamic_cast<Tvx_LfoRateParameter*> (treeState.getTarnovexParameter (rateNumber));
        if (sync != nullptr && rate != nullptr)
            rate->setSyncMode ((int) (sync->getValue() * 3.0f + 0.5f) >= 2);
    };

    if ((which & lfo1SyncDisplay) != 0)
        syncDisplay (lfo1Sync, lfo1Rate);
    if ((which & lfo2SyncDisplay) != 0)
        syncDisplay (lfo2Sync, lfo2Rate);

    if ((which & filterSepRange) != 0)
        if (auto* sep = dynamic_cast<FloatParameter*> (treeState.getTarnovexParameter (filterSep)))
        {
            const float start = pendingFilterSepStart.load();
            if (sep->getMinimum() != start)
            {
                sep->setRangeStart (start);
                restateInNewRange (*sep);
            }
        }

    if ((which & auxModes) != 0)
    {
        auto* destination = treeState.getTarnovexParameter (auxModDestination);
        const int d = destination != nullptr ? destination->getEngineValue().i : 0;

        auto setMode = [this] (ModalFloatParameter* m, int mode)
        {
            if (m != nullptr && juce::jlimit (0, m->getModeCount() - 1, mode) != m->getMode())
            {
                m->setMode (mode);
                restateInNewRange (*m);
            }
        };

        for (int k : { auxModAmount, auxModEnvelope })
            setMode (dynamic_cast<ModalFloatParameter*> (treeState.getTarnovexParameter (k)), d);

        for (int dest : controllerDestinations)
        {
            auto* choice = treeState.getTarnovexParameter (dest);
            if (choice != nullptr && choice->getEngineValue().i >= 12)
                setMode (dynamic_cast<ModalFloatParameter*> (treeState.getTarnovexParameter (dest - 1)), d + 11);
        }
    }
}

void TarnovexSynth::queueAllParameters()
{
    const int row = currentRow();
    for (int k = 0; k < numParameterNumbers; ++k)
    {
        auto* p = treeState.getTarnovexParameter (k);
        if (p == nullptr)
            continue;

        if (k == EventCode::pitchBend || k == modWheelInput)
        {
            parameterValueChanged (p->getParameterIndex(), p->getValue());
            continue;
        }

        queueParameterEvent (row, k, p->getEngineValue(), 0);
    }

    // The engine reads an LFO's rate in the sync mode in force, and the sync modes
    // come later in the list: the rates go again after them.
    for (int k : { lfo1Rate, lfo2Rate })
        if (auto* p = treeState.getTarnovexParameter (k))
            queueParameterEvent (row, k, p->getEngineValue(), 0);
}

void TarnovexSynth::patchLoadStarting (varnek::lyx::PatchManager&)
{
    queueParameterEvent (audioThreadRow, EventCode::patchLoading, 1, 0);
    queueParameterEvent (audioThreadRow, EventCode::reloadChords, 0, 0);
}

void TarnovexSynth::patchChanged (varnek::lyx::PatchManager&)
{
    applyParameterDependencies (-1, audioThreadRow, {}, true);
    queueParameterEvent (audioThreadRow, EventCode::patchLoading, 0, 0);
    effects.requestReset();
    engineVoice->requestSnap();
}

void TarnovexSynth::renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    const int n = juce::jmin (numSamples, preparedBlockSize);
    if (n <= 0 || mixBuffer == nullptr)
    {
        output.clear (startSample, numSamples);
        return;
    }

    workBuffer.clear (0, n);

    for (auto& cue : cues)
        cue.prepare();

    tempoClock.endBlock (n);

    const int phase = subBlockPhase.load();
    const int started = keyboardHandler.process (cues[keyboardCueIndex], cues[noteCueIndex], cues[ampCueIndex],
                                                 noteControlMasks, noteControlLevels, phase);

    engineVoice->renderBlock (cues.data(), nullptr, mixBuffer.get(), n, started,
                              noteControlMasks.data(), noteControlLevels.data());
    subBlockPhase.exchange ((phase + n) & 31);

    effects.renderBlock (cues[effectsCueIndex], mixBuffer.get(), workBuffer.getWritePointer (0),
                         workBuffer.getWritePointer (1), n, tempoClock.getBpm());

    if (output.getNumChannels() == 1)
    {
        // A mono output receives the balanced sum of left and right.
        output.copyFrom (0, startSample, workBuffer, 0, 0, n);
        output.addFrom (0, startSample, workBuffer, 1, 0, n);
        output.applyGain (0, startSample, n, 0.5f);
    }
    else if (output.getNumChannels() >= 2)
    {
        output.copyFrom (0, startSample, workBuffer, 0, 0, n);
        output.copyFrom (1, startSample, workBuffer, 1, 0, n);
    }
}
