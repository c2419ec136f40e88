#pragma once

#include "Parameters/ChordMemory.h"
#include "Parameters/FloatParameters.h"
#include "Parameters/IntParameters.h"
#include "Parameters/ParameterNames.h"
#include "Parameters/TarnovexParameter.h"
#include "Parameters/Tvx_MacroProcessorParameter.h"
#include "VK_Shared_Lib/Parameters/ValueTreeListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// An empty polymorphic marker the parameter tree carries for its owners.
struct TarnovexState
{
    virtual ~TarnovexState() = default;
};

// The plug-in's parameter tree (state type "parameter_data"): every host parameter
// in host order, a table from parameter number to parameter, the chord memory, the
// embedded initial patch, and the lock flags of "PerInstanceSettings" turned into
// the locked state of whole parameter groups.
class Tvx_ValueTreeState : public juce::AudioProcessorValueTreeState
{
public:
    Tvx_ValueTreeState (juce::AudioProcessor& owner, juce::UndoManager* undoManager,
                        const juce::Identifier& stateType);
    ~Tvx_ValueTreeState() override;

    // The 178 numbered parameters in host order, then the groups "Reverb",
    // "Wavetable" and "Macros".
    static ParameterLayout createParameterLayout (juce::UndoManager* undo);

    // Follows later changes of the lock flags of the given "PerInstanceSettings"
    // tree (the values it holds now are not applied). The tree must outlive this.
    void initListener (juce::ValueTree* perInstanceSettings);

    // Replaces the stored chord from a "chords" tree, unless the chord lock is set.
    void loadChords (const juce::ValueTree& chords);
    juce::ValueTree getChordsTree() { return chordMemory.getTree(); }
    void resetChordsUnlessLocked();
    bool isArpeggioOrderPitch() const;
    bool isChordLocked() const noexcept { return chordLock.load(); }

    void setGroupLocked (const juce::StringArray& ids, bool locked);

    // The parameter of a number (null for the name-only numbers and out of range).
    TarnovexParameter* getTarnovexParameter (int number) const noexcept;
    TarnovexParameter* getTarnovexParameter (const juce::String& id) const;
    Tvx_MacroProcessorParameter* getMacro (int index) const;

    const juce::ValueTree& getInitPatch() const noexcept { return initPatch; }

private:
    void loadInitPatch();
    void buildParameterTable();
    void handleSettingChange (const juce::Identifier& property);
    void clearChordMemory();

    TarnovexState stateMarker;
    juce::ValueTree initPatch;
    std::array<TarnovexParameter*, numParameterNumbers> parameterTable {};

public:
    // The stored chord of the chord memory, mirrored into its "chords" tree.
    ChordMemory chordMemory;

private:
    varnek::ValueTreeListener perInstanceSettingsListener;
    juce::ValueTree* perInstanceSettings = nullptr;
    std::atomic<bool> chordLock { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_ValueTreeState)
};
