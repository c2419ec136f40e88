#pragma once

#include "Engine/Oscillators/AlignedFloatBuffer.h"
#include "Engine/Oscillators/VoiceBufferPointers.h"

#include <array>
#include <cstdint>
#include <vector>

// The four gains of one voice for one sub-block.
struct MixGains
{
    float osc1 = 0.0f;
    float osc2 = 0.0f;
    float noise = 0.0f;
    float ring = 0.0f;
};

namespace MixLaw
{
    // The oscillator mix of one voice: a quadratic crossfade from the oscillators to
    // noise (noiseMix 0..100), then from oscillator 1 to oscillator 2 (oscMix 0..100),
    // whose share is split between oscillator 2 and the ring product by
    // ringModulation (0 "Off", 1 "Half", 2 "Full"). level is the voice's drive; the
    // offsets come from the auxiliary modulation and are clamped with the settings.
    MixGains compute (float level, int noiseMix, int oscMix, int ringModulation,
                      int noiseOffset = 0, int oscMixOffset = 0) noexcept;
}

// Combines every active voice's oscillator 1, oscillator 2, noise and ring product
// (o1 * o2) with per-sub-block gains into the signal that enters its filter, and
// lines the oscillators' sub-block grid up with the host block: each host block
// mixes exactly twice its length, starting with what remained of the sub-block the
// previous block began.
class OscillatorMixer
{
public:
    static constexpr int numVoices = 128;
    static constexpr int subBlockLength = 64;

    OscillatorMixer() noexcept = default;
    virtual ~OscillatorMixer() = default;

    OscillatorMixer (const OscillatorMixer&) = delete;
    OscillatorMixer& operator= (const OscillatorMixer&) = delete;

    // Prepare path: sub-blocks per host block.
    void allocate (int capacity);

    // Writes the gain and output pointers into the records and takes the oscillator
    // outputs from them.
    void exchangeBufferPointers (VoiceBufferPointers* records) noexcept;

    // Voice v: n samples with the gains that ended the previous block, M whole
    // sub-blocks, then w samples with the gains of sub-block M (which become the
    // voice's last gains). Inputs and output are addressed from t samples before
    // the voices' buffer pointers.
    void mix (int voice, int wholeSubBlocks, int carry, int firstCount, int tailCount) noexcept;

    // A voice that starts: the samples before its first sub-block carry silence, so
    // the gains they are mixed with are none rather than its last note's.
    void startVoice (int voice) noexcept { lastGains[(size_t) voice] = MixGains {}; }

    float* getOutput (int voice) noexcept { return output.get() + subBlockLength + voice * stride; }
    const MixGains& getLastGains (int voice) const noexcept { return lastGains[(size_t) voice]; }
    int getCapacity() const noexcept { return capacity; }

    // Gains of sub-block i of a voice.
    MixGains getGains (int voice, int i) const noexcept;

private:
    std::vector<float> noiseGain, ringGain, osc1Gain, osc2Gain;
    std::array<const float*, numVoices> noiseInput {}, osc1Input {}, osc2Input {};
    AlignedFloatBuffer output;
    int capacity = 0;
    int stride = 0;
    std::array<MixGains, numVoices> lastGains {};
};

// The host's audio input for the voice engine. The engine never receives channels, so
// it only records whether input arrived and how long the block was.
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    void setInput (const float* const* inputs, int carry, int hostSamples) noexcept;

    int getCarry() const noexcept { return carried; }

private:
    const float* const* channels = nullptr;
    int carried = 0;
    int samples = 0;
    bool inputPresent = false;
};
