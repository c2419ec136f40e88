/*
 * Derives name lookups from the parameter rows at compile time and gives each stored key a
 * constant. The name table and the list of name-only numbers are computed from parameterRows, so
 * they follow a change of the rows by themselves. The constants and the array "all" are written by
 * hand and have to be kept in the same order as the rows. A position in "all" is thus the
 * parameter number, with the macros after the last row. The string lists at the end pick related
 * keys out of that order for code that works on a whole panel.
 */
#pragma once

#include "Core/ParameterRows.h"

#include <juce_core/juce_core.h>

#include <array>

// The names of every parameter number, taken from its row (Core/ParameterRows.h).
// A parameter's number indexes this table and is also the event code of its engine
// events; the identifiers are the keys of patches, host state, MIDI learning and
// macro targets.
constexpr int numParameterIdentifiers = numParameterNumbers + 4;

// The lambda runs at compile time because a constexpr variable needs a constant initialiser; a row
// that could not be read as a constant would stop the build.
inline constexpr std::array<TarnovexParameterNameInfo, numParameterNumbers> parameterNameTable = []
{
    std::array<TarnovexParameterNameInfo, numParameterNumbers> names {};
    // Copies by row position, not by row.number. The table can be indexed with a parameter number
    // only while each row stands at the position of its own number.
    for (size_t n = 0; n < names.size(); ++n)
        names[n] = parameterRows[n].names;
    return names;
}();

// Rows that hold names only: no parameter is created for them; their identifiers
// appear only when the previous product version's patches are converted.
constexpr bool isNameOnlyParameterNumber (int number) noexcept
{
    // The range tests come first because the cast would turn -1 into a huge index. False has two
    // meanings: the row creates a parameter, or there is no such row, as for a macro's position at
    // the end of "all".
    return number >= 0 && number < numParameterNumbers && ! parameterRows[(size_t) number].createsParameter();
}

// The numbers of the rows that create no parameter, in row order. It takes two passes over the
// rows: the first finds the array's size, the second fills it.
inline constexpr auto nameOnlyParameterNumbers = []
{
    // An array size has to be a constant, so the count is computed in a constexpr lambda of its
    // own before the array is declared.
    constexpr int count = []
    {
        int c = 0;
        for (const auto& row : parameterRows)
            c += row.createsParameter() ? 0 : 1;
        return c;
    }();

    // With no name-only rows this is an array of size zero, and the loop below writes nothing.
    std::array<int, count> numbers {};
    size_t i = 0;
    // This has to be the same test as in the count. Then i ends exactly at count: if rows 3 and 7
    // create no parameter, count is 2 and the result is { 3, 7 }. A write past the end would fail
    // the build, since this is evaluated at compile time.
    for (const auto& row : parameterRows)
        if (! row.createsParameter())
            numbers[i++] = row.number;
    return numbers;
}();

