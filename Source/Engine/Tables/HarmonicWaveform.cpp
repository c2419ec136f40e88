/*
 * Renders half a cycle of an additive wave in integers, each step summing 24 harmonics read from a
 * quarter-wave sine.
 */
#include "HarmonicWaveform.h"

#include <algorithm>

const std::array<uint8_t, 64> SineTable::quarter {
    3, 9, 16, 22, 28, 34, 41, 46, 53, 59, 65, 71, 77, 83, 89, 95,
    100, 106, 112, 117, 123, 128, 133, 139, 144, 149, 154, 159, 164, 169, 174, 178,
    182, 187, 191, 195, 199, 203, 207, 210, 214, 217, 220, 223, 226, 229, 232, 234,
    237, 239, 241, 243, 245, 247, 248, 249, 251, 252, 253, 253, 254, 255, 255, 255
};

int SineTable::lookup (int phase) noexcept
{
    const int p = phase & 0xFF;
    // Bit 0x40 marks the falling quarter, read backwards: phase 64 gives index 63, phase 127 gives
    // index 0.
    const int index = ((p & 0x40) != 0 ? (p ^ 0x3F) : p) & 0x3F;
    const int value = quarter[(size_t) index];
    return (p & 0x80) != 0 ? -value : value;
}

int HarmonicWaveform::renderSample (int phase) const noexcept
{
    int sum = 0;

    for (int k = 1; k <= 24; ++k)
        sum += (SineTable::lookup (k * phase) * (int) harmonics.levels[(size_t) (k - 1)]) >> 8;

    // Saturates, since strong harmonics can sum past the int8_t that renderCycle casts to.
    return std::clamp (sum, -128, 127);
}

void HarmonicWaveform::renderCycle (int8_t* out) const noexcept
{
    for (int i = 0; i < 128; ++i)
        out[i] = (int8_t) renderSample (i);
}
