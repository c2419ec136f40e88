// Times the classic oscillators alone: 128 voices on both rows (sawtooth and square),
// host blocks of 256 samples (eight sub-blocks of the engine), pitches that move a
// little every sub-block as vibrato makes them. The key sets span the keyboard as the
// benchmark's workloads do; each voice starts at its own phase. Each case is timed
// many times; the minimum is the figure least disturbed by other work on the machine,
// the median is printed beside it.
//
//   tvx_oscillator_bench [--kernels portable|sse2|avx2|avx512] [--repeats N]

#include "BenchTiming.h"
#include "Engine/Oscillators/Oscillators.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
    constexpr int hostBlock = 256, subBlocks = hostBlock * 2 / Oscillators::subBlockLength;
    constexpr int semitone = 65536;

    struct Case
    {
        const char* name;
        std::vector<int> keys; // MIDI keys; each plays eight voices spread around it
    };

    // Microseconds per host block of 256 samples, over `repeats` timed blocks.
    enginebench::Figures timeCase (const Case& c, int repeats)
    {
        OscillatorSettings settings;
        OscillatorsLanes bank;
        settings.allocateSegments (subBlocks);
        bank.setSettings (&settings);
        settings.setSampleRate (48000.0f);
        bank.allocateBuffers (subBlocks);

        auto& mipMap = *bank.getMipMap();
        mipMap.reconfigure (0, 1); // sawtooth
        mipMap.reconfigure (1, 2); // square
        while (mipMap.isRebuildPending())
            mipMap.advanceRebuild();

        const int voices = std::min ((int) c.keys.size() * 8, Oscillators::numVoices);
        for (int v = 0; v < voices; ++v)
            for (int row = 0; row < Oscillators::numRows; ++row)
                bank.setPhase (row, v, ((uint32_t) v * 2654435761u + (uint32_t) row * 40503u) >> 8);

        const auto setPitches = [&] (int r)
        {
            for (int v = 0; v < voices; ++v)
            {
                // Unison spread of 0.3 semitones, the second row 7 cents up, and a
                // vibrato of 0.15 semitones at a rate of its own per voice.
                const int key = c.keys[(size_t) v / 8];
                const double spread = 0.3 * ((v % 8) / 7.0 - 0.5);
                for (int row = 0; row < Oscillators::numRows; ++row)
                {
                    int32_t* pitches = bank.getPitch (row, v);
                    for (int j = 0; j < subBlocks; ++j)
                    {
                        const double t = (double) (r * subBlocks + j) * Oscillators::subBlockLength / 96000.0;
                        const double vibrato = 0.15 * std::sin (t * (5.0 + 0.1 * v) * 6.283185307179586);
                        const double note = key + 120 + spread + 0.07 * row + vibrato;
                        pitches[j] = (int32_t) std::lround (note * semitone);
                    }
                }
            }
        };

        return enginebench::timeBlocks (repeats, setPitches, [&]
        {
            for (int row = 0; row < Oscillators::numRows; ++row)
                for (int v = 0; v < voices; ++v)
                    bank.renderPlainBlock (row, v, 0, subBlocks);
        });
    }
}

int main (int argc, char** argv)
{
    int repeats = 2000;

    for (int i = 1; i < argc; ++i)
    {
        if (! enginebench::takeCommonOption (argv, argc, i, repeats))
        {
            std::fprintf (stderr, "usage: %s [--kernels portable|sse2|avx2|avx512] [--repeats N]\n", argv[0]);
            return 2;
        }
    }

    const Case cases[] = {
        { "16 keys, 36..86 (poly-128)", { 36, 43, 48, 52, 55, 59, 62, 64, 67, 71, 72, 74, 76, 79, 83, 86 } },
        { "low: 16 keys, 24..54", { 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54 } },
        { "middle: 16 keys, 55..70", { 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70 } },
        { "high: 16 keys, 72..102", { 72, 74, 76, 78, 80, 82, 84, 86, 88, 90, 92, 94, 96, 98, 100, 102 } },
    };

    std::printf ("128 voices x 2 rows, kernels %s, microseconds per 256-sample block (min / median of %d)\n",
                 KernelLevel::name (KernelLevel::current()), repeats);

    for (const auto& c : cases)
    {
        const auto f = timeCase (c, repeats);
        std::printf ("  %-30s %9.2f  %9.2f\n", c.name, f.minimum, f.median);
    }

    return 0;
}
