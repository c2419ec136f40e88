/*
 * Turns a voice's modulation into packed filter control words, one per sub-block. The work shared
 * by a note group is done once into a FilterWordGroup; each voice then adds its LFO outputs, pitch
 * and auxiliary value, and spreads the result into a low and a high cutoff. Both cutoffs pass
 * through smoothers that keep state between calls, so a voice's word must be computed exactly once
 * per sub-block.
 */
#include "FilterWord.h"

#include "FilterBank.h"

#include <algorithm>

void CutoffSmoother::setTarget (float newTarget) noexcept
{
    // Targets arrive every sub-block; restarting the ramp for an unchanged one would only ever
    // cover a quarter of the remaining distance.
    if (newTarget == target)
        return;

    target = newTarget;
    countdown = steps;
    step = (target - current) / (float) steps;
}

void CutoffSmoother::snapTo (float value) noexcept
{
    current = target = value;
    countdown = 0;
    step = 0.0f;
}

float CutoffSmoother::next() noexcept
{
    if (countdown <= 0)
        return current;

    --countdown;
    // The last step assigns the target itself, so no rounding error remains: 0 to 100 gives 25,
    // 50, 75, 100.
    current = countdown > 0 ? current + step : target;
    return current;
}

namespace FilterWord
{

int cutoffByte (int32_t position) noexcept
{
    if (position < -4096)
        return 0;

    if (position > 3840)
        return 255;

    // The top position 3840 gives 7936 >> 5 = 248; only positions above it give 255.
    return (position + 4096) >> 5;
}

namespace
{
    // Both damping bytes of a word (stage 1 and stage 2) for a resonance position,
    // limited to the table's 0..255.
    uint32_t resonanceBits (int32_t resonance) noexcept
    {
        const int32_t q = std::clamp (resonance, (int32_t) 0, (int32_t) 255);
        return (uint32_t) (255 - q) * 0x01000100u;
    }
}

FilterWordGroup groupPart (const FilterBank& bank, const FilterWordInputs& in) noexcept
{
    // Arithmetic shifts of negative values are floor divisions here, as everywhere in
    // the control-rate code; left shifts are written as products to stay defined.
    FilterWordGroup g;

    // LFO part, crossfaded between the two LFOs by the source (0..4).
    const int32_t source = bank.lfoSource;
    // Full intro and amount 127 give 2047 * 127 >> 12 = 63.
    g.lfo = LfoCrossfade (((in.intro[0] >> 13) * bank.lfoAmount + in.filterSum) >> 12,
                          ((in.intro[1] >> 13) * bank.lfoAmount + in.filterSum) >> 12, source);

    // Envelope part.
    const int envelope = bank.envelopeSource == 1 ? 1 : 0;
    // The cast truncates towards zero, but the halving below rounds down: -3.5 becomes -3, then
    // -2.
    const auto envelopePart = (int32_t) ((float) in.envelopeLevel[envelope] * (float) bank.envelopeAmount
                                         * in.envelopeVelocity);
    g.envelopeHalf = envelopePart >> 1;

    // Key tracking around note 66, controller sum, and the FilterFreq byte.
    g.keyTracking = bank.keyTracking;
    g.frequencySum = in.frequencySum;
    g.frequencyOffset = ((int32_t) bank.currentFrequency - 128) * 128;

    g.auxDestination = in.auxDestination;
    g.separationSum = in.separationSum;
    g.separationBase = 4 * (int32_t) bank.currentSeparation;
    g.spread = g.separationBase + (in.separationSum >> 10);

    g.resonanceBase = (int32_t) bank.currentResonance + (in.resonanceSum >> 15);
    g.resonanceBits = resonanceBits (g.resonanceBase);
    return g;
}

uint32_t voiceWord (const FilterWordGroup& g, int32_t lfoOut0, int32_t lfoOut1, int32_t pitch, int32_t auxValue,
                    CutoffSmoother& low, CutoffSmoother& high, bool snap) noexcept
{
    const int32_t b = (g.lfo.of (lfoOut0, lfoOut1) + g.envelopeHalf) >> 1;

    // 0x4200 is 66 * 256; with keyTracking 256, a semitone adds 256 to k, hence two table steps
    // after the >> 2 below.
    int32_t k = (((pitch >> 8) - 0x4200) * g.keyTracking + g.frequencySum) >> 8;
    k += g.frequencyOffset;

    // Only the centre is clamped; the spread may push either side beyond the range, which
    // cutoffByte limits.
    const int32_t f = std::clamp ((k >> 2) + b, (int32_t) -4096, (int32_t) 3840);

    // The auxiliary value joins the raw sum before the shift, so their fractions can carry.
    const int32_t spread = g.auxDestination == auxToSeparation ? g.separationBase + ((g.separationSum + auxValue) >> 10)
                                                               : g.spread;

    const auto lowTarget = (float) cutoffByte (f - spread);
    const auto highTarget = (float) cutoffByte (f + spread);

    if (snap)
    {
        low.snapTo (lowTarget);
        high.snapTo (highTarget);
    }
    else
    {
        low.setTarget (lowTarget);
        high.setTarget (highTarget);
    }

    const uint32_t damping = g.auxDestination == auxToResonance ? resonanceBits (g.resonanceBase + (auxValue >> 12))
                                                                : g.resonanceBits;

    const auto lowByte = (uint32_t) (int32_t) low.next() & 0xffu;
    const auto highByte = (uint32_t) (int32_t) high.next() & 0xffu;

    // The four bytes occupy separate bits, so the additions cannot carry into each other.
    return damping + (highByte << 16) + lowByte;
}

uint32_t compute (const FilterBank& bank, const FilterWordInputs& in,
                  CutoffSmoother& low, CutoffSmoother& high, bool snap) noexcept
{
    return voiceWord (groupPart (bank, in), in.lfoOut[0], in.lfoOut[1], in.pitch, in.auxValue, low, high, snap);
}

} // namespace FilterWord
