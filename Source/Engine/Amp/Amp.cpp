#include "Amp.h"

#include "Engine/Kernels/FloatLanes.h"
#include "Engine/Kernels/KernelLevel.h"
#include "Engine/Kernels/KernelTarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const std::array<float, AmpParameters::numLevels> AmpParameters::levelDb { {
    -81.855789f, -69.138771f, -62.595917f, -56.013348f, -49.440353f, -42.918919f, -36.519676f, -30.328812f,
    -24.478476f, -19.126350f, -14.425364f, -10.421768f, -7.081407f, -4.302774f, -1.972423f, 0.0f } };

namespace
{
    // Per-sample factor for a move of db decibels over the given number of samples.
    // Very short segments are kept above 1/50 sample so the factor stays finite.
    float segmentFactor (double db, double samples) noexcept
    {
        if (! std::isfinite (samples) || samples < 0.02)
            samples = 0.02;
        return (float) std::pow (10.0, db / samples / 20.0);
    }

    float finiteOr (double x, float fallback) noexcept
    {
        return std::isfinite (x) ? (float) x : fallback;
    }
}

//==============================================================================
AmpParameters::AmpParameters() noexcept
{
    for (int k = 0; k < numLevels; ++k)
        levels[(size_t) k] = std::pow (10.0f, levelDb[(size_t) k] / 20.0f);
    sustain = levels[0];
}

void AmpParameters::setSampleRate (float hostRate) noexcept
{
    if (! (hostRate > 0.0f))
        return;

    internalRate = 2.0f * hostRate;
    riseFactor = std::pow (10.0f, 240.0f / hostRate / 20.0f);
    fallFactor = 1.0f / riseFactor;
    rampLength = std::max (1, (int) (hostRate * 0.01f));
}

void AmpParameters::setSustain (float normalised) noexcept
{
    sustain = std::isfinite (normalised) ? std::max (normalised, levels[0]) : levels[0];
}

void AmpParameters::computeAttackFactors (int velocity, float* out) const noexcept
{
    const float b = finiteOr (std::exp ((double) (64 - velocity) * attackVelocityCoefficient), 1.0f);
    const double c = (double) b * attackTime * internalRate * 0.008264462;

    // Segment 1 lasts 2c samples, segment j + 1 lasts (j + 1) c: the attack slows
    // as it rises, 121 c samples in all.
    out[0] = segmentFactor (12.717018, 2.0 * c);
    for (int j = 1; j < numSegments; ++j)
        out[j] = segmentFactor ((double) levelDb[(size_t) j + 1] - levelDb[(size_t) j], (j + 1) * c);
}

void AmpParameters::computeFallFactors (float time, float factor, float* out) const noexcept
{
    double a = (double) time * factor * internalRate;
    if (! std::isfinite (a) || a < 1.0e-3)
        a = 1.0e-3;

    // Constant slope through the lower seven segments; each upper pair of segments
    // is crossed in a / 8 samples.
    const float lower = segmentFactor (-103.053955, a);
    for (int k = 0; k < 7; ++k)
        out[k] = lower;

    for (int pair = 0; pair < 4; ++pair)
    {
        const int from = 7 + 2 * pair; // dB index at the bottom of the pair
        const float f = segmentFactor (((double) levelDb[(size_t) from] - levelDb[(size_t) from + 2]) * 8.0, a);
        out[7 + 2 * pair] = f;
        out[8 + 2 * pair] = f;
    }
}

void AmpParameters::computeReleaseFactors (float* out, int velocity) const noexcept
{
    const float m = hold2 != 0 ? holdMultiplier : 1.0f;
    const float f = finiteOr (std::exp ((double) (64 - velocity) * releaseVelocityCoefficient), 1.0f);
    computeFallFactors (releaseTime * m, f, out);
}

//==============================================================================
void Amp::noteOn (int velocity, float pan) noexcept
{
    attackVelocity = releaseVelocity = velocity;
    parameters->computeAttackFactors (attackVelocity, attackFactors.data());
    retrigger = 1;
    gate = 1;
    target = parameters->sustain;
    sustainChangePending = 0;
    setPan (pan);
}

void Amp::noteOff (int velocity) noexcept
{
    gate = 0;
    if (velocity != 0)
        releaseVelocity = velocity;
}

