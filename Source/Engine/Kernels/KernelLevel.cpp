/*
 * Probes the processor for the widest kernel form that was also compiled in, and keeps the level
 * in use in one atomic integer. Both are set during static initialization, where the environment
 * variable can only lower the starting level. Later changes go through select(), which clamps to
 * the detected level, so current() never yields a form above it.
 */
#include "KernelLevel.h"
#include "KernelTarget.h"
#include "FloatLanes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace KernelLevel
{
namespace
{
    Level detect() noexcept
    {
       #if defined (__x86_64__) || defined (_M_X64) || defined (__i386__)
        #if defined (__GNUC__) || defined (__clang__)
         // Must precede the feature queries, because detect() runs during static initialization,
         // possibly before the compiler runtime has filled in its CPU data.
         __builtin_cpu_init();
         // The wide forms are written for processors that also have FMA (every
         // processor with AVX2 but a few early low-power ones); they do not use it.
        #if TVX_KERNELS_AVX512
         if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
             && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw"))
             return avx512;
        #endif
        #if TVX_KERNELS_AVX2
         if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
             return avx2;
        #endif
        #if TVX_FLOAT_LANES_SSE2
         if (__builtin_cpu_supports ("sse2"))
             return sse2;
        #endif
        #elif TVX_FLOAT_LANES_SSE2
         return sse2;
        #endif
       #endif
        return portable;
    }

    Level initial() noexcept
    {
        const Level top = detect();
        if (const char* wanted = std::getenv ("TVX_KERNELS"))
        {
            const int level = parse (wanted);
            // Unknown names (-1) and levels at or above top fall through to top: with top avx2
            // (2), "sse2" (1) is taken but "avx512" (3) yields avx2.
            if (level >= 0 && level < (int) top)
                return (Level) level;
        }
        return top;
    }

    const Level detected = detect();
    std::atomic<int> selected { (int) initial() };
}

Level best() noexcept { return detected; }

Level current() noexcept { return (Level) selected.load (std::memory_order_relaxed); }

Level select (Level wanted) noexcept
{
    // Clamps at both ends, so an out-of-range cast such as -1 becomes portable.
    const Level level = (int) wanted < (int) portable ? portable : ((int) wanted > (int) detected ? detected : wanted);
    selected.store ((int) level, std::memory_order_relaxed);
    return level;
}

const char* name (Level level) noexcept
{
    switch (level)
    {
        case portable: return "portable";
        case sse2:     return "sse2";
        case avx2:     return "avx2";
        case avx512:   return "avx512";
        default:       return "?";
    }
}

int parse (const char* text) noexcept
{
    if (text == nullptr)
        return -1;
    // Matches exactly, including case, and relies on the levels being consecutive integers ending
    // at avx512.
    for (int level = portable; level <= avx512; ++level)
        if (std::strcmp (text, name ((Level) level)) == 0)
            return level;
    return -1;
}
}
