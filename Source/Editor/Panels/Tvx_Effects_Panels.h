#pragma once

#include "Tvx_Display.h"
#include "Tvx_Lockable_Panel_Base.h"
#include "../Tvx_GUI_Base.h"
#include "../Tvx_Knob.h"
#include "../Tvx_Switch.h"

#include "VK_Shared_Lib/Parameters/AsyncAudioParameterListener.h"

#include <array>
#include <memory>
#include <vector>

namespace Tvx_GUI_Helpers
{
    struct Chorus_Mode_Switch : Tvx_Switch
    {
        explicit Chorus_Mode_Switch (juce::AudioProcessorValueTreeState& s)
            : Tvx_Switch (getButtonImage ("chorus_mode_button.png"), "ChorusMode", s) {}
    };

    struct Delay_Sync_Button : Tvx_Button
    {
        Delay_Sync_Button() : Tvx_Button ("3D/buttons/delay_sync_button.png") { setTooltip ("Sync"); }
    };

    struct Delay_Crossfeed_Button : Tvx_Button
    {
        Delay_Crossfeed_Button() : Tvx_Button ("3D/buttons/delay_crossfeed_button.png") { setTooltip ("Crossfeed"); }
    };

    struct Delay_Link_Button : Tvx_Button
    {
        Delay_Link_Button() : Tvx_Button ("3D/buttons/delay_link_button.png") { setTooltip ("Link"); }
    };
}

// The reverb's preset chooser: not a parameter but the instance setting
// "reverbPreset"; five frames, a left click steps on (after the last comes the
// first), the menu names the presets. It takes no part in MIDI learning.
class Tvx_ReverbPresetDisplay : public Tvx_Display
{
public:
    static constexpr int numPresets = 5;

    Tvx_ReverbPresetDisplay();

    void initialiseMenu() override;
    void setMidiCCManager (varnek::MidiCCManager&) override {}
};

// The chorus: depth, rate and level, its mode switch, the LED and the lock.
class Tvx_Chorus_Panel : public Tvx_GUI_Base,
                         public Tvx_Lockable_Panel_Base
{
public:
    Tvx_Chorus_Panel (juce::AudioProcessorValueTreeState&, juce::Component* reference);
    ~Tvx_Chorus_Panel() override;

private:
    Tvx_Knob depth, rate, level;
    Tvx_GUI_Helpers::Chorus_Mode_Switch mode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Chorus_Panel)
};

// The echo. With Link on, turning one knob of a left/right pair turns its partner to
// the same value (both parameters change); Sync swaps the two length knobs between the
// free and the tempo-synced lengths, and a linked pair stays linked across the swap.
class Tvx_Delay_Panel : public Tvx_GUI_Base,
                        public Tvx_Lockable_Panel_Base
{
public:
    Tvx_Delay_Panel (juce::AudioProcessorValueTreeState&, juce::Component* reference);
    ~Tvx_Delay_Panel() override;

    void paint (juce::Graphics&) override {}

    bool isLinked() const noexcept { return link; }

private:
    void setLink (bool on);
    void setSync (bool on);

    Tvx_Knob ducking, lengthLeft, lengthRight, highpass, feedbackLeft, feedbackRight, lowpass, mixLeft, mixRight;
    Tvx_GUI_Helpers::Delay_Link_Button linkButton;
    Tvx_GUI_Helpers::Delay_Crossfeed_Button crossfeedButton;
    Tvx_GUI_Helpers::Delay_Sync_Button syncButton;
    varnek::AsyncAudioParameterListener linkListener, syncListener;
    bool link = false;
    // While the length knobs change parameter their new values are no turn of the user's.
    bool rebinding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Delay_Panel)
};

// The reverb: seven knobs, the preset chooser, the LED and the lock. The chooser shows
// the instance's "reverbPreset" whoever sets it (a click here, Undo, a host state).
class Tvx_Reverb_Panel : public Tvx_GUI_Base,
                         public Tvx_Lockable_Panel_Base
{
public:
    Tvx_Reverb_Panel (juce::AudioProcessorValueTreeState&, juce::Component* reference);
    ~Tvx_Reverb_Panel() override;

    Tvx_ReverbPresetDisplay& getPresetDisplay() noexcept { return preset; }

private:
    struct SettingFollower : juce::ValueTree::Listener
    {
        std::function<void (const juce::Identifier&)> changed;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override { changed (property); }
    };

    void showStoredPreset();

    Tvx_Knob size, predelay, decay, modFreq, modDepth, damping, mix;
    Tvx_ReverbPresetDisplay preset;
    juce::ValueTree settings;
    SettingFollower follower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Reverb_Panel)
};
