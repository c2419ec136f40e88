/*
 * Tests a filter bank that processes voices in pairs, with four lanes per pair, at two internal
 * samples per host sample and in sub-blocks of 64 internal samples. Most tests drive a rig whose
 * render call takes the voices, a length in internal samples, an input function, a control word
 * function per sub-block, host block sizes and type changes; they then inspect the returned
 * streams or the lane state. Two tests compare the output with a reference voice stepped one
 * sample at a time. Others call the bank directly, where segments must be cleared, changed and
 * closed before processing. Rig and bank keep their state between calls, so consecutive renders
 * continue one stream.
 */
#include "FilterTestRig.h"

#include "AllocationCounter.h"
#include "Engine/Filter/FilterTables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace filtertest;

namespace
{
    // Checks all four lanes, so one call covers both voices of the pair. The ASSERT returns from
    // this helper only: a non-finite state skips the remaining lanes, but the calling test goes
    // on.
    void expectStatesInBounds (const DualFilterStandard& f)
    {
        for (int k = 0; k < 4; ++k)
        {
            ASSERT_TRUE (std::isfinite (f.lowState[k]) && std::isfinite (f.bandState[k])) << k;
            EXPECT_LE (std::abs (f.lowState[k]), integratorLimit) << k;
            EXPECT_LE (std::abs (f.bandState[k]), integratorLimit) << k;
            EXPECT_LE (std::abs (f.high[k]), highLimit) << k;
            EXPECT_GE (f.lowOut[k], DualFilterStandard::lowFloor) << k;
            EXPECT_GE (f.bandOut[k], DualFilterStandard::bandFloor) << k;
        }
    }
}

TEST (DualFilter, StartsAtRestAndResetsPerType)
{
    FilterBank bank;
    auto& f = static_cast<DualFilterStandard&> (bank.getFilter (17));

    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ (f.lowState[k], 0.528f) << k;
        EXPECT_FLOAT_EQ (f.bandState[k], 0.528f) << k;
        EXPECT_EQ (f.lowOut[k], 0.0f) << k;
        EXPECT_EQ (f.bandOut[k], 0.0f) << k;
    }

    // A reset for a serial type starts the second stage one offset higher.
    struct Case { int type; float stage1; };
    // The serial case comes first on purpose: 1.056 is twice the rest offset 0.528, and the later
    // cases must bring the same lane back down, which shows that a reset writes the state rather
    // than leaving it.
    const Case cases[] = { { FilterType::highPass, 1.056f }, { FilterType::lowPass2Pole, 0.528f }, { FilterType::bandPassHighPass, 0.528f } };

    for (const auto& c : cases)
    {
        // Lanes 2 and 3 are the first and second stage of the odd voice. Lane 3 is dirtied before
        // each reset so that the zero checks below can't pass on values that were zero anyway.
        f.high[3] = f.g[3] = f.qStep[3] = 0.7f;
        f.resetVoice (1, c.type);
        EXPECT_FLOAT_EQ (f.lowState[3], c.stage1) << c.type;
        EXPECT_FLOAT_EQ (f.bandState[3], c.stage1) << c.type;
        // The first stage rests at the same offset for each type; only the second stage depends on
        // it.
        EXPECT_FLOAT_EQ (f.lowState[2], 0.528f) << c.type;
        EXPECT_EQ (f.high[3], 0.0f);
        EXPECT_EQ (f.g[3], 0.0f);
        EXPECT_EQ (f.qStep[3], 0.0f);
    }
}

TEST (DualFilter, SilenceInSilenceOutFromTheStart)
{
    // A fresh bank must not ring on its own at the first note of a voice, whatever the
    // type and resonance.
    for (int type = 0; type < FilterType::passThrough; ++type)
    {
        FilterRig rig;
        rig.setActive (0, true);
        auto out = rig.render ({ 0 }, 4096, [] (int, int64_t) { return 0.0f; },
                               [] (int, int64_t) { return FilterBank::packControlWord (60, 90, 255); },
                               { 32 }, { { 0, type } });

        // Exact equality, not a tolerance: the integrators rest at a nonzero offset, and it has to
        // cancel completely in the output.
        for (size_t t = 0; t < out[0].size(); ++t)
            ASSERT_EQ (out[0][t], 0.0f) << "type " << type << " sample " << t;
    }
}

