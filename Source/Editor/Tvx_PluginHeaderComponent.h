#pragma once

#include "Tvx_Parameter_Display.h"
#include "Tvx_PatchBrowser.h"

#include "VK_Shared_Lib/GUI/PluginHeaderComponent.h"
#include "VK_Shared_Lib/GUI/PluginSettingsDialogue.h"

class Tarnovex3AudioProcessor;

class Tvx_PluginHeaderComponent : public varnek::gui::PluginHeaderComponent<Tvx_Parameter_Display, Tvx_PatchBrowser>
{
public:
    explicit Tvx_PluginHeaderComponent (juce::AudioProcessorValueTreeState& state);
    ~Tvx_PluginHeaderComponent() override;

    // Opens the settings window, or closes it while it shows.
    void toggleSettingsWindow();
    juce::DialogWindow* getSettingsWindow() const { return dynamic_cast<juce::DialogWindow*> (settingsWindow.get()); }

    static std::vector<varnek::gui::PluginSettingsComponent::Setting> createPluginSettings();
    static void sizeSettingsDialogue (varnek::gui::PluginSettingsDialogue&);

    // The Standalone's smoke test sets this variable to have the settings window open
    // as soon as the header shows; the window's contents are written to the log.
    static constexpr const char* openSettingsVariable = "TARNOVEX_OPEN_SETTINGS";

    // The embedded picture the header shows as its logo ("VK-grey.png").
    static constexpr const char* headerLogoResource = "VKgrey_png";

private:
    void openSettingsWhenShowing();

    Tarnovex3AudioProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_PluginHeaderComponent)
};
