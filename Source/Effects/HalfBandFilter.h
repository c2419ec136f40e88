#pragma once

#include <array>
#include <cstddef>

// Returns from the engine's doubled rate to the host rate: interleaved stereo frames
// in, one host-rate sample per channel for every two frames out.
class CHalfBandFilter
{
public:
    virtual ~CHalfBandFilter() = default;

    // in: 2 x outputSamples interleaved stereo frames. With overwrite false the
    // results are added to what the outputs hold.
    virtual void process (const float* in, float* outL, float* outR, int outputSamples, bool overwrite) noexcept = 0;
    virtual void enableDecimation() noexcept = 0;
    virtual void disableDecimation() noexcept = 0;
    virtual void reset() noexcept = 0;
    virtual void setGain (float g) noexcept = 0;
};

// The order-12 steep polyphase IIR half-band lowpass: two chains of six allpass
// sections. The even frame of each pair runs through one chain, the odd frame
// through the other, and their sum (about twice the input in the passband) is
// scaled by the gain, which also carries the synth's output level.
//
// Passband flat within 0.01 dB up to 0.494 of the host rate; above 0.511 of the
// host rate (the part that would fold back) at least 104 dB down.
//
// When not decimating (never used by the chain) every input frame gives one output
// sample: both chains run on it and their sum is scaled the same way, which keeps
// the rate and the passband gain and takes out the upper half band.
class CHalfBandFilterStandard : public CHalfBandFilter
{
public:
    CHalfBandFilterStandard() noexcept;

    void process (const float* in, float* outL, float* outR, int outputSamples, bool overwrite) noexcept override;
    void enableDecimation() noexcept override;
    void disableDecimation() noexcept override;
    void reset() noexcept override;
    void setGain (float g) noexcept override;

    float getGain() const noexcept { return gain; }

    // The idle path (see Effects): the largest magnitude the sections hold, and
    // outputSamples of silence passed over (the sections come to rest; the denormal
    // flushes stay on the beat processing keeps).
    float largestState() const noexcept;
    void skip (int outputSamples) noexcept;
    bool isDecimating() const noexcept { return decimating; }

    static constexpr int numSections = 6;
    static const float evenCoefficients[numSections];
    static const float oddCoefficients[numSections];

private:
    // One allpass chain for one channel, run at the rate of the frames it is fed:
    // y[n] = a (x[n] - y[n-1]) + x[n-1] per section.
    struct Chain
    {
        std::array<float, numSections> x1 {}, y1 {};

        float run (const float* coefficients, float x) noexcept
        {
            for (int s = 0; s < numSections; ++s)
            {
                const float y = coefficients[s] * (x - y1[(size_t) s]) + x1[(size_t) s];
                x1[(size_t) s] = x;
                y1[(size_t) s] = y;
                x = y;
            }
            return x;
        }

        // Added and taken away again: a denormal state becomes zero, any other keeps
        // its value. The wide form adds the same offset, lane by lane.
        static constexpr float flushOffset = 1e-16f;

        void flushDenormals() noexcept
        {
            for (int s = 0; s < numSections; ++s)
            {
                x1[(size_t) s] += flushOffset; x1[(size_t) s] -= flushOffset;
                y1[(size_t) s] += flushOffset; y1[(size_t) s] -= flushOffset;
            }
        }

        void clear() noexcept { x1.fill (0.0f); y1.fill (0.0f); }
    };

    void decimatePlain (const float* in, float* outL, float* outR, int outputSamples, bool overwrite) noexcept;
    void decimateSse2 (const float* in, float* outL, float* outR, int outputSamples, bool overwrite) noexcept;

    // [channel]: 0 left, 1 right.
    std::array<Chain, 2> evenChain, oddChain;
    // Non-decimating mode: the sections act on every second frame, so each chain
    // keeps one state per frame parity: [parity][channel].
    std::array<std::array<Chain, 2>, 2> fullEvenChain, fullOddChain;
    std::array<float, 2> fullDelayed {};
    int fullParity = 0;

    bool decimating = false;
    float gain = 0.5f;
    int framesSinceFlush = 0;
    // Nothing has run since the sections were cleared: a run of skipped blocks
    // neither clears them again nor scans them for the idle path.
    bool stateIsClear = true;
};