TEST (DualFilter, PassThroughCopiesTheInputUntilTheFirstType)
{
    FilterRig rig;
    rig.setActive (6, true);
    rig.setActive (7, true);

    // No FilterType event yet: the bank holds the pass-through type.
    EXPECT_EQ (rig.bank.getCurrentType(), FilterType::passThrough);

    // The odd block sizes end in the middle of sub-blocks, so the copy is also tested across
    // carried samples. 45 host samples, for instance, are 90 internal ones, which is not a
    // multiple of 64.
    auto out = rig.render ({ 6, 7 }, 3000, [] (int v, int64_t t) { return noise (v, t, 3.0f); },
                           movingWord, { 1, 45, 300, 17 });

    // Compared bit for bit, at an amplitude of 3, so any gain, clipping or delay in the
    // pass-through would fail here.
    for (int k = 0; k < 2; ++k)
        for (int64_t t = 0; t < 3000; ++t)
            ASSERT_EQ (out[(size_t) k][(size_t) t], noise (6 + k, t, 3.0f)) << "voice " << 6 + k << " sample " << t;
}

TEST (DualFilter, EveryTypeMatchesTheStreamAcrossAnyBlockSizes)
{
    // Host blocks of odd sizes leave carried samples between blocks; the filtered
    // stream must not depend on where the blocks split it.
    const std::vector<std::vector<int>> blockPatterns = { { 32 }, { 1, 31, 7, 500, 64, 3 }, { 257, 13 } };

    for (int type = 0; type < FilterType::numTypes; ++type)
        for (const auto& blocks : blockPatterns)
        {
            FilterRig rig;
            rig.setActive (10, true);
            rig.setActive (11, true);

            // Each reference holds the state of one voice and has to see every sample in order, so
            // both are made anew for each type and block pattern, just like the rig.
            ReferenceVoice even (rig.bank.getFrequencyCoefficients());
            ReferenceVoice odd (rig.bank.getFrequencyCoefficients());

            const int length = 6000;
            auto source = [] (int v, int64_t t) { return noise (v, t, 0.8f); };
            // Voices 10 and 11 share one filter pair but get different noise and control words, so
            // a mix-up of their lanes shows as a mismatch.
            auto out = rig.render ({ 10, 11 }, length, source, movingWord, blocks, { { 0, type } });

            for (int64_t t = 0; t < length; ++t)
            {
                // The control word is looked up by t / 64 because it changes once per sub-block,
                // counted from the start of the stream and not from the start of a host block.
                const float e = even.sample (t, source (10, t), type, movingWord (10, t / 64));
                const float o = odd.sample (t, source (11, t), type, movingWord (11, t / 64));

                ASSERT_NEAR (out[0][(size_t) t], e, 1.0e-6f) << "type " << type << " sample " << t << " blocks " << blocks.size();
                ASSERT_NEAR (out[1][(size_t) t], o, 1.0e-6f) << "type " << type << " sample " << t;
            }
        }
}

