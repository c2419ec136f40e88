#include "Effects/Chorus.h"

#include "Engine/Kernels/DoubleLanes.h"
#include "Engine/Kernels/KernelLevel.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Cubic interpolation between y1 and y2 at the fraction f, over float or
    // FloatLanes: the same operations in the same order either way.
    template <typename T>
    T interpolate (T y0, T y1, T y2, T y3, T f) noexcept
    {
        const T c1 = (y2 - y0) * T (0.5f);
        const T c2 = ((y0 - T (2.5f) * y1) + T (2.0f) * y2) - T (0.5f) * y3;
        const T c3 = (y3 - y0) * T (0.5f) + T (1.5f) * (y1 - y2);
        return ((c3 * f + c2) * f + c1) * f + y1;
    }

    // One channel of the ring (0 right, 1 left) read at the 16.16 offset from the
    // frame the write pass wrote j frames after firstWrite.
    float readRing (const float* r, uint32_t channel, uint16_t firstWrite, int j, uint32_t offset) noexcept
    {
        const uint32_t position = ((uint32_t) (uint16_t) (firstWrite - j) << 16) + offset;
        const uint32_t i = position >> 16;
        const float f = (float) (position & 0xffffu) * (1.0f / 65536.0f);

        return interpolate (r[((i    ) & 0xffffu) * 2 + channel],
                            r[((i + 1) & 0xffffu) * 2 + channel],
                            r[((i + 2) & 0xffffu) * 2 + channel],
                            r[((i + 3) & 0xffffu) * 2 + channel], f);
    }
}

Chorus::Chorus()
    : ring (new float[(size_t) ringFrames * 2]())
{
}

Chorus::~Chorus() = default;

void Chorus::clear() noexcept
{
    writeIndex = 1;
    std::fill (ring.get(), ring.get() + (size_t) ringFrames * 2, 0.0f);
    zerosBehind = ringFrames;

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

    const float x = (float) percent * 0.01f;
    lowTarget = x * x * lowGainScale;
    dryTarget = 1.0f - x * 0.5f;
    wetTarget = x * 0.5f;

    // A settled chorus told the level it stands at (every parameter is sent again
    // when a host prepares) has nothing to ramp: steps of zero would leave every
    // gain as it is, and the chain would wait for the ramp before it may idle.
    if (rampRemaining == 0 && lowGain == lowTarget && dryGain == dryTarget && wetGain == wetTarget)
        return;

    rampRemaining = rampLength;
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
    acrossRampEnd (hostSamples, [this, in, out] (int from, int count)
    {
        processInChunks (in + 4 * from, out + 4 * from, count);
    });

    zerosBehind = 0;
    return levelActive;
}

float Chorus::recentPeak (int frames) const noexcept
{
    // The write pass runs downwards: the latest frame sits just above the write index.
    float peak = 0.0f;
    uint16_t w = writeIndex;

    for (int j = 0; j < std::min (frames, ringFrames); ++j)
    {
        ++w;
        peak = std::max (peak, std::max (std::abs (ring[(size_t) w * 2]), std::abs (ring[(size_t) w * 2 + 1])));
    }

    return peak;
}

void Chorus::skip (int hostSamples) noexcept
{
    acrossRampEnd (hostSamples, [this] (int, int count) { skipInChunks (count); });

    for (auto* filters : { &inputHighpass, &outputHighpass })
        for (auto& f : *filters)
            f.clearState();
    lowpassState = {};
}

