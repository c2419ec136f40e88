#include "FilterTestRig.h"
#include "../Kernels/KernelLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace filtertest;

namespace
{
    uint32_t bitsOf (float x)
    {
        uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    }

    // Every type, five sub-blocks each, pass-through included, then round again.
    int typeAt (int64_t subBlock) { return (int) ((subBlock / 5) % FilterType::numTypes); }

    // Each sample's filter type: its sub-block's (typeOf), for `length` samples and
    // one sub-block more.
    template <typename TypeOf>
    std::vector<int> typesBySample (int length, TypeOf typeOf)
    {
        std::vector<int> types ((size_t) length + 64);
        for (size_t t = 0; t < types.size(); ++t)
            types[t] = typeOf ((int64_t) t / 64);
        return types;
    }

    // The samples carried into a block that starts at sub-block firstSubBlock take the
    // type of that sub-block.
    template <typename TypeOf>
    void takeTypeForCarry (std::vector<int>& types, int64_t firstSubBlock, int64_t carry, TypeOf typeOf)
    {
        const int64_t blockStart = 64 * firstSubBlock;
        for (int64_t t = blockStart - carry; t < blockStart && t < (int64_t) types.size(); ++t)
            types[(size_t) t] = typeOf (firstSubBlock);
    }

    using StateFieldOf = float (DualFilterStandard::*)[4];

    // One broken input sample of one voice.
    struct Poison
    {
        int voice;
        float value;
    };

    // Which voices play, which halves of playing pairs are idle, and which voices get
    // one broken input sample.
    struct Layout
    {
        std::vector<int> voices;
        std::vector<int> idleVoices;
        std::vector<Poison> poisons;
    };

    std::vector<int> voicesUpTo (int end, const std::vector<int>& idle, const std::vector<int>& more)
    {
        std::vector<int> v;
        for (int k = 0; k < end; ++k)
            if (std::find (idle.begin(), idle.end(), k) == idle.end())
                v.push_back (k);
        v.insert (v.end(), more.begin(), more.end());
        return v;
    }
}