TEST (DualFilter, TypeChangeSplitsTheBlockAtItsSubBlock)
{
    // Blocks of 100 and 300 host samples: the changes in sub-blocks 7, 20 and 22 fall
    // inside blocks that start with carried samples.
    const std::vector<TypeChange> changes = { { 7, FilterType::highPass }, { 20, FilterType::bandPass2Pole },
                                              { 22, FilterType::lowPass } };
    // The last change at or before the sub-block wins, which relies on the list being in ascending
    // order: sub-block 21 gives the type set at 20, sub-block 22 the one set there.
    auto typeAt = [&] (int64_t subBlock)
    {
        int type = FilterType::lowPassHighPass;
        for (const auto& c : changes)
            if (subBlock >= c.subBlock)
                type = c.type;
        return type;
    };

    FilterRig rig;
    rig.setActive (0, true);
    ReferenceVoice reference (rig.bank.getFrequencyCoefficients());
    ReferenceVoice unchanged (rig.bank.getFrequencyCoefficients());

    std::vector<TypeChange> all = { { 0, FilterType::lowPassHighPass } };
    all.insert (all.end(), changes.begin(), changes.end());

    auto source = [] (int v, int64_t t) { return noise (v, t, 0.5f); };
    const int length = 64 * 30;
    auto out = rig.render ({ 0 }, length, source, movingWord, { 100, 300 }, all);

    bool differsAfterFirstChange = false;

    for (int64_t t = 0; t < length; ++t)
    {
        const float expected = reference.sample (t, source (0, t), typeAt (t / 64), movingWord (0, t / 64));
        // Must be stepped on every sample, even where its result goes unused, so that its state
        // matches the stream when the types part.
        const float withoutChange = unchanged.sample (t, source (0, t), FilterType::lowPassHighPass, movingWord (0, t / 64));
        ASSERT_NEAR (out[0][(size_t) t], expected, 1.0e-6f) << "sample " << t;

        if (t < 7 * 64)
            ASSERT_EQ (out[0][(size_t) t], withoutChange) << "the old type holds up to the change, sample " << t;
        else if (t == 7 * 64)
            differsAfterFirstChange = std::abs (out[0][(size_t) t] - withoutChange) > 1.0e-6f;
    }

    EXPECT_TRUE (differsAfterFirstChange) << "the new type starts at the change's first sample";
}

// A segment is a type and the sub-block where it ends, exclusive. The cases run on one bank and
// depend on their order: clearing the segments keeps the current type, so each case starts with
// the type the one before it left.
TEST (DualFilter, TypeSegmentsOfABlock)
{
    FilterBank bank;
    // Sets the largest block to 8 sub-blocks, the size that the last part of this test fills with
    // changes.
    bank.prepare (8);

    struct Case
    {
        std::vector<std::pair<int, int>> events; // {sub-block, type}
        std::vector<FilterBank::TypeSegment> expected;
    };

    const Case cases[] = {
        // The first type arrives: the pass-through ends at sub-block 0.
        { { { 0, 0 } }, { { 9, 0 }, { 0, 8 } } },
        // A change in sub-block 3 of 8.
        { { { 3, 4 } }, { { 0, 3 }, { 4, 8 } } },
        // Two changes in one sub-block: one segment ends there, with the type from before.
        { { { 5, 1 }, { 5, 2 } }, { { 4, 5 }, { 2, 8 } } },
        // The same type again changes nothing.
        { { { 2, 2 } }, { { 2, 8 } } },
    };

    for (const auto& c : cases)
    {
        bank.clearTypeSegments();
        // The arguments are swapped here, since the events list the sub-block first while the call
        // takes the type first.
        for (const auto& e : c.events)
            bank.changeType (e.second, e.first);
        bank.closeTypeSegments (8);

        // An ASSERT, because the loop below indexes the expected list by the bank's count.
        ASSERT_EQ (bank.getNumTypeSegments(), (int) c.expected.size());
        for (int i = 0; i < bank.getNumTypeSegments(); ++i)
        {
            EXPECT_EQ (bank.getTypeSegment (i).type, c.expected[(size_t) i].type) << i;
            EXPECT_EQ (bank.getTypeSegment (i).end, c.expected[(size_t) i].end) << i;
        }
    }

    // A change in every sub-block of the largest block still leaves room for the end.
    bank.clearTypeSegments();
    // Types 3 and 5 alternate, and the type held before is 2, so each of the 8 calls closes a
    // segment: type 2 ends at 0, type 3 at 1, and so on to type 3 at 7. Closing adds the ninth,
    // type 5 ending at 8.
    for (int i = 0; i < 8; ++i)
        bank.changeType (i % 2 == 0 ? 3 : 5, i);
    bank.closeTypeSegments (8);
    ASSERT_EQ (bank.getNumTypeSegments(), 9);
    EXPECT_EQ (bank.getTypeSegment (8).end, 8);
    EXPECT_EQ (bank.getTypeSegment (8).type, 5);
}

