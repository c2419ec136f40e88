/*
 * Builds the arpeggiator, chord, expression, performance and macro panels and the keyboard, and
 * creates the whole set of playing panels for the editor. Most panels only bind controls to
 * parameters; in the expression panel each destination selector also steers an amount knob. The
 * macro panel has state of its own: a coronas property in a small GUI tree that its displays
 * share. Clicks, macro changes and patch changes set that property to a non-zero value and restart
 * a timer, and the timer's callback sets it back to 0.
 */
#include "Tvx_Performance_Panels.h"

#include "PluginProcessor.h"

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

juce::Image Tvx_GUI_Helpers::getDisplayImage (const char* fileName)
{
    return DataArchive::getShared().getImage (juce::String ("3D/displays/") + fileName);
}

Tvx_GUI_Helpers::Octave_Shift_Switch::Octave_Shift_Switch (juce::AudioProcessorValueTreeState& s)
    : Tvx_Switch (DataArchive::getShared().getImage ("3D/misc/octave_select_led.png"), "MasterOctave", s)
{
}

//==============================================================================
Tvx_Arp_Panel::Tvx_Arp_Panel (juce::AudioProcessorValueTreeState& state, juce::Component* reference)
    : Tvx_GUI_Base (state, reference),
      Tvx_Lockable_Panel_Base (this, varnek::IDs::arpLock, {}),
      mode (state), order (state), octaveDirection (state),
      octaveMinus1 ("oct_mode_button_-1.png", "ArpeggioOctM1", state),
      octavePlus1 ("oct_mode_button_+1.png", "ArpeggioOctP1", state),
      octavePlus2 ("oct_mode_button_+2.png", "ArpeggioOctP2", state),
      rate ("ArpeggioRate", state)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &mode, &order, &octaveDirection, &octaveMinus1,
                                                                        &octavePlus1, &octavePlus2, &rate })
        addAndMakeVisible (c);
    bindRows ("Arp");
}

Tvx_Arp_Panel::~Tvx_Arp_Panel() = default;

//==============================================================================
Tvx_Chord_Panel::Tvx_Chord_Panel (juce::AudioProcessorValueTreeState& state, juce::Component* reference)
    : Tvx_GUI_Base (state, reference),
      Tvx_Lockable_Panel_Base (this, varnek::IDs::chordLock, {}),
      memory (state), chordMode (state), key (state)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &memory, &chordMode, &key })
        addAndMakeVisible (c);
    bindRows ("Chord");
}

Tvx_Chord_Panel::~Tvx_Chord_Panel() = default;

//==============================================================================
Tvx_Expression_Panel::Tvx_Expression_Panel (juce::AudioProcessorValueTreeState& state, juce::Component* reference)
    : Tvx_GUI_Base (state, reference),
      velocityDestination (state),
      velocityAmount (Tvx_Mod_Dest_Display::amountIdsFor ("Velocity")[0], state),
      expressionDestination (state),
      expressionAmount (Tvx_Mod_Dest_Display::amountIdsFor ("Expression")[0], state),
      panMode (Tvx_GUI_Helpers::getDisplayImage ("tarnovex3_display_pan_mode.png"), "PanMode", state),
      panSpread ("PanSpread", state)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &panMode, &panSpread, &velocityDestination,
                                                                        &velocityAmount, &expressionDestination, &expressionAmount })
        addAndMakeVisible (c);
    bindRows ("Expression");

    // Their parameter changes with the destination: no macro is assigned through them.
    velocityAmount.disableMacros();
    expressionAmount.disableMacros();

    // Each amount knob follows its selector to the chosen destination's amount.
    expressionDestination.setAmountKnob (&expressionAmount);
    // Both knobs were built on the first entry of their amount list; from here on the selector
    // rebinds its knob whenever the destination changes.
    velocityDestination.setAmountKnob (&velocityAmount);
}

Tvx_Expression_Panel::~Tvx_Expression_Panel()
{
    // The selectors let go of the knobs while both still exist, so the order in which the members
    // are destroyed does not matter.
    expressionDestination.setAmountKnob (nullptr);
    velocityDestination.setAmountKnob (nullptr);
}

//==============================================================================
Tvx_Performance_Panel::Tvx_Performance_Panel (juce::AudioProcessorValueTreeState& state, juce::Component* reference)
    : Tvx_GUI_Base (state, reference),
      volume ("Volume", state), hold (state), octave (state),
      bendWheel (state, "PitchBend", DataArchive::getShared().getImage ("3D/wheels/tarnovex3_wheel_bend.png")),
      modWheel (state, "ModWheelInput", DataArchive::getShared().getImage ("3D/wheels/tarnovex3_wheel_mod.png"))
{
    for (auto* wheel : std::initializer_list<juce::Slider*> { &bendWheel, &modWheel })
    {
        wheel->setSliderStyle (juce::Slider::LinearVertical);
        wheel->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // A press leaves the wheel where it is and dragging moves it from there; with snapping on,
        // the value would jump to the point clicked.
        wheel->setSliderSnapsToMousePosition (false);
    }

    for (juce::Component* c : std::initializer_list<juce::Component*> { &volume, &hold, &octave, &bendWheel, &modWheel })
        addAndMakeVisible (c);
    bindRows ("Performance");
}

