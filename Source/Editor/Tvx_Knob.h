#pragma once

#include "VK_Shared_Lib/GUI/KitSlider.h"
#include "VK_Shared_Lib/GUI/MacroWidgets.h"
#include "VK_Shared_Lib/GUI/ParameterAttachments.h"
#include "VK_Shared_Lib/GUI/Tooltips.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

// The slider attachment of the instrument's knobs and wheels: a locked parameter keeps
// its control, and a parameter whose range follows a mode (the modulation amounts)
// reshapes every control bound to it when the mode changes.
class Tvx_SliderAttachment : public varnek::gui::SliderAttachment,
                             private juce::ChangeListener
{
public:
    Tvx_SliderAttachment (juce::RangedAudioParameter* parameter, juce::Slider& slider, juce::UndoManager* undoManager);
    ~Tvx_SliderAttachment() override;

    bool isParameterLocked() const override { return varnek::gui::isLockedParameter (parameter); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_SliderAttachment)
};

// A film-strip rotary knob bound to one parameter: one of 127 frames shows the value,
// a cyan ring shows how far the macros assigned to the parameter move it, a pointer
// overlay marks a knob a macro is assigned to, and it is MIDI-learnable and a macro
// drop target through the kit slider.
//
// The value tip: the knob is a tooltip client of the editor's tip handler, which
// registers every knob; a rebound knob is filed again under its new parameter. The
// macro rings: the knob owns one macro listener per macro, each watching that macro's
// mapping tree for the knob's parameter and reporting to macroMappingChanged.
class Tvx_Knob : public varnek::gui::Slider,
                 public varnek::gui::TooltipClient
{
public:
    // Draws the knob from its strips; nothing else of the knob's look is the
    // framework's.
    class LF : public juce::LookAndFeel_V4
    {
    public:
        LF();

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float startAngle, float endAngle, juce::Slider&) override;

        // The cyan ring from position p over the summed amount s, clamped to the travel.
        void drawMacroRing (juce::Graphics&, int x, int y, int width, float p, float s) const;
        juce::Path getMacroRing (int x, int y, int width, float p, float s) const;

        // The frame a slider position shows, after the travel inset.
        float getDrawnPosition (float sliderPos) const;
        int getFrame (float sliderPos) const;

        void setKnobStrip (juce::Image strip);

        juce::Image knobStrip, pointerStrip;
        int numFrames = 127;
        int frameWidth = 0, frameHeight = 0;
        float travelInset = 0.0f;
        int ringInset = 6;

        static constexpr juce::uint32 ringColour = 0xff48f0ef;
    };

    Tvx_Knob (juce::String parameterId, juce::AudioProcessorValueTreeState& state);
    ~Tvx_Knob() override;

    // Points the knob at another parameter (an amount knob following a destination
    // selector). The same id changes nothing.
    void setParameter (juce::String parameterId);

    // Another strip for the knob (the table editor's knobs).
    void setKnobImage (juce::Image strip);

    virtual void initialiseMacroListener (int macroIndex, juce::ValueTree& mappingTree);
    void macroMappingChanged (int macroIndex, float amount, bool assigned);
    juce::ValueTree* getMacroMappingTree (int macroIndex) const { return macroTrees[(size_t) macroIndex]; }

    // The tooltip client's side. setValueFromText takes a plain number in the
    // parameter's unit (the handler has read the typed text); setValueFromTipText
    // takes what the user typed, reads it against that unit ("2.5 kHz" is 2500 Hz)
    // and keeps the old value when it cannot.
    juce::Point<int> getTipPosition() override;
    juce::String getTipText() override;
    void setValueFromText (const juce::String& number) override;
    void setValueFromTipText (const juce::String& typed);

    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    Tvx_SliderAttachment* getAttachment() const noexcept { return attachment.get(); }
    LF& getKnobLookAndFeel() noexcept { return lookAndFeel; }

    // The sum of the macro amounts the ring shows.
    float getMacroAmountSum() const;

    static constexpr int maxTipTextLength = 10;

protected:
    void bind (const juce::String& parameterId);

    juce::AudioProcessorValueTreeState& state;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::String tipKey;
    std::unique_ptr<Tvx_SliderAttachment> attachment;
    std::array<juce::ValueTree*, numMacros> macroTrees {};
    std::array<varnek::MacroListener, numMacros> macroListeners;
    LF lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Knob)
};

// The oscillator-2 detune knob: with the stepped modifier held it moves in whole
// semitones, rounding down to a multiple of 100 cents. Held keys follow the
// "steppedVcoTuneModifier" setting; Ctrl until the editor applies it.
class Tvx_Detune_Knob : public Tvx_Knob
{
public:
    Tvx_Detune_Knob (juce::String parameterId, juce::AudioProcessorValueTreeState& state);
    double snapValue (double attemptedValue, DragMode) override;
};

namespace Tvx_GUI_Helpers
{
    // A parameter slider drawn from a 127-frame strip (the wheels).
    class Tvx_Slider : public varnek::gui::FilmStripImage
    {
    public:
        Tvx_Slider (juce::AudioProcessorValueTreeState& state, juce::String parameterId, juce::Image strip);
        ~Tvx_Slider() override;

    protected:
        std::unique_ptr<Tvx_SliderAttachment> attachment;
    };

    // The pitch-bend wheel springs back to the centre when released.
    class Pitch_Bend_Slider : public Tvx_Slider
    {
    public:
        using Tvx_Slider::Tvx_Slider;
        void mouseUp (const juce::MouseEvent&) override;
    };

    // The modulation wheel stays where it is released.
    class Mod_Wheel_Slider : public Tvx_Slider
    {
    public:
        using Tvx_Slider::Tvx_Slider;
    };
}
