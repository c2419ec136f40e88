#include "Engine/Tables/FrameCache.h"
#include "Engine/Tables/Wavetable.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
    // A table whose frames all differ: a rough key between the sine and the ramp.
    void makeRough (Wavetable& t, uint32_t seed)
    {
        auto* middle = dynamic_cast<WaveSource*> (t.addKeySource (100));
        ASSERT_NE (middle, nullptr);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int i = 0; i < 256; ++i)
            middle->getSamples()[i] = dist (rng);
        middle->updateSpectrumFromSamples();
        t.rebuild();
    }

    struct Request
    {
        int frame;
        float frequency;
    };
}

// Readers that share a cache get, for every frame and harmonic count, the cycle the
// table renders itself, bit for bit, whether it came from an entry or not; a new
// publication of the table is never answered with a cycle of the old one; two
// tables sharing a cache never get each other's cycles; and nothing allocates.
TEST (FrameCache, SharedCyclesAreTheTablesOwnAndFollowItsPublications)
{
    Wavetable first, second;
    first.setSampleRate (48000.0f);
    second.setSampleRate (48000.0f);
    makeRough (first, 3);
    makeRough (second, 4);

    FrameCache cache;

    // Repeated requests (hits), frames and frequencies that collide in the cache's
    // slots, and harmonic counts that differ for one frame.
    std::vector<Request> requests;
    for (int round = 0; round < 3; ++round)
        for (int frame : { 0, 1, 37, 100, 255 })
            for (float frequency : { 30.0f, 440.0f, 441.0f, 3000.0f, 23000.0f })
                requests.push_back ({ frame, frequency });

    auto check = [&] (const char* stage)
    {
        for (const auto& r : requests)
            for (auto* table : { &first, &second })
            {
                float expected[TableBase::renderBufferLength], actual[TableBase::renderBufferLength];
                ASSERT_TRUE (table->renderFrame (r.frequency, r.frame, expected));
                ASSERT_TRUE (cache.render (*table, r.frequency, r.frame, actual));
                ASSERT_EQ (0, std::memcmp (expected, actual, sizeof (float) * TableBase::frameLength))
                    << stage << " frame " << r.frame << " at " << r.frequency << (table == &first ? " first" : " second");
            }
    };

    {
        AllocationCounter allocations;
        check ("first publication");
        EXPECT_EQ (allocations.count(), 0u);
    }
    EXPECT_GT (cache.getHits(), cache.getMisses()) << "the repeated requests come from the cache";

    // The editor changes the first table: every cycle of it renders afresh.
    const auto missesBefore = cache.getMisses();
    auto* key = dynamic_cast<WaveSource*> (first.getKeySource (1));
    ASSERT_NE (key, nullptr);
    for (int i = 0; i < 256; ++i)
        key->getSamples()[i] *= -0.5f;
    key->updateSpectrumFromSamples();
    first.rebuild();
    check ("second publication");
    EXPECT_GT (cache.getMisses(), missesBefore);

    cache.clear();
    check ("after clearing");
}