void Amp::setPan (float x) noexcept
{
    if (! std::isfinite (x))
        x = 0.0f;

    targetLeft = (1.0f - x) * 0.5f;
    targetRight = (1.0f + x) * 0.5f;

    if (state == idle)
    {
        gainLeft = targetLeft;
        gainRight = targetRight;
        rampRemaining = 0;
    }
    else
    {
        const int length = std::max (1, parameters->rampLength);
        stepLeft = (targetLeft - gainLeft) / (float) length;
        stepRight = (targetRight - gainRight) / (float) length;
        rampRemaining = length;
    }
}

void Amp::reset() noexcept
{
    level = 0.0f;
    state = idle;
    segment = 0;
    retrigger = 0;
    gate = 0;
}

void Amp::refreshAttack() noexcept
{
    if (state == attackState)
        parameters->computeAttackFactors (attackVelocity, attackFactors.data());
}

void Amp::refreshDecay() noexcept
{
    if (state != idle)
        parameters->computeDecayFactors (decayFactors.data());
}

void Amp::refreshRelease() noexcept
{
    if (state != idle)
        parameters->computeReleaseFactors (releaseFactors.data(), releaseVelocity);
}

void Amp::refreshSustain() noexcept
{
    target = parameters->sustain;
    sustainChangePending = 1;
}

void Amp::startAttack() noexcept
{
    state = attackState;
    parameters->computeAttackFactors (attackVelocity, attackFactors.data());
}

void Amp::stepPan() noexcept
{
    if (rampRemaining > 0)
    {
        if (--rampRemaining == 0)
        {
            gainLeft = targetLeft;
            gainRight = targetRight;
        }
        else
        {
            gainLeft += stepLeft;
            gainRight += stepRight;
        }
    }
}

void Amp::emit (int n, const float* signal) noexcept
{
    const float o = level * signal[n];
    if (accumulate != 0)
    {
        out[2 * n] += o * gainLeft;
        out[2 * n + 1] += o * gainRight;
    }
    else
    {
        out[2 * n] = o * gainLeft;
        out[2 * n + 1] = o * gainRight;
    }
    stepPan();
}

namespace
{
    bool sameBits (float a, float b) noexcept
    {
        uint32_t x, y;
        std::memcpy (&x, &a, sizeof x);
        std::memcpy (&y, &b, sizeof y);
        return x == y;
    }
}

bool Amp::nextFall (float& from, float& factor, float& lower) const noexcept
{
    // What render does first, when that is a fall: the same tests in the same order.
    if (parameters == nullptr || ! std::isfinite (level) || rampRemaining > 0 || retrigger != 0)
        return false;

    const float* factors = nullptr;
    float floorTarget = 0.0f;
    const auto& levels = parameters->levels;

    if (state == releaseState)
    {
        factors = useDecayCurve != 0 ? decayFactors.data() : releaseFactors.data();
        floorTarget = levels[0];
    }
    else if (state == decayState && ! (target >= level) && gate != 0)
    {
        factors = decayFactors.data();
        floorTarget = target;
    }
    else
    {
        return false;
    }

    const int k = std::max (segment, 1);
    const bool reachesTarget = levels[(size_t) k - 1] <= floorTarget && floorTarget < levels[(size_t) k];
    lower = reachesTarget ? floorTarget : levels[(size_t) k - 1];
    factor = factors[k - 1];
    from = level;
    return level > lower;
}

void Amp::setFallAhead (const float* levels, int start, int count, float from, float factor, float lower) noexcept
{
    aheadLevels = levels;
    aheadStart = start;
    aheadCount = count;
    aheadFrom = from;
    aheadFactor = factor;
    aheadLower = lower;
}

//==============================================================================
// Falls worked out ahead for several voices at once: each lane holds one voice's
// level and, frame after frame while that level is above its lower bound, multiplies
// it by its factor, exactly as emitFalling's loop does for one voice. A lane whose
// level has come down to its bound stops for good; the others go on.
namespace
{
    struct FallLanes
    {
        static constexpr int maxLanes = 16;
        float from[maxLanes], factor[maxLanes], lower[maxLanes];
        float* out[maxLanes];  // each voice's levels, frame 0 first
        int count[maxLanes];   // how many levels each voice's fall reached
        int lanes = 0;
        float* byFrame = nullptr; // room for the frames' levels, maxLanes per frame
    };

    void fallsPortable (FallLanes& g, int frames) noexcept
    {
        for (int i = 0; i < g.lanes; ++i)
        {
            float l = g.from[i];
            const float f = g.factor[i], lower = g.lower[i];
            float* const out = g.out[i];
            int j = 0;
            for (; j < frames && l > lower; ++j)
            {
                l *= f;
                out[j] = l;
            }
            g.count[i] = j;
        }
    }

