#include "Effects/Chorus.h"

#include <algorithm>
#include <cmath>

Chorus::Chorus()
    : ring (new float[(size_t) ringFrames * 2]())
{
}

Chorus::~Chorus() = default;

void Chorus::clear() noexcept
{
    writeIndex = 1;
    std::fill (ring.get(), ring.get() + (size_t) ringFrames * 2, 0.0f);

    // The filters' and smoothers' memories go with the sound they held.
    for (auto* filters : { &inputHighpass, &outputHighpass })
        for (auto& f : *filters)
            f.clearState();
    lowpassState = {};
    for (auto& s : positionSmoothers)
        s.state = 0.0;
}

void Chorus::setSampleRate (float newHostRate) noexcept
{
    hostRate = newHostRate;
    rampLength = std::max (1, (int) (newHostRate * 0.1f));
    rampStep = 1.0f / (float) rampLength;
    updateFilters();

    const double smoothing = 1.0 - std::exp (-2.0 * 3.14159265358979 * 1.5 / newHostRate);
    for (auto& s : positionSmoothers)
        s.coefficient = smoothing;

    updateBaseDelay();
    setDepth (depthMs);
    setRate (rateHz);
}

void Chorus::setMode (int newMode) noexcept
{
    mode = std::clamp (newMode, 1, 4);

    inputHighpassHz  = mode <= 2 ? 180.0f : 45.0f;
    outputHighpassHz = mode == 4 ? 560.0f : 280.0f;
    lowpassHz        = mode <= 2 ? 3000.0f : 750.0f;
    crossWeight      = mode == 1 ? 0.21f : 0.5f;
    baseDelayMs = 9.5f;
    inputHighpassQ = outputHighpassQ = 0.5f;

    updateFilters();
}

void Chorus::setLevel (int percent) noexcept
{
    percent = std::clamp (percent, 0, 100);

    if (percent != 0)
        levelActive = 1;

    level = percent;
    rampRemaining = rampLength;

    const float x = (float) percent * 0.01f;
    lowTarget = x * x * lowGainScale;
    dryTarget = 1.0f - x * 0.5f;
    wetTarget = x * 0.5f;
    lowGainStep = (lowTarget - lowGain) * rampStep;
    dryGainStep = (dryTarget - dryGain) * rampStep;
    wetGainStep = (wetTarget - wetGain) * rampStep;
}

void Chorus::setRate (float hz) noexcept
{
    rateHz = hz;
    lfoFactor = 2.0f * hz / hostRate;
}

void Chorus::updateFilters() noexcept
{
    updateBaseDelay();

    for (size_t c = 0; c < 2; ++c)
    {
        inputHighpass[c].setCoefficients (inputHighpassHz, inputHighpassQ, hostRate);
        outputHighpass[c].setCoefficients (outputHighpassHz, outputHighpassQ, hostRate);
    }

    lowpassCoefficient = (float) (1.0 - std::exp (-2.0 * 3.14159265358979 * lowpassHz * 0.5 / hostRate));
}

int Chorus::process (const float* in, float* out, int hostSamples) noexcept
{
    const int r = rampRemaining;

    if (r == 0)
    {
        processInChunks (in, out, hostSamples);
    }
    else if (hostSamples < r)
    {
        processInChunks (in, out, hostSamples);
        rampRemaining -= hostSamples;
    }
    else
    {
        processInChunks (in, out, r);
        finishLevelRamp();
        processInChunks (in + 4 * r, out + 4 * r, hostSamples - r);
    }

    return levelActive;
}

void Chorus::finishLevelRamp() noexcept
{
    // Land exactly on the level's gains, so level 0 gives the dry input back.
    lowGainStep = dryGainStep = wetGainStep = 0.0f;
    lowGain = lowTarget;
    dryGain = dryTarget;
    wetGain = wetTarget;
    levelRampFinished();
    rampRemaining = 0;

    if (level == 0)
        levelActive = 0;
}

void Chorus::processInChunks (const float* in, float* out, int hostSamples) noexcept
{
    while (hostSamples > 0)
    {
        const int n = std::min (hostSamples, chunkHostSamples);
        processChunk (in, out, n);
        in += 4 * n;
        out += 4 * n;
        hostSamples -= n;
    }
}

//==============================================================================
void ChorusIntIndex::setDepth (float ms) noexcept
{
    depthMs = ms;
    depthFrames = 2.0f * ms * hostRate / 1000.0f;
    upperBound = baseDelay + (int32_t) (depthFrames * 65536.0f);
    updateIncrements();
}

void ChorusIntIndex::setRate (float hz) noexcept
{
    Chorus::setRate (hz);
    updateIncrements();
}

void ChorusIntIndex::updateIncrements() noexcept
{
    // Each pair keeps its current direction.
    const int32_t a = (int32_t) (lfoFactor * depthFrames * 65536.0f);
    const int32_t b = (int32_t) ((double) lfoFactor * 1.21 * (double) depthFrames * 65536.0);
    const int32_t signedA = tapIncrement[0] < 0 ? -a : a;
    const int32_t signedB = tapIncrement[2] < 0 ? -b : b;
    tapIncrement = { signedA, -signedA, signedB, -signedB };
}

void ChorusIntIndex::clear() noexcept
{
    // The taps start their sweep again from the base delay, rising, as when new.
    Chorus::clear();
    tapPosition.fill (baseDelay);
    tapIncrement = {};
    updateIncrements();
}

