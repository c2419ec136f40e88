#include "OscillatorMixer.h"

#include "Engine/Filter/FloatLanes.h"
#include "Engine/Kernels/KernelLevel.h"
#include "Engine/Kernels/KernelTarget.h"

#include <algorithm>

namespace MixLaw
{

MixGains compute (float level, int noiseMix, int oscMix, int ringModulation, int noiseOffset, int oscMixOffset) noexcept
{
    const float l = std::max (0.0f, level);

    const float n = (float) std::clamp (noiseMix + noiseOffset, 0, 100) * 0.01f;
    MixGains g;
    g.noise = (1.0f - (1.0f - n) * (1.0f - n)) * l;
    const float rest = (1.0f - n * n) * l;

    const float m = (float) std::clamp (oscMix + oscMixOffset, 0, 100) * 0.01f;
    g.osc1 = (1.0f - m * m) * rest;
    const float second = (1.0f - (1.0f - m) * (1.0f - m)) * rest;

    const float h = (float) (2 - std::clamp (ringModulation, 0, 2)) * 0.5f;
    g.osc2 = h * second;
    g.ring = (1.0f - h) * second;
    return g;
}

} // namespace MixLaw

void OscillatorMixer::allocate (int newCapacity)
{
    capacity = std::max (0, newCapacity);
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

//==============================================================================
// One run of one voice's samples with one set of gains:
//     out = g1 a + g2 b + gn z + gr a b
// summed left to right, with the ring term's product taken as (gr a) b. Every form
// below does exactly these operations per sample in this order (no fused
// multiply-adds), one, four, eight or sixteen samples at a time, so all give the same
// bits. The output is the mixer's own buffer, never one of the oscillators' inputs.
namespace
{
    void mixRunPortable (float* __restrict out, const float* __restrict a, const float* __restrict b,
                         const float* __restrict z, MixGains g, int count) noexcept
    {
        const float g1 = g.osc1, g2 = g.osc2, gn = g.noise, gr = g.ring;
        for (int s = 0; s < count; ++s)
            out[s] = g1 * a[s] + g2 * b[s] + gn * z[s] + gr * a[s] * b[s];
    }

#if TVX_FLOAT_LANES_SSE2
    void mixRunSse2 (float* __restrict out, const float* __restrict a, const float* __restrict b,
                     const float* __restrict z, MixGains g, int count) noexcept
    {
        const __m128 g1 = _mm_set1_ps (g.osc1), g2 = _mm_set1_ps (g.osc2);
        const __m128 gn = _mm_set1_ps (g.noise), gr = _mm_set1_ps (g.ring);
        int s = 0;
        for (; s + 4 <= count; s += 4)
        {
            const __m128 x = _mm_loadu_ps (a + s), y = _mm_loadu_ps (b + s), w = _mm_loadu_ps (z + s);
            __m128 sum = _mm_add_ps (_mm_mul_ps (g1, x), _mm_mul_ps (g2, y));
            sum = _mm_add_ps (sum, _mm_mul_ps (gn, w));
            sum = _mm_add_ps (sum, _mm_mul_ps (_mm_mul_ps (gr, x), y));
            _mm_storeu_ps (out + s, sum);
        }
        mixRunPortable (out + s, a + s, b + s, z + s, g, count - s);
    }
#endif
}

#if TVX_KERNELS_AVX2
TVX_KERNELS_AVX2_BEGIN
namespace
{
    void mixRunAvx2 (float* out, const float* a, const float* b, const float* z, MixGains g, int count) noexcept
    {
        const __m256 g1 = _mm256_set1_ps (g.osc1), g2 = _mm256_set1_ps (g.osc2);
        const __m256 gn = _mm256_set1_ps (g.noise), gr = _mm256_set1_ps (g.ring);
        int s = 0;
        for (; s + 8 <= count; s += 8)
        {
            const __m256 x = _mm256_loadu_ps (a + s), y = _mm256_loadu_ps (b + s), w = _mm256_loadu_ps (z + s);
            __m256 sum = _mm256_add_ps (_mm256_mul_ps (g1, x), _mm256_mul_ps (g2, y));
            sum = _mm256_add_ps (sum, _mm256_mul_ps (gn, w));
            sum = _mm256_add_ps (sum, _mm256_mul_ps (_mm256_mul_ps (gr, x), y));
            _mm256_storeu_ps (out + s, sum);
        }
        for (; s < count; ++s)
            out[s] = g.osc1 * a[s] + g.osc2 * b[s] + g.noise * z[s] + g.ring * a[s] * b[s];
    }
}
TVX_KERNELS_AVX2_END
#endif

#if TVX_KERNELS_AVX512
TVX_KERNELS_AVX512_BEGIN
namespace
{
    void mixRunAvx512 (float* out, const float* a, const float* b, const float* z, MixGains g, int count) noexcept
    {
        const __m512 g1 = _mm512_set1_ps (g.osc1), g2 = _mm512_set1_ps (g.osc2);
        const __m512 gn = _mm512_set1_ps (g.noise), gr = _mm512_set1_ps (g.ring);
        for (int s = 0; s < count; s += 16)
        {
            // The last group of a run shorter than sixteen is masked: nothing beyond
            // the run is read or written.
            const auto m = (__mmask16) (count - s >= 16 ? 0xffffu : (1u << (count - s)) - 1u);
            const __m512 x = _mm512_maskz_loadu_ps (m, a + s), y = _mm512_maskz_loadu_ps (m, b + s);
            const __m512 w = _mm512_maskz_loadu_ps (m, z + s);
            __m512 sum = _mm512_add_ps (_mm512_mul_ps (g1, x), _mm512_mul_ps (g2, y));
            sum = _mm512_add_ps (sum, _mm512_mul_ps (gn, w));
            sum = _mm512_add_ps (sum, _mm512_mul_ps (_mm512_mul_ps (gr, x), y));
            _mm512_mask_storeu_ps (out + s, m, sum);
        }
    }
}
TVX_KERNELS_AVX512_END
#endif

namespace
{
    using MixRun = void (*) (float*, const float*, const float*, const float*, MixGains, int) noexcept;

    MixRun chooseMixRun() noexcept
    {
        [[maybe_unused]] const auto level = KernelLevel::current();
#if TVX_KERNELS_AVX512
        if (level >= KernelLevel::avx512)
            return mixRunAvx512;
#endif
#if TVX_KERNELS_AVX2
        if (level >= KernelLevel::avx2)
            return mixRunAvx2;
#endif
#if TVX_FLOAT_LANES_SSE2
        if (level >= KernelLevel::sse2)
            return mixRunSse2;
#endif
        return mixRunPortable;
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
    if (wholeSubBlocks >= capacity)
        tailCount = 0;
    tailCount = std::clamp (tailCount, 0, subBlockLength - 1);

    float* out = getOutput (voice) - carry;
    a -= carry;
    b -= carry;
    z -= carry;

    // The gains of the voice's sub-blocks, read in place.
    const auto first = (size_t) voice * (size_t) capacity;
    const float* const g1 = osc1Gain.data() + first;
    const float* const g2 = osc2Gain.data() + first;
    const float* const gn = noiseGain.data() + first;
    const float* const gr = ringGain.data() + first;

    const MixRun run = chooseMixRun();
    int position = 0;
    run (out, a, b, z, lastGains[(size_t) voice], firstCount);
    position += firstCount;

    for (int i = 0; i < wholeSubBlocks; ++i)
    {
        run (out + position, a + position, b + position, z + position, MixGains { g1[i], g2[i], gn[i], gr[i] }, subBlockLength);
        position += subBlockLength;
    }

    if (tailCount > 0)
    {
        const int i = wholeSubBlocks;
        const MixGains g { g1[i], g2[i], gn[i], gr[i] };
        run (out + position, a + position, b + position, z + position, g, tailCount);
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
