/*
 * Runs a low-frequency oscillator as a 24-bit integer phase that moves on by an increment each
 * tick. The setters turn rate, sync and cycle length into increments kept in the LfoSettings
 * object, while phase, wrap state and output belong to each Lfo. Depending on the sync mode, an
 * Lfo runs alone, takes its start from the linked engine-wide one, or copies it on each full tick.
 * setSettings must supply an object before retrigger or either advance method runs, since these
 * use it untested.
 */
#include "Lfo.h"

#include "Core/EngineRandom.h"
#include "Engine/Tables/LFOTable.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
    // Holds each value from -8 to 7 once, so the two digits combined in spreadFor differ for each
    // slot from 0 to 255.
    constexpr std::array<int, 16> spreadTable { 0, 4, -3, 5, -1, -4, 2, 7, 1, 6, -8, 3, -2, -6, -5, -7 };

    // Per tick: 2^30 phase units per second of rate at the control rate (two
    // wraps of the 24-bit phase per cycle).
    constexpr double freeScale = 1073741760.0;

    // Per sub-block: 2^25 phase units per sync cycle of rate.
    constexpr double syncedScale = 33554430.0;
}

int Lfo::saturatingInt (double v) noexcept
{
    if (std::isnan (v))
        return 0;

    // Converting a double outside the int range is undefined, so the limits are tested before the
    // cast. A division by zero in a setter thus ends at a limit instead.
    if (v >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    if (v <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    return (int) v;
}

int Lfo::spreadFor (int slot) noexcept
{
    // Slot 18 has low digit 2 and high digit 1: -3 * 16 + 4 = -44. Results range from -136 to 119.
    return spreadTable[(size_t) (slot & 15)] * 16 + spreadTable[(size_t) ((slot >> 4) & 15)];
}

void Lfo::setSettings (LfoSettings* s) noexcept
{
    settings = s;

    // Reloads the table only when it differs; a null pointer leaves the oscillator's table in
    // place.
    if (settings != nullptr && oscillator->getTable() != settings->table)
        oscillator->setTable (settings->table);
}

void Lfo::setParameter (int code, ParameterValue value) noexcept
{
    if (settings == nullptr)
        return;

    switch (code)
    {
        case LfoParameter::waveform:      setWaveform (value.i); break;
        case LfoParameter::rate:          setRate (value.f); break;
        case LfoParameter::intro:
            // The 0.5 keeps the divisor above zero: a value of 0 gives 1073741760, which still
            // fits an int.
            settings->introIncrement = saturatingInt (std::trunc (536870880.0 / ((double) value.f * settings->controlRate + 0.5)));
            break;
        case LfoParameter::tablePosition: settings->tablePosition = value.i; break;
        // setSync restores only the free-running increment, so the synced one needs the second
        // call.
        case LfoParameter::sync:          setSync (value.i); applySyncedIncrement(); break;
        case LfoParameter::retrigger:     setRetrigger (value.i != 0); break;
        default: break;
    }
}

void Lfo::setWaveform (int waveform) noexcept
{
    settings->waveform = waveform;
    // A shift of 1 halves the step in advancePlainly, so these shapes wrap once per cycle instead
    // of twice.
    settings->shift = (waveform == sawtooth || waveform == saw4Step || waveform == saw8Step || waveform == pattern1) ? 1 : 0;
    settings->hasCycle = waveform != filterEnv;
}

void Lfo::setRate (float rate) noexcept
{
    auto& s = *settings;

    // The same parameter is a ratio to the sync cycle when synced and a frequency otherwise, so
    // each branch fills its own fields.
    if (s.isSynced())
    {
        s.ratio = rate;
        s.ratioReciprocal = 1.0f / rate;
        s.syncedCyclesPerSubBlock = rate * s.cycleLengthReciprocal;
        s.syncedPeriod = (1.0f / rate) * s.cycleLengthFloat;
        s.syncedIncrement = saturatingInt (std::trunc ((double) (rate * s.cycleLengthReciprocal) * syncedScale + 0.5));
        s.tableRate = saturatingInt (std::trunc ((double) (s.controlRate / s.syncedPeriod)));
        applySyncedIncrement();
    }
    else
    {
        // Adding 0.5 before truncating rounds to the nearest step: a rate of 2 at a controlRate of
        // 48000 gives 44739.
        s.freeIncrement = saturatingInt (std::trunc ((double) rate * freeScale / (double) s.controlRate + 0.5));
        s.freeTableRate = rate * 32.0f;
        s.increment = s.freeIncrement;
        s.tableRate = saturatingInt (std::trunc ((double) rate * 32.0));
    }
}

void Lfo::setSync (int value) noexcept
{
    auto& s = *settings;
    s.syncValue = value;
    // Retrigger adds 4 to the low two bits: value 1 becomes mode 5, which retrigger and tickInFull
    // treat specially.
    s.syncMode = (value & 3) + (s.retrigger ? 4 : 0);

    if (value == 0 && ! s.retrigger)
    {
        // A random point of the 24-bit cycle: 15 random bits, shifted to the
        // top of the phase.
        if (s.random != nullptr)
            phase = (s.random->next() & 0x7fff) << 9;
        // Used as a bit mask on spread: -1 lets it through, 0 removes it.
        s.spreadEnabled = -1;
    }
    else
    {
        s.spreadEnabled = 0;
    }

    if (! s.isSynced())
        s.increment = s.freeIncrement;
}

void Lfo::setRetrigger (bool on) noexcept
{
    settings->retrigger = on;
    // Sync mode and spread both depend on the flag, so they are derived again. Switching it off at
    // sync value 0 also draws a new random phase when a generator is set.
    setSync (settings->syncValue);
}

void Lfo::applySyncedIncrement() noexcept
{
    const auto& s = *settings;

    // Until a cycle length has arrived the synced increment has no basis, so the current one stays
    // in use.
    if (s.isSynced() && s.hasCycle && s.cycleLength != 0)
        settings->increment = s.syncedIncrement;
}

void Lfo::setSyncCycleStart (int start) noexcept
{
    if (settings != nullptr)
        settings->nextCycleStart = start;
}

void Lfo::setSyncCycleLength (int length) noexcept
{
    if (settings == nullptr || length == settings->cycleLength)
        return;

    auto& s = *settings;
    s.cycleLength = length;

    // A cycle of no length has no rate; the increment stays as it was.
    if (length <= 0)
        return;

    s.cycleLengthFloat = (float) length;
    s.cycleLengthReciprocal = 1.0f / (float) length;
    s.syncedPeriod = (float) length * s.ratioReciprocal;
    s.syncedCyclesPerSubBlock = s.ratio / (float) length;
    // A ratio of 1 over a length of 96 gives 349525.
    s.syncedIncrement = saturatingInt (std::trunc ((double) (s.ratio / (float) length) * syncedScale + 0.5));
    s.tableRate = saturatingInt (std::trunc ((double) (s.controlRate / s.syncedPeriod)));
    applySyncedIncrement();
}

void Lfo::setRateModulation (float amount) noexcept
{
    if (settings != nullptr)
        settings->rateModulation = amount;
}

void Lfo::setTablePositionOffset (float offsetValue) noexcept
{
    // The fraction is dropped towards zero, so 2.9 and 2.0 select the same offset.
    applyTablePositionOffset (saturatingInt (std::trunc ((double) offsetValue)));
}

void Lfo::applyTablePositionOffset (int o) noexcept
{
    // The offset goes to this Lfo and on along its links up to the chain end. Oscillators that
    // already have it are skipped, which saves a render.
    for (Lfo* l = this; l != nullptr; l = l->chainEnd ? nullptr : l->next)
    {
        auto& osc = *l->oscillator;
        if (o != osc.offset)
        {
            osc.offset = o;
            l->tableOffset = o;
            osc.setFrame (osc.position + o); // renders when the frame changes
        }
    }
}

// Clears only the running state; settings, link and spread survive.
void Lfo::restart() noexcept
{
    wrapMarker = 0;
    phase = 0;
    halfCycle = 0;
    output = 0;
    oscillator->setPhase (0.0f);

    // The table shape's frame as in a new LFO: the engine-wide LFO reads it in a
    // block's first sub-block before any voice sets its offset again.
    oscillator->position = 0;
    oscillator->offset = 0;
    tableOffset = 0;
    oscillator->setFrame (0);
}

void Lfo::retrigger() noexcept
{
    const auto& s = *settings;

    if (s.retrigger)
    {
        // In mode 5 tickInFull copies the linked LFO, so that one has to start over too or the
        // next tick would undo the reset.
        if (s.syncMode == 5 && ! chainEnd && next != nullptr)
            next->retrigger();

        halfCycle = 0;
        // Shapes with a shift of 1 start at the beginning of the phase, the others just below its
        // midpoint.
        phase = s.shift == 1 ? 0 : 0x7fffff;
        oscillator->setPhase (0.0f);
    }
    else if ((s.syncMode == 2 || s.syncMode == 3) && ! chainEnd && next != nullptr)
    {
        // Modes 2 and 3 take over the linked LFO's position once, here, and then run on by
        // themselves.
        phase = next->phase;
        wrapMarker = next->wrapMarker;
        halfCycle = next->halfCycle;
        oscillator->setPhase (next->oscillator->getPhase());
    }
}

void Lfo::linkTo (Lfo* engineWide) noexcept
{
    // Clearing chainEnd is what lets the copies and the offset walk follow next.
    chainEnd = false;
    next = engineWide;
}

void Lfo::setIndex (int index) noexcept
{
    oscillator->setReaderIndex (index);

    // Reader slots 128 and 129 are the engine-wide LFOs, which never spread.
    spread = index >= 0 && index < 128 ? spreadFor (index) : 0;
}

// Moves the phase on by several ticks at once, leaving out rate modulation, the table oscillator
// and any copying from the linked LFO.
void Lfo::advancePlainly (int ticks) noexcept
{
    if (ticks <= 0)
        return;

    const auto& s = *settings;
    const int64_t a = (int64_t) s.increment;
    // The spread detunes by 1/2048 of the increment per unit: 44739 with a spread of -136 becomes
    // 41768. The 64-bit product cannot overflow.
    const int64_t step = (a + (((int64_t) (s.spreadEnabled & spread) * a) >> 11)) >> s.shift;

    // A step within one cycle wraps at most once a tick: the wraps are counted at
    // once. Anything else steps tick by tick.
    if (step < 0 || step > phaseMask)
    {
        for (int i = 0; i < ticks; ++i)
            advancePhase (a, s);
        output = 0;
        return;
    }

    const int64_t beforeLast = (int64_t) phase + step * (ticks - 1);
    const int64_t total = beforeLast + step;
    // Each wrap flips halfCycle, so only the parity of the wraps counts. From phase 0 with a step
    // of 0x800000, three ticks wrap once and end at 0x800000.
    halfCycle ^= (int) ((total >> 24) & 1);
    // Tells only whether the last tick wrapped, which is why the sum before that tick is kept
    // apart.
    wrapMarker = (int) ((((uint32_t) (beforeLast & phaseMask)) + (uint32_t) step) & 0xff000000u);
    phase = (int) (total & phaseMask);
    output = 0;
}

void Lfo::tickInFull() noexcept
{
    const auto& s = *settings;

    // Modes 1 and 5 mirror the linked LFO, so it must be ticked first for its values to be
    // current.
    if ((s.syncMode == 1 || s.syncMode == 5) && ! chainEnd && next != nullptr)
    {
        phase = next->phase;
        wrapMarker = next->wrapMarker;
        halfCycle = next->halfCycle;
        output = next->output;
        return;
    }

    // Without rate modulation the sum below is the increment itself (a zero of
    // either sign adds nothing to an integer); the double arithmetic is skipped.
    int64_t a = s.increment;
    if (s.rateModulation != 0.0f)
    {
        const float modulated = (float) s.increment * s.rateModulation;
        // The factor 0.99 leaves a hundredth of the increment at a modulation of -1, so the phase
        // still creeps forward. An increment of 10000 with 0.5 gives 14950.
        a = (int64_t) std::trunc ((double) s.increment + (double) modulated * 0.99);
    }
    advancePhase (a, s);

    if (s.waveform == userTable)
    {
        oscillator->setSampleRate (s.controlRate);
        // A modulation below about -1.01 would make the frequency negative; it stops at 0 instead.
        oscillator->setFrequency (juce::jmax (0.0f, (float) s.tableRate + (float) s.tableRate * s.rateModulation * 0.99f));

        // The position is set in the settings, and each oscillator catches up here at its next
        // tick, choosing a new frame only on a change.
        if (s.tablePosition != oscillator->position)
        {
            oscillator->position = s.tablePosition;
            oscillator->setFrame (oscillator->position + oscillator->offset);
        }

        const float v = oscillator->tick();
        // Maps -1..1 to -127..127, with 0 staying at 0.
        output = (int) ((v + 1.0f) * 254.0f * 0.5f - 127.0f);
    }
    else
    {
        output = 0;
    }
}
