/*
 * Opens the plug-in window at the size held in the user settings, or at a scaled design size, and
 * paints a plain background with a title. While the editor lives, its constructor's callback
 * carries the patch manager's warnings from whichever thread raises them to the in-window alerts.
 * The destructor takes that callback out again.
 */
#include "PluginEditor.h"

#include "PluginProcessor.h"

Tarnovex3AudioProcessorEditor::Tarnovex3AudioProcessorEditor (Tarnovex3AudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    const auto settings = processor.getUserSettings();
    int width = settings != nullptr ? (int) settings->getProperty ("pluginWidth", -1) : -1;
    int height = settings != nullptr ? (int) settings->getProperty ("pluginHeight", -1) : -1;

    // One unusable side discards both, so a stored 1200 x -1 opens at 1560 x 788 (1313 * 0.6 =
    // 787.8, rounded).
    if (width <= 0 || height <= 0)
    {
        width = juce::roundToInt (designWidth * defaultScale);
        height = juce::roundToInt (designHeight * defaultScale);
    }

    setSize (width, height);

    alerts.setParent (this);

    // Warnings of the patch manager show in this editor while it is open; one that
    // arose while no editor was open (the Init patch missing at start-up) waited for it.
    auto& patches = processor.getPatchManager();
    patches.showAlert = [safe = SafePointer<Tarnovex3AudioProcessorEditor> (this)] (const juce::String& title,
                                                                                 const juce::String& message)
    {
        // Captures copies of both strings, since a queued call runs after the caller's references
        // may have ended.
        auto show = [safe, title, message]
        {
            // The editor can be deleted while the call is queued; the safe pointer is then null
            // and the warning is dropped.
            if (safe != nullptr)
                safe->showWarning (title, message);
        };

        if (juce::MessageManager::existsAndIsCurrentThread())
            show();
        else
            juce::MessageManager::callAsync (std::move (show));
    };

    if (const auto [title, message] = patches.takePendingAlert(); title.isNotEmpty() || message.isNotEmpty())
        showWarning (title, message);
}

Tarnovex3AudioProcessorEditor::~Tarnovex3AudioProcessorEditor()
{
    // Later warnings wait for the next editor.
    processor.getPatchManager().showAlert = nullptr;
}

void Tarnovex3AudioProcessorEditor::showWarning (const juce::String& title, const juce::String& message)
{
    alerts.showAlertWithButtons (title, message, nullptr, { "OK" });
}

void Tarnovex3AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d2127));
    g.setColour (juce::Colour (0xffd8dde6));
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    // The local bounds are a temporary copy, so cutting 80 pixels off the top changes no layout.
    g.drawText ("Tarnovex3", getLocalBounds().removeFromTop (80), juce::Justification::centred);
}

void Tarnovex3AudioProcessorEditor::resized()
{
}
