#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class Oscillators;

// One stretch of a host block rendered with fixed source types; end is the
// sub-block index where the stretch stops (exclusive).
struct OscillatorSegment
{
    int32_t osc1Type = 0;
    int32_t osc2Type = 0;
    int32_t noiseType = 0;
    int32_t end = 0;
};

// Oscillator and mixer settings shared by the engine's event dispatch (which writes
// them), the control-rate modulation and the oscillator bank (which read them).
struct OscillatorSettings
{
    static constexpr int wavetableType = 10;
    static constexpr int numVoices = 128;

    int lfoToPitchSourceMix = 0;        // LFOtoPitchSource / 25
    uint8_t osc2Changed = 0;            // set by octave, transpose and detune events
    int osc2Octave = 0;
    int osc2Offset = 0;                 // pitch units, refreshed when osc2Changed is set
    int osc2Transpose = 0;
    int osc2DetuneScaled = 0;           // Osc2Detune * 655
    int8_t lfoToPitch = 0;              // LFOtoPitch * 16
    uint8_t pitchSumFlag = 0;
    int pitchEnvSource = 0;
    int filtEnvToPitch = 0;             // FiltEnvToPitch * 16
    int masterOctaveOffset = 10 * 12 * 65536;
    std::array<int, 2> waveType { { 0, 0 } };
    int noiseType = 0;
    std::array<int, 2> pulseWidth { { 50, 50 } };
    std::array<int16_t, 2> pulseWidthScaled { { 512, 512 } }; // value * 671089 >> 16
    float pitchRateScale = 0.0f;        // 0.23712 / fs
    int currentOscMix = 1;
    int currentNoiseMix = 1;
    float filterDrive = 0.0f;
    uint8_t driveChanged = 0;
    std::array<std::array<uint64_t, 2>, 2> phaseResetMarks {}; // 128 bits per row
    Oscillators* oscillators = nullptr;
    int oscMix = 0;
    float oscMixScaled = 0.0f;          // OscMix / 100
    int noiseMix = 0;
    int ringModulation = 0;             // 0 Off, 1 Half, 2 Full
    int unisonDetuneScaled = 0;         // UnisonDetune * 655
    std::vector<OscillatorSegment> segments; // capacity fixed by allocateSegments
    int segmentCount = 0;
    int lfoToTable1Position = 0;
    int lfoToTable1Source = 0;
    int lfoToTable2Position = 0;
    int lfoToTable2Source = 0;

    // Prepare path: room for one segment per sub-block of the largest host block.
    void allocateSegments (int capacity);
    void clearSegments() noexcept { segmentCount = 0; }

    // which: 0 noise type, 1 oscillator-1 type, 2 oscillator-2 type; time in
    // sub-blocks of the current host block.
    void setSourceType (int which, int value, int time) noexcept;

    // Ends the current stretch at time, unless one already ends there or the list
    // is full.
    void closeSegment (int time) noexcept;

    // Once per sub-block, before the control-rate modulation.
    void latchMix() noexcept;

    // Host rate fs: lays out the band-limited tables and sets the bank's rate.
    void setSampleRate (float fs);

    void setPulseWidth (int row, int value) noexcept;

    bool isPhaseResetMarked (int row, int voice) const noexcept
    {
        return ((phaseResetMarks[(size_t) row][(size_t) voice >> 6] >> (voice & 63)) & 1u) != 0;
    }

    void markAllForPhaseReset (int row) noexcept { phaseResetMarks[(size_t) row] = { { ~uint64_t(), ~uint64_t() } }; }

    void clearPhaseResetMark (int row, int voice) noexcept
    {
        phaseResetMarks[(size_t) row][(size_t) voice >> 6] &= ~(uint64_t (1) << (voice & 63));
    }
};
