#pragma once

#include <cstdint>

// Shared settings of one kind of modulation envelope (index 0 follows the amplifier
// envelope parameters, index 1 the filter envelope), written by parameter events.
// Levels are 24-bit; rates are 24-bit units per sub-block of 32 host samples.
struct EnvelopeParameters
{
    static constexpr int maxLevel = 0xffffff;

    int delay = 0;         // sub-blocks before the attack
    int attackRate = maxLevel;
    int decayRate = maxLevel;
    int sustainLevel = 0;  // 0 .. maxLevel
    int releaseRate = maxLevel;
    float attackVelocityCoefficient = 0.0f;  // ln (1 / KbdVelToAttack) / 64
    float releaseVelocityCoefficient = 0.0f; // ln (1 / KbdVelToRelease) / 64
    uint8_t holdFlag = 0;
    float holdMultiplier = 2.0f;
    float releaseMultiplier = 1.0f; // holdMultiplier while the hold flag was set at the last recompute
    uint8_t functionFlag = 0;

    // Rate that moves the full 24-bit range in the given time at host rate fs.
    static int rateForTime (float hostRate, float seconds) noexcept;
    // Filter-envelope delay in sub-blocks.
    static int delayForTime (float hostRate, float seconds) noexcept;
    static int sustainFromNormalised (float v) noexcept;
};

// A control-rate envelope of one note group: one step per sub-block.
class ModEnvelope
{
public:
    enum Stage : int { idle = 0, releaseStage = 1, sustainStage = 2, decayStage = 3, attackStage = 4, delayStage = 5 };

    explicit ModEnvelope (EnvelopeParameters* p = nullptr) noexcept : parameters (p) {}
    virtual ~ModEnvelope() = default;

    void setParameters (EnvelopeParameters* p) noexcept { parameters = p; }

    void trigger() noexcept;             // gate on
    void release() noexcept { gate = 0; } // gate off
    void kill() noexcept;
    void setVelocity (int velocity) noexcept;
    void recomputeRelease() noexcept;
    void step() noexcept;

    int getLevel() const noexcept { return level; }
    int getStage() const noexcept { return stage; }
    bool isGateOn() const noexcept { return gate != 0; }
    float getAttackMultiplier() const noexcept { return attackMultiplier; }
    float getReleaseMultiplier() const noexcept { return releaseMultiplier; }

    // The two bytes the control-rate modulation reads.
    int getLevelByte() const noexcept { return (level >> 16) & 0xff; }
    int getSustainByte() const noexcept { return parameters != nullptr ? (parameters->sustainLevel >> 16) & 0xff : 0; }

    // Engine reset.
    void resetState() noexcept { level = 0; stage = idle; }

private:
    void attackStep() noexcept;

    EnvelopeParameters* parameters = nullptr;
    int level = 0;
    int stage = idle;
    uint8_t gate = 0;
    int delayCounter = 0;
    float attackMultiplier = 1.0f;
    float releaseMultiplier = 1.0f;
    float releaseVelocityFactor = 1.0f;
};
