#pragma once

#include <array>

// Every parameter's number, named after its identifier. A parameter's number is its
// row in the parameter name table (Parameters/ParameterNames.h) and the code of its
// engine events, so the engine, the effects and the product all take the numbers
// from here; `ParameterNumbers.EveryRowIsNamedAfterItsIdentifier` checks each line
// against the table. Rows marked "name only" create no parameter.
namespace ParameterNumber
{
    // The filter
    constexpr int filterType                   =   0; // "FilterType"
    constexpr int filterQ                      =   1; // "FilterQ"
    constexpr int filterFreq                   =   2; // "FilterFreq"
    constexpr int filterSep                    =   3; // "FilterSep"
    constexpr int filterDrive                  =   4; // "FilterDrive"
    constexpr int kbdPitchToFilter             =   5; // "KbdPitchToFilter"
    constexpr int envToFilter                  =   6; // "EnvToFilter"
    constexpr int filterEnvSource              =   7; // "FilterEnvSource"

    // Volume, oscillators, keyboard and tempo
    constexpr int volume                       =   8; // "Volume"
    constexpr int osc1Waveform                 =   9; // "Osc1Waveform"
    constexpr int osc2Waveform                 =  10; // "Osc2Waveform"
    constexpr int osc2Octave                   =  11; // "Osc2Octave"
    constexpr int osc2Transpose                =  12; // "Osc2Transpose"
    constexpr int osc2Detune                   =  13; // "Osc2Detune"
    constexpr int pulseWidth1                  =  14; // "PulseWidth1"
    constexpr int pulseWidth2                  =  15; // "PulseWidth2"
    constexpr int masterOctave                 =  16; // "MasterOctave"
    constexpr int triggering                   =  17; // "Triggering"
    constexpr int tempo                        =  18; // "Tempo"
    constexpr int gateTime                     =  19; // "GateTime"
    constexpr int function                     =  20; // "Function"

    // Velocity and the envelopes
    constexpr int kbdVelToAttack               =  21; // "KbdVelToAttack"
    constexpr int kbdVelToRelease              =  22; // "KbdVelToRelease"
    constexpr int kbdVelToDrive                =  23; // "KbdVelToDrive"
    constexpr int kbdVelToFilter               =  24; // "KbdVelToFilter"
    constexpr int ampAttack                    =  25; // "AmpAttack"
    constexpr int ampDecay                     =  26; // "AmpDecay"
    constexpr int ampSustain                   =  27; // "AmpSustain"
    constexpr int ampRelease                   =  28; // "AmpRelease"
    constexpr int filterAttack                 =  29; // "FilterAttack"
    constexpr int filterDecay                  =  30; // "FilterDecay"
    constexpr int filterSustain                =  31; // "FilterSustain"
    constexpr int filterRelease                =  32; // "FilterRelease"
    constexpr int filterDelay                  =  33; // "FilterDelay"

    // Arpeggiator, hold, chord memory, tempo source
    constexpr int arpeggio                     =  34; // "Arpeggio"
    constexpr int arpeggioOctDir               =  35; // "ArpeggioOctDir"
    constexpr int arpeggioOctM1                =  36; // "ArpeggioOctM1"
    constexpr int arpeggioOctP1                =  37; // "ArpeggioOctP1"
    constexpr int arpeggioOctP2                =  38; // "ArpeggioOctP2"
    constexpr int arpeggioOrder                =  39; // "ArpeggioOrder"
    constexpr int keyboardHold                 =  40; // "KeyboardHold"
    constexpr int chordMemory                  =  41; // "ChordMemory"
    constexpr int tempoExternal                =  42; // "TempoExternal"

    // Chorus level and mode, the mixer, and the previous version's controller routes
    constexpr int chorusLevel                  =  43; // "ChorusLevel"
    constexpr int chorusMode                   =  44; // "ChorusMode"
    constexpr int effectActive                 =  45; // "EffectActive", name only
    constexpr int oscMix                       =  46; // "OscMix"
    constexpr int noiseMix                     =  47; // "NoiseMix"
    constexpr int ringModulation               =  48; // "RingModulation"
    constexpr int modToPitch                   =  49; // "ModToPitch", name only
    constexpr int pitchController              =  50; // "PitchController", name only
    constexpr int modToFilter                  =  51; // "ModToFilter", name only
    constexpr int filterController             =  52; // "FilterController", name only

