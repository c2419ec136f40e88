#include "WavetableOscillator.h"

#include "Engine/Kernels/KernelLevel.h"
#include "Engine/Tables/FrameCache.h"
#include "Engine/Kernels/KernelTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
    inline float interpolate (const float* buffer, float phase) noexcept
    {
        const int i = (int) phase;
        const float t = phase - (float) i;
        const float y0 = buffer[i & 255];
        const float y1 = buffer[(i + 1) & 255];
        const float y2 = buffer[(i + 2) & 255];
        const float y3 = buffer[(i + 3) & 255];

        const float c1 = (float) (((double) y2 - (double) y0) * 0.5);
        const float c3 = (y3 - y1) * 0.5f + 2.0f * (y1 - y2) + c1;
        const float c2 = -(y1 - y2 + c1 + c3);
        const float value = ((c3 * t + c2) * t + c1) * t + y1;
        return juce::jlimit (-1.0f, 1.0f, value);
    }

    inline float advanced (float phase, float increment) noexcept
    {
        phase += increment;
        if (phase >= 256.0f)
            phase -= 256.0f;
        return phase;
    }
}

#define TVX_KERNEL_BODY "Engine/Tables/WavetableKernels.inl"
#include "Engine/Kernels/KernelForms.inl"

namespace
{
   #if TVX_FLOAT_LANES_SSE2
    // Four samples at a time, at phases ph.
    inline void interpolateFour (const float* cycle, FloatLanes ph, float* out) noexcept
    {
        const IntLanes index = truncated (ph);
        int at[4];
        (index & 255).store (at);
        sse2Form::sampleAt (cycle, at, ph - toFloat (index)).store (out);
    }
   #endif
}

#if TVX_KERNELS_AVX2
TVX_KERNELS_AVX2_BEGIN
#include "Engine/Kernels/Avx2Lanes.h"
namespace
{
namespace avx2Kernel
{
    // A sample's index in the cycle from its phase: the truncation the lanes make.
    inline int indexOf (float phase) noexcept
    {
        return _mm_cvttss_si32 (_mm_set_ss (phase)) & 255;
    }

    // The four-lane form's arithmetic, operation for operation, eight samples at a
    // time: samples 0..3 in the low half of every register, 4..7 in the high half.
    // The table indices come from the phases one by one, which keeps them off the
    // shuffle unit that the loads' transpose already keeps busy.
    inline void interpolateEight (const float* cycle, const float (&p)[8], float* out) noexcept
    {
        const __m256 ph = _mm256_setr_ps (p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        const __m256 t = _mm256_sub_ps (ph, _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (ph)));
        const int at[8] = { indexOf (p[0]), indexOf (p[1]), indexOf (p[2]), indexOf (p[3]),
                            indexOf (p[4]), indexOf (p[5]), indexOf (p[6]), indexOf (p[7]) };
        avx2Form::sampleAt (cycle, at, t).store (out);
    }

    // Eight phases, then their eight samples, group after group: the running phase
    // sum is the only chain from sample to sample, and the processor interpolates
    // one group while it adds up the next. Returns how many samples it wrote (a
    // multiple of eight); phase moves past them.
    int render (const float* cycle, float& phase, float increment, float* out, int n) noexcept
    {
        float p = phase;
        int k = 0;
        for (; k + 8 <= n; k += 8)
        {
            // Kept in registers (the array only names them): a vector load of phases
            // just stored one by one would wait for the stores.
            float phases[8];
            for (auto& q : phases)
            {
                q = p;
                p = advanced (p, increment);
            }
            interpolateEight (cycle, phases, out + k);
        }
        phase = p;
        return k;
    }
}
}
TVX_KERNELS_AVX2_END
#endif

#if TVX_KERNELS_AVX512
TVX_KERNELS_AVX512_BEGIN
#include "Engine/Kernels/Avx512Lanes.h"
namespace
{
namespace avx512Kernel
{
    // Readers side by side: lane r plays reader r, so a step of sixteen lanes is one
    // sample of each reader, and every lane's phase runs through advanced's float
    // operations, the same sequence the reader gives alone.
    constexpr int lanes = WavetableOscillator::maximumSideBySide;

