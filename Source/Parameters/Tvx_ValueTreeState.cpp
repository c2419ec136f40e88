/*
 * Builds the plug-in's parameters from a table of rows and then serves lookups by number or id,
 * group locks and the chord memory. The layout is made before the base class is constructed; the
 * constructor then indexes the finished parameters by number and hands the tree to the macros.
 * Once initListener has connected a settings tree, a changed lock property locks or unlocks a
 * group of parameters. The chord lock also decides whether loadChords and resetChordsUnlessLocked
 * may touch the chord memory.
 */
#include "Tvx_ValueTreeState.h"

#include "Parameters/ParameterLists.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"
#include "Resources/EmbeddedResources.h"

namespace
{
using namespace ParameterNumber;

// Host order: the numbered parameters outside the groups, then the groups "Reverb"
// and "Wavetable" (the macros follow as the last group). Hosts store automation by
// position in some formats, so this order is as published.
constexpr int ungroupedInHostOrder[] = {
        masterOctave, osc1Waveform, noiseType, osc2Waveform, osc2Octave, osc2Transpose, osc2Detune,
        pulseWidth1, pulseWidth2, auxModDestination, auxModAmount, bendRangeUp, bendRangeDown, glideType,
        glideTime, glideSpread, oscMix, noiseMix, ringModulation, filterDrive, volume, filtEnvToPitch,
        auxModEnvelope, lfoToPitch, pitchModSum, auxModSum, filterEnvSource, auxModEnvSource, pitchEnvSource,
        lfo1Waveform, lfo1Rate, lfo1Intro, lfo1Sync, lfo1Retrigger, lfo2Waveform, lfo2Rate, lfo2Intro,
        lfo2Sync, lfo2Retrigger, lfoToFilter, lfoToFilterSource, lfoToPitchSource, auxModLfoMix, filterType,
        filterFreq, filterQ, filterSep, envToFilter, ampAttack, ampDecay, ampSustain, ampRelease,
        filterAttack, filterDecay, filterSustain, filterRelease, filterDelay, triggering, tempo,
        tempoExternal, envRepeatRate, arpeggioRate, gateTime, function, arpeggio, arpeggioOctDir,
        arpeggioOctM1, arpeggioOctP1, arpeggioOctP2, arpeggioOrder, lfoToTable1Position, lfoToTable1Source,
        lfoToTable2Position, lfoToTable2Source, keyboardHold, chordMemory, chordKey, chordMode, unisonMode,
        unisonDetune, unisonSpread, kbdPitchToFilter, kbdVelToAttack, kbdVelToRelease, kbdVelToDrive,
        kbdVelToFilter, panMode, panSpread, chorusLevel, chorusMode, chorusRate, chorusDepth, chorusState,
        delayLowpass, delayHighpass, delayLengthLeft, delayLengthLeftSync, delayMixLeft, delayFeedbackLeft,
        delayMixRight, delayLengthRight, delayLengthRightSync, delayFeedbackRight, delayFeedbackMode,
        delayDucking, delayState, delayLink, delaySync, modWheelDriveAmount, modWheelFilterFreqAmount,
        modWheelFilterSepAmount, modWheelFilterQAmount, modWheelOsc1TablePosAmount,
        modWheelOsc2TablePosAmount, modWheelLfo1Rate, modWheelLfo2Rate, modWheelLfo1TablePosAmount,
        modWheelLfo2TablePosAmount, modWheelPitchAmount, modWheelFilterAmount, modWheelAuxAmount,
        modWheelDest, aftertouchDriveAmount, aftertouchFilterFreqAmount, aftertouchFilterSepAmount,
        aftertouchFilterQAmount, aftertouchOsc1TablePosAmount, aftertouchOsc2TablePosAmount,
        aftertouchLfo1Rate, aftertouchLfo2Rate, aftertouchLfo1TablePosAmount, aftertouchLfo2TablePosAmount,
        aftertouchPitchAmount, aftertouchFilterAmount, aftertouchAuxAmount, aftertouchDest,
        expressionDriveAmount, expressionFilterFreqAmount, expressionFilterSepAmount, expressionFilterQAmount,
        expressionOsc1TablePosAmount, expressionOsc2TablePosAmount, expressionLfo1Rate, expressionLfo2Rate,
        expressionLfo1TablePosAmount, expressionLfo2TablePosAmount, expressionPitchAmount,
        expressionFilterAmount, expressionAuxAmount, expressionDest, velocityDriveAmount,
        velocityFilterFreqAmount, velocityFilterSepAmount, velocityFilterQAmount, velocityOsc1TablePosAmount,
        velocityOsc2TablePosAmount, velocityLfo1Rate, velocityLfo2Rate, velocityLfo1TablePosAmount,
        velocityLfo2TablePosAmount, velocityPitchAmount, velocityFilterAmount, velocityAuxAmount,
        velocityDest, pitchBend, modWheelInput
};

// The entries are parameter numbers, and their order here is the order inside the group.
constexpr int reverbInHostOrder[] = {
        reverbSize, reverbPredelay, reverbModFreq, reverbModDepth, reverbDamping, reverbDecay, reverbMix,
        reverbState
};

constexpr int wavetableInHostOrder[] = {
        osc1WavetablePosition, osc2WavetablePosition, lfo1TablePosition, lfo2TablePosition
};

// The pair points into the array without copying it, so the array must outlive the pair. The count
// comes from the array's type and cannot drift from the texts.
template <size_t count>
std::pair<const char* const*, int> textsOf (const std::array<const char*, count>& texts)
{
    return { texts.data(), (int) count };
}

// Chooses the text table for a row of kind list. Each case goes through the array overload above,
// so changing the length of a table needs no change here.
std::pair<const char* const*, int> textsOf (ValueList list)
{
    namespace L = ParameterLists;
    // Without a default label, a compiler can warn when a new ValueList value has no case.
    switch (list)
    {
        case ValueList::oscWave:               return textsOf (L::oscWaveTexts);
        case ValueList::noise:                 return textsOf (L::noiseTexts);
        case ValueList::auxDestination:        return textsOf (L::auxDestTexts);
        case ValueList::glide:                 return textsOf (L::glideTexts);
        case ValueList::glideSpread:           return textsOf (L::glideSpreadTexts);
        case ValueList::ringModulation:        return textsOf (L::ringModTexts);
        case ValueList::sum:                   return textsOf (L::sumTexts);
        case ValueList::envelopeSource:        return textsOf (L::envSourceTexts);
        case ValueList::lfoWave:               return textsOf (L::lfoWaveTexts);
        case ValueList::lfoSync:               return textsOf (L::lfoSyncTexts);
        case ValueList::offOn:                 return textsOf (L::offOnTexts);
        case ValueList::filterType:            return textsOf (L::filterTypeTexts);
        case ValueList::triggering:            return textsOf (L::triggeringTexts);
        case ValueList::tempoSource:           return textsOf (L::tempoSourceTexts);
        case ValueList::function:              return textsOf (L::functionTexts);
        case ValueList::arpeggio:              return textsOf (L::arpeggioTexts);
        case ValueList::arpeggioOctave:        return textsOf (L::arpOctaveTexts);
        case ValueList::arpeggioOrder:         return textsOf (L::arpOrderTexts);
        case ValueList::tableLfo:              return textsOf (L::tableLfoTexts);
        case ValueList::chordKey:              return textsOf (L::chordKeyTexts);
        case ValueList::chordMode:             return textsOf (L::chordModeTexts);
        case ValueList::unison:                return textsOf (L::unisonTexts);
        case ValueList::delaySync:             return textsOf (L::delaySyncTexts);
        case ValueList::feedbackMode:          return textsOf (L::feedbackModeTexts);
        case ValueList::modulationDestination: return textsOf (L::modDestTexts);
        case ValueList::velocityDestination:   return textsOf (L::veloDestTexts);
        case ValueList::none:                  break;
    }

    // Reached for ValueList::none or a value outside the enumeration, as a row of kind list must
    // name a table. A release build carries on with a null pointer and a count of 0.
    jassertfalse;
    return { nullptr, 0 };
}

// Creates either modal kind from a row. ModeTable::aux selects the aux modes, and any other value
// selects the modulation modes. The mode itself is set later, in addParameter.
template <typename Modal>
std::unique_ptr<Modal> makeModal (const ParameterRow& row)
{
    auto parameter = row.modes == ModeTable::aux
        ? std::make_unique<Modal> (row.number, row.names, row.bipolar, ParameterLists::auxModes.data(), (int) ParameterLists::auxModes.size())
        : std::make_unique<Modal> (row.number, row.names, row.bipolar, ParameterLists::modModes.data(), (int) ParameterLists::modModes.size());

    return parameter;
}

// The parameter a row describes, handed to `add` (which keeps it and returns it),
// then given its mode, default, form and flags.
template <typename Add>
void addParameter (const ParameterRow& row, Add&& add)
{
    jassert (row.createsParameter());
    const auto& names = row.names;
    const int number = row.number;
    // The conversion drops any fraction, which matters only to the two integer kinds. The linear,
    // logarithmic and beat rate kinds read the float limits straight from the row.
    const auto lo = (int) row.minimum;
    const auto hi = (int) row.maximum;

    std::unique_ptr<TarnovexParameter> parameter;
    // Each case passes on just the columns its kind needs. The pan mode and LFO rate kinds, for
    // example, take the number and names alone, so a range or unit in such a row has no effect
    // here.
    switch (row.kind)
    {
        case ParameterKind::integer:
            parameter = std::make_unique<IntParameter> (number, names, row.bipolar, row.unit, lo, hi, row.sendsNormalised);
            break;
        case ParameterKind::switchedInteger:
            parameter = std::make_unique<IntSwitchParameter> (number, names, row.bipolar, row.unit, lo, hi, row.minimumText);
            break;
        case ParameterKind::mix:
            parameter = std::make_unique<MixParameter> (number, names, row.bipolar, row.unit);
            break;
        case ParameterKind::panMode:
            parameter = std::make_unique<PanModeParameter> (number, names);
            break;
        case ParameterKind::list:
        {
            // The first member is the text table and the second its length.
            const auto texts = textsOf (row.texts);
            parameter = std::make_unique<StringParameter> (number, names, row.bipolar, row.unit, texts.first, texts.second);
            break;
        }
        case ParameterKind::toggle:
            parameter = std::make_unique<BoolParameter> (number, names, row.bipolar, row.startsOn ? 1 : 0);
            break;
        case ParameterKind::linear:
            parameter = std::make_unique<FloatParameter> (number, names, row.bipolar, row.unit, row.minimum, row.maximum,
                                                          row.decimals, row.sendsNormalised);
            break;
        case ParameterKind::logarithmic:
            parameter = std::make_unique<LogFloatParameter> (number, names, row.bipolar, row.unit, row.minimum, row.maximum,
                                                             row.decimals, row.linearWeight, row.sendsNormalised);
            break;
        // This kind gets two ranges, the decimal one and a whole-number one with its own unit. The
        // startsWhole flag further down decides whether it begins in whole-number mode.
        case ParameterKind::beatRate:
            parameter = std::make_unique<FloatIntParameter> (number, names, row.bipolar, row.unit, row.minimum, row.maximum,
                                                             row.decimals, row.linearWeight, row.sendsNormalised,
                                                             row.wholeUnit, row.wholeMinimum, row.wholeMaximum);
            break;
        case ParameterKind::lfoRate:
            parameter = std::make_unique<Tvx_LfoRateParameter> (number, names);
            break;
        case ParameterKind::volume:
            parameter = std::make_unique<VolumeParameter> (number, names, row.bipolar);
            break;
        case ParameterKind::curve:
        {
            // Any curve other than Curve::pitch gets the filter points, so a new curve needs its
            // own choice here.
            const auto& points = row.curvePoints == Curve::pitch ? ParameterLists::pitchCurve : ParameterLists::filterCurve;
            parameter = std::make_unique<PolyFloatParameter> (number, names, row.bipolar, row.unit, points.data(),
                                                              (int) points.size(), row.decimals);
            break;
        }
        case ParameterKind::modal:    parameter = makeModal<ModalFloatParameter> (row); break;
        case ParameterKind::auxModal: parameter = makeModal<Tvx_AuxModParameter> (row); break;
        // A row that only carries names returns before add is called, so nothing reaches the
        // layout or the group.
        case ParameterKind::nameOnly: return;
    }

    // From here the local pointer is empty and the receiver owns the object. The remaining steps
    // work through the returned pointer, which stays valid because moving a unique_ptr does not
    // move the object it holds.
    auto* added = add (std::move (parameter));

    // The modulation amounts are bipolar: their default is the middle of every mode.
    if (row.mode != 0)
        if (auto* modal = dynamic_cast<ModalFloatParameter*> (added))
            modal->setMode (row.mode);

    // This follows setMode because a modal parameter's default depends on its mode. A default text
    // wins over a default position, and a negative position means that the row gives none. A
    // position of 0 therefore counts as a real default at the bottom of the range, while -1 leaves
    // the default from the constructor or the mode in place.
    if (row.defaultText != nullptr)
        added->setDefaultFromNormalised (added->textToNormalised (row.defaultText));
    else if (row.defaultPosition >= 0.0f)
        added->setDefaultFromNormalised (row.defaultPosition);

    // The cast yields null for a parameter that is not a FloatIntParameter, and the flag is then
    // ignored.
    if (row.startsWhole)
        if (auto* rate = dynamic_cast<FloatIntParameter*> (added))
            rate->setIntMode (true);

    // The flag is only ever raised here, so a row without it keeps the initial false.
    if (row.meta)
        added->setMeta (true);

    added->inPatches = row.inPatches;
}

// Collects a group's parameters, then the group. The one list serves every group, and
// the group is made after its parameters: JUCE's LV2 wrapper writes the groups into
// the TTL file in the order of their addresses, which this keeps as it was.
struct GroupBuilder
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;

