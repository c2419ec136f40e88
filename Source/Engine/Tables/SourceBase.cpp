#include "SourceBase.h"

void SourceBase::setPosition (int newPosition)
{
    position = newPosition;
    notifyListeners();
}

void SourceBase::addListener (Listener* listener)
{
    if (listener == nullptr || listeners.contains (listener))
        return;

    listeners.add (listener);
}

void SourceBase::removeListener (Listener* listener)
{
    if (! listeners.contains (listener))
        return;

    listeners.removeFirstMatchingValue (listener);
}

void SourceBase::notifyListeners()
{
    // A listener may unregister itself (or another) during the call: walk from the
    // end and re-check the bound each step, as the framework's listener lists do.
    for (int i = listeners.size(); --i >= 0;)
    {
        if (i >= listeners.size())
            continue;

        listeners.getUnchecked (i)->sourceChanged();
    }
}
