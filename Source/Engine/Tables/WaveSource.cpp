/*
 * Converts one cycle between samples and spectrum with a shared 256-point real transform. Neither
 * array follows the other by itself: after writing one, call the matching update.
 */
#include "WaveSource.h"

const juce::dsp::FFT& getWaveSourceFFT()
{
    static const juce::dsp::FFT fft (8);
    return fft;
}

// The spectrum comes from the first 256 samples only; the rest of the block is just stored.
void WaveSource::setBlock (const std::array<float, blockLength>& block)
{
    samples = block;
    updateSpectrumFromSamples();
}

void WaveSource::updateSpectrumFromSamples()
{
    std::copy (samples.begin(), samples.begin() + cycleLength, spectrum.begin());
    std::fill (spectrum.begin() + cycleLength, spectrum.end(), 0.0f);
    getWaveSourceFFT().performRealOnlyForwardTransform (spectrum.data(), true);
}

void WaveSource::updateSamplesFromSpectrum()
{
    std::fill (spectrum.begin() + numBins * 2, spectrum.end(), 0.0f);
    std::copy (spectrum.begin(), spectrum.begin() + numBins * 2, samples.begin());
    std::fill (samples.begin() + numBins * 2, samples.end(), 0.0f);
    getWaveSourceFFT().performRealOnlyInverseTransform (samples.data());
}
