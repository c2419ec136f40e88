/*
 * Shows one line of text that follows patch events, with showText as the common way to write it. A
 * save puts up a message and starts a timer, whose callback brings the patch name back. Patch
 * changes and new metadata stop that timer first, so it cannot later replace their text.
 */
#include "ParameterDisplay.h"

namespace varnek::gui
{
    // labelFont is initialised from nameLabel, so nameLabel must stay declared before it in the
    // class.
    Parameter_Display::Parameter_Display (juce::AudioProcessorValueTreeState* state)
        : apvts (state),
          labelFont (juce::LookAndFeel::getDefaultLookAndFeel().getLabelFont (nameLabel))
    {
        addAndMakeVisible (nameLabel);
        addChildComponent (valueLabel);
    }

    Parameter_Display::~Parameter_Display()
    {
        stopTimer();
        if (patchManager != nullptr)
        {
            // The manager is used here, so it must outlive the display.
            patchManager->removeListener (this);
            patchManager->currentPatch.removeListener (this);
        }
    }

    void Parameter_Display::showText (const juce::String& text)
    {
        currentText = text;
        nameLabel.setText (text, juce::dontSendNotification);
        valueLabel.setText ({}, juce::dontSendNotification);
        valueLabel.setVisible (false);
    }

    void Parameter_Display::patchChanged (varnek::lyx::PatchManager& manager)
    {
        stopTimer();
        showText (manager.getCurrentPatchName());
    }

    void Parameter_Display::currentPatchSaved (varnek::lyx::PatchManager&)
    {
        showText (savedMessage);
        startTimer (savedMessageMs);
    }

    void Parameter_Display::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
    {
        if (! child.hasType ("metadata"))
            return;

        stopTimer();
        showText (child.getProperty ("name").toString());
    }

    void Parameter_Display::timerCallback()
    {
        // JUCE timers repeat, so it is stopped to fire once per save.
        stopTimer();
        if (patchManager != nullptr)
            patchChanged (*patchManager);
    }

    void Parameter_Display::resized()
    {
        const int w = getWidth(), h = getHeight();
        const int c = juce::jmin (w, w * 7 / 10);   // whole pixels: 0.7 * 650 is 454.999...
        nameLabel.setBounds (0, 0, c, h);
        valueLabel.setBounds (c, 0, w - c, h);

        const auto font = labelFont.withHeight ((float) h * 0.5f);
        nameLabel.setFont (font);
        valueLabel.setFont (font);
    }
}
