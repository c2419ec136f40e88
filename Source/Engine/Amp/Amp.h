#pragma once

#include "Core/ParameterNumbers.h"
#include "Core/VoiceEvent.h"

#include <array>
#include <cstdint>
#include <vector>

// Settings shared by all amplifiers. Times are seconds; rates follow the host rate
// fs, the amplifiers run at the engine rate 2 fs.
struct AmpParameters
{
    static constexpr int numLevels = 16;
    static constexpr int numSegments = 15;

    // The envelope moves between these levels (dB); each of the 15 segments is a
    // straight line in dB with its own slope.
    static const std::array<float, numLevels> levelDb;

    AmpParameters() noexcept;

    float sustain;               // linear, never below levels[0]
    int rampLength = 1;          // pan ramp in engine samples
    std::array<float, numLevels> levels {};
    float internalRate = 0.0f;   // 2 fs
    float attackTime = 0.001f;
    float decayTime = 0.001f;
    float releaseTime = 0.001f;
    float attackVelocityCoefficient = 0.0f;
    float releaseVelocityCoefficient = 0.0f;
    float riseFactor = 1.0f;     // sustain glide: +240 / fs dB per engine sample
    float fallFactor = 1.0f;
    float holdMultiplier = 2.0f;
    int hold2 = 0;               // last value of MIDI controller 69

    void setSampleRate (float hostRate) noexcept;
    void setSustain (float normalised) noexcept;

    void computeAttackFactors (int velocity, float* out) const noexcept;
    void computeFallFactors (float time, float factor, float* out) const noexcept;
    void computeDecayFactors (float* out) const noexcept { computeFallFactors (decayTime, 1.0f, out); }
    void computeReleaseFactors (float* out, int velocity) const noexcept;
};

// The last stage of a voice: a sample-accurate amplitude envelope and pan gains,
// writing or adding into the engine's interleaved stereo mix.
class Amp
{
public:
    enum State : int { idle = 0, releaseState = 1, sustainState = 2, decayState = 3, attackState = 4 };

    explicit Amp (AmpParameters* p = nullptr) noexcept : parameters (p) {}
    virtual ~Amp() = default;

    void setParameters (AmpParameters* p) noexcept { parameters = p; }

    // Engine frames start .. end - 1: signal is the voice's signal at frame 0, mix
    // the interleaved stereo buffer at frame 0. The first voice of a span writes
    // (written false), the following ones add; written is set to true.
    void render (const float* signal, float* mix, int start, int end, bool& written) noexcept;

    void noteOn (int velocity, float pan) noexcept;
    void noteOff (int velocity) noexcept;
    void setPan (float x) noexcept;
    void reset() noexcept;

    // Restarts the next attack from the bottom of the level table.
    void restartSegment() noexcept { segment = 0; }

    // Parameter-change refreshes (the bank calls them for active voices).
    void refreshAttack() noexcept;
    void refreshDecay() noexcept;
    void refreshRelease() noexcept;
    void refreshSustain() noexcept;
    void setReleaseVelocity (int v) noexcept { releaseVelocity = v; }

    int getState() const noexcept { return state; }
    float getLevel() const noexcept { return level; }
    int getSegment() const noexcept { return segment; }
    bool isGateOn() const noexcept { return gate != 0; }
    float getGainLeft() const noexcept { return gainLeft; }
    float getGainRight() const noexcept { return gainRight; }
    bool usesDecayCurve() const noexcept { return useDecayCurve != 0; }

    // When the next render starts inside a falling segment at a steady pan, the
    // level it falls from, the factor applied before each frame and the level the
    // segment ends at; false otherwise.
    bool nextFall (float& from, float& factor, float& lower) const noexcept;

    // The levels of that fall worked out ahead (each the previous times the factor),
    // count of them from frame start: the next render emits them as they are when it
    // reaches that frame in that very fall, and forgets them when it ends.
    void setFallAhead (const float* levels, int start, int count, float from, float factor, float lower) noexcept;

private:
    void startAttack() noexcept;
    bool fall (const float* factors, float floorTarget, int& n, int end, const float* signal) noexcept;
    void emit (int n, const float* signal) noexcept;
    void emitHeld (int n, int end, const float* signal) noexcept;
    int emitFalling (int n, int end, float factor, float lower, const float* signal) noexcept;
    void emitSilence (int n) noexcept;
    void stepPan() noexcept;

    AmpParameters* parameters = nullptr;
    const float* signalPointer = nullptr;
    float* out = nullptr;
    uint8_t useDecayCurve = 0;
    uint8_t accumulate = 0;
    uint8_t retrigger = 0;
    uint8_t gate = 0;
    float level = 0.0f;
    int state = idle;
    int segment = 0;
    std::array<float, AmpParameters::numSegments> attackFactors {};
    std::array<float, AmpParameters::numSegments> decayFactors {};
    std::array<float, AmpParameters::numSegments> releaseFactors {};
    float target = 0.0f;
    int attackVelocity = 64;
    int releaseVelocity = 64;
    uint8_t sustainChangePending = 0;
    float gainLeft = 0.5f, gainRight = 0.5f;
    float targetLeft = 0.5f, targetRight = 0.5f, stepLeft = 0.0f, stepRight = 0.0f;
    int rampRemaining = 0;
    const float* aheadLevels = nullptr;
    int aheadStart = 0, aheadCount = 0;
    float aheadFrom = 0.0f, aheadFactor = 0.0f, aheadLower = 0.0f;
};

// The 128 amplifiers with the parameters they share. The engine's block loop applies
// the amplifier events between spans and renders the active voices.
class AmpBank
{
public:
    static constexpr int numVoices = 128;

    AmpBank();

    void setSampleRate (float hostRate) noexcept { parameters.setSampleRate (hostRate); }

    // Parameter and controller events of the amplifier cue that concern the shared
    // parameters (velocity coefficients, times, sustain, hold 2). Returns false for
    // codes this bank does not handle (the note codes address voices through their
    // note groups and are dispatched by the engine).
    bool applyParameterEvent (const VoiceEvent& e) noexcept;

    // After events: refreshes the voices set in the 16-byte mask and clears the flags.
    void refreshVoices (const uint8_t* activeMask) noexcept;
    bool hasPendingChanges() const noexcept { return changeFlags != 0 || sustainChanged != 0; }

    void resetAll() noexcept;

    // Before the voices set in the 16-byte mask render frames start .. end - 1: the
    // levels of every fall they begin with, worked out for many voices side by side
    // (a falling level is a chain of products that one voice alone must wait on).
    void computeFallsAhead (const uint8_t* activeMask, int start, int end) noexcept;

    // Frames of a fall worked out ahead per voice: the engine frames of a 256-sample
    // host block, beyond which a voice's fall goes on by itself.
    static constexpr int aheadFrames = 512;

    AmpParameters parameters;
    std::array<Amp, numVoices> amps;

    enum ChangeFlag : int { attackChanged = 1, decayChanged = 2, releaseChanged = 4 };
    int changeFlags = 0;
    uint8_t sustainChanged = 0;

private:
    std::vector<float> aheadLevels;  // per voice, aheadFrames levels
    std::vector<float> aheadScratch; // a group's levels frame by frame, sixteen lanes wide
};
