/*
 * Implements a slider that also edits and receives macro mappings, and a slider that paints its
 * value as one frame of an image strip. In the first, a press with the macro-amount modifier held
 * diverts the gesture away from the framework, and the drag then changes mapping amounts instead
 * of the value. Knobs that are given the same GUI state tree share one number in it: a gesture on
 * one knob writes the number, and each listening knob works out from it whether its corona shows.
 * The state tree and the parameter tree are held as raw pointers, so they must outlive the knob or
 * be replaced first.
 */
#include "KitSlider.h"

#include <cmath>

namespace varnek::gui
{
    Slider::Slider() : MidiMappable_GUI_Base (this)
    {
        setSliderStyle (LinearVertical);
        setTextBoxStyle (NoTextBox, true, 0, 0);
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (false);
        // The swap key is enabled here, so holding shift during a framework drag switches between
        // absolute and velocity dragging.
        setVelocityModeParameters (1.0, 0, 0.0, true, juce::ModifierKeys::shiftModifier);
        // A press leaves the value where it is, and the drag moves it relative to that point.
        setSliderSnapsToMousePosition (false);
    }

    Slider::~Slider()
    {
        stopTimer();
        // Destroying the notification reports the end of the drag to the slider, so it is done
        // while the knob is still whole. This covers a knob deleted in the middle of a macro drag.
        dragNotification.reset();
        if (macroGUIState != nullptr)
            macroGUIState->removeListener (this);
    }

    //==============================================================================
    void Slider::setValueTreeState (juce::AudioProcessorValueTreeState* state)
    {
        valueTreeState = state;
    }

    // The knob registers with this very ValueTree object, so the old one is released before the
    // pointer changes. Coronas already showing in the new state are not looked at here; the next
    // property change or setMacroAssigned call does that.
    void Slider::setMacroGUIState (juce::ValueTree* state)
    {
        if (macroGUIState != nullptr)
            macroGUIState->removeListener (this);

        macroGUIState = state;

        if (macroGUIState != nullptr)
            macroGUIState->addListener (this);
    }

    // Only the knob's own flag changes; no mapping is added to or removed from the macro
    // parameter. An index outside 0 to 3 is ignored.
    void Slider::setMacroAssigned (int index, bool assigned)
    {
        if (! juce::isPositiveAndBelow (index, numMacros))
            return;

        macroAssigned[(size_t) index] = assigned;

        // Assigned while that macro's coronas already show (a second knob taken on
        // after the first): the state does not change again, so look at it now.
        if (macroGUIState != nullptr)
            valueTreePropertyChanged (*macroGUIState, coronasProperty);
    }

    // Stores the knob's own copy of the amount and leaves the macro parameter alone. A macro drag,
    // in turn, writes to the parameter and not to this copy.
    void Slider::setMacroAmount (int index, float amount)
    {
        if (juce::isPositiveAndBelow (index, numMacros))
        {
            macroAmounts[(size_t) index] = amount;
            repaint();
        }
    }

    void Slider::setModifier (int choice, ModifierPredicate& target)
    {
        switch (choice)
        {
            case Ctrl:       target = [] (const juce::ModifierKeys& k) { return k.isCtrlDown(); }; break;
            case RightClick: target = [] (const juce::ModifierKeys& k) { return k.isRightButtonDown(); }; break;
            case Alt:        target = [] (const juce::ModifierKeys& k) { return k.isAltDown(); }; break;
            default:         break;
        }
    }

    bool Slider::isSteppedModifierDown (const juce::ModifierKeys& keys) const
    {
        return steppedValuesEnabled && steppedModifier (keys);
    }

    bool Slider::anyMacroAssigned() const
    {
        for (auto a : macroAssigned)
            if (a)
                return true;
        return false;
    }

    // Returns -1 for an unknown identifier, which findMacro turns into null, so itemDropped needs
    // just one check.
    int Slider::macroIndexFor (const juce::String& macroId) const
    {
        for (int i = 0; i < numMacros; ++i)
            if (macroIds[(size_t) i] == macroId)
                return i;
        return -1;
    }