    // Glide and the two LFOs
    constexpr int glideType                    =  53; // "GlideType"
    constexpr int glideTime                    =  54; // "GlideTime"
    constexpr int lfo1Waveform                 =  55; // "LFO1Waveform"
    constexpr int lfo1Rate                     =  56; // "LFO1Rate"
    constexpr int lfo1Intro                    =  57; // "LFO1Intro"
    constexpr int lfo1TablePosition            =  58; // "LFO1TablePosition"
    constexpr int lfo1Sync                     =  59; // "LFO1Sync"
    constexpr int lfo1Retrigger                =  60; // "LFO1Retrigger"
    constexpr int lfo2Waveform                 =  61; // "LFO2Waveform"
    constexpr int lfo2Rate                     =  62; // "LFO2Rate"
    constexpr int lfo2Intro                    =  63; // "LFO2Intro"
    constexpr int lfo2TablePosition            =  64; // "LFO2TablePosition"
    constexpr int lfo2Sync                     =  65; // "LFO2Sync"
    constexpr int lfo2Retrigger                =  66; // "LFO2Retrigger"

    // Modulation routes
    constexpr int lfoToPitch                   =  67; // "LFOtoPitch"
    constexpr int lfoToPitchSource             =  68; // "LFOtoPitchSource"
    constexpr int auxModLfoMix                 =  69; // "AuxModLfoMix"
    constexpr int lfoToFilter                  =  70; // "LFOtoFilter"
    constexpr int lfoToFilterSource            =  71; // "LFOtoFilterSource"
    constexpr int pitchModSum                  =  72; // "PitchModSum"
    constexpr int auxModAmount                 =  73; // "AuxModAmount"
    constexpr int auxModEnvelope               =  74; // "AuxModEnvelope"
    constexpr int auxModEnvSource              =  75; // "AuxModEnvSource"
    constexpr int auxModSum                    =  76; // "AuxModSum"
    constexpr int auxModWheel                  =  77; // "AuxModWheel", name only
    constexpr int auxController                =  78; // "AuxController", name only
    constexpr int auxModDestination            =  79; // "AuxModDestination"
    constexpr int filtEnvToPitch               =  80; // "FiltEnvToPitch"
    constexpr int pitchEnvSource               =  81; // "PitchEnvSource"

    // Chorus and echo
    constexpr int chorusRate                   =  82; // "ChorusRate"
    constexpr int chorusDepth                  =  83; // "ChorusDepth"
    constexpr int chorusState                  =  84; // "ChorusState"
    constexpr int delayMixLeft                 =  85; // "DelayMixLeft"
    constexpr int delayMixRight                =  86; // "DelayMixRight"
    constexpr int delayFeedbackLeft            =  87; // "DelayFeedbackLeft"
    constexpr int delayFeedbackRight           =  88; // "DelayFeedbackRight"
    constexpr int delayLengthLeft              =  89; // "DelayLengthLeft"
    constexpr int delayLengthRight             =  90; // "DelayLengthRight"
    constexpr int delayLengthLeftSync          =  91; // "DelayLengthLeftSync"
    constexpr int delayLengthRightSync         =  92; // "DelayLengthRightSync"
    constexpr int delayHighpass                =  93; // "DelayHighpass"
    constexpr int delayLowpass                 =  94; // "DelayLowpass"
    constexpr int delayDucking                 =  95; // "DelayDucking"
    constexpr int delayFeedbackMode            =  96; // "DelayFeedbackMode"
    constexpr int delayState                   =  97; // "DelayState"
    constexpr int delaySync                    =  98; // "DelaySync"
    constexpr int delayLink                    =  99; // "DelayLink"

