#pragma once

#include "VK_Shared_Lib/MidiCC/MidiCCManager.h"
#include "VK_Shared_Lib/Parameters/ValueTreeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace varnek::gui
{
    // Makes one parameter control learnable as a MIDI controller target.
    //
    // While the manager's "MIDICC" tree has "learn" set, a transparent overlay lies
    // over the whole control and takes its mouse: a click makes the control the learn
    // target (the tree's "param" becomes the control's name, which the parameter
    // attachment set to the parameter identifier), a double-click removes its mapping.
    // The control draws the mapped controller number ("--" when none) with
    // drawMidiMapping from its own paint while the manager learns.
    //
    // Message thread only. The manager outlives the control.
    class MidiMappable_GUI_Base : public juce::ComponentListener
    {
    public:
        class Overlay : public juce::Component
        {
        public:
            explicit Overlay (MidiMappable_GUI_Base& owner);

            void setSelected (bool shouldBeSelected);
            bool getSelected() const noexcept { return isSelected; }

            void mouseDoubleClick (const juce::MouseEvent&) override;
            void mouseDown (const juce::MouseEvent&) override;
            void focusLost (FocusChangeType cause) override;

            MidiMappable_GUI_Base* mappable = nullptr;
            bool isSelected = false;

            // Opacity of the label box's grey.
            float opacity = 0.5f;
        };

        explicit MidiMappable_GUI_Base (juce::Component* owner);
        ~MidiMappable_GUI_Base() override;

        void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

        // Called once by the editor after construction; the manager must outlive us.
        virtual void setMidiCCManager (varnek::MidiCCManager& manager);

        // Asks the manager to remove this control's mapping.
        virtual void clearMidiMapping();

        // The label box: the controller number ("--" when none) in a grey box, blue
        // text when selected, else white. The font is the given height reduced in one
        // step until the text fits the width, never below minimumFontHeight; an area
        // under one pixel wide draws nothing.
        virtual void drawMidiMapping (juce::Graphics& g, juce::Rectangle<float> area, float fontHeight);

        // Makes the named control the learn target (no undo).
        void selectForLearning (const juce::String& name);
        void setMidiCC (int cc);

        int getMappedCC() const noexcept { return mappedCC; }
        bool isLearning() const noexcept { return midiCCManager != nullptr && midiCCManager->isLearning(); }
        varnek::MidiCCManager* getMidiCCManager() const noexcept { return midiCCManager; }
        Overlay& getOverlay() noexcept { return overlay; }

        // The text and font height drawMidiMapping uses for a label, exposed so the
        // fitting can be checked without drawing.
        juce::String getMappingText() const;
        static float fitFontHeight (const juce::String& text, float areaWidth, float fontHeight);

        static constexpr float minimumFontHeight = 4.0f;

    protected:
        int mappedCC = -1;
        juce::Component* owner = nullptr;
        varnek::ValueTreeListener treeListener;
        varnek::MidiCCManager* midiCCManager = nullptr;
        Overlay overlay { *this };

    private:
        void treePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property);
        bool ownerIs (const juce::var& name) const;
        void repaintOwner();

        JUCE_DECLARE_NON_COPYABLE (MidiMappable_GUI_Base)
    };
}
