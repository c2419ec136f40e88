#pragma once

#include "DrawableButton.h"
#include "GlobalLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnek { class MidiCCManager; }

namespace varnek::gui
{
    class AlertManager;

    // The bar at the bottom of the editor: a tuning field with its fork button, a tempo
    // field with a metronome, the MIDI-learn switch "CC" with "Clear" beside it, undo
    // and redo. Learn mode lives in the MIDI-CC tree's "learn"; the bar writes it and
    // follows it.
    class PluginFooterComponent : public juce::Component,
                                  public juce::ValueTree::Listener
    {
    public:
        explicit PluginFooterComponent (juce::AudioProcessorValueTreeState& parameters);
        ~PluginFooterComponent() override;

        // Binds "CC" and "Clear". With an alert manager "Clear" asks first.
        void setMidiCCManager (MidiCCManager* manager, AlertManager* alerts);

        virtual void tuningButtonChanged (bool isOn);

        void paint (juce::Graphics&) override;
        void resized() override;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

        static constexpr const char* clearAlertTitle = "Clear MIDI CC Mappings";
        static constexpr const char* clearAlertMessage =
            "Pressing Yes will reset every current CC assignment for every parameter. Are you sure you want to do this? "
            "If you want to remove specific CC assignments, we suggest you press Cancel and then double click on the "
            "control to reset individual assignments.";

        juce::AudioProcessorValueTreeState* parameters = nullptr;
        HeaderComponent_LookAndFeel lookAndFeel;
        juce::Slider tuningSlider, tempoSlider;
        juce::DrawablePath tempoIcon;
        juce::Rectangle<float> tempoIconArea;
        DrawableButton tuningButton;
        DrawableButton undoButton, redoButton;
        juce::TextButton learnButton, clearButton;
        MidiCCManager* midiCCManager = nullptr;
        AlertManager* alertManager = nullptr;

    protected:
        void drawTempoIcon (juce::Graphics&);

    private:
        juce::ValueTree midiCCTree;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginFooterComponent)
    };
}
