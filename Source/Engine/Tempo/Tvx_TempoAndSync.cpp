/*
 * Turns tempo settings and the host's position into timed gate events from two clocks and cycle
 * events for two LFOs. For each block, beginBlock latches deferred settings and reads the host,
 * advanceTo recomputes the cycles at the current sample and sends what falls due before the
 * target, and endBlock completes the block and rebases the clocks' times. Times are therefore
 * samples from the block start, and a pending event can carry over into a later block. A clock
 * runs either from its own tempo or locked to the host bar, whose phase is kept here even while
 * the host reports no movement.
 */
#include "Tvx_TempoAndSync.h"

#include <cmath>
#include <limits>

namespace
{
    // Round half up toward an int, saturating; NaN reads 0.
    int roundToInt (double v) noexcept
    {
        v = std::trunc (v + 0.5);
        if (std::isnan (v))
            return 0;
        // The clamp comes before the cast because converting an out-of-range double to int is
        // undefined; NaN is handled earlier for the same reason.
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), v);
    }

    int truncToInt (double v) noexcept
    {
        v = std::trunc (v);
        if (std::isnan (v))
            return 0;
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), v);
    }

    // Times stay far from the ends of the int range even for a clock that never
    // runs and is shifted every block.
    constexpr int timeFloor = std::numeric_limits<int>::min() / 4;
}

//==============================================================================
void SyncableClock::setTempo (bool deferred, int bpm) noexcept
{
    // The lower limit of 1 keeps the reciprocal finite.
    const int b = juce::jlimit (1, 768, bpm);

    tempo.set (deferred, b);
    // A deferred tempo leaves the reciprocal alone until latchPending, so the running period does
    // not change early.
    if (! deferred)
        tempoReciprocal.store (1.0f / (float) b);
}

void SyncableClock::setGateTime (bool deferred, float fraction) noexcept
{
    // More than the whole cycle would give a negative off time, which never
    // advances the clock.
    fraction = std::isfinite (fraction) ? juce::jlimit (0.0f, 1.0f, fraction) : 1.0f;

    gateTime.set (deferred, fraction);
}

void SyncableClock::setMode (bool deferred, int newMode) noexcept
{
    // Raised before the mode is stored, so that advanceTo can fetch a bar position in the current
    // block instead of waiting for beginBlock.
    if (newMode == 1)
        owner->raiseSyncActive();

    mode.set (deferred, newMode);
}

// Takes effect at the next step, with no deferral. Zero gives an infinite reciprocal, which step
// catches as a cycle it cannot run.
void SyncableClock::setRate (int n) noexcept
{
    rateReciprocal.store (1.0f / (float) n);
}

void SyncableClock::latchPending() noexcept
{
    mode.latch();
    gateTime.latch();

    if (tempo.latch())
        tempoReciprocal.store (1.0f / (float) tempo.get());

    active = true;
}

void SyncableClock::post (int code, int time) noexcept
{
    // A negative time would read as an empty event in the queue and end its reader's
    // pass: anything due before the block start is due at its start.
    owner->postEvent (code, index, juce::jmax (0, time));
}

