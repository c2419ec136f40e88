/*
 * Shows a stepped parameter as one frame of a vertical image strip, or as drawn text without a
 * strip, and changes it by click or popup menu. Whether the menu holds items decides the mouse
 * handling: with items a click steps on and wraps round, or opens the menu; without them the two
 * halves step up and down and stop at the ends. The destination displays add percentages to the
 * menu texts, kept current by one listener per destination, and point a linked knob at the chosen
 * destination's amount.
 */
#include "Tvx_Display.h"

#include "../Tvx_GUI_Base.h"
#include "../Tvx_Knob.h"

#include "VK_Shared_Lib/CPT/DataArchive.h"
#include "VK_Shared_Lib/GUI/ParameterAttachments.h"

#include <cmath>

Tvx_Display::Tvx_Display (juce::Image stripImage, juce::String parameterId, juce::AudioProcessorValueTreeState& state)
    : MidiMappable_GUI_Base (this), valueTreeState (&state), undoManager (state.undoManager),
      parameter (Tvx_findParameter (state, parameterId)), strip (std::move (stripImage))
{
    // A click on a display is a step, never the start of a drag.
    dragToChange = false;

    if (parameter != nullptr)
    {
        // With the tree's undo manager every click or menu choice is written as its own
        // gesture and undo step; without one it would join the edit made before it.
        attachment = std::make_unique<varnek::gui::SliderAttachment> (parameter, *this, undoManager);
        range = parameter->getNormalisableRange();
    }
    else
    {
        // An unknown id still leaves a usable range, so the divisions and clamps below hold, while
        // the disabled display ignores clicks.
        range = { 0.0f, 1.0f, 1.0f };
        setEnabled (false);
    }

    // Both ends count: a range of 0 to 7 gives 8 positions. The minimum of 1 keeps the division
    // for frameHeight from dividing by zero.
    numPositions = juce::jmax (1, (int) (range.end - range.start + 1.0f));
    frameWidth = strip.getWidth();
    frameHeight = strip.getHeight() / numPositions;

    // A change from outside, such as automation, has to move the tick in the menu as well as the
    // picture.
    if (parameter != nullptr)
        parameterListener.attach (parameter, [this] (float) { initialiseMenu(); repaint(); }, true);

    setName (parameterId);
}

// A display without a parameter: no attachment sets the slider's range, so it is set here by hand,
// 0 to 3 for 4 positions. With the menu left empty, clicks take the half-click path.
Tvx_Display::Tvx_Display (juce::Image stripImage, int positions)
    : MidiMappable_GUI_Base (this), strip (std::move (stripImage))
{
    dragToChange = false;
    numPositions = juce::jmax (1, positions);
    range = { 0.0f, (float) (numPositions - 1), 1.0f };
    setRange (0.0, (double) (numPositions - 1), 1.0);
    setValue (0.0, juce::dontSendNotification);
    frameWidth = strip.getWidth();
    frameHeight = strip.getHeight() / numPositions;
}

Tvx_Display::~Tvx_Display()
{
    // The callback captures this and uses the menu, so it is detached before any member goes.
    parameterListener.attach (nullptr, {}, false);
    attachment.reset();
}

// Separators and headers cannot be chosen, so a menu of only those counts as empty.
bool Tvx_Display::hasMenuItems() const
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator && ! it.getItem().isSectionHeader)
            return true;
    return false;
}

void Tvx_Display::initialiseMenu()
{
    menu.clear();
    if (parameter == nullptr)
        return;

    // getValue is normalised to 0..1, so it is converted back to the parameter's own range before
    // it is compared with the item values.
    const int current = (int) range.convertFrom0to1 (parameter->getValue());
    const auto texts = parameter->getAllValueStrings();
    for (int i = 0; i < texts.size(); ++i)
    {
        // The item id is the value plus one, because a popup menu returns 0 when it is dismissed:
        // value 2 gets id 3, and menuItemChosen turns 3 back into 2. This needs a range that
        // starts at 0 or above.
        const int value = i + (int) range.start;
        menu.addItem (value + 1, texts[i], true, current == value);
    }
}

void Tvx_Display::resized()
{
    // The corner that opens the menu is 20 x 20 at the top right, or less on a smaller display.
    const int side = juce::jmin (getWidth(), 20);
    hotArea = { getWidth() - side, 0, side, juce::jmin (getHeight(), 20) };
}

