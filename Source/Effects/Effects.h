#pragma once

#include "Effects/Chorus.h"
#include "Effects/Echo.h"
#include "Effects/HalfBandFilter.h"
#include "Effects/Reverb.h"
#include "Core/ControlCue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

// The last stage of the audio path. The voice engine's mix (interleaved stereo at
// twice the host rate, four floats per host sample) runs through the chorus and the
// echo at that rate, the half-band decimator back to the host rate with the output
// level, and the reverb at the host rate into the two output channels.
//
// Parameters arrive only as events on the effects cue, stamped in host samples
// within the block; each block is split at the events' positions so every change
// takes effect at its sample.
class Effects
{
public:
    Effects();
    ~Effects();

    // Preparation, in this order, while no block renders.
    void setSampleRate (float hostRate);
    void prepare (int maxBlockSize);
    void clear();

    // Renders one host block of numSamples: voiceMix holds 4 x numSamples floats.
    // hostBpm is the tempo clock's current tempo; while "DelaySync" is on inside a
    // plug-in host the echo follows it (0 or less: no tempo known, nothing changes).
    void renderBlock (ControlCue<VoiceEvent>& cue, const float* voiceMix, float* outL, float* outR,
                      int numSamples, float hostBpm = 0.0f) noexcept;

    // The two halves of one sub-block: apply the events due at position, then
    // process the samples start .. end.
    void handleParameterEvents (ControlCue<VoiceEvent>& cue, int position, int blockEnd) noexcept;
    void process (const float* voiceMix, float* outL, float* outR, int start, int end) noexcept;

    // Any thread. The echo picks the new tempo up when it next runs.
    void setTempo (float bpm) noexcept;

    // Any thread. At the end of the next sub-block the echo repeats and the reverb
    // tail vanish; the echo returns for new input once its delay has filled again.
    void requestReset() noexcept { resetRequested.store (true, std::memory_order_release); }

    void updateStageMode() noexcept { stageMode = chorusActive + 2 * echoActive; }

    // 0 no stage, 1 chorus, 2 echo, 3 chorus then echo.
    int getStageMode() const noexcept { return stageMode; }
    bool isReverbEnabled() const noexcept { return reverbEnabled != 0; }
    const Echo& getEcho() const noexcept { return *echo; }
    const Chorus& getChorus() const noexcept { return *chorus; }
    const CHalfBandFilterStandard& getDecimator() const noexcept { return *decimator; }
    const ReverbUnit& getReverb() const noexcept { return reverb; }
    ReverbUnit& getReverb() noexcept { return reverb; }

private:
    void applyEvent (const VoiceEvent& e) noexcept;
    void processRange (const float* voiceMix, float* outL, float* outR, int n) noexcept;
    void recomputeChorusActive() noexcept;

    std::unique_ptr<Echo> echo;
    std::unique_ptr<CHalfBandFilterStandard> decimator;
    std::unique_ptr<Chorus> chorus;
    VoiceEvent pendingEvent;
    juce::HeapBlock<float> stageBuffer;
    int maxBlockSize = 0;
    int chorusActive = 0;
    int echoActive = 0;
    int reverbEnabled = 0;
    int stageMode = 0;
    bool runsAsPlugin = true;
    bool delaySync = false;
    ReverbUnit reverb;
    std::atomic<bool> resetRequested { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Effects)
};
