/*
 * Builds a table of parameter descriptions at compile time and stops the build if one stands at
 * the wrong index. row() starts a description from its number and names, a kind method such as
 * linear() or list() fills in kind and range, and attribute methods such as isBipolar() or
 * routedTo() adjust single fields. Each step returns a changed copy, so the table is written as
 * chains. The kind method comes first, because some of them write fields that attributes also set.
 * Lookups index parameterRows by number, so the numbers, the array size and the order of the rows
 * must change together.
 */
#pragma once

#include "Core/ParameterNumbers.h"

#include <array>
#include <cstddef>
#include <cstdint>

// One row per parameter number: everything the layout, the engine's routing and the
// tests need to know about a parameter, in named fields. The identifiers and names
// are the keys of patches, projects and host automation; the kind, range, unit and
// default are what hosts store positions against. Changing either breaks stored
// work, which ParameterTable.PublishedParametersAreAsStored checks against the
// published rows. docs/architecture.md says what else a new parameter touches.

struct TarnovexParameterNameInfo
{
    // row() fills these three by position, so reordering them would swap the texts without a
    // compile error: all have the same type.
    const char* longName;   // descriptive name
    const char* shortName;  // name given to the framework base
    const char* identifier; // parameter ID (version hint 1)
};

// How the product's parameter for a row is made (its class in Parameters/).
enum class ParameterKind : uint8_t
{
    // The kind a fresh row starts with. Seven rows keep it, so their numbers stay taken while no
    // parameter exists for them.
    nameOnly,        // no parameter: the identifier is read only from older patches
    integer,         // whole numbers from minimum to maximum
    // Used by oscMix, noiseMix, lfoToPitchSource, auxModLfoMix and lfoToFilterSource.
    mix,             // two levels that add up to 100 (" 50/ 50")
    panMode,         // the five pan modes
    // chorusLevel is the one row of this kind: 0 to 100 %, with 0 shown as "Off".
    switchedInteger, // whole numbers whose minimum reads as a word ("Off")
    // The row names its texts through ValueList and gives no range.
    list,            // one of a list of texts
    // The starting state is startsOn; no toggle row gives a default position.
    toggle,          // off or on
    linear,          // a real value on a straight scale
    // linearWeight sets the share of the straight part; at 0 there is none.
    logarithmic,     // a real value on a logarithmic scale with a linear part near the start
    // Both forms live in one row: minimum and maximum hold the rate, wholeMinimum and wholeMaximum
    // the beats.
    beatRate,        // a logarithmic rate, or whole beats per bar in its other form
    lfoRate,         // an LFO's rate in hertz or as a note length
    volume,          // decibels down to silence
    // The row names its table in curvePoints.
    curve,           // an amount shaped by a curve through a table of points
    // The row gives a range table and a starting mode in place of a minimum and maximum.
    modal,           // a modulation amount whose range follows its destination
    // Used by auxModAmount and auxModEnvelope, and by the last amount of each controller, such as
    // modWheelAuxAmount.
    auxModal         // the same, whose destination is the aux destination choice
};

// The value texts of the list kinds (Parameters/ParameterLists.h holds the texts).
enum class ValueList : uint8_t
{
    // none is the field's default and stays in the rows of other kinds. Lists can be shared: offOn
    // serves the three arpeggio octave switches, keyboardHold and chordMemory, so a change to its
    // texts reaches all five.
    none, oscWave, noise, auxDestination, glide, glideSpread, ringModulation, sum, envelopeSource, lfoWave,
    lfoSync, offOn, filterType, triggering, tempoSource, function, arpeggio, arpeggioOctave, arpeggioOrder,
    // delaySync is the list behind the two synced delay lengths; the parameter numbered delaySync
    // is a toggle and uses no list. Velocity has a destination list of its own, while the other
    // three controllers share modulationDestination.
    tableLfo, chordKey, chordMode, unison, delaySync, feedbackMode, modulationDestination, velocityDestination
};

// The range tables of the modal kinds and the point tables of the curve kind.
enum class ModeTable : uint8_t { none, aux, modulation };
// lfoToPitch uses pitch and lfoToFilter uses filter; every other row keeps none.
enum class Curve : uint8_t { none, pitch, filter };

// Where the events of a code go: the queues of one audio block (TarnovexSynth).
namespace ParameterRoutes
{
    // One bit per queue, so a row can name several with |. The enum is unscoped, so the combined
    // value is a plain int, the type of ParameterRow::route. A new destination needs a bit of its
    // own, the next being 0x40.
    enum Destination : int
    {
        // Rows that name this queue name toVoiceCue as well: the four amp envelope rows,
        // kbdVelToAttack, kbdVelToRelease, function and unisonMode.
        toAmpCue      = 0x01,
        // tempo, gateTime, tempoExternal, envRepeatRate and arpeggioRate come here and to no other
        // queue.
        toTempoClocks = 0x02,
        toVoiceCue    = 0x04,
        // glideSpread goes both here and to the voices: 0x08 | 0x04 = 0x0c.
        toKeyboardCue = 0x08,
        // volume, effectActive and the chorus, delay and reverb rows name this queue alone.
        toEffectsCue  = 0x10,
        toMacroFanOut = 0x20
    };
}

