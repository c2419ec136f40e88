#include "Amp.h"

#include <algorithm>
#include <cmath>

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

void Amp::emitHeld (int n, int end, const float* signal) noexcept
{
    // The sustained level is the common case: the same per-frame steps as emit, with
    // the state in locals, since the mix writes could otherwise alias the members.
    while (n < end && rampRemaining > 0)
        emit (n++, signal);

    float* const mix = out;
    const float l = level, left = gainLeft, right = gainRight;

    if (accumulate != 0)
    {
        for (; n < end; ++n)
        {
            const float o = l * signal[n];
            mix[2 * n] += o * left;
            mix[2 * n + 1] += o * right;
        }
    }
    else
    {
        for (; n < end; ++n)
        {
            const float o = l * signal[n];
            mix[2 * n] = o * left;
            mix[2 * n + 1] = o * right;
        }
    }
}

int Amp::emitFalling (int n, int end, float factor, float lower, const float* signal) noexcept
{
    // As emitHeld, for a level that falls by factor before every frame while above lower.
    while (n < end && level > lower && rampRemaining > 0)
    {
        level *= factor;
        emit (n++, signal);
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

    written = true;
}

//==============================================================================
AmpBank::AmpBank() noexcept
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
        case 21:
        case 22:
        {
            if (! (v > 0.0f) || ! std::isfinite (v))
                return true; // no valid coefficient: keep the last one
            const float coefficient = (float) (std::log (1.0 / (double) v) * 0.015625);
            (e.code == 21 ? parameters.attackVelocityCoefficient : parameters.releaseVelocityCoefficient) = coefficient;
            return true;
        }
        case 25: parameters.attackTime = v;  changeFlags |= attackChanged;  return true;
        case 26: parameters.decayTime = v;   changeFlags |= decayChanged;   return true;
        case 27: parameters.setSustain (v);  sustainChanged = 1;            return true;
        case 28: parameters.releaseTime = v; changeFlags |= releaseChanged; return true;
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
