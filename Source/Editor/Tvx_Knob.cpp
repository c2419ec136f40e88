/*
 * Binds film-strip knobs and wheels to plugin parameters, and draws a knob's frame, macro pointer,
 * macro ring and MIDI-learn overlay. The knob's constructor and setParameter() both go through
 * bind(), which ties the name, attachment, tip registration and macro listeners to one parameter
 * id. After that, macro changes arrive through macroMappingChanged(), which stores them and
 * repaints, and the look reads them back from the knob while drawing. The component name doubles
 * as the bound id: setParameter() compares against it and the macro listeners are keyed by it, so
 * renaming a knob elsewhere would upset both.
 */
#include "Tvx_Knob.h"

#include "Tvx_GUI_Base.h"

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/Parameters/MacroProcessorParameter.h"

#include <cmath>

//==============================================================================
Tvx_SliderAttachment::Tvx_SliderAttachment (juce::RangedAudioParameter* p, juce::Slider& s, juce::UndoManager* um)
    : varnek::gui::SliderAttachment (p, s, um)
{
    // A parameter that is no change broadcaster, or a null one, fails the cast and simply gets no
    // listener; its range is then taken once, at construction.
    if (auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*> (parameter))
        broadcaster->addChangeListener (this);
}

Tvx_SliderAttachment::~Tvx_SliderAttachment()
{
    // The broadcaster keeps a plain pointer to its listener, so this must run while the parameter
    // still exists: the parameter has to outlive the attachment.
    if (auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*> (parameter))
        broadcaster->removeChangeListener (this);
}

void Tvx_SliderAttachment::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A passing attachment copies the parameter's present range, default and value
    // into the slider, and leaves again without a trace.
    varnek::gui::SliderAttachment reshape (parameter, slider, undoManager);
}

//==============================================================================
Tvx_Knob::LF::LF()
    : knobStrip (DataArchive::getShared().getImage ("3D/knobs/tarnovex3_knob_v4.png")),
      pointerStrip (DataArchive::getShared().getImage ("3D/knobs/knob_pointer.png"))
{
    // The strip is already loaded; passing it through setKnobStrip() fills in the cached frame
    // size, and with a frame height of 0 drawRotarySlider() would skip the strip.
    setKnobStrip (knobStrip);
}

void Tvx_Knob::LF::setKnobStrip (juce::Image strip)
{
    knobStrip = std::move (strip);
    frameWidth = knobStrip.getWidth();
    // Frames are stacked vertically, so with 127 of them a strip 12700 pixels high gives frames of
    // 100. The result is cached: whoever changes numFrames must set the strip again.
    frameHeight = numFrames > 0 ? knobStrip.getHeight() / numFrames : 0;
}

float Tvx_Knob::LF::getDrawnPosition (float sliderPos) const
{
    if (travelInset == 0.0f)
        return sliderPos;

    // Squeezes the travel equally at both ends: an inset of 0.1 draws position 0 at 0.1, 0.5 at
    // 0.5 and 1 at 0.9.
    return (1.0f - 2.0f * travelInset) * sliderPos + travelInset;
}

int Tvx_Knob::LF::getFrame (float sliderPos) const
{
    // The cast truncates, so the last of 127 frames appears only at full travel: 0.5 gives frame
    // 63, 0.999 gives 125 and 1.0 gives 126. The limits keep the source rectangle inside the
    // strip.
    return juce::jlimit (0, juce::jmax (0, numFrames - 1), (int) ((float) (numFrames - 1) * getDrawnPosition (sliderPos)));
}

void Tvx_Knob::LF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int, float sliderPos, float, float,
                                     juce::Slider& slider)
{
    const int frame = getFrame (sliderPos);
    const int w = slider.getWidth(), h = slider.getHeight();

    if (knobStrip.isValid() && frameHeight > 0)
        g.drawImage (knobStrip, 0, 0, w, h, 0, frame * frameHeight, frameWidth, frameHeight);

    // The overlays need a knob's macro and learn state; on another kind of slider this look draws
    // the strip alone.
    auto* knob = dynamic_cast<Tvx_Knob*> (&slider);
    if (knob == nullptr)
        return;

    bool anyAssigned = false;
    for (int i = 0; i < numMacros; ++i)
        anyAssigned = anyAssigned || knob->isMacroAssigned (i);

    // A drop highlight shows the pointer even with no macro assigned. Otherwise it takes an
    // assigned macro and a visible corona, and the pointer stays hidden while the knob's timer
    // runs.
    const bool showPointer = knob->getDropHighlighted()
                             || (anyAssigned && knob->getCoronaVisible() && ! knob->isTimerRunning());

    const int pointerHeight = numFrames > 0 ? pointerStrip.getHeight() / numFrames : 0;
    if (showPointer && pointerStrip.isValid() && pointerHeight > 0)
        g.drawImage (pointerStrip, 0, 0, w, h, 0, frame * pointerHeight, pointerStrip.getWidth(), pointerHeight);

    const float sum = knob->getMacroAmountSum();
    if (knob->getCoronaVisible() && sum != 0.0f)
        drawMacroRing (g, x, y, width, getDrawnPosition (sliderPos), sum);

    if (knob->isLearning())
    {
        // The overlay keeps a margin of a fifth of the width and leaves the bottom 33 pixels free.
        // A 100 x 133 knob gives a margin of 20, an area of 60 x 60 and a size of 48; the lower
        // limit of 0 stops a tiny knob from producing a negative area.
        const auto i = (float) w * 0.2f;
        const juce::Rectangle<float> area (i, i, juce::jmax (0.0f, (float) w - 2.0f * i),
                                           juce::jmax (0.0f, (float) h - 33.0f - 2.0f * i));
        knob->drawMidiMapping (g, area, 0.8f * area.getHeight());
    }
}