// Plain constant data. The texts are held as pointers, in the table to literals that live as long
// as the program, so a row owns nothing and can be copied freely. The field defaults describe a
// row that creates no parameter, and a kind method changes just the fields its kind uses.
struct ParameterRow
{
    // -1 matches no index, so an entry that was never filled in fails the order check at the end.
    int number = -1;                 // ParameterNumber::..., also the code of its events
    TarnovexParameterNameInfo names {};
    ParameterKind kind = ParameterKind::nameOnly;
    // Both stay 0 for kinds that get their range elsewhere, such as mix, list, curve and the modal
    // kinds. There 0 to 0 means that the row gives no range, not that the parameter has a single
    // value.
    float minimum = 0.0f, maximum = 0.0f;
    const char* unit = "";
    // The attack, decay and release times use "d4" because they start at 0.001 seconds, which two
    // decimals would show as 0.00.
    const char* decimals = "d0";     // "d" and the decimals a real value shows
    // The table uses 0.002 for the envelope times, 0.1 for glideTime and 0 for the filter and
    // delay cutoffs and the beat rates.
    float linearWeight = 0.0f;       // logarithmic kinds: the share of the straight part
    // Position 0 is a real choice, the start of the range, so a negative value has to stand for no
    // choice.
    float defaultPosition = -1.0f;   // the default as a normalised position; < 0: the kind's own
    // Null when the row gives no text. Each row in the table sets at most one of this and
    // defaultPosition.
    const char* defaultText = nullptr; // or the default as the text it reads from
    ValueList texts = ValueList::none;
    // aux serves auxModAmount and auxModEnvelope, modulation the amounts of the four controllers.
    ModeTable modes = ModeTable::none;
    // Read together with modes. In the four controller blocks it is the row's distance from the
    // block's first number: aftertouchPitchAmount is 131 - 121 = 10. A row moved within a block
    // needs its mode changed with it.
    int mode = 0;                    // the modal kinds' mode at start
    Curve curvePoints = Curve::none;
    // Null in every row but chorusLevel.
    const char* minimumText = nullptr; // switchedInteger: the minimum's word
    // Null outside the beatRate rows, where the whole range also stays 0 to 0.
    const char* wholeUnit = nullptr;   // beatRate: the other form's unit and range
    int wholeMinimum = 0, wholeMaximum = 0;
    // Four independent marks. The first three are off until a method sets them; inPatches is on
    // until notInPatches() clears it.
    bool bipolar = false, sendsNormalised = false, meta = false, inPatches = true;
    // True for chorusState, delayState and reverbState; the other four toggles start off.
    bool startsOn = false;           // toggle
    // True for envRepeatRate and arpeggioRate; tempo starts as a rate in bpm.
    bool startsWhole = false;        // beatRate: starts in the whole-beats form
    int route = ParameterRoutes::toVoiceCue;

    // The attributes, named where the rows are written.
    constexpr ParameterRow integer (int lo, int hi, const char* u) const { auto r = kindOf (ParameterKind::integer, (float) lo, (float) hi); r.unit = u; return r; }
    // integer() fills the range and unit and also sets its own kind, so the kind is replaced after
    // that call; set before, it would be lost.
    constexpr ParameterRow switchedInteger (int lo, int hi, const char* u, const char* word) const { auto r = integer (lo, hi, u); r.kind = ParameterKind::switchedInteger; r.minimumText = word; return r; }
    // Leaves bipolar off; the five mix rows each add isBipolar() themselves.
    constexpr ParameterRow mix() const { return kindOf (ParameterKind::mix, 0.0f, 0.0f); }
    // Takes no arguments, because the kind stands for one fixed set of modes.
    constexpr ParameterRow panMode() const { return kindOf (ParameterKind::panMode, 0.0f, 0.0f); }
    // Sets no unit. tempoExternal adds one by calling withUnit() after this.
    constexpr ParameterRow list (ValueList values) const { auto r = kindOf (ParameterKind::list, 0.0f, 0.0f); r.texts = values; return r; }
    // on is the starting state and has no bearing on the range, which is 0 to 1 either way.
    constexpr ParameterRow toggle (bool on) const { auto r = kindOf (ParameterKind::toggle, 0.0f, 1.0f); r.startsOn = on; return r; }
    // lo may be negative, but nothing here derives the bipolar mark from that: filterSep runs from
    // -24 to 24 and adds isBipolar() itself.
    constexpr ParameterRow linear (float lo, float hi, const char* u, const char* d) const { auto r = kindOf (ParameterKind::linear, lo, hi); r.unit = u; r.decimals = d; return r; }
    // Builds on linear() and then changes the kind. lo must be above 0, since a logarithmic scale
    // never reaches 0; the lowest in the table is 0.001.
    constexpr ParameterRow logarithmic (float lo, float hi, const char* u, const char* d, float weight) const { auto r = linear (lo, hi, u, d); r.kind = ParameterKind::logarithmic; r.linearWeight = weight; return r; }
    // Describes both forms at once: the first five arguments belong to the rate, the last three to
    // the whole beats. tempo gives 16 to 768 bpm with no straight part, and 1 to 64 Bts/Bar.
    constexpr ParameterRow beatRate (float lo, float hi, const char* u, const char* d, float weight, const char* whole, int wholeLo, int wholeHi) const
    {
        auto r = logarithmic (lo, hi, u, d, weight);
        // Has to follow logarithmic(), which sets its own kind.
        r.kind = ParameterKind::beatRate;
        r.wholeUnit = whole;
        // Kept apart from minimum and maximum, which go on holding the rate's range, so switching
        // form loses neither.
        r.wholeMinimum = wholeLo;
        r.wholeMaximum = wholeHi;
        return r;
    }
    // One minimum and maximum could not describe both hertz and note lengths, so the row leaves
    // them at 0 and the kind has to know its own ranges.
    constexpr ParameterRow lfoRate() const { return kindOf (ParameterKind::lfoRate, 0.0f, 0.0f); }
    // The row carries neither range nor unit; the decibel scale belongs to the kind.
    constexpr ParameterRow volume() const { return kindOf (ParameterKind::volume, 0.0f, 0.0f); }
    // Takes a unit and decimals but no range, because the values come from the point table that
    // points names.
    constexpr ParameterRow curve (Curve points, const char* u, const char* d) const { auto r = kindOf (ParameterKind::curve, 0.0f, 0.0f); r.curvePoints = points; r.unit = u; r.decimals = d; return r; }
    // Marks the row bipolar itself, so none of the 54 rows made here or through auxModal() calls
    // isBipolar(). m is the starting mode, 0 to 12 in the table.
    constexpr ParameterRow modal (ModeTable table, int m) const { auto r = kindOf (ParameterKind::modal, 0.0f, 0.0f); r.modes = table; r.mode = m; r.bipolar = true; return r; }
    // Goes through modal(), so the bipolar mark, range table and starting mode are set the same
    // way and just the kind differs.
    constexpr ParameterRow auxModal (ModeTable table, int m) const { auto r = modal (table, m); r.kind = ParameterKind::auxModal; return r; }
    // Leaves a row from row() as it was, since nameOnly with a range of 0 to 0 is also what the
    // fields start with. Attributes can still follow: effectActive records a route although it
    // creates no parameter.
    constexpr ParameterRow nameOnly() const { return kindOf (ParameterKind::nameOnly, 0.0f, 0.0f); }

