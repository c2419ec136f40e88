#include "Effects/Effects.h"
#include "Effects/EffectsParameterCodes.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <limits>

Effects::Effects()
    : runsAsPlugin (! juce::JUCEApplicationBase::isStandaloneApp()),
      reverb (48000.0f)
{
    echo = std::make_unique<Echo>();
    decimator = std::make_unique<CHalfBandFilterStandard>();
    decimator->enableDecimation();
    chorus = std::make_unique<ChorusIntReference>();

    // Output gain 0.25 (0.5 through both branches) until the first "Volume" event.
    decimator->setGain (0.5f);
}

Effects::~Effects() = default;

//==============================================================================
void Effects::setSampleRate (float hostRate)
{
    chorus->setSampleRate (hostRate);
    echo->setSampleRate (2.0f * hostRate);
    reverb.setSampleRate (hostRate);
}

void Effects::prepare (int newMaxBlockSize)
{
    maxBlockSize = std::max (newMaxBlockSize, 0);
    stageBuffer.free();

    if (maxBlockSize > 0)
        stageBuffer.allocate ((size_t) maxBlockSize * 4, true);

    reverb.prepare (4 * maxBlockSize);
}

void Effects::clear()
{
    // Everything that rings on: a render that starts here must not carry the tail of
    // the one before, however far below hearing it has fallen.
    echo->reset();
    chorus->clear();
    reverb.clear();
    decimator->reset();

    // A cleared chain starts at its settings rather than fading into them, so a
    // render after prepareToPlay starts as any other render would.
    chorus->finishLevelRamp();

    // Cleared stages hold nothing: as quiet as they can be.
    quietInput = quietChorus = quietEcho = quietReverb = std::numeric_limits<int>::max();
}

void Effects::setTempo (float bpm) noexcept
{
    echo->setTempo ((int) bpm);
}

//==============================================================================
void Effects::renderBlock (ControlCue<VoiceEvent>& cue, const float* voiceMix, float* outL, float* outR,
                           int numSamples, float hostBpm) noexcept
{
    if (runsAsPlugin && delaySync && hostBpm > 0.0f)
        setTempo (hostBpm);

    if (numSamples <= 0)
        return;

    pendingEvent = cue.pop();

    for (int position = 0;;)
    {
        handleParameterEvents (cue, position, numSamples);
        const int end = pendingEvent.time;
        process (voiceMix, outL, outR, position, end);

        if (end >= numSamples)
            break;

        position = end;
    }

    trackQuiet (voiceMix, numSamples);
}

//==============================================================================
void Effects::trackQuiet (const float* voiceMix, int n) noexcept
{
    if (! std::all_of (voiceMix, voiceMix + 4 * n, [] (float x) { return x == 0.0f; }))
    {
        quietInput = quietChorus = quietEcho = quietReverb = 0;
        return;
    }

    // A stage out of the chain keeps what it holds, and its count with it.
    auto track = [n] (long long& count, float peak) { count = peak < idleThreshold ? count + n : 0; };
    quietInput += n;
    if ((stageMode & 1) != 0)
        track (quietChorus, chorus->recentPeak (2 * n));
    if ((stageMode & 2) != 0)
        track (quietEcho, echo->recentPeak (2 * n));
    if (reverbEnabled != 0)
        track (quietReverb, reverb.recentPeak (n));
}

bool Effects::canSkipBlock (ControlCue<VoiceEvent>& cue, float hostBpm) const noexcept
{
    if (maxBlockSize <= 0 || quietInput == 0 || resetRequested.load (std::memory_order_acquire)
        || echo->isFadingOut() || reverb.isFadingOut())
        return false;

    for (int row = 0; row < ControlCue<VoiceEvent>::rows; ++row)
        if (cue.numUnread (row) != 0)
            return false;

    // A tempo the echo would take up this block.
    if (runsAsPlugin && delaySync && hostBpm > 0.0f
        && std::clamp ((int) hostBpm, Echo::minTempo, Echo::maxTempo) != echo->getTempo())
        return false;

    if (decimator->largestState() >= idleThreshold)
        return false;

    // The chorus's taps reach back a fraction of its ring; the whole ring is the
    // bound that needs no reckoning with depth and mode. The echo reads back its
    // delay, the reverb at most its lines' length.
    if ((stageMode & 1) != 0 && 2 * quietChorus < Chorus::ringFrames)
        return false;

    if ((stageMode & 2) != 0
        && ! (echo->isSettled() && 2 * quietEcho >= echo->longestReach() && echo->getEnvelope() < idleThreshold))
        return false;

    if (reverbEnabled != 0 && quietReverb < reverb.longestLine())
        return false;

    return true;
}

