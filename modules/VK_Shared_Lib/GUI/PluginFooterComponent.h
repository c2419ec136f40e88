#pragma once

#include "DrawableButton.h"
#include "GlobalLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnek { class MidiCCManager; }

namespace varnek::gui
{
    class AlertManager;

    // A number field of the footer (tuning, tempo): a whole number with an up and a
    // down arrow at its right, which the look-and-feel draws. A click on an arrow
    // steps the value by one; a vertical drag moves it one step for each pixel the
    // pointer travels on screen, and each wheel notch one step. So every whole number
    // of the range can be reached, whatever the range's law and the window's scale
    // (the framework's drag and wheel move a share of the range's travel, which on a
    // wide logarithmic range and a scaled window skips many numbers at once).
    class NumericField : public juce::Slider
    {
    public:
        NumericField();

        // The strip at the right that holds the arrows: its upper half is the up
        // arrow, its lower half the down arrow.
        static juce::Rectangle<int> arrowStrip (juce::Rectangle<int> bounds)
        {
            return bounds.removeFromRight (juce::jmin (bounds.getWidth(), 20));
        }

        // Moves the value, rounded to a whole step, by this many steps within the
        // range, as one gesture.
        void stepBy (int steps);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override {}
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

        double step = 1.0;

    private:
        double wholeSteps (double value) const;

        std::unique_ptr<ScopedDragNotification> dragGesture;
        double dragStartValue = 0.0;
        juce::int64 lastWheelTime = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumericField)
    };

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
        NumericField tuningSlider, tempoSlider;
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
