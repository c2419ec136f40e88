#include "FilterWord.h"

#include "FilterBank.h"

#include <algorithm>

void CutoffSmoother::setTarget (float newTarget) noexcept
{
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

    return (position + 4096) >> 5;
}

uint32_t compute (const FilterBank& bank, const FilterWordInputs& in,
                  CutoffSmoother& low, CutoffSmoother& high, bool snap) noexcept
{
    // Arithmetic shifts of negative values are floor divisions here, as everywhere in
    // the control-rate code; left shifts are written as products to stay defined.

    // LFO part, crossfaded between the two LFOs by the source (0..4).
    const int32_t source = bank.lfoSource;
    const int32_t l0 = (((in.intro[0] >> 13) * bank.lfoAmount + in.filterSum) >> 12) * in.lfoOut[0] * (4 - source);
    const int32_t l1 = (((in.intro[1] >> 13) * bank.lfoAmount + in.filterSum) >> 12) * in.lfoOut[1] * source;
    int32_t b = (l0 + l1) >> 2;

    // Envelope part.
    const int envelope = bank.envelopeSource == 1 ? 1 : 0;
    const auto envelopePart = (int32_t) ((float) in.envelopeLevel[envelope] * (float) bank.envelopeAmount
                                         * in.envelopeVelocity);
    b = (b + (envelopePart >> 1)) >> 1;

    // Key tracking around note 66, controller sum, and the FilterFreq byte.
    int32_t k = (((in.pitch >> 8) - 0x4200) * bank.keyTracking + in.frequencySum) >> 8;
    k += ((int32_t) bank.currentFrequency - 128) * 128;

    const int32_t f = std::clamp ((k >> 2) + b, (int32_t) -4096, (int32_t) 3840);

    const int32_t aux = in.auxValue;
    const int32_t s = (in.separationSum + (in.auxDestination == auxToSeparation ? aux : 0)) >> 10;
    const int32_t spread = 4 * (int32_t) bank.currentSeparation + s;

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

    const int32_t q = std::clamp ((int32_t) bank.currentResonance
                                      + (in.auxDestination == auxToResonance ? (aux >> 12) : 0)
                                      + (in.resonanceSum >> 15),
                                  (int32_t) 0, (int32_t) 255);

    const auto lowByte = (uint32_t) (int32_t) low.next() & 0xffu;
    const auto highByte = (uint32_t) (int32_t) high.next() & 0xffu;

    return (uint32_t) (255 - q) * 0x01000100u + (highByte << 16) + lowByte;
}

} // namespace FilterWord
