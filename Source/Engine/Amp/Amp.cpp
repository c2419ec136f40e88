#include "Amp.h"

#include "Engine/Filter/FloatLanes.h"
#include "Engine/Kernels/KernelLevel.h"
#include "Engine/Kernels/KernelTarget.h"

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

//==============================================================================
// A held level over frames n .. end - 1: o = level * signal, then o * left and
// o * right written or added into the interleaved mix. Every form does exactly these
// operations per frame, one, four, eight or sixteen frames at a time, so all give the
// same bits. The signal is a voice's own buffer, never the mix.
namespace
{
    template <bool accumulate>
    void heldRunPortable (float* __restrict mix, const float* __restrict signal, int n, int end,
                          float l, float left, float right) noexcept
    {
        for (; n < end; ++n)
        {
            const float o = l * signal[n];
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

#if TVX_FLOAT_LANES_SSE2
    template <bool accumulate>
    void heldRunSse2 (float* __restrict mix, const float* __restrict signal, int n, int end,
                      float l, float left, float right) noexcept
    {
        const __m128 level = _mm_set1_ps (l);
        const __m128 gains = _mm_setr_ps (left, right, left, right);
        for (; n + 4 <= end; n += 4)
        {
            const __m128 o = _mm_mul_ps (level, _mm_loadu_ps (signal + n));
            __m128 first = _mm_mul_ps (_mm_unpacklo_ps (o, o), gains);
            __m128 second = _mm_mul_ps (_mm_unpackhi_ps (o, o), gains);
            float* const frame = mix + 2 * n;
            if constexpr (accumulate)
            {
                first = _mm_add_ps (_mm_loadu_ps (frame), first);
                second = _mm_add_ps (_mm_loadu_ps (frame + 4), second);
            }
            _mm_storeu_ps (frame, first);
            _mm_storeu_ps (frame + 4, second);
        }
        heldRunPortable<accumulate> (mix, signal, n, end, l, left, right);
    }
#endif
}

#if TVX_KERNELS_AVX2
TVX_KERNELS_AVX2_BEGIN
namespace
{
    template <bool accumulate>
    void heldRunAvx2 (float* mix, const float* signal, int n, int end, float l, float left, float right) noexcept
    {
        const __m256 level = _mm256_set1_ps (l);
        const __m256 gains = _mm256_setr_ps (left, right, left, right, left, right, left, right);
        const __m256i firstHalf = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
        const __m256i secondHalf = _mm256_setr_epi32 (4, 4, 5, 5, 6, 6, 7, 7);

        for (; n + 8 <= end; n += 8)
        {
            const __m256 o = _mm256_mul_ps (level, _mm256_loadu_ps (signal + n));
            __m256 first = _mm256_mul_ps (_mm256_permutevar8x32_ps (o, firstHalf), gains);
            __m256 second = _mm256_mul_ps (_mm256_permutevar8x32_ps (o, secondHalf), gains);
            float* const frame = mix + 2 * n;
            if constexpr (accumulate)
            {
                first = _mm256_add_ps (_mm256_loadu_ps (frame), first);
                second = _mm256_add_ps (_mm256_loadu_ps (frame + 8), second);
            }
            _mm256_storeu_ps (frame, first);
            _mm256_storeu_ps (frame + 8, second);
        }

        for (; n < end; ++n)
        {
            const float o = l * signal[n];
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
TVX_KERNELS_AVX2_END
#endif

#if TVX_KERNELS_AVX512
TVX_KERNELS_AVX512_BEGIN
namespace
{
    template <bool accumulate>
    void heldRunAvx512 (float* mix, const float* signal, int n, int end, float l, float left, float right) noexcept
    {
        const __m512 level = _mm512_set1_ps (l);
        const __m512 gains = _mm512_setr_ps (left, right, left, right, left, right, left, right,
                                             left, right, left, right, left, right, left, right);
        const __m512i firstHalf = _mm512_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
        const __m512i secondHalf = _mm512_setr_epi32 (8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);

        auto group = [&] (int at, __mmask16 in, __mmask16 low, __mmask16 high) noexcept
        {
            const __m512 o = _mm512_mul_ps (level, _mm512_maskz_loadu_ps (in, signal + at));
            __m512 first = _mm512_mul_ps (_mm512_permutexvar_ps (firstHalf, o), gains);
            __m512 second = _mm512_mul_ps (_mm512_permutexvar_ps (secondHalf, o), gains);
            float* const frame = mix + 2 * at;
            if constexpr (accumulate)
            {
                first = _mm512_add_ps (_mm512_maskz_loadu_ps (low, frame), first);
                second = _mm512_add_ps (_mm512_maskz_loadu_ps (high, frame + 16), second);
            }
            _mm512_mask_storeu_ps (frame, low, first);
            _mm512_mask_storeu_ps (frame + 16, high, second);
        };

        for (; n + 16 <= end; n += 16)
            group (n, 0xffff, 0xffff, 0xffff);

        // The last frames, fewer than sixteen, masked: nothing beyond the run is read
        // or written.
        if (const int frames = end - n; frames > 0)
            group (n, (__mmask16) ((1u << frames) - 1u),
                   (__mmask16) (frames >= 8 ? 0xffffu : (1u << (2 * frames)) - 1u),
                   (__mmask16) (frames > 8 ? (1u << (2 * frames - 16)) - 1u : 0u));
    }
}
TVX_KERNELS_AVX512_END
#endif

namespace
{
    using HeldRun = void (*) (float*, const float*, int, int, float, float, float) noexcept;

    template <bool accumulate>
    HeldRun chooseHeldRun() noexcept
    {
        [[maybe_unused]] const auto level = KernelLevel::current();
#if TVX_KERNELS_AVX512
        if (level >= KernelLevel::avx512)
            return heldRunAvx512<accumulate>;
#endif
#if TVX_KERNELS_AVX2
        if (level >= KernelLevel::avx2)
            return heldRunAvx2<accumulate>;
#endif
#if TVX_FLOAT_LANES_SSE2
        if (level >= KernelLevel::sse2)
            return heldRunSse2<accumulate>;
#endif
        return heldRunPortable<accumulate>;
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
    run (out, signal, n, end, level, gainLeft, gainRight);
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