void Chorus::skipInChunks (int hostSamples) noexcept
{
    // In chunks as processInChunks cuts them: the pairs of taps turn at chunk ends.
    while (hostSamples > 0)
    {
        const int n = std::min (hostSamples, chunkHostSamples);
        const int frames = 2 * n;

        for (int j = 0; j < frames; ++j, --writeIndex)
        {
            if (zerosBehind >= ringFrames)
            {
                writeIndex = (uint16_t) (writeIndex - (frames - j));
                break;
            }
            ring[(size_t) writeIndex * 2] = ring[(size_t) writeIndex * 2 + 1] = 0.0f;
            ++zerosBehind;
        }

        moveTaps (frames);

        // A level ramp's gains, stepped as a chunk steps them: the dry and low gains
        // once a host sample, the wet gain once from where the chunk found it.
        if (rampRemaining != 0)
        {
            for (int j = 0; j < n; ++j)
            {
                dryGain += dryGainStep;
                lowGain += lowGainStep;
            }
            wetGain = wetGain + wetGainStep * (float) n;
        }

        hostSamples -= n;
    }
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

void ChorusIntIndex::moveTaps (int frames) noexcept
{
    const int numTaps = mode == 1 ? 2 : 4;

    // The smoothed positions (mode 4) follow their recurrence frame by frame, in the
    // read pass's order of operations; the taps themselves move by their increments.
    if (mode == 4)
    {
        for (int t = 0; t < numTaps; ++t)
        {
            auto& smoother = positionSmoothers[(size_t) t];
            uint32_t p = (uint32_t) tapPosition[(size_t) t];
            for (int j = 0; j < frames; ++j)
            {
                const double m = smoother.coefficient * smoother.state;
                smoother.state = (double) (int32_t) p + smoother.state - m;
                p += (uint32_t) tapIncrement[(size_t) t];
            }
        }
    }

    for (int t = 0; t < numTaps; ++t)
        tapPosition[(size_t) t] = (int32_t) ((uint32_t) tapPosition[(size_t) t] + (uint32_t) frames * (uint32_t) tapIncrement[(size_t) t]);

    turnPairs (numTaps);
}

void ChorusIntIndex::turnPairs (int numTaps) noexcept
{
    // The pairs turn once per chunk when their rising tap has passed the bound.
    for (int pair = 0; pair < numTaps; pair += 2)
    {
        const int rising = tapIncrement[(size_t) pair] > 0 ? pair : pair + 1;

        if (tapPosition[(size_t) rising] > upperBound)
            std::swap (tapIncrement[(size_t) pair], tapIncrement[(size_t) pair + 1]);
    }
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

        tapValues[(size_t) (tap * chunkFrames + j)] = readRing (r, (uint32_t) channel, firstWrite, j, offset) * g;

        p += increment;

        if ((j & 1) != 0)
            g += wetGainStep;
    }

    tapPosition[(size_t) tap] = (int32_t) p;
}

