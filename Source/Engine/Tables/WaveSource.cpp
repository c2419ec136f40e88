#include "WaveSource.h"

#include <cmath>
#include <cstring>

const juce::dsp::FFT& getWaveSourceFFT()
{
    static const juce::dsp::FFT fft (8);
    return fft;
}

juce::ValueTree WaveSource::getState()
{
    juce::ValueTree tree ("WaveSource");
    tree.setProperty ("position", position, nullptr);

    // The block is stored little-endian whatever the machine.
    std::array<uint8_t, dataBytes> bytes {};
    for (int i = 0; i < blockLength; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, &samples[(size_t) i], 4);
        bytes[(size_t) (i * 4 + 0)] = (uint8_t) (bits & 0xFF);
        bytes[(size_t) (i * 4 + 1)] = (uint8_t) ((bits >> 8) & 0xFF);
        bytes[(size_t) (i * 4 + 2)] = (uint8_t) ((bits >> 16) & 0xFF);
        bytes[(size_t) (i * 4 + 3)] = (uint8_t) ((bits >> 24) & 0xFF);
    }

    tree.setProperty ("data", juce::Base64::toBase64 (bytes.data(), bytes.size()), nullptr);
    return tree;
}

bool WaveSource::decodeState (const juce::ValueTree& tree, int& positionOut,
                              std::array<float, blockLength>* block)
{
    const auto text = tree.getProperty ("data").toString();

    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, text))
        return false;

    const auto size = decoded.getDataSize();
    if (size < (size_t) minimumDataBytes || size > (size_t) dataBytes)
        return false;

    positionOut = (int) tree.getProperty ("position", 0);

    if (block != nullptr)
    {
        block->fill (0.0f);
        const auto* bytes = static_cast<const uint8_t*> (decoded.getData());
        const int count = (int) (size / 4);

        for (int i = 0; i < count; ++i)
        {
            const uint32_t bits = (uint32_t) bytes[i * 4]
                                | ((uint32_t) bytes[i * 4 + 1] << 8)
                                | ((uint32_t) bytes[i * 4 + 2] << 16)
                                | ((uint32_t) bytes[i * 4 + 3] << 24);
            float value;
            std::memcpy (&value, &bits, 4);

            // A stored NaN or infinity would poison every frame morphed from it.
            (*block)[(size_t) i] = std::isfinite (value) ? value : 0.0f;
        }
    }

    return true;
}

bool WaveSource::setState (const juce::ValueTree& tree)
{
    std::array<float, blockLength> block;
    int p = 0;

    if (! decodeState (tree, p, &block))
        return false;

    position = p;
    samples = block;
    updateSpectrumFromSamples();
    return true;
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
