#pragma once

#include "../PanelPositions.h"
#include "../Tvx_GUI_Base.h"
#include "../Tvx_Switch.h"

#include "VK_Shared_Lib/Parameters/AsyncAudioParameterListener.h"

#include <functional>
#include <memory>
#include <vector>

class Tvx_Knob;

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

// The shape of an LFO's rate knob: while the LFO runs free or locked the knob keeps
// the rate parameter's own law; while it follows a clock (the envelope's rate clock or
// MIDI) the knob runs over the same ends with a skew that puts a shown rate of 8 at
// mid-travel. The value stays what it was through every change of shape.
class Tvx_LFO_Rate_Shape
{
public:
    // ownLaw: the parameter whose law the free knob follows; without one it is linear.
    // clockedRates: the rates the parameter shows while clocked, running linearly
    // over its positions from the start to the end; empty when the knob's own values
    // are what it shows.
    // valueStep: the step the free law rounds the rate to (the parameter's shown
    // decimals), 0 for none.
    Tvx_LFO_Rate_Shape (juce::Slider& rateKnob, const juce::RangedAudioParameter* ownLaw,
                        juce::Range<double> clockedRates = {}, double valueStep = 0.0)
        : knob (rateKnob), law (ownLaw), shownWhileClocked (clockedRates), step (valueStep) {}

    void update (bool synced);

    // The range of shown rates a clocked knob travels: skewed so that 8 sits at
    // mid-travel when 8 lies strictly inside them, linear otherwise.
    static juce::NormalisableRange<double> syncedRange (double minimum, double maximum);
    bool isSkewed() const { return knob.getSkewFactor() != 1.0; }
    bool isClocked() const noexcept { return clocked; }
    const juce::Slider& getKnob() const noexcept { return knob; }

    static constexpr double midTravelRate = 8.0;

private:
    juce::NormalisableRange<double> freeRange (juce::Range<double> ends) const;
    juce::NormalisableRange<double> clockedRange (juce::Range<double> ends) const;

    juce::Slider& knob;
    const juce::RangedAudioParameter* law;
    juce::Range<double> shownWhileClocked;
    double step = 0.0;
    bool clocked = false;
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

    const PanelPositions::Panel& getTable() const noexcept { return table; }
    juce::Component* getControl (int row) const { return controls[(size_t) row].get(); }

    // The control built for the first row of that id and kind, whatever it is bound
    // to now (a rebound knob carries its new parameter's name).
    juce::Component* getControlFor (const juce::String& id, PanelPositions::Kind kind) const;

    // The shape that follows the sync of the LFO rate knob bound to this id, or null.
    const Tvx_LFO_Rate_Shape* getRateShape (const juce::String& rateId) const;

    // The five panels of the sound engine, named as the instrument area places them.
    static std::vector<std::unique_ptr<Tvx_Synth_Panel>> createAll (juce::AudioProcessorValueTreeState&, juce::Component* gui);

private:
    // What goes beyond placing controls: oscillator knobs following their waveform,
    // amount knobs following their destination, rate knobs following their sync.
    void connectBehaviours (juce::AudioProcessorValueTreeState&);
    void follow (juce::AudioProcessorValueTreeState&, const juce::String& id, std::function<void (float)> callback);

    const PanelPositions::Panel& table;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<std::unique_ptr<Tvx_LFO_Rate_Shape>> rateShapes;
    // Declared last, so they leave their parameters before anything they reach goes.
    std::vector<std::unique_ptr<varnek::AsyncAudioParameterListener>> followers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Synth_Panel)
};