    // Unison and the LFOs' table routes
    constexpr int unisonMode                   = 100; // "UnisonMode"
    constexpr int unisonDetune                 = 101; // "UnisonDetune"
    constexpr int unisonSpread                 = 102; // "UnisonSpread"
    constexpr int lfoToTable1Position          = 103; // "LFOToTable1Position"
    constexpr int lfoToTable1Source            = 104; // "LFOToTable1Source"
    constexpr int lfoToTable2Position          = 105; // "LFOToTable2Position"
    constexpr int lfoToTable2Source            = 106; // "LFOToTable2Source"

    // The four controllers' amounts and destinations: 14 rows each (13 amounts, then the destination), mod wheel, aftertouch, expression, velocity
    constexpr int modWheelDriveAmount          = 107; // "ModWheelDriveAmount"
    constexpr int modWheelFilterFreqAmount     = 108; // "ModWheelFilterFreqAmount"
    constexpr int modWheelFilterSepAmount      = 109; // "ModWheelFilterSepAmount"
    constexpr int modWheelFilterQAmount        = 110; // "ModWheelFilterQAmount"
    constexpr int modWheelOsc1TablePosAmount   = 111; // "ModWheelOsc1TablePosAmount"
    constexpr int modWheelOsc2TablePosAmount   = 112; // "ModWheelOsc2TablePosAmount"
    constexpr int modWheelLfo1Rate             = 113; // "ModWheelLFO1Rate"
    constexpr int modWheelLfo2Rate             = 114; // "ModWheelLFO2Rate"
    constexpr int modWheelLfo1TablePosAmount   = 115; // "ModWheelLFO1TablePosAmount"
    constexpr int modWheelLfo2TablePosAmount   = 116; // "ModWheelLFO2TablePosAmount"
    constexpr int modWheelPitchAmount          = 117; // "ModWheelPitchAmount"
    constexpr int modWheelFilterAmount         = 118; // "ModWheelFilterAmount"
    constexpr int modWheelAuxAmount            = 119; // "ModWheelAuxAmount"
    constexpr int modWheelDest                 = 120; // "ModWheelDest"
    constexpr int aftertouchDriveAmount        = 121; // "AftertouchDriveAmount"
    constexpr int aftertouchFilterFreqAmount   = 122; // "AftertouchFilterFreqAmount"
    constexpr int aftertouchFilterSepAmount    = 123; // "AftertouchFilterSepAmount"
    constexpr int aftertouchFilterQAmount      = 124; // "AftertouchFilterQAmount"
    constexpr int aftertouchOsc1TablePosAmount = 125; // "AftertouchOsc1TablePosAmount"
    constexpr int aftertouchOsc2TablePosAmount = 126; // "AftertouchOsc2TablePosAmount"
    constexpr int aftertouchLfo1Rate           = 127; // "AftertouchLFO1Rate"
    constexpr int aftertouchLfo2Rate           = 128; // "AftertouchLFO2Rate"
    constexpr int aftertouchLfo1TablePosAmount = 129; // "AftertouchLFO1TablePosAmount"
    constexpr int aftertouchLfo2TablePosAmount = 130; // "AftertouchLFO2TablePosAmount"
    constexpr int aftertouchPitchAmount        = 131; // "AftertouchPitchAmount"
    constexpr int aftertouchFilterAmount       = 132; // "AftertouchFilterAmount"
    constexpr int aftertouchAuxAmount          = 133; // "AftertouchAuxAmount"
    constexpr int aftertouchDest               = 134; // "AftertouchDest"
    constexpr int expressionDriveAmount        = 135; // "ExpressionDriveAmount"
    constexpr int expressionFilterFreqAmount   = 136; // "ExpressionFilterFreqAmount"
    constexpr int expressionFilterSepAmount    = 137; // "ExpressionFilterSepAmount"
    constexpr int expressionFilterQAmount      = 138; // "ExpressionFilterQAmount"
    constexpr int expressionOsc1TablePosAmount = 139; // "ExpressionOsc1TablePosAmount"
    constexpr int expressionOsc2TablePosAmount = 140; // "ExpressionOsc2TablePosAmount"
    constexpr int expressionLfo1Rate           = 141; // "ExpressionLFO1Rate"
    constexpr int expressionLfo2Rate           = 142; // "ExpressionLFO2Rate"
    constexpr int expressionLfo1TablePosAmount = 143; // "ExpressionLFO1TablePosAmount"
    constexpr int expressionLfo2TablePosAmount = 144; // "ExpressionLFO2TablePosAmount"
    constexpr int expressionPitchAmount        = 145; // "ExpressionPitchAmount"
    constexpr int expressionFilterAmount       = 146; // "ExpressionFilterAmount"
    constexpr int expressionAuxAmount          = 147; // "ExpressionAuxAmount"
    constexpr int expressionDest               = 148; // "ExpressionDest"
    constexpr int velocityDriveAmount          = 149; // "VelocityDriveAmount"
    constexpr int velocityFilterFreqAmount     = 150; // "VelocityFilterFreqAmount"
    constexpr int velocityFilterSepAmount      = 151; // "VelocityFilterSepAmount"
    constexpr int velocityFilterQAmount        = 152; // "VelocityFilterQAmount"
    constexpr int velocityOsc1TablePosAmount   = 153; // "VelocityOsc1TablePosAmount"
    constexpr int velocityOsc2TablePosAmount   = 154; // "VelocityOsc2TablePosAmount"
    constexpr int velocityLfo1Rate             = 155; // "VelocityLFO1Rate"
    constexpr int velocityLfo2Rate             = 156; // "VelocityLFO2Rate"
    constexpr int velocityLfo1TablePosAmount   = 157; // "VelocityLFO1TablePosAmount"
    constexpr int velocityLfo2TablePosAmount   = 158; // "VelocityLFO2TablePosAmount"
    constexpr int velocityPitchAmount          = 159; // "VelocityPitchAmount"
    constexpr int velocityFilterAmount         = 160; // "VelocityFilterAmount"
    constexpr int velocityAuxAmount            = 161; // "VelocityAuxAmount"
    constexpr int velocityDest                 = 162; // "VelocityDest"