TEST (DualFilter, CoefficientsOfAVoiceThatStartsAgain)
{
    FilterRig rig;
    rig.restAllPairs();
    // Voice 4 is the even one of its pair, so its two stages are lanes 0 and 1. The word gives
    // them cutoff entries 100 and 180 and a common damping entry, 255 - 90 = 165.
    auto& f = rig.filterOf (4);
    const float* G = rig.bank.getFrequencyCoefficients();
    const float* R = FilterTables::dampingValues;
    const uint32_t word = FilterBank::packControlWord (100, 180, 90);
    auto constantWord = [&] (int, int64_t) { return word; };
    auto silence = [] (int, int64_t) { return 0.0f; };

    // A one-sample block with the voice idle leaves 62 carried samples.
    rig.render ({ 4 }, 2, silence, constantWord, { 1 }, { { 0, FilterType::lowPass2Pole } });
    ASSERT_EQ (rig.carry, 62);

    // Now the voice starts: its carried samples ramp up from zero and end on the tables.
    rig.setActive (4, true);
    // 31 host samples are exactly the 62 left of the sub-block, so the ramp has just ended when
    // the coefficients are read.
    rig.render ({ 4 }, 62, silence, constantWord, { 31 });
    EXPECT_NEAR (f.g[0], G[100], 1.0e-6f);
    EXPECT_NEAR (f.q[0], R[255 - 90], 1.0e-6f);
    EXPECT_NEAR (f.g[1], G[180], 1.0e-6f);
    EXPECT_NEAR (f.q[1], R[255 - 90], 1.0e-6f);

    // Without carried samples the first sub-block ramps from the coefficients held.
    FilterRig fresh;
    fresh.restAllPairs();
    fresh.setActive (4, true);
    auto& g = fresh.filterOf (4);
    // Planted by hand so that a ramp from the held value can be told from one that starts at zero:
    // half way it must stand at the mean of 0.1 and the table entry.
    g.g[0] = 0.1f;
    fresh.render ({ 4 }, 32, silence, constantWord, { 16 }, { { 0, FilterType::lowPass2Pole } });
    EXPECT_NEAR (g.g[0], 0.1f + (G[100] - 0.1f) * 0.5f, 1.0e-6f) << "half way after 32 of 64 samples";
    // The second half of the same sub-block; no type event is needed, as the bank still holds the
    // type.
    fresh.render ({ 4 }, 32, silence, constantWord, { 16 });
    EXPECT_NEAR (g.g[0], G[100], 1.0e-6f);
}

TEST (DualFilter, HardNoiseAtFullResonanceStaysBounded)
{
    // Seconds of loud noise through every type with the strongest resonance, at the
    // lowest supported rate, while the cutoffs jump around every sub-block.
    for (int type = 0; type < FilterType::passThrough; ++type)
    {
        FilterRig rig (44100.0, 256);
        rig.setActive (20, true);
        rig.setActive (21, true);

        auto fullResonance = [] (int voice, int64_t subBlock)
        {
            // 37 is odd, so the entry visits all 256 values in 256 sub-blocks while the other
            // stage mirrors it. Voice 20 starts with entries 20 and 235, then jumps to 57 and 198.
            const int low = (int) ((subBlock * 37 + voice) % 256);
            return FilterBank::packControlWord (low, 255 - low, 255);
        };

        float peak = 0.0f;
        auto check = [&]
        {
            expectStatesInBounds (rig.filterOf (20));
        };

        // The length is three seconds: 44100 host samples per second, doubled.
        auto out = rig.render ({ 20, 21 }, 2 * 44100 * 3,
                               [] (int v, int64_t t) { return noise (v, t, 40.0f); },
                               fullResonance, { 256, 77 }, { { 0, type } }, check);

        for (const auto& voice : out)
            for (float s : voice)
            {
                ASSERT_TRUE (std::isfinite (s)) << "type " << type;
                peak = std::max (peak, std::abs (s));
            }

        EXPECT_LE (peak, outputLimit) << "type " << type;
        EXPECT_GT (peak, 0.5f) << "type " << type << " saturates rather than going quiet";

        // Once the input stops and the resonance is taken away, the voice falls silent.
        auto calm = rig.render ({ 20 }, 2 * 44100 / 2, [] (int, int64_t) { return 0.0f; },
                                [] (int, int64_t) { return FilterBank::packControlWord (128, 128, 0); });
        float tail = 0.0f;
        for (size_t i = calm[0].size() - 2000; i < calm[0].size(); ++i)
            tail = std::max (tail, std::abs (calm[0][i]));
        EXPECT_LT (tail, 1.0e-3f) << "type " << type;
    }
}