    // Taking the array by reference lets the compiler deduce its length, so the loop covers
    // exactly the numbers listed.
    template <size_t count>
    std::unique_ptr<juce::AudioProcessorParameterGroup> make (const juce::String& id, const juce::String& name,
                                                              const int (&numbers)[count])
    {
        // Clearing keeps the vector's capacity, so a later group can reuse the storage of an
        // earlier one.
        parameters.clear();
        // The number serves directly as the index into parameterRows, so the rows must stay in the
        // order of their numbers.
        for (int number : numbers)
            addParameter (parameterRows[(size_t) number], [this] (auto parameter)
            {
                // The pointer is taken before the move and keeps the type TarnovexParameter. The
                // list stores the objects as RangedAudioParameter, which would not give
                // addParameter access to setDefaultFromNormalised or setMeta.
                auto* raw = parameter.get();
                parameters.push_back (std::move (parameter));
                return raw;
            });

        auto group = std::make_unique<juce::AudioProcessorParameterGroup> (id, name, " ");
        for (auto& parameter : parameters)
            group->addChild (std::move (parameter));
        // The moves above have left null pointers behind, and this drops them so that the builder
        // is empty between groups.
        parameters.clear();
        return group;
    }
};

// Names used in stored chord trees. Creating a juce::Identifier looks its text up in a shared
// pool, while comparing two only compares pointers, so they are made once here.
const juce::Identifier chordsType ("chords");
const juce::Identifier chordType ("chord");
const juce::Identifier keyType ("key");
const juce::Identifier noteProperty ("note");
const juce::Identifier velocityProperty ("velocity");
const juce::Identifier aftertouchProperty ("aftertouch");
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout Tvx_ValueTreeState::createParameterLayout (juce::UndoManager* undo)
{
    // The order of the add calls below is the order in which the host sees the parameters, so a
    // new one must not be slipped in between.
    ParameterLayout layout;

    GroupBuilder groups;

    for (int number : ungroupedInHostOrder)
        addParameter (parameterRows[(size_t) number], [&layout] (auto parameter)
        {
            // As in GroupBuilder, the raw pointer lets addParameter finish the set-up after the
            // layout has taken ownership.
            auto* raw = parameter.get();
            layout.add (std::move (parameter));
            return raw;
        });

    layout.add (groups.make ("Reverb", "Reverb ", reverbInHostOrder));
    layout.add (groups.make ("Wavetable", "Wavetable ", wavetableInHostOrder));

    auto macros = std::make_unique<juce::AudioProcessorParameterGroup> ("Macros", "Macro", " ");
    // The ids come from the same list that getMacro reads, and the names count from 1, so index 0
    // becomes "Macro 1". The undo manager passed in is the one the tree itself uses.
    for (int i = 0; i < 4; ++i)
        macros->addChild (std::make_unique<Tvx_MacroProcessorParameter> (ParameterIds::macroIds[i],
                                                                         "Macro " + juce::String (i + 1), undo));
    layout.add (std::move (macros));

    return layout;
}

