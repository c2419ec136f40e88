#include "Parameters/ParameterDependencies.h"

#include "Core/ParameterNumbers.h"
#include "Parameters/Tvx_ValueTreeState.h"
#include "VK_Shared_Lib/Threads/MessageThread.h"

#include <algorithm>

namespace
{
    // Parameter-object changes handed to the message thread.
    enum ObjectChange : uint32_t
    {
        lfo1SyncDisplay = 1u << 0,
        lfo2SyncDisplay = 1u << 1,
        filterSepRange  = 1u << 2,
        auxModes        = 1u << 3
    };

    using namespace ParameterNumber;

    // The separation's range starts here for filter types below "LP 2 Pole" (whose
    // normalised type value is 0.6875) and at -24 from it on.
    float filterSepStartFor (float normalisedFilterType) noexcept
    {
        return normalisedFilterType < 0.6875f ? 0.0f : -24.0f;
    }

    bool isControllerDestination (int number) noexcept
    {
        return std::find (controllerDestinations.begin(), controllerDestinations.end(), number) != controllerDestinations.end();
    }
}

ParameterDependencies::ParameterDependencies (Tvx_ValueTreeState& params, EngineInput& engineInput)
    : parameters (params), engine (engineInput)
{
    messageThreadLink->owner = this;

    // Range and unit changes made from other threads reach the parameter objects
    // through this timer on the message thread. It is asked for here, on the thread
    // that builds the instance (a host's own thread for LV2), which may post a call:
    // the audio thread, which may not, finds it asked for already.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        timerRequested.store (true);
        messageThreadLink->startTimerHz (30);
    }
    else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        startTimerOnMessageThread();
    }
}

ParameterDependencies::~ParameterDependencies()
{
    {
        // Waits for a timer callback or posted call that is using this object.
        const juce::ScopedLock sl (messageThreadLink->lock);
        messageThreadLink->owner = nullptr;
        messageThreadLink->stopTimer();
    }

    // A timer callback already under way on the message thread may still be
    // entering the link: the link goes last, on that thread.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr && ! juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync ([link = std::move (messageThreadLink)] {});
}

void ParameterDependencies::callOnMessageThread (std::function<void (ParameterDependencies&)> call)
{
    juce::MessageManager::callAsync ([link = messageThreadLink, call = std::move (call)]
    {
        const juce::ScopedLock sl (link->lock);
        if (link->owner != nullptr)
            call (*link->owner);
    });
}

void ParameterDependencies::queueEngineValue (int row, int number)
{
    if (row < 0)
        return;
    if (auto* p = parameters.getTarnovexParameter (number))
        engine.parameterRestated (row, number, p->getEngineValue());
}