void Tvx_Display::menuItemChosen (int result)
{
    // The menu was dismissed, so the value stays as it is.
    if (result == 0)
        return;

    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    setValue ((double) (result - 1), juce::sendNotificationAsync);
    repaint();
}

void Tvx_Display::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    if (hasMenuItems())
    {
        if (hotArea.contains (e.getPosition()) || e.mods.isRightButtonDown())
        {
            // The callback may run after the display is deleted; the SafePointer is null by then
            // and the answer is dropped.
            juce::Component::SafePointer<Tvx_Display> safe (this);
            showPopup ([safe] (int result)
            {
                if (safe != nullptr)
                    safe->menuItemChosen (result);
            });
            return;
        }

        // Past the maximum the step wraps: in a range of 0 to 3, 3 gives 4 and so goes back to 0.
        double next = (double) (int) (getValue() + 1.0);
        if (next > getMaximum())
            next = getMinimum();
        setValue (next, juce::sendNotificationAsync);
        repaint();
        return;
    }

    // No value texts: half-clicks step, the lower half up and the upper half down.
    isClicked = true;
    // y grows downwards, so a larger y is the lower half. The step itself waits for mouseUp.
    pressedLowerHalf = e.position.y > (float) getHeight() * 0.5f;
}

void Tvx_Display::mouseUp (const juce::MouseEvent&)
{
    // Without isClicked a release would also step after a press that mouseDown had ignored.
    if (hasMenuItems() || ! isClicked)
        return;

    isClicked = false;
    const double next = getValue() + (pressedLowerHalf ? 1.0 : -1.0);
    // Here the step stops at the ends and does not wrap.
    setValue (juce::jlimit (getMinimum(), getMaximum(), next), juce::sendNotificationAsync);
    repaint();
}

int Tvx_Display::getFrameIndex() const
{
    // The frame counts from the range's start: in a range of 1 to 4, value 3 is frame 2. The
    // clamps keep the source rectangle in paint within the strip.
    const float value = juce::jlimit (range.start, range.end, (float) getValue());
    return juce::jlimit (0, numPositions - 1, (int) std::round (value - range.start));
}

juce::String Tvx_Display::valueText() const
{
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

void Tvx_Display::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    if (strip.isValid() && frameHeight > 0)
    {
        g.drawImage (strip, 0, 0, w, h, 0, frameHeight * getFrameIndex(), frameWidth, frameHeight);
    }
    else
    {
        cachedImage = juce::Image (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics ig (cachedImage);
            const float fw = (float) w, fh = (float) h;
            ig.setColour (juce::Colour (boxColour));
            ig.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);

            ig.setColour (juce::Colour (textColour));
            const juce::PathStrokeType stroke (0.03f * fh);
            // The arrows match the half-clicks: the upper one, which steps down, is missing at the
            // minimum, and the lower one at the maximum.
            if ((int) getValue() != (int) getMinimum())
            {
                juce::Path up;
                up.startNewSubPath (0.8f * fw, 0.2f * fh);
                up.lineTo (0.85f * fw, 0.1f * fh);
                up.lineTo (0.9f * fw, 0.2f * fh);
                ig.strokePath (up, stroke);
            }
            if ((int) getValue() != (int) getMaximum())
            {
                juce::Path down;
                down.startNewSubPath (0.8f * fw, 0.8f * fh);
                down.lineTo (0.85f * fw, 0.9f * fh);
                down.lineTo (0.9f * fw, 0.8f * fh);
                ig.strokePath (down, stroke);
            }

            text = valueText();
            ig.setFont (font.withHeight (fh * 0.5f * textScale));
            ig.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 3);
        }
        g.drawImageAt (cachedImage, 0, 0);
    }

    if (isLearning())
    {
        const int i = juce::roundToInt ((float) w * 0.1f);
        const juce::Rectangle<float> area ((float) i, (float) i, (float) juce::jmax (0, w - 2 * i),
                                           (float) juce::jmax (0, h - 2 * i));
        drawMidiMapping (g, area, 0.8f * area.getHeight());
    }
}

//==============================================================================
void Tvx_Mod_Dest_Display::ModAmountListener::parameterValueChanged (int, float normalised)
{
    // A change to a locked parameter is ignored, so the amount keeps its last value.
    if (varnek::gui::isLockedParameter (getParameter()))
        return;

    // JUCE may call this on the audio thread, so the menu is not touched here. The amount is
    // stored before the update is triggered, so the callback given to follow reads the new one.
    amount.store (percentOf (normalised));
    triggerUpdate (*this);
}