// The wide forms run on FloatLanes where it is SSE2 (x86-64's base instruction set);
// elsewhere only the plain form exists.
#if TVX_FLOAT_LANES_SSE2
void ChorusIntReference::readTapsSse2 (int numTaps, uint16_t firstWrite, int frames, bool smoothed) noexcept
{
    // readTap with four frames of one tap in the four lanes, every operation in the
    // same order. A tap moves by about one ring frame per frame, so four frames'
    // taps are nearly always neighbours: then a handful of loads and shuffles fetch
    // them, and lanes whose reads are not neighbours (or wrap the ring) fetch theirs
    // one by one.
    const float* r = ring.get();
    const int whole = frames & ~3;

    // The wet gain of every frame, as readTap steps it.
    {
        float g = wetGain;
        for (int j = 0; j < frames; ++j)
        {
            frameGains[(size_t) j] = g;
            if ((j & 1) != 0)
                g += wetGainStep;
        }
    }

    // The smoothed positions follow a recurrence from frame to frame; it runs first,
    // the four taps side by side in double precision.
    if (smoothed)
    {
        IntLanes p = IntLanes::load (tapPosition.data());
        const IntLanes increment = IntLanes::load (tapIncrement.data());
        DoubleLanes state01 = DoubleLanes::of (positionSmoothers[0].state, positionSmoothers[1].state);
        DoubleLanes state23 = DoubleLanes::of (positionSmoothers[2].state, positionSmoothers[3].state);
        const DoubleLanes coefficient01 = DoubleLanes::of (positionSmoothers[0].coefficient, positionSmoothers[1].coefficient);
        const DoubleLanes coefficient23 = DoubleLanes::of (positionSmoothers[2].coefficient, positionSmoothers[3].coefficient);
        const DoubleLanes halfD (0.5);

        for (int j = 0; j < frames; ++j)
        {
            const DoubleLanes m01 = coefficient01 * state01;
            const DoubleLanes m23 = coefficient23 * state23;
            state01 = (lowerToDouble (p) + state01) - m01;
            state23 = (upperToDouble (p) + state23) - m23;

            int32_t offsets[4];
            truncated (m01 + halfD, m23 + halfD).store (offsets);
            for (size_t t = 0; t < 4; ++t)
                smoothedOffsets[t * chunkFrames + (size_t) j] = offsets[t];

            p = p + increment;
        }

        double states[4];
        state01.store (states);
        state23.store (states + 2);
        for (size_t t = 0; t < (size_t) numTaps; ++t)
            positionSmoothers[t].state = states[t];
    }

    const FloatLanes fractionScale (1.0f / 65536.0f);
    const IntLanes frameSteps = IntLanes::of (0, 1 << 16, 2 << 16, 3 << 16);
    const IntLanes neighbours = IntLanes::of (0, -1, -2, -3);
    const int allLanes = LaneMask::all().bits();

    for (int tap = 0; tap < numTaps; ++tap)
    {
        const uint32_t channel = (uint32_t) tap & 1;
        const uint32_t start = (uint32_t) tapPosition[(size_t) tap];
        const uint32_t increment = (uint32_t) tapIncrement[(size_t) tap];
        const int32_t* offsets = smoothedOffsets.data() + (size_t) tap * chunkFrames;
        float* values = tapValues.data() + (size_t) tap * chunkFrames;

        // start + q x increment in lane q.
        IntLanes p = IntLanes::of ((int) start, (int) (start + increment), (int) (start + 2u * increment), (int) (start + 3u * increment));
        const IntLanes increment4 = IntLanes::filled ((int) (4u * increment));

        for (int j = 0; j < whole; j += 4)
        {
            const IntLanes offset = smoothed ? IntLanes::load (offsets + j) : p;
            // ((firstWrite - j - q) mod 65536) << 16, for q = 0..3.
            const IntLanes frameBase = IntLanes::filled ((int) ((uint32_t) (uint16_t) (firstWrite - j) << 16)) - frameSteps;
            const IntLanes position = frameBase + offset;
            const FloatLanes f = toFloat (position & 0xffff) * fractionScale;
            const IntLanes index = position.shiftedDown (16);
            const uint32_t i0 = (uint32_t) index.first();

            FloatLanes y0, y1, y2, y3;

            if (i0 >= 3 && i0 <= 0xfffc && (index == IntLanes::filled ((int) i0) + neighbours).bits() == allLanes)
            {
                // Lane q reads ring frames i0 - q .. i0 - q + 3: frames i0 - 3 .. i0 + 3,
                // the channel's floats taken from them last first.
                const float* base = r + (size_t) i0 * 2;
                const FloatLanes m3 = FloatLanes::load (base - 6), m2 = FloatLanes::load (base - 4), m1 = FloatLanes::load (base - 2);
                const FloatLanes z0 = FloatLanes::load (base), p1 = FloatLanes::load (base + 2), p2 = FloatLanes::load (base + 4);

                if (channel == 0)
                {
                    y0 = evenLanesBackwards (m3, m1);
                    y1 = evenLanesBackwards (m2, z0);
                    y2 = evenLanesBackwards (m1, p1);
                    y3 = evenLanesBackwards (z0, p2);
                }
                else
                {
                    y0 = oddLanesBackwards (m3, m1);
                    y1 = oddLanesBackwards (m2, z0);
                    y2 = oddLanesBackwards (m1, p1);
                    y3 = oddLanesBackwards (z0, p2);
                }
            }
            else
            {
                int frame[4];
                index.store (frame);

                auto at = [r, &frame, channel] (size_t lane, uint32_t k) noexcept
                {
                    return r[(((uint32_t) frame[lane] + k) & 0xffffu) * 2 + channel];
                };

                y0 = FloatLanes::of (at (0, 0), at (1, 0), at (2, 0), at (3, 0));
                y1 = FloatLanes::of (at (0, 1), at (1, 1), at (2, 1), at (3, 1));
                y2 = FloatLanes::of (at (0, 2), at (1, 2), at (2, 2), at (3, 2));
                y3 = FloatLanes::of (at (0, 3), at (1, 3), at (2, 3), at (3, 3));
            }

            (interpolate (y0, y1, y2, y3, f) * FloatLanes::load (frameGains.data() + j)).store (values + j);

            p = p + increment4;
        }

        // The last frames of a chunk that is not a whole number of fours, one by one.
        uint32_t position = start + (uint32_t) whole * increment;

        for (int j = whole; j < frames; ++j)
        {
            const uint32_t offset = smoothed ? (uint32_t) offsets[j] : position;
            values[j] = readRing (r, channel, firstWrite, j, offset) * frameGains[(size_t) j];
            position += increment;
        }

        tapPosition[(size_t) tap] = (int32_t) (start + (uint32_t) frames * increment);
    }
}
#endif