    // advanced on every lane.
    inline __m512 advanced (__m512 p, __m512 increment) noexcept
    {
        const __m512 wrap = _mm512_set1_ps (256.0f);
        p = _mm512_add_ps (p, increment);
        return _mm512_mask_sub_ps (p, _mm512_cmp_ps_mask (p, wrap, _CMP_GE_OQ), p, wrap);
    }

    // Sixteen registers of one sample per lane into sixteen registers of sixteen
    // samples of one lane each: rows[s] lane r becomes rows[r] lane s.
    inline void transpose (__m512 (&rows)[lanes]) noexcept
    {
        // Within each quarter first: afterwards quarter q of rows[4g + j] holds lane
        // 4q + j of rows 4g .. 4g + 3.
        for (int g = 0; g < 4; ++g)
            avx512Lanes::transposeEachQuarter (rows[4 * g], rows[4 * g + 1], rows[4 * g + 2], rows[4 * g + 3]);

        // Then the quarters: lane 4q + j gathers quarter q of rows j, 4 + j, 8 + j
        // and 12 + j.
        for (int j = 0; j < 4; ++j)
        {
            const __m512 a = rows[j], b = rows[4 + j], c = rows[8 + j], d = rows[12 + j];
            const __m512 ab02 = _mm512_shuffle_f32x4 (a, b, _MM_SHUFFLE (2, 0, 2, 0));
            const __m512 ab13 = _mm512_shuffle_f32x4 (a, b, _MM_SHUFFLE (3, 1, 3, 1));
            const __m512 cd02 = _mm512_shuffle_f32x4 (c, d, _MM_SHUFFLE (2, 0, 2, 0));
            const __m512 cd13 = _mm512_shuffle_f32x4 (c, d, _MM_SHUFFLE (3, 1, 3, 1));
            rows[j] = _mm512_shuffle_f32x4 (ab02, cd02, _MM_SHUFFLE (2, 0, 2, 0));
            rows[4 + j] = _mm512_shuffle_f32x4 (ab13, cd13, _MM_SHUFFLE (2, 0, 2, 0));
            rows[8 + j] = _mm512_shuffle_f32x4 (ab02, cd02, _MM_SHUFFLE (3, 1, 3, 1));
            rows[12 + j] = _mm512_shuffle_f32x4 (ab13, cd13, _MM_SHUFFLE (3, 1, 3, 1));
        }
    }

    // Up to sixteen readers (count) in whole groups of sixteen samples: phases and
    // increments per lane (unused lanes stand still at 0 and read lane 0's cycle),
    // samples to outs[r] for the used lanes. Returns how many samples it wrote;
    // phases moves past them.
    int render (const float* base, const int32_t* offsets, float* phases, const float* increments,
                float* const* outs, int count, int n) noexcept
    {
        const __m512i at = _mm512_loadu_si512 (offsets);
        const __m512 increment = _mm512_loadu_ps (increments);
        __m512 p = _mm512_loadu_ps (phases);

        // Up to 64 samples at a time: first every step's indices and fractions, then
        // the samples. The indices are read back from memory one by one long after
        // they were stored: taking them out of a register would keep the shuffle
        // unit busy, and reading them back at once would wait for the stores.
        constexpr int chunk = 64;
        alignas (64) int32_t where[chunk][lanes];
        alignas (64) float fractions[chunk][lanes];

        int k = 0;
        while (k + lanes <= n)
        {
            const int steps = std::min (chunk, (n - k) / lanes * lanes);

            for (int s = 0; s < steps; ++s)
            {
                const __m512i index = _mm512_cvttps_epi32 (p);
                _mm512_store_ps (fractions[s], _mm512_sub_ps (p, _mm512_cvtepi32_ps (index)));
                _mm512_store_si512 (where[s], _mm512_add_epi32 (_mm512_and_si512 (index, _mm512_set1_epi32 (255)), at));
                p = advanced (p, increment);
            }

            for (int s = 0; s < steps; s += lanes, k += lanes)
            {
                __m512 rows[lanes];
                for (int j = 0; j < lanes; ++j)
                    rows[j] = avx512Form::sampleAt (base, where[s + j], _mm512_load_ps (fractions[s + j])).v;

                transpose (rows);

                for (int r = 0; r < count; ++r)
                    _mm512_storeu_ps (outs[r] + k, rows[r]);
            }
        }

        _mm512_storeu_ps (phases, p);
        return k;
    }
}
}
TVX_KERNELS_AVX512_END
#endif