// Rebuilds the cycle from the current settings and predicts nextEvent, which tick then sends. It
// must run before the ticks of an interval, as a tempo, rate or gate change reaches the clock only
// here.
void SyncableClock::step (int now) noexcept
{
    if (! active)
        return;

    const int m = mode.get();
    float p;

    // Rate 4 is one beat: at 48000 Hz and 120 bpm that is 24000 samples, and rate 16 gives 6000.
    if (m == 0)
        p = rateReciprocal.load() * 4.0f * owner->getSamplesPerMinute() * tempoReciprocal.load();
    else if (m == 1)
        p = rateReciprocal.load() * owner->getSamplesPerBar();
    else
        return;

    // Without a rate, or with a bar of no length, there is no cycle to run.
    if (! std::isfinite (p) || roundToInt ((double) p) <= 0)
    {
        running = false;
        return;
    }

    running = true;
    gateLength = roundToInt ((double) (gateTime.get() * p));
    period = roundToInt ((double) p);
    // Taken as the remainder, not rounded separately, so gate and off time add up to exactly one
    // period.
    offLength = period - gateLength;

    // A cycle that ended before this block is moved on by whole periods, keeping its alignment.
    // With start -15000 and period 6000 it is 9000 behind, so two cycles bring it to -3000. The
    // sums are 64-bit to avoid overflow.
    if ((int64_t) cycleStart + period < 0)
    {
        const int64_t behind = -((int64_t) cycleStart + period);
        const int64_t cycles = (behind + period - 1) / period;
        cycleStart = (int) ((int64_t) cycleStart + cycles * period);
    }

    if (m == 0)
    {
        if (now < cycleStart + gateLength)
        {
            nextEvent = cycleStart + (gateOn ? gateLength : period);
        }
        else if (now > cycleStart + period)
        {
            // The cycle is already over, for instance after the period shrank, so the next tick is
            // due at once.
            nextEvent = now;
        }
        else
        {
            // advanceTo stops short of its target, so a gate ending exactly there is still open
            // now. With start 0 and gate 3000, a step at 3000 sends the off event here.
            if (gateOn)
                post (TempoEventCode::gateOff, nextEvent);

            nextEvent = cycleStart + offLength + gateLength;
            gateOn = false;
        }
        return;
    }

    // Host bar: cycles are aligned to bar starts.
    float phase = (float) now + owner->getBarPhase();
    // Folds the phase into one cycle but keeps an exact multiple at p: with p = 24000, 50000
    // becomes 2000 and 48000 becomes 24000. Zero is thus left to mean the very start of the bar.
    if (phase > p)
    {
        phase = std::fmod (phase, p);
        if (phase == 0.0f)
            phase = p; // a phase equal to the cycle stays
    }

    if (phase == 0.0f)
    {
        if (gateOn)
            post (TempoEventCode::gateOff, now);
        gateOn = false;
        // Due immediately, so the following tick opens the gate and starts the cycle on this
        // sample.
        nextEvent = now;
    }
    else if (phase < (float) gateLength)
    {
        if (! gateOn)
        {
            // The last gate ended less than half an off time ago: wait for the next
            // cycle rather than retrigger.
            if ((int64_t) now - gateLength - cycleStart <= (offLength >> 1))
            {
                nextEvent = now + truncToInt ((double) (p - phase + 0.5f));
            }
            else
            {
                // Opens late but still closes where the bar grid says: with a gate of 3000 and
                // phase 1000, the off event comes 2000 samples from now.
                post (TempoEventCode::gateOn, now);
                cycleStart = now;
                gateOn = true;
                nextEvent = now + gateLength - truncToInt ((double) (phase + 0.5f));
            }
        }
        else
        {
            nextEvent = now + gateLength - truncToInt ((double) (phase + 0.5f));
        }
    }
    else if (gateOn)
    {
        // A gate held for more than half its length closes now.
        if (now - cycleStart > (gateLength >> 1))
        {
            post (TempoEventCode::gateOff, now);
            gateOn = false;
            nextEvent = now + truncToInt ((double) (p - phase + 0.5f));
        }
        else
        {
            // A gate opened more recently stays on through the next cycle's gate. The difference
            // is negative here, so subtracting it adds the rest of this cycle: period 6000, gate
            // 3000 and phase 5000 give about 4000 samples.
            nextEvent = now + gateLength - truncToInt ((double) (phase - p + 0.5f));
        }
    }
    else
    {
        nextEvent = now + truncToInt ((double) (p - phase + 0.5f));
    }
}