    // Noise, glide spread, pan
    constexpr int noiseType                    = 163; // "NoiseType"
    constexpr int glideSpread                  = 164; // "GlideSpread"
    constexpr int panMode                      = 165; // "PanMode"
    constexpr int panSpread                    = 166; // "PanSpread"

    // Reverb
    constexpr int reverbSize                   = 167; // "ReverbSize"
    constexpr int reverbPredelay               = 168; // "ReverbPredelay"
    constexpr int reverbModFreq                = 169; // "ReverbModFreq"
    constexpr int reverbModDepth               = 170; // "ReverbModDepth"
    constexpr int reverbDamping                = 171; // "ReverbDamping"
    constexpr int reverbDecay                  = 172; // "ReverbDecay"
    constexpr int reverbMix                    = 173; // "ReverbMix"
    constexpr int reverbState                  = 174; // "ReverbState"

    // Bend, wavetable positions, clocks, chords, wheels
    constexpr int bendRangeUp                  = 175; // "BendRangeUp"
    constexpr int bendRangeDown                = 176; // "BendRangeDown"
    constexpr int osc1WavetablePosition        = 177; // "Osc1WavetablePosition"
    constexpr int osc2WavetablePosition        = 178; // "Osc2WavetablePosition"
    constexpr int envRepeatRate                = 179; // "EnvRepeatRate"
    constexpr int arpeggioRate                 = 180; // "ArpeggioRate"
    constexpr int chordKey                     = 181; // "ChordKey"
    constexpr int chordMode                    = 182; // "ChordMode"
    constexpr int pitchBend                    = 183; // "PitchBend"
    constexpr int modWheelInput                = 184; // "ModWheelInput"

    // The four controllers' destination choices; each controller's amount is the
    // parameter before its destination.
    constexpr std::array<int, 4> controllerDestinations { { modWheelDest, aftertouchDest, expressionDest, velocityDest } };
}

// The codes the MIDI pass queues for controllers 64 to 69 (the pedals): the base
// plus the controller number, 678 to 683.
namespace ControllerCode
{
    constexpr int base = 614;

    constexpr int of (int controllerNumber) noexcept { return base + controllerNumber; }
}