// The bank steps the stages of several pairs side by side, four lanes a pair, with
// the serial types' second stages one sample behind their first. None of that may
// change a single bit against the scalar stage stepped sample by sample: the
// operations and their order per stage are the same.
TEST (DualFilterLanes, PairsSteppedTogetherMatchTheScalarStageBitForBit)
{
    // Each layout plays more pairs than one group steps together in some form, so that
    // a full group and a short one run, and the short one leaves a register part
    // without a pair; some pairs play only their even or only their odd voice.
    const std::vector<int> fewIdle = { 2, 5, 11, 18, 21 };
    const std::vector<int> manyIdle = { 2, 5, 11, 18, 21, 30, 37 };
    const Layout layouts[] = {
        // Eleven pairs: a full group and a short one with four and eight lanes a register.
        { voicesUpTo (22, fewIdle, {}), fewIdle, { { 17, std::nanf ("") } } },
        // Twenty-three pairs, one of them after two silent ones: the same with sixteen
        // lanes a register, broken voices in both groups, by NaN and by infinities.
        { voicesUpTo (44, manyIdle, { 50, 51 }), manyIdle,
          { { 41, std::nanf ("") }, { 3, INFINITY }, { 24, -INFINITY } } },
        // A lone voice, and three voices in two pairs with a broken one: few enough for
        // one register that steps on the predicted short chain (stepPredicted), which the
        // loud input takes off it often, by its feedback and by its clamps.
        { { 6 }, {}, {} },
        { { 2, 3, 4 }, { 5 }, { { 3, std::nanf ("") } } },
    };

    // Every form renders what the first (the portable one) rendered, the broken voices'
    // silenced runs and what follows them included.
    std::vector<std::vector<std::vector<float>>> firstOutputs (std::size (layouts));

    // Every kernel form: four lanes a register (portable, SSE2), eight (AVX2, two pairs a
    // register) and sixteen (AVX-512, four pairs a register).
    for (const auto level : kerneltest::availableLevels())
    for (size_t layoutIndex = 0; layoutIndex < std::size (layouts); ++layoutIndex)
    {
        const auto& layout = layouts[layoutIndex];
        SCOPED_TRACE (KernelLevel::name (level));
        SCOPED_TRACE ("layout of " + std::to_string (layout.voices.size()) + " voices");
        const kerneltest::ScopedLevel use (level);
        const std::vector<int>& voices = layout.voices;
        const std::vector<int>& idleVoices = layout.idleVoices;
        const int numIdle = (int) idleVoices.size();
        const int64_t poisonAt = 2000;
        auto poisonOf = [&] (int v) -> const Poison*
        {
            for (const auto& p : layout.poisons)
                if (p.voice == v)
                    return &p;
            return nullptr;
        };

        FilterRig rig;
        for (int v : voices)
            rig.setActive (v, true);

        // The idle halves of the playing pairs hold a state of their own that must survive.
        for (int v : idleVoices)
        {
            auto& f = rig.filterOf (v);
            for (int k = 2 * (v & 1); k < 2 * (v & 1) + 2; ++k)
            {
                f.lowState[k] = 0.25f + (float) k;
                f.bandState[k] = -0.5f;
                f.g[k] = 0.125f;
                f.gStep[k] = 0.001f;
            }
        }

        std::vector<DualFilterStandard> idleBefore;
        for (int v : idleVoices)
            idleBefore.push_back (rig.filterOf (v));

        // Louder than full scale, so that the clips and the feedback path take part, with
        // one broken sample in each broken voice.
        auto source = [&] (int v, int64_t t)
        {
            if (t == poisonAt)
                if (const auto* p = poisonOf (v))
                    return p->value;
            return noise (v, t, 2.5f);
        };

        std::vector<TypeChange> changes;
        const int subBlocks = 2 * 5 * FilterType::numTypes;
        for (int j = 0; j < subBlocks; j += 5)
            changes.push_back ({ j, typeAt (j) });

        // Odd host blocks, so that type changes fall inside blocks and after carried samples.
        // A change in the first sub-block of a block also takes the samples carried into
        // that block, since they are rendered after the event.
        const int length = 64 * subBlocks;
        auto sampleType = typesBySample (length, typeAt);
        auto noteCarry = [&] { takeTypeForCarry (sampleType, rig.firstSubBlock, rig.carry, typeAt); };

        auto out = rig.render (voices, length, source, movingWord, { 100, 300, 7, 64 }, changes, noteCarry);

        for (size_t k = 0; k < voices.size(); ++k)
        {
            const int v = voices[k];
            ReferenceVoice reference (rig.bank.getFrequencyCoefficients());
            const int64_t end = poisonOf (v) != nullptr ? poisonAt / 64 * 64 : length;

            for (int64_t t = 0; t < end; ++t)
            {
                const int type = sampleType[(size_t) t];
                const float expected = reference.sample (t, source (v, t), type, movingWord (v, t / 64));
                const float actual = out[k][(size_t) t];
                ASSERT_EQ (bitsOf (actual), bitsOf (expected))
                    << "voice " << v << " sample " << t << " type " << type << ": " << actual << " vs " << expected;
            }

            for (float s : out[k])
                ASSERT_TRUE (std::isfinite (s)) << "voice " << v;

            // The broken sample's run is silenced.
            if (poisonOf (v) != nullptr)
            {
                ASSERT_EQ (bitsOf (out[k][(size_t) poisonAt]), bitsOf (0.0f)) << "voice " << v;
            }
        }

        auto& first = firstOutputs[layoutIndex];
        if (first.empty())
            first = out;

        for (size_t k = 0; k < voices.size(); ++k)
            for (size_t t = 0; t < out[k].size(); ++t)
                ASSERT_EQ (bitsOf (out[k][t]), bitsOf (first[k][t])) << "voice " << voices[k] << " sample " << t;

        for (int i = 0; i < numIdle; ++i)
        {
            const auto& before = idleBefore[(size_t) i];
            const auto& after = rig.filterOf (idleVoices[(size_t) i]);
            const int k0 = 2 * (idleVoices[(size_t) i] & 1);

            for (int k = k0; k < k0 + 2; ++k)
            {
                EXPECT_EQ (after.lowState[k], before.lowState[k]) << "idle voice " << idleVoices[(size_t) i];
                EXPECT_EQ (after.bandState[k], before.bandState[k]) << "idle voice " << idleVoices[(size_t) i];
                EXPECT_EQ (after.clipError[k], before.clipError[k]) << "idle voice " << idleVoices[(size_t) i];
                EXPECT_EQ (after.g[k], before.g[k]) << "idle voice " << idleVoices[(size_t) i];
                EXPECT_EQ (after.q[k], before.q[k]) << "idle voice " << idleVoices[(size_t) i];
            }
        }
    }
}