Tvx_Performance_Panel::~Tvx_Performance_Panel() = default;

//==============================================================================
Tvx_KeyboardComponent::Tvx_KeyboardComponent (varnek::MidiKeyboardState& s)
    : Image_Keyboard (s, horizontalKeyboard,
                      DataArchive::getShared().getImage ("3D/keys/white_key_up.png"),
                      DataArchive::getShared().getImage ("3D/keys/white_key_down.png"),
                      DataArchive::getShared().getImage ("3D/keys/black_key_up.png"),
                      DataArchive::getShared().getImage ("3D/keys/black_key_down.png"))
{
    setName ("Tvx_KeyboardComponent");
    // An alpha of zero makes the note names on the keys invisible.
    setColour (textLabelColourId, juce::Colour (0x00ffffff));
    setScrollButtonsVisible (false);
    setAvailableRange (lowestNote, highestNote);
    setLowestVisibleKey (lowestNote);
    setBlackNoteLengthProportion (0.66f);
    setBlackNoteWidthProportion (0.62f);
}

void Tvx_KeyboardComponent::resized()
{
    // The white keys share the full width, so numWhiteKeys has to equal the number of white keys
    // from lowestNote to highestNote, or the keyboard leaves a gap or runs over. The width is set
    // before the base class lays out the keys, and is skipped while the component has no width
    // yet.
    if (getWidth() > 0)
        setKeyWidth ((float) getWidth() / (float) numWhiteKeys);

    MidiKeyboardComponent::resized();
}

//==============================================================================
Tvx_Macro_Panel::Element::Element (juce::AudioProcessorValueTreeState& state, int number, juce::ValueTree* gui)
    : knob ("macro" + juce::String (number), state),
      display (&state, dynamic_cast<varnek::MacroProcessorParameter*> (state.getParameter ("macro" + juce::String (number))), gui)
{
    // Of the 33 frames, 0 to 32 stand for that many driven parameters; a macro driving 40 shows
    // frame 32.
    display.setStrip (DataArchive::getShared().getImage ("3D/displays/tarnovex3_display_macro.png"), 33);
    knob.disableMacros();
    handle.macroId = "macro" + juce::String (number);
    handle.macroNumber = number;
    handle.colour = juce::Colour (0xffe9deaa);
    handle.setName (handle.macroId + "Handle");
    display.setName (handle.macroId + "Display");
}

// Joins the areas of all table rows whose id is exactly that of macro i + 1, in design
// coordinates. Rows at (10, 20) sized 40 x 40 and at (10, 70) sized 60 x 20 give (10, 20) sized 60
// x 70. The result is empty when the panel or the id is not in the table.
juce::Rectangle<int> Tvx_Macro_Panel::getElementDesignArea (int i)
{
    const juce::String id ("macro" + juce::String (i + 1));
    juce::Rectangle<int> area;
    if (const auto* table = PanelPositions::findPanel ("Macro"))
        for (int row = 0; row < table->numControls; ++row)
            if (id == table->controls[row].id)
            {
                const auto b = PanelPositions::areaOf (table->controls[row]);
                area = area.getUnion ({ b.x, b.y, b.width, b.height });
            }
    return area;
}

Tvx_Macro_Panel::Tvx_Macro_Panel (juce::AudioProcessorValueTreeState& state, juce::Component* reference)
    : Tvx_GUI_Base (state, reference)
{
    // Set before the elements are made, since their displays receive this tree, and before the
    // panel listens to it, so no callback runs.
    guiState.setProperty (coronasProperty, 0, nullptr);

    for (int i = 0; i < numMacros; ++i)
        elements[(size_t) i] = std::make_unique<Element> (state, i + 1, &guiState);

    for (auto& e : elements)
    {
        addAndMakeVisible (e->knob);
        // The panel listens to the mouse on its children because a press on a knob, handle or
        // display goes to that child and would not reach the panel's own mouseDown.
        e->knob.addMouseListener (this, false);
        addAndMakeVisible (e->handle);
        addAndMakeVisible (e->display);
        e->handle.addMouseListener (this, false);
        e->display.addMouseListener (this, false);
    }
    bindRows ("Macro");

    initialiseValueTreeListeners();

    if (processor != nullptr)
        processor->getPatchManager().addListener (this);
}

Tvx_Macro_Panel::~Tvx_Macro_Panel()
{
    // Every source that can call back into the panel is cut off first: timer, patch manager,
    // trees, macro parameters and child mouse events. Some of these callbacks use the elements,
    // which must still exist until then.
    stopTimer();
    if (processor != nullptr)
        processor->getPatchManager().removeListener (this);

    guiState.removeListener (this);
    for (auto& tree : mappingTrees)
        tree.removeListener (this);

    for (auto& e : elements)
    {
        e->listener.attach (nullptr, {}, false);
        e->knob.removeMouseListener (this);
        e->handle.removeMouseListener (this);
        e->display.removeMouseListener (this);
    }
}

