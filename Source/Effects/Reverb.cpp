#include "Effects/Reverb.h"

#include "Engine/Kernels/FloatLanes.h"
#include "Engine/Kernels/KernelLevel.h"
#include "Engine/Kernels/KernelTarget.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

    using LineView = ReverbDelayLine::View;

    // Where a read lands. The position behind the write head is worked out on the
    // address ring, a one-second ring whose index moves with the line's own: the float
    // subtraction w - d rounds by the size of w, so the interpolation's fraction, and
    // every sample read, stay what one-second lines gave, while the line stores only
    // what the parameters can reach. The frame found is then taken from the store by
    // its distance behind the write head.
    //
    // The cubic read d samples behind the write position (d clamped to the line's
    // range). tick and the tank's block form both read through it, so the two compute
    // the same numbers.
    inline float readBehind (const LineView& line, int w, int a, float d) noexcept
    {
        float p = (float) a - d;
        if (p < 0.0f)
            p += (float) line.addressCapacity;

        int k = (int) p;
        const float f = p - (float) k;
        if (k >= line.addressCapacity) // float rounding at the wrap
            k -= line.addressCapacity;

        int back = a - k;
        if (back < 0)
            back += line.addressCapacity;
        int s = w - back;
        if (s < 0)
            s += line.capacity;

        const float* b = line.b;
        const int capacity = line.capacity;
        auto at = [&] (int i) noexcept
        {
            if (i < 0) i += capacity;
            else if (i >= capacity) i -= capacity;
            return b[i];
        };

        const float ym1 = at (s - 1), y0 = b[s], y1 = at (s + 1), y2 = at (s + 2);
        const float c1 = (y1 - ym1) * 0.5f;
        const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const float c3 = (y2 - ym1) * 0.5f + 1.5f * (y0 - y1);

        return ((c3 * f + c2) * f + c1) * f + y0;
    }

    // Samples from..n-1 of a stretch of n read ahead, before any of the stretch is
    // written: sample i is what tick would read i samples on, at the delay (in
    // seconds) base + sign * (offset + lfo[i]). That holds while every delay is at
    // least n + 4 samples (a tick then reads nothing written in the stretch, the
    // taps reach two samples past the delay); false when one is shorter or not a
    // number, and the stretch must run sample by sample.
    bool readAheadPlain (const LineView& line, float base, float sign, float offset, const float* lfo,
                         float* out, int from, int n) noexcept
    {
        const float shortest = (float) (n + 4);
        int w = line.writeIndex + from;
        if (w >= line.capacity)
            w -= line.capacity;
        int a = line.addressIndex + from;
        if (a >= line.addressCapacity)
            a -= line.addressCapacity;

        for (int i = from; i < n; ++i)
        {
            const float delaySeconds = base + sign * (offset + lfo[i]);
            const float d = std::clamp (delaySeconds * line.rate, 0.0f, line.maxDelay);
            if (! (d >= shortest))
                return false;

            out[i] = readBehind (line, w, a, d);
            if (++w >= line.capacity)
                w = 0;
            if (++a >= line.addressCapacity)
                a = 0;
        }
        return true;
    }
}

#define TVX_KERNEL_BODY "Effects/ReverbKernels.inl"
#include "Engine/Kernels/KernelForms.inl"

namespace
{
    bool readAhead (const LineView& line, float base, float sign, float offset, const float* lfo, float* out, int n) noexcept
    {
        // The AVX-512 level keeps the eight-lane form, the one measured there: the
        // reads are plain loads nearly always, and a stretch's tail stays shorter.
        using Wide = int (*) (const LineView&, float, float, float, const float*, float*, int) noexcept;
        const Wide wide = KernelLevel::choose<Wide> (nullptr, sse2Form::readAhead, avx2Form::readAhead, avx2Form::readAhead);
        const int done = wide != nullptr ? wide (line, base, sign, offset, lfo, out, n) : 0;
        return done >= 0 && readAheadPlain (line, base, sign, offset, lfo, out, done, n);
    }
}

