/*
 * Adds the logo and the settings window to the kit's header. The settings button toggles the
 * window: each opening builds a new dialogue from the list of settings and the processor's user
 * settings, sizes it, and hands it to a dialog window that the header keeps. In the Standalone an
 * environment variable can open the same window by itself; a repeating delayed call waits for the
 * header to show, toggles the window and logs what it holds.
 */
#include "Tvx_PluginHeaderComponent.h"

#include "../PluginProcessor.h"
#include "Resources/EmbeddedResources.h"

namespace
{
    Tarnovex3AudioProcessor* processorOf (juce::AudioProcessorValueTreeState& parameters)
    {
        // Gives null for a processor of another type, so users of the result check it.
        return dynamic_cast<Tarnovex3AudioProcessor*> (&parameters.processor);
    }
}

//==============================================================================
Tvx_PluginHeaderComponent::Tvx_PluginHeaderComponent (juce::AudioProcessorValueTreeState& state)
    : PluginHeaderComponent (state), processor (processorOf (state))
{
    settingsButton.onClick = [this] { toggleSettingsWindow(); };

    int size = 0;
    if (const char* png = EmbeddedResources::getNamedResource (headerLogoResource, size))
        setLogo (png, (size_t) size);

    if (varnek::gui::PluginSettingsWindow::isStandalone (processor)
        && juce::SystemStats::getEnvironmentVariable (openSettingsVariable, {}) == "1")
        openSettingsWhenShowing();
}

Tvx_PluginHeaderComponent::~Tvx_PluginHeaderComponent()
{
    // The settings window stands on the desktop by itself and is no child of the header, so it is
    // taken down here while the header is still whole.
    settingsWindow.reset();
}

std::vector<varnek::gui::PluginSettingsComponent::Setting> Tvx_PluginHeaderComponent::createPluginSettings()
{
    using Setting = varnek::gui::PluginSettingsComponent::Setting;
    // Shared by both modifier rows, which therefore offer the same choices in the same order.
    const juce::StringArray modifiers { "Ctrl", "Right-click", "Alt" };
    std::vector<Setting> settings;
    settings.emplace_back (juce::StringArray { "Off", "On" }, "Allow tail-off on host transport stop", varnek::IDs::allowTailOffOnTransportStop);
    settings.emplace_back (juce::StringArray { "100%", "110%", "120%", "130%", "140%", "150%" }, "Patch browser font scale", varnek::IDs::lyxFontSize);
    settings.emplace_back (juce::StringArray { "1", "2", "3", "4", "5" }, "Tooltip timeout length (seconds)", varnek::IDs::TimeoutLength);
    settings.emplace_back (modifiers, "Macro amount adjustment modifier", varnek::IDs::macroAmountAdjustmentModifier);
    settings.emplace_back (modifiers, "Stepped VCO2 detune adjustment modifier", varnek::IDs::steppedVcoTuneModifier);
    return settings;
}

void Tvx_PluginHeaderComponent::sizeSettingsDialogue (varnek::gui::PluginSettingsDialogue& dialogue)
{
    // The rows set the height: the settings area ends up exactly as tall as they need.
    dialogue.setSize (600, 700);
    auto& window = dialogue.getSettingsWindow();
    // This has to precede the dialogue's final size, which is read from the new height: rows that
    // need 300 give a window of 324 and a dialogue of 458.
    window.setSize (window.getWidth(), window.getRequiredHeight() + 24);
    // The Standalone's device part may need more than a screen: it keeps the tall
    // dialogue and scrolls.
    if (! window.isStandalone())
        dialogue.setSize (dialogue.getWidth(), window.getHeight() + 134);
}

void Tvx_PluginHeaderComponent::toggleSettingsWindow()
{
    // A hidden window counts as closed, so the next press goes on to build a new one.
    if (settingsWindow != nullptr && settingsWindow->isVisible())
    {
        if (auto* window = getSettingsWindow())
            window->closeButtonPressed();
        else
            settingsWindow->setVisible (false);
        return;
    }

    // Without a processor the dialogue works on a fresh tree of its own.
    auto dialogue = std::make_unique<varnek::gui::PluginSettingsDialogue> (
        processor != nullptr ? processor->getUserSettings() : std::make_shared<juce::ValueTree> ("user"),
        createPluginSettings(), processor);

    // The dialog window takes its size from its content and the user can't resize it, so the
    // content is sized beforehand.
    sizeSettingsDialogue (*dialogue);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "Settings";
    options.dialogBackgroundColour = dialogue->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // The dialog window owns the dialogue from here on. release() empties the local pointer, so
    // anything needed from the dialogue, such as its colour, is read above.
    options.content.setOwned (dialogue.release());
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.componentToCentreAround = nullptr;

    // Destroys the old window before the new one is created, so the two never exist together.
    settingsWindow.reset();
    settingsWindow.reset (options.create());
    // create() leaves the window hidden and not modal, so it is shown here and the editor stays
    // usable beside it.
    settingsWindow->setVisible (true);
}

void Tvx_PluginHeaderComponent::openSettingsWhenShowing()
{
    // The editor reaches the screen some time after the header is built; look again
    // until it shows.
    juce::Timer::callAfterDelay (100, [safe = juce::Component::SafePointer<Tvx_PluginHeaderComponent> (this)]
    {
        // The header may be deleted during the wait; the safe pointer is then null and the chain
        // of calls ends.
        if (safe == nullptr)
            return;
        if (! safe->isShowing())
        {
            // Each call schedules at most one successor, so only one wait runs at a time for each
            // start.
            safe->openSettingsWhenShowing();
            return;
        }

        safe->toggleSettingsWindow();
        auto* window = safe->getSettingsWindow();
        auto* dialogue = window != nullptr ? dynamic_cast<varnek::gui::PluginSettingsDialogue*> (window->getContentComponent())
                                           : nullptr;
        // The report needs the dialogue itself; without one there is nothing to describe.
        if (dialogue == nullptr)
            return;

        auto& settings = dialogue->getSettingsWindow();
        juce::String report ("Settings window opened: " + dialogue->getTitleLabel().getText());
        report << ", " << settings.getSettingsComponent().getNumRows() << " rows";
        if (auto* part = settings.getAudioMidiPart())
            report << ", audio and MIDI devices"
                   << (part->getSelector().getMidiChannelSelector() != nullptr ? ", Active MIDI channel" : "");
        juce::Logger::writeToLog (report);
    });
}
