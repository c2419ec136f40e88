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

    // The idle path. A stage counts as silent when everything it wrote for as long
    // as it can read back stayed below this: 2^-20 of the engine's full scale (about
    // -120 dB; at the loudest volume it reaches the output below -130 dBFS).
    static constexpr float idleThreshold = 1.0f / 1048576.0f;

    // True when the chain may pass over a host block instead of rendering it: its
    // input has been silence, every stage in the chain is silent by the threshold and
    // settled (no level ramp under way, no tempo or reset waiting; the echo's heads
    // may fade, skipBlock moves them as rendering would), and no event waits in its
    // cue. hostBpm as renderBlock takes it.
    bool canSkipBlock (ControlCue<VoiceEvent>& cue, float hostBpm) const noexcept;

    // Passes over numSamples of silence: writes zeros to the outputs and moves every
    // stage on as rendering silence would, less the computing (the lines take zeros,
    // the modulations move exactly as they would). Only where canSkipBlock said so.
    void skipBlock (float* outL, float* outR, int numSamples) noexcept;

    // The memory the chain holds, by part, in bytes.
    struct Memory
    {
        std::size_t echo = 0, chorus = 0, reverb = 0, other = 0;
        std::size_t total() const noexcept { return echo + chorus + reverb + other; }
    };

    Memory memory() const noexcept;

    // Any thread. From the end of the next sub-block the echo repeats and the reverb
    // tail fade out over 20 ms and are gone; the echo returns for new input once its
    // delay has filled again.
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
    // After a rendered block: how long each stage has written nothing above the
    // threshold (host samples), measured only while the input is silence.
    void trackQuiet (const float* voiceMix, int n) noexcept;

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

    // Host samples of silent input, and of quiet writes in each stage, up to now.
    long long quietInput = 0, quietChorus = 0, quietEcho = 0, quietReverb = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Effects)
};
