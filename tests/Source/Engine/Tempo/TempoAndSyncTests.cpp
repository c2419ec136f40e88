/*
 * Drives a Tvx_TempoAndSync block by block under a fake host transport and checks the gate and LFO
 * events it posts. Rig puts a position on the play head, opens a block with beginBlock(), splits
 * it with advanceTo() and closes it with endBlock(), while the post callback collects the events
 * in one list. The tests read that list through times() and differences(), or call beginBlock()
 * and endBlock() themselves to look at the state in between. Much of the arithmetic rests on 48000
 * Hz at 120 bpm, where a quarter note is 24000 samples and a 4/4 bar 96000.
 */
#include "Engine/Tempo/Tvx_TempoAndSync.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // With present false the host gives no position at all, which is a different case from a
    // position with some fields unset.
    struct FakePlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (! present)
                return {};
            return info;
        }

        PositionInfo info;
        bool present = true;
    };

    // For gate events, value is the index of the clock. For LFO notices it packs the LFO's index
    // from bit 24 up and a sample count divided by 32 below it.
    struct Posted
    {
        int code, value, time;
    };

    // A tempo clock driven block by block like the synthesiser does, with the
    // posted events collected at absolute sample times.
    struct Rig
    {
        explicit Rig (float rate = 48000.0f)
        {
            clock.setSampleRate (rate);
            // The callback captures this, so a Rig has to stay where it was constructed.
            clock.setPostCallback ([this] (ControlCueType row, int code, ParameterValue v, int time)
            {
                EXPECT_EQ (row, audioThreadRow);
                // Gate times count from the start of the block, and blockStart makes them
                // absolute; LFO notices keep the time they were posted with. The comparison relies
                // on the gate codes being numbered below lfoCycleStart.
                events.push_back ({ code, v.i, code >= TempoEventCode::lfoCycleStart ? time : blockStart + time });
            });
            // Reserved up front so that collecting events does not allocate while an
            // AllocationCounter is watching the blocks.
            events.reserve (100000);
        }

        // Host transport: playing from ppq at bpm in numerator/denominator time.
        void host (double bpm, int numerator = 4, int denominator = 4, double ppq = 0.0, bool isPlaying = true)
        {
            head.info.setBpm (bpm);
            head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
            head.info.setIsPlaying (isPlaying);
            hostPpq = ppq;
            hostBpm = bpm;
            // The bar's length in quarter notes: 6/8 gives 6 * 4.0 / 8 = 3 and 7/8 gives 3.5.
            quarterNotesPerBar = numerator * 4.0 / denominator;
            head.info.setPpqPosition (hostPpq);
            reportBarStart();
            clock.setPlayHead (&head);
        }

        // midiTimes are sample positions within the block, in ascending order; the clock is
        // advanced to each before the block ends.
        void block (int n, std::initializer_list<int> midiTimes = {})
        {
            if (clock.isPlaying() || head.info.getIsPlaying())
            {
                head.info.setPpqPosition (hostPpq);
                reportBarStart();
            }

            clock.beginBlock();
            for (int t : midiTimes)
                clock.advanceTo (t);
            clock.endBlock (n);

            // Moved on only after endBlock(), because the callback adds blockStart to gate events
            // posted during the block. The host position follows by the same samples: 512 of them
            // at 48000 Hz and 120 bpm are about 0.0213 quarter notes.
            blockStart += n;
            if (head.info.getIsPlaying())
                hostPpq += n / (double) clock.getSampleRate() * hostBpm / 60.0;
        }

        void reportBarStart()
        {
            // Rounds down to the bar that holds the position: 5.5 in 4/4 gives floor (1.375) * 4 =
            // 4.
            if (hostReportsBarStart)
                head.info.setPpqPositionOfLastBarStart (std::floor (hostPpq / quarterNotesPerBar) * quarterNotesPerBar);
            else
                head.info.setPpqPositionOfLastBarStart ({});
        }

        // Runs whole blocks, so the total is rounded up: 48000 samples in blocks of 512 become 94
        // blocks, or 48128 samples.
        void run (int totalSamples, int blockSize = 512)
        {
            for (int done = 0; done < totalSamples; done += blockSize)
                block (blockSize);
        }

        // A negative value matches events of the code whatever value they carry.
        std::vector<int> times (int code, int value = -1) const
        {
            std::vector<int> t;
            for (const auto& e : events)
                if (e.code == code && (value < 0 || e.value == value))
                    t.push_back (e.time);
            return t;
        }

        Tvx_TempoAndSync clock;
        FakePlayHead head;
        std::vector<Posted> events;
        int blockStart = 0;
        double hostPpq = 0, hostBpm = 120, quarterNotesPerBar = 4;
        // Set this before host(), which already reports a bar start to the play head.
        bool hostReportsBarStart = true;
    };

    // Fewer than two times give an empty result, and a loop over it then checks nothing; tests
    // guard against that by checking the number of gates.
    std::vector<int> differences (const std::vector<int>& t)
    {
        std::vector<int> d;
        for (size_t i = 1; i < t.size(); ++i)
            d.push_back (t[i] - t[i - 1]);
        return d;
    }
}