// One constant per identifier, in table order, then the four macro ids.
namespace ParameterIds
{
    // Each constant has the same spelling as its text, but only the text is the key. Compare keys
    // by content, not by pointer, because equal literals in two places may have different
    // addresses.
    inline constexpr const char* FilterType = "FilterType";
    inline constexpr const char* FilterQ = "FilterQ";
    inline constexpr const char* FilterFreq = "FilterFreq";
    inline constexpr const char* FilterSep = "FilterSep";
    inline constexpr const char* FilterDrive = "FilterDrive";
    inline constexpr const char* KbdPitchToFilter = "KbdPitchToFilter";
    inline constexpr const char* EnvToFilter = "EnvToFilter";
    inline constexpr const char* FilterEnvSource = "FilterEnvSource";
    inline constexpr const char* Volume = "Volume";
    // The two oscillators have no constant distance between their numbers: the waveforms are 9 and
    // 10, the octave, transpose and detune keys exist for oscillator 2 only, and the wavetable
    // positions come much later at 177 and 178.
    inline constexpr const char* Osc1Waveform = "Osc1Waveform";
    inline constexpr const char* Osc2Waveform = "Osc2Waveform";
    inline constexpr const char* Osc2Octave = "Osc2Octave";
    inline constexpr const char* Osc2Transpose = "Osc2Transpose";
    inline constexpr const char* Osc2Detune = "Osc2Detune";
    inline constexpr const char* PulseWidth1 = "PulseWidth1";
    inline constexpr const char* PulseWidth2 = "PulseWidth2";
    inline constexpr const char* MasterOctave = "MasterOctave";
    inline constexpr const char* Triggering = "Triggering";
    // Number 18, while TempoExternal is 42; the two keys share a prefix but are not neighbours.
    inline constexpr const char* Tempo = "Tempo";
    inline constexpr const char* GateTime = "GateTime";
    inline constexpr const char* Function = "Function";
    inline constexpr const char* KbdVelToAttack = "KbdVelToAttack";
    inline constexpr const char* KbdVelToRelease = "KbdVelToRelease";
    inline constexpr const char* KbdVelToDrive = "KbdVelToDrive";
    inline constexpr const char* KbdVelToFilter = "KbdVelToFilter";
    // The amp stages are 25 to 28 and the filter stages 29 to 32 in the same order, so a filter
    // stage is its amp stage plus 4: AmpDecay is 26 and FilterDecay 30.
    inline constexpr const char* AmpAttack = "AmpAttack";
    inline constexpr const char* AmpDecay = "AmpDecay";
    inline constexpr const char* AmpSustain = "AmpSustain";
    inline constexpr const char* AmpRelease = "AmpRelease";
    inline constexpr const char* FilterAttack = "FilterAttack";
    inline constexpr const char* FilterDecay = "FilterDecay";
    inline constexpr const char* FilterSustain = "FilterSustain";
    inline constexpr const char* FilterRelease = "FilterRelease";
    // Number 33, the one filter envelope key with no amp counterpart, so the step of 4 does not
    // apply to it.
    inline constexpr const char* FilterDelay = "FilterDelay";
    // The arpeggio keys are 34 to 39 here, but ArpeggioRate is 180; use arpeggioParameterIds for
    // the whole set.
    inline constexpr const char* Arpeggio = "Arpeggio";
    inline constexpr const char* ArpeggioOctDir = "ArpeggioOctDir";
    inline constexpr const char* ArpeggioOctM1 = "ArpeggioOctM1";
    inline constexpr const char* ArpeggioOctP1 = "ArpeggioOctP1";
    inline constexpr const char* ArpeggioOctP2 = "ArpeggioOctP2";
    inline constexpr const char* ArpeggioOrder = "ArpeggioOrder";
    inline constexpr const char* KeyboardHold = "KeyboardHold";
    // Number 41, away from ChordKey and ChordMode at 181 and 182; chordParameterIds joins the
    // three.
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
    // The first LFO's six keys are 55 to 60. The second LFO repeats them in the same order at 61
    // to 66, so adding 6 changes LFO: LFO1Sync is 59 and LFO2Sync 65.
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
    // Spelled with a small "to", like LFOtoFilter, while the LFOToTable keys have a capital "To".
    // Keys are matched with regard to case, so one typed by analogy finds nothing.
    inline constexpr const char* LFOtoPitch = "LFOtoPitch";
    inline constexpr const char* LFOtoPitchSource = "LFOtoPitchSource";
    // Number 69, between the pitch and filter LFO keys and apart from the other AuxMod keys, which
    // start at 73.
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
    // Its choice has effects beyond its own value: it is the index into auxModes, and it shifts
    // the index into modModes for the aux amounts of the four modulation groups. Changing the
    // order of auxDestTexts therefore affects those amounts as well.
    inline constexpr const char* AuxModDestination = "AuxModDestination";
    // Shortened to "Filt" here, unlike FilterEnvSource and the other filter keys.
    inline constexpr const char* FiltEnvToPitch = "FiltEnvToPitch";
    inline constexpr const char* PitchEnvSource = "PitchEnvSource";
    // The chorus is split: rate, depth and state are 82 to 84, level and mode 43 and 44.
    inline constexpr const char* ChorusRate = "ChorusRate";
    inline constexpr const char* ChorusDepth = "ChorusDepth";
    inline constexpr const char* ChorusState = "ChorusState";
    // From 85 to 92 left and right alternate, left at the odd number and right one above it:
    // DelayLengthLeft is 89 and DelayLengthRight 90. The keys from DelayHighpass on have no sides.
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
    // Position and source alternate, so table 2's keys are table 1's plus 2: 103 and 104, then 105
    // and 106.
    inline constexpr const char* LFOToTable1Position = "LFOToTable1Position";
    inline constexpr const char* LFOToTable1Source = "LFOToTable1Source";
    inline constexpr const char* LFOToTable2Position = "LFOToTable2Position";
    inline constexpr const char* LFOToTable2Source = "LFOToTable2Source";
    // First of four modulation groups of fourteen keys each, starting at 107, 121, 135 and 149.
    // All four use the same inner order, so the same target in the next group is 14 higher:
    // ModWheelFilterQAmount is 110 and AftertouchFilterQAmount 124. Offsets 0 to 11 are also the
    // indices of the amounts' modes in modModes.
    inline constexpr const char* ModWheelDriveAmount = "ModWheelDriveAmount";
    inline constexpr const char* ModWheelFilterFreqAmount = "ModWheelFilterFreqAmount";
    inline constexpr const char* ModWheelFilterSepAmount = "ModWheelFilterSepAmount";
    inline constexpr const char* ModWheelFilterQAmount = "ModWheelFilterQAmount";
    inline constexpr const char* ModWheelOsc1TablePosAmount = "ModWheelOsc1TablePosAmount";
    inline constexpr const char* ModWheelOsc2TablePosAmount = "ModWheelOsc2TablePosAmount";
    // The rate keys have no "Amount" at the end, in all four groups. They stand at offsets 6 and
    // 7, before the LFO table positions at 8 and 9.
    inline constexpr const char* ModWheelLFO1Rate = "ModWheelLFO1Rate";
    inline constexpr const char* ModWheelLFO2Rate = "ModWheelLFO2Rate";
    inline constexpr const char* ModWheelLFO1TablePosAmount = "ModWheelLFO1TablePosAmount";
    inline constexpr const char* ModWheelLFO2TablePosAmount = "ModWheelLFO2TablePosAmount";
    // Offset 10, so its mode is modModes[10], -7 to 7 semitones, where most neighbours are
    // percentages.
    inline constexpr const char* ModWheelPitchAmount = "ModWheelPitchAmount";
    inline constexpr const char* ModWheelFilterAmount = "ModWheelFilterAmount";
    // Offset 12, but its mode is not fixed: the index is the aux destination plus 11. Destination
    // 6, "Filter Q", gives modModes[17], -1 to 1 Q; destination 0, "Off", gives modModes[11], a
    // percentage.
    inline constexpr const char* ModWheelAuxAmount = "ModWheelAuxAmount";
    // Offset 13 is the group's choice of destination, not an amount. Do not look it up in modModes
    // by offset: entry 13 there belongs to aux destination 2, "PW 1".
    inline constexpr const char* ModWheelDest = "ModWheelDest";
    // Starts the second group at 121; its destination choice is 121 + 13 = 134.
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
    // Starts the third group at 135, so its aux amount is 135 + 12 = 147 and its destination
    // choice 148.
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
    // Starts the fourth group at 149 and ends at 162. These keys are separate from the four
    // KbdVelTo keys at 21 to 24.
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
    // From here on keys join subjects that began much earlier: NoiseType is 163 but NoiseMix 47,
    // GlideSpread 164 but GlideType 53. A range of numbers is no way to find everything about one
    // subject.
    inline constexpr const char* NoiseType = "NoiseType";
    inline constexpr const char* GlideSpread = "GlideSpread";
    inline constexpr const char* PanMode = "PanMode";
    inline constexpr const char* PanSpread = "PanSpread";
    // The reverb's eight keys are one unbroken run, 167 to 174, in the order of
    // reverbParameterIds.
    inline constexpr const char* ReverbSize = "ReverbSize";
    inline constexpr const char* ReverbPredelay = "ReverbPredelay";
    inline constexpr const char* ReverbModFreq = "ReverbModFreq";
    inline constexpr const char* ReverbModDepth = "ReverbModDepth";
    inline constexpr const char* ReverbDamping = "ReverbDamping";
    inline constexpr const char* ReverbDecay = "ReverbDecay";
    inline constexpr const char* ReverbMix = "ReverbMix";
    inline constexpr const char* ReverbState = "ReverbState";
    // Up is 175 and down 176, two separate keys, so the two directions can differ.
    inline constexpr const char* BendRangeUp = "BendRangeUp";
    inline constexpr const char* BendRangeDown = "BendRangeDown";
    inline constexpr const char* Osc1WavetablePosition = "Osc1WavetablePosition";
    inline constexpr const char* Osc2WavetablePosition = "Osc2WavetablePosition";
    inline constexpr const char* EnvRepeatRate = "EnvRepeatRate";
    inline constexpr const char* ArpeggioRate = "ArpeggioRate";
    inline constexpr const char* ChordKey = "ChordKey";
    inline constexpr const char* ChordMode = "ChordMode";
    inline constexpr const char* PitchBend = "PitchBend";
    // Number 184, the last key before the macros. It is not part of the ModWheel group, which ends
    // at 120.
    inline constexpr const char* ModWheelInput = "ModWheelInput";
    // The macros have no row in parameterRows and so no entry in parameterNameTable; only "all",
    // with its four extra places, holds them. Unlike the other keys they start with a small
    // letter.
    inline constexpr const char* macro1 = "macro1";
    inline constexpr const char* macro2 = "macro2";
    inline constexpr const char* macro3 = "macro3";
    inline constexpr const char* macro4 = "macro4";

