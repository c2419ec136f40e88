#include "Tvx_ValueTreeState.h"

#include "Parameters/ParameterLists.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"
#include "Resources/EmbeddedResources.h"

namespace
{
const TarnovexParameter::NameInfo& row (int number)
{
    return parameterNameTable[(size_t) number];
}

// Collects the parameters in host order, either straight into the layout or into
// the group being built.
struct LayoutBuilder
{
    juce::AudioProcessorValueTreeState::ParameterLayout& layout;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> group;
    bool inGroup = false;

    template <typename Parameter>
    Parameter* add (std::unique_ptr<Parameter> parameter)
    {
        auto* raw = parameter.get();

        if (inGroup)
            group.push_back (std::move (parameter));
        else
            layout.add (std::move (parameter));

        return raw;
    }

    template <size_t count>
    StringParameter* addList (int number, bool bipolar, const char* unit, const std::array<const char*, count>& texts)
    {
        return add (std::make_unique<StringParameter> (number, row (number), bipolar, unit, texts.data(), (int) count));
    }

    PolyFloatParameter* addCurve (int number, bool bipolar, const char* unit, const std::array<float, 11>& points,
                                  const char* decimals)
    {
        return add (std::make_unique<PolyFloatParameter> (number, row (number), bipolar, unit, points.data(),
                                                          (int) points.size(), decimals));
    }

    // The modulation amounts are bipolar: their default is the middle of every mode.
    template <typename Modal, size_t count>
    Modal* addModal (int number, const std::array<ModalFloatParameter::Mode, count>& modes, int mode)
    {
        auto* parameter = add (std::make_unique<Modal> (number, row (number), true, modes.data(), (int) count));
        if (mode != 0)
            parameter->setMode (mode);
        return parameter;
    }

    void beginGroup()
    {
        inGroup = true;
        group.clear();
    }

    void endGroup (const juce::String& id, const juce::String& name)
    {
        auto g = std::make_unique<juce::AudioProcessorParameterGroup> (id, name, " ");
        for (auto& parameter : group)
            g->addChild (std::move (parameter));

        group.clear();
        layout.add (std::move (g));
        inGroup = false;
    }
};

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
    ParameterLayout layout;
    LayoutBuilder b { layout, {}, false };

