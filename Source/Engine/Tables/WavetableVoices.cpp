#include "WavetableVoices.h"

#include <array>
#include <cmath>

namespace
{
    // 440 x 2^((s - 189) / 12) for the semitone s of a pitch word, as frequencyOf
    // computes it, for the semitones a voice can reach.
    struct SemitoneFrequencies
    {
        static constexpr int count = 512;

        static float compute (int semitone) noexcept
        {
            const double semitones = (double) (semitone - 189) / 12.0;
            return (float) (440.0 * std::pow (2.0, semitones));
        }

        SemitoneFrequencies()
        {
            for (int s = 0; s < count; ++s)
                values[(size_t) s] = compute (s);
        }

        std::array<float, count> values {};
    };

    // Built while the library loads; the audio thread only reads it.
    const SemitoneFrequencies semitoneFrequencies;
}

WavetableVoices::WavetableVoices (Wavetable& oscillator1Table, Wavetable& oscillator2Table)
    : tables { { &oscillator1Table, &oscillator2Table } }
{
    for (int v = 0; v < numVoices; ++v)
    {
        for (int row = 0; row < numRows; ++row)
        {
            auto& oscillator = voices[(size_t) row][(size_t) v].oscillator;
            oscillator.setReaderIndex (2 * v + row);
            oscillator.setFrameCache (&caches[(size_t) row]);
        }
    }
}

void WavetableVoices::restart() noexcept
{
    for (auto& row : voices)
        for (auto& voice : row)
            voice.oscillator.setPhase (0.0f);
}

void WavetableVoices::setSampleRate (float hostRate) noexcept
{
    for (int v = 0; v < numVoices; ++v)
    {
        for (int row = 0; row < numRows; ++row)
        {
            auto& voice = voices[(size_t) row][(size_t) v];
            voice.oscillator.setSampleRate (2.0f * hostRate);

            if (voice.oscillator.getTable() != tables[(size_t) row])
                voice.oscillator.setTable (tables[(size_t) row]);

            if (voice.basePosition != 0)
            {
                voice.basePosition = 0;
                voice.oscillator.setFrame (voice.positionOffset);
            }
        }
    }
}

void WavetableVoices::bindWavetables (int row) noexcept
{
    row &= 1;
    for (auto& voice : voices[(size_t) row])
        if (voice.oscillator.getTable() != tables[(size_t) row])
            voice.oscillator.setTable (tables[(size_t) row]);
}

void WavetableVoices::setTablePosition (int row, int position) noexcept
{
    for (auto& voice : voices[(size_t) (row & 1)])
    {
        if (voice.basePosition != position)
        {
            voice.basePosition = position;
            // Rendered when the voice next plays: most of the 128 are silent, and
            // an automated position would otherwise cost 128 transforms per event.
            voice.oscillator.selectFrame (position + voice.positionOffset);
        }
    }
}

float WavetableVoices::frequencyOf (int32_t pitchWord, const WavetableOscillator& oscillator) noexcept
{
    const int semitone = pitchWord >> 16;
    const float base = semitone >= 0 && semitone < SemitoneFrequencies::count
                           ? semitoneFrequencies.values[(size_t) semitone]
                           : SemitoneFrequencies::compute (semitone);
    // The fraction over 655, truncated: in integers, which gives the truncated
    // double quotient for every 16-bit fraction (a quotient short of a whole number
    // is short of it by at least 1/655, far beyond the double's rounding).
    const int cents = juce::jmin (99, (pitchWord & 0xFFFF) / 655);
    return base * oscillator.getCentsFactor (cents);
}

void WavetableVoices::prepareSubBlock (int row, int voiceIndex, int32_t pitchWord, int32_t positionOffset) noexcept
{
    auto& voice = getVoice (row, voiceIndex);
    auto& o = voice.oscillator;

    // The frame first and then the frequency, so that a new frame and a new
    // harmonic count in the same sub-block cost one render, not two.
    if (positionOffset != voice.positionOffset)
    {
        voice.positionOffset = positionOffset;
        o.selectFrame (voice.basePosition + positionOffset);
    }

    o.setFrequency (frequencyOf (pitchWord, o));
}

void WavetableVoices::renderSubBlock (int row, int voiceIndex, int32_t pitchWord, int32_t positionOffset, float* out) noexcept
{
    prepareSubBlock (row, voiceIndex, pitchWord, positionOffset);
    getVoice (row, voiceIndex).oscillator.renderBlock (out, subBlockLength);
}

void WavetableVoices::readSubBlocks (int row, const int* voiceIndices, int count, float* const* outs) noexcept
{
    std::array<WavetableOscillator*, numVoices> readers;
    count = juce::jlimit (0, numVoices, count);

    for (int i = 0; i < count; ++i)
        readers[(size_t) i] = &getVoice (row, voiceIndices[i]).oscillator;

    WavetableOscillator::renderBlocks (readers.data(), outs, count, subBlockLength);
}
