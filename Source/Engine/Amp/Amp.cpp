#include "Amp.h"

#include "Engine/Filter/FloatLanes.h"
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

#if TVX_FLOAT_LANES_SSE2
    template <bool accumulate, bool ownLevels>
    void heldRunSse2 (float* __restrict mix, const float* __restrict signal, const float* __restrict levels,
                      int n, int end, float l, float left, float right) noexcept
    {
        const __m128 level = _mm_set1_ps (l);
        const __m128 gains = _mm_setr_ps (left, right, left, right);
        for (; n + 4 <= end; n += 4)
        {
            const __m128 o = _mm_mul_ps (ownLevels ? _mm_loadu_ps (levels + n) : level, _mm_loadu_ps (signal + n));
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
        heldRunPortable<accumulate, ownLevels> (mix, signal, levels, n, end, l, left, right);
    }
#endif
}

#if TVX_KERNELS_AVX2
TVX_KERNELS_AVX2_BEGIN
namespace
{
    template <bool accumulate, bool ownLevels>
    void heldRunAvx2 (float* mix, const float* signal, const float* levels, int n, int end, float l, float left, float right) noexcept
    {
        const __m256 level = _mm256_set1_ps (l);
        const __m256 gains = _mm256_setr_ps (left, right, left, right, left, right, left, right);
        const __m256i firstHalf = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
        const __m256i secondHalf = _mm256_setr_epi32 (4, 4, 5, 5, 6, 6, 7, 7);

        for (; n + 8 <= end; n += 8)
        {
            const __m256 o = _mm256_mul_ps (ownLevels ? _mm256_loadu_ps (levels + n) : level, _mm256_loadu_ps (signal + n));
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
TVX_KERNELS_AVX2_END
#endif

#if TVX_KERNELS_AVX512
TVX_KERNELS_AVX512_BEGIN
namespace
{
    template <bool accumulate, bool ownLevels>
    void heldRunAvx512 (float* mix, const float* signal, const float* levels, int n, int end, float l, float left, float right) noexcept
    {
        const __m512 level = _mm512_set1_ps (l);
        const __m512 gains = _mm512_setr_ps (left, right, left, right, left, right, left, right,
                                             left, right, left, right, left, right, left, right);
        const __m512i firstHalf = _mm512_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
        const __m512i secondHalf = _mm512_setr_epi32 (8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);

        auto group = [&] (int at, __mmask16 in, __mmask16 low, __mmask16 high) noexcept
        {
            const __m512 o = _mm512_mul_ps (ownLevels ? _mm512_maskz_loadu_ps (in, levels + at) : level,
                                            _mm512_maskz_loadu_ps (in, signal + at));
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
    // levels: each frame's own level (a fall worked out ahead), indexed as the signal
    // is; unused for a held level.
    using HeldRun = void (*) (float*, const float*, const float*, int, int, float, float, float) noexcept;

    template <bool accumulate, bool ownLevels = false>
    HeldRun chooseHeldRun() noexcept
    {
        [[maybe_unused]] const auto level = KernelLevel::current();
#if TVX_KERNELS_AVX512
        if (level >= KernelLevel::avx512)
            return heldRunAvx512<accumulate, ownLevels>;
#endif
#if TVX_KERNELS_AVX2
        if (level >= KernelLevel::avx2)
            return heldRunAvx2<accumulate, ownLevels>;
#endif
#if TVX_FLOAT_LANES_SSE2
        if (level >= KernelLevel::sse2)
            return heldRunSse2<accumulate, ownLevels>;
#endif
        return heldRunPortable<accumulate, ownLevels>;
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

#if TVX_FLOAT_LANES_SSE2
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
                __m128 r0 = _mm_loadu_ps (byFrame + 16 * j + base), r1 = _mm_loadu_ps (byFrame + 16 * (j + 1) + base);
                __m128 r2 = _mm_loadu_ps (byFrame + 16 * (j + 2) + base), r3 = _mm_loadu_ps (byFrame + 16 * (j + 3) + base);
                _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                const __m128 rows[4] = { r0, r1, r2, r3 };
                for (int i = 0; i < 4 && base + i < g.lanes; ++i)
                    _mm_storeu_ps (g.out[base + i] + j, rows[i]);
            }
        }
    }
#endif

#if TVX_FLOAT_LANES_SSE2
    // Four registers of four lanes side by side, so that the four chains of products
    // overlap rather than wait on each other.
    void fallsSse2 (FallLanes& g, int frames) noexcept
    {
        float* const byFrame = g.byFrame;

        __m128 l[4], f[4], lower[4], running[4];
        __m128i counts[4];
        for (int r = 0; r < 4; ++r)
        {
            l[r] = _mm_loadu_ps (g.from + 4 * r);
            f[r] = _mm_loadu_ps (g.factor + 4 * r);
            lower[r] = _mm_loadu_ps (g.lower + 4 * r);
            running[r] = _mm_castsi128_ps (_mm_set1_epi32 (-1));
            counts[r] = _mm_setzero_si128();
        }

        for (int j = 0; j < frames; ++j)
        {
            int any = 0;
            for (int r = 0; r < 4; ++r)
            {
                running[r] = _mm_and_ps (running[r], _mm_cmpgt_ps (l[r], lower[r]));
                any |= _mm_movemask_ps (running[r]);
                l[r] = _mm_or_ps (_mm_and_ps (running[r], _mm_mul_ps (l[r], f[r])), _mm_andnot_ps (running[r], l[r]));
                counts[r] = _mm_sub_epi32 (counts[r], _mm_castps_si128 (running[r]));
                _mm_storeu_ps (byFrame + 16 * j + 4 * r, l[r]);
            }
            if (any == 0)
                break;
        }

        for (int r = 0; r < 4; ++r)
            _mm_storeu_si128 ((__m128i*) (g.count + 4 * r), counts[r]);
        scatterLevels (g, byFrame);
    }
#endif
}

#if TVX_KERNELS_AVX2
TVX_KERNELS_AVX2_BEGIN
namespace
{
    // Two registers of eight lanes side by side.
    void fallsAvx2 (FallLanes& g, int frames) noexcept
    {
        float* const byFrame = g.byFrame;

        __m256 l[2], f[2], lower[2], running[2];
        __m256i counts[2];
        for (int r = 0; r < 2; ++r)
        {
            l[r] = _mm256_loadu_ps (g.from + 8 * r);
            f[r] = _mm256_loadu_ps (g.factor + 8 * r);
            lower[r] = _mm256_loadu_ps (g.lower + 8 * r);
            running[r] = _mm256_castsi256_ps (_mm256_set1_epi32 (-1));
            counts[r] = _mm256_setzero_si256();
        }

        for (int j = 0; j < frames; ++j)
        {
            int any = 0;
            for (int r = 0; r < 2; ++r)
            {
                running[r] = _mm256_and_ps (running[r], _mm256_cmp_ps (l[r], lower[r], _CMP_GT_OQ));
                any |= _mm256_movemask_ps (running[r]);
                l[r] = _mm256_blendv_ps (l[r], _mm256_mul_ps (l[r], f[r]), running[r]);
                counts[r] = _mm256_sub_epi32 (counts[r], _mm256_castps_si256 (running[r]));
                _mm256_storeu_ps (byFrame + 16 * j + 8 * r, l[r]);
            }
            if (any == 0)
                break;
        }

        for (int r = 0; r < 2; ++r)
            _mm256_storeu_si256 ((__m256i*) (g.count + 8 * r), counts[r]);
        scatterLevels (g, byFrame);
    }
}
TVX_KERNELS_AVX2_END
#endif

#if TVX_KERNELS_AVX512
TVX_KERNELS_AVX512_BEGIN
namespace
{
    void fallsAvx512 (FallLanes& g, int frames) noexcept
    {
        float* const byFrame = g.byFrame;
        const auto used = (__mmask16) ((1u << g.lanes) - 1u);

        __m512 l = _mm512_maskz_loadu_ps (used, g.from);
        const __m512 f = _mm512_maskz_loadu_ps (used, g.factor), lower = _mm512_maskz_loadu_ps (used, g.lower);
        __mmask16 running = used;
        __m512i counts = _mm512_setzero_si512();
        const __m512i one = _mm512_set1_epi32 (1);

        for (int j = 0; j < frames; ++j)
        {
            running = _mm512_mask_cmp_ps_mask (running, l, lower, _CMP_GT_OQ);
            if (running == 0)
                break;
            l = _mm512_mask_mul_ps (l, running, l, f);
            counts = _mm512_mask_add_epi32 (counts, running, counts, one);
            _mm512_storeu_ps (byFrame + 16 * j, l);
        }

        _mm512_storeu_si512 (g.count, counts);
        scatterLevels (g, byFrame);
    }
}
TVX_KERNELS_AVX512_END
#endif

void AmpBank::computeFallsAhead (const uint8_t* activeMask, int start, int end) noexcept
{
    const int frames = std::min (end - start, aheadFrames);
    if (frames <= 0 || aheadLevels.empty() || aheadScratch.empty())
        return;

    [[maybe_unused]] const auto level = KernelLevel::current();
    void (*work) (FallLanes&, int) noexcept = fallsPortable;
#if TVX_FLOAT_LANES_SSE2
    if (level >= KernelLevel::sse2)
        work = fallsSse2;
#endif
#if TVX_KERNELS_AVX2
    if (level >= KernelLevel::avx2)
        work = fallsAvx2;
#endif
#if TVX_KERNELS_AVX512
    if (level >= KernelLevel::avx512)
        work = fallsAvx512;
#endif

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