float WavetableOscillator::tick() noexcept
{
    if (table == nullptr)
        return 0.0f;

    const float value = interpolate (buffer.data(), phase);
    advance();
    return value;
}

const std::array<float, 100> WavetableOscillator::centsTable = []
{
    std::array<float, 100> t {};
    for (int i = 0; i < 100; ++i)
        t[(size_t) i] = (float) std::pow (2.0, i / 1200.0);
    return t;
}();

WavetableOscillator::WavetableOscillator() = default;

void WavetableOscillator::setSampleRate (float rate) noexcept
{
    if (rate == sampleRate)
        return;

    sampleRate = rate;
    updateIncrement();
}

void WavetableOscillator::setFrequency (float f) noexcept
{
    const bool flagged = table != nullptr && table->testAndClearChanged (readerIndex);

    // The table's rate moving under a frequency that stays changes the harmonic count
    // too (the key's range was seen at keyRate).
    if (f == frequency && ! flagged && ! framePending && (table == nullptr || table->getSampleRate() == keyRate))
        return;

    frequency = f;

    // Re-render only when the cycle would differ: a new table generation, a frame
    // selected since, or for a wavetable a different number of harmonics. A vibrato
    // within one harmonic count costs no transform.
    if (table != nullptr)
    {
        const int key = renderKeyOf (f);

        if (flagged || framePending || key != renderedKey)
            renderFrame (key);
    }

    updateIncrement();
}

int WavetableOscillator::renderKeyOf (float f) noexcept
{
    const float rate = table->getSampleRate();

    // Within the range (a NaN never is).
    if (rate == keyRate && f >= keyLow && f <= keyHigh)
        return keyOfRange;

    const int key = table->getRenderKey (f);

    if (rate == keyRate && key == keyOfRange && keyLow <= keyHigh)
    {
        keyLow = juce::jmin (keyLow, f);
        keyHigh = juce::jmax (keyHigh, f);
    }
    else if (! std::isnan (f))
    {
        keyRate = rate;
        keyOfRange = key;
        keyLow = keyHigh = f;
    }

    return key;
}

void WavetableOscillator::updateIncrement() noexcept
{
    // No rate yet, or a frequency below zero: stand still rather than run backwards.
    if (! (sampleRate > 0.0f) || ! (frequency > 0.0f))
    {
        increment = 0.0f;
        return;
    }

    increment = juce::jmin (128.0f, 256.0f / sampleRate * frequency);
}

void WavetableOscillator::advance() noexcept
{
    phase = advanced (phase, increment);
}

void WavetableOscillator::renderBlock (float* out, int numSamples) noexcept
{
    if (table == nullptr)
    {
        std::fill (out, out + numSamples, 0.0f);
        return;
    }

    // Locals keep the phase out of memory, which out might otherwise alias. Every
    // form interleaves the phases with the samples, a few at a time (see
    // avx2Kernel::render), and all give the same samples.
    const float* cycle = buffer.data();
    float p = phase;
    const float inc = increment;
    int k = 0;

    const auto level = KernelLevel::current();
   #if TVX_KERNELS_AVX2
    if (level >= KernelLevel::avx2)
        k = avx2Kernel::render (cycle, p, inc, out, numSamples);
   #endif
   #if TVX_FLOAT_LANES_SSE2
    for (; level != KernelLevel::portable && k + 4 <= numSamples; k += 4)
    {
        const float p0 = p; p = advanced (p, inc);
        const float p1 = p; p = advanced (p, inc);
        const float p2 = p; p = advanced (p, inc);
        const float p3 = p; p = advanced (p, inc);
        interpolateFour (cycle, FloatLanes::of (p0, p1, p2, p3), out + k);
    }
   #endif

    for (; k < numSamples; ++k)
    {
        out[k] = interpolate (cycle, p);
        p = advanced (p, inc);
    }

    phase = p;
}

namespace
{
    // Fewer readers than this ready at once read one by one: a step of the lanes
    // costs as much with a few lanes in use as with all of them, and with all
    // sixteen it measured only about 1.4 times as fast as the one-by-one form.
    constexpr int minimumSideBySide = 12;
}