//==============================================================================
void ReverbDelayLine::setSampleRate (float rate, float maxSeconds)
{
    sampleRate = rate;
    // One sample over the product, so that a delay computed in float at the very
    // maximum is never clamped.
    maxDelaySamples = (int) std::ceil (maxSeconds * rate) + 1;
    capacity = maxDelaySamples + 2;
    addressCapacity = (int) rate + 2;
    if ((std::size_t) capacity != buffer.size())
    {
        buffer.allocate ((size_t) capacity);
        contents.cleared (capacity);
    }
    clear();
}

void ReverbDelayLine::clear() noexcept
{
    float* const line[1] = { buffer.data() };
    IdleLines::clear (line, capacity, writeIndex, contents);
    addressIndex = 0;
}

ReverbDelayLine::View ReverbDelayLine::view() const noexcept
{
    return { buffer.data(), capacity, writeIndex, addressCapacity, addressIndex, sampleRate, (float) maxDelaySamples };
}

void ReverbDelayLine::advanceAddress (int n) noexcept
{
    addressIndex = (int) (((long long) addressIndex + n) % addressCapacity);
}

float ReverbDelayLine::tick (float input, float delaySeconds) noexcept
{
    buffer.data()[writeIndex] = input;

    const float d = std::clamp (delaySeconds * sampleRate, 0.0f, (float) maxDelaySamples);
    const float y = readBehind (view(), writeIndex, addressIndex, d);

    if (++writeIndex >= capacity)
        writeIndex = 0;
    if (++addressIndex >= addressCapacity)
        addressIndex = 0;

    return y;
}

void ReverbDelayLine::write (const float* input, int n) noexcept
{
    if (n <= 0 || capacity <= 0)
        return;

    const int first = std::min (n, capacity - writeIndex);
    std::copy (input, input + first, buffer.data() + writeIndex);
    std::copy (input + first, input + n, buffer.data());
    writeIndex = (writeIndex + n) % capacity;
    advanceAddress (n);
}

float ReverbDelayLine::recentPeak (int n) const noexcept
{
    return IdleLines::peakBefore (buffer.data(), capacity, writeIndex, n);
}

void ReverbDelayLine::skip (int n) noexcept
{
    float* const line[1] = { buffer.data() };
    IdleLines::skip (line, capacity, writeIndex, contents, n);
    if (n > 0)
        advanceAddress (n);
}

//==============================================================================
void PredelayLine::setup (float rate)
{
    sampleRate = rate;
    maxDelaySamples = (int) rate;
    capacity = maxDelaySamples + 1;
    if ((std::size_t) capacity != buffer.size())
    {
        buffer.allocate ((size_t) capacity);
        contents.cleared (capacity);
    }
    clear();
    delaySamples = std::min (delaySamples, maxDelaySamples);
}

void PredelayLine::clear() noexcept
{
    float* const line[1] = { buffer.data() };
    IdleLines::clear (line, capacity, writeIndex, contents);
}

float PredelayLine::recentPeak (int n) const noexcept
{
    return IdleLines::peakBefore (buffer.data(), capacity, writeIndex, n);
}