void ParameterDependencies::apply (int number, int row, bool loading)
{
    const bool all = number < 0;
    // A thread holding the message thread (a state call from a host's worker) acts
    // for it: what it changes is in force before the call returns.
    const bool onMessageThread = varnek::actsForMessageThread();
    uint32_t objectChanges = 0;

    // LFO sync: the rate shows note values in the synced modes. The rate's engine
    // value follows its display, so it is queued after the display changed.
    if (all || number == lfo1Sync)
        objectChanges |= lfo1SyncDisplay;
    if (all || number == lfo2Sync)
        objectChanges |= lfo2SyncDisplay;

    if (all || number == filterType)
    {
        if (auto* type = parameters.getTarnovexParameter (filterType))
        {
            const float start = filterSepStartFor (type->getValue());
            pendingFilterSepStart.store (start);
            objectChanges |= filterSepRange;

            // The engine hears the separation in the new range at once.
            if (auto* sep = dynamic_cast<FloatParameter*> (parameters.getTarnovexParameter (filterSep)); sep != nullptr && row >= 0)
            {
                const float maximum = sep->getMaximum();
                const float real = sep->roundToDecimals (start + sep->getValue() * (maximum - start));
                engine.parameterRestated (row, filterSep, real);
            }
        }
    }

    if (all || number == auxModDestination || isControllerDestination (number))
        objectChanges |= auxModes;

    // Changes from other threads are handed to the message thread, where the editor
    // reads the parameter objects: the audio thread only marks them for the timer
    // (posting a call would allocate and lock), any other thread posts them at once
    // and starts the timer if no one has yet.
    const bool onAudioThread = engine.isRenderingThread();
    const bool applyNow = onMessageThread;

    if (objectChanges != 0)
    {
        if (applyNow)
            applyObjectChanges (objectChanges);
        else
        {
            pendingObjectChanges.fetch_or (objectChanges);

            if (! onAudioThread && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            {
                startTimerOnMessageThread();
                callOnMessageThread ([] (ParameterDependencies& self) { self.applyPending(); });
            }
        }

        if (applyNow || row < 0)
        {
            if ((objectChanges & lfo1SyncDisplay) != 0) queueEngineValue (row, lfo1Rate);
            if ((objectChanges & lfo2SyncDisplay) != 0) queueEngineValue (row, lfo2Rate);
        }
    }

    // Chord memory and keyboard hold exclude each other; a patch brings its own pair.
    if ((all || number == chordMemory) && ! loading)
    {
        auto* chord = parameters.getTarnovexParameter (chordMemory);
        auto* hold = parameters.getTarnovexParameter (keyboardHold);
        if (chord != nullptr && hold != nullptr && chord->getValue() > 0.5f && hold->getValue() > 0.5f)
        {
            // Through the host and the parameter tree, so that a saved state holds what
            // the keyboard plays; the listener call queues the new value.
            if (row >= 0)
                hold->setValueNotifyingHost (0.0f);
            else
                hold->setValue (0.0f);
        }
    }
}

void ParameterDependencies::startTimerOnMessageThread()
{
    // Timers may only start on the message thread: the first request from another
    // thread is handed over once; later ones find it made. Never on the audio thread.
    if (timerRequested.exchange (true))
        return;

    callOnMessageThread ([] (ParameterDependencies& self) { self.messageThreadLink->startTimerHz (30); });
}

void ParameterDependencies::MessageThreadLink::timerCallback()
{
    const juce::ScopedLock sl (lock);
    if (owner != nullptr)
        owner->applyPending();
}

void ParameterDependencies::restateInNewRange (TarnovexParameter& p)
{
    // The normalised value stays; what it means changed. The engine takes the new
    // real value at once. Hosts that keep normalised values are not told: to them a
    // change would be an edit, and one made off the message thread reaches them at
    // the next block, by then perhaps older than what they set meanwhile. Hosts that
    // keep real values (LV2) must hear the new one, or they hand the old one back
    // with a saved project; theirs read the value when they next process. The
    // parameter tree is not told either: a copy of it takes every value from the
    // parameters themselves.
    engine.parameterRestated (EngineInput::rowOfCallingThread(), p.getNumber(), p.getEngineValue());

    if (restatesReachListeners.load())
        p.sendValueChangedMessageToListeners (p.getValue());
}

void ParameterDependencies::applyPending()
{
    // Whoever takes the bits applies them: two threads here at once never apply one
    // change twice.
    const uint32_t which = pendingObjectChanges.exchange (0);
    if (which == 0)
        return;

    applyObjectChanges (which);

    const int row = EngineInput::rowOfCallingThread();
    if ((which & lfo1SyncDisplay) != 0)
        queueEngineValue (row, lfo1Rate);
    if ((which & lfo2SyncDisplay) != 0)
        queueEngineValue (row, lfo2Rate);
}

void ParameterDependencies::applyObjectChanges (uint32_t which)
{
    auto syncDisplay = [this] (int syncNumber, int rateNumber)
    {
        auto* sync = parameters.getTarnovexParameter (syncNumber);
        auto* rate = dynamic_cast<Tvx_LfoRateParameter*> (parameters.getTarnovexParameter (rateNumber));
        if (sync != nullptr && rate != nullptr)
            rate->setSyncMode ((int) (sync->getValue() * 3.0f + 0.5f) >= 2);
    };

    if ((which & lfo1SyncDisplay) != 0)
        syncDisplay (lfo1Sync, lfo1Rate);
    if ((which & lfo2SyncDisplay) != 0)
        syncDisplay (lfo2Sync, lfo2Rate);

    if ((which & filterSepRange) != 0)
        if (auto* sep = dynamic_cast<FloatParameter*> (parameters.getTarnovexParameter (filterSep)))
        {
            const float start = pendingFilterSepStart.load();
            if (sep->getMinimum() != start)
            {
                sep->setRangeStart (start);
                restateInNewRange (*sep);
            }
        }

    if ((which & auxModes) != 0)
    {
        auto* destination = parameters.getTarnovexParameter (auxModDestination);
        const int d = destination != nullptr ? destination->getEngineValue().i : 0;

        auto setMode = [this] (ModalFloatParameter* m, int mode)
        {
            if (m != nullptr && juce::jlimit (0, m->getModeCount() - 1, mode) != m->getMode())
            {
                m->setMode (mode);
                restateInNewRange (*m);
            }
        };

        for (int k : { auxModAmount, auxModEnvelope })
            setMode (dynamic_cast<ModalFloatParameter*> (parameters.getTarnovexParameter (k)), d);

        for (int dest : controllerDestinations)
        {
            auto* choice = parameters.getTarnovexParameter (dest);
            if (choice != nullptr && choice->getEngineValue().i >= 12)
                setMode (dynamic_cast<ModalFloatParameter*> (parameters.getTarnovexParameter (dest - 1)), d + 11);
        }
    }
}
