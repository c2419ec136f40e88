/*
 * Checks an integer envelope by stepping it through delay, attack, decay, sustain, release and
 * idle and comparing its stage and level after chosen steps. Each test fills the parameters,
 * triggers, then steps; the envelope reads the same parameter object while it runs, so edits
 * between steps count. A rate is the amount the level moves per step before the velocity and hold
 * multipliers. Release takes effect at the next step, while trigger and kill change the stage at
 * once.
 */
#include "Engine/Amp/ModEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    struct EnvelopeRig
    {
        EnvelopeParameters p;
        // The envelope works from this pointer, so a test can change p mid-run and see the effect
        // at the next step.
        ModEnvelope env { &p };

        // Returns 0 if the stage is already current. The limit stops a stage that never comes from
        // hanging the test; the caller's next check then has to catch it.
        int stepsUntil (int stage, int limit = 100000)
        {
            int steps = 0;
            while (env.getStage() != stage && steps < limit)
            {
                env.step();
                ++steps;
            }
            return steps;
        }
    };
}

TEST (ModEnvelope, TimingFollowsTheHostRate)
{
    for (float fs : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (fs);
        EnvelopeRig r;
        r.p.attackRate = EnvelopeParameters::rateForTime (fs, 0.5f);
        r.p.decayRate = EnvelopeParameters::rateForTime (fs, 1.0f);
        r.p.sustainLevel = EnvelopeParameters::sustainFromNormalised (0.5f);
        r.p.releaseRate = EnvelopeParameters::rateForTime (fs, 2.0f);
        const double stepsPerSecond = fs / 32.0;

        // Velocity 64 is the neutral point, exp (0) = 1, so the rates apply unscaled.
        r.env.setVelocity (64);
        r.env.trigger();
        EXPECT_EQ (r.env.getStage(), ModEnvelope::delayStage);

        // A full-scale move takes the parameter's time; one step per 32 host samples.
        const int attack = r.stepsUntil (ModEnvelope::decayStage);
        // The extra 1 is the step that even a zero delay takes. At 44100 Hz this expects about 689
        // + 1 steps.
        EXPECT_NEAR (attack, 0.5 * stepsPerSecond + 1, 2);
        EXPECT_EQ (r.env.getLevel(), EnvelopeParameters::maxLevel);

        // The decay covers only half of full scale, so a one-second rate takes half a second;
        // likewise the two-second release below takes one second from there.
        const int decay = r.stepsUntil (ModEnvelope::sustainStage);
        EXPECT_NEAR (decay, 0.5 * stepsPerSecond, 2);
        EXPECT_EQ (r.env.getLevel(), r.p.sustainLevel);
        EXPECT_EQ (r.env.getSustainByte(), 128); // 0x800000

        r.env.release();
        // This step only enters the release, so it is left out of the count that follows.
        r.env.step();
        EXPECT_EQ (r.env.getStage(), ModEnvelope::releaseStage);
        const int release = r.stepsUntil (ModEnvelope::idle);
        EXPECT_NEAR (release, 1.0 * stepsPerSecond, 2);
        EXPECT_EQ (r.env.getLevel(), 0);
    }
}

TEST (ModEnvelope, DelayHoldsOneStepMoreThanItsLength)
{
    for (int delay : { 0, 1, 5 })
    {
        SCOPED_TRACE (delay);
        EnvelopeRig r;
        r.p.delay = delay;
        r.p.attackRate = 1000;
        r.env.trigger();

        for (int s = 0; s <= delay; ++s)
        {
            r.env.step();
            EXPECT_EQ (r.env.getLevel(), 0);
        }
        // With delay 5, six steps stay at zero and the seventh adds the first 1000.
        r.env.step();
        EXPECT_EQ (r.env.getStage(), ModEnvelope::attackStage);
        EXPECT_EQ (r.env.getLevel(), 1000);
    }
}

