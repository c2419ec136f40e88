/*
 * Gathers note, controller and parameter changes into event cues, one per destination, and empties
 * them each time a range is rendered. Parameter changes reach their cues through a route mask,
 * while MIDI goes straight to the keyboard cue or, for pitch bend and mod wheel, through the
 * parameters. Queue a range's events before renderVoices, which consumes them and then moves
 * subBlockPhase, the position in a 32-sample grid that voice events are timed against.
 */
#include "TarnovexSynth.h"

#include "Parameters/Tvx_ValueTreeState.h"

TarnovexSynth::TarnovexSynth (Tvx_ValueTreeState& tree, std::shared_ptr<juce::ValueTree> settings)
    : treeState (tree), userSettings (std::move (settings)), routeMasks (ParameterRoutes::makeRouteMasks())
{
    addVoice (new TarnovexVoice());
    addSound (new TarnovexSound());

    // Children whose id matches no parameter are skipped. The destructor repeats this walk, so
    // both must pick the same parameters.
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

// Needs a non-null userSettings, which holds for both callers. A missing property reads false or
// 0, and channel 0 turns off the filter in queueMidiEvents.
void TarnovexSynth::readUserSettings()
{
    allowTailOffOnTransportStop.store ((bool) userSettings->getProperty ("allowTailOffOnTransportStop", false));
    activeMidiChannel.store ((int) userSettings->getProperty ("activeMidiChannel", 0));
}

void TarnovexSynth::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    readUserSettings();
}

void TarnovexSynth::prepareToPlay (float newSampleRate, int blockSize)
{
    setCurrentPlaybackSampleRate (newSampleRate);

    mixBuffer.allocate ((size_t) blockSize * 4, true);
    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != blockSize)
        workBuffer.setSize (2, blockSize);

    for (auto& cue : cues)
        cue.clear();

    subBlockPhase.store (0);
}

void TarnovexSynth::beginBlock (juce::AudioPlayHead*)
{
}

// A row other than messageThreadRow is ignored: the calling thread picks the audio row or the
// spare one, so that different threads do not write one row together.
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
        // Several threads can share this row, so they take turns; the audio thread's branch does
        // not wait on the lock.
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
        // The value packs the note above a signed low byte: 0x3C64 gives noteBase + 60 with 100,
        // and a low byte of 0xC0 reads as -64.
        if (code == EventCode::channelZeroNote)
            pushEvent (keyboardCueIndex, row, VoiceEvent (EventCode::noteBase + ((value.i >> 8) & 0xFF),
                                                          (int) (int8_t) (value.i & 0xFF), time));
        else
            pushEvent (keyboardCueIndex, row, VoiceEvent (code, value, time));
    }

    // Voice events are timed in 32-sample steps from the grid, not in samples: phase 20 and time
    // 50 give 70 >> 5 = 2.
    if ((mask & ParameterRoutes::toVoiceCue) != 0)
        pushEvent (voiceCueIndex, row, VoiceEvent (code, value, (subBlockPhase.load() + time) >> 5));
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

        // With a filter set, system messages go too, since their low four bits are not a channel.
        // Filter 3 passes status 0x92.
        if (channelFilter != 0 && (status >= 0xF0 || channel + 1 != channelFilter))
            continue;

        // Writes the audio row without pushEvent's thread check, so this method must run on the
        // audio thread.
        auto push = [&] (int code, int value) { keyboardCue.push (audioThreadRow, VoiceEvent (code, value, time)); };

        switch (status & 0xF0)
        {
            case 0x90:
                // Velocity 0 is a note-off in MIDI and is sent as -64. Note 60 on channel index 2
                // becomes noteBase + 512 + 60.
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
                // Controllers 64 to 69 become switch codes 678 to 683, on from value 64 upwards;
                // the channel is not carried.
                if (data1 >= 64 && data1 <= 69)
                    push (614 + data1, data2 >= 64 ? 1 : 0);
                else if (data1 == 1)
                {
                    if (auto* wheel = treeState.getParameter ("ModWheelInput"))
                        wheel->setValueNotifyingHost ((float) data2 / 127.0f);
                }
                else if (data1 == 11)
                    push (EventCode::expressionBase + (channel << 8), data2);
                else if (data1 == 123)
                    push (EventCode::allNotesOff, 0);
                break;

            case 0xE0:
            {
                const int bend = (data2 << 7) + data1;
                // The centre, 8192, gives 0.5 and the top, 16383, gives 1. The bottom lands just
                // under 0, which the jmax lifts back into range.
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

void TarnovexSynth::parameterValueChanged (int, float)
{
}

void TarnovexSynth::renderVoices (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    workBuffer.clear (0, numSamples);

    for (auto& cue : cues)
        cue.prepare();

    // Until the engine renders, every event of the block is consumed and dropped.
    for (auto& cue : cues)
        while (! cue.pop().isEmpty()) {}

    const int phase = subBlockPhase.load();
    // Moves on only after the cues are drained, and keeps just the remainder: phase 20 plus 50
    // samples leaves 6.
    subBlockPhase.exchange ((phase + numSamples) & 31);

    if (output.getNumChannels() == 1)
    {
        // A mono output receives half the sum of left and right.
        output.copyFrom (0, startSample, workBuffer, 0, 0, numSamples);
        output.addFrom (0, startSample, workBuffer, 1, 0, numSamples);
        output.applyGain (0, startSample, numSamples, 0.5f);
    }
    else if (output.getNumChannels() >= 2)
    {
        // The range is overwritten, not added to, and channels beyond the second are left as they
        // were.
        output.copyFrom (0, startSample, workBuffer, 0, 0, numSamples);
        output.copyFrom (1, startSample, workBuffer, 1, 0, numSamples);
    }
}
