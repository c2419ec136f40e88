#include "Tvx_Display.h"

#include "../Tvx_GUI_Base.h"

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
        range = { 0.0f, 1.0f, 1.0f };
        setEnabled (false);
    }

    numPositions = juce::jmax (1, (int) (range.end - range.start + 1.0f));
    frameWidth = strip.getWidth();
    frameHeight = strip.getHeight() / numPositions;

    if (parameter != nullptr)
        parameterListener.attach (parameter, [this] (float) { initialiseMenu(); repaint(); }, true);

    setName (parameterId);
}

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
    parameterListener.attach (nullptr, {}, false);
    attachment.reset();
}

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

    const int current = (int) range.convertFrom0to1 (parameter->getValue());
    const auto texts = parameter->getAllValueStrings();
    for (int i = 0; i < texts.size(); ++i)
    {
        const int value = i + (int) range.start;
        menu.addItem (value + 1, texts[i], true, current == value);
    }
}

void Tvx_Display::resized()
{
    const int side = juce::jmin (getWidth(), 20);
    hotArea = { getWidth() - side, 0, side, juce::jmin (getHeight(), 20) };
}

void Tvx_Display::menuItemChosen (int result)
{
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
            juce::Component::SafePointer<Tvx_Display> safe (this);
            showPopup ([safe] (int result)
            {
                if (safe != nullptr)
                    safe->menuItemChosen (result);
            });
            return;
        }

        double next = (double) (int) (getValue() + 1.0);
        if (next > getMaximum())
            next = getMinimum();
        setValue (next, juce::sendNotificationAsync);
        repaint();
        return;
    }

    // No value texts: half-clicks step, the lower half up and the upper half down.
    isClicked = true;
    pressedLowerHalf = e.position.y > (float) getHeight() * 0.5f;
}

void Tvx_Display::mouseUp (const juce::MouseEvent&)
{
    if (hasMenuItems() || ! isClicked)
        return;

    isClicked = false;
    const double next = getValue() + (pressedLowerHalf ? 1.0 : -1.0);
    setValue (juce::jlimit (getMinimum(), getMaximum(), next), juce::sendNotificationAsync);
    repaint();
}

int Tvx_Display::getFrameIndex() const
{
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
