#pragma once

#include <cstdint>

// Per-voice pointers into the oscillator bank's and the mixer's buffers. The engine
// keeps one record per voice; the control-rate modulation writes through the first
// six (one value per sub-block), the mixer reads the three source outputs.
struct VoiceBufferPointers
{
    // Filled by Oscillators::publishBufferPointers, in order of use.
    int16_t* pulseWidth1 = nullptr;
    int16_t* pulseWidth2 = nullptr;
    int32_t* pitch1 = nullptr;
    int32_t* tablePosition1 = nullptr;
    int32_t* pitch2 = nullptr;
    int32_t* tablePosition2 = nullptr;
    float* output1 = nullptr;
    float* output2 = nullptr;
    float* noiseOutput = nullptr;

    // Filled by the oscillator mixer: its per-sub-block gains and its output.
    float* noiseGain = nullptr;
    float* osc1Gain = nullptr;
    float* osc2Gain = nullptr;
    float* ringGain = nullptr;
    float* mixOutput = nullptr;
};