void ChorusIntReference::processChunk (const float* in, float* out, int hostSamples) noexcept
{
    const int frames = 2 * hostSamples;
    const uint16_t firstWrite = writeIndex;

   #if TVX_FLOAT_LANES_SSE2
    const bool wide = KernelLevel::current() >= KernelLevel::sse2;
    if (wide)
        writePassSse2 (in, frames);
    else
   #endif
        writePass (in, frames);

    // Read pass.
    const float wetStart = wetGain;
    const int numTaps = mode == 1 ? 2 : 4;

   #if TVX_FLOAT_LANES_SSE2
    if (wide)
        readTapsSse2 (numTaps, firstWrite, frames, mode == 4);
    else
   #endif
        for (int t = 0; t < numTaps; ++t)
            readTap (t, firstWrite, frames, mode == 4);

    wetGain = wetStart + wetGainStep * (float) hostSamples;

    turnPairs (numTaps);

   #if TVX_FLOAT_LANES_SSE2
    if (wide)
        outputPassSse2 (out, frames);
    else
   #endif
        outputPass (out, frames);
}

void ChorusIntReference::writePass (const float* in, int frames) noexcept
{
    float* r = ring.get();

    // Dry values and the highpassed input into the ring. The state lives
    // in locals for the chunk: the ring's stores could alias the members, and the
    // compiler would otherwise reload and store them around every sample.
    std::array<TwoPoleFilter, 2> highpass = inputHighpass;
    std::array<float, 2> lowpass = lowpassState;
    const float lowpassAmount = lowpassCoefficient;
    float dry = dryGain, low = lowGain;
    const float dryStep = dryGainStep, lowStep = lowGainStep;
    uint16_t w = writeIndex;
    float* dryOut = dryValues.data();

    for (int j = 0; j < frames; ++j)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            const float x = in[2 * j + (int) c];
            const float lowpassed = lowpassAmount * lowpass[c];
            dryOut[2 * j + (int) c] = (x + low * lowpassed) * dry;
            lowpass[c] = x + lowpass[c] - lowpassed;

            // Left goes to the frame's second float, right to its first.
            r[(size_t) w * 2 + (1 - c)] = highpass[c].highpass (x);
        }

        --w;

        if ((j & 1) != 0)
        {
            dry += dryStep;
            low += lowStep;
        }
    }

    inputHighpass = highpass;
    lowpassState = lowpass;
    dryGain = dry;
    lowGain = low;
    writeIndex = w;
}

void ChorusIntReference::outputPass (float* out, int frames) noexcept
{
    // The filters in locals as in writePass, and the routing chosen once.
    TwoPoleFilter hpRight = outputHighpass[0];
    TwoPoleFilter hpLeft = outputHighpass[1];
    const float* s0 = tapValues.data();
    const float* s1 = s0 + chunkFrames;
    const float* s2 = s1 + chunkFrames;
    const float* s3 = s2 + chunkFrames;
    const float* dryIn = dryValues.data();

    switch (mode)
    {
        case 1:
        {
            const float cross = crossWeight;
            for (int j = 0; j < frames; ++j)
            {
                out[2 * j]     = s0[j] + dryIn[2 * j]     - cross * hpLeft.highpass (s1[j]);
                out[2 * j + 1] = s1[j] + dryIn[2 * j + 1] - cross * hpRight.highpass (s0[j]);
            }
            break;
        }
        case 3:
            for (int j = 0; j < frames; ++j)
            {
                out[2 * j]     = s0[j] + dryIn[2 * j]     + s1[j] - hpLeft.highpass (s2[j]);
                out[2 * j + 1] = s2[j] + dryIn[2 * j + 1] + s3[j] - hpRight.highpass (s0[j]);
            }
            break;
        default: // modes 2 and 4
            for (int j = 0; j < frames; ++j)
            {
                out[2 * j]     = s0[j] + dryIn[2 * j]     + s2[j] - hpLeft.highpass (s1[j]);
                out[2 * j + 1] = s1[j] + dryIn[2 * j + 1] + s3[j] - hpRight.highpass (s0[j]);
            }
            break;
    }

    outputHighpass[0] = hpRight;
    outputHighpass[1] = hpLeft;
}

#if TVX_FLOAT_LANES_SSE2
namespace
{
    // The two channels' two-pole filters side by side in lanes 0 and 1: lane by lane
    // what TwoPoleFilter computes, operation for operation.
    struct FilterPair
    {
        FloatLanes y1, y2, a1, a2, gain;