void PredelayLine::skip (int n) noexcept
{
    float* const line[1] = { buffer.data() };
    IdleLines::skip (line, capacity, writeIndex, contents, n);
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
float ReverbTank::longestDelaySeconds (int line) noexcept
{
    // Summed as the tank sums a delay, at the largest size, offset and swing.
    const float stretch = 1.0f + 9.0f * maximumSize * sizeScale;
    return stretch * lineBaseSeconds[line] + (stereoOffsetSeconds + maximumModulationDepthMs * 0.001f);
}

void ReverbTank::setSampleRate (float rate)
{
    // Each line holds what the parameters can ask of it, no more: at 48 kHz the
    // eight lines of a tank take 0.55 MB where eight one-second lines took 1.5 MB,
    // and every delay plays as it did in those, since none of them reaches beyond.
    for (int k = 0; k < numLines; ++k)
        lines[(size_t) k].setSampleRate (rate, longestDelaySeconds (k));

    lowpass.radiansPerHz = highpass.radiansPerHz = twoPi / rate;
    lowpass.lastFrequency = highpass.lastFrequency = -1.0f;
    clear();
}

int ReverbTank::longestLine() const noexcept
{
    int longest = 0;
    for (const auto& line : lines)
        longest = std::max (longest, line.getCapacity());
    return longest;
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

float ReverbTank::recentPeak (int n) const noexcept
{
    float peak = 0.0f;
    for (const auto& line : lines)
        peak = std::max (peak, line.recentPeak (n));
    return peak;
}

void ReverbTank::skip (int n) noexcept
{
    for (auto& line : lines)
        line.skip (n);

    lineInputs.fill (0.0f);
    outputs.fill (0.0f);
    previousOutputs.fill (0.0f);
    lowpass.state = highpass.state = 0.0f;
}

void ReverbTank::markWritten (int n) noexcept
{
    for (auto& line : lines)
        line.markWritten (n);
}

std::size_t ReverbTank::bytes() const noexcept
{
    std::size_t total = 0;
    for (const auto& line : lines)
        total += line.bytes();
    return total;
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

    if (KernelLevel::current() == KernelLevel::portable)
    {
        processSamples (inOut, stretch, feedbackGains, lfoValues, stereoOffset, 0, n);
        return;
    }

    // The lines' shortest delays are hundreds of samples, so a stretch of samples
    // reads nothing that the stretch itself writes: each line is read ahead for the
    // whole stretch, the matrix runs on the values read, and the lines take their
    // inputs after. Delays modulated shorter than a stretch run sample by sample.
    for (int from = 0; from < n;)
    {
        const int m = std::min (n - from, maxStretch);
        if (! processStretch (inOut + from, stretch, feedbackGains + from, lfoValues + from, stereoOffset, m))
            processSamples (inOut, stretch, feedbackGains, lfoValues, stereoOffset, from, from + m);
        from += m;
    }
}

void ReverbTank::processSamples (float* inOut, float stretch, const float* feedbackGains, const float* lfoValues,
                                 float stereoOffset, int from, int to) noexcept
{
    for (int i = from; i < to; ++i)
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

        damp();
        inOut[i] = 0.35f * outputs[0];
        previousOutputs = outputs;
    }
}

bool ReverbTank::processStretch (float* inOut, float stretch, const float* feedbackGains, const float* lfoValues,
                                 float stereoOffset, int n) noexcept
{
    // Row k holds, from index 1, line k's outputs for the stretch; index 0 holds its
    // output before the stretch, so that row[i] is what sample i mixes. Row 0 holds
    // the damped outputs of line 0 instead of its reads.
    alignas (32) float previous[numLines][maxStretch + 1];
    alignas (32) float inputs[numLines][maxStretch];

    for (int k = 0; k < numLines; ++k)
    {
        const auto& line = lines[(size_t) k];
        const LineView view = line.view();
        const float sign = (k & 1) == 0 ? 1.0f : -1.0f;
        if (! readAhead (view, stretch * lineBaseSeconds[k], sign, stereoOffset, lfoValues, previous[k] + 1, n))
            return false;
        previous[k][0] = previousOutputs[(size_t) k];
    }

    // The damping on line 0 (highpass, then lowpass) is the only recurrence from
    // sample to sample; it runs first, as processSamples computes it.
    {
        float highState = highpass.state, lowState = lowpass.state;
        const float highCoefficient = highpass.coefficient, lowCoefficient = lowpass.coefficient;

        for (int i = 1; i <= n; ++i)
        {
            const float y = previous[0][i];
            highState += (y - highState) * highCoefficient;
            const float h = y - highState;
            lowState += (h - lowState) * lowCoefficient;
            previous[0][i] = lowState;
        }

        highpass.state = highState;
        lowpass.state = lowState;
    }

    // The matrix then has no recurrence left: every sample mixes the outputs before
    // it, which are all known, so four samples go side by side, each lane doing
    // processSamples' operations in its order.
    // Lanes: float for one sample, FloatLanes for four.
    auto mix = [&] (auto lanes, int i) noexcept
    {
        using Lanes = decltype (lanes);
        auto at = [i] (const float* row) noexcept { return lanesAt<Lanes> (row + i); };

        const Lanes x = at (inOut);
        const Lanes g = at (feedbackGains);
        const Lanes p0 = at (previous[0]), p1 = at (previous[1]), p2 = at (previous[2]), p3 = at (previous[3]);
        const Lanes p4 = at (previous[4]), p5 = at (previous[5]), p6 = at (previous[6]), p7 = at (previous[7]);

        // hadamard8: strides 1, 2, 4.
        const Lanes a0 = p0 + p1, a1 = p0 - p1, a2 = p2 + p3, a3 = p2 - p3;
        const Lanes a4 = p4 + p5, a5 = p4 - p5, a6 = p6 + p7, a7 = p6 - p7;
        const Lanes b0 = a0 + a2, b2 = a0 - a2, b1 = a1 + a3, b3 = a1 - a3;
        const Lanes b4 = a4 + a6, b6 = a4 - a6, b5 = a5 + a7, b7 = a5 - a7;

        storeAt (inputs[0] + i, (b0 + b4) * g + x);
        storeAt (inputs[1] + i, (b1 + b5) * g + x);
        storeAt (inputs[2] + i, (b2 + b6) * g + x);
        storeAt (inputs[3] + i, (b3 + b7) * g + x);
        storeAt (inputs[4] + i, (b0 - b4) * g + x);
        storeAt (inputs[5] + i, (b1 - b5) * g + x);
        storeAt (inputs[6] + i, (b2 - b6) * g + x);
        storeAt (inputs[7] + i, (b3 - b7) * g + x);

        storeAt (inOut + i, Lanes (0.35f) * at (previous[0] + 1));
    };

    int i = 0;
    for (; i + 4 <= n; i += 4)
        mix (FloatLanes(), i);
    for (; i < n; ++i)
        mix (0.0f, i);

    for (int k = 0; k < numLines; ++k)
    {
        outputs[(size_t) k] = previous[k][n];
        lineInputs[(size_t) k] = inputs[k][n - 1];
        lines[(size_t) k].write (inputs[k], n);
    }

    previousOutputs = outputs;
    return true;
}

void ReverbTank::damp() noexcept
{
    // Damping on line 0: highpass, then lowpass.
    const float y = outputs[0];
    highpass.state += (y - highpass.state) * highpass.coefficient;
    const float h = y - highpass.state;
    lowpass.state += (h - lowpass.state) * lowpass.coefficient;
    outputs[0] = lowpass.state;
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
        stepLfoPhase (increment);
    }
}