TEST (ModEnvelope, EdgeCases)
{
    {
        SCOPED_TRACE ("an attack rate of full scale reaches the top in one step");
        EnvelopeRig r;
        r.p.attackRate = 0x1000000;
        r.env.trigger();
        r.env.step();
        r.env.step();
        EXPECT_EQ (r.env.getLevel(), EnvelopeParameters::maxLevel);
        EXPECT_EQ (r.env.getStage(), ModEnvelope::decayStage);
    }
    {
        SCOPED_TRACE ("gate off during the delay goes through decay and release to idle");
        EnvelopeRig r;
        r.p.delay = 10;
        r.p.sustainLevel = 1000;
        r.env.trigger();
        r.env.step();
        r.env.release();
        r.env.step();
        EXPECT_EQ (r.env.getStage(), ModEnvelope::decayStage);
        // The level never left zero, so neither decay nor release has any distance to cover and
        // each lasts one step.
        r.env.step();
        EXPECT_EQ (r.env.getStage(), ModEnvelope::releaseStage);
        r.env.step();
        EXPECT_EQ (r.env.getStage(), ModEnvelope::idle);
    }
    {
        SCOPED_TRACE ("sustain 100 % ends the decay at once");
        EnvelopeRig r;
        r.p.attackRate = 0x1000000;
        r.p.decayRate = 10;
        r.p.sustainLevel = EnvelopeParameters::sustainFromNormalised (1.0f);
        r.env.trigger();
        r.stepsUntil (ModEnvelope::decayStage);
        // The level already equals the sustain, so one step is enough despite the slow rate of 10.
        r.env.step();
        EXPECT_EQ (r.env.getStage(), ModEnvelope::sustainStage);
        EXPECT_EQ (r.env.getLevel(), EnvelopeParameters::maxLevel);
    }
    {
        SCOPED_TRACE ("a changed sustain glides by at most 0x10000 per step");
        EnvelopeRig r;
        r.p.attackRate = 0x1000000;
        r.p.decayRate = 0x1000000;
        r.p.sustainLevel = 0x800000;
        r.env.trigger();
        r.stepsUntil (ModEnvelope::sustainStage);
        r.p.sustainLevel = 0x818000;
        r.env.step();
        EXPECT_EQ (r.env.getLevel(), 0x810000);
        // Only 0x8000 remains, less than the cap, so the glide lands exactly on the target.
        r.env.step();
        EXPECT_EQ (r.env.getLevel(), 0x818000);
    }
    {
        SCOPED_TRACE ("a faster release takes over the decay, a slower one lets it run");
        EnvelopeRig r;
        r.p.attackRate = 0x1000000;
        r.p.decayRate = 100;
        r.p.releaseRate = 50;
        r.env.trigger();
        r.stepsUntil (ModEnvelope::decayStage);
        r.env.release();
        r.env.step();
        EXPECT_EQ (r.env.getStage(), ModEnvelope::decayStage);
        r.p.releaseRate = 200;
        r.env.step();
        EXPECT_EQ (r.env.getStage(), ModEnvelope::releaseStage);
    }
}

TEST (ModEnvelope, HoldAndVelocityScaleTheRates)
{
    EnvelopeRig r;
    r.p.attackRate = 0x1000000;
    r.p.decayRate = 0x1000000;
    r.p.sustainLevel = 0x100000;
    r.p.releaseRate = 0x1000;

    // With the hold flag set and recomputed the release runs twice as fast.
    r.p.holdFlag = 1;
    r.env.recomputeRelease();
    EXPECT_FLOAT_EQ (r.env.getReleaseMultiplier(), 2.0f);
    r.env.trigger();
    r.stepsUntil (ModEnvelope::sustainStage);
    r.env.release();
    r.env.step();
    r.env.step();
    // The first step after release only changes the stage; the second takes off 0x1000 * 2.
    EXPECT_EQ (r.env.getLevel(), 0x100000 - 2 * 0x1000);

    // Velocity: exp ((v - 64) * coefficient), and the shared hold multiplier is taken
    // at the next note.
    r.p.attackVelocityCoefficient = (float) (std::log (1.0 / 2.0) / 64.0);
    r.p.releaseVelocityCoefficient = (float) (std::log (1.0 / 4.0) / 64.0);
    // If 0 were accepted, the release multiplier would become 2 * 4 = 8, so an unchanged 2 shows
    // it was ignored.
    r.env.setVelocity (0); // ignored
    EXPECT_FLOAT_EQ (r.env.getReleaseMultiplier(), 2.0f);
    r.env.setVelocity (127);
    // About 0.505 for the attack; the release below is 2 * 0.2555, about 0.511, hold and velocity
    // multiplied together.
    EXPECT_NEAR (r.env.getAttackMultiplier(), std::exp (63.0 * std::log (0.5) / 64.0), 1e-5);
    EXPECT_NEAR (r.env.getReleaseMultiplier(), 2.0 * std::exp (63.0 * std::log (0.25) / 64.0), 1e-5);

    // A retrigger in the Function mode restarts from zero while the note is held.
    EnvelopeRig f;
    f.p.functionFlag = 1;
    f.p.attackRate = 1000;
    f.env.trigger();
    f.env.step();
    f.env.step();
    f.env.step();
    EXPECT_EQ (f.env.getLevel(), 2000);
    // Unlike a start from idle, this goes straight to the attack without a delay step.
    f.env.trigger();
    EXPECT_EQ (f.env.getLevel(), 0);
    EXPECT_EQ (f.env.getStage(), ModEnvelope::attackStage);

    f.env.kill();
    EXPECT_EQ (f.env.getStage(), ModEnvelope::idle);
}

TEST (ModEnvelope, ParameterConversions)
{
    EXPECT_EQ (EnvelopeParameters::rateForTime (44100.0f, 1.0f), (int) (536870880.0 / 44100.5));
    EXPECT_EQ (EnvelopeParameters::delayForTime (48000.0f, 0.0f), 0);
    // 96031 / 64 gives 1500 steps, one second at 32 samples a step. Adding 31 rounds to the
    // nearest step, an exact half going down.
    EXPECT_EQ (EnvelopeParameters::delayForTime (48000.0f, 1.0f), (2 * 48000 + 31) / 64);
    EXPECT_EQ (EnvelopeParameters::sustainFromNormalised (1.0f), 0xffffff);
    EXPECT_EQ (EnvelopeParameters::sustainFromNormalised (0.0f), 0);
    // NaN fails every ordered comparison and has no defined conversion to int, so it needs a
    // result of its own.
    EXPECT_EQ (EnvelopeParameters::sustainFromNormalised (std::nanf ("")), 0);
}
