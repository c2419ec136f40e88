/*
 * Carries a host parameter's changes to the rendering thread as a ramp. Attaching seeds target and
 * ramp from the present value before the listener is added; a later change stores a real value in
 * target and raises targetChanged, and getNextValue takes the flag and steps current towards it.
 * For a RampedParameter setSampleRate has to follow attach, which resets the ramp length.
 */
#include "ParameterMirror.h"

#include "ProcessorParameterBase.h"

namespace varnek
{
Parameter::~Parameter()
{
    if (parameter != nullptr)
        parameter->removeListener (this);
}

float Parameter::realValueOf (float normalised) const
{
    const auto& range = parameter->getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

void Parameter::notifyOwner() const
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (messageThreadCallback)
            messageThreadCallback();
    }
    else if (otherThreadCallback)
    {
        otherThreadCallback();
    }
}

void Parameter::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    // Attaching again must drop the old registration, or the earlier parameter would go on writing
    // into this mirror.
    if (parameter != nullptr)
        parameter->removeListener (this);

    parameter = tree.getParameter (id);
    lockFlags = nullptr;

    if (parameter == nullptr)
    {
        jassertfalse; // no parameter of that id
        return;
    }

    lockFlags = dynamic_cast<const ProcessorParameterBase*> (parameter);

    const float v = realValueOf (parameter->getValue());
    current = lastTarget = v;
    target.store (v);
    countdown = 0;
    targetChanged.store (true);

    const auto& range = parameter->getNormalisableRange();
    rangeStart = range.start;
    rangeEnd = range.end;
    rangeKnown.store (true);

    parameter->addListener (this);
}

void Parameter::setSampleRate (float rate)
{
    sampleRate = rate;
    rampRate = rate;
    rampLength = (int) (rate * rampTime);
}

void Parameter::jumpToTarget()
{
    const float t = target.load();
    current = lastTarget = t;
    countdown = 0;
}

float Parameter::getNextValue()
{
    // The flag is cleared before target is read, so a value stored after the read raises it again
    // and is taken by the next call.
    if (targetChanged.exchange (false))
    {
        const float a = target.load();

        if (a != lastTarget)
        {
            lastTarget = a;
            countdown = rampLength;

            // From 0 to 1 with a length of 4 the increment is 0.25: the calls return 0.25, 0.5,
            // 0.75 and 1.
            if (rampLength > 0)
                increment = (a - current) / (float) rampLength;
            else
                current = a;
        }
    }

    if (countdown <= 0)
        return lastTarget;

    --countdown;
    // The last step takes the target itself, so rounding errors in the sum do not remain.
    current = countdown == 0 ? lastTarget : current + increment;
    return current;
}

//==============================================================================
void RampedParameter::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    Parameter::attach (tree, id);

    // 0.0001 s at 48000 Hz is 4.8 samples, cut to 4.
    rampTime = 0.0001f;
    rampRate = 48000.0f;
    rampLength = 4;
}

void RampedParameter::parameterValueChanged (int, float newValue)
{
    if (parameter == nullptr || (lockFlags != nullptr && lockFlags->isLocked()))
        return;

    // An offset of 0.5 on a value of 0.75 is held at 1.
    const float x = juce::jlimit (0.0f, 1.0f, offset.load() + newValue);
    target.store (parameter->getNormalisableRange().convertFrom0to1 (x));
    targetChanged.store (true);

    notifyOwner();
}

void RampedParameter::process (float)
{
    if ((targetChanged.load() || countdown > 0) && valueCallback)
        valueCallback (getNextValue());
}
}
