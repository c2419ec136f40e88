#pragma once

#include "BrowserLookAndFeel.h"
#include "VK_Shared_Lib/Library/MDL_Manager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace varnek::lyx
{
    // The browser's four macro knobs on "macro1".."macro4", each with a label named
    // from the patch selected in the metadata library ("Macro 2" where the patch has
    // no name for it). A turn of a knob is a parameter gesture the host sees, exactly
    // as from the instrument editor. Message thread only.
    class MacroSection : public GUI_Base,
                         public juce::Component,
                         public MDL_Manager::Listener
    {
    public:
        explicit MacroSection (MDL_Manager* library);
        ~MacroSection() override;

        // Binds each knob to its parameter, with the tree's undo manager; a knob whose
        // parameter is missing stays an unbound 0..1 slider.
        void attachToParameters (juce::AudioProcessorValueTreeState& parameters);

        void refresh() override;
        void paint (juce::Graphics&) override;
        void resized() override;

        // Labels from a library entry when it is the selected one.
        void patchSelected (juce::ValueTree& entry) override;
        void showMacroLabels (const juce::ValueTree& entry);

        // A label drawn in its own font (the browser look gives every label its text
        // font), fitted to its width.
        struct MacroLabel : juce::Label
        {
            void paint (juce::Graphics&) override;
        };

        struct MacroItem
        {
            juce::Slider knob;
            MacroLabel label;
            std::unique_ptr<juce::SliderParameterAttachment> attachment;
        };

        MDL_Manager* library = nullptr;
        std::array<MacroItem, 4> items;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroSection)
    };
}
