#pragma once

#include "MidiMappable.h"

#include "VK_Shared_Lib/Parameters/MacroProcessorParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>

namespace varnek::gui
{
    // The base of every parameter knob: a slider that is a drop target for the four
    // macro handles, edits the macro amounts of its parameter while a chosen modifier
    // is held, drives the shared "coronasAreVisible" state, offers whole-number steps
    // while a second chosen modifier is held, and is MIDI-learnable.
    //
    // The knob's component name is its parameter identifier (the attachment sets it);
    // the macro parameters are found by identifier in the parameter tree. Without a
    // tree, or for a macro the tree lacks, macro gestures and drops do nothing.
    //
    // Message thread only.
    class Slider : public juce::Slider,
                   public juce::DragAndDropTarget,
                   public juce::ValueTree::Listener,
                   public juce::Timer,
                   public MidiMappable_GUI_Base
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener() = default;
            virtual void sliderMouseDown (Slider*) {}
            virtual void sliderMacroDropped (Slider*) {}
            virtual void sliderWheelMoved (Slider*) {}
        };

        // The modifier choices offered in the settings.
        enum Modifiers
        {
            Ctrl = 0,
            RightClick = 1,
            Alt = 2
        };

        using ModifierPredicate = std::function<bool (const juce::ModifierKeys&)>;

        static constexpr int numMacros = 4;
        static inline const juce::Identifier coronasProperty { "coronasAreVisible" };

        Slider();
        ~Slider() override;

        //==============================================================================
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void modifierKeysChanged (const juce::ModifierKeys&) override;
        double snapValue (double attemptedValue, DragMode) override;

        virtual void setValueTreeState (juce::AudioProcessorValueTreeState* state);
        virtual bool isSteppedModifierDown (const juce::ModifierKeys& keys) const;
        virtual void setHighlighted (bool) {}

        //==============================================================================
        bool isInterestedInDragSource (const SourceDetails&) override { return true; }
        void itemDragEnter (const SourceDetails&) override;
        void itemDragMove (const SourceDetails&) override {}
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void timerCallback() override;

        //==============================================================================
        void setMacroGUIState (juce::ValueTree* state);
        void setMacroAssigned (int index, bool assigned);
        void setMacroAmount (int index, float amount);
        void disableMacros() noexcept { acceptsMacros = false; }

        // Replaces the target by a test of the chosen flag; other choices leave it.
        static void setModifier (int choice, ModifierPredicate& target);
        void setSteppedModifier (int choice) { setModifier (choice, steppedModifier); }
        void setMacroAmountModifier (int choice) { setModifier (choice, macroAmountModifier); }

        void addListener (Listener* l) { listeners.add (l); }
        void removeListener (Listener* l) { listeners.remove (l); }

        bool isMacroAssigned (int index) const { return macroAssigned[(size_t) index]; }
        float getMacroAmount (int index) const { return macroAmounts[(size_t) index]; }
        bool getDropHighlighted() const noexcept { return isDropHighlighted; }
        bool getCoronaVisible() const noexcept { return coronaVisible; }
        bool getAcceptsMacros() const noexcept { return acceptsMacros; }
        bool isInMacroDrag() const noexcept { return dragNotification != nullptr; }

        bool steppedValuesEnabled = false;
        ModifierPredicate steppedModifier = [] (const juce::ModifierKeys&) { return false; };
        ModifierPredicate macroAmountModifier = [] (const juce::ModifierKeys&) { return false; };

    protected:
        // Takes this knob off one macro: amount 0, then the mapping removed (one undo
        // step of the macro), the macro's value re-sent so the engine recomputes.
        void removeMacroMapping (int index);

        bool anyMacroAssigned() const;
        int macroIndexFor (const juce::String& macroId) const;
        varnek::MacroProcessorParameter* findMacro (int index) const;
        double dragProportion (juce::Point<float> position) const;
        void setCoronas (int value);

        juce::ListenerList<Listener> listeners;
        std::unique_ptr<juce::Slider::ScopedDragNotification> dragNotification;
        std::array<bool, numMacros> macroAssigned {};
        std::array<float, numMacros> macroAmounts {};
        std::array<juce::String, numMacros> macroIds { "macro1", "macro2", "macro3", "macro4" };
        bool isDropHighlighted = false;
        bool acceptsMacros = true;
        juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
        juce::Point<float> dragStartPosition, lastDragPosition;
        double lastDragProportion = 0.0;
        juce::ValueTree* macroGUIState = nullptr;
        bool coronaVisible = false;
        int blinkCount = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slider)
    };

    // A learnable slider drawn from a vertical film strip: frame k occupies rows
    // k x frameHeight to (k + 1) x frameHeight - 1, lowest value on top.
    class FilmStripImage : public juce::Slider,
                           public MidiMappable_GUI_Base
    {
    public:
        FilmStripImage (juce::Image strip, int frameCount);
        ~FilmStripImage() override;

        void paint (juce::Graphics&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        // The frame the current value shows.
        int getFrameIndex() const;

        // Where the learn label goes for the slider style, and its font height; an
        // empty area for the styles that show no label.
        juce::Rectangle<float> getLearnLabelArea (float& fontHeight) const;

        int getFrameCount() const noexcept { return frameCount; }
        int getFrameHeight() const noexcept { return frameHeight; }

    protected:
        juce::Image strip;
        int frameCount = 1;
        int frameWidth = 0;
        int frameHeight = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripImage)
    };
}