//==============================================================================
Tvx_ValueTreeState::Tvx_ValueTreeState (juce::AudioProcessor& owner, juce::UndoManager* um,
                                        const juce::Identifier& stateType)
    : juce::AudioProcessorValueTreeState (owner, um, stateType, createParameterLayout (um))
{
    loadInitPatch();
    // The base class has already created one child of state per parameter, which the table is
    // built from.
    buildParameterTable();

    // The macros find their targets through this tree.
    for (int i = 0; i < 4; ++i)
        if (auto* macro = getMacro (i))
            macro->setParameterTree (this);

    // The callback stays silent until initListener registers the listener with a settings tree. It
    // captures this, so the destructor has to disconnect it.
    perInstanceSettingsListener.onPropertyChanged = [this] (juce::ValueTree&, const juce::Identifier& property)
    {
        handleSettingChange (property);
    };

    resetChordsUnlessLocked();
}

Tvx_ValueTreeState::~Tvx_ValueTreeState()
{
    // The settings tree is not owned and may live on after this object. Without the removal, its
    // next change would call a listener that no longer exists. The pointer must still be valid
    // here, so the settings must outlive this object or be detached first with initListener
    // (nullptr).
    if (perInstanceSettings != nullptr)
        perInstanceSettings->removeListener (&perInstanceSettingsListener);

    perInstanceSettingsListener.tree = nullptr;
}

