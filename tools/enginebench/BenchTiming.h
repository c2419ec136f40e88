#pragma once

// What the engine benches share: the timing of a case's blocks and the options every
// bench takes.

#include "Engine/Kernels/KernelLevel.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace enginebench
{
    struct Figures
    {
        double minimum, median;
    };

    // Microseconds per block over `repeats` timed blocks, after 20 untimed ones that
    // fill the caches and settle the state. Block r (negative while warming up) runs
    // `prepare (r)` untimed, then `render()` timed.
    template <typename Prepare, typename Render>
    Figures timeBlocks (int repeats, Prepare&& prepare, Render&& render)
    {
        std::vector<double> times;
        times.reserve ((size_t) repeats);

        for (int r = -20; r < repeats; ++r)
        {
            prepare (r);

            const auto start = std::chrono::steady_clock::now();
            render();
            const auto end = std::chrono::steady_clock::now();

            if (r >= 0)
                times.push_back (std::chrono::duration<double, std::micro> (end - start).count());
        }

        std::sort (times.begin(), times.end());
        return { times.front(), times[times.size() / 2] };
    }

    // Takes --kernels FORM and --repeats N at argv[i] (moving i past a value). False
    // for any other argument.
    inline bool takeCommonOption (char** argv, int argc, int& i, int& repeats)
    {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;

        if (arg == "--kernels" && value != nullptr && KernelLevel::parse (value) >= 0)
        {
            KernelLevel::select ((KernelLevel::Level) KernelLevel::parse (argv[++i]));
            return true;
        }

        if (arg == "--repeats" && value != nullptr)
        {
            repeats = std::max (1, std::atoi (argv[++i]));
            return true;
        }

        return false;
    }
}