    // Host order 0..165: the parameters outside the groups.
    b.add (std::make_unique<IntParameter> (16, row (16), true, "Octaves", -2, 2, false)); //   0 MasterOctave
    b.addList (9, false, "", ParameterLists::oscWaveTexts); //   1 Osc1Waveform
    b.addList (163, false, "", ParameterLists::noiseTexts); //   2 NoiseType
    b.addList (10, false, "", ParameterLists::oscWaveTexts); //   3 Osc2Waveform
    b.add (std::make_unique<IntParameter> (11, row (11), false, "Octaves", -2, 3, false))->setDefaultFromNormalised (0.4f); //   4 Osc2Octave
    b.add (std::make_unique<IntParameter> (12, row (12), false, "Semitones", -7, 7, false)); //   5 Osc2Transpose
    b.add (std::make_unique<IntParameter> (13, row (13), true, "Cents", -1200, 1200, false)); //   6 Osc2Detune
    b.add (std::make_unique<IntParameter> (14, row (14), false, "%", 50, 99, false)); //   7 PulseWidth1
    b.add (std::make_unique<IntParameter> (15, row (15), false, "%", 50, 99, false)); //   8 PulseWidth2
    b.addList (79, false, "", ParameterLists::auxDestTexts); //   9 AuxModDestination
    b.addModal<Tvx_AuxModParameter> (73, ParameterLists::auxModes, 0); //  10 AuxModAmount
    b.add (std::make_unique<IntParameter> (175, row (175), false, "semitones", 0, 24, false))->setDefaultFromNormalised (2.0f / 24.0f); //  11 BendRangeUp
    b.add (std::make_unique<IntParameter> (176, row (176), false, "semitones", 0, 24, false))->setDefaultFromNormalised (2.0f / 24.0f); //  12 BendRangeDown
    b.addList (53, false, "", ParameterLists::glideTexts); //  13 GlideType
    b.add (std::make_unique<LogFloatParameter> (54, row (54), false, "Secs", 0.004f, 20.0f, "d2", 0.1f, false)); //  14 GlideTime
    b.addList (164, false, "", ParameterLists::glideSpreadTexts); //  15 GlideSpread
    b.add (std::make_unique<MixParameter> (46, row (46), true, "")); //  16 OscMix
    b.add (std::make_unique<MixParameter> (47, row (47), true, "")); //  17 NoiseMix
    b.addList (48, true, "", ParameterLists::ringModTexts); //  18 RingModulation
    b.add (std::make_unique<FloatParameter> (4, row (4), false, "%", 0.0f, 100.0f, "d0", true)); //  19 FilterDrive
    b.add (std::make_unique<VolumeParameter> (8, row (8), false)); //  20 Volume
    b.add (std::make_unique<FloatParameter> (80, row (80), true, "Semitones", -7.0f, 7.0f, "d2", false)); //  21 FiltEnvToPitch
    b.addModal<Tvx_AuxModParameter> (74, ParameterLists::auxModes, 0); //  22 AuxModEnvelope
    b.addCurve (67, true, "Semitones", ParameterLists::pitchCurve, "d2"); //  23 LFOtoPitch
    b.addList (72, false, "", ParameterLists::sumTexts); //  24 PitchModSum
    b.addList (76, false, "", ParameterLists::sumTexts); //  25 AuxModSum
    b.addList (7, false, "", ParameterLists::envSourceTexts); //  26 FilterEnvSource
    b.addList (75, false, "", ParameterLists::envSourceTexts); //  27 AuxModEnvSource
    b.addList (81, false, "", ParameterLists::envSourceTexts); //  28 PitchEnvSource
    b.addList (55, false, "", ParameterLists::lfoWaveTexts); //  29 LFO1Waveform
    b.add (std::make_unique<Tvx_LfoRateParameter> (56, row (56))); //  30 LFO1Rate
    b.add (std::make_unique<FloatParameter> (57, row (57), false, "Secs", 0.0f, 8.0f, "d2", false)); //  31 LFO1Intro
    b.addList (59, false, "", ParameterLists::lfoSyncTexts); //  32 LFO1Sync
    b.add (std::make_unique<BoolParameter> (60, row (60), false, 0)); //  33 LFO1Retrigger
    b.addList (61, false, "", ParameterLists::lfoWaveTexts); //  34 LFO2Waveform
    b.add (std::make_unique<Tvx_LfoRateParameter> (62, row (62))); //  35 LFO2Rate
    b.add (std::make_unique<FloatParameter> (63, row (63), false, "Secs", 0.0f, 8.0f, "d2", false)); //  36 LFO2Intro
    b.addList (65, false, "", ParameterLists::lfoSyncTexts); //  37 LFO2Sync
    b.add (std::make_unique<BoolParameter> (66, row (66), false, 0)); //  38 LFO2Retrigger
    b.addCurve (70, true, "%", ParameterLists::filterCurve, "d1"); //  39 LFOtoFilter
    b.add (std::make_unique<MixParameter> (71, row (71), true, "")); //  40 LFOtoFilterSource
    b.add (std::make_unique<MixParameter> (68, row (68), true, "")); //  41 LFOtoPitchSource
    b.add (std::make_unique<MixParameter> (69, row (69), true, "")); //  42 AuxModLfoMix
    b.addList (0, false, "", ParameterLists::filterTypeTexts); //  43 FilterType
    b.add (std::make_unique<LogFloatParameter> (2, row (2), false, "Hz", 16.0f, 16000.0f, "d0", 0.0f, true)); //  44 FilterFreq
    b.add (std::make_unique<FloatParameter> (1, row (1), false, "Q", 0.0f, 1.0f, "d2", true)); //  45 FilterQ
    b.add (std::make_unique<FloatParameter> (3, row (3), true, "Semitones", -24.0f, 24.0f, "d1", false)); //  46 FilterSep
    b.add (std::make_unique<FloatParameter> (6, row (6), true, "%", -100.0f, 100.0f, "d0", false)); //  47 EnvToFilter
    b.add (std::make_unique<LogFloatParameter> (25, row (25), false, "Secs", 0.001f, 15.0f, "d4", 0.002f, false)); //  48 AmpAttack
    b.add (std::make_unique<LogFloatParameter> (26, row (26), false, "Secs", 0.001f, 30.0f, "d4", 0.002f, false)); //  49 AmpDecay
    b.add (std::make_unique<FloatParameter> (27, row (27), false, "%", 0.0f, 100.0f, "d1", true)); //  50 AmpSustain
    b.add (std::make_unique<LogFloatParameter> (28, row (28), false, "Secs", 0.001f, 60.0f, "d4", 0.002f, false)); //  51 AmpRelease
    b.add (std::make_unique<LogFloatParameter> (29, row (29), false, "Secs", 0.001f, 30.0f, "d4", 0.002f, false)); //  52 FilterAttack
    b.add (std::make_unique<LogFloatParameter> (30, row (30), false, "Secs", 0.001f, 30.0f, "d4", 0.002f, false)); //  53 FilterDecay
    b.add (std::make_unique<FloatParameter> (31, row (31), false, "%", 0.0f, 100.0f, "d0", false)); //  54 FilterSustain
    b.add (std::make_unique<LogFloatParameter> (32, row (32), false, "Secs", 0.001f, 60.0f, "d4", 0.002f, false)); //  55 FilterRelease
    b.add (std::make_unique<FloatParameter> (33, row (33), false, "Secs", 0.0f, 2.0f, "d3", false)); //  56 FilterDelay
    b.addList (17, false, "", ParameterLists::triggeringTexts); //  57 Triggering
    {
        auto* tempo = b.add (std::make_unique<FloatIntParameter> (18, row (18), false, "bpm", 16.0f, 768.0f, "d0", 0.0f, false, "Bts/Bar", 1, 64)); //  58 Tempo
        tempo->setDefaultFromNormalised (tempo->textToNormalised ("120.00f"));
    }
    b.addList (42, false, "Source", ParameterLists::tempoSourceTexts); //  59 TempoExternal
    b.add (std::make_unique<FloatIntParameter> (179, row (179), false, "bpm", 16.0f, 768.0f, "d0", 0.0f, false, "Bts/Bar", 1, 64))->setIntMode (true); //  60 EnvRepeatRate
    b.add (std::make_unique<FloatIntParameter> (180, row (180), false, "bpm", 16.0f, 768.0f, "d0", 0.0f, false, "Bts/Bar", 1, 64))->setIntMode (true); //  61 ArpeggioRate
    b.add (std::make_unique<IntParameter> (19, row (19), false, "%", 1, 100, false))->setDefaultFromNormalised (1.0f); //  62 GateTime
    b.addList (20, false, "", ParameterLists::functionTexts); //  63 Function
    b.addList (34, false, "", ParameterLists::arpeggioTexts); //  64 Arpeggio
    b.addList (35, false, "", ParameterLists::arpOctaveTexts); //  65 ArpeggioOctDir
    b.addList (36, false, "", ParameterLists::offOnTexts); //  66 ArpeggioOctM1
    b.addList (37, false, "", ParameterLists::offOnTexts); //  67 ArpeggioOctP1
    b.addList (38, false, "", ParameterLists::offOnTexts); //  68 ArpeggioOctP2
    b.addList (39, false, "", ParameterLists::arpOrderTexts); //  69 ArpeggioOrder
    b.add (std::make_unique<FloatParameter> (103, row (103), true, "%", -100.0f, 100.0f, "d0", false))->setDefaultFromNormalised (0.5f); //  70 LFOToTable1Position
    b.addList (104, false, "", ParameterLists::tableLfoTexts); //  71 LFOToTable1Source
    b.add (std::make_unique<FloatParameter> (105, row (105), true, "%", -100.0f, 100.0f, "d0", false))->setDefaultFromNormalised (0.5f); //  72 LFOToTable2Position
    b.addList (106, false, "", ParameterLists::tableLfoTexts); //  73 LFOToTable2Source
    b.addList (40, false, "", ParameterLists::offOnTexts)->setMeta (true); //  74 KeyboardHold
    b.addList (41, false, "", ParameterLists::offOnTexts); //  75 ChordMemory
    b.addList (181, false, "", ParameterLists::chordKeyTexts); //  76 ChordKey
    b.addList (182, false, "", ParameterLists::chordModeTexts); //  77 ChordMode
    b.addList (100, false, "", ParameterLists::unisonTexts); //  78 UnisonMode
    b.add (std::make_unique<FloatParameter> (101, row (101), false, "cents", 0.0f, 100.0f, "d0", false)); //  79 UnisonDetune
    b.add (std::make_unique<IntParameter> (102, row (102), true, "", -100, 100, false)); //  80 UnisonSpread
    b.add (std::make_unique<FloatParameter> (5, row (5), true, "x", -2.0f, 2.0f, "d1", false)); //  81 KbdPitchToFilter
    {
        auto* p = b.add (std::make_unique<LogFloatParameter> (21, row (21), false, "x", 0.25f, 4.0f, "d2", 0.0f, false)); //  82 KbdVelToAttack
        p->setDefaultFromNormalised (p->textToNormalised ("1"));
    }
    {
        auto* p = b.add (std::make_unique<LogFloatParameter> (22, row (22), false, "x", 0.25f, 4.0f, "d2", 0.0f, false)); //  83 KbdVelToRelease
        p->setDefaultFromNormalised (p->textToNormalised ("1"));
    }
    b.add (std::make_unique<FloatParameter> (23, row (23), true, "%", -100.0f, 100.0f, "d0", false)); //  84 KbdVelToDrive
    b.add (std::make_unique<FloatParameter> (24, row (24), true, "%", -100.0f, 100.0f, "d0", false)); //  85 KbdVelToFilter
    b.add (std::make_unique<PanModeParameter> (165, row (165))); //  86 PanMode
    b.add (std::make_unique<FloatParameter> (166, row (166), false, "%", 0.0f, 100.0f, "d0", false)); //  87 PanSpread
    b.add (std::make_unique<IntSwitchParameter> (43, row (43), false, "%", 0, 100, "Off")); //  88 ChorusLevel
    b.add (std::make_unique<IntParameter> (44, row (44), false, "", 1, 4, false)); //  89 ChorusMode
    b.add (std::make_unique<FloatParameter> (82, row (82), false, "Hz", 0.2f, 2.0f, "d2", false)); //  90 ChorusRate
    b.add (std::make_unique<FloatParameter> (83, row (83), false, "", 0.1f, 3.0f, "d2", false)); //  91 ChorusDepth
    b.add (std::make_unique<BoolParameter> (84, row (84), false, 1)); //  92 ChorusState
    b.add (std::make_unique<LogFloatParameter> (94, row (94), false, "kHz", 1.0f, 20.0f, "d2", 0.0f, false))->setDefaultFromNormalised (1.0f); //  93 DelayLowpass
    b.add (std::make_unique<LogFloatParameter> (93, row (93), false, "Hz", 8.0f, 2000.0f, "d0", 0.0f, false)); //  94 DelayHighpass
    b.add (std::make_unique<IntParameter> (89, row (89), false, "ms", 125, 4000, false)); //  95 DelayLengthLeft
    b.addList (91, false, "", ParameterLists::delaySyncTexts); //  96 DelayLengthLeftSync
    b.add (std::make_unique<IntParameter> (85, row (85), true, "%", 0, 100, true)); //  97 DelayMixLeft
    b.add (std::make_unique<IntParameter> (87, row (87), false, "%", 0, 95, false)); //  98 DelayFeedbackLeft
    b.add (std::make_unique<IntParameter> (86, row (86), true, "%", 0, 100, true)); //  99 DelayMixRight
    b.add (std::make_unique<IntParameter> (90, row (90), false, "ms", 125, 4000, false)); // 100 DelayLengthRight
    b.addList (92, false, "", ParameterLists::delaySyncTexts); // 101 DelayLengthRightSync
    b.add (std::make_unique<IntParameter> (88, row (88), false, "%", 0, 95, false)); // 102 DelayFeedbackRight
    b.addList (96, false, "", ParameterLists::feedbackModeTexts); // 103 DelayFeedbackMode
    b.add (std::make_unique<IntParameter> (95, row (95), true, "%", -100, 100, false)); // 104 DelayDucking
    b.add (std::make_unique<BoolParameter> (97, row (97), false, 1)); // 105 DelayState
    b.add (std::make_unique<BoolParameter> (99, row (99), false, 0)); // 106 DelayLink
    b.add (std::make_unique<BoolParameter> (98, row (98), false, 0)); // 107 DelaySync
    // Four controller sources (mod wheel, aftertouch, expression, velocity), each with
    // twelve amounts in the modulation modes' order, the aux amount and a destination.
    auto addControllerSource = [&b] (int first, const auto& destinationTexts)
    {
        for (int mode = 0; mode < 12; ++mode)
            b.addModal<ModalFloatParameter> (first + mode, ParameterLists::modModes, mode);
        b.addModal<Tvx_AuxModParameter> (first + 12, ParameterLists::modModes, 12);
        b.addList (first + 13, false, "", destinationTexts);
    };
    addControllerSource (107, ParameterLists::modDestTexts);  // 108..121 mod wheel
    addControllerSource (121, ParameterLists::modDestTexts);  // 122..135 aftertouch
    addControllerSource (135, ParameterLists::modDestTexts);  // 136..149 expression
    addControllerSource (149, ParameterLists::veloDestTexts); // 150..163 velocity
    {
        auto* p = b.add (std::make_unique<FloatParameter> (183, row (183), false, "", -16384.0f, 16382.0f, "d0", true)); // 164 PitchBend
        p->setDefaultFromNormalised (0.5f);
        p->inPatches = false;
    }
    b.add (std::make_unique<FloatParameter> (184, row (184), false, "", 0.0f, 127.0f, "d0", true))->inPatches = false; // 165 ModWheelInput

