/*
 * Runs the same integer operations through scalar, four-lane and, where available, eight-lane
 * types and compares every result with plain unsigned arithmetic. For each starting offset into a
 * small set of values, expected works out the reference, compute or computeAvx2 fills a matching
 * Results from the lane types, and expectSame compares the two lane by lane. Both sides must pick
 * their operands by the same index rule, or the comparison means nothing.
 */
#include "Engine/Kernels/FloatLanes.h"
#include "Engine/Kernels/KernelLevel.h"
#include "Engine/Kernels/KernelTarget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// The lane types' integer sums, differences and products (wrapping as the registers
// do, the largest values included), bit operations, unsigned shifts and two-register
// permutes against the scalar arithmetic they stand for, lane by lane, in the forms no
// kernel yet runs them in (the oscillators' render tests cover the others).
namespace
{
    // Read cyclically from a starting offset. As float bits, 0x7FFFFFFF and -1 are NaNs and
    // 0x80000000 is negative zero.
    constexpr int values[8] = { 0, 1, -1, 0x7FFFFFFF, (int) 0x80000000u, 1234567, (int) 0xBF7FFF00u, -98765 };

    struct Results
    {
        int sum[4], difference[4], product[4], both[4], either[4], down[4];
        // Kept as integers because a NaN compares unequal even to itself, and negative zero would
        // pass for zero.
        uint32_t floatBits[4];
        float picked[4];
    };

    // What each lane must hold, for lanes from values[first] on.
    Results expected (int first, const float (&source)[16], const int (&index)[4])
    {
        Results r {};
        for (int l = 0; l < 4; ++l)
        {
            // Unsigned arithmetic wraps, while signed overflow is undefined. With first = 3, lane
            // 0 adds 0x7FFFFFFF and 0xBF7FFF00 and keeps 0x3F7FFEFF.
            const auto a = (uint32_t) values[(first + l) % 8], b = (uint32_t) values[(first + l + 3) % 8];
            r.sum[l] = (int) (a + b);
            r.difference[l] = (int) (a - b);
            r.product[l] = (int) (a * b);
            r.both[l] = (int) (a & b);
            r.either[l] = (int) (a | b);
            // The shift brings in zeros: -1 becomes 0x0007FFFF, where a signed shift would
            // normally leave -1.
            r.down[l] = (int) (a >> 13);
            r.floatBits[l] = a;
            r.picked[l] = source[index[l]];
        }
        return r;
    }

    // width is the lane count of Float. The second register starts at source + width, so an index
    // of width or more picks from it, and each index must stay below 2 * width.
    template <typename Int, typename Float>
    Results compute (int first, const float (&source)[16], const int (&index)[4], int width)
    {
        int a[4], b[4];
        for (int l = 0; l < 4; ++l)
        {
            a[l] = values[(first + l) % 8];
            b[l] = values[(first + l + 3) % 8];
        }

        const Int x = Int::load (a), y = Int::load (b);
        Results r {};
        (x + y).store (r.sum);
        (x - y).store (r.difference);
        (x * y).store (r.product);
        (x & y).store (r.both);
        (x | y).store (r.either);
        x.shiftedDown (13).store (r.down);
        float bits[4];
        floatsWithBits (x).store (bits);
        // Copies the bytes; a conversion would change the patterns under test.
        std::memcpy (r.floatBits, bits, sizeof (bits));
        permute (Float::load (source), Float::load (source + width), Int::load (index)).store (r.picked);
        return r;
    }

    void expectSame (const Results& got, const Results& want)
    {
        for (int l = 0; l < 4; ++l)
        {
            SCOPED_TRACE (l);
            EXPECT_EQ (got.sum[l], want.sum[l]);
            EXPECT_EQ (got.difference[l], want.difference[l]);
            EXPECT_EQ (got.product[l], want.product[l]);
            EXPECT_EQ (got.both[l], want.both[l]);
            EXPECT_EQ (got.either[l], want.either[l]);
            EXPECT_EQ (got.down[l], want.down[l]);
            EXPECT_EQ (got.floatBits[l], want.floatBits[l]);
            EXPECT_EQ (got.picked[l], want.picked[l]);
        }
    }
}

#if TVX_KERNELS_AVX2
// Code in this region needs a processor with AVX2, so callers must check the kernel level before
// calling computeAvx2.
TVX_KERNELS_AVX2_BEGIN
#include "Engine/Kernels/Avx2Lanes.h"
namespace
{
    // The first four of eight lanes, the permute picking from sixteen points.
    Results computeAvx2 (int first, const float (&source)[16], const int (&index)[4])
    {
        // Lanes 4 to 7 stay zero, which is also a valid index for the permute; their results are
        // dropped.
        int a[8] = {}, b[8] = {}, at[8] = {};
        for (int l = 0; l < 4; ++l)
        {
            a[l] = values[(first + l) % 8];
            b[l] = values[(first + l + 3) % 8];
            at[l] = index[l];
        }

        using avx2Lanes::IntLanes;
        const IntLanes x = IntLanes::load (a), y = IntLanes::load (b);
        int sum[8], difference[8], product[8], both[8], either[8], down[8];
        // The float buffers are aligned to 32 bytes, the width of one eight-lane register.
        alignas (32) float bits[8], picked[8];
        (x + y).store (sum);
        (x - y).store (difference);
        (x * y).store (product);
        (x & y).store (both);
        (x | y).store (either);
        x.shiftedDown (13).store (down);
        floatsWithBits (x).store (bits);
        permute (avx2Lanes::Lanes::load (source), avx2Lanes::Lanes::load (source + 8), IntLanes::load (at)).store (picked);

        Results r {};
        // The size is that of the four-element destination, so only the first 16 of the 32 stored
        // bytes are taken.
        std::memcpy (r.sum, sum, sizeof (r.sum));
        std::memcpy (r.difference, difference, sizeof (r.difference));
        std::memcpy (r.product, product, sizeof (r.product));
        std::memcpy (r.both, both, sizeof (r.both));
        std::memcpy (r.either, either, sizeof (r.either));
        std::memcpy (r.down, down, sizeof (r.down));
        std::memcpy (r.floatBits, bits, sizeof (r.floatBits));
        std::memcpy (r.picked, picked, sizeof (r.picked));
        return r;
    }
}
TVX_KERNELS_AVX2_END
#endif

TEST (IntegerLanes, SumsProductsBitsShiftsAndPermutesAreTheScalarOnes)
{
    float source[16];
    for (int n = 0; n < 16; ++n)
        source[n] = 0.25f * (float) n - 1.0f;

    // From both registers, the edges of each included.
    const int fourIndex[4] = { 7, 0, 3, 4 };
    // Picks 2.75, -1, 0.75 and 1: the last and first points overall, then the two on either side
    // of the register boundary.
    const int eightIndex[4] = { 15, 0, 7, 8 };

    // Eight offsets bring each value into each lane.
    for (int first = 0; first < 8; ++first)
    {
        SCOPED_TRACE (first);
        expectSame (compute<ScalarIntLanes, ScalarLanes> (first, source, fourIndex, 4), expected (first, source, fourIndex));
        expectSame (compute<IntLanes, FloatLanes> (first, source, fourIndex, 4), expected (first, source, fourIndex));

       #if TVX_KERNELS_AVX2
        // Asks for the best level the processor offers, not the one currently selected, since
        // these lane types are used directly.
        if (KernelLevel::best() >= KernelLevel::avx2)
            expectSame (computeAvx2 (first, source, eightIndex), expected (first, source, eightIndex));
       #endif
    }
}
