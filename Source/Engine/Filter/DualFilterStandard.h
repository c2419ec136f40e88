#pragma once

#include "DualFilter.h"

// Two nonlinear state-variable stages per voice, for the two voices of a pair. Each
// stage runs twice per engine sample. Its integrators are stored with an offset of
// 0.528 and clipped asymmetrically, and the part of the bandpass beyond the clip
// threshold feeds back, so that loud inputs and strong resonance saturate instead of
// running away.
//
// Per-stage arrays are indexed k = 2 x voice + stage.
class DualFilterStandard : public DualFilter
{
public:
    // Constants of the stage.
    static constexpr float feedbackGain      = 0.182f;
    static constexpr float bandOffset        = 0.528f;
    static constexpr float lowOffset         = 0.528f;
    static constexpr float feedbackScale     = 1.25f;
    static constexpr float lowClamp          = 1.77376f;
    static constexpr float lowFloor          = -1.8182f;
    static constexpr float highClamp         = 1.72876f;
    static constexpr float bandClamp         = 1.77376f;
    static constexpr float bandFloor         = -1.72332f;
    static constexpr float feedbackThreshold = 0.28f;

    DualFilterStandard() = default;

    void resetPair (int type) noexcept override;
    void resetVoice (int voice, int type) noexcept override;
    void process (const FilterIO* io, const uint32_t* const* controlWords, int pairState,
                  int inputOffset, int carriedCount, int newCount, int type) noexcept override;

    // One step of one stage on input x; the stage's outputs are then lowOut, bandOut
    // and high at index 2 x voice + stageIndex.
    void stage (float x, int voice, int stageIndex) noexcept;

    float bandState[4] {};
    float lowState[4] {};
    float high[4] {};
    float lowOut[4] {};
    float bandOut[4] {};
    float clipError[4] {};
    float g[4] {};       // frequency coefficient
    float q[4] {};       // damping
    float gStep[4] {};
    float qStep[4] {};

private:
    void processVoice (int voice, const float* in, float* out, const uint32_t* words,
                       int carriedCount, int newCount, int type) noexcept;
    void runSamples (int voice, const float* in, float* out, int numSamples, int type) noexcept;
    void setStepsTowards (int voice, uint32_t word) noexcept;
    bool stateIsFinite (int voice) const noexcept;
    void recoverVoice (int voice, float* out, int numSamples) noexcept;
};
