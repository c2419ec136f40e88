/*
 * Shows the current patch's name in the header, or the welcome text when there is none. The
 * constructor looks up the patch manager through the processor that owns the parameters, registers
 * with the manager and its patch tree, then shows the first text.
 */
#include "Tvx_Parameter_Display.h"

#include "../PluginProcessor.h"

#include "VK_Shared_Lib/GUI/KitFonts.h"

Tvx_Parameter_Display::Tvx_Parameter_Display (juce::AudioProcessorValueTreeState& parameters)
    : Parameter_Display (&parameters)
{
    labelFont = varnek::gui::getOswaldFont();
    nameLabel.setInterceptsMouseClicks (false, false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff8ee9b));
    nameLabel.setJustificationType (juce::Justification::left);
    nameLabel.setBorderSize ({ 1, 12, 1, 5 });

    // The lookup comes before addListeners() and showDefaultText(), since both read patchManager.
    if (auto* processor = dynamic_cast<Tarnovex3AudioProcessor*> (&parameters.processor))
        patchManager = &processor->getPatchManager();

    addListeners();
    showDefaultText();
}

Tvx_Parameter_Display::~Tvx_Parameter_Display()
{
    // The base leaves the manager and its tree.
}

void Tvx_Parameter_Display::addListeners()
{
    if (patchManager == nullptr)
        return;

    patchManager->addListener (this);
    patchManager->currentPatch.addListener (this);
}

void Tvx_Parameter_Display::removeListeners()
{
    if (patchManager == nullptr)
        return;

    patchManager->removeListener (this);
    patchManager->currentPatch.removeListener (this);
}

void Tvx_Parameter_Display::showDefaultText()
{
    // A missing manager and an unnamed patch both end as an empty name, so one test covers them.
    const auto name = patchManager != nullptr ? patchManager->getCurrentPatchName() : juce::String();
    showText (name.isEmpty() ? welcomeText : name);
}
