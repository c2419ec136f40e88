#pragma once

#include "VK_Shared_Lib/GUI/AlertManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

class Tarnovex3AudioProcessor;

class Tarnovex3AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 2600;
    static constexpr int designHeight = 1313;
    static constexpr float defaultScale = 0.6f;

    explicit Tarnovex3AudioProcessorEditor (Tarnovex3AudioProcessor& processor);
    ~Tarnovex3AudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The editor's in-window alerts; the patch manager's warnings show here.
    varnek::gui::AlertManager& getAlertManager() noexcept { return alerts; }

private:
    void showWarning (const juce::String& title, const juce::String& message);

    Tarnovex3AudioProcessor& processor;
    varnek::gui::AlertManager alerts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tarnovex3AudioProcessorEditor)
};
