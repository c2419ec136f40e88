/*
 * Blends each voice's two oscillators, their product and noise into the buffer its filter reads.
 * allocate sizes the gain arrays and the output; exchangeBufferPointers then trades addresses with
 * the voice records, so it has to run again after each allocate. mix works through a block in
 * three runs: the rest of a sub-block begun earlier, whole sub-blocks, and the start of a last one
 * whose gains it keeps for the next call.
 */
#include "OscillatorMixer.h"

#include <algorithm>

namespace MixLaw
{

MixGains compute (float level, int noiseMix, int oscMix, int ringModulation, int noiseOffset, int oscMixOffset) noexcept
{
    const float l = std::max (0.0f, level);

    const float n = (float) std::clamp (noiseMix + noiseOffset, 0, 100) * 0.01f;
    MixGains g;
    // Both curves are above linear in the middle: noiseMix 50 gives noise and oscillators 0.75 of
    // the level each.
    g.noise = (1.0f - (1.0f - n) * (1.0f - n)) * l;
    const float rest = (1.0f - n * n) * l;

    const float m = (float) std::clamp (oscMix + oscMixOffset, 0, 100) * 0.01f;
    g.osc1 = (1.0f - m * m) * rest;
    const float second = (1.0f - (1.0f - m) * (1.0f - m)) * rest;

    // "Full" makes h zero, so oscillator 2's own signal vanishes and its whole share goes to the
    // ring product.
    const float h = (float) (2 - std::clamp (ringModulation, 0, 2)) * 0.5f;
    g.osc2 = h * second;
    g.ring = (1.0f - h) * second;
    return g;
}

} // namespace MixLaw

void OscillatorMixer::allocate (int newCapacity)
{
    capacity = std::max (0, newCapacity);
    // The extra sub-block per voice is room in front of getOutput, where mix writes up to 64
    // carried samples.
    stride = (capacity + 1) * subBlockLength;

    const auto perVoice = (size_t) numVoices * (size_t) capacity;
    noiseGain.assign (perVoice, 0.0f);
    ringGain.assign (perVoice, 0.0f);
    osc1Gain.assign (perVoice, 0.0f);
    osc2Gain.assign (perVoice, 0.0f);
    output.allocate ((size_t) numVoices * (size_t) stride);
    lastGains.fill (MixGains {});
}

void OscillatorMixer::exchangeBufferPointers (VoiceBufferPointers* records) noexcept
{
    if (capacity == 0)
        return;

    for (int v = 0; v < numVoices; ++v)
    {
        auto& r = records[v];
        const auto offset = (size_t) v * (size_t) capacity;
        r.noiseGain = noiseGain.data() + offset;
        r.osc1Gain = osc1Gain.data() + offset;
        r.osc2Gain = osc2Gain.data() + offset;
        r.ringGain = ringGain.data() + offset;
        r.mixOutput = getOutput (v);
        // The records must already hold the oscillator outputs here; mix skips a voice with a null
        // input.
        noiseInput[(size_t) v] = r.noiseOutput;
        osc1Input[(size_t) v] = r.output1;
        osc2Input[(size_t) v] = r.output2;
    }
}

MixGains OscillatorMixer::getGains (int voice, int i) const noexcept
{
    const auto k = (size_t) voice * (size_t) capacity + (size_t) i;
    return { osc1Gain[k], osc2Gain[k], noiseGain[k], ringGain[k] };
}

namespace
{
    inline void mixRun (float* out, const float* a, const float* b, const float* z, const MixGains& g, int count) noexcept
    {
        for (int s = 0; s < count; ++s)
            out[s] = g.osc1 * a[s] + g.osc2 * b[s] + g.noise * z[s] + g.ring * a[s] * b[s];
    }
}

void OscillatorMixer::mix (int voice, int wholeSubBlocks, int carry, int firstCount, int tailCount) noexcept
{
    const float* a = osc1Input[(size_t) voice];
    const float* b = osc2Input[(size_t) voice];
    const float* z = noiseInput[(size_t) voice];

    if (capacity == 0 || a == nullptr || b == nullptr || z == nullptr)
        return;

    // Never beyond what the buffers hold, whatever the caller asks.
    wholeSubBlocks = std::clamp (wholeSubBlocks, 0, capacity);
    carry = std::clamp (carry, 0, subBlockLength);
    firstCount = std::clamp (firstCount, 0, carry);
    // The tail takes its gains from sub-block wholeSubBlocks, which does not exist once the whole
    // capacity is used.
    if (wholeSubBlocks >= capacity)
        tailCount = 0;
    tailCount = std::clamp (tailCount, 0, subBlockLength - 1);

    float* out = getOutput (voice) - carry;
    a -= carry;
    b -= carry;
    z -= carry;

    int position = 0;
    mixRun (out, a, b, z, lastGains[(size_t) voice], firstCount);
    position += firstCount;

    for (int i = 0; i < wholeSubBlocks; ++i)
    {
        const MixGains g = getGains (voice, i);
        mixRun (out + position, a + position, b + position, z + position, g, subBlockLength);
        position += subBlockLength;
    }

    if (tailCount > 0)
    {
        const MixGains g = getGains (voice, wholeSubBlocks);
        mixRun (out + position, a + position, b + position, z + position, g, tailCount);
        // Without a tail the old gains may stay: the next block then starts on a sub-block
        // boundary or is still inside the same carried sub-block.
        lastGains[(size_t) voice] = g;
    }
}

void AudioInput::setInput (const float* const* inputs, int carry, int hostSamples) noexcept
{
    carried = carry;
    channels = inputs;
    inputPresent = inputs != nullptr;
    if (inputPresent)
        samples = hostSamples;
}
