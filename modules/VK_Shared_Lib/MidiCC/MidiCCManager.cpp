/*
 * Keeps a tree of controller mappings and turns it into a lookup table for the audio thread. Edits
 * to the tree, undone and redone ones included, return through the listener callbacks, which
 * rebuild and publish the table that handleControllerMessage reads. In learn mode the flow
 * reverses: processMidiBuffer queues controller numbers, timerCallback takes them out, and
 * assignController writes them into the tree. Values for non-parameter targets go through a second
 * ring, filled by postCall and emptied by runQueuedCalls. Each ring relies on one writing and one
 * reading thread.
 */
#include "VK_Shared_Lib/MidiCC/MidiCCManager.h"

#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include <algorithm>

namespace varnek
{
    namespace
    {
        const juce::Identifier& midiCCType = IDs::MIDICC;
        const juce::Identifier& mappingType = IDs::MAPPING;
        const juce::Identifier& learnProperty = IDs::learn;
        const juce::Identifier& paramProperty = IDs::param;
        const juce::Identifier& idProperty = IDs::id;
        const juce::Identifier& ccProperty = IDs::cc;
        const juce::Identifier& modWheelSensitivityProperty = IDs::modWheelSensitivity;

        constexpr int drainIntervalMs = 10;

        // The stored 0..3 choice; -1 (no change) for anything that is not a whole number.
        int sensitivitySetting (const juce::var& value)
        {
            if (value.isInt() || value.isInt64())
                return (int) value;

            // A double counts only when it is whole: 2.0 gives 2, 2.5 gives -1.
            if (value.isDouble())
                return (double) value == (double) (int) (double) value ? (int) (double) value : -1;

            // Digits only, so " 2 " gives 2 while "-1" and "2.0" give -1. A whole number above 3
            // passes here, and sensitivityForSetting then keeps the current value.
            const auto text = value.toString().trim();
            return value.isString() && text.isNotEmpty() && text.containsOnly ("0123456789") ? text.getIntValue() : -1;
        }
    }

    MidiCCManager::MidiCCManager (juce::AudioProcessorValueTreeState& parametersToUse,
                                  const juce::String& dataFilePath,
                                  const juce::String& defaultParameterId)
        : parameters (parametersToUse),
          undoManager (parametersToUse.undoManager)
    {
        // Loading and clearing "learn" come before addListener, so a map stored with "learn" on
        // cannot start the learn timer.
        loadFromFile (dataFilePath, defaultParameterId);
        midiCCTree.setProperty (learnProperty, false, nullptr);

        // A stored sensitivity is the user's choice; it holds from the start.
        if (midiCCTree.hasProperty (modWheelSensitivityProperty))
            modWheelSensitivity = sensitivityForSetting (sensitivitySetting (midiCCTree[modWheelSensitivityProperty]), modWheelSensitivity.load());

        // The listener is not attached yet, so the loaded map needs this explicit call to reach
        // the audio thread. Mappings to non-parameter targets stay unbound until
        // setNonParameterTarget publishes again.
        publishSnapshot();
        midiCCTree.addListener (this);
    }

    MidiCCManager::~MidiCCManager()
    {
        // The listener goes first, so no late tree change can publish another table during
        // teardown.
        midiCCTree.removeListener (this);
        callDrainTimer.stopTimer();
        stopTimer();

        // Nothing renders any more: every table can go.
        const juce::ScopedLock sl (publishLock);
        // The published pointer owns its table but is raw, so it is deleted by hand; the retired
        // ones are freed by their unique_ptrs.
        delete published.exchange (nullptr);
        retired.clear();
    }

    void MidiCCManager::loadFromFile (const juce::String& dataFilePath, const juce::String& defaultParameterId)
    {
        // Only an absolute path names a file; anything else is treated as no file.
        const bool named = dataFilePath.isNotEmpty() && juce::File::isAbsolutePath (dataFilePath);
        const juce::File file = named ? juce::File (dataFilePath) : juce::File();

        if (! named || ! file.existsAsFile())
        {
            resetLearnState (defaultParameterId);
            return;
        }

        const auto stored = loadGzippedValueTree (file);
        if (! stored.isValid())
            return; // unreadable: no mappings, and no learn target until one is picked

        const auto map = stored.getChildWithName (midiCCType);
        // The copy has no parent, so the map stands apart from the rest of the stored tree. Its
        // own "param" is kept and defaultParameterId is not used.
        if (map.isValid())
            midiCCTree = map.createCopy();
        else
            resetLearnState (defaultParameterId);
    }