    // The levels of a group, sixteen lanes to a frame, into each voice's own row: four
    // frames of four lanes at a time, turned round in registers. A row may receive up
    // to three levels beyond its count; they are never read.
    void scatterLevels (FallLanes& g, const float* byFrame) noexcept
    {
        for (int base = 0; base < g.lanes; base += 4)
        {
            int frames = 0;
            for (int i = base; i < std::min (base + 4, g.lanes); ++i)
                frames = std::max (frames, g.count[i]);

            for (int j = 0; j < frames; j += 4)
            {
                FloatLanes rows[4];
                for (int k = 0; k < 4; ++k)
                    rows[k] = FloatLanes::load (byFrame + FallLanes::maxLanes * (j + k) + base);
                transpose (rows[0], rows[1], rows[2], rows[3]);
                for (int i = 0; i < 4 && base + i < g.lanes; ++i)
                    rows[i].store (g.out[base + i] + j);
            }
        }
    }
}

// A held level over frames n .. end - 1: o = level * signal, then o * left and
// o * right written or added into the interleaved mix. Every form does exactly these
// operations per frame, one, four, eight or sixteen frames at a time, so all give the
// same bits. The signal is a voice's own buffer, never the mix. With ownLevels each
// frame has its own level instead (a fall whose levels were worked out ahead).
namespace
{
    template <bool accumulate, bool ownLevels>
    void heldRunPortable (float* __restrict mix, const float* __restrict signal, const float* __restrict levels,
                          int n, int end, float l, float left, float right) noexcept
    {
        for (; n < end; ++n)
        {
            const float o = (ownLevels ? levels[n] : l) * signal[n];
            if constexpr (accumulate)
            {
                mix[2 * n] += o * left;
                mix[2 * n + 1] += o * right;
            }
            else
            {
                mix[2 * n] = o * left;
                mix[2 * n + 1] = o * right;
            }
        }
    }
}

#define TVX_KERNEL_BODY "Engine/Amp/AmpKernels.inl"
#include "Engine/Kernels/KernelForms.inl"

namespace
{
    // levels: each frame's own level (a fall worked out ahead), indexed as the signal
    // is; unused for a held level.
    using HeldRun = void (*) (float*, const float*, const float*, int, int, float, float, float) noexcept;

    template <bool accumulate, bool ownLevels = false>
    HeldRun chooseHeldRun() noexcept
    {
        return KernelLevel::choose<HeldRun> (heldRunPortable<accumulate, ownLevels>, sse2Form::heldRun<accumulate, ownLevels>,
                                             avx2Form::heldRun<accumulate, ownLevels>, avx512Form::heldRun<accumulate, ownLevels>);
    }
}

void Amp::emitHeld (int n, int end, const float* signal) noexcept
{
    // The sustained level is the common case: the same per-frame steps as emit, with
    // the state in locals, since the mix writes could otherwise alias the members.
    while (n < end && rampRemaining > 0)
        emit (n++, signal);

    if (n >= end)
        return;

    const HeldRun run = accumulate != 0 ? chooseHeldRun<true>() : chooseHeldRun<false>();
    run (out, signal, nullptr, n, end, level, gainLeft, gainRight);
}

int Amp::emitFalling (int n, int end, float factor, float lower, const float* signal) noexcept
{
    // As emitHeld, for a level that falls by factor before every frame while above lower.
    while (n < end && level > lower && rampRemaining > 0)
    {
        level *= factor;
        emit (n++, signal);
    }

    // The first frames of the fall worked out ahead, when this is the fall they were
    // worked out for: the same levels this loop would reach, frame by frame.
    if (const float* ahead = aheadLevels; ahead != nullptr)
    {
        aheadLevels = nullptr;
        if (n == aheadStart && rampRemaining == 0 && sameBits (level, aheadFrom) && sameBits (factor, aheadFactor)
            && sameBits (lower, aheadLower))
        {
            const int count = std::min (aheadCount, end - n);
            if (count > 0)
            {
                const HeldRun run = accumulate != 0 ? chooseHeldRun<true, true>() : chooseHeldRun<false, true>();
                run (out + 2 * n, signal + n, ahead, 0, count, level, gainLeft, gainRight);
                level = ahead[count - 1];
                n += count;
            }
        }
    }

    float* const mix = out;
    const float left = gainLeft, right = gainRight;
    float l = level;

    if (accumulate != 0)
    {
        for (; n < end && l > lower; ++n)
        {
            l *= factor;
            const float o = l * signal[n];
            mix[2 * n] += o * left;
            mix[2 * n + 1] += o * right;
        }
    }
    else
    {
        for (; n < end && l > lower; ++n)
        {
            l *= factor;
            const float o = l * signal[n];
            mix[2 * n] = o * left;
            mix[2 * n + 1] = o * right;
        }
    }

    level = l;
    return n;
}

