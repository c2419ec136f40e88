#include "../../Engine/Kernels/KernelLevels.h"
#include "Core/EngineRandom.h"
#include "Engine/Lfo/Lfo.h"
#include "Engine/Tables/LFOTable.h"
#include "Engine/Tables/Wavetable.h"

#include "AllocationCounter.h"
#include "TableStorage/TableState.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <set>

namespace
{
    // An engine-wide LFO with its own block, as the voice engine builds it.
    struct LfoFixture
    {
        explicit LfoFixture (float controlRate = 48000.0f)
        {
            settings.controlRate = controlRate;
            settings.table = &table;
            settings.random = &random;
            global.setSettings (&settings);
            global.setIndex (Lfo::engineWideReader1);
        }

        void set (int code, int v) { global.setParameter (code, ParameterValue (v)); }
        void setF (int code, float v) { global.setParameter (code, ParameterValue (v)); }

        Lfo& addVoice (int slot)
        {
            auto& v = voices[(size_t) slot];
            v.setSettings (&settings);
            v.linkTo (&global);
            v.setIndex (slot);
            return v;
        }

        LFOTable table;
        EngineRandom random;
        LfoSettings settings;
        Lfo global;
        std::array<Lfo, 128> voices;
    };

    void flatShape (LFOTable& table, float y)
    {
        juce::ValueTree state ("Table");
        for (int position : { 0, 255 })
        {
            LineSource k (position);
            TableState::getKeyState (k).removeAllChildren (nullptr);
            k.addPoint (0.0f, y, 0.0f);
            k.addPoint (1.0f, y, 0.0f);
            state.appendChild (TableState::getKeyState (k).createCopy(), nullptr);
        }
        ASSERT_TRUE (TableState::setState (table, state));
    }
}

TEST (Lfo, FreeRateIncrementsAndWrapsPerSecond)
{
    struct Case { float rate, controlRate; int waveform; int increment; int wrapsPerSecond; };
    const Case cases[] = {
        { 1.0f, 48000.0f, 0, 22370, 2 },  // two wraps per cycle
        { 1.0f, 48000.0f, 3, 22370, 1 },  // sawtooth runs at half speed: one wrap per cycle
        { 2.0f, 44100.0f, 0, 48696, 4 },
        { 30.0f, 48000.0f, 6, 671089, 60 },
    };

    for (const auto& c : cases)
    {
        LfoFixture f (c.controlRate);
        f.set (LfoParameter::sync, 1); // "Lock": no random start, no spread
        f.set (LfoParameter::waveform, c.waveform);
        f.setF (LfoParameter::rate, c.rate);
        EXPECT_EQ (f.settings.freeIncrement, c.increment) << c.rate;
        EXPECT_EQ (f.settings.increment, c.increment);
        EXPECT_EQ (f.settings.tableRate, (int) (c.rate * 32));

        f.global.setPhase (0);
        int wraps = 0;
        // One second of ticks, and two more for the rounding of the increment.
        const int ticksPerSecond = (int) (c.controlRate / 32.0f);
        for (int t = 0; t < ticksPerSecond + 2; ++t)
        {
            f.global.tick();
            wraps += f.global.wrapped() ? 1 : 0;
        }
        EXPECT_EQ (wraps, c.wrapsPerSecond) << c.rate << " wave " << c.waveform;
    }
}

TEST (Lfo, WrapMarkerToggleAndRandomStepOnlyOnWrappingTicks)
{
    LfoFixture f;
    f.set (LfoParameter::sync, 1);
    f.setF (LfoParameter::rate, 5.0f);

    int lastPhase = f.global.getPhase();
    int half = f.global.getHalfCycle();
    for (int t = 0; t < 3000; ++t)
    {
        f.global.tick();
        const bool crossed = f.global.getPhase() < lastPhase;
        ASSERT_EQ (f.global.wrapped(), crossed) << t;
        if (crossed)
            half ^= 1;
        ASSERT_EQ (f.global.getHalfCycle(), half);
        ASSERT_EQ (f.global.getShapePosition(), (f.global.getPhase() >> 16) & 0xff);
        lastPhase = f.global.getPhase();
    }
}

