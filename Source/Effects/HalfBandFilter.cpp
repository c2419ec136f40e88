/*
 * Brings an interleaved stereo stream down to half its rate, or filters it at full rate, by
 * running it through two chains of one-pole allpass sections and adding the chains' outputs. When
 * decimating, the first frame of each pair feeds the even chain and the second the odd chain, by a
 * plain loop or an SSE2 one that share the same stored state. The full-rate form keeps a state of
 * its own. A clear flag, lowered by processing and raised by a reset, lets resets and idle checks
 * pass over states already at zero.
 */
#include "Effects/HalfBandFilter.h"

#include "Engine/Kernels/FloatLanes.h"
#include "Engine/Kernels/KernelLevel.h"

#include <algorithm>
#include <cmath>

// Each section changes phase but not magnitude. The two tables differ so that the chains agree in
// phase in the low half of the band and add, and oppose each other in the upper half and cancel. A
// section's pole lies at minus its coefficient, so values must stay below 1 in magnitude for it to
// be stable.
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
// A steady input passes each chain at gain 1, so their sum is twice the input; the half makes up
// for it. With g = 0.5 the stored gain is 0.25 and a steady 1 settles at 0.5.
void CHalfBandFilterStandard::setGain (float g) noexcept   { gain = g * 0.5f; }

void CHalfBandFilterStandard::reset() noexcept
{
    if (! stateIsClear)
    {
        for (auto* chains : { &evenChain, &oddChain,
                              &fullEvenChain[0], &fullEvenChain[1], &fullOddChain[0], &fullOddChain[1] })
            for (auto& c : *chains)
                c.clear();
        fullDelayed.fill (0.0f);
        stateIsClear = true;
    }

    // Outside the flag's test because skip leaves these counting over states that are already
    // clear.
    fullParity = 0;
    framesSinceFlush = 0;
}

// The bound an idle check compares with its threshold before it calls skip. It covers the states
// of both forms, whichever is in use.
float CHalfBandFilterStandard::largestState() const noexcept
{
    if (stateIsClear)
        return 0.0f;

    float largest = 0.0f;
    for (const auto* chains : { &evenChain, &oddChain,
                                &fullEvenChain[0], &fullEvenChain[1], &fullOddChain[0], &fullOddChain[1] })
        for (const auto& c : *chains)
            for (int s = 0; s < numSections; ++s)
                largest = std::max ({ largest, std::abs (c.x1[(size_t) s]), std::abs (c.y1[(size_t) s]) });
    for (auto x : fullDelayed)
        largest = std::max (largest, std::abs (x));
    return largest;
}

// Drops what is left in the states instead of letting it decay, so the caller first makes sure
// that largestState is negligible.
void CHalfBandFilterStandard::skip (int outputSamples) noexcept
{
    if (outputSamples <= 0)
        return;

    // Read before reset, which sets both to 0.
    const int counter = framesSinceFlush;
    const int parity = fullParity;
    reset();

    // Decimating counts output samples up to half the interval; the full-rate form
    // counts every frame up to the whole interval and alternates its parity.
    if (decimating)
    {
        // Lands where process would have: from 50, ten more outputs pass the wrap at 54 and give
        // 6.
        framesSinceFlush = (counter + outputSamples) % (flushInterval / 2);
    }
    else
    {
        framesSinceFlush = (counter + outputSamples) % flushInterval;
        fullParity = (parity + outputSamples) & 1;
    }
}

void CHalfBandFilterStandard::process (const float* in, float* outL, float* outR,
                                       int outputSamples, bool overwrite) noexcept
{
    // Set ahead of the branches, since the decimating ones return early.
    stateIsClear = false;

    if (decimating)
    {
       #if TVX_FLOAT_LANES_SSE2
        if (KernelLevel::current() >= KernelLevel::sse2)
        {
            decimateSse2 (in, outL, outR, outputSamples, overwrite);
            return;
        }
       #endif
        decimatePlain (in, outL, outR, outputSamples, overwrite);
        return;
    }

    float* outs[2] = { outL, outR };

    // Not decimating: every frame runs through both chains at the full rate; the
    // even chain sees the frame one step late, as the polyphase form needs.
    for (int m = 0; m < outputSamples; ++m)
    {
        const float* frame = in + 2 * m;
        // A section's memory reaches two frames back at this rate, so two sets of chains take
        // turns: frames 0, 2, 4 use one set and 1, 3, 5 the other.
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

void CHalfBandFilterStandard::decimatePlain (const float* in, float* outL, float* outR,
                                             int outputSamples, bool overwrite) noexcept
{
    float* outs[2] = { outL, outR };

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

        // 54 outputs consume 108 input frames, the full-rate interval. The >= also catches a
        // higher count left by the full-rate form.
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
}

#if TVX_FLOAT_LANES_SSE2
// The four chains a pair of frames feeds (even left, even right, odd left, odd
// right) side by side in one register: a pair of frames is exactly those four
// inputs in that order. Each lane does what Chain::run does, operation for
// operation, so the outputs equal the plain form's bit for bit.
void CHalfBandFilterStandard::decimateSse2 (const float* in, float* outL, float* outR,
                                            int outputSamples, bool overwrite) noexcept
{
    // This order must match the lanes of a loaded pair: left and right of the first frame, then of
    // the second.
    Chain* chains[4] = { &evenChain[0], &evenChain[1], &oddChain[0], &oddChain[1] };
    FloatLanes a[numSections], x1[numSections], y1[numSections];

    for (size_t s = 0; s < numSections; ++s)
    {
        a[s] = FloatLanes::of (evenCoefficients[s], evenCoefficients[s], oddCoefficients[s], oddCoefficients[s]);
        x1[s] = FloatLanes::of (chains[0]->x1[s], chains[1]->x1[s], chains[2]->x1[s], chains[3]->x1[s]);
        y1[s] = FloatLanes::of (chains[0]->y1[s], chains[1]->y1[s], chains[2]->y1[s], chains[3]->y1[s]);
    }

    const FloatLanes gains (gain);
    const FloatLanes tiny (Chain::flushOffset);

    for (int m = 0; m < outputSamples; ++m)
    {
        FloatLanes x = FloatLanes::load (in + 4 * m);

        for (size_t s = 0; s < numSections; ++s)
        {
            const FloatLanes y = a[s] * (x - y1[s]) + x1[s];
            x1[s] = x;
            y1[s] = y;
            x = y;
        }

        // Lanes 0 and 1: even + odd for left and right.
        const FloatLanes sum = gains * (x + x.upperHalfDown());
        const float left = sum.get<0>();
        const float right = sum.get<1>();

        if (overwrite)
        {
            outL[m] = left;
            outR[m] = right;
        }
        else
        {
            outL[m] += left;
            outR[m] += right;
        }

        if (++framesSinceFlush >= flushInterval / 2)
        {
            framesSinceFlush = 0;
            for (size_t s = 0; s < numSections; ++s)
            {
                // A value far smaller than the offset is lost when the sum is rounded and comes
                // back as 0. The brackets must stay, as the simplified expression would change
                // nothing.
                x1[s] = (x1[s] + tiny) - tiny;
                y1[s] = (y1[s] + tiny) - tiny;
            }
        }
    }

    // The states lived in registers during the loop; the next call, largestState and the plain
    // form read them from the chains.
    for (size_t s = 0; s < numSections; ++s)
    {
        float xs[4], ys[4];
        x1[s].store (xs);
        y1[s].store (ys);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            chains[lane]->x1[s] = xs[lane];
            chains[lane]->y1[s] = ys[lane];
        }
    }
}
#endif