void Tvx_Macro_Panel::initialiseValueTreeListeners()
{
    guiState.addListener (this);
    setCoronas (0);

    for (int i = 0; i < numMacros; ++i)
    {
        auto* macro = dynamic_cast<varnek::MacroProcessorParameter*> (valueTreeState.getParameter ("macro" + juce::String (i + 1)));
        // A macro that is absent or of another type is passed over: its mapping tree stays invalid
        // and its listener unattached, while its knob and display remain.
        if (macro == nullptr)
            continue;

        mappingTrees[(size_t) i] = macro->getMappings();
        // Registered on the stored copy, since a listener added to a temporary tree would be lost
        // with it.
        mappingTrees[(size_t) i].addListener (this);
        // Coronas count macros from 1, because 0 means hidden: moving macro3 has i = 2 and sets 3.
        elements[(size_t) i]->listener.attach (macro, [this, i] (float) { setCoronas (i + 1); }, false);
    }
}

void Tvx_Macro_Panel::setCoronas (int value)
{
    // ValueTree reports a property only when its value differs, so repeated activity on one macro
    // sends no callback; the direct restart below covers that case.
    guiState.setProperty (coronasProperty, value, nullptr);

    // Activity that leaves the value as it was (macro 3 turned on and on) still counts:
    // the coronas hide ten seconds after the last of it.
    if (value != 0 && ! hiding)
        restartTimer();
}

void Tvx_Macro_Panel::resized()
{
    Tvx_GUI_Base::resized();
    for (int i = 0; i < numMacros; ++i)
    {
        const auto a = getElementDesignArea (i);
        // Converted again at every size, so that mouse positions in the panel can be tested
        // against it directly.
        elements[(size_t) i]->hitArea = getDesignArea (a.getX(), a.getY(), a.getWidth(), a.getHeight());
    }
}

void Tvx_Macro_Panel::mouseDown (const juce::MouseEvent& event)
{
    // Stands when the press hits no element. A press inside the second element's area sets 5 and
    // then 2.
    setCoronas (5);
    // The event may come from a child, with a position relative to that child; the hit areas are
    // in panel coordinates.
    const auto position = event.getEventRelativeTo (this).getPosition();
    for (int i = 0; i < numMacros; ++i)
        if (elements[(size_t) i]->hitArea.contains (position))
            setCoronas (i + 1);
}

void Tvx_Macro_Panel::timerCallback()
{
    // While the flag is set, neither setCoronas nor the tree callback restarts the timer, so
    // hiding does not count as new activity. It is cleared on leaving the function.
    const juce::ScopedValueSetter<bool> quiet (hiding, true);
    setCoronas (0);
}

void Tvx_Macro_Panel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (hiding)
        return;

    // Equality of ValueTrees means the same underlying node, not equal contents, so this tells the
    // GUI tree from the mapping trees. A non-zero value written by any other holder of the GUI
    // tree restarts the timer here too.
    if (tree == guiState)
    {
        if (property == coronasProperty && (int) tree.getProperty (property) != 0)
            restartTimer();
        return;
    }

    // A ValueTree listener also hears of changes in child nodes, so editing the amount of a single
    // mapping arrives here. It prolongs the display but does not choose which corona is shown.
    if (property == juce::Identifier ("amount"))
        restartTimer();
}

void Tvx_Macro_Panel::patchChanged (varnek::lyx::PatchManager&)
{
    setCoronas (5);
}

//==============================================================================
#include "Tvx_Effects_Panels.h"

// Ownership passes to the caller through the returned vector. Each panel receives gui as its
// reference component, and this function itself does not add the panels to it. The keyboard is the
// exception: it takes only the processor's keyboard state, so that state must outlive it.
std::vector<std::unique_ptr<juce::Component>> Tvx_createPlayingPanels (Tarnovex3AudioProcessor& processor,
                                                                     juce::AudioProcessorValueTreeState& state,
                                                                     juce::Component* gui)
{
    std::vector<std::unique_ptr<juce::Component>> panels;
    panels.push_back (std::make_unique<Tvx_Expression_Panel> (state, gui));
    panels.push_back (std::make_unique<Tvx_Delay_Panel> (state, gui));
    panels.push_back (std::make_unique<Tvx_Chorus_Panel> (state, gui));
    panels.push_back (std::make_unique<Tvx_Arp_Panel> (state, gui));
    panels.push_back (std::make_unique<Tvx_Chord_Panel> (state, gui));
    panels.push_back (std::make_unique<Tvx_Reverb_Panel> (state, gui));
    panels.push_back (std::make_unique<Tvx_Macro_Panel> (state, gui));
    panels.push_back (std::make_unique<Tvx_Performance_Panel> (state, gui));
    panels.push_back (std::make_unique<Tvx_KeyboardComponent> (processor.getKeyboardState()));
    return panels;
}
