#pragma once

#include "SourceBase.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// The one process-wide 256-point transform used by the message-thread side of the
// tables (key edits, rebuilds). The audio thread never uses it: its lock would be
// shared with the editor.
const juce::dsp::FFT& getWaveSourceFFT();

// A literal 256-sample cycle with its spectrum: the key frames of an oscillator
// wavetable, and the storage of every computed frame of any table.
class WaveSource : public SourceBase
{
public:
    static constexpr int blockLength = 512;
    static constexpr int numBins = 129;            // non-negative frequencies of 256 points
    static constexpr int dataBytes = blockLength * 4;
    static constexpr int minimumDataBytes = cycleLength * 4;

    WaveSource() = default;

    float* getSampleData (int index) override { return samples.data() + index; }
    const float* getSamples() const noexcept { return samples.data(); }
    float* getSamples() noexcept { return samples.data(); }

    // Complex bins interleaved (re, im); bins 0..128 used, 129..255 zero.
    float* getSpectrum() noexcept { return spectrum.data(); }
    const float* getSpectrum() const noexcept { return spectrum.data(); }

    // Takes a whole sample block (the cycle and what follows it), recomputing the
    // spectrum. Listeners are not told.
    void setBlock (const std::array<float, blockLength>& block);

    void updateSpectrumFromSamples();
    void updateSamplesFromSpectrum();

    // Position without notification (loading).
    void setPositionQuietly (int p) noexcept { position = p; }

private:
    std::array<float, blockLength> spectrum {};
    std::array<float, blockLength> samples {};
};
