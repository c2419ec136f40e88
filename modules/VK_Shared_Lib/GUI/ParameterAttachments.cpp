/*
 * Keeps a slider or a toggle button in step with a host parameter in both directions. Parameter
 * changes enter through the framework attachment and setValue, which raises ignoreCallbacks while
 * it moves the control. User changes enter through the listener callbacks and leave through the
 * attachment as host gestures. The lock is tested only on the incoming path, and
 * updateFromParameter goes round that test.
 */
#include "ParameterAttachments.h"

#include "VK_Shared_Lib/Parameters/ProcessorParameterBase.h"

namespace varnek::gui
{
    bool isLockedParameter (const juce::RangedAudioParameter* parameter)
    {
        // A null pointer or a parameter of another class fails the cast and counts as unlocked.
        const auto* base = dynamic_cast<const varnek::ProcessorParameterBase*> (parameter);
        return base != nullptr && base->isLocked();
    }

    // A double range that converts exactly as the parameter's float range does, for
    // whatever start and end the slider asks with.
    juce::NormalisableRange<double> makeSliderRange (const juce::RangedAudioParameter& parameter)
    {
        // The lambdas below hold this copy, so the finished range does not depend on the
        // parameter's lifetime, and any custom conversion functions come along with it.
        const auto source = parameter.getNormalisableRange();

        auto withEnds = [source] (double start, double end)
        {
            auto r = source;
            r.start = (float) start;
            r.end = (float) end;
            return r;
        };

        juce::NormalisableRange<double> range (
            (double) source.start, (double) source.end,
            [withEnds] (double start, double end, double proportion)
            { return (double) withEnds (start, end).convertFrom0to1 ((float) proportion); },
            [withEnds] (double start, double end, double value)
            { return (double) withEnds (start, end).convertTo0to1 ((float) value); },
            [withEnds] (double start, double end, double value)
            { return (double) withEnds (start, end).snapToLegalValue ((float) value); });

        // The conversions above do not read these fields; the slider does, for instance to work
        // out its decimal places from the interval.
        range.interval = (double) source.interval;
        range.skew = (double) source.skew;
        range.symmetricSkew = source.symmetricSkew;
        return range;
    }

    //==============================================================================
    SliderAttachment::SliderAttachment (juce::RangedAudioParameter* p, juce::Slider& s, juce::UndoManager* um)
        : slider (s),
          attachment (*p, [this] (float v) { setValue (v); }, um),
          parameter (p),
          undoManager (um)
    {
        // The order matters: the range comes before the value, which would otherwise be limited to
        // the old range, and the listener comes last, so that setting up writes nothing to the
        // parameter. The first value is shown even when the parameter is locked.
        slider.setName (parameter->paramID);
        slider.setNormalisableRange (makeSliderRange (*parameter));
        slider.setDoubleClickReturnValue (true, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                          juce::ModifierKeys::noModifiers);
        slider.setValue ((double) parameter->convertFrom0to1 (parameter->getValue()), juce::dontSendNotification);
        slider.addListener (this);
    }

    SliderAttachment::~SliderAttachment()
    {
        // However deep the drags are nested, the host saw one begin, so a single end closes it.
        slider.removeListener (this);

        // Destroyed in the middle of a drag: the host must not be left in a gesture.
        if (dragDepth > 0)
            attachment.endGesture();
    }

    void SliderAttachment::setValue (float newRealValue)
    {
        if (isParameterLocked())
            return;

        // The setter restores the flag when the scope ends, so later user changes get through
        // again.
        const juce::ScopedValueSetter<bool> svs (ignoreCallbacks, true);
        slider.setValue ((double) newRealValue, juce::dontSendNotification);
    }

    bool SliderAttachment::isParameterLocked() const
    {
        return isLockedParameter (parameter);
    }

    void SliderAttachment::updateFromParameter()
    {
        const auto& range = parameter->getNormalisableRange();
        const float normalised = juce::jlimit (0.0f, 1.0f, parameter->getValue());
        const float real = range.snapToLegalValue (range.convertFrom0to1 (normalised));
        // The notification arrives after this returns, so sliderValueChanged treats it like a
        // user's change.
        slider.setValue ((double) real, juce::sendNotificationAsync);
    }

    void SliderAttachment::sliderValueChanged (juce::Slider*)
    {
        if (ignoreCallbacks)
            return;

        const auto value = (float) slider.getValue();
        // Inside a drag the gesture is already open, and a complete one would nest a second begin
        // and end in it.
        if (isDragging)
            attachment.setValueAsPartOfGesture (value);
        else
            attachment.setValueAsCompleteGesture (value);
    }

    // The framework nests drag notifications (a double-click reset opens one inside
    // the press that caused it); the host sees only the outermost as its gesture.
    void SliderAttachment::sliderDragStarted (juce::Slider*)
    {
        if (dragDepth++ == 0)
        {
            attachment.beginGesture();
            isDragging = true;
        }
    }

    void SliderAttachment::sliderDragEnded (juce::Slider*)
    {
        // For a nested drag the depth runs 0, 1, 2, 1, 0 and only the last step ends the gesture.
        // The first test ignores an end without a start, which would make the depth negative.
        if (dragDepth > 0 && --dragDepth == 0)
        {
            attachment.endGesture();
            isDragging = false;
        }
    }

    //==============================================================================
    ButtonAttachment::ButtonAttachment (juce::RangedAudioParameter* p, juce::Button& b, juce::UndoManager* um)
        : button (b),
          attachment (*p, [this] (float v) { setValue (v); }, um),
          parameter (p),
          undoManager (um)
    {
        button.setName (parameter->paramID);
        // Set before the listener is added, so the initial state is not written back.
        button.setToggleState (parameter->getValue() >= 0.5f, juce::dontSendNotification);
        button.addListener (this);
    }

    ButtonAttachment::~ButtonAttachment()
    {
        button.removeListener (this);
    }

    void ButtonAttachment::setValue (float newRealValue)
    {
        if (isParameterLocked())
            return;

        const juce::ScopedValueSetter<bool> svs (ignoreCallbacks, true);
        // This compares the real value, the constructor the normalised one; they agree for a range
        // of 0 to 1, which the 1 and 0 written by buttonClicked also expect.
        button.setToggleState (newRealValue >= 0.5f, juce::dontSendNotification);
    }

    bool ButtonAttachment::isParameterLocked() const
    {
        return isLockedParameter (parameter);
    }

    void ButtonAttachment::updateFromParameter()
    {
        // A changed state runs buttonClicked before this returns; an unchanged one calls nobody.
        button.setToggleState (parameter->getValue() >= 0.5f, juce::sendNotificationSync);
    }

    void ButtonAttachment::buttonClicked (juce::Button*)
    {
        if (ignoreCallbacks)
            return;

        attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
    }
}