bool WavetableOscillator::readsSideBySide (int count) noexcept
{
   #if TVX_KERNELS_AVX512
    return count >= minimumSideBySide && KernelLevel::current() >= KernelLevel::avx512;
   #else
    juce::ignoreUnused (count);
    return false;
   #endif
}

void WavetableOscillator::renderBlocks (WavetableOscillator* const* readers, float* const* outs, int count, int numSamples) noexcept
{
   #if TVX_KERNELS_AVX512
    if (readsSideBySide (count))
    {
        int r = 0;
        while (r < count)
        {
            // The next readers that can share the lanes: bound to a table, with a
            // cycle that a 32-bit index reaches from the first one's.
            constexpr int lanes = avx512Kernel::lanes;
            WavetableOscillator* group[lanes];
            float* groupOut[lanes];
            alignas (64) int32_t offsets[lanes] {};
            alignas (64) float phases[lanes] {};
            alignas (64) float increments[lanes] {};
            const float* base = nullptr;
            int used = 0;

            for (; r < count && used < lanes; ++r)
            {
                auto* o = readers[r];
                if (o->table == nullptr)
                {
                    o->renderBlock (outs[r], numSamples);
                    continue;
                }

                const float* cycle = o->buffer.data();
                if (base == nullptr)
                    base = cycle;

                const auto distance = (reinterpret_cast<intptr_t> (cycle) - reinterpret_cast<intptr_t> (base));
                constexpr intptr_t reach = (intptr_t) 1 << 32; // bytes; a 32-bit index in floats reaches 4 times as far
                if (distance % (intptr_t) sizeof (float) != 0 || distance <= -reach || distance >= reach)
                {
                    o->renderBlock (outs[r], numSamples);
                    continue;
                }

                offsets[used] = (int32_t) (distance / (intptr_t) sizeof (float));
                phases[used] = o->phase;
                increments[used] = o->increment;
                group[used] = o;
                groupOut[used] = outs[r];
                ++used;
            }

            if (used < minimumSideBySide)
            {
                for (int g = 0; g < used; ++g)
                    group[g]->renderBlock (groupOut[g], numSamples);
                continue;
            }

            const int done = avx512Kernel::render (base, offsets, phases, increments, groupOut, used, numSamples);

            for (int g = 0; g < used; ++g)
            {
                group[g]->phase = phases[g];
                if (done < numSamples)
                    group[g]->renderBlock (groupOut[g] + done, numSamples - done);
            }
        }
        return;
    }
   #endif

    for (int r = 0; r < count; ++r)
        readers[r]->renderBlock (outs[r], numSamples);
}

void WavetableOscillator::setTable (TableBase* newTable) noexcept
{
    table = newTable;
    renderedKey = -1;
    keyLow = 1.0f;
    keyHigh = 0.0f;

    if (table != nullptr)
        renderFrame();
}

void WavetableOscillator::setFrame (int frameIndex) noexcept
{
    frameIndex = juce::jlimit (0, TableBase::numFrames - 1, frameIndex);

    if (frameIndex == frame)
        return;

    frame = frameIndex;

    if (table != nullptr)
        renderFrame();
}

void WavetableOscillator::selectFrame (int frameIndex) noexcept
{
    frameIndex = juce::jlimit (0, TableBase::numFrames - 1, frameIndex);

    if (frameIndex == frame)
        return;

    frame = frameIndex;
    framePending = table != nullptr;
}

void WavetableOscillator::renderFrame() noexcept
{
    if (table != nullptr)
        renderFrame (table->getRenderKey (frequency));
}

void WavetableOscillator::renderFrame (int key) noexcept
{
    // A failed render below retries through the reader's flag.
    framePending = false;

    if (cache != nullptr ? cache->renderKeyed (*table, frequency, key, frame, buffer.data())
                         : table->renderKeyedFrame (frequency, key, frame, buffer.data()))
    {
        for (int g = 0; g < guardLength; ++g)
            buffer[(size_t) (TableBase::frameLength + g)] = buffer[(size_t) g];

        renderedKey = key;
        ++renderCount;
    }
    else
    {
        // The table was being republished: keep the old cycle and look again at
        // the next frequency update.
        table->markChanged (readerIndex);
    }
}
