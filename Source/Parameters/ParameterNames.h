#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The fixed table of parameter names. A parameter's number indexes this table and
// is also the event code of its engine events; the identifiers are the keys of
// patches, host state, MIDI learning and macro targets. Changing a row breaks every
// stored patch and project, so the table is data, never computed.
struct TarnovexParameterNameInfo
{
    const char* longName;   // descriptive name
    const char* shortName;  // name given to the framework base
    const char* identifier; // parameter ID (version hint 1)
};

constexpr int numParameterNumbers = 185;
constexpr int numParameterIdentifiers = numParameterNumbers + 4;

// Rows that hold names only: no parameter is created for them; their identifiers
// appear only when the previous product version's patches are converted.
constexpr std::array<int, 7> nameOnlyParameterNumbers { 45, 49, 50, 51, 52, 77, 78 };

constexpr bool isNameOnlyParameterNumber (int number) noexcept
{
    for (auto n : nameOnlyParameterNumbers)
        if (n == number)
            return true;
    return false;
}

inline constexpr std::array<TarnovexParameterNameInfo, numParameterNumbers> parameterNameTable { {
    /*   0 */ { "Filter Type", "Flt Typ", "FilterType" },
    /*   1 */ { "Filter Q", "Flt Q", "FilterQ" },
    /*   2 */ { "Filter Freq", "Flt Frq", "FilterFreq" },
    /*   3 */ { "Filter Sep", "Flt Sep", "FilterSep" },
    /*   4 */ { "Filter Drive", "Flt Drv", "FilterDrive" },
    /*   5 */ { "Kbd->Filter", "Kbd Trk", "KbdPitchToFilter" },
    /*   6 */ { "Env->Filter", "Flt Env", "EnvToFilter" },
    /*   7 */ { "Filter Env Source", "FltESrc", "FilterEnvSource" },
    /*   8 */ { "Volume", "Volume", "Volume" },
    /*   9 */ { "Osc1 Wave", "Osc Wav 1", "Osc1Waveform" },
    /*  10 */ { "Osc2 Wave", "Osc Wav 2", "Osc2Waveform" },
    /*  11 */ { "Osc2 Octave", "O2 Oct", "Osc2Octave" },
    /*  12 */ { "Osc2 Transpose", "O2 Trns", "Osc2Transpose" },
    /*  13 */ { "Osc2 Detune", "O2 Detn", "Osc2Detune" },
    /*  14 */ { "Pulse Width 1", "PW1", "PulseWidth1" },
    /*  15 */ { "Pulse Width 2", "PW2", "PulseWidth2" },
    /*  16 */ { "Master Octave", "Octave", "MasterOctave" },
    /*  17 */ { "Triggering", "Trigger", "Triggering" },
    /*  18 */ { "Tempo", "Tempo", "Tempo" },
    /*  19 */ { "Gate Time", "Gte Tme", "GateTime" },
    /*  20 */ { "Function", "Funct", "Function" },
    /*  21 */ { "Vel->Attack", "Vel Atk", "KbdVelToAttack" },
    /*  22 */ { "Vel->Release", "Vel Rel", "KbdVelToRelease" },
    /*  23 */ { "Vel->Drive", "Vel Drv", "KbdVelToDrive" },
    /*  24 */ { "Vel->Env2", "Vel Env 2", "KbdVelToFilter" },
    /*  25 */ { "Amp Attack", "Amp Atk", "AmpAttack" },
    /*  26 */ { "Amp Decay", "Amp Dec", "AmpDecay" },
    /*  27 */ { "Amp Sustain", "Amp Sus", "AmpSustain" },
    /*  28 */ { "Amp Release", "Amp Rel", "AmpRelease" },
    /*  29 */ { "Filter Attack", "Flt Atk", "FilterAttack" },
    /*  30 */ { "Filter Decay", "Flt Dec", "FilterDecay" },
    /*  31 */ { "Filter Sustain", "Flt Sus", "FilterSustain" },
    /*  32 */ { "Filter Release", "Flt Rel", "FilterRelease" },
    /*  33 */ { "Filter Delay", "Flt Dly", "FilterDelay" },
    /*  34 */ { "Arpeggio", "Arp Type", "Arpeggio" },
    /*  35 */ { "Arpeggio Octave", "Arp Oct", "ArpeggioOctDir" },
    /*  36 */ { "Arpeggio Oct -1", "ArpOct-1", "ArpeggioOctM1" },
    /*  37 */ { "Arpeggio Oct +1", "ArpOct+1", "ArpeggioOctP1" },
    /*  38 */ { "Arpeggio Oct +2", "ArpOct+2", "ArpeggioOctP2" },
    /*  39 */ { "Arpeggio Order", "ArpOrder", "ArpeggioOrder" },
    /*  40 */ { "Kbd Hold", "Kbd Hld", "KeyboardHold" },
    /*  41 */ { "Chord Memory", "ChrdMem", "ChordMemory" },
    /*  42 */ { "Tempo Source", "Clock", "TempoExternal" },
    /*  43 */ { "Chorus Level", "Chorus", "ChorusLevel" },
    /*  44 */ { "Chorus Mode", "ChrsMode", "ChorusMode" },
    /*  45 */ { "Effects Active", "FX On", "EffectActive" },
    /*  46 */ { "Osc Mix", "Osc Mx", "OscMix" },
    /*  47 */ { "Noise Mix", "Nse Mx", "NoiseMix" },
    /*  48 */ { "Ring Modulation", "Ring Mod", "RingModulation" },
    /*  49 */ { "Controller->Pitch", "Cont Ptch", "ModToPitch" },
    /*  50 */ { "Pitch Controller", "Pitch Cnt", "PitchController" },
    /*  51 */ { "Controller->Filter", "Cont Filt", "ModToFilter" },
    /*  52 */ { "Filter Controller", "Filt Cnt", "FilterController" },
    /*  53 */ { "Glide Type", "Gld Typ", "GlideType" },
    /*  54 */ { "Glide Time", "Gld Tme", "GlideTime" },
    /*  55 */ { "LFO 1 Waveform", "Lfo1Wave", "LFO1Waveform" },
    /*  56 */ { "LFO 1 Rate", "Lfo1Rte", "LFO1Rate" },
    /*  57 */ { "LFO 1 Intro", "Lfo1Intro", "LFO1Intro" },
    /*  58 */ { "LFO 1 Table Position", "LFO 1 Table Position", "LFO1TablePosition" },
    /*  59 */ { "LFO 1 Sync", "Lfo1Snc", "LFO1Sync" },
    /*  60 */ { "LFO 1 Retrigger", "Lfo1Rtrg", "LFO1Retrigger" },
    /*  61 */ { "LFO 2 Waveform", "Lfo2Wave", "LFO2Waveform" },
    /*  62 */ { "LFO 2 Rate", "Lfo2Rte", "LFO2Rate" },
    /*  63 */ { "LFO 2 Intro", "Lfo2Intro", "LFO2Intro" },
    /*  64 */ { "LFO 2 Table Position", "LFO 2 Table Position", "LFO2TablePosition" },
    /*  65 */ { "LFO 2 Sync", "Lfo2Snc", "LFO2Sync" },
    /*  66 */ { "LFO 2 Retrigger", "Lfo2Rtrg", "LFO2Retrigger" },
    /*  67 */ { "LFO->Pitch", "Lfo Ptch", "LFOtoPitch" },
    /*  68 */ { "Pitch LFO", "PitchLFO", "LFOtoPitchSource" },
    /*  69 */ { "Aux LFO", "Aux LFO", "AuxModLfoMix" },
    /*  70 */ { "LFO->Filter", "Lfo Flt", "LFOtoFilter" },
    /*  71 */ { "Filter LFO", "FiltLFO", "LFOtoFilterSource" },
    /*  72 */ { "Sum Pitch Mods", "SumPitchM", "PitchModSum" },
    /*  73 */ { "Aux Lfo Amount", "AxLfoAmt", "AuxModAmount" },
    /*  74 */ { "Aux Envelope Amount", "AxEnvAmt", "AuxModEnvelope" },
    /*  75 */ { "Aux Envelope Source", "AxEnvArc", "AuxModEnvSource" },
    /*  76 */ { "Sum Aux Mods", "SumAuxM", "AuxModSum" },
    /*  77 */ { "Controller->Aux", "MW Aux", "AuxModWheel" },
    /*  78 */ { "Aux Controller", "Aux Cnt", "AuxController" },
    /*  79 */ { "Aux Mod Dest", "AxModDst", "AuxModDestination" },
    /*  80 */ { "Env->Pitch", "Env2 Ptch", "FiltEnvToPitch" },
    /*  81 */ { "Pitch Env Source", "PtchESrc", "PitchEnvSource" },
    /*  82 */ { "Chorus Rate", "Chr Rte", "ChorusRate" },
    /*  83 */ { "Chorus Depth", "Chr Depth", "ChorusDepth" },
    /*  84 */ { "Chorus State", "Chr State", "ChorusState" },
    /*  85 */ { "Delay Left Mix", "DL Mix", "DelayMixLeft" },
    /*  86 */ { "Delay Right Mix", "DR Mix", "DelayMixRight" },
    /*  87 */ { "Delay Left Feedback", "DL Fbk", "DelayFeedbackLeft" },
    /*  88 */ { "Delay Right Feedback", "DR Fbk", "DelayFeedbackRight" },
    /*  89 */ { "Delay Left Length", "DL Len", "DelayLengthLeft" },
    /*  90 */ { "Delay Right Length", "DR Len", "DelayLengthRight" },
    /*  91 */ { "Delay Left Length Sync", "DL Len syn", "DelayLengthLeftSync" },
    /*  92 */ { "Delay Right Length Sync", "DR Len syn", "DelayLengthRightSync" },
    /*  93 */ { "Delay Highpass Cutoff", "Del HP", "DelayHighpass" },
    /*  94 */ { "Delay Lowpass Cutoff", "Del LP", "DelayLowpass" },
    /*  95 */ { "Delay Gate", "Del Gte", "DelayDucking" },
    /*  96 */ { "Delay Feedback Mode", "Del Fbk", "DelayFeedbackMode" },
    /*  97 */ { "Delay State", "Del State", "DelayState" },
    /*  98 */ { "Delay Sync", "Del Syn", "DelaySync" },
    /*  99 */ { "Delay Link", "Del Lnk", "DelayLink" },
    /* 100 */ { "Unison Mode", "Unison", "UnisonMode" },
    /* 101 */ { "Unison Detune", "UniDetune", "UnisonDetune" },
    /* 102 */ { "Unison Spread", "UniSprd", "UnisonSpread" },
    /* 103 */ { "LFO->Table 1 Position", "Lfo Table 1 Pos", "LFOToTable1Position" },
    /* 104 */ { "LFO->Table 1 Position Source", "LFO Table 1 Pos Source", "LFOToTable1Source" },
    /* 105 */ { "LFO->Table 2 Position", "Lfo Table 2 Pos", "LFOToTable2Position" },
    /* 106 */ { "LFO->Table 2 Position Source", "LFO Table 2 Pos Source", "LFOToTable2Source" },
    /* 107 */ { "Mod Wheel Drive Amount", "ModWhlDriveAmt", "ModWheelDriveAmount" },
    /* 108 */ { "Mod Wheel Filter Freq Amount", "ModWhlFilterFrqAmt", "ModWheelFilterFreqAmount" },
    /* 109 */ { "Mod Wheel Filter Sep Amount", "ModWhlFilterSepAmt", "ModWheelFilterSepAmount" },
    /* 110 */ { "Mod Wheel Filter Q Amount", "ModWhlFilterQAmt", "ModWheelFilterQAmount" },
    /* 111 */ { "Mod Wheel Osc 1 Table Pos", "ModWhlOsc1TblPos", "ModWheelOsc1TablePosAmount" },
    /* 112 */ { "Mod Wheel Osc 2 Table Pos", "ModWhlOsc2TblPos", "ModWheelOsc2TablePosAmount" },
    /* 113 */ { "Mod Wheel LFO 1 Rate", "ModWhlLFO1Rte", "ModWheelLFO1Rate" },
    /* 114 */ { "Mod Wheel LFO 2 Rate", "ModWhlLFO2Rte", "ModWheelLFO2Rate" },
    /* 115 */ { "Mod Wheel LFO 1 Table Pos", "ModWhlLFO1TblPos", "ModWheelLFO1TablePosAmount" },
    /* 116 */ { "Mod Wheel LFO 2 Table Pos", "ModWhlLFO2TblPos", "ModWheelLFO2TablePosAmount" },
    /* 117 */ { "Mod Wheel Pitch Amount", "ModWhlPitchAmt", "ModWheelPitchAmount" },
    /* 118 */ { "Mod Wheel Filter Amount", "ModWhlFilterAmt", "ModWheelFilterAmount" },
    /* 119 */ { "Mod Wheel Aux Amount", "ModWhlAuxAmt", "ModWheelAuxAmount" },
    /* 120 */ { "Mod Wheel Dest", "ModWhlDest", "ModWheelDest" },
    /* 121 */ { "Aftertouch Drive Amount", "ATDriveAmt", "AftertouchDriveAmount" },
    /* 122 */ { "Aftertouch Filter Freq Amount", "ATFilterFrqAmt", "AftertouchFilterFreqAmount" },
    /* 123 */ { "Aftertouch Filter Sep Amount", "ATFilterSepAmt", "AftertouchFilterSepAmount" },
    /* 124 */ { "Aftertouch Filter Q Amount", "ATFilterQAmt", "AftertouchFilterQAmount" },
    /* 125 */ { "Aftertouch Osc 1 Table Pos", "ATOsc1TblPos", "AftertouchOsc1TablePosAmount" },
    /* 126 */ { "Aftertouch Osc 2 Table Pos", "ATOsc2TblPos", "AftertouchOsc2TablePosAmount" },
    /* 127 */ { "Aftertouch LFO 1 Rate", "ATLFO1Rte", "AftertouchLFO1Rate" },
    /* 128 */ { "Aftertouch LFO 2 Rate", "ATLFO2Rte", "AftertouchLFO2Rate" },
    /* 129 */ { "Aftertouch LFO 1 Table Pos", "ATLFO1TblPos", "AftertouchLFO1TablePosAmount" },
    /* 130 */ { "Aftertouch LFO 2 Table Pos", "ATLFO2TblPos", "AftertouchLFO2TablePosAmount" },
    /* 131 */ { "Aftertouch Pitch Amount", "ATPitchAmt", "AftertouchPitchAmount" },
    /* 132 */ { "Aftertouch Filter Amount", "ATFilterAmt", "AftertouchFilterAmount" },
    /* 133 */ { "Aftertouch Aux Amount", "ATAuxAmt", "AftertouchAuxAmount" },
    /* 134 */ { "Aftertouch Dest", "ATDest", "AftertouchDest" },
    /* 135 */ { "Expression Drive Amount", "ExpDriveAmt", "ExpressionDriveAmount" },
    /* 136 */ { "Expression Filter Freq Amount", "ExpFilterFrqAmt", "ExpressionFilterFreqAmount" },
    /* 137 */ { "Expression Filter Sep Amount", "ExpFilterSepAmt", "ExpressionFilterSepAmount" },
    /* 138 */ { "Expression Filter Q Amount", "ExpFilterQAmt", "ExpressionFilterQAmount" },
    /* 139 */ { "Expression Osc 1 Table Pos", "ExpOsc1TblPos", "ExpressionOsc1TablePosAmount" },
    /* 140 */ { "Expression Osc 2 Table Pos", "ExpOsc2TblPos", "ExpressionOsc2TablePosAmount" },
    /* 141 */ { "Expression LFO 1 Rate", "ExpLFO1Rte", "ExpressionLFO1Rate" },
    /* 142 */ { "Expression LFO 2 Rate", "ExpLFO2Rte", "ExpressionLFO2Rate" },
    /* 143 */ { "Expression LFO 1 Table Pos", "ExpLFO1TblPos", "ExpressionLFO1TablePosAmount" },
    /* 144 */ { "Expression LFO 2 Table Pos", "ExpLFO2TblPos", "ExpressionLFO2TablePosAmount" },
    /* 145 */ { "Expression Pitch Amount", "ExpPitchAmt", "ExpressionPitchAmount" },
    /* 146 */ { "Expression Filter Amount", "ExpFilterAmt", "ExpressionFilterAmount" },
    /* 147 */ { "Expression Aux Amount", "ExpAuxAmt", "ExpressionAuxAmount" },
    /* 148 */ { "Expression Dest", "ExpDest", "ExpressionDest" },
    /* 149 */ { "Velocity Drive Amount", "VeloDriveAmt", "VelocityDriveAmount" },
    /* 150 */ { "Velocity Filter Freq Amount", "VeloFilterFrqAmt", "VelocityFilterFreqAmount" },
    /* 151 */ { "Velocity Filter Sep Amount", "VeloFilterSepAmt", "VelocityFilterSepAmount" },
    /* 152 */ { "Velocity Filter Q Amount", "VeloFilterQAmt", "VelocityFilterQAmount" },
    /* 153 */ { "Velocity Osc 1 Table Pos", "VeloOsc1TblPos", "VelocityOsc1TablePosAmount" },
    /* 154 */ { "Velocity Osc 2 Table Pos", "VeloOsc2TblPos", "VelocityOsc2TablePosAmount" },
    /* 155 */ { "Velocity LFO 1 Rate", "VeloLFO1Rte", "VelocityLFO1Rate" },
    /* 156 */ { "Velocity LFO 2 Rate", "VeloLFO2Rte", "VelocityLFO2Rate" },
    /* 157 */ { "Velocity LFO 1 Table Pos", "VeloLFO1TblPos", "VelocityLFO1TablePosAmount" },
    /* 158 */ { "Velocity LFO 2 Table Pos", "VeloLFO2TblPos", "VelocityLFO2TablePosAmount" },
    /* 159 */ { "Velocity Pitch Amount", "ExVeloPitchAmt", "VelocityPitchAmount" },
    /* 160 */ { "Velocity Filter Amount", "VeloFilterAmt", "VelocityFilterAmount" },
    /* 161 */ { "Velocity Aux Amount", "VeloAuxAmt", "VelocityAuxAmount" },
    /* 162 */ { "Velocity Dest", "VeloDest", "VelocityDest" },
    /* 163 */ { "Noise Type", "NoiseTyp", "NoiseType" },
    /* 164 */ { "Glide Spread", "GldeSprd", "GlideSpread" },
    /* 165 */ { "Pan Mode", "PanMode", "PanMode" },
    /* 166 */ { "Pan Spread", "PanSprd", "PanSpread" },
    /* 167 */ { "Reverb Size", "Rvb Sz", "ReverbSize" },
    /* 168 */ { "Reverb Predelay", "Rvb Prdly", "ReverbPredelay" },
    /* 169 */ { "Reverb Mod Frequency", "Rvb Md Frq", "ReverbModFreq" },
    /* 170 */ { "Reverb Mod Depth", "Rvb Md Dpth", "ReverbModDepth" },
    /* 171 */ { "Reverb Damping", "Rvb Dmp", "ReverbDamping" },
    /* 172 */ { "Reverb Decay", "Rvb Dcy", "ReverbDecay" },
    /* 173 */ { "Reverb Mix", "Rvb Mx", "ReverbMix" },
    /* 174 */ { "Reverb State", "Rvb State", "ReverbState" },
    /* 175 */ { "Bend Range Up", "Bnd Rng Up", "BendRangeUp" },
    /* 176 */ { "Bend Range Down", "Bnd Rng Down", "BendRangeDown" },
    /* 177 */ { "Osc 1 Wavetable Position", "Osc 1 Wavetable Position", "Osc1WavetablePosition" },
    /* 178 */ { "Osc 2 Wavetable Position", "Osc 2 Wavetable Position", "Osc2WavetablePosition" },
    /* 179 */ { "Envelope Repeat Rate", "Env Rpt Rte", "EnvRepeatRate" },
    /* 180 */ { "Arpeggio Rate", "Arp Rte", "ArpeggioRate" },
    /* 181 */ { "Chord Key", "Chrd Ky", "ChordKey" },
    /* 182 */ { "Chord Mode", "ChrdMd", "ChordMode" },
    /* 183 */ { "Pitch Bend", "PtchBnd", "PitchBend" },
    /* 184 */ { "Mod Wheel", "MdWhl", "ModWheelInput" },
} };

