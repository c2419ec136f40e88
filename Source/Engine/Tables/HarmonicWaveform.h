#pragma once

#include <array>
#include <cstdint>

// The fixed 8-bit quarter-wave sine of the previous version's additive waveform.
class SineTable
{
public:
    virtual ~SineTable() = default;

    // One cycle is 256 steps; result -255..255.
    static int lookup (int phase) noexcept;

    static const std::array<uint8_t, 64> quarter;
};

namespace tvx2
{
    // The previous version's harmonic settings: levels of harmonics 1..24.
    class Harmonics
    {
    public:
        virtual ~Harmonics() = default;

        uint8_t flag = 1;
        std::array<uint8_t, 24> levels {};
    };
}

// Reproduces the previous version's additive user waveform bit for bit, so that an
// imported patch's harmonic settings become a key frame that sounds the same.
class HarmonicWaveform
{
public:
    virtual ~HarmonicWaveform() = default;

    int renderSample (int phase) const noexcept;

    // The first half (128 steps) of the 256-step cycle.
    void renderCycle (int8_t* out) const noexcept;

    SineTable sine;
    tvx2::Harmonics harmonics;
};