    // Host order 166..173.
    b.beginGroup();
    b.add (std::make_unique<FloatParameter> (167, row (167), false, "", 0.0f, 2.0f, "d3", false)); // 166 ReverbSize
    b.add (std::make_unique<FloatParameter> (168, row (168), false, "", 0.0f, 1.0f, "d3", false)); // 167 ReverbPredelay
    b.add (std::make_unique<FloatParameter> (169, row (169), false, "", 0.05f, 5.0f, "d3", false)); // 168 ReverbModFreq
    b.add (std::make_unique<FloatParameter> (170, row (170), false, "", 0.0f, 1.0f, "d3", false)); // 169 ReverbModDepth
    b.add (std::make_unique<FloatParameter> (171, row (171), true, "", -1.0f, 1.0f, "d3", false))->setDefaultFromNormalised (0.5f); // 170 ReverbDamping
    b.add (std::make_unique<FloatParameter> (172, row (172), false, "", 0.0f, 1.0f, "d3", false)); // 171 ReverbDecay
    b.add (std::make_unique<FloatParameter> (173, row (173), false, "", 0.0f, 1.0f, "d3", false)); // 172 ReverbMix
    b.add (std::make_unique<BoolParameter> (174, row (174), false, 1)); // 173 ReverbState
    b.endGroup ("Reverb", "Reverb ");