TEST (TempoAndSync, WithoutAPlayHeadRunsAt120Bpm)
{
    Rig r;
    EXPECT_EQ (r.clock.getBpm(), 120.0f);
    EXPECT_EQ (r.clock.getSamplesPerBar(), 96000.0f);

    r.clock.getClock (0).setRate (4);  // a quarter note per cycle
    r.clock.getClock (0).setGateTime (false, 0.5f);
    r.run (48000 * 3);

    const auto ons = r.times (TempoEventCode::gateOn, 0);
    const auto offs = r.times (TempoEventCode::gateOff, 0);
    ASSERT_GE (ons.size(), 5u);
    for (int d : differences (ons))
        EXPECT_EQ (d, 24000);
    // The run can end with a gate still open, so only gate-ons that have a gate-off are paired.
    for (size_t i = 0; i < std::min (ons.size(), offs.size()); ++i)
        EXPECT_EQ (offs[i] - ons[i], 12000);

    // Clock 1 has no rate yet: it holds, and nothing hangs.
    EXPECT_TRUE (r.times (TempoEventCode::gateOn, 1).empty());
    EXPECT_FALSE (r.clock.getClock (1).isRunning());
}

TEST (TempoAndSync, ClockPeriodsFromTempoRateAndGate)
{
    // The period is the bar divided by the rate, and both lengths are rounded to whole samples. At
    // 90 bpm and 44100 Hz a bar has 117600 samples, a sixteenth 7350, and a quarter of that is
    // 1837.5, hence 1838.
    struct Case { int tempo, rate; float gate; float sampleRate; int period, gateLength; };
    const Case cases[] = {
        { 120, 4, 0.5f, 48000.0f, 24000, 12000 },
        { 90, 16, 0.25f, 44100.0f, 7350, 1838 },
        { 768, 64, 1.0f, 44100.0f, 215, 215 },
        { 1000, 1, 0.5f, 48000.0f, 15000, 7500 }, // tempo stored as 768
    };

    for (const auto& c : cases)
    {
        Rig r (c.sampleRate);
        auto& clock = r.clock.getClock (1);
        clock.setTempo (false, c.tempo);
        clock.setRate (c.rate);
        clock.setGateTime (false, c.gate);
        r.run (c.period * 4 + 1024);

        EXPECT_EQ (clock.getPeriod(), c.period) << c.tempo;
        EXPECT_EQ (clock.getGateLength(), c.gateLength) << c.tempo;
        for (int d : differences (r.times (TempoEventCode::gateOn, 1)))
            EXPECT_EQ (d, c.period);
    }
}