// Under LP, BP and HP 2 Pole a voice whose two stages hold bit-equal state and
// coefficients (a twin: the usual case, separation 0) steps one stage and uses it
// twice. Only bit-equal stages may take that path, and it must write both stages'
// slots, or the next sub-block runs a stale second stage.
TEST (DualFilterLanes, TwinStagesAreExactlyTheStagesThatMatchBitForBit)
{
    using F = DualFilterStandard;
    const StateFieldOf fields[] = { &F::bandState, &F::lowState, &F::high, &F::lowOut, &F::bandOut,
                             &F::clipError, &F::g, &F::q, &F::gStep, &F::qStep };

    struct Case
    {
        const char* what;
        float stage0, stage1;
        bool twins;
    };

    const Case cases[] = {
        { "equal", 0.3125f, 0.3125f, true },
        { "one ulp apart", 0.3125f, std::nextafter (0.3125f, 1.0f), false },
        { "zero and minus zero", 0.0f, -0.0f, false },
        { "the same NaN", std::nanf (""), std::nanf (""), true },
        { "infinity and NaN", INFINITY, std::nanf (""), false },
    };

    for (const auto& c : cases)
    {
        for (size_t fi = 0; fi < std::size (fields); ++fi)
        {
            SCOPED_TRACE (std::string (c.what) + ", field " + std::to_string (fi));
            F f;
            f.resetPair (FilterType::lowPass2Pole);

            // Voice 1's stages take the case; voice 0 stays at rest, its stages equal.
            (f.*fields[fi])[2] = c.stage0;
            (f.*fields[fi])[3] = c.stage1;

            EXPECT_EQ (f.stagesAreTwins (1), c.twins);
            EXPECT_TRUE (f.stagesAreTwins (0));
        }
    }
}

