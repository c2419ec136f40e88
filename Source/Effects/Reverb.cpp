#include "Effects/Reverb.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float twoPi = 6.283185307179586f;
    constexpr float lineBaseSeconds[ReverbTank::numLines] =
        { 0.007f, 0.011f, 0.013f, 0.017f, 0.019f, 0.023f, 0.029f, 0.031f };

    // In-place 8-point Walsh-Hadamard transform in natural (Sylvester) order: entry k
    // becomes the sum over j of (-1)^popcount(k & j) x entry j.
    inline void hadamard8 (float* v) noexcept
    {
        for (int h = 1; h < 8; h <<= 1)
            for (int i = 0; i < 8; i += 2 * h)
                for (int j = i; j < i + h; ++j)
                {
                    const float a = v[j], b = v[j + h];
                    v[j] = a + b;
                    v[j + h] = a - b;
                }
    }
}

//==============================================================================
void ReverbDelayLine::setSampleRate (float rate, float maxSeconds)
{
    sampleRate = rate;
    maxDelaySeconds = maxSeconds;
    maxDelaySamples = (int) (maxSeconds * rate);
    capacity = maxDelaySamples + 2;
    buffer.assign ((size_t) capacity, 0.0f);
    writeIndex = 0;
}

void ReverbDelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

float ReverbDelayLine::tick (float input, float delaySeconds) noexcept
{
    float* b = buffer.data();
    b[writeIndex] = input;

    const float d = std::clamp (delaySeconds * sampleRate, 0.0f, (float) maxDelaySamples);
    float p = (float) writeIndex - d;
    if (p < 0.0f)
        p += (float) capacity;

    int k = (int) p;
    const float f = p - (float) k;
    if (k >= capacity) // float rounding at the wrap
        k -= capacity;

    auto at = [&] (int i) noexcept
    {
        if (i < 0) i += capacity;
        else if (i >= capacity) i -= capacity;
        return b[i];
    };

    const float ym1 = at (k - 1), y0 = b[k], y1 = at (k + 1), y2 = at (k + 2);
    const float c1 = (y1 - ym1) * 0.5f;
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = (y2 - ym1) * 0.5f + 1.5f * (y0 - y1);

    if (++writeIndex >= capacity)
        writeIndex = 0;

    return ((c3 * f + c2) * f + c1) * f + y0;
}

//==============================================================================
void PredelayLine::setup (float rate)
{
    sampleRate = rate;
    maxDelaySamples = (int) rate;
    capacity = maxDelaySamples + 1;
    buffer.assign ((size_t) capacity, 0.0f);
    writeIndex = 0;
    delaySamples = std::min (delaySamples, maxDelaySamples);
}

void PredelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

void PredelayLine::setDelay (int samples) noexcept
{
    delaySamples = std::clamp (samples, 0, maxDelaySamples);
}

void PredelayLine::process (const float* in, float* out, int n) noexcept
{
    float* b = buffer.data();

    for (int i = 0; i < n; ++i)
    {
        b[writeIndex] = in[i];
        int r = writeIndex - delaySamples;
        if (r < 0)
            r += capacity;
        out[i] = b[r];

        if (++writeIndex >= capacity)
            writeIndex = 0;
    }
}

//==============================================================================
void ReverbTank::setSampleRate (float rate)
{
    for (auto& line : lines)
        line.setSampleRate (rate, 1.0f);

    lowpass.radiansPerHz = highpass.radiansPerHz = twoPi / rate;
    lowpass.lastFrequency = highpass.lastFrequency = -1.0f;
    sizeScale = std::min (1.0f, 1.0f * 0.1f / 0.031f);
    clear();
}

void ReverbTank::clear() noexcept
{
    for (auto& line : lines)
        line.clear();

    lineInputs.fill (0.0f);
    outputs.fill (0.0f);
    previousOutputs.fill (0.0f);
    lowpass.state = highpass.state = 0.0f;
}

void ReverbTank::process (float* inOut, float size, const float* feedbackGains, const float* lfoValues,
                          float damping, float stereoOffset, int n) noexcept
{
    const float c = std::clamp (damping, -1.0f, 1.0f);
    const float up = std::max (c, 0.0f);
    const float down = std::min (c + 1.0f, 1.0f);
    highpass.setFrequency (20.0f + 1980.0f * up * up);
    lowpass.setFrequency (20.0f + 19980.0f * down * down);

    const float stretch = 1.0f + 9.0f * size * sizeScale;

    for (int i = 0; i < n; ++i)
    {
        const float x = inOut[i];

        float mixed[numLines];
        std::copy (previousOutputs.begin(), previousOutputs.end(), mixed);
        hadamard8 (mixed);

        for (int k = 0; k < numLines; ++k)
        {
            const float u = mixed[k] * feedbackGains[i] + x;
            const float sign = (k & 1) == 0 ? 1.0f : -1.0f;
            const float delay = stretch * lineBaseSeconds[k] + sign * (stereoOffset + lfoValues[i]);
            lineInputs[(size_t) k] = u;
            outputs[(size_t) k] = lines[(size_t) k].tick (u, delay);
        }

        // Damping on line 0: highpass, then lowpass.
        const float y = outputs[0];
        highpass.state += (y - highpass.state) * highpass.coefficient;
        const float h = y - highpass.state;
        lowpass.state += (h - lowpass.state) * lowpass.coefficient;
        outputs[0] = lowpass.state;

        inOut[i] = 0.35f * outputs[0];
        previousOutputs = outputs;
    }
}