TEST (Lfo, RateModulationAndPerVoiceSpread)
{
    LfoFixture f;
    f.set (LfoParameter::sync, 0); // "Free": spread on, random start
    EXPECT_EQ (f.settings.spreadEnabled, -1);
    f.setF (LfoParameter::rate, 1.0f);

    auto stepOf = [] (Lfo& l)
    {
        l.setPhase (0);
        l.tick();
        return l.getPhase();
    };

    EXPECT_EQ (stepOf (f.global), 22370);

    auto& voice17 = f.addVoice (17);
    EXPECT_EQ (voice17.getSpread(), 68);
    EXPECT_EQ (stepOf (voice17), 22370 + ((68 * 22370) >> 11));

    f.global.setRateModulation (-1.0f);
    EXPECT_EQ (stepOf (f.global), (int) (22370 * 0.01));

    // Spread of the 128 slots: distinct, -132..119.
    std::set<int> spreads;
    for (int i = 0; i < 128; ++i)
        spreads.insert (Lfo::spreadFor (i));
    EXPECT_EQ (spreads.size(), 128u);
    EXPECT_EQ (*spreads.begin(), -132);
    EXPECT_EQ (*spreads.rbegin(), 119);

    // "Lock" turns the spread off.
    // A locked voice copies the engine-wide LFO's phase, so that one steps first.
    f.set (LfoParameter::sync, 1);
    f.global.setRateModulation (0.0f);
    const int globalStep = stepOf (f.global);
    voice17.setPhase (0);
    voice17.tick();
    EXPECT_EQ (voice17.getPhase(), globalStep);
}

TEST (Lfo, SyncModesFromSyncValueAndRetrigger)
{
    struct Case { int sync; bool retrigger; int mode; };
    const Case cases[] = { { 0, false, 0 }, { 1, false, 1 }, { 2, false, 2 }, { 3, false, 3 },
                           { 0, true, 4 }, { 1, true, 5 }, { 2, true, 6 }, { 3, true, 7 } };

    for (const auto& c : cases)
    {
        LfoFixture f;
        f.set (LfoParameter::retrigger, c.retrigger ? 1 : 0);
        f.set (LfoParameter::sync, c.sync);
        EXPECT_EQ (f.settings.syncMode, c.mode);
        EXPECT_EQ (f.settings.isSynced(), c.mode == 2 || c.mode == 3 || c.mode == 6 || c.mode == 7);
        EXPECT_EQ (f.settings.spreadEnabled, c.mode == 0 ? -1 : 0);
    }

    // "Free" without retrigger starts at a random point of the 24-bit cycle.
    for (int i = 0; i < 20; ++i)
    {
        LfoFixture f;
        f.set (LfoParameter::sync, 0);
        EXPECT_GE (f.global.getPhase(), 0);
        EXPECT_LE (f.global.getPhase(), 0xffffff);
        EXPECT_EQ (f.global.getPhase() & 511, 0);
    }
}

TEST (Lfo, SyncedIncrementsFromTheTempoClockCycle)
{
    struct Case { float rate; int cycle; int increment; };
    const Case cases[] = {
        { 2.0f, 750, 89478 },
        { 0.125f, 750, 5592 },
        { 64.0f, 1, 2147483520 },  // the largest: still within 32 bits
        { 1.0f, 1, 33554430 },
    };

    for (const auto& c : cases)
    {
        LfoFixture f;
        f.set (LfoParameter::retrigger, 1);
        f.set (LfoParameter::sync, 2);
        EXPECT_EQ (f.settings.syncMode, 6);
        f.setF (LfoParameter::rate, c.rate);

        f.settings.clearSyncCycle();
        f.global.setSyncCycleLength (c.cycle);
        EXPECT_EQ (f.settings.syncedIncrement, c.increment) << c.rate;
        EXPECT_EQ (f.settings.increment, c.increment);
        EXPECT_FLOAT_EQ (f.settings.syncedPeriod, (float) c.cycle / c.rate);
        EXPECT_EQ (f.settings.tableRate, (int) (48000.0f / ((float) c.cycle / c.rate)));

        // A new rate within the same cycle applies at once.
        f.setF (LfoParameter::rate, c.rate * 0.5f);
        EXPECT_NEAR (f.settings.increment, c.increment / 2, 1);
    }
}