TEST (DualFilterLanes, TwinVoicesMatchTheTwoStageReferenceInEveryForm)
{
    // Every pair from 0 to 55 plays. Pairs 0-39 are twins in both voices (more than
    // the widest form runs in one group); 40-47 pair a twin with a voice whose stages
    // take separate cutoffs; 48-51 have separate cutoffs in both; 52-55 pair a twin
    // with a voice whose second stage starts one ulp off in one field; pair 56 plays
    // only its even voice (a twin), and its idle odd voice keeps its own state. Pairs
    // 57 and 58 start as twins and take separate cutoffs for a few sub-blocks from a
    // sub-block of their own on, in the middle of a block, where a twin's stages part.
    enum Kind { twin, separate, ulpOff, parting };
    auto kindOf = [] (int v)
    {
        const int pair = v / 2;
        if (pair < 40 || pair == 56) return twin;
        if (pair < 48) return (v & 1) == 0 ? twin : separate;
        if (pair < 52) return separate;
        if (pair < 56) return (v & 1) == 0 ? twin : ulpOff;
        return parting;
    };
    auto partsAt = [] (int v, int64_t subBlock) { return subBlock >= v - 112 && subBlock < v - 109; };

    std::vector<int> allVoices;
    for (int v = 0; v < 118; ++v)
        if (v != 113)
            allVoices.push_back (v);

    // Besides all of them, a lone twin and three twins with a broken one: few enough
    // for one register that steps on the predicted short chain (stepPredicted), which
    // the loud input takes off it often, by its feedback and by its clamps.
    const std::vector<int> voiceSets[] = { allVoices, { 1 }, { 4, 5, 9 } };

    const int idleVoice = 113;

    // Broken inputs in a twin of a full twin pair, in the twin of a mixed pair and in a
    // voice of separate cutoffs.
    const Poison poisons[] = { { 5, std::nanf ("") }, { 80, INFINITY }, { 99, -INFINITY } };
    const int64_t poisonAt = 1700;
    auto poisonOf = [&] (int v) -> const Poison*
    {
        for (const auto& p : poisons)
            if (p.voice == v)
                return &p;
        return nullptr;
    };

    // The fields one ulp off, voice by voice: state, clip error and coefficients.
    using F = DualFilterStandard;
    const StateFieldOf ulpFields[] = { &F::bandState, &F::lowState, &F::clipError, &F::g, &F::q, &F::high, &F::gStep, &F::qStep };

    // The twin types, a parallel type of two outputs (the stages stay equal through it),
    // the twin types again, a serial type (the stages part for good), and a twin type
    // after it, where nothing is a twin any more.
    const int types[] = { FilterType::lowPass2Pole, FilterType::bandPass2Pole, FilterType::lowPassHighPass,
                          FilterType::highPass2Pole, FilterType::lowPass2Pole, FilterType::passThrough,
                          FilterType::bandPass2Pole, FilterType::lowPass, FilterType::highPass2Pole };
    constexpr int subBlocksPerType = 4;
    auto typeOfSubBlock = [&] (int64_t j) { return types[(size_t) (j / subBlocksPerType) % std::size (types)]; };

    std::vector<TypeChange> changes;
    const int subBlocks = subBlocksPerType * (int) std::size (types);
    for (int j = 0; j < subBlocks; j += subBlocksPerType)
        changes.push_back ({ j, typeOfSubBlock (j) });

    // Both stages take one cutoff byte unless the voice's are separate.
    auto word = [&] (int v, int64_t subBlock)
    {
        const uint32_t w = movingWord (v, subBlock);
        if (kindOf (v) == separate || (kindOf (v) == parting && partsAt (v, subBlock)))
            return w;
        return FilterBank::packControlWord ((int) (w & 0xff), (int) (w & 0xff), 255 - (int) (w >> 24));
    };

    auto source = [&] (int v, int64_t t)
    {
        if (t == poisonAt)
            if (const auto* p = poisonOf (v))
                return p->value;
        return noise (v, t, 2.5f);
    };

    std::vector<std::vector<float>> firstOutputs[std::size (voiceSets)];

    for (size_t set = 0; set < std::size (voiceSets); ++set)
    for (const auto level : kerneltest::availableLevels())
    {
        const auto& voices = voiceSets[set];
        auto& first = firstOutputs[set];
        SCOPED_TRACE (std::to_string (voices.size()) + " voices");
        SCOPED_TRACE (KernelLevel::name (level));
        const kerneltest::ScopedLevel use (level);

        FilterRig rig;
        for (int v : voices)
            rig.setActive (v, true);

        for (int v : voices)
            if (kindOf (v) == ulpOff)
            {
                auto& slot = (rig.filterOf (v).*ulpFields[(size_t) (v / 2) % std::size (ulpFields)])[2 * (v & 1) + 1];
                slot = std::nextafter (slot, 2.0f);
            }

        auto& idle = rig.filterOf (idleVoice);
        idle.lowState[2] = idle.lowState[3] = 0.25f;
        idle.g[2] = idle.g[3] = 0.125f;
        const DualFilterStandard idleBefore = idle;

        // Each voice's reference starts from the voice's stages as they are now.
        std::vector<ReferenceVoice> references;
        for (int v : voices)
        {
            references.emplace_back (rig.bank.getFrequencyCoefficients());
            const auto& f = rig.filterOf (v);
            auto& r = references.back().f;
            for (int s = 0; s < 2; ++s)
                for (const auto field : { &F::bandState, &F::lowState, &F::high, &F::lowOut, &F::bandOut,
                                          &F::clipError, &F::g, &F::q, &F::gStep, &F::qStep })
                    (r.*field)[s] = (f.*field)[2 * (v & 1) + s];
        }

        // The samples carried into a block are rendered with the type its first sub-block
        // takes.
        const int length = 64 * subBlocks;
        auto sampleType = typesBySample (length, typeOfSubBlock);
        auto noteCarry = [&] { takeTypeForCarry (sampleType, rig.firstSubBlock, rig.carry, typeOfSubBlock); };

        // Every block has a sub-block of its own (no block shorter than one), so that a
        // type change always reaches the samples carried into its block.
        auto out = rig.render (voices, length, source, word, { 100, 300, 37, 64 }, changes, noteCarry);

        for (size_t k = 0; k < voices.size(); ++k)
        {
            const int v = voices[k];
            const int64_t end = poisonOf (v) != nullptr ? poisonAt / 64 * 64 : length;

            for (int64_t t = 0; t < end; ++t)
            {
                const int type = sampleType[(size_t) t];
                const float expected = references[k].sample (t, source (v, t), type, word (v, t / 64));
                ASSERT_EQ (bitsOf (out[k][(size_t) t]), bitsOf (expected))
                    << "voice " << v << " (kind " << kindOf (v) << ") sample " << t << " type " << type;
            }

            for (float s : out[k])
                ASSERT_TRUE (std::isfinite (s)) << "voice " << v;

            if (poisonOf (v) != nullptr)
            {
                ASSERT_EQ (bitsOf (out[k][(size_t) poisonAt]), bitsOf (0.0f)) << "voice " << v;
            }
        }

        // The idle voice of the pair whose even voice ran as a twin kept its state.
        for (int k = 2; k < 4; ++k)
        {
            EXPECT_EQ (bitsOf (idle.lowState[k]), bitsOf (idleBefore.lowState[k]));
            EXPECT_EQ (bitsOf (idle.bandState[k]), bitsOf (idleBefore.bandState[k]));
            EXPECT_EQ (bitsOf (idle.g[k]), bitsOf (idleBefore.g[k]));
        }

        // The broken voices' silenced runs and what followed them: every form renders what
        // the first one rendered.
        if (first.empty())
            first = out;

        for (size_t k = 0; k < voices.size(); ++k)
            for (size_t t = 0; t < out[k].size(); ++t)
                ASSERT_EQ (bitsOf (out[k][t]), bitsOf (first[k][t])) << "voice " << voices[k] << " sample " << t;
    }
}
