#pragma once

#include "Tvx_Display.h"
#include "Tvx_Lockable_Panel_Base.h"
#include "../Tvx_GUI_Base.h"
#include "../Tvx_Knob.h"
#include "../Tvx_Switch.h"

#include "VK_Shared_Lib/GUI/MacroWidgets.h"
#include "VK_Shared_Lib/GUI/MidiKeyboardComponent.h"
#include "VK_Shared_Lib/Parameters/AsyncAudioParameterListener.h"
#include "VK_Shared_Lib/Library/PatchManager.h"

#include <array>
#include <memory>
#include <vector>

namespace Tvx_GUI_Helpers
{
    juce::Image getDisplayImage (const char* fileName);

    struct Arp_Mode_Display : Tvx_Display
    {
        explicit Arp_Mode_Display (juce::AudioProcessorValueTreeState& s)
            : Tvx_Display (getDisplayImage ("tarnovex3_display_arp_mode.png"), "Arpeggio", s) {}
    };

    struct Arp_Octave_Mode : Tvx_Display
    {
        explicit Arp_Octave_Mode (juce::AudioProcessorValueTreeState& s)
            : Tvx_Display (getDisplayImage ("tarnovex3_display_oct_mode.png"), "ArpeggioOctDir", s) {}
    };

    struct Arp_Mode_Switch : Tvx_Switch
    {
        explicit Arp_Mode_Switch (juce::AudioProcessorValueTreeState& s)
            : Tvx_Switch (getButtonImage ("arp_mode_button.png"), "ArpeggioOrder", s) {}
    };

    struct Arp_Octave_Range_Button : Tvx_Button
    {
        Arp_Octave_Range_Button (const char* image, juce::String id, juce::AudioProcessorValueTreeState& s)
            : Tvx_Button (getButtonImage (image), std::move (id), s) {}
    };

    struct Chord_Switch : Tvx_Button
    {
        explicit Chord_Switch (juce::AudioProcessorValueTreeState& s) : Tvx_Button (getButtonImage ("chord_button.png"), "ChordMemory", s) {}
    };

    struct Chord_Mode_Button : Tvx_Button
    {
        explicit Chord_Mode_Button (juce::AudioProcessorValueTreeState& s) : Tvx_Button (getButtonImage ("chord_mode_button.png"), "ChordMode", s) {}
    };

    struct Chord_Key_Display : Tvx_Display
    {
        explicit Chord_Key_Display (juce::AudioProcessorValueTreeState& s)
            : Tvx_Display (getDisplayImage ("tarnovex3_display_chord_key.png"), "ChordKey", s) {}
    };

    struct Hold_Switch : Tvx_Button
    {
        explicit Hold_Switch (juce::AudioProcessorValueTreeState& s) : Tvx_Button (getButtonImage ("hold_button.png"), "KeyboardHold", s) {}
    };

    struct Octave_Shift_Switch : Tvx_Switch
    {
        explicit Octave_Shift_Switch (juce::AudioProcessorValueTreeState& s);
    };
}

// The arpeggiator: mode, order, octave direction and range, rate; lockable, no LED.
class Tvx_Arp_Panel : public Tvx_GUI_Base,
                      public Tvx_Lockable_Panel_Base
{
public:
    Tvx_Arp_Panel (juce::AudioProcessorValueTreeState&, juce::Component* reference);
    ~Tvx_Arp_Panel() override;

private:
    Tvx_GUI_Helpers::Arp_Mode_Display mode;
    Tvx_GUI_Helpers::Arp_Mode_Switch order;
    Tvx_GUI_Helpers::Arp_Octave_Mode octaveDirection;
    Tvx_GUI_Helpers::Arp_Octave_Range_Button octaveMinus1, octavePlus1, octavePlus2;
    Tvx_Knob rate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Arp_Panel)
};

// The chord memory: on/off, mode and key; its lock also keeps the stored chord.
class Tvx_Chord_Panel : public Tvx_GUI_Base,
                        public Tvx_Lockable_Panel_Base
{
public:
    Tvx_Chord_Panel (juce::AudioProcessorValueTreeState&, juce::Component* reference);
    ~Tvx_Chord_Panel() override;

private:
    Tvx_GUI_Helpers::Chord_Switch memory;
    Tvx_GUI_Helpers::Chord_Mode_Button chordMode;
    Tvx_GUI_Helpers::Chord_Key_Display key;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Chord_Panel)
};

