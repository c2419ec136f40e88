#pragma once

#include "VK_Shared_Lib/GUI/ParameterDisplay.h"

// The header's text: the patch name, "Welcome to Tarnovex3" when the editor opens on
// a patch without a name, "Patch Quick Saved" for a while after a quick save.
class Tvx_Parameter_Display : public varnek::gui::Parameter_Display
{
public:
    explicit Tvx_Parameter_Display (juce::AudioProcessorValueTreeState& parameters);
    ~Tvx_Parameter_Display() override;

    void addListeners() override;
    void removeListeners() override;
    void showDefaultText() override;
    void showSliderValue (juce::Slider&) override {}

    static inline const juce::String welcomeText { "Welcome to Tarnovex3" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Parameter_Display)
};