void Tvx_ValueTreeState::loadInitPatch()
{
    // The embedded tree is only kept here; no parameter is changed by it.
    initPatch = EmbeddedResources::findXmlTree ("Init.xml");
}

void Tvx_ValueTreeState::buildParameterTable()
{
    // Children whose id leads to something other than a TarnovexParameter are passed over, and so
    // are numbers outside the table. If two parameters shared a number, the later child would take
    // the slot. Plain pointers suffice because the processor owns its parameters for its whole
    // life.
    for (const auto& child : state)
        if (auto* parameter = dynamic_cast<TarnovexParameter*> (getParameter (child.getProperty ("id").toString())))
            if (juce::isPositiveAndBelow (parameter->getNumber(), numParameterNumbers))
                parameterTable[(size_t) parameter->getNumber()] = parameter;
}

TarnovexParameter* Tvx_ValueTreeState::getTarnovexParameter (int number) const noexcept
{
    // A range check and an array read, with no search by text. Both -1 and numParameterNumbers
    // give null.
    return juce::isPositiveAndBelow (number, numParameterNumbers) ? parameterTable[(size_t) number] : nullptr;
}

TarnovexParameter* Tvx_ValueTreeState::getTarnovexParameter (const juce::String& id) const
{
    // Gives null for an unknown id and also for a parameter of another class.
    return dynamic_cast<TarnovexParameter*> (getParameter (id));
}

