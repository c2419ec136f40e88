#include "Engine/Kernels/FloatLanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
    template <typename Lanes>
    std::array<float, 4> lanesOf (Lanes x)
    {
        std::array<float, 4> out {};
        x.store (out.data());
        return out;
    }

    // The moves the transforms use, on the four-lane types: no level runs those
    // forms of the transforms, so they are checked here against what they promise,
    // bit for bit (signed zeros, a denormal and a large value among the lanes).
    template <typename Lanes, typename Ints, typename Mask>
    void checkTransformMoves()
    {
        const float a[4] = { 1.5f, -0.0f, 3.0e-39f, -7.25f };
        const float b[4] = { 0.0f, 2.0e6f, -1.0e-3f, 9.5f };
        const Lanes x = Lanes::load (a), y = Lanes::load (b);

        struct Case { const char* name; std::array<float, 4> got, expected; };
        const Case cases[] = {
            { "eachTwice", lanesOf (Lanes::eachTwice (a)), { a[0], a[0], a[1], a[1] } },
            { "subtractEvenAddOdd", lanesOf (Lanes::subtractEvenAddOdd (x, y)), { a[0] - b[0], a[1] + b[1], a[2] - b[2], a[3] + b[3] } },
            { "backwards", lanesOf (x.backwards()), { a[3], a[2], a[1], a[0] } },
            { "interleaveLowerHalves", lanesOf (Lanes::interleaveLowerHalves (x, y)), { a[0], b[0], a[1], b[1] } },
            { "interleaveUpperHalves", lanesOf (Lanes::interleaveUpperHalves (x, y)), { a[2], b[2], a[3], b[3] } },
            { "pickFrom", lanesOf (Ints::stepping (3, -1).pickFrom (x)), { a[3], a[2], a[1], a[0] } },
            { "select by ofEach", lanesOf (select (Mask::ofEach ({ true, false, false, true }), x, y)), { a[0], b[1], b[2], a[3] } },
        };

        for (const auto& c : cases)
            EXPECT_EQ (0, std::memcmp (c.got.data(), c.expected.data(), sizeof (c.expected))) << c.name;

        int steps[4];
        Ints::stepping (5, 7).store (steps);
        EXPECT_EQ (steps[0], 5);
        EXPECT_EQ (steps[3], 26);
    }
}

TEST (FourLaneMoves, FloatLanesAndScalarLanesDoWhatTheTransformsAsk)
{
    checkTransformMoves<FloatLanes, IntLanes, LaneMask>();
    checkTransformMoves<ScalarLanes, ScalarIntLanes, ScalarLaneMask>();
}
