/*
 * Runs an envelope as a small state machine on a 24-bit integer level, and converts times and
 * normalised values into the integers it steps with. A trigger opens the gate and picks the delay
 * or attack stage; a release only clears the gate, which the stages notice when step() next runs.
 * Rates and the sustain level are read from the shared parameters at each step, so edits reach
 * sounding envelopes, while the velocity multipliers are kept per envelope.
 */
#include "ModEnvelope.h"

#include <cmath>

namespace
{
    // rate * multiplier rounded, kept finite and within int range: a bad velocity
    // coefficient must not turn into undefined integer conversions.
    int scaledRate (int rate, float multiplier) noexcept
    {
        const double x = (double) rate * (double) multiplier + 0.5;
        if (! std::isfinite (x))
            return rate;
        if (x <= 0.0)
            return 0;
        if (x >= 2147483647.0)
            return 2147483647;
        return (int) x;
    }

    float finiteOr (float x, float fallback) noexcept
    {
        return std::isfinite (x) ? x : fallback;
    }
}

int EnvelopeParameters::rateForTime (float hostRate, float seconds) noexcept
{
    // The 0.5 keeps a zero time from dividing by zero: it yields 1073741760, more than the full
    // range, so one step completes the move.
    const double denominator = (double) hostRate * (double) seconds + 0.5;
    if (! (denominator > 0.0) || ! std::isfinite (denominator))
        return maxLevel;
    // The numerator is 16777215 * 32, full range times samples per sub-block. At 48000 Hz, 0.1 s
    // gives 536870880 / 4800.5 = 111836 per step.
    const double r = 536870880.0 / denominator;
    return r >= 2147483647.0 ? 2147483647 : (int) r;
}

int EnvelopeParameters::delayForTime (float hostRate, float seconds) noexcept
{
    // Counts at twice the host rate, where a sub-block is 64 samples; adding 31 rounds to the
    // nearest sub-block, so 32 gives 0 and 33 gives 1.
    const double samples = 2.0 * (double) seconds * (double) hostRate + 31.0;
    if (! (samples > 0.0) || ! std::isfinite (samples))
        return 0;
    return (int) samples / 64;
}

int EnvelopeParameters::sustainFromNormalised (float v) noexcept
{
    // The negated test also sends NaN to 0.
    const double x = (double) v * 16777215.0 + 0.5;
    if (! (x > 0.0))
        return 0;
    return x >= 16777215.0 ? maxLevel : (int) x;
}

void ModEnvelope::trigger() noexcept
{
    // Must run before the gate is set, or a fresh note would count as a retrigger of a held one.
    if (parameters != nullptr && parameters->functionFlag != 0 && gate == 1)
        level = 0;

    gate = 1;

    // Only an idle envelope waits out the delay; a retrigger in another stage, even the delay
    // itself, attacks from the current level.
    if (stage == idle)
    {
        stage = delayStage;
        delayCounter = parameters != nullptr ? parameters->delay : 0;
    }
    else
    {
        stage = attackStage;
    }
}

void ModEnvelope::kill() noexcept
{
    level = 0;
    stage = idle;
}

void ModEnvelope::setVelocity (int velocity) noexcept
{
    if (velocity <= 0 || parameters == nullptr)
        return;

    attackMultiplier = finiteOr (std::exp ((float) (velocity - 64) * parameters->attackVelocityCoefficient), 1.0f);
    const float f = finiteOr (std::exp ((float) (velocity - 64) * parameters->releaseVelocityCoefficient), 1.0f);
    // Kept without the hold part so that recomputeRelease() can apply a new hold state without the
    // velocity.
    releaseVelocityFactor = f;
    releaseMultiplier = f * parameters->releaseMultiplier;
}

void ModEnvelope::recomputeRelease() noexcept
{
    if (parameters == nullptr)
        return;

    releaseMultiplier = releaseVelocityFactor;
    // Written to the shared parameters, so other envelopes using them pick it up at their next
    // setVelocity().
    parameters->releaseMultiplier = parameters->holdFlag != 0 ? parameters->holdMultiplier : 1.0f;
    releaseMultiplier *= parameters->releaseMultiplier;
}

void ModEnvelope::attackStep() noexcept
{
    if (gate == 0)
    {
        stage = decayStage;
        return;
    }

    // Summed in 64 bits because the scaled rate can reach the int maximum.
    const long long next = (long long) level + scaledRate (parameters->attackRate, attackMultiplier);
    if (next < 0 || next > EnvelopeParameters::maxLevel)
    {
        level = EnvelopeParameters::maxLevel;
        stage = decayStage;
    }
    else
    {
        level = (int) next;
    }
}

void ModEnvelope::step() noexcept
{
    if (parameters == nullptr)
        return;

    const auto& p = *parameters;

    switch (stage)
    {
        case delayStage:
            if (gate == 0)
            {
                stage = decayStage;
                break;
            }
            // The test still passes at 0, so a delay of 3 waits four steps and the next one
            // already makes the first attack increment.
            if (delayCounter-- >= 0)
                break;
            stage = attackStage;
            attackStep();
            break;

        case attackStage:
            attackStep();
            break;

        case decayStage:
            if (level < p.sustainLevel)
            {
                // With the gate still on, the release stage passes straight to the attack, so a
                // sustain raised above the level makes the envelope climb to the top and decay
                // again.
                stage = releaseStage;
            }
            else
            {
                const long long next = (long long) level - p.decayRate;
                if (next < p.sustainLevel)
                {
                    level = p.sustainLevel;
                    stage = sustainStage;
                }
                else
                {
                    level = (int) next;
                }
            }

            // A release faster than the decay takes over; a slower one lets the decay
            // run on.
            if (gate == 0 && p.releaseRate > p.decayRate)
                stage = releaseStage;
            break;

        case sustainStage:
            if (gate == 0)
            {
                stage = releaseStage;
            }
            else
            {
                // A changed sustain level glides rather than jumps.
                const int d = p.sustainLevel - level;
                // At most 65536 per step, one unit of the level byte; the last step adds the exact
                // remainder.
                level += d > 0x10000 ? 0x10000 : (d < -0x10000 ? -0x10000 : d);
            }
            break;

        case releaseStage:
            if (gate != 0)
            {
                stage = attackStage;
            }
            else
            {
                const long long next = (long long) level - scaledRate (p.releaseRate, releaseMultiplier);
                // Reaching exactly 0 stays in release for another step; idle is what lets the next
                // trigger use the delay.
                if (next < 0)
                {
                    level = 0;
                    stage = idle;
                }
                else
                {
                    level = (int) next;
                }
            }
            break;

        default:
            break;
    }
}