    // The size follows the row count, so a new row needs its constant and an entry here at the
    // same position, before the macros. An entry in the wrong place gives each key between the two
    // places the number of a neighbour: ChordKey has to stay at 181 and ChordMode at 182.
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
    // All fifteen delay keys, 85 to 99. Unlike the constexpr tables above, these string lists are
    // built when the program starts, so the initialiser of a global in another file must not count
    // on them being filled.
    inline const juce::StringArray delayParameterIds { DelayMixLeft, DelayMixRight, DelayFeedbackLeft, DelayFeedbackRight, DelayLengthLeft, DelayLengthRight, DelayLengthLeftSync, DelayLengthRightSync, DelayHighpass, DelayLowpass, DelayDucking, DelayFeedbackMode, DelayState, DelaySync, DelayLink };
    // Numbers 82, 83, 84, 44 and 43: the list is not in number order, so its positions say nothing
    // about parameter numbers.
    inline const juce::StringArray chorusParameterIds { ChorusRate, ChorusDepth, ChorusState, ChorusMode, ChorusLevel };
    inline const juce::StringArray reverbParameterIds { ReverbSize, ReverbPredelay, ReverbModFreq, ReverbModDepth, ReverbDamping, ReverbDecay, ReverbMix, ReverbState };
    // Numbers 34 to 39, then 180 for the rate that a plain range would leave out.
    inline const juce::StringArray arpeggioParameterIds { Arpeggio, ArpeggioOctDir, ArpeggioOctM1, ArpeggioOctP1, ArpeggioOctP2, ArpeggioOrder, ArpeggioRate };
    // Numbers 41, 181 and 182; KeyboardHold at 40 is a neighbour but not a member.
    inline const juce::StringArray chordParameterIds { ChordMemory, ChordKey, ChordMode };
}
