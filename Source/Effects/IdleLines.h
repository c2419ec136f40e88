#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

// What the effects' idle path does to a delay line written upwards as a ring: find
// how loud the latest writes were, and move on over a stretch of silence without
// computing it. Lines that share one write index (the echo's two) go together.
namespace IdleLines
{
    // The largest magnitude among the n samples before `index` (wrapping at length).
    inline float peakBefore (const float* line, int length, int index, int n) noexcept
    {
        n = std::min (n, length);
        const int head = std::min (n, index);
        float peak = 0.0f;

        for (int i = index - head; i < index; ++i)
            peak = std::max (peak, std::abs (line[i]));
        for (int i = length - (n - head); i < length; ++i)
            peak = std::max (peak, std::abs (line[i]));

        return peak;
    }

    // n samples of silence from `index` on: zeros are written until a whole line of
    // them lies behind the index (zerosBehind counts them; whoever writes anything
    // else sets it to 0), from then on only the index moves.
    template <std::size_t numLines>
    void skip (float* const (&lines)[numLines], int length, int& index, int& zerosBehind, long long n) noexcept
    {
        if (length <= 0 || n <= 0)
            return;

        for (long long left = std::min (n, (long long) (length - zerosBehind)); left > 0;)
        {
            const int run = (int) std::min (left, (long long) (length - index));
            for (auto* line : lines)
                std::fill (line + index, line + index + run, 0.0f);
            index = (index + run) % length;
            zerosBehind += run;
            left -= run;
            n -= run;
        }

        index = (int) ((index + n) % length);
    }
}