    //==============================================================================
    void MidiCCManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
    {
        // The listener also hears changes in the MAPPING children, so this comparison separates
        // the map's own properties from theirs.
        if (tree == midiCCTree)
        {
            if (property == learnProperty)
            {
                if ((bool) tree[learnProperty])
                    startLearning();
                else
                    stopLearning();
            }
            else if (property == modWheelSensitivityProperty)
            {
                // The current value is the fallback: 1 sets 0.25, while 7 or a removed property
                // leaves the sensitivity as it was.
                modWheelSensitivity = sensitivityForSetting (sensitivitySetting (tree[modWheelSensitivityProperty]), modWheelSensitivity.load());
            }

            return;
        }

        // These are the only child properties the table is built from.
        if (property == idProperty || property == ccProperty)
            publishSnapshot();
    }

    void MidiCCManager::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)              { publishSnapshot(); }
    void MidiCCManager::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)       { publishSnapshot(); }
    // Child order matters because targets sharing a controller are served in that order.
    void MidiCCManager::valueTreeChildOrderChanged (juce::ValueTree&, int, int)               { publishSnapshot(); }
    void MidiCCManager::valueTreeRedirected (juce::ValueTree&)                                { publishSnapshot(); }

    //==============================================================================
    void MidiCCManager::startLearning()
    {
        // Starting again while learning would throw away controllers that are still queued.
        if (learning.load())
            return;

        // Leftovers are cleared before the flag goes up, because the audio thread may start
        // queueing as soon as it reads true.
        discardQueuedControllers();
        queuedSinceLearnStart = 0;
        learnStartSeconds = juce::Time::getMillisecondCounterHiRes() * 0.001;
        learning = true;
        startTimer (1);
    }

    void MidiCCManager::stopLearning()
    {
        // The flag drops before the ring is emptied, so later blocks add nothing. What a block
        // already under way still queues is discarded by the next startLearning.
        learning = false;
        stopTimer();
        discardQueuedControllers();
        queuedSinceLearnStart = 0;
    }

    void MidiCCManager::discardQueuedControllers() noexcept
    {
        // Only the read position moves, which belongs to this side of the ring; a full reset would
        // also write the audio thread's position.
        learnFifo.finishedRead (learnFifo.getNumReady());
        lastDroppedController = -1;
    }

    void MidiCCManager::timerCallback()
    {
        // This counts arrivals since learning began and is not lowered by draining, so it only
        // skips the ticks before the first controller.
        if (queuedSinceLearnStart.load() == 0)
            return;

        // Controllers are assigned in the order they arrived, so the last one moved
        // is the one left assigned.
        for (;;)
        {
            int controller = -1;
            {
                // The inner braces end the read before assignController runs. Its listeners may
                // stop learning and empty the same ring, and a read still open would then move the
                // position once more.
                const auto scope = learnFifo.read (1);
                if (scope.blockSize1 > 0)
                    controller = learnQueue[(size_t) scope.startIndex1];
            }

            if (controller < 0)
                break;

            // Each controller gets its own undo step: with 7 then 74 queued, the mapping ends on
            // 74 and one undo returns it to 7.
            assignController (controller);

            if (! learning.load())
                return; // an assignment's listener ended learning
        }

        // Read and cleared in one step, so a number the audio thread stores meanwhile is not wiped
        // unseen.
        const int dropped = lastDroppedController.exchange (-1);
        if (dropped >= 0)
            assignController (dropped);
    }

    void MidiCCManager::setCollectorRate (double sampleRate) noexcept
    {
        // Zero, negative and NaN rates fail this test and leave the previous rate in place.
        if (sampleRate > 0.0)
            collectorRate = sampleRate;
    }

    //==============================================================================
    void MidiCCManager::processMidiBuffer (const juce::MidiBuffer& midi) noexcept
    {
        if (! learning.load())
            return;

        for (const auto metadata : midi)
        {
            // The length test must come first, since data[1] is read below. The mask removes the
            // channel: 0xB3 becomes 0xB0.
            if (metadata.numBytes < 2 || (metadata.data[0] & 0xF0) != 0xB0)
                continue;

            const auto controller = (std::uint8_t) (metadata.data[1] & 0x7F);

            // The scope closes at the end of each pass, which hands the slot to the reader only
            // after it has been written. The ring holds 1023 numbers, one less than its size.
            const auto scope = learnFifo.write (1);
            if (scope.blockSize1 > 0)
                learnQueue[(size_t) scope.startIndex1] = controller;
            else
                lastDroppedController = controller;

            ++queuedSinceLearnStart;
        }
    }

    void MidiCCManager::handleControllerMessage (int, int controller, int value) noexcept
    {
        // The range check also protects the table lookup, which reads index controller + 1.
        if (learning.load() || ! juce::isPositiveAndBelow (controller, 128))
            return;

        value = juce::jlimit (0, 127, value);
        const float scaled = (float) value / 127.0f;

        // Announce the table before trusting it: the message thread frees a replaced
        // table only when this thread is not holding it.
        Snapshot* snapshot = nullptr;
        // If a new table is published between the load and the store, the second load differs and
        // the loop retries. Once both match, publishSnapshot is bound to see the announcement
        // before it frees anything.
        do
        {
            snapshot = published.load();
            inUse.store (snapshot);
        } while (snapshot != published.load());

        if (snapshot != nullptr)
        {
            // The array has 129 entries so that controller 127 also has an end. A controller
            // without mappings has equal start and end, and the loop does nothing.
            const auto end = snapshot->firstOfController[(size_t) controller + 1];
            for (auto i = snapshot->firstOfController[(size_t) controller]; i < end; ++i)
            {
                const auto& binding = snapshot->bindings[i];

                if (binding.kind == Kind::target)
                {
                    postCall (binding.target, scaled);
                    continue;
                }

                // The kind follows the range in force now, not the one the table was
                // built under: a parameter whose range follows a mode elsewhere (a
                // filter separation that is one-sided under serial filters) changes
                // kind without any change to the map. Reading the range is one atomic
                // load in the product's parameters, which never change a range in place.
                float normalised = scaled;
                // Two-state parameters switch between 63 and 64. For a symmetric range, 64 / 127
                // is about 0.504, which on a linear -12..12 range would give roughly 0.09, so 64
                // is set to exactly 0.5 to reach zero.
                const auto kind = kindOfRange (binding.parameter->getNormalisableRange());
                if (kind == Kind::twoState)
                    normalised = value > 63 ? 1.0f : 0.0f;
                else if (kind == Kind::symmetric && value == 64)
                    normalised = 0.5f;

                binding.parameter->setValueNotifyingHost (normalised);
            }
        }

        // Letting go frees nothing here; a replaced table waits in retired for the next
        // publishSnapshot or the destructor.
        inUse.store (nullptr);
    }

    MidiCCManager::Kind MidiCCManager::kindOfRange (const juce::NormalisableRange<float>& range) noexcept
    {
        if (range.start == 0.0f && range.end == 1.0f && range.interval == 1.0f)
            return Kind::twoState;
        // -12..12 is symmetric, -12..24 is plain.
        if (range.start + range.end == 0.0f)
            return Kind::symmetric;
        return Kind::plain;
    }

    void MidiCCManager::postCall (TargetRecord* target, float value) noexcept
    {
        const int r = callReadPosition.load (std::memory_order_acquire);
        const int w = callWritePosition.load (std::memory_order_relaxed);
        // With w = 5 and r = 2, 8189 slots are free; with w = 2 and r = 5, three are. One slot
        // always stays empty, because w == r has to mean an empty queue, so at most 8191 calls
        // wait.
        const int free = w >= r ? callQueueSize - (w - r) : r - w;

        if (free - 1 < 1)
            return; // full: the call is dropped

        // The slot is filled before the release store below, so a reader that sees the new
        // position also sees the whole call.
        callQueue[(size_t) w] = { target, value };
        callWritePosition.store ((w + 1) % callQueueSize, std::memory_order_release);
    }

    void MidiCCManager::runQueuedCalls()
    {
        // Every call waiting now runs, oldest first.
        for (;;)
        {
            const int r = callReadPosition.load (std::memory_order_relaxed);
            if (r == callWritePosition.load (std::memory_order_acquire))
                return;

            // The call is copied and its slot released before the callback runs, so a callback
            // that reaches runQueuedCalls again does not run the same call twice.
            const auto call = callQueue[(size_t) r];
            callReadPosition.store ((r + 1) % callQueueSize, std::memory_order_release);

            // A call whose target was removed after posting is dropped; one whose callback was
            // replaced runs the new callback.
            if (call.target != nullptr && call.target->callback)
                call.target->callback (call.value);
        }
    }

    //==============================================================================
    void MidiCCManager::setNonParameterTarget (const juce::String& key, std::function<void (float)> callback)
    {
        // An existing record is reused, so the raw pointers held by tables and queued calls stay
        // valid when a key is set again.
        auto& record = nonParameterTargets[key];
        if (record == nullptr)
            record = std::make_unique<TargetRecord>();

        record->callback = std::move (callback);
        // The tree may already hold mappings with this key that had nothing to bind to until now.
        publishSnapshot();

        if (! callDrainTimer.isTimerRunning())
            callDrainTimer.startTimer (drainIntervalMs);
    }

    void MidiCCManager::removeNonParameterTarget (const juce::String& key)
    {
        // The record stays: a call to it may still wait in the queue.
        const auto found = nonParameterTargets.find (key);
        if (found == nonParameterTargets.end() || ! found->second->callback)
            return;

        // Cleared before publishing, because buildSnapshot leaves out records without a callback.
        found->second->callback = nullptr;
        publishSnapshot();

        const bool anyLeft = std::any_of (nonParameterTargets.begin(), nonParameterTargets.end(),
                                          [] (const auto& entry) { return (bool) entry.second->callback; });
        if (! anyLeft)
        {
            // No callback is left at this point, so this only empties the queue; old calls then
            // cannot reach a callback set later under the same key.
            runQueuedCalls();
            callDrainTimer.stopTimer();
        }
    }

    //==============================================================================
    bool MidiCCManager::readController (const juce::ValueTree& mapping, int& controller)
    {
        // Whole numbers 0..127 only, also when a hand-edited file stores them as text.
        const auto& cc = mapping[ccProperty];
        double number = -1.0;

        if (cc.isInt() || cc.isInt64() || cc.isDouble())
            number = (double) cc;
        else if (cc.isString() && cc.toString().isNotEmpty() && cc.toString().containsOnly ("0123456789"))
            number = cc.toString().getDoubleValue();

        // The negated form also rejects NaN, and the -1 default rejects a missing or unsupported
        // value. 64.0 is accepted; 64.5 and "200" are not.
        if (! (number >= 0.0 && number <= 127.0) || number != (double) (int) number)
            return false;

        controller = (int) number;
        return true;
    }

    std::unique_ptr<MidiCCManager::Snapshot> MidiCCManager::buildSnapshot() const
    {
        struct Entry { int controller; Binding binding; };
        std::vector<Entry> entries;

        for (const auto& mapping : midiCCTree)
        {
            int controller = 0;
            if (! mapping.hasType (mappingType) || ! readController (mapping, controller))
                continue;

            const auto id = mapping[idProperty].toString();
            if (id.isEmpty())
                continue;

            Binding binding;
            // A parameter takes precedence over a non-parameter target with the same id.
            if (auto* parameter = parameters.getParameter (id))
            {
                binding.parameter = parameter;
                binding.kind = Kind::parameter;
            }
            else
            {
                const auto found = nonParameterTargets.find (id);
                if (found == nonParameterTargets.end() || ! found->second->callback)
                    continue; // names nothing this instance has: moves nothing

                binding.target = found->second.get();
                binding.kind = Kind::target;
            }

            entries.push_back ({ controller, binding });
        }

        // The sort has to be stable to keep tree order among targets of one controller.
        std::stable_sort (entries.begin(), entries.end(),
                          [] (const Entry& a, const Entry& b) { return a.controller < b.controller; });

        auto snapshot = std::make_unique<Snapshot>();
        snapshot->bindings.reserve (entries.size());

        size_t next = 0;
        // Entries for controllers 7, 7 and 74 give start 0 up to index 7, 2 for 8 to 74, and 3
        // from 75 on. Controller 7 therefore spans bindings 0 and 1.
        for (int controller = 0; controller < 128; ++controller)
        {
            snapshot->firstOfController[(size_t) controller] = (std::uint32_t) next;
            while (next < entries.size() && entries[next].controller == controller)
                snapshot->bindings.push_back (entries[next++].binding);
        }
        snapshot->firstOfController[128] = (std::uint32_t) next;

        return snapshot;
    }

    void MidiCCManager::publishSnapshot()
    {
        auto fresh = buildSnapshot();

        const juce::ScopedLock sl (publishLock);
        // The swap must come before inUse is read. In the other order, the audio thread could pick
        // up the old table after the check and lose it while reading.
        if (auto* old = published.exchange (fresh.release()))
            retired.emplace_back (old);

        // Free every replaced table the audio thread is not holding.
        auto* held = inUse.load();
        retired.erase (std::remove_if (retired.begin(), retired.end(),
                                       [held] (const std::unique_ptr<Snapshot>& s) { return s.get() != held; }),
                       retired.end());
    }

    juce::StringArray MidiCCManager::getUnresolvedIds() const
    {
        juce::StringArray ids;
        for (const auto& mapping : midiCCTree)
        {
            if (! mapping.hasType (mappingType))
                continue;

            // Only the id is examined here, so a mapping with an unusable "cc" is not reported if
            // its id resolves.
            const auto id = mapping[idProperty].toString();
            const auto found = nonParameterTargets.find (id);
            const bool isTarget = found != nonParameterTargets.end() && found->second->callback;
            if (parameters.getParameter (id) == nullptr && ! isTarget)
                ids.addIfNotAlreadyThere (id);
        }
        return ids;
    }

    //==============================================================================
    void MidiCCManager::beginNewTransaction()
    {
        if (undoManager != nullptr)
            undoManager->beginNewTransaction();
    }

    juce::String MidiCCManager::getLearnTarget() const
    {
        return midiCCTree[paramProperty].toString();
    }

    juce::ValueTree MidiCCManager::findMapping (const juce::String& id) const
    {
        // Returns the first match in tree order. The result refers to the node in the map, so
        // setting a property on it edits the map.
        for (const auto& mapping : midiCCTree)
            if (mapping.hasType (mappingType) && mapping[idProperty].toString() == id)
                return mapping;

        return {};
    }

    void MidiCCManager::setMapping (const juce::String& id, int controller)
    {
        if (auto mapping = findMapping (id); mapping.isValid())
        {
            // Changing "cc" in place moves the id off its former controller and keeps its position
            // among the children.
            mapping.setProperty (ccProperty, controller, undoManager);
            return;
        }

        juce::ValueTree mapping (mappingType);
        // Filled in before it is appended, so the addition is a single undo step and the table is
        // rebuilt once, from a complete mapping.
        mapping.setProperty (idProperty, id, nullptr);
        mapping.setProperty (ccProperty, controller, nullptr);
        midiCCTree.appendChild (mapping, undoManager);
    }

    void MidiCCManager::removeMappingEntry (const juce::String& id)
    {
        if (auto mapping = findMapping (id); mapping.isValid())
            midiCCTree.removeChild (mapping, undoManager);
    }

    void MidiCCManager::assignController (int controller)
    {
        // Checked before the transaction opens, so a refused controller does not touch the undo
        // history.
        const auto id = getLearnTarget();
        if (id.isEmpty() || ! juce::isPositiveAndBelow (controller, 128))
            return; // no control picked yet: nothing to bind

        beginNewTransaction();
        setMapping (id, controller);
    }

    void MidiCCManager::removeMapping (const juce::String& id)
    {
        if (! findMapping (id).isValid())
            return;

        beginNewTransaction();
        removeMappingEntry (id);
    }

    void MidiCCManager::clearAllMappings()
    {
        beginNewTransaction();

        // Runs backwards so a removal does not shift the indices still to visit. Children of other
        // types stay.
        for (int i = midiCCTree.getNumChildren(); --i >= 0;)
            if (midiCCTree.getChild (i).hasType (mappingType))
                midiCCTree.removeChild (i, undoManager);
    }

    int MidiCCManager::getMappedController (const juce::String& id) const
    {
        const auto mapping = findMapping (id);
        int controller = -1;
        // Uses the same reading rule as the table, so a mapping whose "cc" is refused there
        // reports -1 here.
        return mapping.isValid() && readController (mapping, controller) ? controller : -1;
    }

    void MidiCCManager::resetLearnState (const juce::String& id)
    {
        // While learning, this line stops it through the listener and discards the queue before
        // "param" changes, so controllers already queued are not bound to the new id.
        midiCCTree.setProperty (learnProperty, false, nullptr);
        midiCCTree.setProperty (paramProperty, id, nullptr);
    }
}