TEST (TempoAndSync, SettersClampAndDeferredChangesWaitForTheNextBlock)
{
    Rig r;
    auto& clock = r.clock.getClock (0);
    clock.setTempo (false, 1000);
    EXPECT_EQ (clock.getTempo(), 768);
    clock.setTempo (false, 0);
    EXPECT_EQ (clock.getTempo(), 1);

    // A first argument of true defers the change: the getters keep the old value until the next
    // block begins, while getModeFor (true) already shows the waiting mode.
    clock.setTempo (true, 90);
    clock.setGateTime (true, 0.3f);
    clock.setMode (true, 1);
    EXPECT_EQ (clock.getTempo(), 1);
    EXPECT_EQ (clock.getMode(), 0);
    EXPECT_EQ (clock.getModeFor (true), 1);
    EXPECT_TRUE (r.clock.isSyncActive()); // raised at once by "External"

    r.block (64);
    EXPECT_EQ (clock.getTempo(), 90);
    EXPECT_FLOAT_EQ (clock.getGateTime(), 0.3f);
    EXPECT_EQ (clock.getMode(), 1);
}

TEST (TempoAndSync, GateTimeFullPostsOnlyGateOns)
{
    Rig r;
    r.clock.getClock (0).setRate (8);
    r.clock.getClock (0).setGateTime (false, 1.0f);
    r.run (48000 * 2);

    EXPECT_GE (r.times (TempoEventCode::gateOn, 0).size(), 7u);
    // A gate as long as its cycle would end just where the next one starts, so no gate-off is
    // posted.
    EXPECT_TRUE (r.times (TempoEventCode::gateOff, 0).empty());
    for (int d : differences (r.times (TempoEventCode::gateOn, 0)))
        EXPECT_EQ (d, 12000);
}

TEST (TempoAndSync, HostTempoAndTimeSignature)
{
    // Beats are counted in quarter notes, so 6/8 has three of them and the same bar length as 3/4:
    // 3 * 24000 = 72000 samples.
    struct Case { double bpm; int num, den; float rate; float beats, samplesPerBar; };
    const Case cases[] = {
        { 120.0, 3, 4, 48000.0f, 3.0f, 72000.0f },
        { 120.0, 6, 8, 48000.0f, 3.0f, 72000.0f },
        { 90.0, 4, 4, 44100.0f, 4.0f, 117600.0f },
        { 0.0, 4, 4, 48000.0f, 4.0f, 96000.0f },    // no host tempo: the parameter's (120 here)
        { 120.0, 0, 4, 48000.0f, 4.0f, 96000.0f },  // a bar of no length is not taken
    };

    for (const auto& c : cases)
    {
        Rig r (c.rate);
        r.host (c.bpm, c.num, c.den);
        r.block (32);
        EXPECT_FLOAT_EQ (r.clock.getBeatsPerBar(), c.beats) << c.num << "/" << c.den;
        EXPECT_FLOAT_EQ (r.clock.getSamplesPerBar(), c.samplesPerBar) << c.num << "/" << c.den;
        EXPECT_TRUE (r.clock.wasTempoUpdated());
    }

    // The "Tempo" parameter is the fallback.
    Rig r;
    std::atomic<float> tempoParameter { 150.0f };
    r.clock.setTempoParameterReader ([&] { return tempoParameter.load(); });
    // A negative host tempo is refused like a zero one, and the reader's 150 takes its place.
    r.host (-5.0);
    r.block (32);
    EXPECT_EQ (r.clock.getBpm(), 150.0f);

    // A time signature change at the same tempo moves the bar.
    r.host (150.0, 4, 4);
    // This block takes in 4/4 at 150 bpm first, so that the signature is the only thing the next
    // one changes.
    r.block (32);
    r.host (150.0, 7, 8);
    r.block (32);
    EXPECT_FLOAT_EQ (r.clock.getBeatsPerBar(), 3.5f);
}