void Tvx_Mod_Dest_Display::ModAmountListener::follow (juce::RangedAudioParameter* p, std::function<void()> onChange)
{
    attach (p, [onChange = std::move (onChange)] (float) { onChange(); }, false);
    // Takes the present value at once, so getAmount is right before the first change arrives. With
    // a null parameter the amount stays as it was.
    if (p != nullptr)
        amount.store (percentOf (p->getValue()));
}

Tvx_Mod_Dest_Display::Tvx_Mod_Dest_Display (juce::Image stripImage, juce::String parameterId,
                                            juce::AudioProcessorValueTreeState& state, juce::StringArray amountParameterIds)
    : Tvx_Display (std::move (stripImage), std::move (parameterId), state), amountIds (std::move (amountParameterIds))
{
    if (parameter != nullptr)
        destinationNames = parameter->getAllValueStrings();

    // Built in full before any of them can call back.
    amounts.assign ((size_t) numPositions, 0);
    for (int i = 0; i < numPositions; ++i)
        amountListeners.push_back (std::make_unique<ModAmountListener>());

    for (int i = 0; i < numPositions; ++i)
    {
        auto& listener = *amountListeners[(size_t) i];
        // i is captured by value, because the callback outlives the loop.
        listener.follow (Tvx_findParameter (state, amountIds[i]), [this, i]
        {
            amounts[(size_t) i] = amountListeners[(size_t) i]->getAmount();
            initialiseMenu();
        });
        amounts[(size_t) i] = listener.getAmount();
    }

    // The base constructor ran before destinationNames and amounts were filled, so the menu is
    // built again with them.
    initialiseMenu();
}

Tvx_Mod_Dest_Display::~Tvx_Mod_Dest_Display()
{
    // These callbacks use amounts and destinationNames, which are destroyed before the base
    // destructor runs, so parameterListener is detached here too and not left to the base.
    destinationListener.attach (nullptr, {}, false);
    parameterListener.attach (nullptr, {}, false);
    for (auto& listener : amountListeners)
        listener->attach (nullptr, {}, false);
}

juce::StringArray Tvx_Mod_Dest_Display::amountIdsFor (const juce::String& prefix)
{
    // The position in this list is the destination's index: for "ModWheel" destination 1 gives
    // "ModWheelFilterFreqAmount". Reordering the suffixes would tie destinations to the wrong
    // amounts.
    juce::StringArray ids;
    for (const char* suffix : { "DriveAmount", "FilterFreqAmount", "FilterSepAmount", "FilterQAmount",
                                "Osc1TablePosAmount", "Osc2TablePosAmount", "LFO1TablePosAmount", "LFO2TablePosAmount",
                                "LFO1Rate", "LFO2Rate", "PitchAmount", "FilterAmount", "AuxAmount" })
        ids.add (prefix + suffix);
    return ids;
}

juce::String Tvx_Mod_Dest_Display::getAmountParameterId (int destination) const
{
    return juce::isPositiveAndBelow (destination, amountIds.size()) ? amountIds[destination] : juce::String();
}

int Tvx_Mod_Dest_Display::getAmount (int destination) const
{
    return juce::isPositiveAndBelow (destination, (int) amounts.size()) ? amounts[(size_t) destination] : 0;
}

juce::String Tvx_Mod_Dest_Display::itemText (int index) const
{
    const int amount = getAmount (index);
    // An amount of 0 shows the bare name, and 35 adds " (35%)".
    return amount == 0 ? destinationNames[index] : destinationNames[index] + " (" + juce::String (amount) + "%)";
}

void Tvx_Mod_Dest_Display::initialiseMenu()
{
    menu.clear();
    if (parameter == nullptr)
        return;

    const int current = (int) range.convertFrom0to1 (parameter->getValue());
    for (int i = 0; i < destinationNames.size(); ++i)
    {
        const int value = i + (int) range.start;
        menu.addItem (value + 1, itemText (i), true, current == value);
    }
}

void Tvx_Mod_Dest_Display::setAmountKnob (Tvx_Knob* knob)
{
    // Set before attaching, since the callback uses amountKnob. A null knob detaches the listener.
    amountKnob = knob;
    destinationListener.attach (knob != nullptr ? parameter : nullptr,
                                [this] (float destination) { pointAmountKnob (destination); }, true);
}