juce::Path Tvx_Knob::LF::getMacroRing (int x, int y, int width, float p, float s) const
{
    const float cx = (float) (x + width / 2), cy = (float) (y + 33);
    const float outer = cy - (float) ringInset, inner = outer - 5.0f;

    // Angles run clockwise from twelve o'clock: 0 lies at 225 degrees (lower left), 0.5 at 360
    // (the top) and 1 at 495 (lower right).
    auto angle = [] (float v) { return juce::degreesToRadians (225.0f + 270.0f * v); };
    // Only the end is clamped: from 0.9 with a sum of 0.3 the ring stops at 1.0. A negative sum
    // puts the end before the start, and the ring runs backwards.
    const float a0 = angle (p), a1 = angle (juce::jlimit (0.0f, 1.0f, p + s));

    juce::Path ring;
    ring.addCentredArc (cx, cy, outer, outer, 0.0f, a0, a1, true);
    // Steps inwards at the end angle, so that the inner arc can run back to the start and close a
    // band 5 pixels thick.
    ring.lineTo (cx + std::sin (a1) * inner, cy - std::cos (a1) * inner);
    ring.addCentredArc (cx, cy, inner, inner, 0.0f, a1, a0, false);
    ring.closeSubPath();
    return ring;
}

void Tvx_Knob::LF::drawMacroRing (juce::Graphics& g, int x, int y, int width, float p, float s) const
{
    g.setColour (juce::Colour (ringColour));
    g.fillPath (getMacroRing (x, y, width, p, s));
}

//==============================================================================
Tvx_Knob::Tvx_Knob (juce::String parameterId, juce::AudioProcessorValueTreeState& s) : state (s)
{
    component = this;
    // The callbacks must be in place before bind(), because a listener reports its present state
    // as soon as it is given a tree.
    for (int i = 0; i < numMacros; ++i)
        macroListeners[(size_t) i].callback = [this, i] (float amount, bool assigned) { macroMappingChanged (i, amount, assigned); };

    setValueTreeState (&state);
    bind (parameterId);

    // Macro amounts are edited with the right button until the editor applies the
    // user's choice.
    setMacroAmountModifier (RightClick);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setLookAndFeel (&lookAndFeel);
}

Tvx_Knob::~Tvx_Knob()
{
    // The look is a member and dies before the slider base, so the base must let go of it first;
    // the attachment likewise refers to this slider and goes while it is still whole.
    setLookAndFeel (nullptr);
    attachment.reset();
}

void Tvx_Knob::bind (const juce::String& parameterId)
{
    setName (parameterId);
    parameter = Tvx_findParameter (state, parameterId);
    tipKey = {};

    // The new binding is made before the old one goes, so the slider never stands
    // unbound; every binding records its edits in the tree's undo history, each drag
    // a step of its own.
    std::unique_ptr<Tvx_SliderAttachment> next;
    if (parameter != nullptr)
        next = std::make_unique<Tvx_SliderAttachment> (parameter, *this, state.undoManager);
    attachment = std::move (next);
    setEnabled (parameter != nullptr);

    // The tip handler files its clients by parameter: a registered knob is filed again.
    auto* tipHandler = getHandler();
    // Unregistering comes before the client's parameter changes, since the handler looks clients
    // up by it.
    if (tipHandler != nullptr)
        tipHandler->unregisterClient (*this);
    varnek::gui::TooltipClient::parameter = parameter;
    if (tipHandler != nullptr)
        tipHandler->registerClient (*this);

    // Macro ids the tree lacks, or that belong to another parameter type, are skipped. During
    // construction the virtual call reaches this class's own version, not an override.
    for (int i = 0; i < numMacros; ++i)
        if (auto* macro = dynamic_cast<varnek::MacroProcessorParameter*> (state.getParameter (macroIds[(size_t) i])))
            initialiseMacroListener (i, macro->getMappings());

    // Learn mode shows the controller of the parameter the knob moves now.
    if (midiCCManager != nullptr)
        mappedCC = midiCCManager->getMappedController (parameterId);
}

