#pragma once

#include "Core/ParameterNumbers.h"
#include "Core/VoiceEvent.h"
#include "LfoSettings.h"
#include "Engine/Tables/WavetableOscillator.h"

#include <array>
#include <memory>

// Parameter numbers of LFO 1 (LFO 2's are 6 higher).
namespace LfoParameter
{
    constexpr int waveform = ParameterNumber::lfo1Waveform;
    constexpr int rate = ParameterNumber::lfo1Rate;
    constexpr int intro = ParameterNumber::lfo1Intro;
    constexpr int tablePosition = ParameterNumber::lfo1TablePosition;
    constexpr int sync = ParameterNumber::lfo1Sync;
    constexpr int retrigger = ParameterNumber::lfo1Retrigger;
    constexpr int lfo2Offset = ParameterNumber::lfo2Rate - ParameterNumber::lfo1Rate;
}

// An LFO phase generator ticked once per engine sub-block (32 host samples): a
// 24-bit phase, a half-cycle flag and, for the table shape, a value read from the
// LFO's table. The engine-wide LFOs are chain ends; each voice slot's LFOs are
// linked to them and, by sync mode, run free, follow them or copy their phase at
// note start.
class Lfo
{
public:
    // The "LFO1Waveform" list's positions.
    enum Waveform
    {
        triangle = 0, triangle3Step = 1, triangle5Step = 2, sawtooth = 3, saw4Step = 4, saw8Step = 5, square = 6,
        pattern1 = 7, pattern2 = 8, guitar = 9, filterEnv = 10, randomSteps = 11, userTable = 12
    };

    static constexpr int phaseMask = 0xffffff;
    static constexpr int engineWideReader1 = 128;
    static constexpr int engineWideReader2 = 129;

    Lfo() = default;
    virtual ~Lfo() = default;

    // Binds the shared block; takes its table and renders the current frame when
    // the table differs.
    void setSettings (LfoSettings* s) noexcept;
    LfoSettings* getSettings() const noexcept { return settings; }

    // code is the LFO-1 parameter number (55..60); floats for rate and intro,
    // ints for the rest.
    void setParameter (int code, ParameterValue value) noexcept;

    void setWaveform (int waveform) noexcept;
    void setRate (float rate) noexcept;
    void setSync (int value) noexcept;
    void setRetrigger (bool on) noexcept;
    void applySyncedIncrement() noexcept;

    // Events from the tempo clock, given to the engine-wide LFO of their index.
    void setSyncCycleStart (int start) noexcept;
    void setSyncCycleLength (int length) noexcept;

    void setRateModulation (float amount) noexcept;
    void setTablePositionOffset (float offset) noexcept;

    // The same for an offset in whole frames; only compares when no LFO of the
    // chain has an offset to change (the usual case, sub-block after sub-block).
    void setTablePositionOffset (int frames) noexcept
    {
        // A voice's LFO and the engine-wide one it links to, the one chain there is,
        // are compared directly; any other chain is walked.
        if (tableOffset == frames && (chainEnd || next == nullptr || (next->chainEnd && next->tableOffset == frames)))
            return;

        for (const Lfo* l = this; l != nullptr; l = l->chainEnd ? nullptr : l->next)
        {
            if (l->tableOffset != frames)
            {
                applyTablePositionOffset (frames);
                return;
            }
        }
    }

    void retrigger() noexcept;

    // Back to the phase of a new engine, whatever the retrigger setting.
    void restart() noexcept;
    void linkTo (Lfo* engineWide) noexcept;
    // Reader slot: a voice slot 0..127 (which also sets its rate spread), or 128 and
    // 129 for the engine-wide LFOs.
    void setIndex (int index) noexcept;

    // One sub-block. The common case (its own phase, no rate modulation, a shape read
    // from the phase alone) is stepped here where it is called; the others, which copy
    // a linked LFO, modulate the rate or read the table, go through tickInFull.
    void tick() noexcept
    {
        if (! ticksPlainly())
        {
            tickInFull();
            return;
        }

        advancePhase ((int64_t) settings->increment, *settings);
        output = 0;
    }

    // Whether tick() takes the common case: its own phase, no rate modulation, a shape
    // read from the phase alone.
    bool ticksPlainly() const noexcept
    {
        const auto& s = *settings;
        return ! (s.rateModulation != 0.0f || s.waveform == userTable
                  || ((s.syncMode == 1 || s.syncMode == 5) && ! chainEnd && next != nullptr));
    }

    // `ticks` plain ticks at once, where the instance is idle: the phase, the
    // half-cycle flag and the wrap marker end as that many calls of tick() leave
    // them. Only where ticksPlainly().
    void advancePlainly (int ticks) noexcept;

    int getPhase() const noexcept { return phase; }
    void setPhase (int p) noexcept { phase = p & phaseMask; }
    int getShapePosition() const noexcept { return (phase >> 16) & 0xff; }
    bool wrapped() const noexcept { return wrapMarker != 0; }
    int getHalfCycle() const noexcept { return halfCycle; }
    int getOutput() const noexcept { return output; }
    int getSpread() const noexcept { return spread; }
    WavetableOscillator& getOscillator() noexcept { return *oscillator; }

    // Per-voice rate spread of voice slot i: T[i & 15] * 16 + T[i >> 4].
    static int spreadFor (int slot) noexcept;

    // Large values saturate, NaN reads 0.
    static int saturatingInt (double v) noexcept;

private:
    void tickInFull() noexcept;

    // The phase moves on by the increment a, with this LFO's rate spread; the phase
    // keeps 32-bit wrap-around arithmetic and the top byte marks a wrap.
    void advancePhase (int64_t a, const LfoSettings& s) noexcept
    {
        const int64_t step = (a + (((int64_t) (s.spreadEnabled & spread) * a) >> 11)) >> s.shift;
        const uint32_t next32 = (uint32_t) phase + (uint32_t) step;
        wrapMarker = (int) (next32 & 0xff000000u);
        if (wrapMarker != 0)
            halfCycle ^= 1;
        phase = (int) (next32 & (uint32_t) phaseMask);
    }

    void applyTablePositionOffset (int frames) noexcept;

    // What a tick reads fits one cache line. The table shape's oscillator, a few
    // kilobytes that only the table shape plays, lives apart: held inline it would
    // spread the 256 voice LFOs, and the voice slots that hold them, over a page
    // each, and the control pass would walk 128 pages every sub-block.
    int wrapMarker = 0;
    int phase = 0;
    int halfCycle = 0;
    int output = 0;
    LfoSettings* settings = nullptr;
    Lfo* next = nullptr;
    int spread = 0;
    int tableOffset = 0; // the oscillator's offset, read here without visiting it
    bool chainEnd = true;
    std::unique_ptr<WavetableOscillator> oscillator = std::make_unique<WavetableOscillator>();
};