// One constant per identifier, in table order, then the four macro ids.
namespace ParameterIds
{
    inline constexpr const char* FilterType = "FilterType";
    inline constexpr const char* FilterQ = "FilterQ";
    inline constexpr const char* FilterFreq = "FilterFreq";
    inline constexpr const char* FilterSep = "FilterSep";
    inline constexpr const char* FilterDrive = "FilterDrive";
    inline constexpr const char* KbdPitchToFilter = "KbdPitchToFilter";
    inline constexpr const char* EnvToFilter = "EnvToFilter";
    inline constexpr const char* FilterEnvSource = "FilterEnvSource";
    inline constexpr const char* Volume = "Volume";
    inline constexpr const char* Osc1Waveform = "Osc1Waveform";
    inline constexpr const char* Osc2Waveform = "Osc2Waveform";
    inline constexpr const char* Osc2Octave = "Osc2Octave";
    inline constexpr const char* Osc2Transpose = "Osc2Transpose";
    inline constexpr const char* Osc2Detune = "Osc2Detune";
    inline constexpr const char* PulseWidth1 = "PulseWidth1";
    inline constexpr const char* PulseWidth2 = "PulseWidth2";
    inline constexpr const char* MasterOctave = "MasterOctave";
    inline constexpr const char* Triggering = "Triggering";
    inline constexpr const char* Tempo = "Tempo";
    inline constexpr const char* GateTime = "GateTime";
    inline constexpr const char* Function = "Function";
    inline constexpr const char* KbdVelToAttack = "KbdVelToAttack";
    inline constexpr const char* KbdVelToRelease = "KbdVelToRelease";
    inline constexpr const char* KbdVelToDrive = "KbdVelToDrive";
    inline constexpr const char* KbdVelToFilter = "KbdVelToFilter";
    inline constexpr const char* AmpAttack = "AmpAttack";
    inline constexpr const char* AmpDecay = "AmpDecay";
    inline constexpr const char* AmpSustain = "AmpSustain";
    inline constexpr const char* AmpRelease = "AmpRelease";
    inline constexpr const char* FilterAttack = "FilterAttack";
    inline constexpr const char* FilterDecay = "FilterDecay";
    inline constexpr const char* FilterSustain = "FilterSustain";
    inline constexpr const char* FilterRelease = "FilterRelease";
    inline constexpr const char* FilterDelay = "FilterDelay";
    inline constexpr const char* Arpeggio = "Arpeggio";
    inline constexpr const char* ArpeggioOctDir = "ArpeggioOctDir";
    inline constexpr const char* ArpeggioOctM1 = "ArpeggioOctM1";
    inline constexpr const char* ArpeggioOctP1 = "ArpeggioOctP1";
    inline constexpr const char* ArpeggioOctP2 = "ArpeggioOctP2";
    inline constexpr const char* ArpeggioOrder = "ArpeggioOrder";
    inline constexpr const char* KeyboardHold = "KeyboardHold";
    inline constexpr const char* ChordMemory = "ChordMemory";
    inline constexpr const char* TempoExternal = "TempoExternal";
    inline constexpr const char* ChorusLevel = "ChorusLevel";
    inline constexpr const char* ChorusMode = "ChorusMode";
    inline constexpr const char* EffectActive = "EffectActive";
    inline constexpr const char* OscMix = "OscMix";
    inline constexpr const char* NoiseMix = "NoiseMix";
    inline constexpr const char* RingModulation = "RingModulation";
    inline constexpr const char* ModToPitch = "ModToPitch";
    inline constexpr const char* PitchController = "PitchController";
    inline constexpr const char* ModToFilter = "ModToFilter";
    inline constexpr const char* FilterController = "FilterController";
    inline constexpr const char* GlideType = "GlideType";
    inline constexpr const char* GlideTime = "GlideTime";
    inline constexpr const char* LFO1Waveform = "LFO1Waveform";
    inline constexpr const char* LFO1Rate = "LFO1Rate";
    inline constexpr const char* LFO1Intro = "LFO1Intro";
    inline constexpr const char* LFO1TablePosition = "LFO1TablePosition";
    inline constexpr const char* LFO1Sync = "LFO1Sync";
    inline constexpr const char* LFO1Retrigger = "LFO1Retrigger";
    inline constexpr const char* LFO2Waveform = "LFO2Waveform";
    inline constexpr const char* LFO2Rate = "LFO2Rate";
    inline constexpr const char* LFO2Intro = "LFO2Intro";
    inline constexpr const char* LFO2TablePosition = "LFO2TablePosition";
    inline constexpr const char* LFO2Sync = "LFO2Sync";
    inline constexpr const char* LFO2Retrigger = "LFO2Retrigger";
    inline constexpr const char* LFOtoPitch = "LFOtoPitch";
    inline constexpr const char* LFOtoPitchSource = "LFOtoPitchSource";
    inline constexpr const char* AuxModLfoMix = "AuxModLfoMix";
    inline constexpr const char* LFOtoFilter = "LFOtoFilter";
    inline constexpr const char* LFOtoFilterSource = "LFOtoFilterSource";
    inline constexpr const char* PitchModSum = "PitchModSum";
    inline constexpr const char* AuxModAmount = "AuxModAmount";
    inline constexpr const char* AuxModEnvelope = "AuxModEnvelope";
    inline constexpr const char* AuxModEnvSource = "AuxModEnvSource";
    inline constexpr const char* AuxModSum = "AuxModSum";
    inline constexpr const char* AuxModWheel = "AuxModWheel";
    inline constexpr const char* AuxController = "AuxController";
    inline constexpr const char* AuxModDestination = "AuxModDestination";
    inline constexpr const char* FiltEnvToPitch = "FiltEnvToPitch";
    inline constexpr const char* PitchEnvSource = "PitchEnvSource";
    inline constexpr const char* ChorusRate = "ChorusRate";
    inline constexpr const char* ChorusDepth = "ChorusDepth";
    inline constexpr const char* ChorusState = "ChorusState";
    inline constexpr const char* DelayMixLeft = "DelayMixLeft";
    inline constexpr const char* DelayMixRight = "DelayMixRight";
    inline constexpr const char* DelayFeedbackLeft = "DelayFeedbackLeft";
    inline constexpr const char* DelayFeedbackRight = "DelayFeedbackRight";
    inline constexpr const char* DelayLengthLeft = "DelayLengthLeft";
    inline constexpr const char* DelayLengthRight = "DelayLengthRight";
    inline constexpr const char* DelayLengthLeftSync = "DelayLengthLeftSync";
    inline constexpr const char* DelayLengthRightSync = "DelayLengthRightSync";
    inline constexpr const char* DelayHighpass = "DelayHighpass";
    inline constexpr const char* DelayLowpass = "DelayLowpass";
    inline constexpr const char* DelayDucking = "DelayDucking";
    inline constexpr const char* DelayFeedbackMode = "DelayFeedbackMode";
    inline constexpr const char* DelayState = "DelayState";
    inline constexpr const char* DelaySync = "DelaySync";
    inline constexpr const char* DelayLink = "DelayLink";
    inline constexpr const char* UnisonMode = "UnisonMode";
    inline constexpr const char* UnisonDetune = "UnisonDetune";
    inline constexpr const char* UnisonSpread = "UnisonSpread";
    inline constexpr const char* LFOToTable1Position = "LFOToTable1Position";
    inline constexpr const char* LFOToTable1Source = "LFOToTable1Source";
    inline constexpr const char* LFOToTable2Position = "LFOToTable2Position";
    inline constexpr const char* LFOToTable2Source = "LFOToTable2Source";
    inline constexpr const char* ModWheelDriveAmount = "ModWheelDriveAmount";
    inline constexpr const char* ModWheelFilterFreqAmount = "ModWheelFilterFreqAmount";
    inline constexpr const char* ModWheelFilterSepAmount = "ModWheelFilterSepAmount";
    inline constexpr const char* ModWheelFilterQAmount = "ModWheelFilterQAmount";
    inline constexpr const char* ModWheelOsc1TablePosAmount = "ModWheelOsc1TablePosAmount";
    inline constexpr const char* ModWheelOsc2TablePosAmount = "ModWheelOsc2TablePosAmount";
    inline constexpr const char* ModWheelLFO1Rate = "ModWheelLFO1Rate";
    inline constexpr const char* ModWheelLFO2Rate = "ModWheelLFO2Rate";
    inline constexpr const char* ModWheelLFO1TablePosAmount = "ModWheelLFO1TablePosAmount";
    inline constexpr const char* ModWheelLFO2TablePosAmount = "ModWheelLFO2TablePosAmount";
    inline constexpr const char* ModWheelPitchAmount = "ModWheelPitchAmount";
    inline constexpr const char* ModWheelFilterAmount = "ModWheelFilterAmount";
    inline constexpr const char* ModWheelAuxAmount = "ModWheelAuxAmount";
    inline constexpr const char* ModWheelDest = "ModWheelDest";
    inline constexpr const char* AftertouchDriveAmount = "AftertouchDriveAmount";
    inline constexpr const char* AftertouchFilterFreqAmount = "AftertouchFilterFreqAmount";
    inline constexpr const char* AftertouchFilterSepAmount = "AftertouchFilterSepAmount";
    inline constexpr const char* AftertouchFilterQAmount = "AftertouchFilterQAmount";
    inline constexpr const char* AftertouchOsc1TablePosAmount = "AftertouchOsc1TablePosAmount";
    inline constexpr const char* AftertouchOsc2TablePosAmount = "AftertouchOsc2TablePosAmount";
    inline constexpr const char* AftertouchLFO1Rate = "AftertouchLFO1Rate";
    inline constexpr const char* AftertouchLFO2Rate = "AftertouchLFO2Rate";
    inline constexpr const char* AftertouchLFO1TablePosAmount = "AftertouchLFO1TablePosAmount";
    inline constexpr const char* AftertouchLFO2TablePosAmount = "AftertouchLFO2TablePosAmount";
    inline constexpr const char* AftertouchPitchAmount = "AftertouchPitchAmount";
    inline constexpr const char* AftertouchFilterAmount = "AftertouchFilterAmount";
    inline constexpr const char* AftertouchAuxAmount = "AftertouchAuxAmount";
    inline constexpr const char* AftertouchDest = "AftertouchDest";
    inline constexpr const char* ExpressionDriveAmount = "ExpressionDriveAmount";
    inline constexpr const char* ExpressionFilterFreqAmount = "ExpressionFilterFreqAmount";
    inline constexpr const char* ExpressionFilterSepAmount = "ExpressionFilterSepAmount";
    inline constexpr const char* ExpressionFilterQAmount = "ExpressionFilterQAmount";
    inline constexpr const char* ExpressionOsc1TablePosAmount = "ExpressionOsc1TablePosAmount";
    inline constexpr const char* ExpressionOsc2TablePosAmount = "ExpressionOsc2TablePosAmount";
    inline constexpr const char* ExpressionLFO1Rate = "ExpressionLFO1Rate";
    inline constexpr const char* ExpressionLFO2Rate = "ExpressionLFO2Rate";
    inline constexpr const char* ExpressionLFO1TablePosAmount = "ExpressionLFO1TablePosAmount";
    inline constexpr const char* ExpressionLFO2TablePosAmount = "ExpressionLFO2TablePosAmount";
    inline constexpr const char* ExpressionPitchAmount = "ExpressionPitchAmount";
    inline constexpr const char* ExpressionFilterAmount = "ExpressionFilterAmount";
    inline constexpr const char* ExpressionAuxAmount = "ExpressionAuxAmount";
    inline constexpr const char* ExpressionDest = "ExpressionDest";
    inline constexpr const char* VelocityDriveAmount = "VelocityDriveAmount";
    inline constexpr const char* VelocityFilterFreqAmount = "VelocityFilterFreqAmount";
    inline constexpr const char* VelocityFilterSepAmount = "VelocityFilterSepAmount";
    inline constexpr const char* VelocityFilterQAmount = "VelocityFilterQAmount";
    inline constexpr const char* VelocityOsc1TablePosAmount = "VelocityOsc1TablePosAmount";
    inline constexpr const char* VelocityOsc2TablePosAmount = "VelocityOsc2TablePosAmount";
    inline constexpr const char* VelocityLFO1Rate = "VelocityLFO1Rate";
    inline constexpr const char* VelocityLFO2Rate = "VelocityLFO2Rate";
    inline constexpr const char* VelocityLFO1TablePosAmount = "VelocityLFO1TablePosAmount";
    inline constexpr const char* VelocityLFO2TablePosAmount = "VelocityLFO2TablePosAmount";
    inline constexpr const char* VelocityPitchAmount = "VelocityPitchAmount";
    inline constexpr const char* VelocityFilterAmount = "VelocityFilterAmount";
    inline constexpr const char* VelocityAuxAmount = "VelocityAuxAmount";
    inline constexpr const char* VelocityDest = "VelocityDest";
    inline constexpr const char* NoiseType = "NoiseType";
    inline constexpr const char* GlideSpread = "GlideSpread";
    inline constexpr const char* PanMode = "PanMode";
    inline constexpr const char* PanSpread = "PanSpread";
    inline constexpr const char* ReverbSize = "ReverbSize";
    inline constexpr const char* ReverbPredelay = "ReverbPredelay";
    inline constexpr const char* ReverbModFreq = "ReverbModFreq";
    inline constexpr const char* ReverbModDepth = "ReverbModDepth";
    inline constexpr const char* ReverbDamping = "ReverbDamping";
    inline constexpr const char* ReverbDecay = "ReverbDecay";
    inline constexpr const char* ReverbMix = "ReverbMix";
    inline constexpr const char* ReverbState = "ReverbState";
    inline constexpr const char* BendRangeUp = "BendRangeUp";
    inline constexpr const char* BendRangeDown = "BendRangeDown";
    inline constexpr const char* Osc1WavetablePosition = "Osc1WavetablePosition";
    inline constexpr const char* Osc2WavetablePosition = "Osc2WavetablePosition";
    inline constexpr const char* EnvRepeatRate = "EnvRepeatRate";
    inline constexpr const char* ArpeggioRate = "ArpeggioRate";
    inline constexpr const char* ChordKey = "ChordKey";
    inline constexpr const char* ChordMode = "ChordMode";
    inline constexpr const char* PitchBend = "PitchBend";
    inline constexpr const char* ModWheelInput = "ModWheelInput";
    inline constexpr const char* macro1 = "macro1";
    inline constexpr const char* macro2 = "macro2";
    inline constexpr const char* macro3 = "macro3";
    inline constexpr const char* macro4 = "macro4";