void Amp::emitSilence (int n) noexcept
{
    out[2 * n] = 0.0f;
    out[2 * n + 1] = 0.0f;
    stepPan();
}

bool Amp::fall (const float* factors, float floorTarget, int& n, int end, const float* signal) noexcept
{
    const auto& levels = parameters->levels;

    for (;;)
    {
        // Never below segment 1: segment 0 has no factor and no level beneath it.
        if (segment < 1)
            segment = 1;

        const int k = segment;
        const bool reachesTarget = levels[(size_t) k - 1] <= floorTarget && floorTarget < levels[(size_t) k];
        const float lower = reachesTarget ? floorTarget : levels[(size_t) k - 1];

        n = emitFalling (n, end, factors[k - 1], lower, signal);

        if (level > lower)
            return false;

        if (reachesTarget || k == 1)
            return true;

        --segment;
    }
}

void Amp::render (const float* signal, float* mix, int start, int end, bool& written) noexcept
{
    accumulate = written ? 1 : 0;
    out = mix;
    signalPointer = signal;

    // One bad value must not silence this voice for good.
    if (! std::isfinite (level))
    {
        level = 0.0f;
        state = idle;
        segment = 0;
    }

    const auto& levels = parameters->levels;
    int n = start;

    while (n < end)
    {
        switch (state)
        {
            case idle:
                level = 0.0f;
                if (retrigger != 0)
                {
                    startAttack();
                    break;
                }
                if (accumulate == 0)
                    while (n < end)
                        emitSilence (n++);
                else
                    n = end;
                break;

            case releaseState:
                if (retrigger != 0)
                {
                    startAttack();
                    break;
                }
                if (fall (useDecayCurve != 0 ? decayFactors.data() : releaseFactors.data(), levels[0], n, end, signal))
                {
                    level = 0.0f;
                    state = idle;
                    segment = 0;
                }
                break;

            case sustainState:
                if (gate == 0)
                {
                    state = releaseState;
                    parameters->computeReleaseFactors (releaseFactors.data(), releaseVelocity);
                    break;
                }
                if (retrigger != 0)
                {
                    startAttack();
                    break;
                }
                if (sustainChangePending != 0)
                {
                    if (target > level)
                    {
                        while (n < end && level < target)
                        {
                            emit (n++, signal);
                            level *= parameters->riseFactor;
                        }
                    }
                    else
                    {
                        while (n < end && level > target)
                        {
                            emit (n++, signal);
                            level *= parameters->fallFactor;
                        }
                    }
                }
                level = target;
                emitHeld (n, end, signal);
                n = end;
                break;

            case decayState:
                if (retrigger != 0)
                {
                    startAttack();
                    break;
                }
                if (target >= level)
                {
                    useDecayCurve = 0;
                    state = sustainState;
                    break;
                }
                if (gate == 0)
                {
                    parameters->computeDecayFactors (decayFactors.data());
                    parameters->computeReleaseFactors (releaseFactors.data(), releaseVelocity);
                    state = releaseState;
                    // A release longer than the decay follows the decay curve down.
                    useDecayCurve = parameters->releaseTime > parameters->decayTime ? 1 : 0;
                    break;
                }
                useDecayCurve = 0;
                if (fall (decayFactors.data(), target, n, end, signal))
                    state = sustainState;
                break;

            case attackState:
            default:
                retrigger = 0;
                if (segment == 0)
                {
                    segment = 1;
                    level = levels[0];
                }
                if (gate == 0)
                {
                    state = decayState;
                    parameters->computeDecayFactors (decayFactors.data());
                    break;
                }
                for (;;)
                {
                    const int k = segment;
                    while (n < end && level < levels[(size_t) k])
                    {
                        // Capped at full scale: a very short attack may cross several
                        // levels in one sample, but never overshoots unity.
                        level = std::min (level * attackFactors[(size_t) k - 1], 1.0f);
                        emit (n++, signal);
                    }

                    if (level < levels[(size_t) k])
                        break; // the span ended first

                    if (k == AmpParameters::numSegments)
                    {
                        level = 1.0f;
                        if (target == 1.0f)
                        {
                            state = sustainState;
                            useDecayCurve = 0;
                        }
                        else
                        {
                            state = decayState;
                            parameters->computeDecayFactors (decayFactors.data());
                        }
                        break;
                    }

                    ++segment;
                }
                break;
        }
    }

    if (! std::isfinite (level))
    {
        level = 0.0f;
        state = idle;
        segment = 0;
    }

    aheadLevels = nullptr;
    written = true;
}