void Tvx_Mod_Dest_Display::pointAmountKnob (float destinationValue)
{
    // Converting a NaN or an infinity to int is undefined, so such values are turned away first.
    if (! std::isfinite (destinationValue))
        return;

    // Truncated as the engine reads the destination.
    const auto id = getAmountParameterId ((int) destinationValue);
    // A destination outside the list gives an empty id, and the knob then keeps the parameter it
    // had.
    if (amountKnob != nullptr && id.isNotEmpty())
        amountKnob->setParameter (id);
}

//==============================================================================
juce::Image Tvx_GUI_Helpers::displayStrip (const juce::String& name)
{
    return DataArchive::getShared().getImage ("3D/displays/tarnovex3_display_" + name + ".png");
}

Tvx_GUI_Helpers::Mod_Wheel_Destination::Mod_Wheel_Destination (juce::AudioProcessorValueTreeState& state)
    : Tvx_Mod_Dest_Display (displayStrip ("modwheel_dest"), "ModWheelDest", state, amountIdsFor ("ModWheel"))
{
}

Tvx_GUI_Helpers::Aftertouch_Destination_Display::Aftertouch_Destination_Display (juce::AudioProcessorValueTreeState& state)
    : Tvx_Mod_Dest_Display (displayStrip ("at_dest"), "AftertouchDest", state, amountIdsFor ("Aftertouch"))
{
}

Tvx_GUI_Helpers::Expression_Dest_Display::Expression_Dest_Display (juce::AudioProcessorValueTreeState& state)
    : Tvx_Mod_Dest_Display (displayStrip ("expression_dest"), "ExpressionDest", state, amountIdsFor ("Expression"))
{
}

namespace
{
    juce::StringArray velocityAmountIds()
    {
        auto ids = Tvx_Mod_Dest_Display::amountIdsFor ("Velocity");
        // Added at the end, so the thirteen common ids keep indices 0 to 12 and these take 13 to
        // 16.
        ids.addArray (juce::StringArray { "KbdVelToAttack", "KbdVelToRelease", "KbdVelToDrive", "KbdVelToFilter" });
        return ids;
    }
}

Tvx_GUI_Helpers::Velocity_Dest_Display::Velocity_Dest_Display (juce::AudioProcessorValueTreeState& state)
    : Tvx_Mod_Dest_Display (displayStrip ("velocity_dest"), "VelocityDest", state, velocityAmountIds())
{
    // The bases built the menu without the legacy header.
    initialiseMenu();
}

void Tvx_GUI_Helpers::Velocity_Dest_Display::initialiseMenu()
{
    menu.clear();
    if (parameter == nullptr)
        return;

    const int current = (int) range.convertFrom0to1 (parameter->getValue());
    for (int i = 0; i < destinationNames.size(); ++i)
    {
        if (i == firstLegacyDestination)
        {
            bool lastIsSeparator = false;
            // The iterator only goes forward, so the loop runs to the end to learn what the last
            // entry is. This avoids two separators in a row.
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                lastIsSeparator = it.getItem().isSeparator;
            if (menu.getNumItems() > 0 && ! lastIsSeparator)
                menu.addSeparator();
            menu.addSectionHeader (legacyHeader);
        }

        // The separator and header do not shift the ids, which still come from i.
        const int value = i + (int) range.start;
        menu.addItem (value + 1, itemText (i), true, current == value);
    }
}

//==============================================================================
void Tvx_GUI_Helpers::Tvx_Macro_Display::setStrip (juce::Image newStrip, int frames)
{
    strip = std::move (newStrip);
    frameWidth = (float) strip.getWidth();
    // Kept as a float so that uneven strips do not drift: 110 pixels in 4 frames is 27.5 each, and
    // paint starts frame 3 at 82, where a height cut to 27 would give 81. Zero frames give height
    // 0, and paint then draws nothing.
    frameHeight = frames > 0 ? (float) strip.getHeight() / (float) frames : 0.0f;
    repaint();
}

int Tvx_GUI_Helpers::Tvx_Macro_Display::getFrameIndex() const
{
    // More targets than the strip has frames for show its last frame, not nothing.
    const int frames = frameHeight > 0.0f ? (int) ((float) strip.getHeight() / frameHeight + 0.5f) : 1;
    // With 4 frames, value 6 shows frame 3.
    return juce::jlimit (0, juce::jmax (0, frames - 1), (int) getValue());
}

void Tvx_GUI_Helpers::Tvx_Macro_Display::paint (juce::Graphics& g)
{
    if (! strip.isValid() || frameHeight <= 0.0f)
        return;

    const int sourceY = (int) ((float) getFrameIndex() * frameHeight);
    g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, sourceY, (int) frameWidth, (int) frameHeight);
}