TEST (Lfo, DegenerateSyncInputsNeitherOverflowNorStall)
{
    LfoFixture f;
    f.set (LfoParameter::sync, 3);
    f.setF (LfoParameter::rate, 1.0e12f);
    f.global.setSyncCycleLength (1);
    EXPECT_EQ (f.settings.syncedIncrement, std::numeric_limits<int>::max());

    const int before = f.settings.increment;
    f.global.setSyncCycleLength (0); // a cycle of no length keeps the rate
    EXPECT_EQ (f.settings.increment, before);

    f.setF (LfoParameter::rate, 0.0f); // no rate: everything saturates, nothing traps
    for (int t = 0; t < 10; ++t)
        f.global.tick();
    EXPECT_GE (f.global.getPhase(), 0);
    EXPECT_LE (f.global.getPhase(), 0xffffff);

    // Without a synced mode, the free increment is in force.
    f.setF (LfoParameter::rate, 1.0f);
    f.set (LfoParameter::sync, 1);
    EXPECT_EQ (f.settings.increment, f.settings.freeIncrement);
}

TEST (Lfo, RetriggerPhases)
{
    // voicePhase -1: the engine-wide phase is copied.
    struct Case { int sync; bool retrigger; int waveform; int voicePhase; float oscillatorPhase; };
    const Case cases[] = {
        { 0, true, 4, 0, 0.0f },         // mode 4, shift 1: starts at 0
        { 0, true, 0, 0x7fffff, 0.0f },  // mode 4, shift 0: starts half-way
        { 2, true, 0, 0x7fffff, 0.0f },  // mode 6
        { 2, false, 0, -1, 3.0f },       // mode 2: copies the engine-wide LFO
        { 3, false, 0, -1, 3.0f },       // mode 3: the same
        { 1, false, 0, 12345, 7.0f },    // mode 1: nothing on note start
        { 0, false, 0, 12345, 7.0f },    // mode 0: nothing
    };

    for (const auto& c : cases)
    {
        LfoFixture f;
        f.set (LfoParameter::waveform, c.waveform);
        f.set (LfoParameter::retrigger, c.retrigger ? 1 : 0);
        f.set (LfoParameter::sync, c.sync);
        auto& v = f.addVoice (3);
        f.global.setPhase (0x345678);
        f.global.getOscillator().setPhase (3.0f);
        v.setPhase (12345);
        v.getOscillator().setPhase (7.0f);

        v.retrigger();
        EXPECT_EQ (v.getPhase(), c.voicePhase < 0 ? 0x345678 : c.voicePhase) << c.sync << " " << c.retrigger;
        EXPECT_EQ (v.getOscillator().getPhase(), c.oscillatorPhase) << c.sync << " " << c.retrigger;
    }

    // Mode 5: a note start restarts the engine-wide LFO too; voices follow it.
    LfoFixture f;
    f.set (LfoParameter::retrigger, 1);
    f.set (LfoParameter::sync, 1);
    f.setF (LfoParameter::rate, 3.0f);
    auto& v = f.addVoice (9);
    f.global.setPhase (0x123456);
    v.retrigger();
    EXPECT_EQ (f.global.getPhase(), 0x7fffff);
    f.global.tick();
    v.tick();
    EXPECT_EQ (v.getPhase(), f.global.getPhase());
    EXPECT_EQ (v.getHalfCycle(), f.global.getHalfCycle());
}