        FilterPair (const TwoPoleFilter& first, const TwoPoleFilter& second) noexcept
            : y1 (FloatLanes::lowerPair (first.y1, second.y1)),
              y2 (FloatLanes::lowerPair (first.y2, second.y2)),
              a1 (FloatLanes::lowerPair (first.a1, second.a1)),
              a2 (FloatLanes::lowerPair (first.a2, second.a2)),
              gain (FloatLanes::lowerPair (first.gain, second.gain)) {}

        FloatLanes highpass (FloatLanes x) noexcept
        {
            const FloatLanes oldY1 = y1, oldY2 = y2;
            const FloatLanes y = (gain * x - a2 * y2) + a1 * y1;
            y2 = y1;
            y1 = y;
            return ((y - FloatLanes (2.0f) * oldY1) + oldY2) + FloatLanes (1e-16f);
        }

        void storeInto (TwoPoleFilter& first, TwoPoleFilter& second) const noexcept
        {
            float a[4], b[4];
            y1.store (a);
            y2.store (b);
            first.y1 = a[0]; second.y1 = a[1];
            first.y2 = b[0]; second.y2 = b[1];
        }
    };
}

void ChorusIntReference::writePassSse2 (const float* in, int frames) noexcept
{
    // writePass with the left channel in lane 0 and the right in lane 1.
    float* r = ring.get();
    FilterPair highpass (inputHighpass[0], inputHighpass[1]);
    FloatLanes lowpass = FloatLanes::lowerPair (lowpassState[0], lowpassState[1]);
    const FloatLanes lowpassAmount (lowpassCoefficient);
    float dry = dryGain, low = lowGain;
    const float dryStep = dryGainStep, lowStep = lowGainStep;
    uint16_t w = writeIndex;
    float* dryOut = dryValues.data();

    for (int j = 0; j < frames; ++j)
    {
        const FloatLanes x = FloatLanes::loadLowerPair (in + 2 * j);
        const FloatLanes lowpassed = lowpassAmount * lowpass;
        ((x + FloatLanes (low) * lowpassed) * FloatLanes (dry)).storeLowerPair (dryOut + 2 * j);
        lowpass = (x + lowpass) - lowpassed;

        // The ring's frames are [right, left].
        highpass.highpass (x).swapNeighbours().storeLowerPair (r + (size_t) w * 2);

        --w;

        if ((j & 1) != 0)
        {
            dry += dryStep;
            low += lowStep;
        }
    }

    highpass.storeInto (inputHighpass[0], inputHighpass[1]);
    lowpassState = { lowpass.get<0>(), lowpass.get<1>() };
    dryGain = dry;
    lowGain = low;
    writeIndex = w;
}

void ChorusIntReference::outputPassSse2 (float* out, int frames) noexcept
{
    // outputPass with the left output in lane 0 and the right in lane 1.
    FilterPair highpass (outputHighpass[1], outputHighpass[0]);
    const float* s0 = tapValues.data();
    const float* s1 = s0 + chunkFrames;
    const float* s2 = s1 + chunkFrames;
    const float* s3 = s2 + chunkFrames;
    const float* dryIn = dryValues.data();

    switch (mode)
    {
        case 1:
        {
            const FloatLanes cross (crossWeight);
            for (int j = 0; j < frames; ++j)
            {
                const FloatLanes own = FloatLanes::lowerPair (s0[j], s1[j]);
                const FloatLanes h = highpass.highpass (own.swapNeighbours());
                ((own + FloatLanes::loadLowerPair (dryIn + 2 * j)) - cross * h).storeLowerPair (out + 2 * j);
            }
            break;
        }
        case 3:
            for (int j = 0; j < frames; ++j)
            {
                const FloatLanes own = FloatLanes::lowerPair (s0[j], s2[j]);
                const FloatLanes h = highpass.highpass (own.swapNeighbours());
                (((own + FloatLanes::loadLowerPair (dryIn + 2 * j)) + FloatLanes::lowerPair (s1[j], s3[j])) - h).storeLowerPair (out + 2 * j);
            }
            break;
        default: // modes 2 and 4
            for (int j = 0; j < frames; ++j)
            {
                const FloatLanes own = FloatLanes::lowerPair (s0[j], s1[j]);
                const FloatLanes h = highpass.highpass (own.swapNeighbours());
                (((own + FloatLanes::loadLowerPair (dryIn + 2 * j)) + FloatLanes::lowerPair (s2[j], s3[j])) - h).storeLowerPair (out + 2 * j);
            }
            break;
    }

    highpass.storeInto (outputHighpass[1], outputHighpass[0]);
}
#endif