TEST (TempoAndSync, BarPhaseFromTheHostPosition)
{
    Rig r;
    r.clock.getLfo (0).setMode (false, 3); // "Midi" needs the bar position
    r.host (120.0, 4, 4, 5.5);
    r.clock.beginBlock();
    EXPECT_TRUE (r.clock.isSyncActive());
    EXPECT_TRUE (r.clock.wasPositionTaken());
    // The host's bar starts at 4, so the position lies 1.5 quarter notes into it: 1.5 * 24000 =
    // 36000 samples.
    EXPECT_FLOAT_EQ (r.clock.getBarPhase(), 36000.0f);

    // The block moves the phase on by its length, wrapping at the bar.
    r.clock.getClock (0).setRate (4);
    r.clock.advanceTo (10);
    const int start = r.clock.getClock (0).getCycleStart();
    const int next = r.clock.getClock (0).getNextEvent();
    r.clock.endBlock (512);
    EXPECT_FLOAT_EQ (r.clock.getBarPhase(), 36512.0f);
    // A clock's times are relative to the current block, so endBlock() takes the block's length
    // off them. Without that, the next block would see them 512 samples late.
    EXPECT_EQ (r.clock.getClock (0).getCycleStart(), start - 512);
    EXPECT_EQ (r.clock.getClock (0).getNextEvent(), next - 512);

    // Transport stopped: the phase keeps counting by blocks and is not re-derived.
    r.host (120.0, 4, 4, 5.5, false);
    r.clock.beginBlock();
    EXPECT_TRUE (r.clock.hasTransportChanged());
    EXPECT_FALSE (r.clock.isPlaying());
    r.clock.endBlock (60000);
    // 36512 + 60000 = 96512 passes the bar's end and leaves 512. A phase taken again from position
    // 5.5 would be 36000 instead.
    EXPECT_FLOAT_EQ (r.clock.getBarPhase(), 96512.0f - 96000.0f);
    r.clock.beginBlock();
    EXPECT_FALSE (r.clock.hasTransportChanged());
    EXPECT_FLOAT_EQ (r.clock.getBarPhase(), 512.0f);
}

TEST (TempoAndSync, ExternalClockGatesFollowBarStarts)
{
    for (float rate : { 44100.0f, 48000.0f })
    {
        Rig r (rate);
        auto& clock = r.clock.getClock (0);
        clock.setMode (false, 1);
        clock.setRate (4); // four gates per bar of 4/4
        clock.setGateTime (false, 0.5f);
        r.host (120.0, 4, 4, 0.0);
        r.run ((int) rate * 6, 480);

        const int beat = (int) (rate / 2); // 120 bpm
        const auto ons = r.times (TempoEventCode::gateOn, 0);
        ASSERT_GE (ons.size(), 8u);
        for (int t : ons)
        {
            // The remainder of a gate one sample early is beat - 1, not -1, so both ends of the
            // range count as on the beat.
            const int offBeat = t % beat;
            EXPECT_TRUE (offBeat <= 1 || offBeat >= beat - 1) << rate << " gate at " << t;
        }
        for (int d : differences (ons))
            EXPECT_NEAR (d, beat, 1);
    }
}

// Some hosts give the position but no bar start: bars count from position 0 in
// the current signature, and the synced clocks keep stepping across blocks.
TEST (TempoAndSync, AHostWithoutBarStartsCountsBarsFromPositionZero)
{
    struct Case { int numerator; double ppq; float phase; };
    const Case cases[] = {
        { 4, 5.5, 36000.0f }, // 1.5 quarter notes into the second bar of 4/4
        { 3, 5.5, 60000.0f }, // 2.5 quarter notes into the second bar of 3/4
        { 4, 0.0, 0.0f },
    };
    for (const auto& c : cases)
    {
        Rig r;
        r.hostReportsBarStart = false;
        r.clock.getLfo (0).setMode (false, 3);
        r.host (120.0, c.numerator, 4, c.ppq);
        r.clock.beginBlock();
        EXPECT_FLOAT_EQ (r.clock.getBarPhase(), c.phase) << c.numerator << "/4 at " << c.ppq;
        r.clock.endBlock (512);
    }

    Rig r;
    r.hostReportsBarStart = false;
    auto& clock = r.clock.getClock (1);
    clock.setMode (false, 1);
    clock.setRate (16); // sixteenths of the host bar
    clock.setGateTime (false, 0.5f);
    r.host (120.0);
    // 192 blocks of 500 make exactly 96000 samples, so the gate that opens the second bar falls
    // outside the run and 16 remain.
    r.run (48000 * 2, 500); // one bar, in blocks that do not divide a sixteenth

    const auto ons = r.times (TempoEventCode::gateOn, 1);
    ASSERT_EQ (ons.size(), 16u);
    for (size_t k = 0; k < ons.size(); ++k)
        EXPECT_NEAR (ons[k], (int) k * 6000, 1);
}