// Sends one event and plans the next. With no off time it sends only gate-ons, one per period.
// Because the two lengths sum to a period of at least 1, advanceTo's loop always gets past its
// target.
void SyncableClock::tick() noexcept
{
    if (gateOn && offLength != 0)
    {
        post (TempoEventCode::gateOff, nextEvent);
        gateOn = false;
        nextEvent += offLength;
    }
    else
    {
        post (TempoEventCode::gateOn, nextEvent);
        gateOn = true;
        cycleStart = nextEvent;
        nextEvent = cycleStart + gateLength;
    }
}

// Clears timing only; mode, tempo, rate and gate fraction survive.
void SyncableClock::restart() noexcept
{
    cycleStart = 0;
    nextEvent = 0;
    gateLength = 0;
    offLength = 0;
    period = 0;
    gateOn = false;
    running = false;
}

void SyncableClock::shiftTimes (int n) noexcept
{
    // Rebases to the next block: after 512 samples, an event due at 700 is due at 188.
    cycleStart = juce::jmax (timeFloor, cycleStart - n);
    nextEvent = juce::jmax (timeFloor, nextEvent - n);
}

//==============================================================================
void SyncableLfo::setMode (bool deferred, int newMode) noexcept
{
    if (deferred && newMode == 3)
        owner->raiseSyncActive();

    mode.set (deferred, newMode);
}

void SyncableLfo::latchPending() noexcept
{
    mode.latch();

    // Arms step for one run, so an LFO posts its cycle at most once per block however often
    // advanceTo is called.
    active = true;
}

void SyncableLfo::step (int now) noexcept
{
    if (! active)
        return;

    active = false;
    const int m = mode.get();

    if (m < 2)
        return;

    int start = 0, length = 0;

    if (m == 2 || m == 6)
    {
        if (! clock->isRunning())
            return;

        // The start sent is that of the clock's next cycle, so the clocks have to be stepped
        // before the LFOs.
        start = clock->getCycleStart() + clock->getPeriod();
        length = clock->getPeriod();
    }
    else if (m == 3 || m == 7)
    {
        const float bar = owner->getSamplesPerBar();
        if (! std::isfinite (bar) || bar <= 0.0f)
            return;

        // Samples left until the next bar, counted from the block start, where barPhase is
        // measured.
        start = truncToInt ((double) (bar - owner->getBarPhase() + 0.5f));
        length = truncToInt ((double) (bar + 0.5f));
    }

    // Both travel in the low 24 bits of the value, in units of 32 samples.
    start = juce::jlimit (0, 0xffffff, start >> 5);
    length = juce::jlimit (0, 0xffffff, length >> 5);

    // The index sits above the 24 bits: LFO 1 starting at sample 24000 sends (1 << 24) + 750. The
    // limits above keep a long time from spilling into it.
    owner->postEvent (TempoEventCode::lfoCycleStart, (index << 24) + start, now >> 5);
    owner->postEvent (TempoEventCode::lfoCycleLength, (index << 24) + length, now >> 5);
}

//==============================================================================
TempoAndSync::TempoAndSync()
{
    clocks[0] = std::make_unique<SyncableClock> (0, *this);
    clocks[1] = std::make_unique<SyncableClock> (1, *this);
    // Both LFOs follow clock 0.
    lfos[0] = std::make_unique<SyncableLfo> (0, *this, *clocks[0]);
    lfos[1] = std::make_unique<SyncableLfo> (1, *this, *clocks[0]);
}

TempoAndSync::~TempoAndSync()
{
    // The LFOs refer to clock 0, so they are destroyed first.
    lfos[1].reset();
    lfos[0].reset();
    clocks[1].reset();
    clocks[0].reset();
}

void TempoAndSync::setSampleRate (float rate)
{
    sampleRate = rate;
    samplesPerMinute = rate * 60.0f;
}

void TempoAndSync::postEvent (int code, int value, int time)
{
    // With no receiver set, the event is dropped.
    if (post)
        post (audioThreadRow, code, ParameterValue (value), time);
}