float ReverbCore::recentPeak (int n) const noexcept
{
    float peak = 0.0f;
    for (const auto& tank : tanks)
        peak = std::max (peak, tank.recentPeak (n));
    for (const auto& line : predelays)
        peak = std::max (peak, line.recentPeak (n));
    return peak;
}

void ReverbCore::skip (float modulationHz, int n) noexcept
{
    // What process would do with n samples, less the computing.
    if (n > maximumBlock || n <= 0)
        return;

    for (auto& line : predelays)
        line.skip (n);
    for (auto& tank : tanks)
        tank.skip (n);

    advanceLfoPhase (modulationHz * inverseRate, n);
}

void ReverbCore::advanceLfoPhase (float increment, int n) noexcept
{
    // While the phase stays inside one binade [2^(e-1), 2^e) below 1, every sum
    // phase + increment rounds to the binade's spacing, and unless the increment
    // falls exactly halfway between two spacings it rounds to the same whole
    // number of them at every step: a run of steps that ends two spacings short
    // of the binade's top is one exact addition. The step that leaves the binade,
    // wraps or starts from 0 is taken as itself. Everything here is exact in double.
    while (n > 0)
    {
        if (increment > 0.0f && increment < 0.5f && lfoPhase >= std::numeric_limits<float>::min() && lfoPhase < 1.0f)
        {
            int exponent = 0;
            std::frexp (lfoPhase, &exponent);
            const double spacing = std::ldexp (1.0, exponent - 24);
            const double top = std::ldexp (1.0, exponent);
            const double q = (double) increment / spacing;
            const double whole = std::floor (q);

            if (q - whole != 0.5)
            {
                const double step = q - whole < 0.5 ? whole : whole + 1.0;

                // A step that rounds to nothing leaves the phase where it is for good.
                if (step == 0.0)
                    return;

                const double room = (top - (double) lfoPhase) / spacing - 2.0;
                const double steps = std::min ((double) n, std::floor (room / step));

                if (steps > 0.0)
                {
                    lfoPhase = (float) ((double) lfoPhase + steps * step * spacing);
                    n -= (int) steps;
                    continue;
                }
            }
        }

        stepLfoPhase (increment);
        --n;
    }
}