void Tvx_Knob::setParameter (juce::String parameterId)
{
    if (parameterId == getName())
        return;

    bind (parameterId);
    repaint();
}

void Tvx_Knob::setKnobImage (juce::Image strip)
{
    // Images compare by the pixel data they share, not by content, so a separately loaded copy of
    // the same picture counts as new.
    if (strip != lookAndFeel.knobStrip)
        lookAndFeel.setKnobStrip (std::move (strip));
    repaint();
}

void Tvx_Knob::initialiseMacroListener (int macroIndex, juce::ValueTree& mappingTree)
{
    if (! juce::isPositiveAndBelow (macroIndex, numMacros))
        return;

    macroTrees[(size_t) macroIndex] = &mappingTree;

    // The listener reports the present state at once, and every change after.
    auto& listener = macroListeners[(size_t) macroIndex];
    // The id goes in before the tree; otherwise the immediate report would concern the previous
    // parameter.
    listener.parameterId = getName();
    listener.setMappingTree (&mappingTree);
}

void Tvx_Knob::macroMappingChanged (int macroIndex, float amount, bool assigned)
{
    if (! juce::isPositiveAndBelow (macroIndex, numMacros))
        return;

    setMacroAssigned (macroIndex, assigned);
    setMacroAmount (macroIndex, amount);
    repaint();
}

float Tvx_Knob::getMacroAmountSum() const
{
    float sum = 0.0f;
    // Amounts are signed and may cancel: 0.5 and -0.5 sum to 0, which draws no ring although the
    // pointer can still show.
    for (int i = 0; i < numMacros; ++i)
        sum += getMacroAmount (i);
    return sum;
}

juce::Point<int> Tvx_Knob::getTipPosition()
{
    return { getWidth() / 2 + 40, getHeight() / 2 + 40 };
}

juce::String Tvx_Knob::getTipText()
{
    if (parameter == nullptr)
        return {};

    // The length passed to getText() is only a request to the parameter, so the text is cut again.
    // The unit follows the cut and is never shortened.
    return parameter->getText (parameter->getValue(), maxTipTextLength).substring (0, maxTipTextLength) + " "
           + parameter->getLabel();
}

void Tvx_Knob::setValueFromText (const juce::String& number)
{
    if (parameter == nullptr)
        return;

    // One edit as the host sees it: a gesture around the new value.
    const float v = juce::jlimit (0.0f, 1.0f, parameter->getValueForText (number));
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (v);
    parameter->endChangeGesture();
}

void Tvx_Knob::setValueFromTipText (const juce::String& typed)
{
    if (const auto number = varnek::gui::TooltipHandler::readTypedValue (typed, getTextUnit()))
        setValueFromText (*number);
}

//==============================================================================
Tvx_Detune_Knob::Tvx_Detune_Knob (juce::String parameterId, juce::AudioProcessorValueTreeState& s)
    : Tvx_Knob (std::move (parameterId), s)
{
    steppedValuesEnabled = true;
    setSteppedModifier (Ctrl);
}

double Tvx_Detune_Knob::snapValue (double attemptedValue, DragMode)
{
    // Rounds towards minus infinity, also below zero: 250 becomes 200 and -150 becomes -200. The
    // keys are read in real time, so pressing or releasing the modifier takes effect during a
    // drag.
    if (isSteppedModifierDown (juce::ModifierKeys::getCurrentModifiersRealtime()))
        return std::floor (attemptedValue / 100.0) * 100.0;
    return attemptedValue;
}

//==============================================================================
Tvx_GUI_Helpers::Tvx_Slider::Tvx_Slider (juce::AudioProcessorValueTreeState& state, juce::String parameterId,
                                         juce::Image stripImage)
    : varnek::gui::FilmStripImage (std::move (stripImage), 127)
{
    setName (parameterId);
    if (auto* parameter = Tvx_findParameter (state, parameterId))
        attachment = std::make_unique<Tvx_SliderAttachment> (parameter, *this, state.undoManager);
    else
        setEnabled (false);
}

Tvx_GUI_Helpers::Tvx_Slider::~Tvx_Slider()
{
    // Lets go of the slider while this object is still complete.
    attachment.reset();
}

void Tvx_GUI_Helpers::Pitch_Bend_Slider::mouseUp (const juce::MouseEvent& e)
{
    // The value returns to 0 before the base class handles the release; listeners are told
    // asynchronously, not from within this call.
    setValue (0.0, juce::sendNotificationAsync);
    Tvx_Slider::mouseUp (e);
}
