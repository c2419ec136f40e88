#pragma once

#include "Tvx_PatchBrowser.h"

#include "VK_Shared_Lib/GUI/PluginHeaderComponent.h"
#include "VK_Shared_Lib/GUI/PluginSettingsDialogue.h"

class Tarnovex3AudioProcessor;

// The header's text: the patch name, "Welcome to Tarnovex3" when the editor opens on
// a patch without a name, and "Patch Quick Saved" for a while after a quick save.
class Tvx_Parameter_Display : public juce::Component,
                              public juce::Timer,
                              public juce::ValueTree::Listener,
                              public varnek::lyx::PatchManager::Listener
{
public:
    static constexpr int savedMessageMs = 4000;

    explicit Tvx_Parameter_Display (juce::AudioProcessorValueTreeState& parameters);
    ~Tvx_Parameter_Display() override;

    void showText (const juce::String& text);
    void showDefaultText();
    void showSliderValue (juce::Slider&) {}

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }

    void patchChanged (varnek::lyx::PatchManager&) override;
    void currentPatchSaved (varnek::lyx::PatchManager&) override;
    bool receivesNoticesOnMessageThreadOnly() const override { return true; }
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void timerCallback() override;
    void resized() override;

private:
    Tvx_PatchManager* patchManager = nullptr;
    std::shared_ptr<juce::ValueTree> userSettings;
    juce::ValueTree currentPatch;
    juce::Label nameLabel, valueLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Parameter_Display)
};

class Tvx_PluginHeaderComponent : public varnek::gui::PluginHeaderComponent<Tvx_Parameter_Display, Tvx_PatchBrowser>
{
public:
    explicit Tvx_PluginHeaderComponent (juce::AudioProcessorValueTreeState& parameters);
    ~Tvx_PluginHeaderComponent() override;

    // Opens the settings window, or closes it while it shows.
    void toggleSettingsWindow();
    juce::DialogWindow* getSettingsWindow() const { return dynamic_cast<juce::DialogWindow*> (settingsWindow.get()); }

    static std::vector<varnek::gui::PluginSettingsComponent::Setting> createPluginSettings();
    static void sizeSettingsDialogue (varnek::gui::PluginSettingsDialogue&);

    // The Standalone's smoke test sets this variable to have the settings window open
    // as soon as the header shows; the window's contents are written to the log.
    static constexpr const char* openSettingsVariable = "TARNOVEX_OPEN_SETTINGS";

private:
    void openSettingsWhenShowing();

    Tarnovex3AudioProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_PluginHeaderComponent)
};
