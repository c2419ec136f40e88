#pragma once

#include "Engine/Kernels/KernelLevel.h"

#include <vector>

namespace kerneltest
{
    // Every kernel form this processor runs, the portable one first.
    inline std::vector<KernelLevel::Level> availableLevels()
    {
        std::vector<KernelLevel::Level> levels;
        for (int l = KernelLevel::portable; l <= (int) KernelLevel::best(); ++l)
            levels.push_back ((KernelLevel::Level) l);
        return levels;
    }

    // Runs the engine's kernels in one form while it lives.
    struct ScopedLevel
    {
        explicit ScopedLevel (KernelLevel::Level level) : previous (KernelLevel::current()) { KernelLevel::select (level); }
        ~ScopedLevel() { KernelLevel::select (previous); }

        ScopedLevel (const ScopedLevel&) = delete;
        ScopedLevel& operator= (const ScopedLevel&) = delete;

        const KernelLevel::Level previous;
    };
}