    // Host order 174..177.
    b.beginGroup();
    b.add (std::make_unique<IntParameter> (177, row (177), false, "", 0, 255, false)); // 174 Osc1WavetablePosition
    b.add (std::make_unique<IntParameter> (178, row (178), false, "", 0, 255, false)); // 175 Osc2WavetablePosition
    b.add (std::make_unique<IntParameter> (58, row (58), false, "", 0, 255, false)); // 176 LFO1TablePosition
    b.add (std::make_unique<IntParameter> (64, row (64), false, "", 0, 255, false)); // 177 LFO2TablePosition
    b.endGroup ("Wavetable", "Wavetable ");

    // Host order 178..181.
    auto macros = std::make_unique<juce::AudioProcessorParameterGroup> ("Macros", "Macro", " ");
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
    buildParameterTable();

    // The macros find their targets through this tree.
    for (int i = 0; i < 4; ++i)
        if (auto* macro = getMacro (i))
            macro->setParameterTree (this);

    perInstanceSettingsListener.onPropertyChanged = [this] (juce::ValueTree&, const juce::Identifier& property)
    {
        handleSettingChange (property);
    };

    resetChordsUnlessLocked();
}

Tvx_ValueTreeState::~Tvx_ValueTreeState()
{
    if (perInstanceSettings != nullptr)
        perInstanceSettings->removeListener (&perInstanceSettingsListener);

    perInstanceSettingsListener.tree = nullptr;
}

