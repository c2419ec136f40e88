#pragma once

#include "Displays.h"

#include "VK_Shared_Lib/Parameters/MacroProcessorParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace varnek
{
    // Watches one macro's mapping tree for one parameter and reports on the message
    // thread whether that parameter is assigned and with which amount. A knob owns
    // one per macro.
    //
    // Set parameterId and callback, then setMappingTree: it reports at once. Edits of
    // the tree on the message thread report before the edit returns; edits on another
    // thread report later on the message thread with the latest state.
    class MacroListener : public juce::ValueTree::Listener,
                          public juce::AsyncUpdater
    {
    public:
        MacroListener() = default;
        ~MacroListener() override;

        void setMappingTree (juce::ValueTree* tree);

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
        void valueTreeParentChanged (juce::ValueTree&) override {}
        void valueTreeRedirected (juce::ValueTree&) override;

        void handleAsyncUpdate() override;

        float getAmount() const noexcept { return amount.load(); }
        bool isAssigned() const noexcept { return assigned.load(); }

        std::function<void (float amount, bool assigned)> callback;
        juce::String parameterId;

    private:
        void lookUp();
        void triggerUpdate();

        std::atomic<float> amount { 0.0f };
        std::atomic<bool> assigned { false };
        juce::ValueTree* mappingTree = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroListener)
    };
}

namespace varnek::gui
{
    // The handle the user drags from a macro onto a knob to assign the macro to it.
    // The drag's description is macroId ("macro1".."macro4"), which the kit slider
    // takes as a drop. Dragging needs a juce::DragAndDropContainer among the handle's
    // parents; a press shows the macro's coronas (guiState "coronasAreVisible" =
    // macroNumber). The owner sets the four members.
    class MacroDraggable : public juce::Component
    {
    public:
        MacroDraggable() = default;
        ~MacroDraggable() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        juce::String macroId;
        int macroNumber = 1;
        juce::ValueTree* guiState = nullptr;
        juce::Colour colour { 0xfff8ee9b };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroDraggable)
    };

    // A macro's value display: shows how many parameters the macro drives; a press
    // shows this macro's coronas and opens a menu listing each target with its amount
    // (a sub-menu with "Remove") and "Remove All". Mappings naming no parameter of the
    // tree (a foreign patch, a damaged host state) are neither listed nor counted.
    class Macro_Display : public PopupDisplay,
                          public juce::ValueTree::Listener
    {
    public:
        Macro_Display (juce::AudioProcessorValueTreeState* state, varnek::MacroProcessorParameter* macroParameter,
                       juce::ValueTree* guiState);
        ~Macro_Display() override;

        void mouseDown (const juce::MouseEvent&) override;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeRedirected (juce::ValueTree&) override;

        void resetMenu();
        void initialiseMenu();
        void appendPopupMenu (const juce::String& parameterId, const juce::String& name, const juce::String& percentText);
        void refreshValue();

        int getMappedCount() const noexcept { return mappedCount; }

        // The macro number (1..4) read from the macro's identifier "macroN"; 1 when it
        // does not end in a digit.
        int getMacroNumber() const noexcept { return macroNumber; }

        static constexpr int maxNameLength = 30;

    protected:
        juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
        varnek::MacroProcessorParameter* macro = nullptr;
        int mappedCount = 0;
        juce::ValueTree* guiState = nullptr;
        int macroNumber = 1;

    private:
        void rebuild();

        juce::ValueTree listenedTree;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Macro_Display)
    };
}