// Velocity and expression: each destination selector points its amount knob at the
// chosen destination's amount parameter; pan mode and spread.
class Tvx_Expression_Panel : public Tvx_GUI_Base
{
public:
    Tvx_Expression_Panel (juce::AudioProcessorValueTreeState&, juce::Component* reference);
    ~Tvx_Expression_Panel() override;

private:
    Tvx_GUI_Helpers::Velocity_Dest_Display velocityDestination;
    Tvx_Knob velocityAmount;
    Tvx_GUI_Helpers::Expression_Dest_Display expressionDestination;
    Tvx_Knob expressionAmount;
    Tvx_Display panMode;
    Tvx_Knob panSpread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Expression_Panel)
};

// Volume, master octave, keyboard hold and the two wheels. The bend wheel springs
// back to the centre; the modulation wheel stays where it is left.
class Tvx_Performance_Panel : public Tvx_GUI_Base
{
public:
    Tvx_Performance_Panel (juce::AudioProcessorValueTreeState&, juce::Component* reference);
    ~Tvx_Performance_Panel() override;

private:
    Tvx_Knob volume;
    Tvx_GUI_Helpers::Hold_Switch hold;
    Tvx_GUI_Helpers::Octave_Shift_Switch octave;
    Tvx_GUI_Helpers::Pitch_Bend_Slider bendWheel;
    Tvx_GUI_Helpers::Mod_Wheel_Slider modWheel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Performance_Panel)
};

// The on-screen keyboard: notes 48 to 96 (29 white keys) drawn from the key images,
// no labels, no scroll buttons, black keys 0.62 of a white key's width and 0.66 of its
// length.
class Tvx_KeyboardComponent : public varnek::gui::Image_Keyboard
{
public:
    static constexpr int lowestNote = PanelPositions::keyboardLowestNote, highestNote = PanelPositions::keyboardHighestNote,
                         numWhiteKeys = PanelPositions::keyboardWhiteKeys;

    explicit Tvx_KeyboardComponent (varnek::MidiKeyboardState&);
    void resized() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_KeyboardComponent)
};

// The four macros, each a knob, a drag handle and a display, and the coronas: the
// rings on the knobs that show which knobs a macro moves. Any macro activity (a turn,
// a press on an element, a patch load) shows them; ten seconds after the last they
// hide. "coronasAreVisible": 0 none, 1 to 4 that macro's, 5 all.
class Tvx_Macro_Panel : public Tvx_GUI_Base,
                        public juce::Timer,
                        private juce::ValueTree::Listener,
                        private varnek::lyx::PatchManager::Listener
{
public:
    static constexpr int numMacros = 4;
    static constexpr int hideAfterMs = 10000;
    static inline const juce::Identifier coronasProperty { "coronasAreVisible" };

    Tvx_Macro_Panel (juce::AudioProcessorValueTreeState&, juce::Component* reference);
    ~Tvx_Macro_Panel() override;

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;

    void initialiseValueTreeListeners();
    void setCoronas (int value);
    int getCoronas() const { return (int) guiState.getProperty (coronasProperty, 0); }

    juce::ValueTree& getGUIState() noexcept { return guiState; }

    // The element's rectangle in design pixels: knob, handle and display together.
    static juce::Rectangle<int> getElementDesignArea (int index);

    struct Element
    {
        Element (juce::AudioProcessorValueTreeState&, int number, juce::ValueTree* guiState);

        Tvx_Knob knob;
        varnek::gui::MacroDraggable handle;
        Tvx_GUI_Helpers::Tvx_Macro_Display display;
        varnek::AsyncAudioParameterListener listener;
        juce::Rectangle<int> hitArea;
    };

    Element& getElement (int index) { return *elements[(size_t) index]; }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { restartTimer(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { restartTimer(); }
    void patchChanged (varnek::lyx::PatchManager&) override;
    bool receivesNoticesOnMessageThreadOnly() const override { return true; }
    void restartTimer() { startTimer (hideAfterMs); }

    juce::ValueTree guiState { "MacroGUIState" };
    std::array<std::unique_ptr<Element>, numMacros> elements;
    std::array<juce::ValueTree, numMacros> mappingTrees;
    bool hiding = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_Macro_Panel)
};

// The panels of the effects and of playing, and the keyboard, in the order the
// instrument area builds them: Expression, Delay, Chorus, Arp, Chord, Reverb, Macro,
// Performance, keyboard. Each is named as the instrument area places it.
std::vector<std::unique_ptr<juce::Component>> Tvx_createPlayingPanels (Tarnovex3AudioProcessor&,
                                                                     juce::AudioProcessorValueTreeState&,
                                                                     juce::Component* gui);