TEST (DualFilter, AbsurdInputLevelsStayFiniteAndBounded)
{
    // The largest amplitude lies just below the float maximum of about 3.4e38, so merely doubling
    // such a sample overflows to infinity; squaring does so from 1e30 on.
    for (float amplitude : { 1.0e3f, 1.0e12f, 1.0e30f, 3.0e38f })
        for (int type : { FilterType::lowPass, FilterType::bandPass2Pole, FilterType::lowPassHighPass })
        {
            FilterRig rig;
            rig.setActive (9, true);
            auto out = rig.render ({ 9 }, 20000, [amplitude] (int v, int64_t t) { return noise (v, t, amplitude); },
                                   movingWord, { 64, 5 }, { { 0, type } },
                                   [&] { expectStatesInBounds (rig.filterOf (9)); });

            for (float s : out[0])
                ASSERT_TRUE (std::isfinite (s) && std::abs (s) <= outputLimit) << amplitude << ", type " << type;
        }
}

TEST (DualFilter, NonFiniteInputResetsOnlyTheBrokenVoice)
{
    FilterRig rig;
    rig.setActive (2, true);
    rig.setActive (3, true);

    // The same render without the bad samples gives voice 3 a stream to compare with bit for bit.
    FilterRig clean;
    clean.setActive (2, true);
    clean.setActive (3, true);

    // Each return has to be a float, or the return type of the lambda could not be deduced.
    auto poisoned = [] (int v, int64_t t)
    {
        if (v == 2 && t == 1000)
            return std::nanf ("");
        if (v == 2 && t == 1500)
            return INFINITY;
        return noise (v, t, 0.5f);
    };

    const std::vector<TypeChange> type = { { 0, FilterType::bandPass } };
    auto out = rig.render ({ 2, 3 }, 6000, poisoned, movingWord, { 200 }, type);
    auto ref = clean.render ({ 2, 3 }, 6000, [] (int v, int64_t t) { return noise (v, t, 0.5f); },
                             movingWord, { 200 }, type);

    for (size_t t = 0; t < out[0].size(); ++t)
    {
        ASSERT_TRUE (std::isfinite (out[0][t])) << t;
        ASSERT_EQ (out[1][t], ref[1][t]) << "the other voice of the pair is untouched, sample " << t;
    }

    // Lanes of both voices are checked, so nothing non-finite may remain in the pair after the
    // run.
    expectStatesInBounds (rig.filterOf (2));

    // The broken voice goes on filtering after its reset.
    float late = 0.0f;
    // Starts 2500 samples after the infinity, so the level measured comes from filtering after
    // both resets.
    for (size_t t = 4000; t < 6000; ++t)
        late = std::max (late, std::abs (out[0][t]));
    EXPECT_GT (late, 0.01f);
}

TEST (DualFilter, RenderingAllocatesNothing)
{
    FilterRig rig (48000.0, 512);
    // A step of 3 alternates even and odd voices: pairs occur with only the first voice active,
    // with only the second, and with neither.
    for (int v = 0; v < FilterBank::numVoices; v += 3)
        rig.setActive (v, true);

    uint8_t active[16];
    std::copy (std::begin (rig.active), std::end (rig.active), active);

    // Created after the rig and the flags are set up, so that only the calls in the loop are
    // counted.
    AllocationCounter counter;

    for (int block = 0; block < 20; ++block)
    {
        rig.bank.clearTypeSegments();
        // Two changes split each block into up to three segments, and the types move on with the
        // block number.
        rig.bank.changeType (block % FilterType::numTypes, 2);
        rig.bank.changeType ((block + 4) % FilterType::numTypes, 5);
        rig.bank.closeTypeSegments (16);
        // 1024 internal samples are 16 sub-blocks. With 40 samples carried, 984 remain, or 15.375
        // sub-blocks, so 16 are still begun and the segments close at 16 either way.
        rig.bank.process (active, block % 2 == 0 ? 0 : 40, 1024);
    }

    EXPECT_EQ (counter.count(), 0u);
}
