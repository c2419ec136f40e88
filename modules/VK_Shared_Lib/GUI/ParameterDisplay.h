#pragma once

#include "VK_Shared_Lib/Library/PatchManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnek::gui
{
    // The text display in the middle of a header bar: at rest what the product
    // chooses (normally the current patch name), for a while after a save over the
    // current patch's own file "Patch Quick Saved". The name takes the left 70 % of
    // the width; the right part is kept for a value label that stays hidden.
    //
    // A product derives from it, sets patchManager and registers the display where
    // it wants to listen (addListeners / removeListeners); the destructor leaves the
    // manager and its current patch tree when patchManager is set. Message thread.
    class Parameter_Display : public juce::Component,
                              public varnek::lyx::PatchManager::Listener,
                              public juce::ValueTree::Listener,
                              public juce::Timer
    {
    public:
        class ParamValueLabel : public juce::Label
        {
        public:
            ParamValueLabel() { setJustificationType (juce::Justification::right); }
        };

        explicit Parameter_Display (juce::AudioProcessorValueTreeState* state);
        ~Parameter_Display() override;

        virtual void addListeners() = 0;
        virtual void removeListeners() = 0;
        virtual void showDefaultText() = 0;
        virtual void showSliderValue (juce::Slider&) = 0;

        void showText (const juce::String& text);

        void resized() override;

        void patchLoadStarting (varnek::lyx::PatchManager&) override {}
        void patchChanged (varnek::lyx::PatchManager&) override;
        void currentPatchSaved (varnek::lyx::PatchManager&) override;
        bool receivesNoticesOnMessageThreadOnly() const override { return true; }

        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
        void timerCallback() override;

        const juce::String& getCurrentText() const noexcept { return currentText; }
        juce::Label& getNameLabel() noexcept { return nameLabel; }
        juce::Label& getValueLabel() noexcept { return valueLabel; }

        static constexpr int savedMessageMs = 4000;
        static inline const juce::String savedMessage { "Patch Quick Saved" };

    protected:
        juce::AudioProcessorValueTreeState* apvts = nullptr;
        varnek::lyx::PatchManager* patchManager = nullptr;
        juce::Label nameLabel;
        juce::String currentText;
        juce::Font labelFont;
        ParamValueLabel valueLabel;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Parameter_Display)
    };
}
