#include "Engine/Oscillators/Oscillators.h"
#include "../Kernels/KernelLevels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace
{
    uint32_t bitsOf (float x)
    {
        uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    }

    template <typename Bank>
    struct LanesRig
    {
        static constexpr int capacity = 8;

        OscillatorSettings settings;
        Bank bank;
        uint8_t mask[Oscillators::maskBytes] {};

        explicit LanesRig (float hostRate)
        {
            settings.allocateSegments (capacity);
            bank.setSettings (&settings);
            settings.setSampleRate (hostRate);
            bank.allocateBuffers (capacity);
        }

        void renderBlock()
        {
            settings.clearSegments();
            settings.closeSegment (capacity);
            bank.renderSegments (capacity, mask);
            if (bank.getMipMap()->isRebuildPending())
                bank.getMipMap()->advanceRebuild();
        }
    };

    // Pitch and pulse width change every sub-block and differ per voice, across the whole
    // range and beyond it.
    int32_t pitchOf (int voice, int block, int subBlock)
    {
        const int32_t extremes[] = { std::numeric_limits<int32_t>::min(), -1, 0, WaveMipMap::maxPitch,
                                     312 * 65536, std::numeric_limits<int32_t>::max() };
        const int k = voice * 31 + block * 7 + subBlock * 3;
        if (k % 11 == 0)
            return extremes[(size_t) (k / 11) % std::size (extremes)];
        return (int32_t) ((uint32_t) (120 + (k * 37) % 150) * 65536u + ((uint32_t) k * 2654435761u) % 65536u);
    }
}

// The wide kernels read the same tables at the same phases and interpolate with the
// same operations per sample, so every classic and pulse wave must come out bit for bit
// as the reference kernels render it, including the phase each voice ends on; the
// noise must be the reference's sequence, white and pink. The pitches span the whole
// range, so the sixteen-lane form runs its windows of consecutive points (one for
// sixteen samples or one for each eight, up to the window's last point) and its
// general path (the highest pitches, a window that would run past the table's end,
// for a pulse either of its two tables' windows).
TEST (OscillatorsLanes, EveryWaveAndNoiseMatchesTheReferenceBitForBit)
{
    // Every kernel form: four samples at a time (SSE2), eight (AVX2), sixteen
    // (AVX-512), or the reference's own loop (portable).
    for (const auto level : kerneltest::availableLevels())
    {
        SCOPED_TRACE (KernelLevel::name (level));
        const kerneltest::ScopedLevel use (level);

        // The highest rate has the longest tables.
        for (float rate : { 44100.0f, 48000.0f, 192000.0f })
        {
            SCOPED_TRACE (rate);
            LanesRig<OscillatorsReference> reference (rate);
            LanesRig<OscillatorsLanes> lanes (rate);

            const int voices[] = { 0, 1, 63, 127 };
            for (int v : voices)
            {
                reference.mask[v >> 3] = (uint8_t) (reference.mask[v >> 3] | (1 << (v & 7)));
                lanes.mask[v >> 3] = (uint8_t) (lanes.mask[v >> 3] | (1 << (v & 7)));
            }

            for (int type = 0; type <= 9; ++type)
            {
                reference.settings.waveType = { type, 9 - type };
                lanes.settings.waveType = { type, 9 - type };
                reference.settings.noiseType = lanes.settings.noiseType = type % 2; // white, pink

                // Several blocks, so that the band-limiting rebuild runs in between.
                for (int block = 0; block < 4; ++block)
                {
                    for (int v : voices)
                        for (int row = 0; row < 2; ++row)
                            for (int i = 0; i < LanesRig<OscillatorsReference>::capacity; ++i)
                            {
                                const int32_t p = pitchOf (v + row, block, i);
                                const auto width = (int16_t) ((v * 13 + i * 101 + block * 7) % 1024);
                                reference.bank.getPitch (row, v)[i] = lanes.bank.getPitch (row, v)[i] = p;
                                reference.bank.getPulseWidth (row, v)[i] = lanes.bank.getPulseWidth (row, v)[i] = width;
                            }

                    reference.renderBlock();
                    lanes.renderBlock();

                    for (int v : voices)
                        for (int row = 0; row < 2; ++row)
                        {
                            const float* expected = reference.bank.getOutput (row, v);
                            const float* actual = lanes.bank.getOutput (row, v);

                            for (int n = 0; n < LanesRig<OscillatorsReference>::capacity * Oscillators::subBlockLength; ++n)
                                ASSERT_EQ (bitsOf (actual[n]), bitsOf (expected[n]))
                                    << "type " << type << " row " << row << " voice " << v << " block " << block
                                    << " sample " << n << ": " << actual[n] << " vs " << expected[n];

                            ASSERT_EQ (lanes.bank.getPhase (row, v), reference.bank.getPhase (row, v))
                                << "type " << type << " row " << row << " voice " << v;
                        }

                    for (int v : voices)
                    {
                        for (int n = 0; n < LanesRig<OscillatorsReference>::capacity * Oscillators::subBlockLength; ++n)
                            ASSERT_EQ (bitsOf (lanes.bank.getNoiseOutput (v)[n]), bitsOf (reference.bank.getNoiseOutput (v)[n]))
                                << "noise type " << type % 2 << " voice " << v << " sample " << n;

                        ASSERT_EQ (lanes.bank.getNoiseState (v), reference.bank.getNoiseState (v)) << "voice " << v;
                    }
                }
            }
        }
    }
}
