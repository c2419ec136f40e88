/*
 * Describes the previous version's parameters, so that a value text from an old chunk can be
 * turned into the normalised number it stood for. A parameter's number ties everything together:
 * it selects the row of the name table, the type and range given in createParameters, and the slot
 * through which the parameter is found. The constructor builds the whole set once; owned keeps the
 * objects alive, while slots holds plain pointers to them. The two waves' harmonic levels have no
 * table rows, and their names are made up in a loop.
 */
#include "LegacyCodebase/Conversion/LegacyParameterSet.h"

#include <cstdio>

namespace Version2
{
namespace
{
    using Row = TarnovexParameter::NameInfo;

    // The previous version's choice lists. A label's index is its stored value.
    constexpr const char* filterTypes[] { "Low Pass", "Bnd Pass", "Hi Pass", "LP 2 Pole", "BP 2 Pole", "HP 2 Pole",
                                          "LP // BP", "LP // HP", "BP // HP" };
    // Shared by the filter, auxiliary and pitch envelope sources (7, 74 and 80), so a change here
    // reaches all three.
    constexpr const char* envSources[] { "Env 1", "Env 2" };
    // Both oscillators use this list. "Audio Input" is value 12 here but value 1 in noiseTypes, so
    // the two cannot be exchanged.
    constexpr const char* oscWaves[] { "Triangle", "Sawtooth", "Square", "Pulse", "PWM", "Full Organ", "Harpsichord",
                                       "Strong Lead", "Double Pulse", "Gritty", "User Wave 1", "User Wave 2",
                                       "Audio Input" };
    constexpr const char* triggerings[] { "Single", "Mult", "Rpt 1", "Rpt 2", "Rpt 1+2" };
    constexpr const char* functions[] { "Mono", "Duo", "Poly 4", "Poly 8", "Poly 12", "Poly 16" };
    constexpr const char* arpeggios[] { "Off", "Up", "Down", "Up/Down", "Random" };
    // Unlike arpeggios this list has no "Off", so "Up" is 0 here and 1 there.
    constexpr const char* arpOctaves[] { "Up", "Down", "Up/Down", "Random" };
    // Used by six switches: 36, 37, 38, 40, 41 and 47.
    constexpr const char* offOn[] { "Off", "On" };
    constexpr const char* arpOrders[] { "Pitch", "Play" };
    // Value 1 means external, in line with the identifier "TempoExternal" of parameter 42.
    constexpr const char* tempoSources[] { "Internal", "External" };
    constexpr const char* ringMods[] { "Off", "Half", "Full" };
    // For the fixed pitch, filter and auxiliary controllers (52, 54 and 77). The order differs
    // from controllerSources: value 1 is "Expression" here and "Aftertouch" there.
    constexpr const char* controllers[] { "Mod Wheel", "Expression", "Aftertouch" };
    // The last three are the fixed-time forms of the first three, each at its index plus 3: "Auto"
    // is 1 and "Auto-Fixd" is 4.
    constexpr const char* glides[] { "Norm", "Auto", "Gliss", "Norm-Fixd", "Auto-Fixd", "Gliss-Fixd" };
    constexpr const char* lfoWaves[] { "Triangle", "Tri 3 step", "Tri 5 step", "Sawtooth", "Saw 4 step", "Saw 8 step",
                                       "Square", "Pattern 1", "Pattern 2", "Guitar", "Filter Env", "Random" };
    // Up to index 7 each odd entry is the "-RT" form of the one before it; the last three only add
    // a number of bars to "Midi-RT".
    constexpr const char* lfoSyncs[] { "Free", "Free-RT", "Lock", "Lock-RT", "Clock", "Clock-RT", "Midi", "Midi-RT",
                                       "Midi-RT 2 br", "Midi-RT 3 br", "Midi-RT 4 br" };
    constexpr const char* sums[] { "No Sum", "Sum Amount" };
    // The order is tied to auxModes, which has one mode for each of these nine entries. "Filter
    // Sep" is index 5, and auxModes[5] is the range of -24 to 24 semitones. Insert or move an
    // entry in both or in neither.
    constexpr const char* auxDestinations[] { "Off", "Osc 2 Pitch", "PW 1", "PW 2", "PW 1 & 2", "Filter Sep",
                                              "Filter Q", "Osc Mix", "Noise Mix" };
    constexpr const char* feedbackModes[] { "Direct", "Crossed" };
    // From "Poly 2Vc" on, the index equals the number of voices. The chunk reader's fixValueText
    // rewrites older texts to these spellings, for instance "Poly A" to "Poly 4Vc", so a changed
    // label must be changed there as well.
    constexpr const char* unisonModes[] { "Off", "Mono", "Poly 2Vc", "Poly 3Vc", "Poly 4Vc", "Poly 5Vc", "Poly 6Vc",
                                          "Poly 7Vc", "Poly 8Vc" };
    // For the two freely assignable controllers (98 and 101), which can also follow velocity.
    constexpr const char* controllerSources[] { "Mod Wheel", "Aftertouch", "Expression", "Velocity" };
    // Seven destinations, while controllerModes has 14 entries; the two are not parallel lists as
    // auxDestinations and auxModes are.
    constexpr const char* controllerDestinations[] { "Drive", "Filter Freq", "Filter Sep", "Filter Q", "Pitch Amnt",
                                                     "Filter Amnt", "Aux Amount" };
    constexpr const char* noiseTypes[] { "White", "Audio Input", "Pink" };
    // fixValueText returns exactly these words for the numeric spreads of old builds, so the
    // spelling has to agree in both places.
    constexpr const char* glideSpreads[] { "Off", "Mild", "Wild" };