void Tvx_ValueTreeState::loadInitPatch()
{
    initPatch = EmbeddedResources::findXmlTree ("Init.xml");
}

void Tvx_ValueTreeState::buildParameterTable()
{
    for (const auto& child : state)
        if (auto* parameter = dynamic_cast<TarnovexParameter*> (getParameter (child.getProperty ("id").toString())))
            if (juce::isPositiveAndBelow (parameter->getNumber(), numParameterNumbers))
                parameterTable[(size_t) parameter->getNumber()] = parameter;
}

TarnovexParameter* Tvx_ValueTreeState::getTarnovexParameter (int number) const noexcept
{
    return juce::isPositiveAndBelow (number, numParameterNumbers) ? parameterTable[(size_t) number] : nullptr;
}

TarnovexParameter* Tvx_ValueTreeState::getTarnovexParameter (const juce::String& id) const
{
    return dynamic_cast<TarnovexParameter*> (getParameter (id));
}

Tvx_MacroProcessorParameter* Tvx_ValueTreeState::getMacro (int index) const
{
    if (! juce::isPositiveAndBelow (index, ParameterIds::macroIds.size()))
        return nullptr;

    return dynamic_cast<Tvx_MacroProcessorParameter*> (getParameter (ParameterIds::macroIds[index]));
}