void Effects::skipBlock (float* outL, float* outR, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    std::fill (outL, outL + numSamples, 0.0f);
    std::fill (outR, outR + numSamples, 0.0f);

    if (maxBlockSize <= 0)
        return;

    // In the pieces process cuts: the chorus turns its taps at the ends of its chunks.
    for (int position = 0; position < numSamples;)
    {
        const int n = std::min (numSamples - position, maxBlockSize);

        const int mode = stageMode;

        // A chorus whose level ramps to 0 while passed over leaves the chain as it
        // would in processRange.
        if ((mode & 1) != 0)
        {
            chorus->skip (n);
            chorusActive = chorus->isLevelActive() ? 1 : 0;
            updateStageMode();
        }
        if ((mode & 2) != 0)
            echo->skip (2 * n);
        decimator->skip (n);
        if (reverbEnabled != 0)
            reverb.skip (n);

        position += n;
    }

    quietInput += numSamples;
    quietChorus += (stageMode & 1) != 0 ? numSamples : 0;
    quietEcho += (stageMode & 2) != 0 ? numSamples : 0;
    quietReverb += reverbEnabled != 0 ? numSamples : 0;
}

Effects::Memory Effects::memory() const noexcept
{
    Memory m;
    m.echo = echo->bytes();
    m.chorus = chorus->bytes();
    m.reverb = reverb.bytes();
    m.other = sizeof (*this) + sizeof (*decimator) + (std::size_t) maxBlockSize * 4 * sizeof (float);
    return m;
}

void Effects::handleParameterEvents (ControlCue<VoiceEvent>& cue, int position, int blockEnd) noexcept
{
    for (;;)
    {
        if (pendingEvent.code == -1)
        {
            pendingEvent.time = blockEnd;
            return;
        }

        // Events are expected in time order within the block. One stamped before
        // the current position is applied now; one stamped past the block's end is
        // applied in its last sample rather than lost or rendered beyond the end.
        const int time = std::clamp ((int) pendingEvent.time, position, std::max (position, blockEnd - 1));

        if (time != position)
        {
            pendingEvent.time = time;
            return;
        }

        applyEvent (pendingEvent);
        pendingEvent = cue.pop();
    }
}

void Effects::recomputeChorusActive() noexcept
{
    chorusActive = chorus->enabled ? (chorus->isLevelActive() ? 1 : 0) : 0;
    updateStageMode();
}