    // Aux amounts: one mode per aux destination, in the destination list's order.
    constexpr ModalFloatParameter::Mode auxModes[] {
        { -7.0f, 7.0f, "d2", "semitones" },   { -7.0f, 7.0f, "d2", "semitones" }, { -50.0f, 50.0f, "d2", "%" },
        { -50.0f, 50.0f, "d2", "%" },         { -50.0f, 50.0f, "d2", "%" },       { -24.0f, 24.0f, "d2", "semitones" },
        { -1.0f, 1.0f, "d2", "Q" },           { -100.0f, 100.0f, "d0", "%" },     { -100.0f, 100.0f, "d0", "%" } };

    // Generic controller amounts (their texts read the same in every mode).
    constexpr ModalFloatParameter::Mode controllerModes[] {
        { -100.0f, 100.0f, "d0", "%" }, { -100.0f, 100.0f, "d0", "%" },         { -24.0f, 24.0f, "d2", "semitones" },
        { -1.0f, 1.0f, "d2", "Q" },     { -7.0f, 7.0f, "d2", "semitones" },     { -100.0f, 100.0f, "d0", "%" },
        { -7.0f, 7.0f, "d2", "semitones" }, { -7.0f, 7.0f, "d2", "semitones" }, { -50.0f, 50.0f, "d2", "%" },
        { -50.0f, 50.0f, "d2", "%" },   { -50.0f, 50.0f, "d2", "%" },           { -24.0f, 24.0f, "d2", "semitones" },
        { -1.0f, 1.0f, "d2", "Q" },     { -100.0f, 100.0f, "d0", "%" } };

    // Eleven points, symmetrical around the 0 at index 5. The steps grow outwards, from 1 next to
    // the middle to 2.5 at the ends, which gives small amounts a finer resolution.
    constexpr float pitchCurve[] { -9.5f, -7.0f, -4.5f, -2.5f, -1.0f, 0.0f, 1.0f, 2.5f, 4.5f, 7.0f, 9.5f };
    // The same curve as pitchCurve with 7 scaled to 100: 4.5 x 100 / 7 = 64.2857. Change the shape
    // of one and the other no longer matches it.
    constexpr float filterCurve[] { -135.714f, -100.0f, -64.2857f, -35.7143f, -14.2857f, 0.0f,
                                    14.2857f, 35.7143f, 64.2857f, 100.0f, 135.714f };