void TempoAndSync::beginBlock()
{
    // The order matters: reset forgets the last block's reading, latching settles the modes, the
    // modes decide syncActive, and update reads the bar phase only if that is set.
    reset();

    clocks[0]->latchPending();
    clocks[1]->latchPending();
    lfos[0]->latchPending();
    lfos[1]->latchPending();

    syncActive.store (lfos[1]->getMode() >= 3 || lfos[0]->getMode() >= 3
                      || clocks[1]->getMode() == 1 || clocks[0]->getMode() == 1);

    currentSample = 0;
    update();
}

void TempoAndSync::advanceTo (int t)
{
    // Time only moves forward within a block; an earlier or equal target does nothing.
    if (t <= currentSample)
        return;

    // Covers a sync mode switched on after beginBlock, when no bar position has been read for this
    // block.
    if (syncActive.load() && ! positionTaken)
        update();

    clocks[0]->step (currentSample);
    clocks[1]->step (currentSample);
    lfos[0]->step (currentSample);
    lfos[1]->step (currentSample);

    // Clock 1's events of the interval go out before clock 0's.
    for (int c : { 1, 0 })
    {
        auto& clock = *clocks[(size_t) c];
        if (! clock.isRunning())
            continue;

        // An event exactly at t is left for the next interval, or for sample 0 of the next block.
        while (clock.getNextEvent() < t)
            clock.tick();
    }

    currentSample = t;
}

void TempoAndSync::endBlock (int n)
{
    advanceTo (n);

    if (syncActive.load())
    {
        // Lets the phase run on by itself, so synced clocks keep moving when the host gives no new
        // position. It must follow advanceTo, whose steps add their sample to the phase at the
        // block start.
        barPhase += (float) n;
        wrapBarPhase();
    }

    clocks[0]->shiftTimes (n);
    clocks[1]->shiftTimes (n);
}

void TempoAndSync::restart() noexcept
{
    clocks[0]->restart();
    clocks[1]->restart();
    barPhase = 0.0f;
    currentSample = 0;
}

// Keeps the phase within one bar, and leaves it alone when the bar length is unusable. In a bar of
// 96000, 97000 becomes 1000 and -1000 becomes 95000.
void TempoAndSync::wrapBarPhase() noexcept
{
    if (! std::isfinite (samplesPerBar) || samplesPerBar <= 0.0f || ! std::isfinite (barPhase))
        return;

    if (barPhase > samplesPerBar)
    {
        barPhase = std::fmod (barPhase, samplesPerBar);
        if (barPhase == 0.0f)
            barPhase = samplesPerBar; // a phase equal to the bar length stays
    }
    else if (barPhase < 0.0f)
    {
        barPhase = samplesPerBar + std::fmod (barPhase, samplesPerBar);
    }
}

// Returns true when effectsTempo was written. Both clocks write it in turn, so the second one's
// tempo is what the caller receives.
bool TempoAndSync::applyTempoParameter (int code, bool deferred, float realValue, float& effectsTempo) noexcept
{
    switch (code)
    {
        case TempoParameter::envRepeatRate:
            clocks[0]->setRate ((int) realValue);
            return false;

        case TempoParameter::arpeggioRate:
            clocks[1]->setRate ((int) realValue);
            return false;

        case TempoParameter::gateTime:
            // The percentage is cut to a whole number first: 50.7 gives 0.5.
            for (auto& c : clocks)
                c->setGateTime (deferred, (float) (int) realValue * 0.01f);
            return false;

        case TempoParameter::tempo:
        case TempoParameter::tempoExternal:
        {
            bool follows = false;

            for (auto& c : clocks)
            {
                float t;

                if (code == TempoParameter::tempo)
                {
                    t = c->getModeFor (deferred) == 0 ? realValue : bpm;
                }
                else
                {
                    // The mode is set before it is read back, since the new mode decides whether
                    // this clock takes the tempo parameter or the host tempo.
                    c->setMode (deferred, (int) realValue);
                    t = c->getModeFor (deferred) == 0 ? std::trunc (getTempoParameterValue()) : bpm;
                }

                c->setTempo (deferred, truncToInt ((double) t));
                effectsTempo = t;
                follows = true;
            }

            return follows;
        }

        default:
            return false;
    }
}