TEST (Lfo, TableShapeOutputFollowsTheTable)
{
    struct Case { float y; int output; };
    const Case cases[] = { { 0.0f, 127 }, { 1.0f, -127 }, { 0.5f, 0 } }; // top of the drawing is +1

    for (const auto& c : cases)
    {
        LfoFixture f;
        flatShape (f.table, c.y);
        f.set (LfoParameter::waveform, Lfo::userTable);
        f.set (LfoParameter::sync, 1);
        f.setF (LfoParameter::rate, 1.0f);
        f.global.tick();
        f.global.tick();
        EXPECT_EQ (f.global.getOutput(), c.output) << c.y;
    }

    // Any other waveform outputs 0.
    LfoFixture f;
    flatShape (f.table, 0.0f);
    f.set (LfoParameter::waveform, 0);
    f.global.tick();
    EXPECT_EQ (f.global.getOutput(), 0);
}

TEST (Lfo, TablePositionAndOffsetPickTheFrame)
{
    LfoFixture f;
    f.set (LfoParameter::waveform, Lfo::userTable);
    f.set (LfoParameter::tablePosition, 200);
    f.global.tick();
    EXPECT_EQ (f.global.getOscillator().getFrame(), 200);

    auto& v = f.addVoice (5);
    v.setTablePositionOffset (100.7f);
    EXPECT_EQ (v.getOscillator().offset, 100);
    EXPECT_EQ (f.global.getOscillator().getFrame(), 255); // the chain shares the offset, clamped

    v.setTablePositionOffset (-300.0f);
    EXPECT_EQ (f.global.getOscillator().getFrame(), 0);

    // In whole frames, as the control pass gives them: a voice whose own offset
    // already matches still brings the engine-wide LFO back after another voice
    // moved it.
    auto& w = f.addVoice (6);
    v.setTablePositionOffset (0);
    EXPECT_EQ (f.global.getOscillator().getFrame(), 200);
    w.setTablePositionOffset (40);
    EXPECT_EQ (f.global.getOscillator().getFrame(), 240);
    v.setTablePositionOffset (0);
    EXPECT_EQ (v.getOscillator().offset, 0);
    EXPECT_EQ (f.global.getOscillator().getFrame(), 200);
}

TEST (Lfo, TickingAllocatesNothing)
{
    LfoFixture f;
    f.set (LfoParameter::waveform, Lfo::userTable);
    f.setF (LfoParameter::rate, 7.0f);
    auto& v = f.addVoice (11);

    AllocationCounter allocations;
    for (int t = 0; t < 1000; ++t)
    {
        f.global.setRateModulation ((float) (t % 7) * 0.1f);
        f.settings.tablePosition = t % 256;
        f.global.tick();
        v.tick();
        v.setTablePositionOffset ((float) (t % 11));
    }
    EXPECT_EQ (allocations.count(), 0u);
}

//==============================================================================
TEST (WavetableOscillator, IncrementAndInterpolation)
{
    WavetableOscillator o;
    o.setSampleRate (48000.0f);
    o.setFrequency (30000.0f);
    EXPECT_EQ (o.getIncrement(), 128.0f);
    o.setFrequency (375.0f);
    EXPECT_FLOAT_EQ (o.getIncrement(), 2.0f);

    // Before a rate is set the oscillator stands still.
    WavetableOscillator fresh;
    EXPECT_EQ (fresh.getIncrement(), 0.0f);
    EXPECT_EQ (fresh.tick(), 0.0f); // no table

    LFOTable t;
    o.setTable (&t);
    o.setFrame (255); // the ramp: -1 at sample 0 and 1, then k / 128 - 1
    o.setPhase (10.5f);
    const float* b = o.getBuffer();
    const float y0 = b[10], y1 = b[11], y2 = b[12], y3 = b[13];
    const float c1 = (y2 - y0) * 0.5f, c3 = (y3 - y1) * 0.5f + 2 * (y1 - y2) + c1, c2 = -(y1 - y2 + c1 + c3);
    EXPECT_FLOAT_EQ (o.tick(), ((c3 * 0.5f + c2) * 0.5f + c1) * 0.5f + y1);
    EXPECT_FLOAT_EQ (o.getPhase(), 12.5f);
}

