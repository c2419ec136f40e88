#include "KernelLevels.h"

#include <gtest/gtest.h>

#include <cstring>

// The form in use is the best the processor offers unless one was asked for, a
// form above the best is never taken, and the names read back.
TEST (KernelLevel, SelectionIsClampedToWhatTheProcessorRuns)
{
    const auto best = KernelLevel::best();
    const kerneltest::ScopedLevel restore (KernelLevel::current());

    struct Case { KernelLevel::Level wanted, expected; };
    const Case cases[] = {
        { KernelLevel::portable, KernelLevel::portable },
        { KernelLevel::sse2, best < KernelLevel::sse2 ? best : KernelLevel::sse2 },
        { KernelLevel::avx2, best < KernelLevel::avx2 ? best : KernelLevel::avx2 },
        { KernelLevel::avx512, best },
        { (KernelLevel::Level) 7, best },
        { (KernelLevel::Level) -3, KernelLevel::portable },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (KernelLevel::select (c.wanted), c.expected) << (int) c.wanted;
        EXPECT_EQ (KernelLevel::current(), c.expected) << (int) c.wanted;
    }

    for (auto level : { KernelLevel::portable, KernelLevel::sse2, KernelLevel::avx2, KernelLevel::avx512 })
        EXPECT_EQ (KernelLevel::parse (KernelLevel::name (level)), (int) level);
    EXPECT_EQ (KernelLevel::parse ("avx"), -1);
    EXPECT_EQ (KernelLevel::parse (nullptr), -1);
}