    inline constexpr std::array<const char*, numParameterIdentifiers> all { {
        FilterType,
        FilterQ,
        FilterFreq,
        FilterSep,
        FilterDrive,
        KbdPitchToFilter,
        EnvToFilter,
        FilterEnvSource,
        Volume,
        Osc1Waveform,
        Osc2Waveform,
        Osc2Octave,
        Osc2Transpose,
        Osc2Detune,
        PulseWidth1,
        PulseWidth2,
        MasterOctave,
        Triggering,
        Tempo,
        GateTime,
        Function,
        KbdVelToAttack,
        KbdVelToRelease,
        KbdVelToDrive,
        KbdVelToFilter,
        AmpAttack,
        AmpDecay,
        AmpSustain,
        AmpRelease,
        FilterAttack,
        FilterDecay,
        FilterSustain,
        FilterRelease,
        FilterDelay,
        Arpeggio,
        ArpeggioOctDir,
        ArpeggioOctM1,
        ArpeggioOctP1,
        ArpeggioOctP2,
        ArpeggioOrder,
        KeyboardHold,
        ChordMemory,
        TempoExternal,
        ChorusLevel,
        ChorusMode,
        EffectActive,
        OscMix,
        NoiseMix,
        RingModulation,
        ModToPitch,
        PitchController,
        ModToFilter,
        FilterController,
        GlideType,
        GlideTime,
        LFO1Waveform,
        LFO1Rate,
        LFO1Intro,
        LFO1TablePosition,
        LFO1Sync,
        LFO1Retrigger,
        LFO2Waveform,
        LFO2Rate,
        LFO2Intro,
        LFO2TablePosition,
        LFO2Sync,
        LFO2Retrigger,
        LFOtoPitch,
        LFOtoPitchSource,
        AuxModLfoMix,
        LFOtoFilter,
        LFOtoFilterSource,
        PitchModSum,
        AuxModAmount,
        AuxModEnvelope,
        AuxModEnvSource,
        AuxModSum,
        AuxModWheel,
        AuxController,
        AuxModDestination,
        FiltEnvToPitch,
        PitchEnvSource,
        ChorusRate,
        ChorusDepth,
        ChorusState,
        DelayMixLeft,
        DelayMixRight,
        DelayFeedbackLeft,
        DelayFeedbackRight,
        DelayLengthLeft,
        DelayLengthRight,
        DelayLengthLeftSync,
        DelayLengthRightSync,
        DelayHighpass,
        DelayLowpass,
        DelayDucking,
        DelayFeedbackMode,
        DelayState,
        DelaySync,
        DelayLink,
        UnisonMode,
        UnisonDetune,
        UnisonSpread,
        LFOToTable1Position,
        LFOToTable1Source,
        LFOToTable2Position,
        LFOToTable2Source,
        ModWheelDriveAmount,
        ModWheelFilterFreqAmount,
        ModWheelFilterSepAmount,
        ModWheelFilterQAmount,
        ModWheelOsc1TablePosAmount,
        ModWheelOsc2TablePosAmount,
        ModWheelLFO1Rate,
        ModWheelLFO2Rate,
        ModWheelLFO1TablePosAmount,
        ModWheelLFO2TablePosAmount,
        ModWheelPitchAmount,
        ModWheelFilterAmount,
        ModWheelAuxAmount,
        ModWheelDest,
        AftertouchDriveAmount,
        AftertouchFilterFreqAmount,
        AftertouchFilterSepAmount,
        AftertouchFilterQAmount,
        AftertouchOsc1TablePosAmount,
        AftertouchOsc2TablePosAmount,
        AftertouchLFO1Rate,
        AftertouchLFO2Rate,
        AftertouchLFO1TablePosAmount,
        AftertouchLFO2TablePosAmount,
        AftertouchPitchAmount,
        AftertouchFilterAmount,
        AftertouchAuxAmount,
        AftertouchDest,
        ExpressionDriveAmount,
        ExpressionFilterFreqAmount,
        ExpressionFilterSepAmount,
        ExpressionFilterQAmount,
        ExpressionOsc1TablePosAmount,
        ExpressionOsc2TablePosAmount,
        ExpressionLFO1Rate,
        ExpressionLFO2Rate,
        ExpressionLFO1TablePosAmount,
        ExpressionLFO2TablePosAmount,
        ExpressionPitchAmount,
        ExpressionFilterAmount,
        ExpressionAuxAmount,
        ExpressionDest,
        VelocityDriveAmount,
        VelocityFilterFreqAmount,
        VelocityFilterSepAmount,
        VelocityFilterQAmount,
        VelocityOsc1TablePosAmount,
        VelocityOsc2TablePosAmount,
        VelocityLFO1Rate,
        VelocityLFO2Rate,
        VelocityLFO1TablePosAmount,
        VelocityLFO2TablePosAmount,
        VelocityPitchAmount,
        VelocityFilterAmount,
        VelocityAuxAmount,
        VelocityDest,
        NoiseType,
        GlideSpread,
        PanMode,
        PanSpread,
        ReverbSize,
        ReverbPredelay,
        ReverbModFreq,
        ReverbModDepth,
        ReverbDamping,
        ReverbDecay,
        ReverbMix,
        ReverbState,
        BendRangeUp,
        BendRangeDown,
        Osc1WavetablePosition,
        Osc2WavetablePosition,
        EnvRepeatRate,
        ArpeggioRate,
        ChordKey,
        ChordMode,
        PitchBend,
        ModWheelInput,
        macro1, macro2, macro3, macro4 } };

