#pragma once

#include "../PanelPositions.h"
#include "../Tvx_GUI_Base.h"
#include "../Tvx_Switch.h"

#include "VK_Shared_Lib/Parameters/AsyncAudioParameterListener.h"

#include <memory>
#include <vector>

// The edit button under a waveform display: live only while the waveform stands at its
// last value (the user table); otherwise it shows its off frame and ignores clicks. It
// is drawn at its image's own size from its top-left corner.
class Tvx_Wave_Edit_Button : public Tvx_GUI_Helpers::Tvx_Button_Non_CC
{
public:
    Tvx_Wave_Edit_Button (juce::Image strip, juce::String waveformId, juce::AudioProcessorValueTreeState& state);
    ~Tvx_Wave_Edit_Button() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // The table editor page it opens: 0 and 1 the oscillators, 2 and 3 the LFOs.
    int getTableEditorPage() const;
    bool isInactive() const noexcept { return inactive; }

    // What a live click does; the instrument area sets it.
    std::function<void (int page)> onOpenTable;

private:
    juce::String waveformId;
    varnek::AsyncAudioParameterListener waveformListener;
    bool inactive = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Wave_Edit_Button)
};

// One synthesiser panel, built from its rows of the position table: each row becomes
// the control of its kind, bound to its parameter and named after it, and sits where
// the row says in the instrument area's design space. The panel draws nothing; the
// background's captions show through.
class Tvx_Synth_Panel : public Tvx_GUI_Base
{
public:
    Tvx_Synth_Panel (const PanelPositions::Panel& table, juce::AudioProcessorValueTreeState& state, juce::Component* gui);
    ~Tvx_Synth_Panel() override;

    void resized() override;

    // The design rectangle of a row, in the instrument area's space.
    juce::Rectangle<int> getDesignBounds (const PanelPositions::Control& row) const;

    const PanelPositions::Panel& getTable() const noexcept { return table; }
    juce::Component* getControl (int row) const { return controls[(size_t) row].get(); }

    // The five panels of the sound engine, named as the instrument area places them.
    static std::vector<std::unique_ptr<Tvx_Synth_Panel>> createAll (juce::AudioProcessorValueTreeState&, juce::Component* gui);

private:
    const PanelPositions::Panel& table;
    std::vector<std::unique_ptr<juce::Component>> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Synth_Panel)
};
