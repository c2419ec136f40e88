#include "PluginProcessor.h"
#include "Parameters/Tvx_ValueTreeState.h"
#include "Effects/Echo.h"
#include "Effects/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>
#include <set>
#include <typeinfo>

// The parameter table as a host sees it, written out here independently of the
// layout code so that a slip in either shows up as a difference.
namespace
{
struct NameRow
{
    const char* identifier;
    const char* shortName;
    const char* longName;
};

const NameRow expectedNames[] = {
    { "FilterType", "Flt Typ", "Filter Type" },
    { "FilterQ", "Flt Q", "Filter Q" },
    { "FilterFreq", "Flt Frq", "Filter Freq" },
    { "FilterSep", "Flt Sep", "Filter Sep" },
    { "FilterDrive", "Flt Drv", "Filter Drive" },
    { "KbdPitchToFilter", "Kbd Trk", "Kbd->Filter" },
    { "EnvToFilter", "Flt Env", "Env->Filter" },
    { "FilterEnvSource", "FltESrc", "Filter Env Source" },
    { "Volume", "Volume", "Volume" },
    { "Osc1Waveform", "Osc Wav 1", "Osc1 Wave" },
    { "Osc2Waveform", "Osc Wav 2", "Osc2 Wave" },
    { "Osc2Octave", "O2 Oct", "Osc2 Octave" },
    { "Osc2Transpose", "O2 Trns", "Osc2 Transpose" },
    { "Osc2Detune", "O2 Detn", "Osc2 Detune" },
    { "PulseWidth1", "PW1", "Pulse Width 1" },
    { "PulseWidth2", "PW2", "Pulse Width 2" },
    { "MasterOctave", "Octave", "Master Octave" },
    { "Triggering", "Trigger", "Triggering" },
    { "Tempo", "Tempo", "Tempo" },
    { "GateTime", "Gte Tme", "Gate Time" },
    { "Function", "Funct", "Function" },
    { "KbdVelToAttack", "Vel Atk", "Vel->Attack" },
    { "KbdVelToRelease", "Vel Rel", "Vel->Release" },
    { "KbdVelToDrive", "Vel Drv", "Vel->Drive" },
    { "KbdVelToFilter", "Vel Env 2", "Vel->Env2" },
    { "AmpAttack", "Amp Atk", "Amp Attack" },
    { "AmpDecay", "Amp Dec", "Amp Decay" },
    { "AmpSustain", "Amp Sus", "Amp Sustain" },
    { "AmpRelease", "Amp Rel", "Amp Release" },
    { "FilterAttack", "Flt Atk", "Filter Attack" },
    { "FilterDecay", "Flt Dec", "Filter Decay" },
    { "FilterSustain", "Flt Sus", "Filter Sustain" },
    { "FilterRelease", "Flt Rel", "Filter Release" },
    { "FilterDelay", "Flt Dly", "Filter Delay" },
    { "Arpeggio", "Arp Type", "Arpeggio" },
    { "ArpeggioOctDir", "Arp Oct", "Arpeggio Octave" },
    { "ArpeggioOctM1", "ArpOct-1", "Arpeggio Oct -1" },
    { "ArpeggioOctP1", "ArpOct+1", "Arpeggio Oct +1" },
    { "ArpeggioOctP2", "ArpOct+2", "Arpeggio Oct +2" },
    { "ArpeggioOrder", "ArpOrder", "Arpeggio Order" },
    { "KeyboardHold", "Kbd Hld", "Kbd Hold" },
    { "ChordMemory", "ChrdMem", "Chord Memory" },
    { "TempoExternal", "Clock", "Tempo Source" },
    { "ChorusLevel", "Chorus", "Chorus Level" },
    { "ChorusMode", "ChrsMode", "Chorus Mode" },
    { "EffectActive", "FX On", "Effects Active" },
    { "OscMix", "Osc Mx", "Osc Mix" },
    { "NoiseMix", "Nse Mx", "Noise Mix" },
    { "RingModulation", "Ring Mod", "Ring Modulation" },
    { "ModToPitch", "Cont Ptch", "Controller->Pitch" },
    { "PitchController", "Pitch Cnt", "Pitch Controller" },
    { "ModToFilter", "Cont Filt", "Controller->Filter" },
    { "FilterController", "Filt Cnt", "Filter Controller" },
    { "GlideType", "Gld Typ", "Glide Type" },
    { "GlideTime", "Gld Tme", "Glide Time" },
    { "LFO1Waveform", "Lfo1Wave", "LFO 1 Waveform" },
    { "LFO1Rate", "Lfo1Rte", "LFO 1 Rate" },
    { "LFO1Intro", "Lfo1Intro", "LFO 1 Intro" },
    { "LFO1TablePosition", "LFO 1 Table Position", "LFO 1 Table Position" },
    { "LFO1Sync", "Lfo1Snc", "LFO 1 Sync" },
    { "LFO1Retrigger", "Lfo1Rtrg", "LFO 1 Retrigger" },
    { "LFO2Waveform", "Lfo2Wave", "LFO 2 Waveform" },
    { "LFO2Rate", "Lfo2Rte", "LFO 2 Rate" },
    { "LFO2Intro", "Lfo2Intro", "LFO 2 Intro" },
    { "LFO2TablePosition", "LFO 2 Table Position", "LFO 2 Table Position" },
    { "LFO2Sync", "Lfo2Snc", "LFO 2 Sync" },
    { "LFO2Retrigger", "Lfo2Rtrg", "LFO 2 Retrigger" },
    { "LFOtoPitch", "Lfo Ptch", "LFO->Pitch" },
    { "LFOtoPitchSource", "PitchLFO", "Pitch LFO" },
    { "AuxModLfoMix", "Aux LFO", "Aux LFO" },
    { "LFOtoFilter", "Lfo Flt", "LFO->Filter" },
    { "LFOtoFilterSource", "FiltLFO", "Filter LFO" },
    { "PitchModSum", "SumPitchM", "Sum Pitch Mods" },
    { "AuxModAmount", "AxLfoAmt", "Aux Lfo Amount" },
    { "AuxModEnvelope", "AxEnvAmt", "Aux Envelope Amount" },
    { "AuxModEnvSource", "AxEnvArc", "Aux Envelope Source" },
    { "AuxModSum", "SumAuxM", "Sum Aux Mods" },
    { "AuxModWheel", "MW Aux", "Controller->Aux" },
    { "AuxController", "Aux Cnt", "Aux Controller" },
    { "AuxModDestination", "AxModDst", "Aux Mod Dest" },
    { "FiltEnvToPitch", "Env2 Ptch", "Env->Pitch" },
    { "PitchEnvSource", "PtchESrc", "Pitch Env Source" },
    { "ChorusRate", "Chr Rte", "Chorus Rate" },
    { "ChorusDepth", "Chr Depth", "Chorus Depth" },
    { "ChorusState", "Chr State", "Chorus State" },
    { "DelayMixLeft", "DL Mix", "Delay Left Mix" },
    { "DelayMixRight", "DR Mix", "Delay Right Mix" },
    { "DelayFeedbackLeft", "DL Fbk", "Delay Left Feedback" },
    { "DelayFeedbackRight", "DR Fbk", "Delay Right Feedback" },
    { "DelayLengthLeft", "DL Len", "Delay Left Length" },
    { "DelayLengthRight", "DR Len", "Delay Right Length" },
    { "DelayLengthLeftSync", "DL Len syn", "Delay Left Length Sync" },
    { "DelayLengthRightSync", "DR Len syn", "Delay Right Length Sync" },
    { "DelayHighpass", "Del HP", "Delay Highpass Cutoff" },
    { "DelayLowpass", "Del LP", "Delay Lowpass Cutoff" },
    { "DelayDucking", "Del Gte", "Delay Gate" },
    { "DelayFeedbackMode", "Del Fbk", "Delay Feedback Mode" },
    { "DelayState", "Del State", "Delay State" },
    { "DelaySync", "Del Syn", "Delay Sync" },
    { "DelayLink", "Del Lnk", "Delay Link" },
    { "UnisonMode", "Unison", "Unison Mode" },
    { "UnisonDetune", "UniDetune", "Unison Detune" },
    { "UnisonSpread", "UniSprd", "Unison Spread" },
    { "LFOToTable1Position", "Lfo Table 1 Pos", "LFO->Table 1 Position" },
    { "LFOToTable1Source", "LFO Table 1 Pos Source", "LFO->Table 1 Position Source" },
    { "LFOToTable2Position", "Lfo Table 2 Pos", "LFO->Table 2 Position" },
    { "LFOToTable2Source", "LFO Table 2 Pos Source", "LFO->Table 2 Position Source" },
    { "ModWheelDriveAmount", "ModWhlDriveAmt", "Mod Wheel Drive Amount" },
    { "ModWheelFilterFreqAmount", "ModWhlFilterFrqAmt", "Mod Wheel Filter Freq Amount" },
    { "ModWheelFilterSepAmount", "ModWhlFilterSepAmt", "Mod Wheel Filter Sep Amount" },
    { "ModWheelFilterQAmount", "ModWhlFilterQAmt", "Mod Wheel Filter Q Amount" },
    { "ModWheelOsc1TablePosAmount", "ModWhlOsc1TblPos", "Mod Wheel Osc 1 Table Pos" },
    { "ModWheelOsc2TablePosAmount", "ModWhlOsc2TblPos", "Mod Wheel Osc 2 Table Pos" },
    { "ModWheelLFO1Rate", "ModWhlLFO1Rte", "Mod Wheel LFO 1 Rate" },
    { "ModWheelLFO2Rate", "ModWhlLFO2Rte", "Mod Wheel LFO 2 Rate" },
    { "ModWheelLFO1TablePosAmount", "ModWhlLFO1TblPos", "Mod Wheel LFO 1 Table Pos" },
    { "ModWheelLFO2TablePosAmount", "ModWhlLFO2TblPos", "Mod Wheel LFO 2 Table Pos" },
    { "ModWheelPitchAmount", "ModWhlPitchAmt", "Mod Wheel Pitch Amount" },
    { "ModWheelFilterAmount", "ModWhlFilterAmt", "Mod Wheel Filter Amount" },
    { "ModWheelAuxAmount", "ModWhlAuxAmt", "Mod Wheel Aux Amount" },
    { "ModWheelDest", "ModWhlDest", "Mod Wheel Dest" },
    { "AftertouchDriveAmount", "ATDriveAmt", "Aftertouch Drive Amount" },
    { "AftertouchFilterFreqAmount", "ATFilterFrqAmt", "Aftertouch Filter Freq Amount" },
    { "AftertouchFilterSepAmount", "ATFilterSepAmt", "Aftertouch Filter Sep Amount" },
    { "AftertouchFilterQAmount", "ATFilterQAmt", "Aftertouch Filter Q Amount" },
    { "AftertouchOsc1TablePosAmount", "ATOsc1TblPos", "Aftertouch Osc 1 Table Pos" },
    { "AftertouchOsc2TablePosAmount", "ATOsc2TblPos", "Aftertouch Osc 2 Table Pos" },
    { "AftertouchLFO1Rate", "ATLFO1Rte", "Aftertouch LFO 1 Rate" },
    { "AftertouchLFO2Rate", "ATLFO2Rte", "Aftertouch LFO 2 Rate" },
    { "AftertouchLFO1TablePosAmount", "ATLFO1TblPos", "Aftertouch LFO 1 Table Pos" },
    { "AftertouchLFO2TablePosAmount", "ATLFO2TblPos", "Aftertouch LFO 2 Table Pos" },
    { "AftertouchPitchAmount", "ATPitchAmt", "Aftertouch Pitch Amount" },
    { "AftertouchFilterAmount", "ATFilterAmt", "Aftertouch Filter Amount" },
    { "AftertouchAuxAmount", "ATAuxAmt", "Aftertouch Aux Amount" },
    { "AftertouchDest", "ATDest", "Aftertouch Dest" },
    { "ExpressionDriveAmount", "ExpDriveAmt", "Expression Drive Amount" },
    { "ExpressionFilterFreqAmount", "ExpFilterFrqAmt", "Expression Filter Freq Amount" },
    { "ExpressionFilterSepAmount", "ExpFilterSepAmt", "Expression Filter Sep Amount" },
    { "ExpressionFilterQAmount", "ExpFilterQAmt", "Expression Filter Q Amount" },
    { "ExpressionOsc1TablePosAmount", "ExpOsc1TblPos", "Expression Osc 1 Table Pos" },
    { "ExpressionOsc2TablePosAmount", "ExpOsc2TblPos", "Expression Osc 2 Table Pos" },
    { "ExpressionLFO1Rate", "ExpLFO1Rte", "Expression LFO 1 Rate" },
    { "ExpressionLFO2Rate", "ExpLFO2Rte", "Expression LFO 2 Rate" },
    { "ExpressionLFO1TablePosAmount", "ExpLFO1TblPos", "Expression LFO 1 Table Pos" },
    { "ExpressionLFO2TablePosAmount", "ExpLFO2TblPos", "Expression LFO 2 Table Pos" },
    { "ExpressionPitchAmount", "ExpPitchAmt", "Expression Pitch Amount" },
    { "ExpressionFilterAmount", "ExpFilterAmt", "Expression Filter Amount" },
    { "ExpressionAuxAmount", "ExpAuxAmt", "Expression Aux Amount" },
    { "ExpressionDest", "ExpDest", "Expression Dest" },
    { "VelocityDriveAmount", "VeloDriveAmt", "Velocity Drive Amount" },
    { "VelocityFilterFreqAmount", "VeloFilterFrqAmt", "Velocity Filter Freq Amount" },
    { "VelocityFilterSepAmount", "VeloFilterSepAmt", "Velocity Filter Sep Amount" },
    { "VelocityFilterQAmount", "VeloFilterQAmt", "Velocity Filter Q Amount" },
    { "VelocityOsc1TablePosAmount", "VeloOsc1TblPos", "Velocity Osc 1 Table Pos" },
    { "VelocityOsc2TablePosAmount", "VeloOsc2TblPos", "Velocity Osc 2 Table Pos" },
    { "VelocityLFO1Rate", "VeloLFO1Rte", "Velocity LFO 1 Rate" },
    { "VelocityLFO2Rate", "VeloLFO2Rte", "Velocity LFO 2 Rate" },
    { "VelocityLFO1TablePosAmount", "VeloLFO1TblPos", "Velocity LFO 1 Table Pos" },
    { "VelocityLFO2TablePosAmount", "VeloLFO2TblPos", "Velocity LFO 2 Table Pos" },
    { "VelocityPitchAmount", "ExVeloPitchAmt", "Velocity Pitch Amount" },
    { "VelocityFilterAmount", "VeloFilterAmt", "Velocity Filter Amount" },
    { "VelocityAuxAmount", "VeloAuxAmt", "Velocity Aux Amount" },
    { "VelocityDest", "VeloDest", "Velocity Dest" },
    { "NoiseType", "NoiseTyp", "Noise Type" },
    { "GlideSpread", "GldeSprd", "Glide Spread" },
    { "PanMode", "PanMode", "Pan Mode" },
    { "PanSpread", "PanSprd", "Pan Spread" },
    { "ReverbSize", "Rvb Sz", "Reverb Size" },
    { "ReverbPredelay", "Rvb Prdly", "Reverb Predelay" },
    { "ReverbModFreq", "Rvb Md Frq", "Reverb Mod Frequency" },
    { "ReverbModDepth", "Rvb Md Dpth", "Reverb Mod Depth" },
    { "ReverbDamping", "Rvb Dmp", "Reverb Damping" },
    { "ReverbDecay", "Rvb Dcy", "Reverb Decay" },
    { "ReverbMix", "Rvb Mx", "Reverb Mix" },
    { "ReverbState", "Rvb State", "Reverb State" },
    { "BendRangeUp", "Bnd Rng Up", "Bend Range Up" },
    { "BendRangeDown", "Bnd Rng Down", "Bend Range Down" },
    { "Osc1WavetablePosition", "Osc 1 Wavetable Position", "Osc 1 Wavetable Position" },
    { "Osc2WavetablePosition", "Osc 2 Wavetable Position", "Osc 2 Wavetable Position" },
    { "EnvRepeatRate", "Env Rpt Rte", "Envelope Repeat Rate" },
    { "ArpeggioRate", "Arp Rte", "Arpeggio Rate" },
    { "ChordKey", "Chrd Ky", "Chord Key" },
    { "ChordMode", "ChrdMd", "Chord Mode" },
    { "PitchBend", "PtchBnd", "Pitch Bend" },
    { "ModWheelInput", "MdWhl", "Mod Wheel" },
};

struct Row
{
    int hostOrder;
    int number;
    const char* id;
    const char* kind;
    float minimum, maximum;
    float linearWeight;   // -1 when the kind has none
    float defaultReal;    // used when defaultText is null
    const char* defaultText;
    const char* unit;     // null: the unit of the mode
    int decimals;         // -1 when not a float kind
    const char* list;     // list of value texts, or null
    const char* modeTable;
    int mode;
    bool bipolar;
    bool sendsNormalised;
    const char* group;
};

const Row expectedTable[] = {
    { 0, 16, "MasterOctave", "IntParameter", -2.0f, 2.0f, -1.0f, 0.0f, nullptr, "Octaves", -1, nullptr, nullptr, -1, true, false, "" },
    { 1, 9, "Osc1Waveform", "StringParameter", 0.0f, 10.0f, -1.0f, 0.0f, "Triangle", "", -1, "OscWave", nullptr, -1, false, false, "" },
    { 2, 163, "NoiseType", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "White", "", -1, "Noise", nullptr, -1, false, false, "" },
    { 3, 10, "Osc2Waveform", "StringParameter", 0.0f, 10.0f, -1.0f, 0.0f, "Triangle", "", -1, "OscWave", nullptr, -1, false, false, "" },
    { 4, 11, "Osc2Octave", "IntParameter", -2.0f, 3.0f, -1.0f, 0.0f, nullptr, "Octaves", -1, nullptr, nullptr, -1, false, false, "" },
    { 5, 12, "Osc2Transpose", "IntParameter", -7.0f, 7.0f, -1.0f, -7.0f, nullptr, "Semitones", -1, nullptr, nullptr, -1, false, false, "" },
    { 6, 13, "Osc2Detune", "IntParameter", -1200.0f, 1200.0f, -1.0f, 0.0f, nullptr, "Cents", -1, nullptr, nullptr, -1, true, false, "" },
    { 7, 14, "PulseWidth1", "IntParameter", 50.0f, 99.0f, -1.0f, 50.0f, nullptr, "%", -1, nullptr, nullptr, -1, false, false, "" },
    { 8, 15, "PulseWidth2", "IntParameter", 50.0f, 99.0f, -1.0f, 50.0f, nullptr, "%", -1, nullptr, nullptr, -1, false, false, "" },
    { 9, 79, "AuxModDestination", "StringParameter", 0.0f, 8.0f, -1.0f, 0.0f, "Off", "", -1, "AuxDest", nullptr, -1, false, false, "" },
    { 10, 73, "AuxModAmount", "Tvx_AuxModParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "AuxModes", 0, true, false, "" },
    { 11, 175, "BendRangeUp", "IntParameter", 0.0f, 24.0f, -1.0f, 2.0f, nullptr, "semitones", -1, nullptr, nullptr, -1, false, false, "" },
    { 12, 176, "BendRangeDown", "IntParameter", 0.0f, 24.0f, -1.0f, 2.0f, nullptr, "semitones", -1, nullptr, nullptr, -1, false, false, "" },
    { 13, 53, "GlideType", "StringParameter", 0.0f, 5.0f, -1.0f, 0.0f, "Norm", "", -1, "Glide", nullptr, -1, false, false, "" },
    { 14, 54, "GlideTime", "LogFloatParameter", 0.004f, 20.0f, 0.1f, 0.004f, nullptr, "Secs", 2, nullptr, nullptr, -1, false, false, "" },
    { 15, 164, "GlideSpread", "StringParameter", 0.0f, 2.0f, -1.0f, 0.0f, "Off", "", -1, "GlideSpread", nullptr, -1, false, false, "" },
    { 16, 46, "OscMix", "MixParameter", 0.0f, 100.0f, -1.0f, 50.0f, nullptr, "", -1, nullptr, nullptr, -1, true, false, "" },
    { 17, 47, "NoiseMix", "MixParameter", 0.0f, 100.0f, -1.0f, 50.0f, nullptr, "", -1, nullptr, nullptr, -1, true, false, "" },
    { 18, 48, "RingModulation", "StringParameter", 0.0f, 2.0f, -1.0f, 0.0f, "Half", "", -1, "RingMod", nullptr, -1, true, false, "" },
    { 19, 4, "FilterDrive", "FloatParameter", 0.0f, 100.0f, -1.0f, 0.0f, nullptr, "%", 0, nullptr, nullptr, -1, false, true, "" },
    { 20, 8, "Volume", "VolumeParameter", -54.0f, 0.0f, -1.0f, -54.0f, nullptr, "dB", 1, nullptr, nullptr, -1, false, false, "" },
    { 21, 80, "FiltEnvToPitch", "FloatParameter", -7.0f, 7.0f, -1.0f, 0.0f, nullptr, "Semitones", 2, nullptr, nullptr, -1, true, false, "" },
    { 22, 74, "AuxModEnvelope", "Tvx_AuxModParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "AuxModes", 0, true, false, "" },
    { 23, 67, "LFOtoPitch", "PolyFloatParameter", -9.5f, 9.5f, -1.0f, 0.0f, nullptr, "Semitones", 2, nullptr, nullptr, -1, true, false, "" },
    { 24, 72, "PitchModSum", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "No Sum", "", -1, "Sum", nullptr, -1, false, false, "" },
    { 25, 76, "AuxModSum", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "No Sum", "", -1, "Sum", nullptr, -1, false, false, "" },
    { 26, 7, "FilterEnvSource", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Env 1", "", -1, "EnvSource", nullptr, -1, false, false, "" },
    { 27, 75, "AuxModEnvSource", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Env 1", "", -1, "EnvSource", nullptr, -1, false, false, "" },
    { 28, 81, "PitchEnvSource", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Env 1", "", -1, "EnvSource", nullptr, -1, false, false, "" },
    { 29, 55, "LFO1Waveform", "StringParameter", 0.0f, 12.0f, -1.0f, 0.0f, "Triangle", "", -1, "LfoWave", nullptr, -1, false, false, "" },
    { 30, 56, "LFO1Rate", "Tvx_LfoRateParameter", 0.03f, 30.0f, 0.0f, 0.03f, nullptr, "Hz", 3, nullptr, nullptr, -1, false, false, "" },
    { 31, 57, "LFO1Intro", "FloatParameter", 0.0f, 8.0f, -1.0f, 0.0f, nullptr, "Secs", 2, nullptr, nullptr, -1, false, false, "" },
    { 32, 59, "LFO1Sync", "StringParameter", 0.0f, 3.0f, -1.0f, 0.0f, "Free", "", -1, "LfoSync", nullptr, -1, false, false, "" },
    { 33, 60, "LFO1Retrigger", "BoolParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Off", "", -1, "OffOn", nullptr, -1, false, false, "" },
    { 34, 61, "LFO2Waveform", "StringParameter", 0.0f, 12.0f, -1.0f, 0.0f, "Triangle", "", -1, "LfoWave", nullptr, -1, false, false, "" },
    { 35, 62, "LFO2Rate", "Tvx_LfoRateParameter", 0.03f, 30.0f, 0.0f, 0.03f, nullptr, "Hz", 3, nullptr, nullptr, -1, false, false, "" },
    { 36, 63, "LFO2Intro", "FloatParameter", 0.0f, 8.0f, -1.0f, 0.0f, nullptr, "Secs", 2, nullptr, nullptr, -1, false, false, "" },
    { 37, 65, "LFO2Sync", "StringParameter", 0.0f, 3.0f, -1.0f, 0.0f, "Free", "", -1, "LfoSync", nullptr, -1, false, false, "" },
    { 38, 66, "LFO2Retrigger", "BoolParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Off", "", -1, "OffOn", nullptr, -1, false, false, "" },
    { 39, 70, "LFOtoFilter", "PolyFloatParameter", -135.714279f, 135.714279f, -1.0f, 0.0f, nullptr, "%", 1, nullptr, nullptr, -1, true, false, "" },
    { 40, 71, "LFOtoFilterSource", "MixParameter", 0.0f, 100.0f, -1.0f, 50.0f, nullptr, "", -1, nullptr, nullptr, -1, true, false, "" },
    { 41, 68, "LFOtoPitchSource", "MixParameter", 0.0f, 100.0f, -1.0f, 50.0f, nullptr, "", -1, nullptr, nullptr, -1, true, false, "" },
    { 42, 69, "AuxModLfoMix", "MixParameter", 0.0f, 100.0f, -1.0f, 50.0f, nullptr, "", -1, nullptr, nullptr, -1, true, false, "" },
    { 43, 0, "FilterType", "StringParameter", 0.0f, 8.0f, -1.0f, 0.0f, "Low Pass", "", -1, "FilterType", nullptr, -1, false, false, "" },
    { 44, 2, "FilterFreq", "LogFloatParameter", 16.0f, 16000.0f, 0.0f, 16.0f, nullptr, "Hz", 0, nullptr, nullptr, -1, false, true, "" },
    { 45, 1, "FilterQ", "FloatParameter", 0.0f, 1.0f, -1.0f, 0.0f, nullptr, "Q", 2, nullptr, nullptr, -1, false, true, "" },
    { 46, 3, "FilterSep", "FloatParameter", -24.0f, 24.0f, -1.0f, 0.0f, nullptr, "Semitones", 1, nullptr, nullptr, -1, true, false, "" },
    { 47, 6, "EnvToFilter", "FloatParameter", -100.0f, 100.0f, -1.0f, 0.0f, nullptr, "%", 0, nullptr, nullptr, -1, true, false, "" },
    { 48, 25, "AmpAttack", "LogFloatParameter", 0.001f, 15.0f, 0.002f, 0.001f, nullptr, "Secs", 4, nullptr, nullptr, -1, false, false, "" },
    { 49, 26, "AmpDecay", "LogFloatParameter", 0.001f, 30.0f, 0.002f, 0.001f, nullptr, "Secs", 4, nullptr, nullptr, -1, false, false, "" },
    { 50, 27, "AmpSustain", "FloatParameter", 0.0f, 100.0f, -1.0f, 0.0f, nullptr, "%", 1, nullptr, nullptr, -1, false, true, "" },
    { 51, 28, "AmpRelease", "LogFloatParameter", 0.001f, 60.0f, 0.002f, 0.001f, nullptr, "Secs", 4, nullptr, nullptr, -1, false, false, "" },
    { 52, 29, "FilterAttack", "LogFloatParameter", 0.001f, 30.0f, 0.002f, 0.001f, nullptr, "Secs", 4, nullptr, nullptr, -1, false, false, "" },
    { 53, 30, "FilterDecay", "LogFloatParameter", 0.001f, 30.0f, 0.002f, 0.001f, nullptr, "Secs", 4, nullptr, nullptr, -1, false, false, "" },
    { 54, 31, "FilterSustain", "FloatParameter", 0.0f, 100.0f, -1.0f, 0.0f, nullptr, "%", 0, nullptr, nullptr, -1, false, false, "" },
    { 55, 32, "FilterRelease", "LogFloatParameter", 0.001f, 60.0f, 0.002f, 0.001f, nullptr, "Secs", 4, nullptr, nullptr, -1, false, false, "" },
    { 56, 33, "FilterDelay", "FloatParameter", 0.0f, 2.0f, -1.0f, 0.0f, nullptr, "Secs", 3, nullptr, nullptr, -1, false, false, "" },
    { 57, 17, "Triggering", "StringParameter", 0.0f, 4.0f, -1.0f, 0.0f, "Single", "", -1, "Triggering", nullptr, -1, false, false, "" },
    { 58, 18, "Tempo", "FloatIntParameter", 16.0f, 768.0f, 0.0f, 120.0f, nullptr, "bpm", 0, nullptr, nullptr, -1, false, false, "" },
    { 59, 42, "TempoExternal", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Internal", "Source", -1, "TempoSource", nullptr, -1, false, false, "" },
    { 60, 179, "EnvRepeatRate", "FloatIntParameter", 16.0f, 768.0f, 0.0f, 16.0f, nullptr, "bpm", 0, nullptr, nullptr, -1, false, false, "" },
    { 61, 180, "ArpeggioRate", "FloatIntParameter", 16.0f, 768.0f, 0.0f, 16.0f, nullptr, "bpm", 0, nullptr, nullptr, -1, false, false, "" },
    { 62, 19, "GateTime", "IntParameter", 1.0f, 100.0f, -1.0f, 100.0f, nullptr, "%", -1, nullptr, nullptr, -1, false, false, "" },
    { 63, 20, "Function", "StringParameter", 0.0f, 5.0f, -1.0f, 0.0f, "Mono", "", -1, "Function", nullptr, -1, false, false, "" },
    { 64, 34, "Arpeggio", "StringParameter", 0.0f, 4.0f, -1.0f, 0.0f, "Off", "", -1, "Arpeggio", nullptr, -1, false, false, "" },
    { 65, 35, "ArpeggioOctDir", "StringParameter", 0.0f, 3.0f, -1.0f, 0.0f, "Up", "", -1, "ArpOctave", nullptr, -1, false, false, "" },
    { 66, 36, "ArpeggioOctM1", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Off", "", -1, "OffOn", nullptr, -1, false, false, "" },
    { 67, 37, "ArpeggioOctP1", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Off", "", -1, "OffOn", nullptr, -1, false, false, "" },
    { 68, 38, "ArpeggioOctP2", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Off", "", -1, "OffOn", nullptr, -1, false, false, "" },
    { 69, 39, "ArpeggioOrder", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Pitch", "", -1, "ArpOrder", nullptr, -1, false, false, "" },
    { 70, 103, "LFOToTable1Position", "FloatParameter", -100.0f, 100.0f, -1.0f, 0.0f, nullptr, "%", 0, nullptr, nullptr, -1, true, false, "" },
    { 71, 104, "LFOToTable1Source", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "LFO 1", "", -1, "TableLfo", nullptr, -1, false, false, "" },
    { 72, 105, "LFOToTable2Position", "FloatParameter", -100.0f, 100.0f, -1.0f, 0.0f, nullptr, "%", 0, nullptr, nullptr, -1, true, false, "" },
    { 73, 106, "LFOToTable2Source", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "LFO 1", "", -1, "TableLfo", nullptr, -1, false, false, "" },
    { 74, 40, "KeyboardHold", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Off", "", -1, "OffOn", nullptr, -1, false, false, "" },
    { 75, 41, "ChordMemory", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Off", "", -1, "OffOn", nullptr, -1, false, false, "" },
    { 76, 181, "ChordKey", "StringParameter", 0.0f, 48.0f, -1.0f, 0.0f, "Off", "", -1, "ChordKey", nullptr, -1, false, false, "" },
    { 77, 182, "ChordMode", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Classic", "", -1, "ChordMode", nullptr, -1, false, false, "" },
    { 78, 100, "UnisonMode", "StringParameter", 0.0f, 8.0f, -1.0f, 0.0f, "Off", "", -1, "Unison", nullptr, -1, false, false, "" },
    { 79, 101, "UnisonDetune", "FloatParameter", 0.0f, 100.0f, -1.0f, 0.0f, nullptr, "cents", 0, nullptr, nullptr, -1, false, false, "" },
    { 80, 102, "UnisonSpread", "IntParameter", -100.0f, 100.0f, -1.0f, 0.0f, nullptr, "", -1, nullptr, nullptr, -1, true, false, "" },
    { 81, 5, "KbdPitchToFilter", "FloatParameter", -2.0f, 2.0f, -1.0f, 0.0f, nullptr, "x", 1, nullptr, nullptr, -1, true, false, "" },
    { 82, 21, "KbdVelToAttack", "LogFloatParameter", 0.25f, 4.0f, 0.0f, 1.0f, nullptr, "x", 2, nullptr, nullptr, -1, false, false, "" },
    { 83, 22, "KbdVelToRelease", "LogFloatParameter", 0.25f, 4.0f, 0.0f, 1.0f, nullptr, "x", 2, nullptr, nullptr, -1, false, false, "" },
    { 84, 23, "KbdVelToDrive", "FloatParameter", -100.0f, 100.0f, -1.0f, 0.0f, nullptr, "%", 0, nullptr, nullptr, -1, true, false, "" },
    { 85, 24, "KbdVelToFilter", "FloatParameter", -100.0f, 100.0f, -1.0f, 0.0f, nullptr, "%", 0, nullptr, nullptr, -1, true, false, "" },
    { 86, 165, "PanMode", "PanModeParameter", 1.0f, 5.0f, -1.0f, 1.0f, nullptr, "", -1, "PanMode", nullptr, -1, false, false, "" },
    { 87, 166, "PanSpread", "FloatParameter", 0.0f, 100.0f, -1.0f, 0.0f, nullptr, "%", 0, nullptr, nullptr, -1, false, false, "" },
    { 88, 43, "ChorusLevel", "IntSwitchParameter", 0.0f, 100.0f, -1.0f, 0.0f, nullptr, "%", -1, nullptr, nullptr, -1, false, false, "" },
    { 89, 44, "ChorusMode", "IntParameter", 1.0f, 4.0f, -1.0f, 1.0f, nullptr, "", -1, nullptr, nullptr, -1, false, false, "" },
    { 90, 82, "ChorusRate", "FloatParameter", 0.2f, 2.0f, -1.0f, 0.2f, nullptr, "Hz", 2, nullptr, nullptr, -1, false, false, "" },
    { 91, 83, "ChorusDepth", "FloatParameter", 0.1f, 3.0f, -1.0f, 0.1f, nullptr, "", 2, nullptr, nullptr, -1, false, false, "" },
    { 92, 84, "ChorusState", "BoolParameter", 0.0f, 1.0f, -1.0f, 0.0f, "On", "", -1, "OffOn", nullptr, -1, false, false, "" },
    { 93, 94, "DelayLowpass", "LogFloatParameter", 1.0f, 20.0f, 0.0f, 20.0f, nullptr, "kHz", 2, nullptr, nullptr, -1, false, false, "" },
    { 94, 93, "DelayHighpass", "LogFloatParameter", 8.0f, 2000.0f, 0.0f, 8.0f, nullptr, "Hz", 0, nullptr, nullptr, -1, false, false, "" },
    { 95, 89, "DelayLengthLeft", "IntParameter", 125.0f, 4000.0f, -1.0f, 125.0f, nullptr, "ms", -1, nullptr, nullptr, -1, false, false, "" },
    { 96, 91, "DelayLengthLeftSync", "StringParameter", 0.0f, 13.0f, -1.0f, 0.0f, "1/32", "", -1, "DelaySync", nullptr, -1, false, false, "" },
    { 97, 85, "DelayMixLeft", "IntParameter", 0.0f, 100.0f, -1.0f, 50.0f, nullptr, "%", -1, nullptr, nullptr, -1, true, true, "" },
    { 98, 87, "DelayFeedbackLeft", "IntParameter", 0.0f, 95.0f, -1.0f, 0.0f, nullptr, "%", -1, nullptr, nullptr, -1, false, false, "" },
    { 99, 86, "DelayMixRight", "IntParameter", 0.0f, 100.0f, -1.0f, 50.0f, nullptr, "%", -1, nullptr, nullptr, -1, true, true, "" },
    { 100, 90, "DelayLengthRight", "IntParameter", 125.0f, 4000.0f, -1.0f, 125.0f, nullptr, "ms", -1, nullptr, nullptr, -1, false, false, "" },
    { 101, 92, "DelayLengthRightSync", "StringParameter", 0.0f, 13.0f, -1.0f, 0.0f, "1/32", "", -1, "DelaySync", nullptr, -1, false, false, "" },
    { 102, 88, "DelayFeedbackRight", "IntParameter", 0.0f, 95.0f, -1.0f, 0.0f, nullptr, "%", -1, nullptr, nullptr, -1, false, false, "" },
    { 103, 96, "DelayFeedbackMode", "StringParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Direct", "", -1, "FeedbackMode", nullptr, -1, false, false, "" },
    { 104, 95, "DelayDucking", "IntParameter", -100.0f, 100.0f, -1.0f, 0.0f, nullptr, "%", -1, nullptr, nullptr, -1, true, false, "" },
    { 105, 97, "DelayState", "BoolParameter", 0.0f, 1.0f, -1.0f, 0.0f, "On", "", -1, "OffOn", nullptr, -1, false, false, "" },
    { 106, 99, "DelayLink", "BoolParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Off", "", -1, "OffOn", nullptr, -1, false, false, "" },
    { 107, 98, "DelaySync", "BoolParameter", 0.0f, 1.0f, -1.0f, 0.0f, "Off", "", -1, "OffOn", nullptr, -1, false, false, "" },
    { 108, 107, "ModWheelDriveAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 0, true, false, "" },
    { 109, 108, "ModWheelFilterFreqAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 1, true, false, "" },
    { 110, 109, "ModWheelFilterSepAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 2, true, false, "" },
    { 111, 110, "ModWheelFilterQAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 3, true, false, "" },
    { 112, 111, "ModWheelOsc1TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 4, true, false, "" },
    { 113, 112, "ModWheelOsc2TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 5, true, false, "" },
    { 114, 113, "ModWheelLFO1Rate", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 6, true, false, "" },
    { 115, 114, "ModWheelLFO2Rate", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 7, true, false, "" },
    { 116, 115, "ModWheelLFO1TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 8, true, false, "" },
    { 117, 116, "ModWheelLFO2TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 9, true, false, "" },
    { 118, 117, "ModWheelPitchAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 10, true, false, "" },
    { 119, 118, "ModWheelFilterAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 11, true, false, "" },
    { 120, 119, "ModWheelAuxAmount", "Tvx_AuxModParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 12, true, false, "" },
    { 121, 120, "ModWheelDest", "StringParameter", 0.0f, 12.0f, -1.0f, 0.0f, "Drive", "", -1, "ModDest", nullptr, -1, false, false, "" },
    { 122, 121, "AftertouchDriveAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 0, true, false, "" },
    { 123, 122, "AftertouchFilterFreqAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 1, true, false, "" },
    { 124, 123, "AftertouchFilterSepAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 2, true, false, "" },
    { 125, 124, "AftertouchFilterQAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 3, true, false, "" },
    { 126, 125, "AftertouchOsc1TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 4, true, false, "" },
    { 127, 126, "AftertouchOsc2TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 5, true, false, "" },
    { 128, 127, "AftertouchLFO1Rate", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 6, true, false, "" },
    { 129, 128, "AftertouchLFO2Rate", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 7, true, false, "" },
    { 130, 129, "AftertouchLFO1TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 8, true, false, "" },
    { 131, 130, "AftertouchLFO2TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 9, true, false, "" },
    { 132, 131, "AftertouchPitchAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 10, true, false, "" },
    { 133, 132, "AftertouchFilterAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 11, true, false, "" },
    { 134, 133, "AftertouchAuxAmount", "Tvx_AuxModParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 12, true, false, "" },
    { 135, 134, "AftertouchDest", "StringParameter", 0.0f, 12.0f, -1.0f, 0.0f, "Drive", "", -1, "ModDest", nullptr, -1, false, false, "" },
    { 136, 135, "ExpressionDriveAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 0, true, false, "" },
    { 137, 136, "ExpressionFilterFreqAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 1, true, false, "" },
    { 138, 137, "ExpressionFilterSepAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 2, true, false, "" },
    { 139, 138, "ExpressionFilterQAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 3, true, false, "" },
    { 140, 139, "ExpressionOsc1TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 4, true, false, "" },
    { 141, 140, "ExpressionOsc2TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 5, true, false, "" },
    { 142, 141, "ExpressionLFO1Rate", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 6, true, false, "" },
    { 143, 142, "ExpressionLFO2Rate", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 7, true, false, "" },
    { 144, 143, "ExpressionLFO1TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 8, true, false, "" },
    { 145, 144, "ExpressionLFO2TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 9, true, false, "" },
    { 146, 145, "ExpressionPitchAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 10, true, false, "" },
    { 147, 146, "ExpressionFilterAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 11, true, false, "" },
    { 148, 147, "ExpressionAuxAmount", "Tvx_AuxModParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 12, true, false, "" },
    { 149, 148, "ExpressionDest", "StringParameter", 0.0f, 12.0f, -1.0f, 0.0f, "Drive", "", -1, "ModDest", nullptr, -1, false, false, "" },
    { 150, 149, "VelocityDriveAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 0, true, false, "" },
    { 151, 150, "VelocityFilterFreqAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 1, true, false, "" },
    { 152, 151, "VelocityFilterSepAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 2, true, false, "" },
    { 153, 152, "VelocityFilterQAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 3, true, false, "" },
    { 154, 153, "VelocityOsc1TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 4, true, false, "" },
    { 155, 154, "VelocityOsc2TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 5, true, false, "" },
    { 156, 155, "VelocityLFO1Rate", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 6, true, false, "" },
    { 157, 156, "VelocityLFO2Rate", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 7, true, false, "" },
    { 158, 157, "VelocityLFO1TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 8, true, false, "" },
    { 159, 158, "VelocityLFO2TablePosAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 9, true, false, "" },
    { 160, 159, "VelocityPitchAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 10, true, false, "" },
    { 161, 160, "VelocityFilterAmount", "ModalFloatParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 11, true, false, "" },
    { 162, 161, "VelocityAuxAmount", "Tvx_AuxModParameter", 0.0f, 0.0f, -1.0f, 0.0f, nullptr, nullptr, -1, nullptr, "ModModes", 12, true, false, "" },
    { 163, 162, "VelocityDest", "StringParameter", 0.0f, 16.0f, -1.0f, 0.0f, "Drive", "", -1, "VeloDest", nullptr, -1, false, false, "" },
    { 164, 183, "PitchBend", "FloatParameter", -16384.0f, 16382.0f, -1.0f, -1.0f, nullptr, "", 0, nullptr, nullptr, -1, false, true, "" },
    { 165, 184, "ModWheelInput", "FloatParameter", 0.0f, 127.0f, -1.0f, 0.0f, nullptr, "", 0, nullptr, nullptr, -1, false, true, "" },
    { 166, 167, "ReverbSize", "FloatParameter", 0.0f, 2.0f, -1.0f, 0.0f, nullptr, "", 3, nullptr, nullptr, -1, false, false, "Reverb" },
    { 167, 168, "ReverbPredelay", "FloatParameter", 0.0f, 1.0f, -1.0f, 0.0f, nullptr, "", 3, nullptr, nullptr, -1, false, false, "Reverb" },
    { 168, 169, "ReverbModFreq", "FloatParameter", 0.05f, 5.0f, -1.0f, 0.05f, nullptr, "", 3, nullptr, nullptr, -1, false, false, "Reverb" },
    { 169, 170, "ReverbModDepth", "FloatParameter", 0.0f, 1.0f, -1.0f, 0.0f, nullptr, "", 3, nullptr, nullptr, -1, false, false, "Reverb" },
    { 170, 171, "ReverbDamping", "FloatParameter", -1.0f, 1.0f, -1.0f, 0.0f, nullptr, "", 3, nullptr, nullptr, -1, true, false, "Reverb" },
    { 171, 172, "ReverbDecay", "FloatParameter", 0.0f, 1.0f, -1.0f, 0.0f, nullptr, "", 3, nullptr, nullptr, -1, false, false, "Reverb" },
    { 172, 173, "ReverbMix", "FloatParameter", 0.0f, 1.0f, -1.0f, 0.0f, nullptr, "", 3, nullptr, nullptr, -1, false, false, "Reverb" },
    { 173, 174, "ReverbState", "BoolParameter", 0.0f, 1.0f, -1.0f, 0.0f, "On", "", -1, "OffOn", nullptr, -1, false, false, "Reverb" },
    { 174, 177, "Osc1WavetablePosition", "IntParameter", 0.0f, 255.0f, -1.0f, 0.0f, nullptr, "", -1, nullptr, nullptr, -1, false, false, "Wavetable" },
    { 175, 178, "Osc2WavetablePosition", "IntParameter", 0.0f, 255.0f, -1.0f, 0.0f, nullptr, "", -1, nullptr, nullptr, -1, false, false, "Wavetable" },
    { 176, 58, "LFO1TablePosition", "IntParameter", 0.0f, 255.0f, -1.0f, 0.0f, nullptr, "", -1, nullptr, nullptr, -1, false, false, "Wavetable" },
    { 177, 64, "LFO2TablePosition", "IntParameter", 0.0f, 255.0f, -1.0f, 0.0f, nullptr, "", -1, nullptr, nullptr, -1, false, false, "Wavetable" },
};

const std::map<std::string, std::vector<std::string>> expectedLists {
    { "OscWave", { "Triangle", "Sawtooth", "Square", "Pulse", "PWM", "Full Organ", "Harpsichord", "Strong Lead", "Double Pulse", "Gritty", "Wavetable (WT)" } },
    { "Noise", { "White", "Pink" } },
    { "AuxDest", { "Off", "Osc 2 Pitch", "PW 1", "PW 2", "PW 1 & 2", "Filter Sep", "Filter Q", "Osc Mix", "Noise Mix" } },
    { "Glide", { "Norm", "Auto", "Gliss", "Norm-Fixd", "Auto-Fixd", "Gliss-Fixd" } },
    { "GlideSpread", { "Off", "Mild", "Wild" } },
    { "RingMod", { "Off", "Half", "Full" } },
    { "Sum", { "No Sum", "Sum Amount" } },
    { "EnvSource", { "Env 1", "Env 2" } },
    { "LfoWave", { "Triangle", "Tri 3 step", "Tri 5 step", "Sawtooth", "Saw 4 step", "Saw 8 step", "Square", "Pattern 1", "Pattern 2", "Guitar", "Filter Env", "Random", "User LFO" } },
    { "LfoSync", { "Free", "Lock", "ENV Rate Clock", "Midi" } },
    { "OffOn", { "Off", "On" } },
    { "FilterType", { "Low Pass", "Bnd Pass", "Hi Pass", "LP 2 Pole", "BP 2 Pole", "HP 2 Pole", "LP // BP", "LP // HP", "BP // HP" } },
    { "Triggering", { "Single", "Mult", "Rpt 1", "Rpt 2", "Rpt 1+2" } },
    { "TempoSource", { "Internal", "External" } },
    { "Function", { "Mono", "Duo", "Poly 4", "Poly 8", "Poly 12", "Poly 16" } },
    { "Arpeggio", { "Off", "Up", "Down", "Up/Down", "Random" } },
    { "ArpOctave", { "Up", "Down", "Up/Down", "Random" } },
    { "ArpOrder", { "Pitch", "Play" } },
    { "TableLfo", { "LFO 1", "LFO 2" } },
    { "ChordKey", { "Off",
                    "C Major", "C# Major", "D Major", "D# Major", "E Major", "F Major", "F# Major", "G Major", "G# Major", "A Major", "A# Major", "B Major",
                    "C Harmonic", "C# Harmonic", "D Harmonic", "D# Harmonic", "E Harmonic", "F Harmonic", "F# Harmonic", "G Harmonic", "G# Harmonic", "A Harmonic", "A# Harmonic", "B Harmonic",
                    "C Melodic", "C# Melodic", "D Melodic", "D# Melodic", "E Melodic", "F Melodic", "F# Melodic", "G Melodic", "G# Melodic", "A Melodic", "A# Melodic", "B Melodic",
                    "C Natural", "C# Natural", "D Natural", "D# Natural", "E Natural", "F Natural", "F# Natural", "G Natural", "G# Natural", "A Natural", "A# Natural", "B Natural" } },
    { "ChordMode", { "Classic", "Stacked" } },
    { "Unison", { "Off", "Mono", "Poly 2Vc", "Poly 3Vc", "Poly 4Vc", "Poly 5Vc", "Poly 6Vc", "Poly 7Vc", "Poly 8Vc" } },
    { "DelaySync", { "1/32", "1/16t", "1/16", "1/16d", "1/8t", "1/8", "1/8d", "1/4t", "1/4", "1/4d", "2/4t", "2/4", "2/4d", "4/4" } },
    { "FeedbackMode", { "Direct", "Crossed" } },
    { "ModDest", { "Drive", "Filter Freq", "Filter Sep", "Filter Q", "Osc 1 WT Pos", "Osc 2 WT Pos", "User LFO 1 Pos", "User LFO 2 Pos", "LFO 1 Rate", "LFO 2 Rate", "Pitch LFO Amnt", "Filter LFO Amnt", "Aux LFO Amount" } },
    { "VeloDest", { "Drive", "Filter Freq", "Filter Sep", "Filter Q", "Osc 1 Table Pos", "Osc 2 Table Pos", "LFO 1 Table Pos", "LFO 2 Table Pos", "LFO 1 Rate", "LFO 2 Rate", "Pitch LFO Amnt", "Filter LFO Amnt", "Aux LFO Amount", "Attack", "Release", "Drive Scale", "Env 2 Peak" } },
    { "PanMode", { "1 - Left to Right", "2 - Random", "3 - Alternate", "4 - Pseudo-Random", "5 - Dynamic" } },
};

struct ExpectedMode
{
    float minimum, maximum;
    int decimals;
    const char* unit;
};

const std::vector<ExpectedMode> auxModes {
    { -7, 7, 2, "semitones" }, { -7, 7, 2, "semitones" }, { -50, 50, 2, "%" }, { -50, 50, 2, "%" }, { -50, 50, 2, "%" },
    { -24, 24, 2, "semitones" }, { -1, 1, 2, "Q" }, { -100, 100, 0, "%" }, { -100, 100, 0, "%" }
};

const std::vector<ExpectedMode> modModes {
    { -100, 100, 0, "%" }, { -100, 100, 0, "%" }, { -24, 24, 2, "semitones" }, { -1, 1, 2, "Q" },
    { -100, 100, 0, "%" }, { -100, 100, 0, "%" }, { -100, 100, 0, "%" }, { -100, 100, 0, "%" }, { -100, 100, 0, "%" }, { -100, 100, 0, "%" },
    { -7, 7, 2, "semitones" }, { -100, 100, 0, "%" }, { -7, 7, 2, "semitones" },
    { -50, 50, 2, "%" }, { -50, 50, 2, "%" }, { -50, 50, 2, "%" }, { -24, 24, 2, "semitones" }, { -1, 1, 2, "Q" },
    { -100, 100, 0, "%" }, { -100, 100, 0, "%" }
};

std::string kindOf (const TarnovexParameter& p)
{
    const auto& t = typeid (p);
#define TVX_KIND(K) if (t == typeid (K)) return #K;
    TVX_KIND (IntParameter) TVX_KIND (MixParameter) TVX_KIND (LfoMixParameter) TVX_KIND (PanModeParameter)
    TVX_KIND (IntSwitchParameter) TVX_KIND (StringParameter) TVX_KIND (BoolParameter) TVX_KIND (FloatParameter)
    TVX_KIND (LogFloatParameter) TVX_KIND (FloatIntParameter) TVX_KIND (Tvx_LfoRateParameter)
    TVX_KIND (VolumeParameter) TVX_KIND (PolyFloatParameter) TVX_KIND (ModalFloatParameter)
    TVX_KIND (Tvx_AuxModParameter)
#undef TVX_KIND
    return "unknown";
}

int decimalsShown (const juce::String& text)
{
    const int dot = text.indexOfChar ('.');
    return dot < 0 ? 0 : text.length() - dot - 1;
}

// The real value the kind shows for a normalised position.
float realAt (TarnovexParameter& p, float n)
{
    if (auto* modal = dynamic_cast<ModalFloatParameter*> (&p)) return modal->toReal (n);
    if (auto* poly = dynamic_cast<PolyFloatParameter*> (&p)) return poly->toReal (n);
    if (auto* f = dynamic_cast<FloatParameter*> (&p)) return f->toReal (n);
    if (auto* i = dynamic_cast<IntParameter*> (&p))
    {
        const float saved = i->getValue();
        i->setValue (n);
        const int v = i->getDisplayValue();
        i->setValue (saved);
        return (float) v;
    }
    return -12345.0f;
}

class ParameterTableTest : public ::testing::Test
{
protected:
    // Every parameter at its own default (a new instance plays the initial patch).
    void SetUp() override
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
    }

    Tarnovex3AudioProcessor processor;
    Tvx_ValueTreeState& tree = processor.getTreeState();
};
}

TEST (ParameterNames, TableHas185RowsAsWritten)
{
    ASSERT_EQ (std::size (expectedNames), (size_t) 185);
    ASSERT_EQ (parameterNameTable.size(), (size_t) 185);

    for (size_t n = 0; n < parameterNameTable.size(); ++n)
    {
        SCOPED_TRACE (n);
        EXPECT_STREQ (parameterNameTable[n].identifier, expectedNames[n].identifier);
        EXPECT_STREQ (parameterNameTable[n].shortName, expectedNames[n].shortName);
        EXPECT_STREQ (parameterNameTable[n].longName, expectedNames[n].longName);
    }
}

TEST (ParameterNames, IdentifierConstantsAndGroupLists)
{
    ASSERT_EQ (ParameterIds::all.size(), (size_t) 189);

    std::set<std::string> unique;
    for (size_t i = 0; i < 185; ++i)
    {
        EXPECT_STREQ (ParameterIds::all[i], expectedNames[i].identifier);
        unique.insert (ParameterIds::all[i]);
    }
    EXPECT_EQ (unique.size(), (size_t) 185);

    for (int m = 1; m <= 4; ++m)
    {
        const auto macro = "macro" + std::to_string (m);
        EXPECT_STREQ (ParameterIds::all[(size_t) (184 + m)], macro.c_str());
        EXPECT_EQ (unique.count (macro), (size_t) 0);
    }

    EXPECT_EQ (ParameterIds::macroIds.size(), 4);
    EXPECT_EQ (ParameterIds::delayParameterIds.size(), 15);
    EXPECT_EQ (ParameterIds::chorusParameterIds.size(), 5);
    EXPECT_EQ (ParameterIds::reverbParameterIds.size(), 8);
    EXPECT_EQ (ParameterIds::arpeggioParameterIds.size(), 7);
    EXPECT_EQ (ParameterIds::chordParameterIds.size(), 3);
    EXPECT_TRUE (ParameterIds::chorusParameterIds.contains ("ChorusLevel"));
    EXPECT_EQ (ParameterIds::arpeggioParameterIds[6], juce::String ("ArpeggioRate"));
}

// Core/ParameterNumbers.h names every row where the engine and the effects hear it.
// Its lines are read as written: each name must be its row's identifier (case
// aside), each number that identifier's row, every row named once, and the rows
// marked "name only" exactly those that create no parameter.
TEST (ParameterNames, EveryRowIsNamedAfterItsIdentifier)
{
    const auto header = juce::File (TVX_SOURCE_ROOT).getChildFile ("Core/ParameterNumbers.h");
    juce::StringArray lines;
    header.readLines (lines);
    ASSERT_GT (lines.size(), 0) << header.getFullPathName();

    std::map<int, juce::String> named;
    std::set<int> nameOnly;
    for (const auto& line : lines)
    {
        const auto text = line.trim();
        if (! text.startsWith ("constexpr int ") || ! text.contains ("// \""))
            continue;

        const auto name = text.fromFirstOccurrenceOf ("constexpr int ", false, false).upToFirstOccurrenceOf ("=", false, false).trim();
        const int number = text.fromFirstOccurrenceOf ("=", false, false).upToFirstOccurrenceOf (";", false, false).trim().getIntValue();
        const auto comment = text.fromFirstOccurrenceOf ("// \"", false, false);
        const auto identifier = comment.upToFirstOccurrenceOf ("\"", false, false);
        SCOPED_TRACE (text.toStdString());

        ASSERT_TRUE (juce::isPositiveAndBelow (number, numParameterNumbers));
        EXPECT_EQ (named.count (number), (size_t) 0) << "row named twice";
        named[number] = name;
        EXPECT_EQ (identifier, juce::String (parameterNameTable[(size_t) number].identifier));
        EXPECT_TRUE (name.equalsIgnoreCase (identifier));
        if (comment.endsWith (", name only"))
            nameOnly.insert (number);
    }

    EXPECT_EQ (named.size(), (size_t) numParameterNumbers);
    EXPECT_EQ (nameOnly, std::set<int> (nameOnlyParameterNumbers.begin(), nameOnlyParameterNumbers.end()));
}

TEST_F (ParameterTableTest, HostSees182ParametersInOrder)
{
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 182);

    auto idAt = [&] (int i) { return dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i])->paramID; };
    EXPECT_EQ (idAt (0), "MasterOctave");
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ (idAt (178 + m), "macro" + juce::String (m + 1));
        EXPECT_EQ (parameters[178 + m]->getName (100), "Macro " + juce::String (m + 1));
        EXPECT_TRUE (parameters[178 + m]->isMetaParameter());
    }

    const auto groups = processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 3);
    const char* ids[] = { "Reverb", "Wavetable", "Macros" };
    const char* names[] = { "Reverb ", "Wavetable ", "Macro" };
    for (int g = 0; g < 3; ++g)
    {
        EXPECT_EQ (groups[g]->getID(), ids[g]);
        EXPECT_EQ (groups[g]->getName(), names[g]);
        EXPECT_EQ (groups[g]->getSeparator(), " ");
    }

    for (int n : nameOnlyParameterNumbers)
    {
        EXPECT_EQ (tree.getTarnovexParameter (n), nullptr) << n;
        EXPECT_EQ (tree.getParameter (parameterNameTable[(size_t) n].identifier), nullptr) << n;
    }
}

TEST_F (ParameterTableTest, EveryRowMatchesTheLiveParameter)
{
    ASSERT_EQ (std::size (expectedTable), (size_t) 178);
    const auto& parameters = processor.getParameters();

    for (const auto& row : expectedTable)
    {
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<TarnovexParameter*> (parameters[row.hostOrder]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->paramID, row.id);
        EXPECT_EQ (p->getNumber(), row.number);
        EXPECT_EQ (tree.getTarnovexParameter (row.number), p);
        EXPECT_EQ (kindOf (*p), row.kind);
        EXPECT_EQ (p->isBipolar(), row.bipolar);
        EXPECT_EQ (p->getSendsNormalised(), row.sendsNormalised);
        EXPECT_EQ (p->getName (100), juce::String (expectedNames[row.number].longName).substring (0, 23));
        EXPECT_EQ (p->name, expectedNames[row.number].shortName);

        // Group.
        const auto groups = processor.getParameterTree().getGroupsForParameter (p);
        if (row.group[0] == 0)
        {
            EXPECT_TRUE (groups.isEmpty());
        }
        else
        {
            EXPECT_TRUE (! groups.isEmpty() && groups.getFirst()->getID() == row.group);
        }

        // The rates with a whole-number form are checked in their float form; the form
        // in force is checked first and restored at the end.
        auto* floatInt = dynamic_cast<FloatIntParameter*> (p);
        const bool intMode = floatInt != nullptr && floatInt->isIntMode();
        if (floatInt != nullptr)
        {
            EXPECT_EQ (intMode, std::string (row.id) != "Tempo");
            EXPECT_EQ (p->getLabel(), intMode ? "Bts/Bar" : "bpm");
            floatInt->setIntMode (false);
        }

        // Range, unit and decimals (from the mode for the modal kinds).
        const auto& range = p->getNormalisableRange();
        juce::String unit = row.unit != nullptr ? row.unit : "";
        int decimals = row.decimals;

        if (row.modeTable != nullptr)
        {
            auto* modal = dynamic_cast<ModalFloatParameter*> (p);
            ASSERT_NE (modal, nullptr);
            const auto& modes = std::string (row.modeTable) == "AuxModes" ? auxModes : modModes;
            EXPECT_EQ (modal->getModeCount(), (int) modes.size());
            EXPECT_EQ (modal->getMode(), row.mode);
            const auto& mode = modes[(size_t) row.mode];
            EXPECT_FLOAT_EQ (range.start, mode.minimum);
            EXPECT_FLOAT_EQ (range.end, mode.maximum);
            unit = mode.unit;
            decimals = mode.decimals;
        }
        else if (std::string (row.id) == "FilterSep")
        {
            // The separation goes negative only for the filter types from "LP 2 Pole" on.
            const bool twoWays = tree.getTarnovexParameter (0)->getValue() >= 0.6875f;
            EXPECT_FLOAT_EQ (range.start, twoWays ? row.minimum : 0.0f);
            EXPECT_FLOAT_EQ (range.end, row.maximum);
        }
        else
        {
            EXPECT_FLOAT_EQ (range.start, row.minimum);
            EXPECT_FLOAT_EQ (range.end, row.maximum);
        }

        const bool stepped = dynamic_cast<IntParameter*> (p) != nullptr || dynamic_cast<StringParameter*> (p) != nullptr;
        if (stepped)
        {
            EXPECT_FLOAT_EQ (range.interval, 1.0f);
            EXPECT_EQ (p->getNumSteps(), (int) (row.maximum - row.minimum) + 1);
        }

        EXPECT_EQ (p->getLabel(), unit);

        if (decimals >= 0)
        {
            EXPECT_EQ (decimalsShown (p->getText (0.5f, 100)), decimals) << p->getText (0.5f, 100);
        }

        if (row.linearWeight >= 0.0f)
        {
            auto* log = dynamic_cast<LogFloatParameter*> (p);
            ASSERT_NE (log, nullptr);
            EXPECT_FLOAT_EQ (log->getLinearWeight(), row.linearWeight);
        }

        // Default, as the kind shows it.
        const float defaultNormalised = p->getDefaultValue();
        EXPECT_FLOAT_EQ (p->getValue(), defaultNormalised) << "the processor starts at the defaults";

        if (row.defaultText != nullptr)
        {
            EXPECT_EQ (p->getText (defaultNormalised, 100), row.defaultText);
        }
        else
        {
            // Within the shown rounding: "GlideTime" starts at 0.004 and shows 0.00.
            const float tolerance = decimals > 0 ? 0.5f * std::pow (10.0f, (float) -decimals) + 1.0e-6f : 1.0e-4f;
            EXPECT_NEAR (realAt (*p, defaultNormalised), row.defaultReal, tolerance);
        }

        if (floatInt != nullptr)
            floatInt->setIntMode (intMode);

        // Value texts of the list kinds.
        if (row.list != nullptr)
        {
            const auto& texts = expectedLists.at (row.list);
            const auto all = p->getAllValueStrings();
            ASSERT_EQ (all.size(), (int) texts.size());
            for (int i = 0; i < all.size(); ++i)
                EXPECT_EQ (all[i].toStdString(), texts[(size_t) i]);
        }

        EXPECT_EQ (p->inPatches, std::string (row.id) != "PitchBend" && std::string (row.id) != "ModWheelInput");
        EXPECT_EQ (p->isMetaParameter(), std::string (row.id) == "KeyboardHold");
    }
}

TEST_F (ParameterTableTest, DefaultsThatTheTableCallsOut)
{
    auto text = [&] (const char* id) { return tree.getTarnovexParameter (id)->getValueText(); };

    EXPECT_EQ (text ("Osc2Detune"), "0");
    EXPECT_EQ (text ("MasterOctave"), "0");
    EXPECT_EQ (text ("RingModulation"), "Half");
    EXPECT_EQ (text ("Osc2Transpose"), "-7");
    EXPECT_EQ (text ("PulseWidth1"), "50");
    EXPECT_EQ (text ("OscMix"), " 50/ 50");
    EXPECT_EQ (text ("GateTime"), "100");
    EXPECT_EQ (text ("DelayLowpass"), "20.00");
    EXPECT_EQ (text ("Tempo"), "120");
    EXPECT_EQ (text ("Volume"), "-oo");
    EXPECT_EQ (text ("ChorusLevel"), "Off");
    EXPECT_EQ (text ("PanMode"), "1");
    EXPECT_EQ (text ("EnvRepeatRate"), "1");
    EXPECT_EQ (text ("KbdVelToAttack"), "1.00");

    auto* bend = tree.getTarnovexParameter ("PitchBend");
    EXPECT_FLOAT_EQ (bend->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (bend->getRealValue().f, -1.0f);
    EXPECT_FLOAT_EQ (bend->getNormalisableRange().end, 16382.0f);
}

// The effects size their lines to what these parameters can ask of them; a range
// widened here without them would clamp the delays it adds.
TEST_F (ParameterTableTest, EffectLinesCoverTheirParametersRanges)
{
    auto end = [&] (const char* id) { return tree.getTarnovexParameter (id)->getNormalisableRange().end; };
    auto start = [&] (const char* id) { return tree.getTarnovexParameter (id)->getNormalisableRange().start; };

    EXPECT_EQ (start ("ReverbSize"), 0.0f);
    EXPECT_EQ (end ("ReverbSize"), ReverbTank::maximumSize);
    EXPECT_EQ (start ("ReverbModDepth"), 0.0f);
    EXPECT_EQ (end ("ReverbModDepth"), ReverbTank::maximumModulationDepthMs);
    EXPECT_LE (end ("DelayLengthLeft"), Echo::maxFreeDelayMs);
    EXPECT_LE (end ("DelayLengthRight"), Echo::maxFreeDelayMs);
}

// What hosts and patches rely on, one line per name row and one per host parameter:
// names, number, kind, range, unit, default, texts and order. The stored file was
// written from the build that published them; a change to any of these facts breaks
// projects and patches, so the file changes only on purpose (run the test with
// TVX_WRITE_PUBLISHED_PARAMETERS=1 to write it again, and say why in the commit).
namespace
{
juce::File publishedParametersFile()
{
    return juce::File (TVX_SOURCE_ROOT).getSiblingFile ("tests").getChildFile ("Source/Parameters/published-parameters.tsv");
}

std::string number (double value)
{
    std::ostringstream out;
    out << std::setprecision (9) << value;
    return out.str();
}

std::vector<std::string> publishedRows (Tarnovex3AudioProcessor& processor, Tvx_ValueTreeState& tree)
{
    std::vector<std::string> lines;

    for (size_t n = 0; n < parameterNameTable.size(); ++n)
    {
        const auto& names = parameterNameTable[n];
        lines.push_back ("row\t" + std::to_string (n) + "\t" + names.identifier + "\t" + names.shortName + "\t" + names.longName
                         + (isNameOnlyParameterNumber ((int) n) ? "\tname only" : ""));
    }

    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        auto* tvx = dynamic_cast<TarnovexParameter*> (p);
        const auto groups = processor.getParameterTree().getGroupsForParameter (p);

        std::string line = "host\t" + std::to_string (i) + "\t" + (withId != nullptr ? withId->paramID.toStdString() : "?")
                           + "\t" + p->getName (1024).toStdString() + "\t" + p->getLabel().toStdString()
                           + "\tgroup=" + (groups.isEmpty() ? "" : groups.getFirst()->getID().toStdString())
                           + "\tsteps=" + std::to_string (p->getNumSteps())
                           + "\tdiscrete=" + std::to_string (p->isDiscrete()) + "\tboolean=" + std::to_string (p->isBoolean())
                           + "\tmeta=" + std::to_string (p->isMetaParameter()) + "\tautomatable=" + std::to_string (p->isAutomatable())
                           + "\tversion=" + std::to_string (p->getVersionHint())
                           + "\tdefault=" + number (p->getDefaultValue());
        if (ranged != nullptr)
        {
            const auto& range = ranged->getNormalisableRange();
            line += "\trange=" + number (range.start) + ".." + number (range.end) + "/" + number (range.interval)
                    + "^" + number (range.skew) + (range.symmetricSkew ? "s" : "");
        }
        if (tvx != nullptr)
        {
            line += "\tnumber=" + std::to_string (tvx->getNumber()) + "\tkind=" + kindOf (*tvx)
                    + "\tshort=" + tvx->name.toStdString() + "\tbipolar=" + std::to_string (tvx->isBipolar())
                    + "\tsendsNormalised=" + std::to_string (tvx->getSendsNormalised())
                    + "\tinPatches=" + std::to_string (tvx->inPatches)
                    + "\ttable=" + std::to_string (tree.getTarnovexParameter (tvx->getNumber()) == tvx);
            if (auto* log = dynamic_cast<LogFloatParameter*> (tvx))
                line += "\tweight=" + number (log->getLinearWeight());
            if (auto* modal = dynamic_cast<ModalFloatParameter*> (tvx))
                line += "\tmode=" + std::to_string (modal->getMode()) + "/" + std::to_string (modal->getModeCount());
        }
        line += "\ttexts=";
        for (float position : { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, p->getDefaultValue() })
            line += p->getText (position, 1024).toStdString() + "|";
        line += "\tvalues=" + p->getAllValueStrings().joinIntoString ("|").toStdString();
        lines.push_back (line);
    }

    return lines;
}
}

TEST_F (ParameterTableTest, PublishedParametersAreAsStored)
{
    const auto rows = publishedRows (processor, tree);
    const auto file = publishedParametersFile();

    if (juce::SystemStats::getEnvironmentVariable ("TVX_WRITE_PUBLISHED_PARAMETERS", {}).isNotEmpty())
    {
        std::string text;
        for (const auto& row : rows)
            text += row + "\n";
        ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
    }

    juce::StringArray stored;
    file.readLines (stored);
    stored.removeEmptyStrings (false);
    ASSERT_EQ ((size_t) stored.size(), rows.size()) << file.getFullPathName();
    ASSERT_EQ (rows.size(), (size_t) numParameterNumbers + 182);

    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (rows[i], stored[(int) i].toStdString()) << "line " << i + 1;
}