TEST (WavetableOscillator, RendersOnlyWhenTheCycleWouldChange)
{
    Wavetable table;
    table.setSampleRate (48000.0f);
    WavetableOscillator o;
    o.setReaderIndex (4);
    o.setSampleRate (96000.0f);
    o.setTable (&table);
    table.testAndClearChanged (4);
    const int afterBind = o.getRenderCount();

    // 440 and 441 Hz keep the same 55 harmonics: no new transform.
    o.setFrequency (441.0f);
    EXPECT_EQ (o.getRenderCount(), afterBind);
    EXPECT_FLOAT_EQ (o.getFrequency(), 441.0f);

    // 480 Hz keeps 51: rendered again.
    o.setFrequency (480.0f);
    EXPECT_EQ (o.getRenderCount(), afterBind + 1);

    // A rebuild raises this reader's flag: the next update renders, even at the
    // same frequency, and clears the flag.
    table.rebuild();
    o.setFrequency (480.0f);
    EXPECT_EQ (o.getRenderCount(), afterBind + 2);
    EXPECT_FALSE (table.isChanged (4));

    o.setFrame (17);
    EXPECT_EQ (o.getRenderCount(), afterBind + 3);
    o.setFrame (17);
    EXPECT_EQ (o.getRenderCount(), afterBind + 3);
}

// The block render of the audio oscillators plays exactly what tick() plays, across
// phase wraps (reading the samples after the cycle's end), clipped overshoots of the
// band-limited ramp, and lengths that are not a multiple of its inner steps. The
// pitches go from slow ones (long runs of phases within one power of two, and the
// phases below 1 after a wrap) to one whose every step leaves its power of two; one
// has an increment exactly halfway between two steps of the phases near the cycle's
// end (where rounding to even depends on the phase), one an increment too small to
// move them there at all, and one starts past the cycle.
TEST (WavetableOscillator, BlockRenderEqualsTicks)
{
    struct Pitch { float sampleRate, frequency, startPhase; };
    const Pitch pitches[] {
        { 96000.0f, 2971.0f, 250.25f },          // about 7.9 samples of the cycle per tick: wraps at every offset
        { 48000.0f, 440.0f, 0.0f },
        { 48000.0f, 20.0f, 0.0f },
        { 44100.0f, 20000.0f, 3.0f },             // every step leaves its power of two
        { 256.0f, 1.0f + 0x1p-17f, 200.0f + 0x1p-16f }, // an increment halfway between multiples of the phase's last bit, from an odd one
        { 48000.0f, 0.0001f, 250.0f },            // steps that round to nothing there
        { 48000.0f, 1000.0f, 300.0f },
    };

    // In every kernel form: the block render's wide forms must give tick()'s values.
    for (const auto level : kerneltest::availableLevels())
    for (const auto& pitch : pitches)
    {
        SCOPED_TRACE (testing::Message() << KernelLevel::name (level) << " at " << pitch.frequency << " Hz from " << pitch.startPhase);
        const kerneltest::ScopedLevel use (level);

        Wavetable table;
        table.setSampleRate (48000.0f);

        WavetableOscillator blockwise, samplewise;
        for (auto* o : { &blockwise, &samplewise })
        {
            o->setSampleRate (pitch.sampleRate);
            o->setFrequency (pitch.frequency);
            o->setTable (&table);
            o->setFrame (200);
            o->setPhase (pitch.startPhase);
        }

        // 29 = 16 + 8 + 4 + 1: a remainder for every width of group.
        for (int length : { 64, 1, 150, 4096, 29 })
        {
            std::vector<float> a ((size_t) length), b ((size_t) length);
            blockwise.renderBlock (a.data(), length);
            for (auto& v : b)
                v = samplewise.tick();
            EXPECT_EQ (a, b) << length;
            EXPECT_EQ (blockwise.getPhase(), samplewise.getPhase()) << length;
        }

        // Without a table: silence, and the phase stands.
        WavetableOscillator unbound;
        unbound.setSampleRate (96000.0f);
        unbound.setPhase (3.5f);
        std::vector<float> out (64, 1.0f);
        unbound.renderBlock (out.data(), 64);
        EXPECT_EQ (out, std::vector<float> (64, 0.0f));
        EXPECT_EQ (unbound.getPhase(), 3.5f);
    }
}

