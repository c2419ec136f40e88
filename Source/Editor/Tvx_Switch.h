#pragma once

#include "VK_Shared_Lib/GUI/Displays.h"
#include "VK_Shared_Lib/GUI/MidiMappable.h"
#include "VK_Shared_Lib/GUI/ParameterAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A multi-position switch: a slider whose positions are the whole values of its
// parameter (or of a free count), drawn as one frame of a vertical strip per position,
// lowest value on top. Without a strip the positions are drawn as labelled cells.
class Tvx_Switch : public juce::Slider,
                   public varnek::gui::MidiMappable_GUI_Base
{
public:
    // Bound to a parameter: one position per whole value of its range.
    Tvx_Switch (juce::Image strip, juce::String parameterId, juce::AudioProcessorValueTreeState& state);
    // Free-standing: positions 0 .. count - 1, starting at 0.
    Tvx_Switch (juce::Image strip, int count);
    ~Tvx_Switch() override;

    void paint (juce::Graphics&) override;

    // Mirrored when `inverted`: a click at the start selects the last position.
    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

    // The frame the current value shows; the drawing never mirrors it.
    int getFrameIndex() const;

    int getNumPositions() const noexcept { return numPositions; }
    float getFrameWidth() const noexcept { return frameWidth; }
    float getFrameHeight() const noexcept { return frameHeight; }
    bool isBound() const noexcept { return attachment != nullptr; }

    juce::StringArray labels;
    bool inverted = false;

protected:
    void setUpGeometry();

    std::unique_ptr<varnek::gui::SliderAttachment> attachment;
    int numPositions = 0;
    juce::NormalisableRange<float> range;
    juce::Image strip;
    float frameWidth = 0.0f, frameHeight = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Switch)
};

// A switch that never takes part in MIDI learning.
class Tvx_Switch_Non_CC : public Tvx_Switch
{
public:
    Tvx_Switch_Non_CC (juce::Image stripImage, int count) : Tvx_Switch (std::move (stripImage), count) {}
    void setMidiCCManager (varnek::MidiCCManager&) override {}
};

// The button attachment of the instrument: a locked parameter keeps its button.
class Tvx_ButtonAttachment : public varnek::gui::ButtonAttachment
{
public:
    using varnek::gui::ButtonAttachment::ButtonAttachment;
    bool isParameterLocked() const override { return varnek::gui::isLockedParameter (parameter); }
};

// A two-state image button, bound to an on/off parameter once attached.
class Tvx_Button : public varnek::gui::ImageButton,
                   public varnek::gui::MidiMappable_GUI_Base
{
public:
    // Two frames of one strip in the data archive, off above on; no parameter.
    explicit Tvx_Button (const juce::String& imagePath);
    Tvx_Button (juce::Image offImage, juce::Image onImage);
    Tvx_Button (juce::Image strip, juce::String parameterId, juce::AudioProcessorValueTreeState& state);
    ~Tvx_Button() override;

    // Binds the button to a parameter, replacing any earlier binding; with a parent,
    // the parent shows it.
    void attach (juce::Component* parent, juce::AudioProcessorValueTreeState& state, juce::String parameterId);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    const juce::String& getParameterId() const noexcept { return parameterId; }
    bool isBound() const noexcept { return attachment != nullptr; }

protected:
    juce::String parameterId;
    std::unique_ptr<Tvx_ButtonAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Button)
};

namespace Tvx_GUI_Helpers
{
    // A button that never takes part in MIDI learning.
    class Tvx_Button_Non_CC : public Tvx_Button
    {
    public:
        explicit Tvx_Button_Non_CC (const juce::String& imagePath) : Tvx_Button (imagePath) {}
        Tvx_Button_Non_CC (juce::Image off, juce::Image on) : Tvx_Button (std::move (off), std::move (on)) {}
        void setMidiCCManager (varnek::MidiCCManager&) override {}
    };

    juce::Image getButtonImage (const char* fileName);

    // The synthesiser panels' switches and buttons, each with its strip.
    struct LFO_Source_Switch : Tvx_Switch
    {
        LFO_Source_Switch (juce::String id, juce::AudioProcessorValueTreeState& s)
            : Tvx_Switch (getButtonImage ("user_wave_lfo_button.png"), std::move (id), s) {}
    };

    struct Env_Source_Switch : Tvx_Switch
    {
        Env_Source_Switch (juce::String id, juce::AudioProcessorValueTreeState& s)
            : Tvx_Switch (getButtonImage ("env_1_2_button.png"), std::move (id), s) {}
    };

    struct Ring_Mod_Switch : Tvx_Switch
    {
        explicit Ring_Mod_Switch (juce::AudioProcessorValueTreeState& s)
            : Tvx_Switch (getButtonImage ("ringmod_button.png"), "RingModulation", s) {}
    };

    struct Noise_Type_Switch : Tvx_Switch
    {
        explicit Noise_Type_Switch (juce::AudioProcessorValueTreeState& s)
            : Tvx_Switch (getButtonImage ("noise_colour_button.png"), "NoiseType", s) {}
    };

    struct Glide_Spread_Switch : Tvx_Switch
    {
        explicit Glide_Spread_Switch (juce::AudioProcessorValueTreeState& s)
            : Tvx_Switch (getButtonImage ("off-mild-wild-button.png"), "GlideSpread", s) {}
    };

    struct Mod_Sum_Switch : Tvx_Button
    {
        Mod_Sum_Switch (juce::String id, juce::AudioProcessorValueTreeState& s)
            : Tvx_Button (getButtonImage ("sum-mult-button.png"), std::move (id), s) {}
    };

    struct LFO_Retrigger_Switch : Tvx_Button
    {
        LFO_Retrigger_Switch (juce::String id, juce::AudioProcessorValueTreeState& s)
            : Tvx_Button (getButtonImage ("retrigger_button.png"), std::move (id), s)
        {
            setTooltip ("Retrigger");
        }
    };
}