//==============================================================================
ReverbCore::ReverbCore()
{
    for (int k = 0; k < lfoTableSize; ++k)
        sineTable[(size_t) k] = std::sin ((float) k * twoPi / (float) lfoTableSize);

    feedbackGains.assign ((size_t) maximumBlock, 0.0f);
    lfoValues.assign ((size_t) maximumBlock, 0.0f);
}

void ReverbCore::setSampleRate (float rate)
{
    sampleRate = rate;

    for (auto& tank : tanks)
        tank.setSampleRate (rate);

    for (auto& line : predelays)
        line.setup (rate);

    inverseRate = 1.0f / rate;
}

void ReverbCore::setMaximumBlock (int samples)
{
    maximumBlock = samples;
    feedbackGains.assign ((size_t) samples, 0.0f);
    lfoValues.assign ((size_t) samples, 0.0f);
}

void ReverbCore::clear() noexcept
{
    for (auto& tank : tanks)
        tank.clear();

    for (auto& line : predelays)
        line.clear();

    // The modulation starts its cycle again, as in a new reverb.
    lfoPhase = 0.0f;
}

void ReverbCore::renderLfo (float hz, float* out, int n) noexcept
{
    const float increment = hz * inverseRate;

    for (int i = 0; i < n; ++i)
    {
        const float position = lfoPhase * (float) (lfoTableSize - 1);
        const int k = std::min ((int) position, lfoTableSize - 2);
        const float a = sineTable[(size_t) k];
        out[i] = a + (sineTable[(size_t) k + 1] - a) * (position - (float) k);

        lfoPhase += increment;
        if (lfoPhase >= 1.0f)
            lfoPhase -= 1.0f;
        else if (lfoPhase < 0.0f)
            lfoPhase += 1.0f;

        // A frequency beyond the rate must not leave the phase outside 0..1.
        if (! (lfoPhase >= 0.0f && lfoPhase < 1.0f))
            lfoPhase = 0.0f;
    }
}

void ReverbCore::process (const float* inL, const float* inR, float predelaySeconds, float size, float decay,
                          float modulationHz, float modulationDepthMs, float damping,
                          float* wetL, float* wetR, int n) noexcept
{
    if (n > maximumBlock || n <= 0)
        return;

    const int predelaySamples = std::clamp ((int) (predelaySeconds * sampleRate), 0, (int) sampleRate);
    predelays[0].setDelay (predelaySamples);
    predelays[0].process (inL, wetL, n);

    const bool stereo = inR != nullptr && wetR != nullptr;
    if (stereo)
    {
        predelays[1].setDelay (predelaySamples);
        predelays[1].process (inR, wetR, n);
    }

    const float open = 1.0f - decay;
    const float g = (1.0f - open * open * open) * 0.35f;
    std::fill (feedbackGains.begin(), feedbackGains.begin() + n, g);

    renderLfo (modulationHz, lfoValues.data(), n);
    const float depthSeconds = modulationDepthMs * 0.001f;
    for (int i = 0; i < n; ++i)
        lfoValues[(size_t) i] *= depthSeconds;

    tanks[0].process (wetL, size, feedbackGains.data(), lfoValues.data(), damping, -0.0005f, n);
    if (stereo)
        tanks[1].process (wetR, size, feedbackGains.data(), lfoValues.data(), damping, 0.0005f, n);
}

//==============================================================================
ReverbUnit::ReverbUnit (float rate)
{
    core.setSampleRate (rate);

    dryBuffer.setSize (2, 512);
    wetBuffer.setSize (2, 512);
    dryBuffer.clear();
    wetBuffer.clear();
}

void ReverbUnit::setSampleRate (float rate)
{
    core.setSampleRate (rate);
    clear();
}

void ReverbUnit::prepare (int maximumSamples)
{
    if (maximumSamples < 1)
        return;

    core.setMaximumBlock (maximumSamples);
    dryBuffer.setSize (2, maximumSamples);
    wetBuffer.setSize (2, maximumSamples);
    dryBuffer.clear();
    wetBuffer.clear();
    clear();
}

void ReverbUnit::clear() noexcept
{
    core.clear();
}

void ReverbUnit::process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    // A block the buffers were not prepared for passes through dry.
    if (n <= 0 || n > core.getMaximumBlock() || n > wetBuffer.getNumSamples())
    {
        if (n > 0 && outL != inL) std::copy (inL, inL + n, outL);
        if (n > 0 && outR != inR) std::copy (inR, inR + n, outR);
        return;
    }

    float* dryL = dryBuffer.getWritePointer (0);
    float* dryR = dryBuffer.getWritePointer (1);
    std::copy (inL, inL + n, dryL);
    std::copy (inR, inR + n, dryR);

    float* wetL = wetBuffer.getWritePointer (0);
    float* wetR = wetBuffer.getWritePointer (1);
    core.process (dryL, dryR, predelay, size, decay, modulationFrequency, modulationDepth, damping, wetL, wetR, n);

    if (mix == 0.0f)
    {
        // The tanks keep running, but the dry signal leaves untouched.
        std::copy (dryL, dryL + n, outL);
        std::copy (dryR, dryR + n, outR);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        outL[i] = wetL[i] * mix + dryL[i];
        outR[i] = wetR[i] * mix + dryR[i];
    }
}
