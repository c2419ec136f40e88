/*
 * Converts a parameter's normalised change notices to real values and delivers them through a
 * callback. A notice passes the lock check, is stored in an atomic and then reaches triggerUpdate,
 * which picks direct or scheduled delivery by the calling thread. The callback reads the atomic
 * when it runs, not when the change happened.
 */
#include "AsyncAudioParameterListener.h"

#include "ProcessorParameterBase.h"

#include <cmath>

namespace varnek
{
AsyncAudioParameterListener::~AsyncAudioParameterListener()
{
    // Unregistering comes before the cancel: a notice arriving after it could schedule a new
    // update for an object being destroyed.
    if (parameter != nullptr)
        parameter->removeListener (this);

    cancelPendingUpdate();
}

void AsyncAudioParameterListener::attach (juce::RangedAudioParameter* parameterToFollow,
                                          std::function<void (float)> newCallback, bool callNow)
{
    if (parameter != nullptr)
        parameter->removeListener (this);

    parameter = parameterToFollow;
    // Null when the parameter has no ProcessorParameterBase part; parameterValueChanged then skips
    // the lock check.
    flags = dynamic_cast<const ProcessorParameterBase*> (parameter);

    if (parameter != nullptr)
    {
        parameter->addListener (this);
        integerStep = parameter->getNormalisableRange().interval == 1.0f;
        storeValue (parameter->getValue());
    }

    callback = std::move (newCallback);

    if (callNow && callback)
        callback (value.load());
}

void AsyncAudioParameterListener::storeValue (float normalised)
{
    if (parameter == nullptr)
        return;

    float real = parameter->getNormalisableRange().convertFrom0to1 (normalised);

    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (integerStep)
        real = real > 0.0f ? std::floor (real + 0.5f) : std::ceil (real - 0.5f);

    value.store (real);
}

void AsyncAudioParameterListener::parameterValueChanged (int, float newValue)
{
    // A locked parameter keeps its value, so its displays must keep theirs too.
    if (flags != nullptr && flags->isLocked())
        return;

    storeValue (newValue);
    triggerUpdate (*this);
}

void AsyncAudioParameterListener::handleAsyncUpdate()
{
    if (callback)
        callback (value.load());
}

void AsyncAudioParameterListener::triggerUpdate (juce::AsyncUpdater& updater)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Drops an update already scheduled from another thread, since the direct call delivers
        // the latest stored value.
        updater.cancelPendingUpdate();
        updater.handleAsyncUpdate();
    }
    else
    {
        updater.triggerAsyncUpdate();
    }
}
}