TEST (TempoAndSync, LfoSyncNotices)
{
    // "Free" and "Lock" post nothing.
    for (int mode : { 0, 1 })
    {
        Rig r;
        r.clock.getLfo (0).setMode (false, mode);
        r.run (4096);
        EXPECT_TRUE (r.times (TempoEventCode::lfoCycleStart).empty());
        EXPECT_TRUE (r.times (TempoEventCode::lfoCycleLength).empty());
    }

    // "ENV Rate Clock": clock 0's cycle, also with the host stopped; once per block.
    {
        Rig r;
        r.host (120.0, 4, 4, 0.0, false);
        r.clock.getClock (0).setRate (2); // 48000 samples per cycle
        r.clock.getLfo (1).setMode (false, 2);
        // Two blocks must give two length notices although the cycle of 48000 samples is far from
        // over. Clock 0 posts its own gates too, so the checks below pick events by code.
        r.block (512);
        r.block (512);
        const auto lengths = r.times (TempoEventCode::lfoCycleLength);
        ASSERT_EQ (lengths.size(), 2u);
        for (const auto& e : r.events)
        {
            if (e.code == TempoEventCode::lfoCycleLength)
            {
                // LFO 1 sets bit 24, and the length is sent in units of 32 samples: 48000 >> 5 =
                // 1500.
                EXPECT_EQ (e.value, (1 << 24) + (48000 >> 5));
            }
        }
    }

    // "Midi": the bar phase.
    {
        Rig r;
        r.clock.getLfo (0).setMode (false, 3);
        r.host (120.0, 4, 4, 2.0); // half-way through the bar
        r.block (512);
        // Neither clock has a rate, so the list holds only the two LFO notices, the start before
        // the length. Position 2.0 is 48000 samples into the bar, sent as 1500, and the bar itself
        // is sent as 3000.
        ASSERT_EQ (r.events.size(), 2u);
        EXPECT_EQ (r.events[0].code, TempoEventCode::lfoCycleStart);
        EXPECT_EQ (r.events[0].value, 48000 >> 5);
        EXPECT_EQ (r.events[1].code, TempoEventCode::lfoCycleLength);
        EXPECT_EQ (r.events[1].value, 96000 >> 5);
        EXPECT_EQ (r.events[1].time, 0);
    }
}

TEST (TempoAndSync, ClockOneIsQueuedBeforeClockZeroWithinAnInterval)
{
    Rig r;
    for (int c : { 0, 1 })
    {
        r.clock.getClock (c).setRate (4);
        r.clock.getClock (c).setGateTime (false, 0.5f);
    }
    r.run (48000);

    int lastClock = -1, lastTime = -1;
    // Shows that the two clocks did meet at one time; otherwise the order check in the loop could
    // pass without ever running.
    bool sawBothAtOnce = false;
    for (const auto& e : r.events)
    {
        if (e.code != TempoEventCode::gateOn)
            continue;
        if (e.time == lastTime)
        {
            EXPECT_EQ (lastClock, 1);
            EXPECT_EQ (e.value, 0);
            sawBothAtOnce = true;
        }
        lastClock = e.value;
        lastTime = e.time;
    }
    EXPECT_TRUE (sawBothAtOnce);
}

// Rate 64 gives a cycle of 1500 samples with a gate of 450. The splits include a one-sample
// interval from 100 to 101 and one at 499, the last sample of the block, and must not move an
// event.
TEST (TempoAndSync, EventsSplitAtMidiPositionsAndNeverCarryNegativeTimes)
{
    Rig a, b;
    for (auto* r : { &a, &b })
    {
        r->clock.getClock (0).setRate (64);
        r->clock.getClock (0).setGateTime (false, 0.3f);
    }
    for (int i = 0; i < 100; ++i)
    {
        a.block (500);
        b.block (500, { 17, 100, 101, 499 });
    }

    ASSERT_EQ (a.events.size(), b.events.size());
    for (size_t i = 0; i < a.events.size(); ++i)
    {
        EXPECT_EQ (a.events[i].time, b.events[i].time);
        EXPECT_GE (a.events[i].time, 0);
    }
}

