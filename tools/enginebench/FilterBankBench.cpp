// Times the filter bank alone: every voice playing, host blocks of 256 samples (eight
// sub-blocks of the engine), noise at the inputs and cutoffs that move every sub-block.
// Each case is timed many times; the minimum is the figure least disturbed by other
// work on the machine, the median is printed beside it.
//
//   tvx_filter_bank_bench [--kernels portable|sse2|avx2|avx512] [--repeats N] [--pairs N]

#include "BenchTiming.h"
#include "Engine/Filter/FilterBank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    float noise (uint32_t voice, uint32_t t)
    {
        uint32_t h = t * 2654435761u ^ (voice + 1) * 40503u;
        h ^= h >> 15; h *= 2246822519u; h ^= h >> 13; h *= 3266489917u; h ^= h >> 16;
        return 0.5f * ((float) (h & 0xffffff) / 8388608.0f - 1.0f);
    }

    struct Case
    {
        const char* name;
        int type;
        int separation; // high cutoff byte minus low cutoff byte
    };

    // Microseconds per host block of 256 samples, over `repeats` timed blocks.
    enginebench::Figures timeCase (const Case& c, int pairs, int repeats)
    {
        constexpr int hostBlock = 256, subBlocks = hostBlock * 2 / 64;
        FilterBank bank;
        bank.setSampleRate (48000.0);
        bank.prepare (subBlocks);

        std::vector<std::vector<float>> inputs ((size_t) FilterBank::numVoices,
                                                std::vector<float> ((size_t) (subBlocks + 1) * 64));
        for (int v = 0; v < FilterBank::numVoices; ++v)
        {
            auto& in = inputs[(size_t) v];
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = noise ((uint32_t) v, (uint32_t) i);
            bank.setInput (v, in.data() + 64);
        }

        uint8_t active[16] {};
        for (int v = 0; v < 2 * pairs; ++v)
            active[v >> 3] = (uint8_t) (active[v >> 3] | (1u << (v & 7)));

        const auto setControls = [&] (int r)
        {
            bank.clearTypeSegments();
            if (r == -20)
                bank.changeType (c.type, 0);
            bank.closeTypeSegments (subBlocks);

            for (int v = 0; v < 2 * pairs; ++v)
            {
                uint32_t* words = bank.getControlWords (v);
                for (int j = 0; j < subBlocks; ++j)
                {
                    const int low = 60 + (int) ((r * subBlocks + j + v) % 120);
                    words[j] = FilterBank::packControlWord (low, std::min (255, low + c.separation), 200);
                }
            }
        };

        return enginebench::timeBlocks (repeats, setControls, [&] { bank.process (active, 0, 2 * hostBlock); });
    }
}

int main (int argc, char** argv)
{
    int repeats = 2000, pairs = FilterBank::numPairs;

    for (int i = 1; i < argc; ++i)
    {
        if (enginebench::takeCommonOption (argv, argc, i, repeats))
            continue;

        if (std::string (argv[i]) == "--pairs" && i + 1 < argc)
            pairs = std::clamp (std::atoi (argv[++i]), 1, (int) FilterBank::numPairs);
        else
        {
            std::fprintf (stderr, "usage: %s [--kernels portable|sse2|avx2|avx512] [--repeats N] [--pairs N]\n", argv[0]);
            return 2;
        }
    }

    const Case cases[] = {
        { "LP 2 Pole, separation 0", 3, 0 },
        { "LP 2 Pole, separated", 3, 24 },
        { "BP 2 Pole, separation 0", 4, 0 },
        { "LP // BP, separation 0", 6, 0 },
        { "Low Pass (serial)", 0, 0 },
    };

    std::printf ("%d pairs, kernels %s, microseconds per 256-sample block (min / median of %d)\n",
                 pairs, KernelLevel::name (KernelLevel::current()), repeats);

    for (const auto& c : cases)
    {
        const auto f = timeCase (c, pairs, repeats);
        std::printf ("  %-26s %9.2f  %9.2f\n", c.name, f.minimum, f.median);
    }

    return 0;
}