//==============================================================================
AmpBank::AmpBank()
    : aheadLevels ((size_t) numVoices * (size_t) aheadFrames, 0.0f),
      aheadScratch ((size_t) aheadFrames * 16, 0.0f)
{
    for (auto& a : amps)
        a.setParameters (&parameters);
}

bool AmpBank::applyParameterEvent (const VoiceEvent& e) noexcept
{
    const float v = e.value.f;
    const int n = e.value.i;

    switch (e.code)
    {
        case ParameterNumber::kbdVelToAttack:
        case ParameterNumber::kbdVelToRelease:
        {
            if (! (v > 0.0f) || ! std::isfinite (v))
                return true; // no valid coefficient: keep the last one
            const float coefficient = (float) (std::log (1.0 / (double) v) * 0.015625);
            (e.code == ParameterNumber::kbdVelToAttack ? parameters.attackVelocityCoefficient
                                                       : parameters.releaseVelocityCoefficient) = coefficient;
            return true;
        }
        case ParameterNumber::ampAttack:  parameters.attackTime = v;  changeFlags |= attackChanged;  return true;
        case ParameterNumber::ampDecay:   parameters.decayTime = v;   changeFlags |= decayChanged;   return true;
        case ParameterNumber::ampSustain: parameters.setSustain (v);  sustainChanged = 1;            return true;
        case ParameterNumber::ampRelease: parameters.releaseTime = v; changeFlags |= releaseChanged; return true;
        case EventCode::holdTwoPedal: parameters.hold2 = n; changeFlags |= releaseChanged; return true;
        default: return false;
    }
}

void AmpBank::refreshVoices (const uint8_t* activeMask) noexcept
{
    if (! hasPendingChanges())
        return;

    for (int v = 0; v < numVoices; ++v)
    {
        if (((activeMask[v >> 3] >> (v & 7)) & 1) == 0)
            continue;

        auto& a = amps[(size_t) v];
        if ((changeFlags & attackChanged) != 0)
            a.refreshAttack();
        if ((changeFlags & decayChanged) != 0)
            a.refreshDecay();
        if ((changeFlags & releaseChanged) != 0)
            a.refreshRelease();
        if (sustainChanged != 0)
            a.refreshSustain();
    }

    changeFlags = 0;
    sustainChanged = 0;
}

void AmpBank::resetAll() noexcept
{
    for (auto& a : amps)
        a.reset();
}

void AmpBank::computeFallsAhead (const uint8_t* activeMask, int start, int end) noexcept
{
    const int frames = std::min (end - start, aheadFrames);
    if (frames <= 0 || aheadLevels.empty() || aheadScratch.empty())
        return;

    using Falls = void (*) (FallLanes&, int) noexcept;
    const Falls work = KernelLevel::choose<Falls> (fallsPortable, sse2Form::falls, avx2Form::falls, avx512Form::falls);

    FallLanes group;
    group.byFrame = aheadScratch.data();
    int voices[FallLanes::maxLanes];

    auto flush = [&]
    {
        // Lanes without a voice fall from zero to zero: never above their bound, so
        // the wide forms step whole registers and count nothing for them.
        for (int i = group.lanes; i < FallLanes::maxLanes; ++i)
        {
            group.from[i] = 0.0f;
            group.factor[i] = 1.0f;
            group.lower[i] = 0.0f;
        }

        work (group, frames);
        for (int i = 0; i < group.lanes; ++i)
            amps[(size_t) voices[i]].setFallAhead (group.out[i], start, group.count[i], group.from[i], group.factor[i], group.lower[i]);
        group.lanes = 0;
    };

    for (int v = 0; v < numVoices; ++v)
    {
        if (((activeMask[v >> 3] >> (v & 7)) & 1) == 0)
            continue;

        const int i = group.lanes;
        if (! amps[(size_t) v].nextFall (group.from[i], group.factor[i], group.lower[i]))
            continue;

        group.out[i] = aheadLevels.data() + (size_t) v * (size_t) aheadFrames;
        voices[i] = v;
        if (++group.lanes == FallLanes::maxLanes)
            flush();
    }

    if (group.lanes > 0)
        flush();
}
