#include "TarnovexSynth.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include "Core/EngineRandom.h"
#include "Core/ParameterNumbers.h"
#include "Parameters/Tvx_ValueTreeState.h"
#include "VK_Shared_Lib/MidiCC/MidiCCManager.h"

#include <cmath>
#include <cstdlib>

namespace
{
    using namespace ParameterNumber;
}

TarnovexSynth::TarnovexSynth (Tvx_ValueTreeState& tree, varnek::MacroManager& macroManager,
                              std::shared_ptr<juce::ValueTree> settings)
    : treeState (tree), userSettings (std::move (settings)), routeMasks (ParameterRoutes::makeRouteMasks()),
      keyboardHandler (&tree.chordMemory), chordHandover (tree.chordMemory), effects(), macroMirrors (tree, macroManager)
{
    keyboardHandler.reset();
    keyboardHandler.setChordHandover (&chordHandover);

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
    if (userSettings != nullptr)
        userSettings->removeListener (this);

    for (const auto& child : treeState.state)
        if (auto* parameter = treeState.getParameter (child.getProperty ("id").toString()))
            parameter->removeListener (this);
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
    skippedBlocks.store (0);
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

bool TarnovexSynth::engineCuesAreEmpty() const noexcept
{
    // What the keyboard handler left for the engine, and what other threads queued.
    for (const int index : { ampCueIndex, voiceCueIndex, keyboardCueIndex, noteCueIndex })
        for (int row = 0; row < ControlCue<VoiceEvent>::rows; ++row)
            if (cues[(size_t) index].numUnread (row) != 0)
                return false;
    return true;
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
                    if (auto* wheel = treeState.getTarnovexParameter (modWheelInput))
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
                if (auto* pitchBend = treeState.getTarnovexParameter (EventCode::pitchBend))
                    pitchBend->setValueNotifyingHost (normalised);
                break;
            }

            default:
                break;
        }
    }

    midi.clear();
}

void TarnovexSynth::parameterValueChanged (int parameterIndex, float)
{
    const auto& parameters = treeState.processor.getParameters();
    if (! juce::isPositiveAndBelow (parameterIndex, parameters.size()))
        return;

    auto* p = dynamic_cast<TarnovexParameter*> (parameters.getUnchecked (parameterIndex));
    if (p == nullptr)
        return;

    const int row = rowOfCallingThread();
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
    dependencies.apply (k, row, false);
}

void TarnovexSynth::parameterChanged (int row, int number, ParameterValue engineValue) noexcept
{
    queueParameterEvent (row, number, engineValue, 0);
}

void TarnovexSynth::parameterRestated (int row, int number, ParameterValue engineValue) noexcept
{
    // In the engine's units a new range is only a new value.
    queueParameterEvent (row, number, engineValue, 0);
}

// The notices of a load go on the row of the loading thread, the row its parameter
// changes take, so that the keyboard handler hears them in the order they were made:
// the patch's "ChordMemory" arrives while the load is still on, and is not taken for
// a chord being learnt from the keys held.
void TarnovexSynth::beginPatchLoad() noexcept
{
    queueParameterEvent (rowOfCallingThread(), EventCode::patchLoading, 1, 0);
    queueParameterEvent (rowOfCallingThread(), EventCode::reloadChords, 0, 0);
}

void TarnovexSynth::endPatchLoad() noexcept
{
    queueParameterEvent (rowOfCallingThread(), EventCode::patchLoading, 0, 0);
    effects.requestReset();
    engineVoice->requestSnap();
}

void TarnovexSynth::queueAllParameters()
{
    const int row = rowOfCallingThread();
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
    beginPatchLoad();
}

void TarnovexSynth::patchChanged (varnek::lyx::PatchManager&)
{
    // The patch's values are in: the rules between them hold again before the
    // engine hears that the load is over.
    dependencies.apply (-1, audioThreadRow, true);

    // The patch's chord (or none) replaces the one the keyboard plays, before the
    // engine hears that the load is over.
    chordHandover.publishStoredChord();
    endPatchLoad();
}

void TarnovexSynth::renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    const int n = juce::jmin (numSamples, preparedBlockSize);
    if (n <= 0 || mixBuffer == nullptr)
    {
        output.clear (startSample, numSamples);
        return;
    }

    for (auto& cue : cues)
        cue.prepare();

    tempoClock.endBlock (n);

    const int phase = subBlockPhase.load();
    const int started = keyboardHandler.process (cues[keyboardCueIndex], cues[noteCueIndex], cues[ampCueIndex],
                                                 noteControlMasks, noteControlLevels, phase);

    const bool skip = started == 0 && idlePathEnabled.load (std::memory_order_relaxed) && engineCuesAreEmpty()
                      && effects.canSkipBlock (cues[effectsCueIndex], tempoClock.getBpm()) && engineVoice->isAtRest();

    if (skip)
        engineVoice->skipBlock (n, noteControlMasks.data(), noteControlLevels.data());
    else
        engineVoice->renderBlock (cues.data(), nullptr, mixBuffer.get(), n, started,
                                  noteControlMasks.data(), noteControlLevels.data());

    subBlockPhase.exchange ((phase + n) & 31);

    if (skip)
    {
        // A skipped block is silence: the effects write their zeros straight into a
        // stereo output, and a mono one is cleared, without a pass through the work
        // buffer.
        if (output.getNumChannels() >= 2)
        {
            effects.skipBlock (output.getWritePointer (0, startSample), output.getWritePointer (1, startSample), n);
        }
        else
        {
            effects.skipBlock (workBuffer.getWritePointer (0), workBuffer.getWritePointer (1), n);
            if (output.getNumChannels() == 1)
                output.clear (0, startSample, n);
        }

        skippedBlocks.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    workBuffer.clear (0, n);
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
