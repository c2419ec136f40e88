#pragma once

#include "VK_Shared_Lib/GUI/PluginFooterComponent.h"
#include "VK_Shared_Lib/GUI/SmallUtilities.h"
#include "VK_Shared_Lib/Parameters/AsyncAudioParameterListener.h"

// The editor's footer: the kit footer with a clock-source button and an "int"/"ext"
// label in place of tuning, bound to "TempoExternal"; the tempo field, bound to
// "Tempo", shows only while the internal clock runs.
class Tvx_PluginFooterComponent : public varnek::gui::PluginFooterComponent
{
public:
    class LF : public varnek::gui::HeaderComponent_LookAndFeel
    {
    public:
        juce::MouseCursor getMouseCursorFor (juce::Component&) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                               float startAngle, float endAngle, juce::Slider&) override;

        // The tempo's own text cut to three characters, without its unit letters.
        static juce::String tempoText (const juce::RangedAudioParameter& tempo);

        juce::RangedAudioParameter* tempoParameter = nullptr;
    };

    explicit Tvx_PluginFooterComponent (juce::AudioProcessorValueTreeState& parameters);
    ~Tvx_PluginFooterComponent() override;

    void resized() override;

    LF footerLookAndFeel;
    std::unique_ptr<juce::SliderParameterAttachment> tempoAttachment;
    varnek::gui::DrawableButton clockButton;
    juce::Label clockLabel;
    std::unique_ptr<juce::ButtonParameterAttachment> clockAttachment;
    varnek::AsyncAudioParameterListener clockListener;
    varnek::MouseListener labelMouseListener;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_PluginFooterComponent)
};
