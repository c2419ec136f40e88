#pragma once

#include "Core/ParameterNumbers.h"

// Event codes of the parameters that the effects chain applies, with the units their
// values arrive in. A parameter's event code is its number (Core/ParameterNumbers.h).
namespace EffectsCode
{
    constexpr int volume              = ParameterNumber::volume; // float linear amplitude
    constexpr int chorusLevel         = ParameterNumber::chorusLevel; // int percent 0..100
    constexpr int chorusMode          = ParameterNumber::chorusMode; // int 1..4
    constexpr int effectActive        = ParameterNumber::effectActive; // name only; silences the echo
    constexpr int chorusRate          = ParameterNumber::chorusRate; // float Hz
    constexpr int chorusDepth         = ParameterNumber::chorusDepth; // float ms
    constexpr int chorusState         = ParameterNumber::chorusState; // int 0/1
    constexpr int delayMixLeft        = ParameterNumber::delayMixLeft; // float percent
    constexpr int delayMixRight       = ParameterNumber::delayMixRight; // float percent
    constexpr int delayFeedbackLeft   = ParameterNumber::delayFeedbackLeft; // int percent
    constexpr int delayFeedbackRight  = ParameterNumber::delayFeedbackRight; // int percent
    constexpr int delayLengthLeft     = ParameterNumber::delayLengthLeft; // int ms
    constexpr int delayLengthRight    = ParameterNumber::delayLengthRight; // int ms
    constexpr int delayLengthLeftSync = ParameterNumber::delayLengthLeftSync; // int division index
    constexpr int delayLengthRightSync= ParameterNumber::delayLengthRightSync; // int division index
    constexpr int delayHighpass       = ParameterNumber::delayHighpass; // float Hz
    constexpr int delayLowpass        = ParameterNumber::delayLowpass; // float kHz
    constexpr int delayDucking        = ParameterNumber::delayDucking; // int percent -100..100
    constexpr int delayFeedbackMode   = ParameterNumber::delayFeedbackMode; // int 0 direct / 1 crossed
    constexpr int delayState          = ParameterNumber::delayState; // int 0/1
    constexpr int delaySync           = ParameterNumber::delaySync; // int 0/1
    constexpr int delayLink           = ParameterNumber::delayLink; // routed here, changes nothing
    constexpr int reverbSize          = ParameterNumber::reverbSize; // float 0..2
    constexpr int reverbPredelay      = ParameterNumber::reverbPredelay; // float s 0..1
    constexpr int reverbModFreq       = ParameterNumber::reverbModFreq; // float Hz
    constexpr int reverbModDepth      = ParameterNumber::reverbModDepth; // float ms
    constexpr int reverbDamping       = ParameterNumber::reverbDamping; // float -1..1
    constexpr int reverbDecay         = ParameterNumber::reverbDecay; // float 0..1
    constexpr int reverbMix           = ParameterNumber::reverbMix; // float 0..1
    constexpr int reverbState         = ParameterNumber::reverbState; // int 0/1
}