namespace
{
    // A table whose every frame is one given cycle: values no drawn table gives.
    struct FixedCycleTable : TableBase
    {
        explicit FixedCycleTable (std::vector<float> c) : TableBase (frameLength), cycle (std::move (c)) {}

        int getType() const override { return lfoTableType; }
        SourceBase* getKeySource (int) const override { return nullptr; }
        std::shared_ptr<SourceBase> shareKeySource (int) const override { return nullptr; }
        std::vector<SourceBase*> getKeySources() const override { return {}; }
        int getNumKeySources() const override { return 0; }
        SourceBase* addKeySource (int) override { return nullptr; }
        juce::String getFileExtension() const override { return {}; }
        void fillPublished (float*, int) const override {}

        bool renderFrame (float, int, float* out) const noexcept override
        {
            std::copy (cycle.begin(), cycle.end(), out);
            return true;
        }

        std::vector<float> cycle;
    };

    // Samples as bit patterns: a NaN equals itself, and -0 differs from +0.
    std::vector<uint32_t> bitsOf (const std::vector<float>& values)
    {
        std::vector<uint32_t> bits (values.size());
        std::memcpy (bits.data(), values.data(), values.size() * sizeof (float));
        return bits;
    }
}

// Readers rendered together (side by side where the kernel form can) play what each
// plays alone, in samples and in the phase they leave. The readers differ in
// increment, start phase and wraps; one is unbound, one stands still, and one reads
// a cycle whose neighbours differ by more than a float holds, where only a
// difference taken in double keeps the sample finite. The batches fill the lanes,
// leave a few over, fall short of a full set, and are too small to share lanes at
// all; the lengths leave samples after the last whole group.
TEST (WavetableOscillator, ReadersTogetherPlayWhatEachPlaysAlone)
{
    enum Source { wave, huge, none };
    struct Reader { float sampleRate, frequency, startPhase; Source source; };
    const Reader readers[] {
        { 96000.0f, 2971.0f, 250.25f, wave },       // wraps every few samples
        { 256.0f, 1.0f, 0.25f, huge },              // the double path, at index 4k with t = 1/4
        { 256.0f, 0.75f + 0x1p-20f, 255.25f, wave }, // lands on 256 exactly, which wraps
        { 96000.0f, 440.0f, 0.0f, wave },
        { 96000.0f, 20.0f, 255.9f, wave },          // wraps at once, then creeps
        { 96000.0f, 0.0001f, 250.0f, wave },        // steps that round to nothing there
        { 256.0f, 1.0f + 0x1p-17f, 200.0f + 0x1p-16f, wave }, // halfway roundings near the end
        { 96000.0f, 30000.0f, 128.0f, wave },       // the largest increment, 128, onto 256 exactly
        { 96000.0f, 1000.0f, 300.0f, wave },        // starts past the cycle
        { 96000.0f, 5000.0f, 100.0f, none },        // no table: silence, the phase stands
        { 96000.0f, 0.0f, 7.5f, wave },             // no frequency: stands still
        { 256.0f, 1.0f, 0.0f, huge },               // t = 0 on the same cycle
        { 44100.0f, 20000.0f, 128.0f, wave },
        { 96000.0f, 55.0f, 17.0f, wave },
        { 96000.0f, 7040.0f, 64.5f, wave },
        { 96000.0f, 123.4f, 199.99f, wave },
        { 96000.0f, 880.0f, 255.0f, wave },
        { 96000.0f, 3520.0f, 31.0f, wave },
        { 96000.0f, 261.6f, 90.0f, wave },
        { 96000.0f, 12000.0f, 1.0f, wave },
        { 48000.0f, 660.0f, 222.0f, wave },
    };
    constexpr int numReaders = (int) std::size (readers);

    struct Batch { int first, count, length; };
    const Batch batches[] {
        { 0, numReaders, 64 },  // sixteen lanes, then four (the unbound one apart)
        { 0, 16, 64 },
        { 1, 14, 150 },         // thirteen bound, fewer than sixteen; 150 leaves 6 after the groups
        { 6, 3, 64 },           // too few to share lanes
        { 2, 18, 29 },          // sixteen and one over; 29 leaves 13
    };

    // Four samples per index: at index 4k, y2 - y0 is 4e38 (beyond a float) while
    // the interpolated value is 1e38 (clamped to 1).
    std::vector<float> hugeCycle (TableBase::frameLength);
    for (size_t i = 0; i < hugeCycle.size(); ++i)
        hugeCycle[i] = std::array<float, 4> { -3e38f, 1e38f, 1e38f, -2e38f }[i % 4];

    Wavetable wavetable;
    wavetable.setSampleRate (48000.0f);
    FixedCycleTable hugeTable (hugeCycle);

    for (const auto level : kerneltest::availableLevels())
    for (const auto& batch : batches)
    {
        SCOPED_TRACE (testing::Message() << KernelLevel::name (level) << ", readers " << batch.first
                                         << " + " << batch.count << ", length " << batch.length);
        const kerneltest::ScopedLevel use (level);

        std::vector<WavetableOscillator> together ((size_t) batch.count), alone ((size_t) batch.count);
        for (auto* set : { &together, &alone })
        {
            for (int r = 0; r < batch.count; ++r)
            {
                const auto& reader = readers[batch.first + r];
                auto& o = (*set)[(size_t) r];
                o.setSampleRate (reader.sampleRate);
                o.setFrequency (reader.frequency);
                if (reader.source != none)
                    o.setTable (reader.source == huge ? static_cast<TableBase*> (&hugeTable) : &wavetable);
                o.setFrame (200);
                o.setPhase (reader.startPhase);
            }
        }

        // Three calls in a row: each starts where the last left the phases.
        for (int call = 0; call < 3; ++call)
        {
            std::vector<std::vector<float>> outs ((size_t) batch.count, std::vector<float> ((size_t) batch.length, 9.0f));
            std::vector<WavetableOscillator*> pointers;
            std::vector<float*> outPointers;
            for (int r = 0; r < batch.count; ++r)
            {
                pointers.push_back (&together[(size_t) r]);
                outPointers.push_back (outs[(size_t) r].data());
            }

            WavetableOscillator::renderBlocks (pointers.data(), outPointers.data(), batch.count, batch.length);

            for (int r = 0; r < batch.count; ++r)
            {
                std::vector<float> expected ((size_t) batch.length);
                alone[(size_t) r].renderBlock (expected.data(), batch.length);

                EXPECT_EQ (bitsOf (outs[(size_t) r]), bitsOf (expected)) << "reader " << batch.first + r << ", call " << call;
                EXPECT_EQ (together[(size_t) r].getPhase(), alone[(size_t) r].getPhase()) << "reader " << batch.first + r;

                // The fixture: the huge cycle's first sample is finite only through
                // the double difference.
                if (call == 0 && readers[batch.first + r].source == huge && readers[batch.first + r].startPhase == 0.0f)
                {
                    EXPECT_EQ (expected[0], 1.0f);
                }
            }
        }
    }
}