    // Call it after the kind method: integer(), linear(), curve() and those built on them write
    // the unit and would overwrite this one.
    constexpr ParameterRow withUnit (const char* u) const { auto r = *this; r.unit = u; return r; }
    // Sets the mark and leaves range and default alone. The mark does not mean that values go
    // below 0: delayMixLeft carries it with a range of 0 to 100.
    constexpr ParameterRow isBipolar() const { auto r = *this; r.bipolar = true; return r; }
    // Works with any kind that follows the chain: filterQ is linear, filterFreq logarithmic and
    // delayMixLeft integer.
    constexpr ParameterRow sendsNormalisedValues() const { auto r = *this; r.sendsNormalised = true; return r; }
    // keyboardHold is the one row that carries this mark.
    constexpr ParameterRow isMeta() const { auto r = *this; r.meta = true; return r; }
    // Used by the two wheel inputs, pitchBend and modWheelInput, which are the last two rows.
    constexpr ParameterRow notInPatches() const { auto r = *this; r.inPatches = false; return r; }
    // For beatRate rows, which have the whole range to start in. It picks the form and changes
    // neither range.
    constexpr ParameterRow startsInWholeBeats() const { auto r = *this; r.startsWhole = true; return r; }
    // position runs from 0 to 1 across the range and is not in the parameter's own unit. For
    // osc2Octave, 0.4 on -2 .. 3 is -2 + 0.4 * 5 = 0 octaves; bendRangeUp writes 2.0f / 24.0f to
    // start at 2 semitones on 0 .. 24. Changing such a range without its position therefore moves
    // the default.
    constexpr ParameterRow defaultAt (float position) const { auto r = *this; r.defaultPosition = position; return r; }
    // Spares working out a position on a logarithmic scale. kbdVelToAttack gives "1" on 0.25 to 4,
    // which lies halfway: 0.25 * sqrt (16) = 1. The pointer is kept and not the characters, so the
    // text must outlive the row, as a literal does.
    constexpr ParameterRow defaultReading (const char* text) const { auto r = *this; r.defaultText = text; return r; }
    // Replaces the route and does not add to it, so a row that should still reach the voices has
    // to name them too. ampAttack gives 0x01 | 0x04 = 0x05; function gives 0x01 | 0x08 | 0x04 =
    // 0x0d.
    constexpr ParameterRow routedTo (int destinations) const { auto r = *this; r.route = destinations; return r; }

    // False for 7 of the 185 rows, which leaves 178 parameters. Name-only rows keep their index,
    // so a loop over the table that needs a real parameter has to test this.
    constexpr bool createsParameter() const noexcept { return kind != ParameterKind::nameOnly; }

private:
    // The kind methods all come through here, directly or by way of another. Working on a copy of
    // the row keeps the number, names and marks already set; writing kind, minimum and maximum
    // together means no range is left over from a kind set earlier in the chain.
    constexpr ParameterRow kindOf (ParameterKind k, float lo, float hi) const { auto r = *this; r.kind = k; r.minimum = lo; r.maximum = hi; return r; }
};

// The highest number, modWheelInput at 184, plus one. A new parameter raises it by one. With too
// few rows the array's tail would be default rows numbered -1, which the order check rejects; with
// too many, the initialiser does not compile.
constexpr int numParameterNumbers = 185;

namespace ParameterRowsDetail
{
    // The result has no kind yet. If no kind method follows, the row stays name only and no
    // parameter is made for it, which the order check does not notice because the number is right.
    constexpr ParameterRow row (int number, const char* identifier, const char* shortName, const char* longName)
    {
        // Starts from the field defaults, so the route is the voice queue until routedTo()
        // replaces it.
        ParameterRow r;
        r.number = number;
        // The arguments arrive identifier first, while the struct holds the long name first, so
        // they are turned round here.
        r.names = { longName, shortName, identifier };
        return r;
    }

    using namespace ParameterNumber;
    using namespace ParameterRoutes;

