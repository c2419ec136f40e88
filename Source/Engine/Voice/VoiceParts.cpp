/*
 * Turns the shared controller amounts and one note group's controller values into the offsets its
 * voices read in a sub-block, and also resets voice slots, scales auxiliary amounts and builds one
 * LFO table. A parameter number is mapped to a row of the amount matrix. updateSums then weights
 * the rows by the group's controllers and keeps the result until one of its inputs changes.
 */
#include "VoiceParts.h"

#include <algorithm>
#include <cmath>

namespace ModDestination
{

int forParameter (int number) noexcept
{
    if (number < 107 || number > 161)
        return -1;

    // Each source has 13 amounts followed by its destination choice.
    static constexpr int byOffset[13] = { drive, filterFreq, filterSep, filterQ, osc1TablePos, osc2TablePos,
                                          lfo1Rate, lfo2Rate, lfo1TablePos, lfo2TablePos, pitch, filter, aux };
    // The table is needed because the parameters put filterSep before filterQ, while the enum has
    // them the other way round. Number 121 gives offset 0, the drive amount of the second source;
    // 120 gives offset 13, a destination choice, hence -1.
    const int offset = (number - 107) % 14;
    return offset < 13 ? byOffset[offset] : -1;
}

} // namespace ModDestination

int AuxModSettings::scale (float x) const noexcept
{
    double factor = 255.0;
    if (destination == 1)
        factor = 112.0;
    else if (destination == 7 || destination == 8)
        factor = 100.0;

    const double r = factor * (double) x + 0.5;
    // Casting NaN or a value beyond int's range is undefined, so both are handled before the cast.
    // An x of 0.5 at factor 255 gives 127.5 + 0.5 = 128.
    if (! std::isfinite (r))
        return 0;
    return (int) (r < -1.0e9 ? -1.0e9 : (r > 1.0e9 ? 1.0e9 : r));
}

void VoiceSlot::restart() noexcept
{
    for (auto& lfo : lfos)
        lfo.restart();

    auxValue = 0;
    lfoOut = {};
    pitchMod = {};
    lowCutoff = {};
    highCutoff = {};
    pwmPhase = {};
    sampleAndHold = { { 128, 128 } };
    lastTarget = -1;
    glidedPitch = 60 * 65536;
    glideStep = 0;
    effectivePitch = 60 * 65536;
    fixedGlideFactor = 1.0f;
    // The level returns to -1, so the old gains cannot be taken for current ones.
    mixInputs = {};
    mixGains = {};
}

int NoteControl::controllerSum (const NoteSettings& s, int destination, float weight) const noexcept
{
    const auto& a = s.amounts[(size_t) destination];
    // The order must agree with ModDestination::sourceForParameter, as k is the source index
    // within a row.
    const float sources[4] = { (float) modWheel, (float) pressure, (float) expression, (float) (20 * velocity) };

    int sum = 0;
    for (int k = 0; k < 4; ++k)
        sum += (int) (weight * a[(size_t) k] * sources[k]);
    return sum;
}

float NoteControl::driveSum (const NoteSettings& s) const noexcept
{
    const auto& a = s.amounts[ModDestination::drive];
    return a[0] * (float) modWheel * 0.000390625f + a[1] * (float) pressure * 0.000390625f
         + a[2] * (float) expression * 0.000390625f + a[3] * (float) (20 * velocity) * 0.000390625f;
}

void NoteControl::updateSums (const NoteSettings& s) noexcept
{
    // The valid flag makes the first call compute even while the inputs still equal their zero
    // defaults.
    if (sumsInputs.valid && sumsInputs.modWheel == modWheel && sumsInputs.pressure == pressure
        && sumsInputs.expression == expression && sumsInputs.velocity == velocity
        && sumsInputs.amountsVersion == s.amountsVersion)
        return;

    sumsInputs = { modWheel, pressure, expression, velocity, s.amountsVersion, true };

    sums.lfoTablePosition = { controllerSum (s, ModDestination::lfo1TablePos, 111.0f),
                              controllerSum (s, ModDestination::lfo2TablePos, 111.0f) };
    sums.lfoRate = { controllerSum (s, ModDestination::lfo1Rate, 111.0f), controllerSum (s, ModDestination::lfo2Rate, 111.0f) };
    sums.oscTablePosition = { controllerSum (s, ModDestination::osc1TablePos, 111.0f),
                              controllerSum (s, ModDestination::osc2TablePos, 111.0f) };
    sums.aux = controllerSum (s, ModDestination::aux, 111.0f);
    sums.pitch = controllerSum (s, ModDestination::pitch, 111.0f);
    sums.filter = controllerSum (s, ModDestination::filter, 127.0f);
    sums.filterFreq = controllerSum (s, ModDestination::filterFreq, 3276.8f);
    sums.filterSep = controllerSum (s, ModDestination::filterSep, 409.6f);
    sums.filterQ = controllerSum (s, ModDestination::filterQ, 3276.8f);
    sums.drive = driveSum (s);

    // A controller sum's full scale.
    constexpr int range = 288600;
    // Velocity 127 at amount 1 sums to 111 x 2540 = 281940, about 0.977 of the range, and so moves
    // a table by 249 frames.
    auto unit = [] (int sum) { return (float) clampInt (sum, -range, range) / (float) range; };

    for (size_t k = 0; k < 2; ++k)
    {
        sums.lfoTableOffset[k] = clampInt ((int) (unit (sums.lfoTablePosition[k]) * 255.0f), -255, 255);
        sums.lfoRateModulation[k] = std::clamp (unit (sums.lfoRate[k]), -1.0f, 1.0f);
        sums.oscTableOffset[k] = (int) (unit (sums.oscTablePosition[k]) * 255.0f);
    }
}

const std::array<uint8_t, 256>& guitarShape() noexcept
{
    // Built once, on the first call; later calls return the same array.
    static const auto table = []
    {
        std::array<uint8_t, 256> t {};
        for (int i = 0; i < 256; ++i)
            t[(size_t) i] = (uint8_t) (int) (63.0 * std::cos ((double) i * 3.14159265358979323846 / 256.0) + 63.0 + 0.5);
        return t;
    }();
    return table;
}
