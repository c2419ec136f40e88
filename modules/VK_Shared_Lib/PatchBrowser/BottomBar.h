#pragma once

#include "BrowserWidgets.h"
#include "VK_Shared_Lib/Library/AuditionProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace varnek::lyx
{
    // A button-looking value control: dragged up or down it changes its value, a
    // right (or Ctrl) click opens its menu, and its text comes from valueToText.
    class DraggableButton : public GUI_Base, public juce::Slider
    {
    public:
        DraggableButton() = default;

        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        juce::String getTextFromValue (double value) override;

        TransformablePopup popup;
        std::function<void (int)> onItemChosen;
        std::function<juce::String (double)> valueToText;
    };

    // "Save", which reads "Quick Save" (and says so in quickSaveMode) after a mouse
    // move over it with Ctrl held, until a move without it or the mouse leaving.
    class AltButton : public juce::TextButton
    {
    public:
        AltButton() : juce::TextButton ("Save") {}

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

        bool quickSaveMode = false;
    };

    // The strip of buttons along the bottom of the patch browser, in browse, save or
    // directory mode, with the audition switch and note. The buttons' actions are set
    // by their owners; the bar keeps "auditionModeActive" of the GUI properties and
    // the audition processor in step. Message thread only.
    class BottomBar : public GUI_Base,
                      public juce::Component,
                      private juce::ValueTree::Listener
    {
    public:
        // The "Prog Change" button exists only outside a VST3 build.
        explicit BottomBar (AuditionProcessor& audition,
                            juce::AudioProcessor::WrapperType wrapper = juce::PluginHostType::getPluginLoadedAs());
        ~BottomBar() override;

        // Keeps the tree and applies a stored "auditionModeActive" at once.
        void setGuiProperties (std::shared_ptr<juce::ValueTree> properties);

        virtual void setBrowseMode();
        virtual void setSaveMode();
        virtual void setDirectoryMode();

        void paint (juce::Graphics&) override;
        void resized() override;

        // "Audition" at the left, the switch, then the note button.
        class AuditionComponent : public GUI_Base, public juce::Component
        {
        public:
            explicit AuditionComponent (AuditionProcessor& audition);

            void refresh() override { repaint(); }
            void paint (juce::Graphics&) override;
            void resized() override;

            // C4 for 60, sharps only; empty outside 0..127.
            static juce::String noteName (int note);

            AuditionProcessor& audition;
            juce::ToggleButton auditionSwitch;
            DraggableButton noteButton;
        };

        AuditionComponent auditionStrip;
        std::shared_ptr<juce::ValueTree> guiProperties;
        juce::TextButton prevButton { "Prev" }, nextButton { "Next" }, initPatchButton { "Init Patch" },
            closeButton { "Close" }, randomButton { "Random" }, progChangeButton;
        AltButton saveButton;
        juce::TextButton clearBoxesButton { "Clear Boxes" };
        const bool hasProgChange;

    private:
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void applyAuditionMode();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBar)
    };
}
