#include "Effects/HalfBandFilter.h"

const float CHalfBandFilterStandard::evenCoefficients[numSections] =
    { 0.136547625f, 0.423138618f, 0.677540064f, 0.839889646f, 0.931541979f, 0.987816393f };

const float CHalfBandFilterStandard::oddCoefficients[numSections] =
    { 0.0366815031f, 0.274631768f, 0.561098993f, 0.769741833f, 0.89226079f, 0.962094545f };

namespace
{
    // Denormal flushing once in a while is enough: the states decay slowly.
    constexpr int flushInterval = 108;
}

CHalfBandFilterStandard::CHalfBandFilterStandard() noexcept = default;

void CHalfBandFilterStandard::enableDecimation() noexcept  { decimating = true; }
void CHalfBandFilterStandard::disableDecimation() noexcept { decimating = false; }
void CHalfBandFilterStandard::setGain (float g) noexcept   { gain = g * 0.5f; }

void CHalfBandFilterStandard::reset() noexcept
{
    for (auto* chains : { &evenChain, &oddChain,
                          &fullEvenChain[0], &fullEvenChain[1], &fullOddChain[0], &fullOddChain[1] })
        for (auto& c : *chains)
            c.clear();
    fullDelayed.fill (0.0f);
    fullParity = 0;
    framesSinceFlush = 0;
}

void CHalfBandFilterStandard::process (const float* in, float* outL, float* outR,
                                       int outputSamples, bool overwrite) noexcept
{
    float* outs[2] = { outL, outR };

    if (decimating)
    {
        for (int m = 0; m < outputSamples; ++m)
        {
            const float* frames = in + 4 * m;

            for (int c = 0; c < 2; ++c)
            {
                const float even = evenChain[(size_t) c].run (evenCoefficients, frames[c]);
                const float odd  = oddChain[(size_t) c].run (oddCoefficients, frames[2 + c]);
                const float y = gain * (even + odd);

                if (overwrite)
                    outs[c][m] = y;
                else
                    outs[c][m] += y;
            }

            if (++framesSinceFlush >= flushInterval / 2)
            {
                framesSinceFlush = 0;
                for (int c = 0; c < 2; ++c)
                {
                    evenChain[(size_t) c].flushDenormals();
                    oddChain[(size_t) c].flushDenormals();
                }
            }
        }
        return;
    }

    // Not decimating: every frame runs through both chains at the full rate; the
    // even chain sees the frame one step late, as the polyphase form needs.
    for (int m = 0; m < outputSamples; ++m)
    {
        const float* frame = in + 2 * m;
        auto& oddChains = fullOddChain[(size_t) fullParity];
        auto& evenChains = fullEvenChain[(size_t) fullParity];
        fullParity ^= 1;

        for (int c = 0; c < 2; ++c)
        {
            const float x = frame[c];
            const float odd = oddChains[(size_t) c].run (oddCoefficients, x);
            const float even = evenChains[(size_t) c].run (evenCoefficients, fullDelayed[(size_t) c]);
            fullDelayed[(size_t) c] = x;
            const float y = gain * (even + odd);

            if (overwrite)
                outs[c][m] = y;
            else
                outs[c][m] += y;
        }

        if (++framesSinceFlush >= flushInterval)
        {
            framesSinceFlush = 0;
            for (int p = 0; p < 2; ++p)
                for (int c = 0; c < 2; ++c)
                {
                    fullEvenChain[(size_t) p][(size_t) c].flushDenormals();
                    fullOddChain[(size_t) p][(size_t) c].flushDenormals();
                }
        }
    }
}
