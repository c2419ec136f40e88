#include "Parameters/ParameterDependencies.h"

#include "Core/ParameterNumbers.h"
#include "Parameters/Tvx_ValueTreeState.h"
#include "VK_Shared_Lib/Threads/MessageThread.h"

#include <algorithm>
#include <array>

namespace
{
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

    // The parameters whose range or unit follows another's: the separation, the aux
    // amount and envelope, and the four controllers' amounts (each numbered just
    // before its destination). A follower's place here is its bit in the
    // notifications waiting for the message thread.
    constexpr std::array<int, 7> followers { { filterSep, auxModAmount, auxModEnvelope,
                                               controllerDestinations[0] - 1, controllerDestinations[1] - 1,
                                               controllerDestinations[2] - 1, controllerDestinations[3] - 1 } };

    uint32_t followerBit (int number) noexcept
    {
        for (size_t i = 0; i < followers.size(); ++i)
            if (followers[i] == number)
                return 1u << i;
        return 0;
    }

    bool isSyncedForm (float normalisedSync) noexcept
    {
        return (int) (normalisedSync * 3.0f + 0.5f) >= 2;
    }
}

ParameterDependencies::ParameterDependencies (Tvx_ValueTreeState& params, EngineInput& engineInput)
    : parameters (params), engine (engineInput)
{
    messageThreadLink->owner = this;

    // Both ranges the separation takes are built now, so that any thread, the audio
    // thread included, can switch between them without allocating or locking.
    if (auto* sep = dynamic_cast<FloatParameter*> (parameters.getTarnovexParameter (filterSep)))
        for (float start : { 0.0f, -24.0f })
            sep->prepareRangeStart (start);

    // Range and unit changes made on other threads are told on the message thread by
    // this timer. It is asked for here, on the thread that builds the instance (a
    // host's own thread for LV2), which may post a call: the audio thread, which may
    // not, finds it asked for already.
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
    uint32_t moved = 0; // followers whose range or unit moved

    // LFO sync: the rate shows note values in the synced modes. The rate's engine
    // value follows its form, so it is queued after the form changed.
    if (all || number == lfo1Sync)
    {
        showRateSynced (lfo1Sync, lfo1Rate);
        queueEngineValue (row, lfo1Rate);
    }
    if (all || number == lfo2Sync)
    {
        showRateSynced (lfo2Sync, lfo2Rate);
        queueEngineValue (row, lfo2Rate);
    }

    if (all || number == filterType)
    {
        auto* type = parameters.getTarnovexParameter (filterType);
        auto* sep = dynamic_cast<FloatParameter*> (parameters.getTarnovexParameter (filterSep));
        if (type != nullptr && sep != nullptr)
        {
            // The engine hears the separation in the new range at once.
            if (row >= 0)
            {
                const float start = filterSepStartFor (type->getValue());
                const float maximum = sep->getMaximum();
                const float real = sep->roundToDecimals (start + sep->getValue() * (maximum - start));
                engine.parameterRestated (row, filterSep, real);
            }

            if (moveSeparationRange())
            {
                engine.parameterRestated (EngineInput::rowOfCallingThread(), filterSep, sep->getEngineValue());
                moved |= followerBit (filterSep);
            }
        }
    }

    if (all || number == auxModDestination || isControllerDestination (number))
        moved |= selectAuxModes();

    // The editor and hosts that keep real values hear of it on the message thread, or
    // on a thread holding it (a state call from a host's worker), at once. Any other
    // thread may be the audio thread, known as such or not yet: it only marks them
    // for the timer, which neither allocates nor locks.
    if (moved != 0)
    {
        if (varnek::actsForMessageThread())
            notify (moved);
        else
            pendingNotifications.fetch_or (moved);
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
    if (owner == nullptr)
        return;

    const bool pending = owner->pendingNotifications.load() != 0;
    owner->applyPending();

    // At 30 Hz while changes come, slowing to twice a second while none do: an idle
    // instance does not keep its message thread awake.
    const int interval = pending ? fastIntervalMs : juce::jmin (idleIntervalMs, getTimerInterval() * 2);
    if (interval != getTimerInterval())
        startTimer (interval);
}

void ParameterDependencies::notify (uint32_t which)
{
    // The normalised value stays; what it means changed, and the engine has taken the
    // new real value already. Hosts that keep normalised values are not told: to them
    // a change would be an edit, and one made off the message thread reaches them at
    // the next block, by then perhaps older than what they set meanwhile. Hosts that
    // keep real values (LV2) must hear the new one, or they hand the old one back
    // with a saved project; theirs read the value when they next process. The
    // parameter tree is not told either: a copy of it takes every value from the
    // parameters themselves.
    for (size_t i = 0; i < followers.size(); ++i)
    {
        if ((which & (1u << i)) == 0)
            continue;

        if (auto* p = parameters.getTarnovexParameter (followers[i]))
        {
            p->sendChangeMessage();

            if (restatesReachListeners.load())
                p->sendValueChangedMessageToListeners (p->getValue());
        }
    }
}

void ParameterDependencies::applyPending()
{
    // Change messages post and listeners may lock: the rendering thread leaves them
    // to the timer, unless it is the message thread itself (an offline render).
    if (engine.isRenderingThread() && ! varnek::actsForMessageThread())
        return;

    // Whoever takes the bits delivers them: two threads here at once never tell one
    // change twice.
    if (const uint32_t which = pendingNotifications.exchange (0); which != 0)
        notify (which);
}

void ParameterDependencies::showRateSynced (int syncNumber, int rateNumber)
{
    auto* sync = parameters.getTarnovexParameter (syncNumber);
    auto* rate = dynamic_cast<Tvx_LfoRateParameter*> (parameters.getTarnovexParameter (rateNumber));
    if (sync == nullptr || rate == nullptr)
        return;

    // Written again while another thread moved the sync value in between (see the
    // header on two threads applying at once).
    bool synced;
    do
    {
        synced = isSyncedForm (sync->getValue());
        rate->setSyncMode (synced);
    }
    while (isSyncedForm (sync->getValue()) != synced);
}

bool ParameterDependencies::moveSeparationRange()
{
    auto* type = parameters.getTarnovexParameter (filterType);
    auto* sep = dynamic_cast<FloatParameter*> (parameters.getTarnovexParameter (filterSep));
    bool moved = false;

    for (;;)
    {
        const float start = filterSepStartFor (type->getValue());
        if (sep->getMinimum() != start)
        {
            // Both starts were prepared with this object.
            if (! sep->selectRangeStart (start))
            {
                jassertfalse;
                return moved;
            }
            moved = true;
        }

        if (filterSepStartFor (type->getValue()) == start)
            return moved;
    }
}

uint32_t ParameterDependencies::selectAuxModes()
{
    uint32_t moved = 0;

    auto select = [this, &moved] (int number, int mode)
    {
        auto* m = dynamic_cast<ModalFloatParameter*> (parameters.getTarnovexParameter (number));
        if (m == nullptr || juce::jlimit (0, m->getModeCount() - 1, mode) == m->getMode())
            return false;

        m->selectMode (mode);
        engine.parameterRestated (EngineInput::rowOfCallingThread(), number, m->getEngineValue());
        moved |= followerBit (number);
        return true;
    };

    // A pass that finds every mode as the destinations say ends it; one that had to
    // switch a mode looks again (see the header on two threads applying at once).
    for (bool switched = true; switched;)
    {
        switched = false;

        auto* destination = parameters.getTarnovexParameter (auxModDestination);
        const int d = destination != nullptr ? destination->getEngineValue().i : 0;

        for (int k : { auxModAmount, auxModEnvelope })
            switched = select (k, d) || switched;

        for (int dest : controllerDestinations)
        {
            auto* choice = parameters.getTarnovexParameter (dest);
            if (choice != nullptr && choice->getEngineValue().i >= 12)
                switched = select (dest - 1, d + 11) || switched;
        }
    }

    return moved;
}