void ChorusIntIndex::updateBaseDelay() noexcept
{
    baseDelay = (int32_t) (baseDelayMs * 2.0f * hostRate / 1000.0f) << 16;
    upperBound = baseDelay + (int32_t) (depthFrames * 65536.0f);
    tapPosition.fill (baseDelay);
}

//==============================================================================
int ChorusIntReference::process (const float* in, float* out, int hostSamples) noexcept
{
    for (auto* filters : { &inputHighpass, &outputHighpass })
        for (auto& f : *filters)
            f.flushDenormals();

    for (auto& s : lowpassState)
    {
        s += 1e-16f;
        s -= 1e-16f;
    }

    return Chorus::process (in, out, hostSamples);
}

void ChorusIntReference::readTap (int tap, uint16_t firstWrite, int frames, bool smoothed) noexcept
{
    // P0 and P2 read the right input (first float of a ring frame), P1 and P3 the left.
    const int channel = tap & 1;
    const float* r = ring.get();
    uint32_t p = (uint32_t) tapPosition[(size_t) tap];
    const uint32_t increment = (uint32_t) tapIncrement[(size_t) tap];
    auto& smoother = positionSmoothers[(size_t) tap];
    float g = wetGain;

    for (int j = 0; j < frames; ++j)
    {
        uint32_t offset = p;

        if (smoothed)
        {
            const double m = smoother.coefficient * smoother.state;
            smoother.state = (double) (int32_t) p + smoother.state - m;
            offset = (uint32_t) (int32_t) (m + 0.5);
        }

        const uint32_t position = ((uint32_t) (uint16_t) (firstWrite - j) << 16) + offset;
        const uint32_t i = position >> 16;
        const float f = (float) (position & 0xffffu) * (1.0f / 65536.0f);

        const float y0 = r[((i    ) & 0xffffu) * 2 + (uint32_t) channel];
        const float y1 = r[((i + 1) & 0xffffu) * 2 + (uint32_t) channel];
        const float y2 = r[((i + 2) & 0xffffu) * 2 + (uint32_t) channel];
        const float y3 = r[((i + 3) & 0xffffu) * 2 + (uint32_t) channel];

        const float c1 = (y2 - y0) * 0.5f;
        const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c3 = (y3 - y0) * 0.5f + 1.5f * (y1 - y2);

        tapValues[(size_t) (j * 4 + tap)] = (((c3 * f + c2) * f + c1) * f + y1) * g;

        p += increment;

        if ((j & 1) != 0)
            g += wetGainStep;
    }

    tapPosition[(size_t) tap] = (int32_t) p;
}

void ChorusIntReference::processChunk (const float* in, float* out, int hostSamples) noexcept
{
    const int frames = 2 * hostSamples;
    const uint16_t firstWrite = writeIndex;
    float* r = ring.get();

    // Write pass: dry values and the highpassed input into the ring.
    for (int j = 0; j < frames; ++j)
    {
        for (int c = 0; c < 2; ++c)
        {
            const float x = in[2 * j + c];
            const float low = lowpassCoefficient * lowpassState[(size_t) c];
            dryValues[(size_t) (2 * j + c)] = (x + lowGain * low) * dryGain;
            lowpassState[(size_t) c] = x + lowpassState[(size_t) c] - low;

            // Left goes to the frame's second float, right to its first.
            r[(size_t) writeIndex * 2 + (size_t) (1 - c)] = inputHighpass[(size_t) c].highpass (x);
        }

        --writeIndex;

        if ((j & 1) != 0)
        {
            dryGain += dryGainStep;
            lowGain += lowGainStep;
        }
    }

    // Read pass.
    const float wetStart = wetGain;
    const int numTaps = mode == 1 ? 2 : 4;

    for (int t = 0; t < numTaps; ++t)
        readTap (t, firstWrite, frames, mode == 4);

    wetGain = wetStart + wetGainStep * (float) hostSamples;

    // The pairs turn once per chunk when their rising tap has passed the bound.
    for (int pair = 0; pair < numTaps; pair += 2)
    {
        const int rising = tapIncrement[(size_t) pair] > 0 ? pair : pair + 1;

        if (tapPosition[(size_t) rising] > upperBound)
            std::swap (tapIncrement[(size_t) pair], tapIncrement[(size_t) pair + 1]);
    }

    // Output pass.
    auto& hpRight = outputHighpass[0];
    auto& hpLeft = outputHighpass[1];

    for (int j = 0; j < frames; ++j)
    {
        const float* s = tapValues.data() + 4 * j;
        const float dryL = dryValues[(size_t) (2 * j)];
        const float dryR = dryValues[(size_t) (2 * j + 1)];
        float left, right;

        switch (mode)
        {
            case 1:
                left  = s[0] + dryL - crossWeight * hpLeft.highpass (s[1]);
                right = s[1] + dryR - crossWeight * hpRight.highpass (s[0]);
                break;
            case 3:
                left  = s[0] + dryL + s[1] - hpLeft.highpass (s[2]);
                right = s[2] + dryR + s[3] - hpRight.highpass (s[0]);
                break;
            default: // modes 2 and 4
                left  = s[0] + dryL + s[2] - hpLeft.highpass (s[1]);
                right = s[1] + dryR + s[3] - hpRight.highpass (s[0]);
                break;
        }

        out[2 * j] = left;
        out[2 * j + 1] = right;
    }
}
