#pragma once

#include <cstdint>

class FilterBank;

// A short linear ramp of a cutoff byte, so that control-rate jumps of the cutoff do not
// step the filter audibly: a new target restarts a ramp of four sub-blocks from the
// current value.
struct CutoffSmoother
{
    static constexpr int steps = 4;

    float current = 0.0f;
    float target = 0.0f;
    int countdown = 0;
    float step = 0.0f;

    void setTarget (float newTarget) noexcept;
    void snapTo (float value) noexcept;

    // Advances one sub-block and returns the value to use.
    float next() noexcept;
};

// What one voice contributes to its filter control word in one sub-block. The sums are
// the controller-amount sums of the voice's note (mod wheel, aftertouch, expression and
// velocity times their amounts), each with its destination's weight.
struct FilterWordInputs
{
    int32_t filterSum = 0;        // "Filter" destination, weight 127 (LFO amount)
    int32_t frequencySum = 0;     // "FilterFreq", weight 3276.8
    int32_t separationSum = 0;    // "FilterSep", weight 409.6
    int32_t resonanceSum = 0;     // "FilterQ", weight 3276.8
    int32_t intro[2] {};          // the LFOs' intro counters, 0..16777215
    int32_t lfoOut[2] {};         // the LFOs' shaped outputs, -128..127
    int32_t envelopeLevel[2] {};  // levels 0..255 of envelope 1 and 2
    float envelopeVelocity = 1.0f;// the note's velocity filter factor
    int32_t pitch = 0;            // oscillator-1 pitch before octave and detune, 65536 per semitone
    int32_t auxValue = 0;         // the auxiliary modulation value of this sub-block
    int32_t auxDestination = 0;   // 5 "Filter Sep", 6 "Filter Q" reach the filter
};

// Two LFOs' outputs of a voice crossfaded by a source (0..4), each scaled by its depth:
// (depth0 x out0 x (4 - source) + depth1 x out1 x source) / 4, rounded down. The filter
// word, the auxiliary value and the pitch modulation all take their LFO share so.
struct LfoCrossfade
{
    int32_t depth[2] {};
    int32_t weight[2] {};   // 4 - source and source

    LfoCrossfade() noexcept = default;
    LfoCrossfade (int32_t depth0, int32_t depth1, int32_t source) noexcept
        : depth { depth0, depth1 }, weight { 4 - source, source }
    {
    }

    int32_t of (int32_t out0, int32_t out1) const noexcept
    {
        const int32_t a = depth[0] * out0 * weight[0];
        const int32_t b = depth[1] * out1 * weight[1];
        return (a + b) >> 2;
    }
};

// The part of a control word that every voice of a note group shares in a sub-block:
// the LFO depths, the envelope part, the knob bytes and the controller sums. Worked out
// once for the group; each voice then adds only what is its own (its LFO outputs, its
// pitch and its auxiliary value).
struct FilterWordGroup
{
    LfoCrossfade lfo;             // per LFO its intro-scaled depth plus the filter sum, >> 12
    int32_t envelopeHalf = 0;     // half the envelope part
    int32_t keyTracking = 0;
    int32_t frequencySum = 0;
    int32_t frequencyOffset = 0;  // the FilterFreq byte around its middle, 128 per step
    int32_t separationSum = 0;
    int32_t separationBase = 0;   // four times the FilterSep value
    int32_t spread = 0;           // the whole spread when the aux value does not reach it
    int32_t resonanceBase = 0;    // the FilterQ byte plus the controller sum
    uint32_t resonanceBits = 0;   // both damping bytes when the aux value does not reach them
    int32_t auxDestination = 0;
};

namespace FilterWord
{
    constexpr int auxToSeparation = 5;
    constexpr int auxToResonance = 6;

    // The cutoff position (-4096..3840, 32 per table step) as a table byte.
    int cutoffByte (int32_t position) noexcept;

    // The control word of one voice for one sub-block, from the bank's routing values
    // (frequency, resonance, separation, envelope and LFO amounts, key tracking) and the
    // voice's modulation. Key tracking centres on note 66 (F#4). The two smoothers are
    // the voice's low and high cutoff; with snap set they jump to their targets.
    uint32_t compute (const FilterBank& bank, const FilterWordInputs& in,
                      CutoffSmoother& low, CutoffSmoother& high, bool snap) noexcept;

    // The same in two steps: the group's shared part from the inputs its voices have
    // alike (everything but lfoOut, pitch and auxValue), then one voice's word.
    FilterWordGroup groupPart (const FilterBank& bank, const FilterWordInputs& in) noexcept;
    uint32_t voiceWord (const FilterWordGroup& g, int32_t lfoOut0, int32_t lfoOut1, int32_t pitch, int32_t auxValue,
                        CutoffSmoother& low, CutoffSmoother& high, bool snap) noexcept;
}
