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

    // What is known of a line's contents, counted backwards from its write index: the
    // zeros just behind it, and before those the frames that may hold anything else
    // (frames further back are zeros). Everything else follows from these, so silence
    // written after a short burst touches only the frames the burst reached.
    struct Contents
    {
        int zerosBehind = 0;
        int mayHoldSound = 0;

        bool allZero (int length) const noexcept { return zerosBehind >= length; }
        void cleared (int length) noexcept { zerosBehind = length; mayHoldSound = 0; }

        // n frames written by processing: they, and whatever could hold sound before
        // them, may now be anything.
        void written (int n, int length) noexcept
        {
            mayHoldSound = std::min (mayHoldSound == 0 ? n : n + zerosBehind + mayHoldSound, length);
            zerosBehind = 0;
        }
    };

    // Empties lines of `length` frames and puts the index at their start. Lines known to
    // hold only zeros (fresh, or passed over in silence for a whole line) are not
    // written again: at a high rate they are hundreds of MB.
    template <std::size_t numLines>
    void clear (float* const (&lines)[numLines], int length, int& index, Contents& contents) noexcept
    {
        if (! contents.allZero (length))
            for (auto* line : lines)
                std::fill (line, line + length, 0.0f);

        index = 0;
        contents.cleared (length);
    }

    // n samples of silence from `index` on: zeros are written where the index passes
    // over frames that may hold sound, until a whole line of zeros lies behind it;
    // everywhere else only the index moves.
    template <std::size_t numLines>
    void skip (float* const (&lines)[numLines], int length, int& index, Contents& contents, long long n) noexcept
    {
        if (length <= 0 || n <= 0)
            return;

        // Frame `index + j` lies length - j frames back: zeros up to the first frame
        // that may hold sound, then that stretch, up to the zeros behind the index.
        const long long quietAhead = length - contents.zerosBehind - contents.mayHoldSound;
        const long long soundEnd = std::min (n, (long long) (length - contents.zerosBehind));

        if (soundEnd > quietAhead)
        {
            index = (int) ((index + quietAhead) % length);

            for (long long left = soundEnd - quietAhead; left > 0;)
            {
                const int run = (int) std::min (left, (long long) (length - index));
                for (auto* line : lines)
                    std::fill (line + index, line + index + run, 0.0f);
                index = (index + run) % length;
                left -= run;
            }

            index = (int) ((index + n - soundEnd) % length);
        }
        else
        {
            index = (int) ((index + n) % length);
        }

        if (n >= length - contents.zerosBehind)
        {
            contents.cleared (length);
        }
        else
        {
            contents.zerosBehind += (int) n;
            contents.mayHoldSound = std::min (contents.mayHoldSound, length - contents.zerosBehind);
        }
    }
}