    // Groups of identifiers: the editor's macro controls and the panels that a lock
    // button freezes. They are lists, not number ranges ("ChorusLevel" is 43).
    inline const juce::StringArray macroIds { macro1, macro2, macro3, macro4 };
    inline const juce::StringArray delayParameterIds { DelayMixLeft, DelayMixRight, DelayFeedbackLeft, DelayFeedbackRight, DelayLengthLeft, DelayLengthRight, DelayLengthLeftSync, DelayLengthRightSync, DelayHighpass, DelayLowpass, DelayDucking, DelayFeedbackMode, DelayState, DelaySync, DelayLink };
    inline const juce::StringArray chorusParameterIds { ChorusRate, ChorusDepth, ChorusState, ChorusMode, ChorusLevel };
    inline const juce::StringArray reverbParameterIds { ReverbSize, ReverbPredelay, ReverbModFreq, ReverbModDepth, ReverbDamping, ReverbDecay, ReverbMix, ReverbState };
    inline const juce::StringArray arpeggioParameterIds { Arpeggio, ArpeggioOctDir, ArpeggioOctM1, ArpeggioOctP1, ArpeggioOctP2, ArpeggioOrder, ArpeggioRate };
    inline const juce::StringArray chordParameterIds { ChordMemory, ChordKey, ChordMode };
}