void Effects::applyEvent (const VoiceEvent& e) noexcept
{
    const int i = e.value.i;
    const float f = e.value.f;

    switch (e.code)
    {
        case EffectsCode::volume:               decimator->setGain (f * 0.125f); break;
        case EffectsCode::chorusLevel:          chorus->setLevel (i); recomputeChorusActive(); break;
        case EffectsCode::chorusMode:           chorus->setMode (i); break;
        case EffectsCode::effectActive:         echo->silence(); updateStageMode(); break;
        case EffectsCode::chorusRate:           chorus->setRate (f); break;
        case EffectsCode::chorusDepth:          chorus->setDepth (f); break;
        case EffectsCode::chorusState:          chorus->enabled = i != 0; recomputeChorusActive(); break;
        case EffectsCode::delayMixLeft:         echo->setMix (0, f * 0.01f); break;
        case EffectsCode::delayMixRight:        echo->setMix (1, f * 0.01f); break;
        case EffectsCode::delayFeedbackLeft:    echo->setFeedback (0, (float) i * 0.01f); break;
        case EffectsCode::delayFeedbackRight:   echo->setFeedback (1, (float) i * 0.01f); break;
        case EffectsCode::delayLengthLeft:      echo->setDelayLength (0, i); break;
        case EffectsCode::delayLengthRight:     echo->setDelayLength (1, i); break;
        case EffectsCode::delayLengthLeftSync:  echo->setSyncDivision (0, i); break;
        case EffectsCode::delayLengthRightSync: echo->setSyncDivision (1, i); break;
        case EffectsCode::delayHighpass:        echo->setHighpass (f); break;
        case EffectsCode::delayLowpass:         echo->setLowpass (f * 1000.0f); break;
        case EffectsCode::delayDucking:         echo->setDucking (i); break;
        case EffectsCode::delayFeedbackMode:    echo->setFeedbackMode (i); break;
        case EffectsCode::delayState:           echo->setActive (i); echoActive = i != 0 ? 1 : 0; updateStageMode(); break;
        case EffectsCode::delaySync:            delaySync = i != 0; echo->setSync (delaySync); break;
        case EffectsCode::reverbSize:           reverb.size = f; break;
        case EffectsCode::reverbPredelay:       reverb.predelay = f; break;
        case EffectsCode::reverbModFreq:        reverb.modulationFrequency = f; break;
        case EffectsCode::reverbModDepth:       reverb.modulationDepth = f; break;
        case EffectsCode::reverbDamping:        reverb.damping = f; break;
        case EffectsCode::reverbDecay:          reverb.decay = f; break;
        case EffectsCode::reverbMix:            reverb.mix = f; break;
        case EffectsCode::reverbState:
            if (reverbEnabled != 0 && i == 0)
                reverb.fadeOutThenClear();
            reverbEnabled = i != 0 ? 1 : 0;
            break;
        default: break; // "DelayLink" and anything else change nothing here
    }
}

//==============================================================================
void Effects::process (const float* voiceMix, float* outL, float* outR, int start, int end) noexcept
{
    if (end <= start)
        return;

    if (stageBuffer == nullptr || maxBlockSize <= 0)
    {
        // Not prepared: nothing sensible to play.
        std::fill (outL + start, outL + end, 0.0f);
        std::fill (outR + start, outR + end, 0.0f);
        return;
    }

    // The stage buffer holds one prepared block; a longer stretch runs in pieces.
    for (int position = start; position < end;)
    {
        const int n = std::min (end - position, maxBlockSize);
        processRange (voiceMix + 4 * position, outL + position, outR + position, n);
        position += n;
    }

    // The repeats and the tail fade out in the next 20 ms rather than stop dead,
    // which would click.
    if (resetRequested.load (std::memory_order_acquire))
    {
        echo->fadeOutThenSilence();
        reverb.fadeOutThenClear();
        resetRequested.exchange (false);
    }

    // An echo out of the chain is not heard: what it held goes at once.
    if ((stageMode & 2) == 0)
        echo->finishFadeOut();
}

void Effects::processRange (const float* voiceMix, float* outL, float* outR, int n) noexcept
{
    const float* decimatorInput = voiceMix;
    float* stage = stageBuffer.get();

    switch (stageMode)
    {
        case 1:
            chorusActive = chorus->process (voiceMix, stage, n);
            decimatorInput = stage;
            break;
        case 2:
            echoActive = echo->process (voiceMix, stage, 2 * n);
            decimatorInput = stage;
            break;
        case 3:
            chorusActive = chorus->process (voiceMix, stage, n);
            echoActive = echo->process (stage, stage, 2 * n);
            decimatorInput = stage;
            break;
        default:
            break;
    }

    // A chorus whose level has ramped to 0 leaves the chain here.
    updateStageMode();

    decimator->process (decimatorInput, outL, outR, n, true);

    // A reverb switched off fades its tail out before it leaves the chain.
    if (reverbEnabled != 0 || reverb.isFadingOut())
        reverb.process (outL, outR, outL, outR, n);
}
