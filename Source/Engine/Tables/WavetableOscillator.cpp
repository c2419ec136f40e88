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

#if TVX_KERNELS_AVX512
TVX_KERNELS_AVX512_BEGIN
namespace
{
namespace avx512Kernel
{
    using avx512Lanes::Lanes;
    using avx512Lanes::IntLanes;

    // Readers side by side: lane r plays reader r, so a step of sixteen lanes is one
    // sample of each reader, and every lane's phase runs through advanced's float
    // operations, the same sequence the reader gives alone.
    constexpr int lanes = WavetableOscillator::maximumSideBySide;
    static_assert (lanes == Lanes::width, "a reader per lane");

    // advanced on every lane.
    inline Lanes advanced (Lanes p, Lanes increment) noexcept
    {
        const Lanes wrap (256.0f);
        p = p + increment;
        return select (p >= wrap, p - wrap, p);
    }

    // Up to sixteen readers (count) in whole groups of sixteen samples: phases and
    // increments per lane (unused lanes stand still at 0 and read lane 0's cycle),
    // samples to outs[r] for the used lanes. Returns how many samples it wrote;
    // phases moves past them.
    int render (const float* base, const int32_t* offsets, float* phases, const float* increments,
                float* const* outs, int count, int n) noexcept
    {
        const IntLanes at = IntLanes::load (offsets);
        const Lanes increment = Lanes::load (increments);
        Lanes p = Lanes::load (phases);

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
                const IntLanes index = truncated (p);
                (p - toFloat (index)).store (fractions[s]);
                ((index & 255) + at).store (where[s]);
                p = advanced (p, increment);
            }

            for (int s = 0; s < steps; s += lanes, k += lanes)
            {
                Lanes rows[lanes];
                for (int j = 0; j < lanes; ++j)
                    rows[j] = avx512Form::sampleAt (base, where[s + j], Lanes::load (fractions[s + j]));

                avx512Lanes::transposeRows (rows);

                for (int r = 0; r < count; ++r)
                    rows[r].store (outs[r] + k);
            }
        }

        p.store (phases);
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
    // render in WavetableKernels.inl), and all give the same samples.
    const float* cycle = buffer.data();
    float p = phase;
    const float inc = increment;
    int k = 0;

    // The AVX-512 level runs the eight-lane form here, as it did before; its sixteen
    // lanes serve readers side by side (renderBlocks).
    using Render = int (*) (const float*, float&, float, float*, int) noexcept;
    const Render wide = KernelLevel::choose<Render> (nullptr, sse2Form::render, avx2Form::render, avx2Form::render);
    if (wide != nullptr)
    {
        k = wide (cycle, p, inc, out, numSamples);

        // The four-lane form after the eight-lane one, as far as it goes.
        if (wide != sse2Form::render)
            k += sse2Form::render (cycle, p, inc, out + k, numSamples - k);
    }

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