std::size_t ReverbCore::bytes() const noexcept
{
    return tanks[0].bytes() + tanks[1].bytes() + predelays[0].bytes() + predelays[1].bytes()
         + (feedbackGains.size() + lfoValues.size()) * sizeof (float) + sizeof (*this);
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

    tanks[0].process (wetL, size, feedbackGains.data(), lfoValues.data(), damping, -ReverbTank::stereoOffsetSeconds, n);
    if (stereo)
        tanks[1].process (wetR, size, feedbackGains.data(), lfoValues.data(), damping, ReverbTank::stereoOffsetSeconds, n);

    for (auto& tank : tanks)
        tank.markWritten (n);
    for (auto& line : predelays)
        line.markWritten (n);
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
    fadeLength = std::max (1, (int) (rate * fadeSeconds));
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
    fadeRemaining = 0;
}

void ReverbUnit::fadeOutThenClear() noexcept
{
    if (fadeRemaining == 0)
        fadeRemaining = fadeLength;
}

void ReverbUnit::finishFadeOut() noexcept
{
    if (isFadingOut())
        clear();
}

void ReverbUnit::skip (int n) noexcept
{
    // process passes a block it was not prepared for through dry, touching nothing.
    if (n <= 0 || n > core.getMaximumBlock() || n > wetBuffer.getNumSamples())
        return;

    // What a fade would have faded is silence already.
    finishFadeOut();
    core.skip (modulationFrequency, n);
}

std::size_t ReverbUnit::bytes() const noexcept
{
    return core.bytes() + (std::size_t) (dryBuffer.getNumChannels() * dryBuffer.getNumSamples()
                                         + wetBuffer.getNumChannels() * wetBuffer.getNumSamples()) * sizeof (float);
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
    }
    else if (! isFadingOut())
    {
        for (int i = 0; i < n; ++i)
        {
            outL[i] = wetL[i] * mix + dryL[i];
            outR[i] = wetR[i] * mix + dryR[i];
        }
    }
    else
    {
        // The wet signal ramps down to nothing; once it is there, the rest of the
        // block is dry and the lines are cleared after it.
        const float step = mix / (float) fadeLength;
        for (int i = 0; i < n; ++i)
        {
            const float gain = step * (float) std::max (0, fadeRemaining - i);
            outL[i] = wetL[i] * gain + dryL[i];
            outR[i] = wetR[i] * gain + dryR[i];
        }
    }

    if (isFadingOut())
    {
        fadeRemaining = std::max (0, fadeRemaining - n);
        if (fadeRemaining == 0)
            clear();
    }
}
