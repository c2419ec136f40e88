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

    // One pair's share of a call to processPairs. Input and output point at the first
    // sample of the call (the carried samples, if any); a voice not selected by
    // pairState is neither read nor written and its stages keep their state.
    struct PairJob
    {
        DualFilterStandard* filter;
        const float* input[2];
        float* output[2];
        const uint32_t* words[2];
        int pairState;
    };

    // The work of process() for many pairs at once: the stages of several pairs step
    // side by side, which hides the latency of each stage's long serial chain. All
    // jobs share the sample counts and the type.
    static void processPairs (const PairJob* jobs, int numJobs, int carriedCount, int newCount, int type) noexcept;

    alignas (16) float bandState[4] {};
    alignas (16) float lowState[4] {};
    alignas (16) float high[4] {};
    alignas (16) float lowOut[4] {};
    alignas (16) float bandOut[4] {};
    alignas (16) float clipError[4] {};
    alignas (16) float g[4] {};       // frequency coefficient
    alignas (16) float q[4] {};       // damping
    alignas (16) float gStep[4] {};
    alignas (16) float qStep[4] {};

    // True when the voice's two stages hold bit-equal state and coefficients: under a
    // parallel type that takes the same output of both, stepping one stage and using it
    // twice gives the same samples as stepping both.
    bool stagesAreTwins (int voice) const noexcept;

    // The twin voices of one call to processPairs, their state kept lane by lane from
    // the call's first sub-block to its end (defined beside the kernels).
    struct TwinLanes;

private:
    static void processWithTwins (const PairJob* jobs, int numJobs, int carriedCount, int newCount, int type) noexcept;
    static void runCall (const PairJob* jobs, int numJobs, TwinLanes* twins, int carriedCount, int newCount, int type) noexcept;
    static void runSamples (const PairJob* jobs, int numJobs, TwinLanes* twins, int offset, int numSamples, int type) noexcept;
    void setStepsTowards (int voice, uint32_t word) noexcept;
    bool stateIsFinite (int voice) const noexcept;
    void recoverVoice (int voice, float* out, int numSamples) noexcept;
};