//==============================================================================
void Tvx_TempoAndSync::setSampleRate (float rate)
{
    // The base call comes first because it sets samplesPerMinute. At 48000 Hz, 120 bpm and four
    // beats, a bar is 96000 samples.
    TempoAndSync::setSampleRate (rate);
    samplesPerBar = samplesPerMinute * beatsPerBar / bpm;
}

void Tvx_TempoAndSync::reset()
{
    tempoUpdated = false;
    positionTaken = false;
}

float Tvx_TempoAndSync::getTempoParameterValue() const noexcept
{
    if (tempoParameter)
    {
        const float v = tempoParameter();
        if (std::isfinite (v) && v > 0.0f)
            return v;
    }

    return bpm;
}

void Tvx_TempoAndSync::update()
{
    // Without a play head or a position, the last tempo, bar length and phase stay in force.
    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;

    const bool nowPlaying = position->getIsPlaying();
    transportChanged = nowPlaying != playing;
    playing = nowPlaying;

    // Tempo goes first: the bar phase is converted to samples with bpm and beatsPerBar.
    updateTempo (*position);

    if (syncActive.load())
        syncBarPhase (*position);
}

void Tvx_TempoAndSync::updateTempo (const juce::AudioPlayHead::PositionInfo& position)
{
    const auto hostBpm = position.getBpm();
    const auto candidate = hostBpm.hasValue() && *hostBpm > 0.0 ? (float) *hostBpm : getTempoParameterValue();

    // A time signature change at the same tempo moves the bar too.
    float newBeatsPerBar = beatsPerBar;
    // Counted in quarter notes, the unit of the host position: 6/8 gives 3 and 7/8 gives 3.5. A
    // missing or invalid signature keeps the previous value.
    if (const auto signature = position.getTimeSignature())
        if (signature->numerator > 0 && signature->denominator > 0)
            newBeatsPerBar = (float) signature->numerator * 4.0f / (float) signature->denominator;

    if (std::isfinite (candidate) && candidate > 0.0f && (candidate != bpm || newBeatsPerBar != beatsPerBar))
    {
        bpm = candidate;
        beatsPerBar = newBeatsPerBar;
        samplesPerBar = beatsPerBar * samplesPerMinute / bpm;
    }

    tempoUpdated = true;
}

void Tvx_TempoAndSync::syncBarPhase (const juce::AudioPlayHead::PositionInfo& position)
{
    const auto ppq = position.getPpqPosition();

    // When stopped, or at an unchanged position, the phase carried on by endBlock is kept.
    if (playing && ppq.hasValue() && std::isfinite (*ppq) && *ppq != (double) lastPpq)
    {
        lastPpq = (float) *ppq;
        // A host that reports no bar start (JUCE's own LV2 wrapper is one) counts
        // bars from position 0 in the current signature. Taking the position itself
        // as the bar start would put every block at a bar start, and the synced
        // clocks would restart on each block instead of stepping.
        const auto barStart = position.getPpqPositionOfLastBarStart();
        double start = (double) lastPpq;
        if (barStart.hasValue())
            start = *barStart;
        else if (std::isfinite (beatsPerBar) && beatsPerBar > 0.0f)
            start = std::floor ((double) lastPpq / (double) beatsPerBar) * (double) beatsPerBar;
        // Quarter notes since the bar start, turned into samples: position 9.5 in 4/4 with no
        // reported bar start counts from 8, so 1.5 quarters at 120 bpm and 48000 Hz are 36000
        // samples.
        barPhase = (float) ((double) lastPpq - start) * 60.0f / bpm * sampleRate;
    }

    wrapBarPhase();
    // Set even if the position had not moved, so advanceTo does not ask the host again in this
    // block.
    positionTaken = true;
}
