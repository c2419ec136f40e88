/*
 * Checks the table that gives parameter codes a bit mask, first as a list of routes and then as
 * the lookup that makeRouteMasks() returns. The list must hold 198 distinct codes, 0 to 184 among
 * them, and spot checks pin the exact masks of chosen codes, many of them at the edges of a run. A
 * change to the routes needs the same change in the expected values here.
 */
#include "Engine/ParameterEventRoutes.h"

#include <gtest/gtest.h>

#include <set>

using namespace ParameterRoutes;

TEST (ParameterEventRoutes, EveryParameterNumberAndThirteenFurtherCodesHaveARoute)
{
    const auto& routes = getParameterEventRoutes();
    std::set<int> codes;
    for (const auto& r : routes)
    {
        // A zero in the lookup below means no route, so a listed code with a zero mask would look
        // unrouted there.
        EXPECT_NE (r.mask, 0) << r.code;
        EXPECT_EQ (r.mask & ~0x3F, 0) << r.code;
        EXPECT_TRUE (codes.insert (r.code).second) << "code " << r.code << " twice";
    }
    EXPECT_EQ (codes.size(), 198u);
    for (int code = 0; code <= 184; ++code)
        EXPECT_EQ (codes.count (code), 1u) << code;
}

TEST (ParameterEventRoutes, MasksByCode)
{
    // Written from the routing table, one or more codes of each group.
    const struct { int code; int mask; } cases[] = {
        { 18, 0x02 }, { 19, 0x02 }, { 42, 0x02 }, { 179, 0x02 }, { 180, 0x02 },
        { 21, 0x05 }, { 22, 0x05 }, { 25, 0x05 }, { 26, 0x05 }, { 27, 0x05 }, { 28, 0x05 },
        { 20, 0x0D }, { 100, 0x0D },
        { 164, 0x0C },
        { 17, 0x08 }, { 34, 0x08 }, { 39, 0x08 }, { 40, 0x08 }, { 41, 0x08 }, { 181, 0x08 }, { 182, 0x08 },
        { 673, 0x08 }, { 674, 0x08 }, { 675, 0x08 }, { 684, 0x08 }, { 685, 0x08 },
        { 8, 0x10 }, { 43, 0x10 }, { 44, 0x10 }, { 45, 0x10 }, { 82, 0x10 }, { 99, 0x10 }, { 167, 0x10 }, { 174, 0x10 },
        { 819, 0x20 }, { 822, 0x20 },
        { 0, 0x04 }, { 7, 0x04 }, { 9, 0x04 }, { 16, 0x04 }, { 23, 0x04 }, { 24, 0x04 }, { 29, 0x04 }, { 33, 0x04 },
        { 46, 0x04 }, { 81, 0x04 }, { 101, 0x04 }, { 163, 0x04 }, { 165, 0x04 }, { 166, 0x04 }, { 175, 0x04 },
        { 178, 0x04 }, { 183, 0x04 }, { 184, 0x04 }, { 215, 0x04 }, { 216, 0x04 }, { 676, 0x04 }, { 677, 0x04 },
        // Codes without a route.
        { 185, 0 }, { 214, 0 }, { 661, 0 }, { 672, 0 }, { 678, 0 }, { 686, 0 }, { 818, 0 },
    };

    // The code itself is the index, so the lookup has to reach past 822.
    const auto masks = makeRouteMasks();
    for (const auto& c : cases)
        EXPECT_EQ (masks[(size_t) c.code], c.mask) << "code " << c.code;
}