    varnek::MacroProcessorParameter* Slider::findMacro (int index) const
    {
        if (valueTreeState == nullptr || ! juce::isPositiveAndBelow (index, numMacros))
            return nullptr;

        // The cast also gives null when the tree has no such parameter or holds one of another
        // type, so callers must test the result.
        return dynamic_cast<varnek::MacroProcessorParameter*> (valueTreeState->getParameter (macroIds[(size_t) index]));
    }

    // Listeners run before setProperty returns, this knob's own valueTreePropertyChanged among
    // them. Writing the number already stored notifies nobody, and the null undo manager keeps the
    // change out of the undo history.
    void Slider::setCoronas (int value)
    {
        if (macroGUIState != nullptr)
            macroGUIState->setProperty (coronasProperty, value, nullptr);
    }

    // Turns a mouse position into a proportion whose differences drive the macro amounts. In a
    // vertical slider 100 pixels high, y = 25 gives 0.75. In a rotary one with a sensitivity of
    // 250, moving 50 pixels up from the press gives 0.2. Other styles return the last proportion,
    // so their difference is zero. The lower bound of 1 prevents a division by zero.
    double Slider::dragProportion (juce::Point<float> position) const
    {
        const auto style = getSliderStyle();
        if (style == LinearVertical)
            return 1.0 - (double) position.y / juce::jmax (1, getHeight());

        if (style == RotaryVerticalDrag)
            return (double) (dragStartPosition.y - position.y) / juce::jmax (1, getMouseDragSensitivity());

        return lastDragProportion;
    }

    //==============================================================================
    void Slider::mouseDown (const juce::MouseEvent& e)
    {
        const auto keys = juce::ModifierKeys::getCurrentModifiersRealtime();

        // A knob with macros switched off may still carry a mapping a patch left; it
        // must behave as a plain slider all the same.
        if (acceptsMacros && macroAmountModifier (keys) && anyMacroAssigned())
        {
            // Holding this object marks the macro drag for mouseDrag, mouseUp and isInMacroDrag,
            // and tells the slider's listeners that a drag has begun. The early return means that
            // sliderMouseDown is not sent for such a press.
            dragNotification = std::make_unique<juce::Slider::ScopedDragNotification> (*this);
            // The start position must be set before dragProportion is called, because the rotary
            // style measures from it and so begins at 0.
            dragStartPosition = lastDragPosition = e.position;
            lastDragProportion = dragProportion (e.position);
            return;
        }

        juce::Slider::mouseDown (e);
        listeners.call ([this] (Listener& l) { l.sliderMouseDown (this); });
    }

    void Slider::mouseDrag (const juce::MouseEvent& e)
    {
        // A macro-amount drag is decided at the mouse-down and lasts until the
        // mouse-up: the framework drag has no state to continue from.
        if (dragNotification != nullptr)
        {
            // The shared state holds one number, so with several macros assigned the highest is
            // the one left in it: macros at index 0 and 2 write 1, then 3.
            for (int i = 0; i < numMacros; ++i)
                if (macroAssigned[(size_t) i])
                    setCoronas (i + 1);

            const auto style = getSliderStyle();
            if (style == LinearVertical || style == RotaryVerticalDrag)
            {
                const double proportion = dragProportion (e.position);
                // Amounts move by the change since the last event, so each macro keeps its own
                // offset. In a vertical slider 100 pixels high, going from y = 80 to y = 60 adds
                // 0.2 to every assigned macro that is found.
                const auto delta = (float) (proportion - lastDragProportion);
                lastDragProportion = proportion;

                for (int i = 0; i < numMacros; ++i)
                    if (macroAssigned[(size_t) i])
                        if (auto* macro = findMacro (i))
                            macro->setMappingAmount (getName(), macro->getMappingAmount (getName()) + delta);
            }

            lastDragPosition = e.position;
            repaint();
            return;
        }

        if (isEnabled())
            juce::Slider::mouseDrag (e);
    }

    void Slider::mouseUp (const juce::MouseEvent& e)
    {
        if (dragNotification != nullptr)
        {
            // The framework never saw the matching press, so its mouseUp is skipped; releasing the
            // notification reports the end of the drag.
            dragNotification.reset();
            return;
        }

        juce::Slider::mouseUp (e);
    }