Tvx_MacroProcessorParameter* Tvx_ValueTreeState::getMacro (int index) const
{
    // Valid indexes run from 0 to one below the number of macro ids. Callers must test for null,
    // as the constructor does.
    if (! juce::isPositiveAndBelow (index, ParameterIds::macroIds.size()))
        return nullptr;

    return dynamic_cast<Tvx_MacroProcessorParameter*> (getParameter (ParameterIds::macroIds[index]));
}

//==============================================================================
void Tvx_ValueTreeState::initListener (juce::ValueTree* settings)
{
    // The old registration goes before the pointer is overwritten, so switching to another tree
    // leaves no listener behind on the first. Passing null only disconnects.
    if (perInstanceSettings != nullptr)
        perInstanceSettings->removeListener (&perInstanceSettingsListener);

    perInstanceSettings = settings;
    perInstanceSettingsListener.tree = settings;

    // Registering does not read the settings; the locks follow from property changes that arrive
    // afterwards.
    if (settings != nullptr)
        settings->addListener (&perInstanceSettingsListener);
}

void Tvx_ValueTreeState::handleSettingChange (const juce::Identifier& property)
{
    if (perInstanceSettings == nullptr)
        return;

    // Reading is put off until a branch has matched, so a change to an unrelated property costs
    // only the comparisons. A property that has been removed reads as false and therefore unlocks
    // its group.
    const auto value = [this, &property] { return (bool) perInstanceSettings->getProperty (property); };

    if (property == varnek::IDs::delayLock)
        setGroupLocked (ParameterIds::delayParameterIds, value());
    else if (property == varnek::IDs::chorusLock)
        setGroupLocked (ParameterIds::chorusParameterIds, value());
    else if (property == varnek::IDs::reverbLock)
        setGroupLocked (ParameterIds::reverbParameterIds, value());
    else if (property == varnek::IDs::arpLock)
        setGroupLocked (ParameterIds::arpeggioParameterIds, value());
    else if (property == varnek::IDs::chordLock)
    {
        // Read once, so that the parameters and chordLock get the same answer. The separate flag
        // is needed because the chord notes live in chordMemory, which setGroupLocked does not
        // reach.
        const bool locked = value();
        setGroupLocked (ParameterIds::chordParameterIds, locked);
        chordLock.store (locked);
    }
}