TEST (TempoAndSync, ParameterRoutingToTheClocks)
{
    Rig r;
    r.host (100.0);
    r.block (32);

    float echo = 0.0f;
    EXPECT_TRUE (r.clock.applyTempoParameter (TempoParameter::tempo, false, 133.7f, echo));
    // The clocks keep whole bpm, cutting off the fraction, while echo returns the value as it was
    // given.
    EXPECT_EQ (r.clock.getClock (0).getTempo(), 133);
    EXPECT_EQ (r.clock.getClock (1).getTempo(), 133);
    EXPECT_FLOAT_EQ (echo, 133.7f);

    // "External": the clocks take the host's tempo.
    EXPECT_TRUE (r.clock.applyTempoParameter (TempoParameter::tempoExternal, true, 1.0f, echo));
    EXPECT_EQ (r.clock.getClock (0).getTempo(), 133); // deferred
    // The echo is the host's tempo at once, although the clocks change only when the next block
    // begins.
    EXPECT_FLOAT_EQ (echo, 100.0f);
    r.block (32);
    EXPECT_EQ (r.clock.getClock (0).getTempo(), 100);
    EXPECT_EQ (r.clock.getClock (1).getMode(), 1);

    // Back to "Internal": the "Tempo" parameter's whole bpm.
    r.clock.setTempoParameterReader ([] { return 97.9f; });
    EXPECT_TRUE (r.clock.applyTempoParameter (TempoParameter::tempoExternal, false, 0.0f, echo));
    EXPECT_EQ (r.clock.getClock (0).getTempo(), 97);
    EXPECT_EQ (r.clock.getClock (1).getMode(), 0);
    EXPECT_FLOAT_EQ (echo, 97.0f);

    // False does not mean that the value was refused: the gate time is set from percent, 25
    // becoming 0.25. The tempo codes above return true and fill echo.
    EXPECT_FALSE (r.clock.applyTempoParameter (TempoParameter::gateTime, false, 25.0f, echo));
    EXPECT_FLOAT_EQ (r.clock.getClock (1).getGateTime(), 0.25f);

    r.clock.applyTempoParameter (TempoParameter::arpeggioRate, false, 8.0f, echo);
    // The arpeggio rate reaches clock 1 alone. Clock 0 still has no rate and stays stopped.
    r.block (32);
    EXPECT_TRUE (r.clock.getClock (1).isRunning());
    EXPECT_FALSE (r.clock.getClock (0).isRunning());

    // With both clocks back to internal, only the LFO can raise the sync flag, and a deferred mode
    // is enough to do so.
    EXPECT_FALSE (r.clock.isSyncActive());
    r.clock.applyLfoSync (1, true, 3);
    EXPECT_TRUE (r.clock.isSyncActive());
    EXPECT_EQ (r.clock.getLfo (1).getMode(), 0);
    r.block (32);
    EXPECT_EQ (r.clock.getLfo (1).getMode(), 3);
}

TEST (TempoAndSync, AbsentPositionsKeepStateAndBlocksAllocateNothing)
{
    Rig r;
    r.host (90.0);
    r.block (64);
    EXPECT_EQ (r.clock.getBpm(), 90.0f);
    EXPECT_TRUE (r.clock.isPlaying());

    // From here the play head gives no position, and the tempo and playing state taken in the
    // block above must hold.
    r.head.present = false;
    r.clock.getClock (0).setRate (16);
    r.clock.getClock (1).setMode (false, 1);
    r.clock.getClock (1).setRate (3);
    r.clock.getLfo (0).setMode (false, 2);
    r.clock.getLfo (1).setMode (false, 3);

    // Counting starts after the clocks and LFOs are set up, and the count is read before times(),
    // which builds vectors of its own.
    AllocationCounter allocations;
    r.run (48000);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (r.clock.getBpm(), 90.0f);
    EXPECT_TRUE (r.clock.isPlaying());
    EXPECT_FALSE (r.times (TempoEventCode::gateOn, 0).empty());
    EXPECT_FALSE (r.times (TempoEventCode::gateOn, 1).empty());
}