    // With the macro modifier held, this takes the knob off its assigned macros. Otherwise the
    // framework's own double-click handling runs.
    void Slider::mouseDoubleClick (const juce::MouseEvent& e)
    {
        if (acceptsMacros && macroAmountModifier (juce::ModifierKeys::getCurrentModifiersRealtime()))
        {
            for (int i = 0; i < numMacros; ++i)
                if (macroAssigned[(size_t) i])
                    removeMacroMapping (i);
            return;
        }

        if (isEnabled())
            juce::Slider::mouseDoubleClick (e);
    }

    void Slider::removeMacroMapping (int index)
    {
        auto* macro = findMacro (index);
        if (macro == nullptr)
            return;

        // Called through the base class, getValue gives the normalised 0 to 1 value that
        // setValueNotifyingHost expects.
        macro->setValueNotifyingHost (static_cast<juce::AudioProcessorParameter*> (macro)->getValue());
        macro->setMappingAmount (getName(), 0.0f);
        macro->removeMapping (getName());
        macroAssigned[(size_t) index] = false;
        repaint();
    }

    void Slider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        // Listeners hear of the wheel even when the knob is disabled and its value stays put.
        listeners.call ([this] (Listener& l) { l.sliderWheelMoved (this); });

        if (isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled()))
            juce::Slider::mouseWheelMove (e, wheel);
        else
            juce::Component::mouseWheelMove (e, wheel);
    }

    void Slider::modifierKeysChanged (const juce::ModifierKeys& keys)
    {
        const bool over = isMouseOver (false);

        if (over && anyMacroAssigned())
        {
            for (int i = 0; i < numMacros; ++i)
                if (macroAssigned[(size_t) i])
                {
                    setCoronas (i + 1);
                    break;
                }
        }
        else if (over && ! macroAmountModifier (keys))
        {
            setCoronas (0);
        }
    }

    // Rounding goes towards the lower number below zero too: 3.7 becomes 3 and -0.3 becomes -1.
    double Slider::snapValue (double attemptedValue, DragMode)
    {
        // Whole numbers, rounded down, and only while the modifier is held.
        if (isSteppedModifierDown (juce::ModifierKeys::getCurrentModifiersRealtime()))
            return std::floor (attemptedValue);
        return attemptedValue;
    }

    //==============================================================================
    void Slider::itemDragEnter (const SourceDetails& details)
    {
        if (! acceptsMacros)
            return;

        // The drag description carries the macro identifier, so "macro3" gives index 2 and writes
        // 3. An unknown description leaves the shared number alone.
        const int index = macroIndexFor (details.description.toString());
        if (index >= 0)
            setCoronas (index + 1);

        isDropHighlighted = true;
        repaint();
    }

    void Slider::itemDragExit (const SourceDetails&)
    {
        if (! acceptsMacros)
            return;

        isDropHighlighted = false;
        repaint();
    }

    void Slider::itemDropped (const SourceDetails& details)
    {
        if (! acceptsMacros)
            return;

        const int index = macroIndexFor (details.description.toString());
        auto* macro = findMacro (index);
        if (macro == nullptr)
            return;

        isDropHighlighted = true;
        blinkCount = 0;
        startTimer (100);

        if (! macroAssigned[(size_t) index])
        {
            // Other macros are removed before the new one is added, so a drop leaves the knob on a
            // single macro. The flag is set before the listeners are called, so they already see
            // the new assignment. Dropping a macro that is already assigned just blinks.
            for (int i = 0; i < numMacros; ++i)
                if (macroAssigned[(size_t) i])
                    removeMacroMapping (i);

            macro->addMapping (getName());
            macroAssigned[(size_t) index] = true;
            listeners.call ([this] (Listener& l) { l.sliderMacroDropped (this); });
        }

        if (! coronaVisible)
        {
            coronaVisible = true;
            repaint();
        }
    }

    // Blinks the drop highlight every 100 ms. It starts lit with the count at 0; five ticks toggle
    // it, ending unlit at count 5, and the sixth stops the timer. Pressing the knob ends the
    // blinking early.
    void Slider::timerCallback()
    {
        if (blinkCount > 4 || isMouseButtonDown())
        {
            stopTimer();
            blinkCount = 0;
            isDropHighlighted = false;
        }
        else
        {
            ++blinkCount;
            isDropHighlighted = ! isDropHighlighted;
        }

        repaint();
    }

    void Slider::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (property != coronasProperty)
            return;

        // A missing property reads as 0 and hides the corona. Values 1 to 4 show it if that macro
        // is assigned here, 5 shows it regardless of assignment, and other values leave it as it
        // was.
        const int v = (int) tree[property];
        bool visible = coronaVisible;
        if (v == 0)
            visible = false;
        else if (v >= 1 && v <= numMacros)
            visible = macroAssigned[(size_t) (v - 1)];
        else if (v == 5)
            visible = true;

        if (visible != coronaVisible)
        {
            coronaVisible = visible;
            repaint();
        }
    }

    //==============================================================================
    FilmStripImage::FilmStripImage (juce::Image stripImage, int count)
        : MidiMappable_GUI_Base (this),
          strip (std::move (stripImage)),
          frameCount (juce::jmax (1, count))
    {
        setTextBoxStyle (NoTextBox, true, 0, 0);
        setSliderStyle (RotaryVerticalDrag);
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (false);
        // Integer division drops any remainder: a strip 1000 rows high with 128 frames gives 7
        // rows per frame and leaves the last 104 unused. The count is at least 1, so it cannot
        // divide by zero.
        frameHeight = strip.getHeight() / frameCount;
        frameWidth = strip.getWidth();
    }

    FilmStripImage::~FilmStripImage()
    {
        strip = {};
    }

    int FilmStripImage::getFrameIndex() const
    {
        // valueToProportionOfLength is not const in the framework, though it changes nothing.
        auto& self = const_cast<FilmStripImage&> (*this);
        const double proportion = juce::jlimit (0.0, 1.0, self.valueToProportionOfLength (getValue()));
        // Scaling by the count less one keeps the index within the strip: with 11 frames, a
        // proportion of 0.26 gives 2.6, so frame 3, and 1.0 gives frame 10.
        return juce::roundToInt ((frameCount - 1) * proportion);
    }

    juce::Rectangle<float> FilmStripImage::getLearnLabelArea (float& fontHeight) const
    {
        const auto w = (float) getWidth(), h = (float) getHeight();

        switch (getSliderStyle())
        {
            case LinearVertical:
                // The font height follows the width, as the label sits in a band across the
                // middle: at a height of 200 it covers y = 80 to 120.
                fontHeight = 0.9f * w;
                return { 0.0f, 0.4f * h, w, 0.2f * h };

            case LinearHorizontal:
            {
                const auto area = getLocalBounds().reduced (juce::roundToInt (0.2f * w), juce::roundToInt (0.2f * h)).toFloat();
                fontHeight = 0.8f * area.getHeight();
                return area;
            }

            case RotaryVerticalDrag:
            {
                // The inset comes from the width on all four sides: a 50 x 50 knob leaves a 30 x
                // 30 area and a font height of 24.
                const auto area = getLocalBounds().toFloat().reduced (0.2f * w);
                fontHeight = 0.8f * area.getHeight();
                return area;
            }

            default:
                fontHeight = 0.0f;
                return {};
        }
    }

    void FilmStripImage::paint (juce::Graphics& g)
    {
        // An invalid image, or one with fewer rows than frames, draws no frame, though the learn
        // label can still appear.
        if (strip.isValid() && frameHeight > 0)
        {
            const int frame = getFrameIndex();
            g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, frameWidth, frameHeight);
        }

        if (isLearning())
        {
            float fontHeight = 0.0f;
            const auto area = getLearnLabelArea (fontHeight);
            if (! area.isEmpty())
                drawMidiMapping (g, area, fontHeight);
        }
    }

    void FilmStripImage::mouseDoubleClick (const juce::MouseEvent& e)
    {
        // While learning, a double-click clears the MIDI mapping and leaves the value alone, even
        // if the slider is disabled.
        if (isLearning())
            clearMidiMapping();
        else if (isEnabled())
            juce::Slider::mouseDoubleClick (e);
    }
}