    // The length comes from the array's type at compile time, so a list and its count cannot drift
    // apart. A plain pointer does not compile here, and neither do the float and mode arrays,
    // whose counts are written by hand below.
    template <size_t n>
    constexpr int countOf (const char* const (&)[n]) { return (int) n; }
}

// A row's position is the old parameter number, so rows must not be moved, inserted or removed.
// The third text is the identifier that convertLegacyValues compares with the "name" in a chunk.
// It does not always follow the long name: "Vel->Env2" is stored as "KbdVelToFilter". Correcting
// such an identifier would leave that parameter of old patches unconverted.
const std::array<TarnovexParameter::NameInfo, TarnovexState::numNamedParameters> TarnovexState::legacyParameterNames { {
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
    /*  45 */ { "Delay Level", "Delay", "DelayLevel" },
    /*  46 */ { "Delay Tempo", "DlyTmp", "DelayTempo" },
    /*  47 */ { "Effects Active", "FX On", "EffectActive" },
    /*  48 */ { "Osc Mix", "Osc Mx", "OscMix" },
    /*  49 */ { "Noise Mix", "Nse Mx", "NoiseMix" },
    /*  50 */ { "Ring Modulation", "Ring Mod", "RingModulation" },
    /*  51 */ { "Controller->Pitch", "Cont Ptch", "ModToPitch" },
    /*  52 */ { "Pitch Controller", "Pitch Cnt", "PitchController" },
    /*  53 */ { "Controller->Filter", "Cont Filt", "ModToFilter" },
    /*  54 */ { "Filter Controller", "Filt Cnt", "FilterController" },
    /*  55 */ { "Bend Range", "Bend", "BendAmount" },
    /*  56 */ { "Glide Type", "Gld Typ", "GlideType" },
    /*  57 */ { "Glide Time", "Gld Tme", "GlideTime" },
    /*  58 */ { "LFO 1 Waveform", "Lfo1Wave", "LFO1Waveform" },
    /*  59 */ { "LFO 1 Rate", "Lfo1Rte", "LFO1Rate" },
    /*  60 */ { "LFO 1 Intro", "Lfo1Intro", "LFO1Intro" },
    /*  61 */ { "LFO 1 Sync", "Lfo1Snc", "LFO1Sync" },
    /*  62 */ { "LFO 2 Waveform", "Lfo2Wave", "LFO2Waveform" },
    /*  63 */ { "LFO 2 Rate", "Lfo2Rte", "LFO2Rate" },
    /*  64 */ { "LFO 2 Intro", "Lfo2Intro", "LFO2Intro" },
    /*  65 */ { "LFO 2 Sync", "Lfo2Snc", "LFO2Sync" },
    /*  66 */ { "LFO->Pitch", "Lfo Ptch", "LFOtoPitch" },
    /*  67 */ { "Pitch LFO", "PitchLFO", "LFOtoPitchSource" },
    /*  68 */ { "Aux LFO", "Aux LFO", "AuxModLfoMix" },
    /*  69 */ { "LFO->Filter", "Lfo Flt", "LFOtoFilter" },
    /*  70 */ { "Filter LFO", "FiltLFO", "LFOtoFilterSource" },
    /*  71 */ { "Sum Pitch Mods", "SumPitchM", "PitchModSum" },
    /*  72 */ { "Aux Lfo Amount", "AxLfoAmt", "AuxModAmount" },
    /*  73 */ { "Aux Envelope Amount", "AxEnvAmt", "AuxModEnvelope" },
    /*  74 */ { "Aux Envelope Source", "AxEnvArc", "AuxModEnvSource" },
    /*  75 */ { "Sum Aux Mods", "SumAuxM", "AuxModSum" },
    /*  76 */ { "Controller->Aux", "MW Aux", "AuxModWheel" },
    /*  77 */ { "Aux Controller", "Aux Cnt", "AuxController" },
    /*  78 */ { "Aux Mod Dest", "AxModDst", "AuxModDestination" },
    /*  79 */ { "Env->Pitch", "Env2 Ptch", "FiltEnvToPitch" },
    /*  80 */ { "Pitch Env Source", "PtchESrc", "PitchEnvSource" },
    /*  81 */ { "Chorus Rate", "Chr Rte", "ChorusRate" },
    /*  82 */ { "Chorus Depth", "Chr Depth", "ChorusDepth" },
    /*  83 */ { "Delay Left Mix", "DL Mix", "DelayMixLeft" },
    /*  84 */ { "Delay Right Mix", "DR Mix", "DelayMixRight" },
    /*  85 */ { "Delay Left Feedback", "DL Fbk", "DelayFeedbackLeft" },
    /*  86 */ { "Delay Right Feedback", "DR Fbk", "DelayFeedbackRight" },
    /*  87 */ { "Delay Left Length", "DL Len", "DelayLengthLeft" },
    /*  88 */ { "Delay Right Length", "DR Len", "DelayLengthRight" },
    /*  89 */ { "Delay Highpass Cutoff", "Del HP", "DelayHighpass" },
    /*  90 */ { "Delay Lowpass Cutoff", "Del LP", "DelayLowpass" },
    /*  91 */ { "Delay Units", "Del Unt", "DelayUnits" },
    /*  92 */ { "Delay Gate", "Del Gte", "DelayDucking" },
    /*  93 */ { "Delay Feedback Mode", "Del Fbk", "DelayFeedbackMode" },
    /*  94 */ { "Unison Mode", "Unison", "UnisonMode" },
    /*  95 */ { "Unison Detune", "UniDetune", "UnisonDetune" },
    /*  96 */ { "Unison Spread", "UniSprd", "UnisonSpread" },
    /*  97 */ { "Cntrl 1 Amount", "Ctl1Amnt", "Controller1Amount" },
    /*  98 */ { "Cntrl 1 Source", "Ctl1Src", "Controller1Source" },
    /*  99 */ { "Cntrl 1 Dest", "Ctl1Dest", "Controller1Dest" },
    /* 100 */ { "Cntrl 2 Amount", "Ctl2Amnt", "Controller2Amount" },
    /* 101 */ { "Cntrl 2 Source", "Ctl2Src", "Controller2Source" },
    /* 102 */ { "Cntrl 2 Dest", "Ctl2Dest", "Controller2Dest" },
    /* 103 */ { "Noise Type", "NoiseTyp", "NoiseType" },
    /* 104 */ { "Glide Spread", "GldeSprd", "GlideSpread" },
    /* 105 */ { "Pan Mode", "PanMode", "PanMode" },
    /* 106 */ { "Pan Spread", "PanSprd", "PanSpread" },
} };

TarnovexState::TarnovexState()
{
    createParameters();
}

TarnovexState::~TarnovexState() = default;

// Creates a parameter with the name row of its number and passes the remaining arguments on to its
// constructor. The number must lie within the name table, which is why the harmonics do not come
// through here.
template <typename Parameter, typename... Args>
void TarnovexState::add (int number, Args&&... args)
{
    auto parameter = std::make_unique<Parameter> (number, legacyParameterNames[(size_t) number], std::forward<Args> (args)...);
    // The pointer is taken before the move, which leaves the local one empty. The object itself
    // stays where it is, so the slot remains valid when owned grows.
    slots[(size_t) number] = parameter.get();
    owned.push_back (std::move (parameter));
}

// Each named number appears once below, in ascending order. A number used twice would redirect the
// slot to the later parameter, and one left out would not be filled.
void TarnovexState::createParameters()
{
    owned.reserve ((size_t) numParameters);

    // Brings the choice parameters to one concrete call, so the macro below has to add only the
    // usual flag, the empty unit and the count.
    auto list = [this] (int number, bool bipolar, const char* unit, const char* const* texts, int count)
    {
        add<StringParameter> (number, bipolar, unit, texts, count);
    };

// A macro because countOf needs the array itself; passed on as a pointer, the list would have lost
// its length. Parameters 42 and 50 call list directly, since one has a unit and the other sets the
// flag.
#define TVX_LIST(number, texts) list (number, false, "", texts, countOf (texts))

    TVX_LIST (0, filterTypes);
    add<FloatParameter> (1, false, "Q", 0.0f, 1.0f, "d2", true);
    // The range spans a factor of 1000, from 16 Hz to 16 kHz, hence the logarithmic type.
    add<LogFloatParameter> (2, false, "Hz", 16.0f, 16000.0f, "d0", 0.0f, true);
    // The same 24 semitones either way as the separation entries in auxModes and controllerModes.
    add<FloatParameter> (3, true, "Semitones", -24.0f, 24.0f, "d1", false);
    add<FloatParameter> (4, false, "%", 0.0f, 100.0f, "d0", true);
    add<FloatParameter> (5, false, "x", -2.0f, 2.0f, "d1", false);
    add<FloatParameter> (6, true, "%", -100.0f, 100.0f, "d0", false);
    TVX_LIST (7, envSources);
    // No range, unit or format is passed, as this type brings its own; the same goes for the mix
    // types further down, which get a label only.
    add<VolumeParameter> (8, false);
    TVX_LIST (9, oscWaves);
    TVX_LIST (10, oscWaves);
    add<IntParameter> (11, false, "Octaves", -2, 3, false);
    add<IntParameter> (12, false, "Semitones", -7, 7, false);
    add<IntParameter> (13, true, "Cents", -50, 50, false);
    add<IntParameter> (14, false, "%", 50, 99, false);
    add<IntParameter> (15, false, "%", 50, 99, false);
    add<IntParameter> (16, true, "Octaves", -2, 2, false);
    TVX_LIST (17, triggerings);
    // Two ranges in one parameter: 16 to 768 bpm as a float and 1 to 64 beats per bar as an
    // integer. The LFO rates 59 and 63 are built the same way with Hz and cycles per bar.
    add<FloatIntParameter> (18, false, "bpm", 16.0f, 768.0f, "d0", 0.0f, false, "Bts/Bar", 1, 64);
    add<IntParameter> (19, false, "%", 1, 100, false);
    TVX_LIST (20, functions);
    // The ends are reciprocal, so the geometric middle of 0.25 and 4 is 1, the factor that changes
    // nothing.
    add<LogFloatParameter> (21, false, "x", 0.25f, 4.0f, "d2", 0.0f, false);
    add<LogFloatParameter> (22, false, "x", 0.25f, 4.0f, "d2", 0.0f, false);
    add<FloatParameter> (23, true, "%", -100.0f, 100.0f, "d0", false);
    add<FloatParameter> (24, true, "%", -100.0f, 100.0f, "d0", false);
    // The envelope times share the lower end of 0.001 s but not the upper one: amp attack ends at
    // 15 s, filter attack and both decays at 30 s, both releases at 60 s. A normalised value
    // therefore cannot be carried from one stage to another.
    add<LogFloatParameter> (25, false, "Secs", 0.001f, 15.0f, "d4", 0.002f, false);
    add<LogFloatParameter> (26, false, "Secs", 0.001f, 30.0f, "d4", 0.002f, false);
    add<FloatParameter> (27, false, "%", 0.0f, 100.0f, "d1", true);
    add<LogFloatParameter> (28, false, "Secs", 0.001f, 60.0f, "d4", 0.002f, false);
    add<LogFloatParameter> (29, false, "Secs", 0.001f, 30.0f, "d4", 0.002f, false);
    add<LogFloatParameter> (30, false, "Secs", 0.001f, 30.0f, "d4", 0.002f, false);
    // Not a twin of the amp sustain (27), which has one decimal and the last flag set.
    add<FloatParameter> (31, false, "%", 0.0f, 100.0f, "d0", false);
    add<LogFloatParameter> (32, false, "Secs", 0.001f, 60.0f, "d4", 0.002f, false);
    add<FloatParameter> (33, false, "Secs", 0.0f, 2.0f, "d3", false);
    TVX_LIST (34, arpeggios);
    TVX_LIST (35, arpOctaves);
    TVX_LIST (36, offOn);
    TVX_LIST (37, offOn);
    TVX_LIST (38, offOn);
    TVX_LIST (39, arpOrders);
    TVX_LIST (40, offOn);
    TVX_LIST (41, offOn);
    list (42, false, "Source", tempoSources, countOf (tempoSources));
    // This type takes a word besides its number range: "Off" for the two effect levels and "Midi"
    // for the delay tempo.
    add<IntSwitchParameter> (43, false, "%", 0, 100, "Off");
    add<IntParameter> (44, false, "", 1, 4, false);
    add<IntSwitchParameter> (45, false, "%", 0, 100, "Off");
    add<IntSwitchParameter> (46, false, "bpm", 31, 192, "Midi");
    TVX_LIST (47, offOn);
    add<MixParameter> (48, true, "Osc1/Osc2");
    add<MixParameter> (49, true, "Osc/Noise");
    list (50, true, "", ringMods, countOf (ringMods));
    add<FloatParameter> (51, true, "semitones", -7.0f, 7.0f, "d2", false);
    TVX_LIST (52, controllers);
    add<FloatParameter> (53, true, "%", -100.0f, 100.0f, "d0", false);
    TVX_LIST (54, controllers);
    add<IntParameter> (55, false, "semitones", 0, 24, false);
    TVX_LIST (56, glides);
    add<LogFloatParameter> (57, false, "Secs", 0.004f, 20.0f, "d2", 0.1f, false);
    TVX_LIST (58, lfoWaves);
    add<FloatIntParameter> (59, false, "Hz", 0.03f, 30.0f, "d3", 0.0f, false, "Cycles/Bar", 1, 64);
    add<FloatParameter> (60, false, "Secs", 0.0f, 8.0f, "d2", false);
    TVX_LIST (61, lfoSyncs);
    TVX_LIST (62, lfoWaves);
    add<FloatIntParameter> (63, false, "Hz", 0.03f, 30.0f, "d3", 0.0f, false, "Cycles/Bar", 1, 64);
    add<FloatParameter> (64, false, "Secs", 0.0f, 8.0f, "d2", false);
    TVX_LIST (65, lfoSyncs);
    // The 11 is the length of pitchCurve, and of filterCurve for parameter 69. Change it together
    // with the arrays.
    add<PolyFloatParameter> (66, true, "Semitones", pitchCurve, 11, "d2");
    // For builds below 290, fixValueText turns the texts of this parameter and of 70 into "0",
    // "50" or "100" first; the auxiliary mix (68) has no such rule.
    add<LfoMixParameter> (67, "LFO1/LFO2");
    add<LfoMixParameter> (68, "LFO1/LFO2");
    add<PolyFloatParameter> (69, true, "%", filterCurve, 11, "d1");
    add<LfoMixParameter> (70, "LFO1/LFO2");
    TVX_LIST (71, sums);
    // Parameters 72, 73 and 76 share the modes, one for each destination of parameter 78. The 9
    // must stay the length of auxModes.
    add<ModalFloatParameter> (72, true, auxModes, 9);
    add<ModalFloatParameter> (73, true, auxModes, 9);
    TVX_LIST (74, envSources);
    TVX_LIST (75, sums);
    add<ModalFloatParameter> (76, true, auxModes, 9);
    TVX_LIST (77, controllers);
    TVX_LIST (78, auxDestinations);
    add<FloatParameter> (79, true, "Semitones", -7.0f, 7.0f, "d2", false);
    TVX_LIST (80, envSources);
    add<FloatParameter> (81, false, "Hz", 0.2f, 2.0f, "d2", false);
    add<FloatParameter> (82, false, "", 0.1f, 3.0f, "d2", false);
    add<IntParameter> (83, true, "%", 0, 100, true);
    add<IntParameter> (84, true, "%", 0, 100, true);
    add<IntParameter> (85, false, "%", 0, 95, false);
    add<IntParameter> (86, false, "%", 0, 95, false);
    add<IntParameter> (87, false, "units", 1, 32, false);
    add<IntParameter> (88, false, "units", 1, 32, false);
    // This cutoff is in Hz and the next one in kHz, so their numbers cannot be compared directly:
    // 2000 here is 2.00 there.
    add<LogFloatParameter> (89, false, "Hz", 8.0f, 2000.0f, "d0", 0.0f, false);
    add<LogFloatParameter> (90, false, "kHz", 1.0f, 20.0f, "d2", 0.0f, false);
    add<IntParameter> (91, false, "//Beat", 4, 32, false);
    add<IntParameter> (92, true, "%", -100, 100, false);
    TVX_LIST (93, feedbackModes);
    TVX_LIST (94, unisonModes);
    add<FloatParameter> (95, false, "cents", 0.0f, 100.0f, "d0", false);
    add<IntParameter> (96, true, "", -100, 100, false);
    // The 14 is the length of controllerModes, here and for the second controller (100), and not
    // the number of entries in controllerDestinations.
    add<ModalFloatParameter> (97, true, controllerModes, 14);
    TVX_LIST (98, controllerSources);
    TVX_LIST (99, controllerDestinations);
    add<ModalFloatParameter> (100, true, controllerModes, 14);
    TVX_LIST (101, controllerSources);
    TVX_LIST (102, controllerDestinations);
    TVX_LIST (103, noiseTypes);
    TVX_LIST (104, glideSpreads);
    add<IntParameter> (105, false, "", 1, 5, false);
    // The last parameter with a row in the name table; the harmonics get their numbers from
    // harmonicNumber.
    add<FloatParameter> (106, false, "%", 0.0f, 100.0f, "d0", false);

#undef TVX_LIST

    // The harmonic levels: names are built, then copied by the parameter.
    for (int wave = 1; wave <= 2; ++wave)
    {
        for (int harmonic = 1; harmonic <= numHarmonics; ++harmonic)
        {
            // 11, 12 and 13 rightly fall through to "th", and 21, 22 and 23 have their own cases.
            // The endings hold up to 30; a 31st harmonic would need another case.
            char ordinal[24];
            if (harmonic == 1)
                std::snprintf (ordinal, sizeof (ordinal), "Fundamental");
            else if (harmonic == 2 || harmonic == 22)
                std::snprintf (ordinal, sizeof (ordinal), "%dnd Harmonic", harmonic);
            else if (harmonic == 3 || harmonic == 23)
                std::snprintf (ordinal, sizeof (ordinal), "%drd Harmonic", harmonic);
            else if (harmonic == 21)
                std::snprintf (ordinal, sizeof (ordinal), "21st Harmonic");
            else
                std::snprintf (ordinal, sizeof (ordinal), "%dth Harmonic", harmonic);

            char longName[40];
            std::snprintf (longName, sizeof (longName), "Wave %d %s", wave, ordinal);

            char shortName[16];
            if (harmonic == 1)
                std::snprintf (shortName, sizeof (shortName), "W%d Fund", wave);
            else
                std::snprintf (shortName, sizeof (shortName), "W%d Hr %02d", wave, harmonic);

            // Kept in a variable because the row only points at its characters. A temporary string
            // would be gone before the parameter's constructor copies the name.
            const auto identifier = harmonicIdentifier (wave, harmonic);
            const Row row { longName, shortName, identifier.c_str() };

            const int number = harmonicNumber (wave, harmonic);
            // Built by hand rather than through add, which would look for a name row that does not
            // exist. Each level is an integer from 0 to 255.
            auto parameter = std::make_unique<IntParameter> (number, row, false, "", 0, 255, false);
            slots[(size_t) number] = parameter.get();
            owned.push_back (std::move (parameter));
        }
    }
}

// Gives null for a number outside the slots and for a slot that was not filled, so callers that
// walk through the numbers have to test the result. The set keeps ownership.
TarnovexParameter* TarnovexState::getParameter (int legacyNumber) const noexcept
{
    return legacyNumber >= 0 && legacyNumber < numSlots ? slots[(size_t) legacyNumber] : nullptr;
}

ModalFloatParameter& TarnovexState::getAuxModAmount() const
{
    // The cast is not checked, so the slot must have been filled with a ModalFloatParameter, as
    // 72, 73 and 76 are. Changing the type in createParameters means changing it here too.
    return *static_cast<ModalFloatParameter*> (slots[auxModAmount]);
}

FloatIntParameter& TarnovexState::getTempo() const
{
    // Again an unchecked cast; 18, 59 and 63 are the numbers created as FloatIntParameter.
    return *static_cast<FloatIntParameter*> (slots[tempo]);
}

FloatIntParameter& TarnovexState::getLfoRate (int lfoIndex) const
{
    // Index 0 is the first LFO, and any other index gives the second, without a range check.
    return *static_cast<FloatIntParameter*> (slots[lfoIndex == 0 ? lfo1Rate : lfo2Rate]);
}

// Wave and harmonic both count from 1, and the waves lie one after the other: wave 2, harmonic 1
// gives firstHarmonic + numHarmonics, right behind the last harmonic of wave 1. Nothing is
// checked, so the caller must stay within both ranges.
int TarnovexState::harmonicNumber (int wave, int harmonic) noexcept
{
    return firstHarmonic + numHarmonics * (wave - 1) + (harmonic - 1);
}

// Gives "W1Fund" for the first harmonic of wave 1 and "W2Hr05" for the fifth of wave 2. Old chunks
// are matched by this text, so the two-digit padding and the missing spaces matter; the short
// display name does have spaces.
std::string TarnovexState::harmonicIdentifier (int wave, int harmonic)
{
    char text[16];
    if (harmonic == 1)
        std::snprintf (text, sizeof (text), "W%dFund", wave);
    else
        std::snprintf (text, sizeof (text), "W%dHr%02d", wave, harmonic);
    return text;
}
}