    // The index is the lookup key, so entries must stand in number order; inline gives the program
    // one table however many sources include it. To read an entry: filterSep is number 3, linear
    // from -24 to 24 semitones with one decimal, bipolar, and with no routedTo() it keeps the
    // voice route. Each of the four controller blocks lists the same 13 amounts in the same order,
    // with modes 0 to 12, and then its destination.
    inline constexpr std::array<ParameterRow, numParameterNumbers> rows { {
        row (filterType, "FilterType", "Flt Typ", "Filter Type").list (ValueList::filterType),
        row (filterQ, "FilterQ", "Flt Q", "Filter Q").linear (0.0f, 1.0f, "Q", "d2").sendsNormalisedValues(),
        row (filterFreq, "FilterFreq", "Flt Frq", "Filter Freq").logarithmic (16.0f, 16000.0f, "Hz", "d0", 0.0f).sendsNormalisedValues(),
        row (filterSep, "FilterSep", "Flt Sep", "Filter Sep").linear (-24.0f, 24.0f, "Semitones", "d1").isBipolar(),
        row (filterDrive, "FilterDrive", "Flt Drv", "Filter Drive").linear (0.0f, 100.0f, "%", "d0").sendsNormalisedValues(),
        row (kbdPitchToFilter, "KbdPitchToFilter", "Kbd Trk", "Kbd->Filter").linear (-2.0f, 2.0f, "x", "d1").isBipolar(),
        row (envToFilter, "EnvToFilter", "Flt Env", "Env->Filter").linear (-100.0f, 100.0f, "%", "d0").isBipolar(),
        row (filterEnvSource, "FilterEnvSource", "FltESrc", "Filter Env Source").list (ValueList::envelopeSource),
        row (volume, "Volume", "Volume", "Volume").volume().routedTo (toEffectsCue),
        row (osc1Waveform, "Osc1Waveform", "Osc Wav 1", "Osc1 Wave").list (ValueList::oscWave),
        row (osc2Waveform, "Osc2Waveform", "Osc Wav 2", "Osc2 Wave").list (ValueList::oscWave),
        row (osc2Octave, "Osc2Octave", "O2 Oct", "Osc2 Octave").integer (-2, 3, "Octaves").defaultAt (0.4f),
        row (osc2Transpose, "Osc2Transpose", "O2 Trns", "Osc2 Transpose").integer (-7, 7, "Semitones"),
        row (osc2Detune, "Osc2Detune", "O2 Detn", "Osc2 Detune").integer (-1200, 1200, "Cents").isBipolar(),
        row (pulseWidth1, "PulseWidth1", "PW1", "Pulse Width 1").integer (50, 99, "%"),
        row (pulseWidth2, "PulseWidth2", "PW2", "Pulse Width 2").integer (50, 99, "%"),
        row (masterOctave, "MasterOctave", "Octave", "Master Octave").integer (-2, 2, "Octaves").isBipolar(),
        row (triggering, "Triggering", "Trigger", "Triggering").list (ValueList::triggering).routedTo (toKeyboardCue),
        row (tempo, "Tempo", "Tempo", "Tempo").beatRate (16.0f, 768.0f, "bpm", "d0", 0.0f, "Bts/Bar", 1, 64).defaultReading ("120.00f").routedTo (toTempoClocks),
        row (gateTime, "GateTime", "Gte Tme", "Gate Time").integer (1, 100, "%").defaultAt (1.0f).routedTo (toTempoClocks),
        row (function, "Function", "Funct", "Function").list (ValueList::function).routedTo (toAmpCue | toKeyboardCue | toVoiceCue),
        row (kbdVelToAttack, "KbdVelToAttack", "Vel Atk", "Vel->Attack").logarithmic (0.25f, 4.0f, "x", "d2", 0.0f).defaultReading ("1").routedTo (toAmpCue | toVoiceCue),
        row (kbdVelToRelease, "KbdVelToRelease", "Vel Rel", "Vel->Release").logarithmic (0.25f, 4.0f, "x", "d2", 0.0f).defaultReading ("1").routedTo (toAmpCue | toVoiceCue),
        row (kbdVelToDrive, "KbdVelToDrive", "Vel Drv", "Vel->Drive").linear (-100.0f, 100.0f, "%", "d0").isBipolar(),
        row (kbdVelToFilter, "KbdVelToFilter", "Vel Env 2", "Vel->Env2").linear (-100.0f, 100.0f, "%", "d0").isBipolar(),
        row (ampAttack, "AmpAttack", "Amp Atk", "Amp Attack").logarithmic (0.001f, 15.0f, "Secs", "d4", 0.002f).routedTo (toAmpCue | toVoiceCue),
        row (ampDecay, "AmpDecay", "Amp Dec", "Amp Decay").logarithmic (0.001f, 30.0f, "Secs", "d4", 0.002f).routedTo (toAmpCue | toVoiceCue),
        row (ampSustain, "AmpSustain", "Amp Sus", "Amp Sustain").linear (0.0f, 100.0f, "%", "d1").sendsNormalisedValues().routedTo (toAmpCue | toVoiceCue),
        row (ampRelease, "AmpRelease", "Amp Rel", "Amp Release").logarithmic (0.001f, 60.0f, "Secs", "d4", 0.002f).routedTo (toAmpCue | toVoiceCue),
        row (filterAttack, "FilterAttack", "Flt Atk", "Filter Attack").logarithmic (0.001f, 30.0f, "Secs", "d4", 0.002f),
        row (filterDecay, "FilterDecay", "Flt Dec", "Filter Decay").logarithmic (0.001f, 30.0f, "Secs", "d4", 0.002f),
        row (filterSustain, "FilterSustain", "Flt Sus", "Filter Sustain").linear (0.0f, 100.0f, "%", "d0"),
        row (filterRelease, "FilterRelease", "Flt Rel", "Filter Release").logarithmic (0.001f, 60.0f, "Secs", "d4", 0.002f),
        row (filterDelay, "FilterDelay", "Flt Dly", "Filter Delay").linear (0.0f, 2.0f, "Secs", "d3"),
        row (arpeggio, "Arpeggio", "Arp Type", "Arpeggio").list (ValueList::arpeggio).routedTo (toKeyboardCue),
        row (arpeggioOctDir, "ArpeggioOctDir", "Arp Oct", "Arpeggio Octave").list (ValueList::arpeggioOctave).routedTo (toKeyboardCue),
        row (arpeggioOctM1, "ArpeggioOctM1", "ArpOct-1", "Arpeggio Oct -1").list (ValueList::offOn).routedTo (toKeyboardCue),
        row (arpeggioOctP1, "ArpeggioOctP1", "ArpOct+1", "Arpeggio Oct +1").list (ValueList::offOn).routedTo (toKeyboardCue),
        row (arpeggioOctP2, "ArpeggioOctP2", "ArpOct+2", "Arpeggio Oct +2").list (ValueList::offOn).routedTo (toKeyboardCue),
        row (arpeggioOrder, "ArpeggioOrder", "ArpOrder", "Arpeggio Order").list (ValueList::arpeggioOrder).routedTo (toKeyboardCue),
        row (keyboardHold, "KeyboardHold", "Kbd Hld", "Kbd Hold").list (ValueList::offOn).isMeta().routedTo (toKeyboardCue),
        row (chordMemory, "ChordMemory", "ChrdMem", "Chord Memory").list (ValueList::offOn).routedTo (toKeyboardCue),
        row (tempoExternal, "TempoExternal", "Clock", "Tempo Source").list (ValueList::tempoSource).withUnit ("Source").routedTo (toTempoClocks),
        row (chorusLevel, "ChorusLevel", "Chorus", "Chorus Level").switchedInteger (0, 100, "%", "Off").routedTo (toEffectsCue),
        row (chorusMode, "ChorusMode", "ChrsMode", "Chorus Mode").integer (1, 4, "").routedTo (toEffectsCue),
        row (effectActive, "EffectActive", "FX On", "Effects Active").nameOnly().routedTo (toEffectsCue),
        row (oscMix, "OscMix", "Osc Mx", "Osc Mix").mix().isBipolar(),
        row (noiseMix, "NoiseMix", "Nse Mx", "Noise Mix").mix().isBipolar(),
        row (ringModulation, "RingModulation", "Ring Mod", "Ring Modulation").list (ValueList::ringModulation).isBipolar(),
        row (modToPitch, "ModToPitch", "Cont Ptch", "Controller->Pitch").nameOnly(),
        row (pitchController, "PitchController", "Pitch Cnt", "Pitch Controller").nameOnly(),
        row (modToFilter, "ModToFilter", "Cont Filt", "Controller->Filter").nameOnly(),
        row (filterController, "FilterController", "Filt Cnt", "Filter Controller").nameOnly(),
        row (glideType, "GlideType", "Gld Typ", "Glide Type").list (ValueList::glide),
        row (glideTime, "GlideTime", "Gld Tme", "Glide Time").logarithmic (0.004f, 20.0f, "Secs", "d2", 0.1f),
        row (lfo1Waveform, "LFO1Waveform", "Lfo1Wave", "LFO 1 Waveform").list (ValueList::lfoWave),
        row (lfo1Rate, "LFO1Rate", "Lfo1Rte", "LFO 1 Rate").lfoRate(),
        row (lfo1Intro, "LFO1Intro", "Lfo1Intro", "LFO 1 Intro").linear (0.0f, 8.0f, "Secs", "d2"),
        row (lfo1TablePosition, "LFO1TablePosition", "LFO 1 Table Position", "LFO 1 Table Position").integer (0, 255, ""),
        row (lfo1Sync, "LFO1Sync", "Lfo1Snc", "LFO 1 Sync").list (ValueList::lfoSync),
        row (lfo1Retrigger, "LFO1Retrigger", "Lfo1Rtrg", "LFO 1 Retrigger").toggle (false),
        row (lfo2Waveform, "LFO2Waveform", "Lfo2Wave", "LFO 2 Waveform").list (ValueList::lfoWave),
        row (lfo2Rate, "LFO2Rate", "Lfo2Rte", "LFO 2 Rate").lfoRate(),
        row (lfo2Intro, "LFO2Intro", "Lfo2Intro", "LFO 2 Intro").linear (0.0f, 8.0f, "Secs", "d2"),
        row (lfo2TablePosition, "LFO2TablePosition", "LFO 2 Table Position", "LFO 2 Table Position").integer (0, 255, ""),
        row (lfo2Sync, "LFO2Sync", "Lfo2Snc", "LFO 2 Sync").list (ValueList::lfoSync),
        row (lfo2Retrigger, "LFO2Retrigger", "Lfo2Rtrg", "LFO 2 Retrigger").toggle (false),
        row (lfoToPitch, "LFOtoPitch", "Lfo Ptch", "LFO->Pitch").curve (Curve::pitch, "Semitones", "d2").isBipolar(),
        row (lfoToPitchSource, "LFOtoPitchSource", "PitchLFO", "Pitch LFO").mix().isBipolar(),
        row (auxModLfoMix, "AuxModLfoMix", "Aux LFO", "Aux LFO").mix().isBipolar(),
        row (lfoToFilter, "LFOtoFilter", "Lfo Flt", "LFO->Filter").curve (Curve::filter, "%", "d1").isBipolar(),
        row (lfoToFilterSource, "LFOtoFilterSource", "FiltLFO", "Filter LFO").mix().isBipolar(),
        row (pitchModSum, "PitchModSum", "SumPitchM", "Sum Pitch Mods").list (ValueList::sum),
        row (auxModAmount, "AuxModAmount", "AxLfoAmt", "Aux Lfo Amount").auxModal (ModeTable::aux, 0),
        row (auxModEnvelope, "AuxModEnvelope", "AxEnvAmt", "Aux Envelope Amount").auxModal (ModeTable::aux, 0),
        row (auxModEnvSource, "AuxModEnvSource", "AxEnvArc", "Aux Envelope Source").list (ValueList::envelopeSource),
        row (auxModSum, "AuxModSum", "SumAuxM", "Sum Aux Mods").list (ValueList::sum),
        row (auxModWheel, "AuxModWheel", "MW Aux", "Controller->Aux").nameOnly(),
        row (auxController, "AuxController", "Aux Cnt", "Aux Controller").nameOnly(),
        row (auxModDestination, "AuxModDestination", "AxModDst", "Aux Mod Dest").list (ValueList::auxDestination),
        row (filtEnvToPitch, "FiltEnvToPitch", "Env2 Ptch", "Env->Pitch").linear (-7.0f, 7.0f, "Semitones", "d2").isBipolar(),
        row (pitchEnvSource, "PitchEnvSource", "PtchESrc", "Pitch Env Source").list (ValueList::envelopeSource),
        row (chorusRate, "ChorusRate", "Chr Rte", "Chorus Rate").linear (0.2f, 2.0f, "Hz", "d2").routedTo (toEffectsCue),
        row (chorusDepth, "ChorusDepth", "Chr Depth", "Chorus Depth").linear (0.1f, 3.0f, "", "d2").routedTo (toEffectsCue),
        row (chorusState, "ChorusState", "Chr State", "Chorus State").toggle (true).routedTo (toEffectsCue),
        row (delayMixLeft, "DelayMixLeft", "DL Mix", "Delay Left Mix").integer (0, 100, "%").isBipolar().sendsNormalisedValues().routedTo (toEffectsCue),
        row (delayMixRight, "DelayMixRight", "DR Mix", "Delay Right Mix").integer (0, 100, "%").isBipolar().sendsNormalisedValues().routedTo (toEffectsCue),
        row (delayFeedbackLeft, "DelayFeedbackLeft", "DL Fbk", "Delay Left Feedback").integer (0, 95, "%").routedTo (toEffectsCue),
        row (delayFeedbackRight, "DelayFeedbackRight", "DR Fbk", "Delay Right Feedback").integer (0, 95, "%").routedTo (toEffectsCue),
        row (delayLengthLeft, "DelayLengthLeft", "DL Len", "Delay Left Length").integer (125, 4000, "ms").routedTo (toEffectsCue),
        row (delayLengthRight, "DelayLengthRight", "DR Len", "Delay Right Length").integer (125, 4000, "ms").routedTo (toEffectsCue),
        row (delayLengthLeftSync, "DelayLengthLeftSync", "DL Len syn", "Delay Left Length Sync").list (ValueList::delaySync).routedTo (toEffectsCue),
        row (delayLengthRightSync, "DelayLengthRightSync", "DR Len syn", "Delay Right Length Sync").list (ValueList::delaySync).routedTo (toEffectsCue),
        row (delayHighpass, "DelayHighpass", "Del HP", "Delay Highpass Cutoff").logarithmic (8.0f, 2000.0f, "Hz", "d0", 0.0f).routedTo (toEffectsCue),
        row (delayLowpass, "DelayLowpass", "Del LP", "Delay Lowpass Cutoff").logarithmic (1.0f, 20.0f, "kHz", "d2", 0.0f).defaultAt (1.0f).routedTo (toEffectsCue),
        row (delayDucking, "DelayDucking", "Del Gte", "Delay Gate").integer (-100, 100, "%").isBipolar().routedTo (toEffectsCue),
        row (delayFeedbackMode, "DelayFeedbackMode", "Del Fbk", "Delay Feedback Mode").list (ValueList::feedbackMode).routedTo (toEffectsCue),
        row (delayState, "DelayState", "Del State", "Delay State").toggle (true).routedTo (toEffectsCue),
        row (delaySync, "DelaySync", "Del Syn", "Delay Sync").toggle (false).routedTo (toEffectsCue),
        row (delayLink, "DelayLink", "Del Lnk", "Delay Link").toggle (false).routedTo (toEffectsCue),
        row (unisonMode, "UnisonMode", "Unison", "Unison Mode").list (ValueList::unison).routedTo (toAmpCue | toKeyboardCue | toVoiceCue),
        row (unisonDetune, "UnisonDetune", "UniDetune", "Unison Detune").linear (0.0f, 100.0f, "cents", "d0"),
        row (unisonSpread, "UnisonSpread", "UniSprd", "Unison Spread").integer (-100, 100, "").isBipolar(),
        row (lfoToTable1Position, "LFOToTable1Position", "Lfo Table 1 Pos", "LFO->Table 1 Position").linear (-100.0f, 100.0f, "%", "d0").isBipolar().defaultAt (0.5f),
        row (lfoToTable1Source, "LFOToTable1Source", "LFO Table 1 Pos Source", "LFO->Table 1 Position Source").list (ValueList::tableLfo),
        row (lfoToTable2Position, "LFOToTable2Position", "Lfo Table 2 Pos", "LFO->Table 2 Position").linear (-100.0f, 100.0f, "%", "d0").isBipolar().defaultAt (0.5f),
        row (lfoToTable2Source, "LFOToTable2Source", "LFO Table 2 Pos Source", "LFO->Table 2 Position Source").list (ValueList::tableLfo),
        row (modWheelDriveAmount, "ModWheelDriveAmount", "ModWhlDriveAmt", "Mod Wheel Drive Amount").modal (ModeTable::modulation, 0),
        row (modWheelFilterFreqAmount, "ModWheelFilterFreqAmount", "ModWhlFilterFrqAmt", "Mod Wheel Filter Freq Amount").modal (ModeTable::modulation, 1),
        row (modWheelFilterSepAmount, "ModWheelFilterSepAmount", "ModWhlFilterSepAmt", "Mod Wheel Filter Sep Amount").modal (ModeTable::modulation, 2),
        row (modWheelFilterQAmount, "ModWheelFilterQAmount", "ModWhlFilterQAmt", "Mod Wheel Filter Q Amount").modal (ModeTable::modulation, 3),
        row (modWheelOsc1TablePosAmount, "ModWheelOsc1TablePosAmount", "ModWhlOsc1TblPos", "Mod Wheel Osc 1 Table Pos").modal (ModeTable::modulation, 4),
        row (modWheelOsc2TablePosAmount, "ModWheelOsc2TablePosAmount", "ModWhlOsc2TblPos", "Mod Wheel Osc 2 Table Pos").modal (ModeTable::modulation, 5),
        row (modWheelLfo1Rate, "ModWheelLFO1Rate", "ModWhlLFO1Rte", "Mod Wheel LFO 1 Rate").modal (ModeTable::modulation, 6),
        row (modWheelLfo2Rate, "ModWheelLFO2Rate", "ModWhlLFO2Rte", "Mod Wheel LFO 2 Rate").modal (ModeTable::modulation, 7),
        row (modWheelLfo1TablePosAmount, "ModWheelLFO1TablePosAmount", "ModWhlLFO1TblPos", "Mod Wheel LFO 1 Table Pos").modal (ModeTable::modulation, 8),
        row (modWheelLfo2TablePosAmount, "ModWheelLFO2TablePosAmount", "ModWhlLFO2TblPos", "Mod Wheel LFO 2 Table Pos").modal (ModeTable::modulation, 9),
        row (modWheelPitchAmount, "ModWheelPitchAmount", "ModWhlPitchAmt", "Mod Wheel Pitch Amount").modal (ModeTable::modulation, 10),
        row (modWheelFilterAmount, "ModWheelFilterAmount", "ModWhlFilterAmt", "Mod Wheel Filter Amount").modal (ModeTable::modulation, 11),
        row (modWheelAuxAmount, "ModWheelAuxAmount", "ModWhlAuxAmt", "Mod Wheel Aux Amount").auxModal (ModeTable::modulation, 12),
        row (modWheelDest, "ModWheelDest", "ModWhlDest", "Mod Wheel Dest").list (ValueList::modulationDestination),
        row (aftertouchDriveAmount, "AftertouchDriveAmount", "ATDriveAmt", "Aftertouch Drive Amount").modal (ModeTable::modulation, 0),
        row (aftertouchFilterFreqAmount, "AftertouchFilterFreqAmount", "ATFilterFrqAmt", "Aftertouch Filter Freq Amount").modal (ModeTable::modulation, 1),
        row (aftertouchFilterSepAmount, "AftertouchFilterSepAmount", "ATFilterSepAmt", "Aftertouch Filter Sep Amount").modal (ModeTable::modulation, 2),
        row (aftertouchFilterQAmount, "AftertouchFilterQAmount", "ATFilterQAmt", "Aftertouch Filter Q Amount").modal (ModeTable::modulation, 3),
        row (aftertouchOsc1TablePosAmount, "AftertouchOsc1TablePosAmount", "ATOsc1TblPos", "Aftertouch Osc 1 Table Pos").modal (ModeTable::modulation, 4),
        row (aftertouchOsc2TablePosAmount, "AftertouchOsc2TablePosAmount", "ATOsc2TblPos", "Aftertouch Osc 2 Table Pos").modal (ModeTable::modulation, 5),
        row (aftertouchLfo1Rate, "AftertouchLFO1Rate", "ATLFO1Rte", "Aftertouch LFO 1 Rate").modal (ModeTable::modulation, 6),
        row (aftertouchLfo2Rate, "AftertouchLFO2Rate", "ATLFO2Rte", "Aftertouch LFO 2 Rate").modal (ModeTable::modulation, 7),
        row (aftertouchLfo1TablePosAmount, "AftertouchLFO1TablePosAmount", "ATLFO1TblPos", "Aftertouch LFO 1 Table Pos").modal (ModeTable::modulation, 8),
        row (aftertouchLfo2TablePosAmount, "AftertouchLFO2TablePosAmount", "ATLFO2TblPos", "Aftertouch LFO 2 Table Pos").modal (ModeTable::modulation, 9),
        row (aftertouchPitchAmount, "AftertouchPitchAmount", "ATPitchAmt", "Aftertouch Pitch Amount").modal (ModeTable::modulation, 10),
        row (aftertouchFilterAmount, "AftertouchFilterAmount", "ATFilterAmt", "Aftertouch Filter Amount").modal (ModeTable::modulation, 11),
        row (aftertouchAuxAmount, "AftertouchAuxAmount", "ATAuxAmt", "Aftertouch Aux Amount").auxModal (ModeTable::modulation, 12),
        row (aftertouchDest, "AftertouchDest", "ATDest", "Aftertouch Dest").list (ValueList::modulationDestination),
        row (expressionDriveAmount, "ExpressionDriveAmount", "ExpDriveAmt", "Expression Drive Amount").modal (ModeTable::modulation, 0),
        row (expressionFilterFreqAmount, "ExpressionFilterFreqAmount", "ExpFilterFrqAmt", "Expression Filter Freq Amount").modal (ModeTable::modulation, 1),
        row (expressionFilterSepAmount, "ExpressionFilterSepAmount", "ExpFilterSepAmt", "Expression Filter Sep Amount").modal (ModeTable::modulation, 2),
        row (expressionFilterQAmount, "ExpressionFilterQAmount", "ExpFilterQAmt", "Expression Filter Q Amount").modal (ModeTable::modulation, 3),
        row (expressionOsc1TablePosAmount, "ExpressionOsc1TablePosAmount", "ExpOsc1TblPos", "Expression Osc 1 Table Pos").modal (ModeTable::modulation, 4),
        row (expressionOsc2TablePosAmount, "ExpressionOsc2TablePosAmount", "ExpOsc2TblPos", "Expression Osc 2 Table Pos").modal (ModeTable::modulation, 5),
        row (expressionLfo1Rate, "ExpressionLFO1Rate", "ExpLFO1Rte", "Expression LFO 1 Rate").modal (ModeTable::modulation, 6),
        row (expressionLfo2Rate, "ExpressionLFO2Rate", "ExpLFO2Rte", "Expression LFO 2 Rate").modal (ModeTable::modulation, 7),
        row (expressionLfo1TablePosAmount, "ExpressionLFO1TablePosAmount", "ExpLFO1TblPos", "Expression LFO 1 Table Pos").modal (ModeTable::modulation, 8),
        row (expressionLfo2TablePosAmount, "ExpressionLFO2TablePosAmount", "ExpLFO2TblPos", "Expression LFO 2 Table Pos").modal (ModeTable::modulation, 9),
        row (expressionPitchAmount, "ExpressionPitchAmount", "ExpPitchAmt", "Expression Pitch Amount").modal (ModeTable::modulation, 10),
        row (expressionFilterAmount, "ExpressionFilterAmount", "ExpFilterAmt", "Expression Filter Amount").modal (ModeTable::modulation, 11),
        row (expressionAuxAmount, "ExpressionAuxAmount", "ExpAuxAmt", "Expression Aux Amount").auxModal (ModeTable::modulation, 12),
        row (expressionDest, "ExpressionDest", "ExpDest", "Expression Dest").list (ValueList::modulationDestination),
        row (velocityDriveAmount, "VelocityDriveAmount", "VeloDriveAmt", "Velocity Drive Amount").modal (ModeTable::modulation, 0),
        row (velocityFilterFreqAmount, "VelocityFilterFreqAmount", "VeloFilterFrqAmt", "Velocity Filter Freq Amount").modal (ModeTable::modulation, 1),
        row (velocityFilterSepAmount, "VelocityFilterSepAmount", "VeloFilterSepAmt", "Velocity Filter Sep Amount").modal (ModeTable::modulation, 2),
        row (velocityFilterQAmount, "VelocityFilterQAmount", "VeloFilterQAmt", "Velocity Filter Q Amount").modal (ModeTable::modulation, 3),
        row (velocityOsc1TablePosAmount, "VelocityOsc1TablePosAmount", "VeloOsc1TblPos", "Velocity Osc 1 Table Pos").modal (ModeTable::modulation, 4),
        row (velocityOsc2TablePosAmount, "VelocityOsc2TablePosAmount", "VeloOsc2TblPos", "Velocity Osc 2 Table Pos").modal (ModeTable::modulation, 5),
        row (velocityLfo1Rate, "VelocityLFO1Rate", "VeloLFO1Rte", "Velocity LFO 1 Rate").modal (ModeTable::modulation, 6),
        row (velocityLfo2Rate, "VelocityLFO2Rate", "VeloLFO2Rte", "Velocity LFO 2 Rate").modal (ModeTable::modulation, 7),
        row (velocityLfo1TablePosAmount, "VelocityLFO1TablePosAmount", "VeloLFO1TblPos", "Velocity LFO 1 Table Pos").modal (ModeTable::modulation, 8),
        row (velocityLfo2TablePosAmount, "VelocityLFO2TablePosAmount", "VeloLFO2TblPos", "Velocity LFO 2 Table Pos").modal (ModeTable::modulation, 9),
        row (velocityPitchAmount, "VelocityPitchAmount", "ExVeloPitchAmt", "Velocity Pitch Amount").modal (ModeTable::modulation, 10),
        row (velocityFilterAmount, "VelocityFilterAmount", "VeloFilterAmt", "Velocity Filter Amount").modal (ModeTable::modulation, 11),
        row (velocityAuxAmount, "VelocityAuxAmount", "VeloAuxAmt", "Velocity Aux Amount").auxModal (ModeTable::modulation, 12),
        row (velocityDest, "VelocityDest", "VeloDest", "Velocity Dest").list (ValueList::velocityDestination),
        row (noiseType, "NoiseType", "NoiseTyp", "Noise Type").list (ValueList::noise),
        row (glideSpread, "GlideSpread", "GldeSprd", "Glide Spread").list (ValueList::glideSpread).routedTo (toKeyboardCue | toVoiceCue),
        row (panMode, "PanMode", "PanMode", "Pan Mode").panMode(),
        row (panSpread, "PanSpread", "PanSprd", "Pan Spread").linear (0.0f, 100.0f, "%", "d0"),
        row (reverbSize, "ReverbSize", "Rvb Sz", "Reverb Size").linear (0.0f, 2.0f, "", "d3").routedTo (toEffectsCue),
        row (reverbPredelay, "ReverbPredelay", "Rvb Prdly", "Reverb Predelay").linear (0.0f, 1.0f, "", "d3").routedTo (toEffectsCue),
        row (reverbModFreq, "ReverbModFreq", "Rvb Md Frq", "Reverb Mod Frequency").linear (0.05f, 5.0f, "", "d3").routedTo (toEffectsCue),
        row (reverbModDepth, "ReverbModDepth", "Rvb Md Dpth", "Reverb Mod Depth").linear (0.0f, 1.0f, "", "d3").routedTo (toEffectsCue),
        row (reverbDamping, "ReverbDamping", "Rvb Dmp", "Reverb Damping").linear (-1.0f, 1.0f, "", "d3").isBipolar().defaultAt (0.5f).routedTo (toEffectsCue),
        row (reverbDecay, "ReverbDecay", "Rvb Dcy", "Reverb Decay").linear (0.0f, 1.0f, "", "d3").routedTo (toEffectsCue),
        row (reverbMix, "ReverbMix", "Rvb Mx", "Reverb Mix").linear (0.0f, 1.0f, "", "d3").routedTo (toEffectsCue),
        row (reverbState, "ReverbState", "Rvb State", "Reverb State").toggle (true).routedTo (toEffectsCue),
        row (bendRangeUp, "BendRangeUp", "Bnd Rng Up", "Bend Range Up").integer (0, 24, "semitones").defaultAt (2.0f / 24.0f),
        row (bendRangeDown, "BendRangeDown", "Bnd Rng Down", "Bend Range Down").integer (0, 24, "semitones").defaultAt (2.0f / 24.0f),
        row (osc1WavetablePosition, "Osc1WavetablePosition", "Osc 1 Wavetable Position", "Osc 1 Wavetable Position").integer (0, 255, ""),
        row (osc2WavetablePosition, "Osc2WavetablePosition", "Osc 2 Wavetable Position", "Osc 2 Wavetable Position").integer (0, 255, ""),
        row (envRepeatRate, "EnvRepeatRate", "Env Rpt Rte", "Envelope Repeat Rate").beatRate (16.0f, 768.0f, "bpm", "d0", 0.0f, "Bts/Bar", 1, 64).startsInWholeBeats().routedTo (toTempoClocks),
        row (arpeggioRate, "ArpeggioRate", "Arp Rte", "Arpeggio Rate").beatRate (16.0f, 768.0f, "bpm", "d0", 0.0f, "Bts/Bar", 1, 64).startsInWholeBeats().routedTo (toTempoClocks),
        row (chordKey, "ChordKey", "Chrd Ky", "Chord Key").list (ValueList::chordKey).routedTo (toKeyboardCue),
        row (chordMode, "ChordMode", "ChrdMd", "Chord Mode").list (ValueList::chordMode).routedTo (toKeyboardCue),
        row (pitchBend, "PitchBend", "PtchBnd", "Pitch Bend").linear (-16384.0f, 16382.0f, "", "d0").sendsNormalisedValues().defaultAt (0.5f).notInPatches(),
        row (modWheelInput, "ModWheelInput", "MdWhl", "Mod Wheel").linear (0.0f, 127.0f, "", "d0").sendsNormalisedValues().notInPatches(),
    } };
}

// Indexed by parameter number. Every row's events go to the voices unless it names
// other queues.
inline constexpr const auto& parameterRows = ParameterRowsDetail::rows;

// constexpr, so that the assertion below can run it while compiling. It compares numbers alone;
// names, kinds, ranges and routes are not looked at.
constexpr bool parameterRowsAreInNumberOrder()
{
    // Stops at the first mismatch. With panMode (165) and panSpread (166) swapped, index 165 would
    // hold 166 and the result would be false.
    for (int n = 0; n < numParameterNumbers; ++n)
        if (parameterRows[(size_t) n].number != n)
            return false;
    // Reached when all 185 numbers equal their index, which also rules out a missing or doubled
    // number.
    return true;
}

// Lookups of the form parameterRows[number] depend on this: a misplaced row would hand one
// parameter the range, default and route of another.
static_assert (parameterRowsAreInNumberOrder(), "a row stands at its own number");
