#pragma once

#include "Tvx_GUI.h"
#include "Tvx_PatchBrowser.h"
#include "Tvx_PluginFooterComponent.h"
#include "Tvx_PluginHeaderComponent.h"

#include "VK_Shared_Lib/GUI/Alerts.h"
#include "VK_Shared_Lib/GUI/PluginFrameComponent.h"

// Everything the editor shows, laid out once at the design size 2600 x 1313: the
// header and footer bars, the instrument area between them, and the patch browser
// over a dimming overlay. The editor scales it to the window by its transform only.
class Tvx_PluginGUIContainer : public juce::Component,
                               private juce::ValueTree::Listener
{
public:
    static constexpr int browserX = 52, browserTopGap = 30, browserWidth = 2494, browserHeight = 1092;

    Tvx_PluginGUIContainer (Tarnovex3AudioProcessor&, juce::AudioProcessorValueTreeState&);
    ~Tvx_PluginGUIContainer() override;

    void resized() override;

    // Passes the present scale to the browser and to every panel (their menus).
    void onTransformChanged();

    // Starts, on worker threads, what can be made ahead for a container about to be
    // shown at that scale: the instrument area's background at the window's scale.
    static void prepareFor (float scale);

    Tvx_GUI gui;
    varnek::gui::PluginFrameComponent<Tvx_PluginHeaderComponent, Tvx_PluginFooterComponent> frame;
    varnek::gui::TranslucentOverlay browserOverlay;
    Tvx_PatchBrowser patchBrowser;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::ValueTree* perInstanceSettings = nullptr;
    std::shared_ptr<juce::ValueTree> userSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_PluginGUIContainer)
};