void Tvx_ValueTreeState::setGroupLocked (const juce::StringArray& ids, bool locked)
{
    // An id that does not lead to a TarnovexParameter is skipped without notice.
    for (const auto& id : ids)
        if (auto* parameter = getTarnovexParameter (id))
            parameter->setLocked (locked);
}

//==============================================================================
bool Tvx_ValueTreeState::isArpeggioOrderPitch() const
{
    // getValue is normalised, so the split lies in the middle of the range: 0 means pitch order
    // and 1 does not, and exactly 0.5 does not either.
    if (auto* order = getTarnovexParameter (ParameterIds::ArpeggioOrder))
        return order->getValue() < 0.5f;

    // Pitch order is also the answer when the parameter cannot be found.
    return true;
}

void Tvx_ValueTreeState::clearChordMemory()
{
    // The chord memory has no undo manager here, and clear() alone would keep its
    // tree: a loaded chord would be saved merged with the one before it.
    chordMemory.clearAll();
}

void Tvx_ValueTreeState::resetChordsUnlessLocked()
{
    // clearChordMemory itself ignores the lock, so callers that must respect it come through here.
    if (! chordLock.load())
        clearChordMemory();
}

void Tvx_ValueTreeState::loadChords (const juce::ValueTree& chords)
{
    // With the lock on, both the notes and their order stay as they are.
    if (chordLock.load())
        return;

    // The order is read from the parameter at this moment, so a patch's arpeggio order must be in
    // place before its chords are loaded. It is set before the first note is added.
    chordMemory.setOrder (isArpeggioOrderPitch() ? KeyboardDescriptor::pitchOrder : 0);
    clearChordMemory();

    // Notes come from files: anything outside the MIDI ranges is skipped or limited.
    auto addKey = [this] (const juce::ValueTree& key)
    {
        // An absent property reads as 0. A note of -1 or 128 drops the whole key, since moving it
        // to the nearest valid note would change the chord.
        const int note = (int) key.getProperty (noteProperty, 0);
        if (! juce::isPositiveAndBelow (note, 128))
            return;

        // Velocity and aftertouch are limited instead of rejected: 200 becomes 127 and -5 becomes
        // 0.
        chordMemory.addNote (note, juce::jlimit (0, 127, (int) key.getProperty (velocityProperty, 0)),
                             juce::jlimit (0, 127, (int) key.getProperty (aftertouchProperty, 0)));
    };

    // Both stored forms are handled in one pass, told apart by the type of each child. An empty
    // tree runs no iteration and leaves the memory cleared.
    for (const auto& child : chords)
    {
        if (child.hasType (chordType))
        {
            // The older form: one "chord" child holding the notes.
            clearChordMemory();
            for (const auto& key : child)
                addKey (key);
            // The chord child stands for the whole memory: the clear above discards keys read
            // before it, and stopping here ignores whatever follows.
            break;
        }

        // In this form the keys are direct children and add up one by one. Children of any other
        // type are ignored.
        if (child.hasType (keyType))
            addKey (child);
    }
}