//==============================================================================
void Tvx_ValueTreeState::initListener (juce::ValueTree* settings)
{
    if (perInstanceSettings != nullptr)
        perInstanceSettings->removeListener (&perInstanceSettingsListener);

    perInstanceSettings = settings;
    perInstanceSettingsListener.tree = settings;

    if (settings != nullptr)
        settings->addListener (&perInstanceSettingsListener);
}

void Tvx_ValueTreeState::handleSettingChange (const juce::Identifier& property)
{
    if (perInstanceSettings == nullptr)
        return;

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
        const bool locked = value();
        setGroupLocked (ParameterIds::chordParameterIds, locked);
        chordLock.store (locked);
    }
}

void Tvx_ValueTreeState::setGroupLocked (const juce::StringArray& ids, bool locked)
{
    for (const auto& id : ids)
        if (auto* parameter = getTarnovexParameter (id))
            parameter->setLocked (locked);
}

//==============================================================================
bool Tvx_ValueTreeState::isArpeggioOrderPitch() const
{
    if (auto* order = getTarnovexParameter (ParameterIds::ArpeggioOrder))
        return order->getValue() < 0.5f;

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
    if (! chordLock.load())
        clearChordMemory();
}

void Tvx_ValueTreeState::loadChords (const juce::ValueTree& chords)
{
    if (chordLock.load())
        return;

    chordMemory.setOrder (isArpeggioOrderPitch() ? KeyboardDescriptor::pitchOrder : 0);
    clearChordMemory();

    // Notes come from files: anything outside the MIDI ranges is skipped or limited.
    auto addKey = [this] (const juce::ValueTree& key)
    {
        const int note = (int) key.getProperty (noteProperty, 0);
        if (! juce::isPositiveAndBelow (note, 128))
            return;

        chordMemory.addNote (note, juce::jlimit (0, 127, (int) key.getProperty (velocityProperty, 0)),
                             juce::jlimit (0, 127, (int) key.getProperty (aftertouchProperty, 0)));
    };

    for (const auto& child : chords)
    {
        if (child.hasType (chordType))
        {
            // The older form: one "chord" child holding the notes.
            clearChordMemory();
            for (const auto& key : child)
                addKey (key);
            break;
        }

        if (child.hasType (keyType))
            addKey (child);
    }
}
