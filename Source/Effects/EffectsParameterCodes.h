#pragma once

// Event codes of the parameters that the effects chain applies. A parameter's event
// code is its number in the parameter name table.
namespace EffectsCode
{
    constexpr int volume              = 8;   // "Volume", float linear amplitude
    constexpr int chorusLevel         = 43;  // "ChorusLevel", int percent 0..100
    constexpr int chorusMode          = 44;  // "ChorusMode", int 1..4
    constexpr int effectActive        = 45;  // "EffectActive", name only; silences the echo
    constexpr int chorusRate          = 82;  // "ChorusRate", float Hz
    constexpr int chorusDepth         = 83;  // "ChorusDepth", float ms
    constexpr int chorusState         = 84;  // "ChorusState", int 0/1
    constexpr int delayMixLeft        = 85;  // "DelayMixLeft", float percent
    constexpr int delayMixRight       = 86;  // "DelayMixRight", float percent
    constexpr int delayFeedbackLeft   = 87;  // "DelayFeedbackLeft", int percent
    constexpr int delayFeedbackRight  = 88;  // "DelayFeedbackRight", int percent
    constexpr int delayLengthLeft     = 89;  // "DelayLengthLeft", int ms
    constexpr int delayLengthRight    = 90;  // "DelayLengthRight", int ms
    constexpr int delayLengthLeftSync = 91;  // "DelayLengthLeftSync", int division index
    constexpr int delayLengthRightSync= 92;  // "DelayLengthRightSync", int division index
    constexpr int delayHighpass       = 93;  // "DelayHighpass", float Hz
    constexpr int delayLowpass        = 94;  // "DelayLowpass", float kHz
    constexpr int delayDucking        = 95;  // "DelayDucking", int percent -100..100
    constexpr int delayFeedbackMode   = 96;  // "DelayFeedbackMode", int 0 direct / 1 crossed
    constexpr int delayState          = 97;  // "DelayState", int 0/1
    constexpr int delaySync           = 98;  // "DelaySync", int 0/1
    constexpr int delayLink           = 99;  // "DelayLink": routed here, changes nothing
    constexpr int reverbSize          = 167; // "ReverbSize", float 0..2
    constexpr int reverbPredelay      = 168; // "ReverbPredelay", float s 0..1
    constexpr int reverbModFreq       = 169; // "ReverbModFreq", float Hz
    constexpr int reverbModDepth      = 170; // "ReverbModDepth", float ms
    constexpr int reverbDamping       = 171; // "ReverbDamping", float -1..1
    constexpr int reverbDecay         = 172; // "ReverbDecay", float 0..1
    constexpr int reverbMix           = 173; // "ReverbMix", float 0..1
    constexpr int reverbState         = 174; // "ReverbState", int 0/1
}
