#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace varnek::lyx
{
    // MIDI program changes select patches: program p (0..127, any channel) loads the
    // patch assigned to slot p + 1 of "ProgChangeSlots" in the browser's properties.
    //
    // The audio thread never reads the properties tree, which the browser edits on
    // the message thread. Instead the message thread publishes one atomic flag per
    // slot (assigned or "Empty"), refreshed whenever the slots change; the audio
    // thread stores the chosen program in an atomic and triggers the update, and the
    // message thread reads that slot's path when it delivers. The last program change
    // before a delivery wins, even when its slot is empty.
    class ProgramChangeProcessor : private juce::AsyncUpdater,
                                   private juce::ValueTree::Listener
    {
    public:
        static constexpr int numSlots = 128;

        explicit ProgramChangeProcessor (std::shared_ptr<juce::ValueTree> properties);
        ~ProgramChangeProcessor() override;

        // Audio thread: reads the buffer, never changes it. With an active channel
        // (1..16) only program changes of that channel count; 0 takes every channel.
        // Returns the sample position of the first program change that asks for a
        // load (its slot is assigned), or -1. Without `postDelivery` the message
        // thread is not asked to deliver: the caller delivers itself (deliverNow), as
        // an offline render does at the change's own place.
        int processMidi (const juce::MidiBuffer& midi, int activeChannel = 0, bool postDelivery = true) noexcept;

        // Audio thread: the place, in the buffer's order, of the first program change
        // that processMidi would take as asking for a load; -1 when there is none.
        int findFirstLoadRequest (const juce::MidiBuffer& midi, int activeChannel = 0) const noexcept;

        // Any thread: true from a program change that asks for a load until the
        // message thread has delivered it (the load, if any, is then complete:
        // whatever it told the engine is queued before this turns false).
        bool isDeliveryPending() const noexcept
        {
            return delivered.load (std::memory_order_acquire) != requested.load (std::memory_order_acquire);
        }

        // Receives the chosen slot's patch path on the message thread.
        std::function<void (juce::String)> callback;

        // Message thread: re-reads the slots (the listener does this on every change).
        void refreshAssignedSlots();

        bool isSlotAssigned (int program) const noexcept;

        // Message thread: delivers a pending program change at once (tests, shutdown).
        void deliverPending()
        {
            if (isDeliveryPending())
                deliverNow();
        }

        // The message thread, or a thread that holds it: delivers the last program
        // change now, whether or not a delivery was posted for it.
        void deliverNow()
        {
            cancelPendingUpdate();
            handleAsyncUpdate();
        }

    private:
        void handleAsyncUpdate() override;
        void wakeMessageThread() noexcept;
        bool isOurProgramChange (const juce::MidiMessageMetadata& event, int activeChannel) const noexcept;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { refreshAssignedSlots(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override           { refreshAssignedSlots(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override    { refreshAssignedSlots(); }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override            { refreshAssignedSlots(); }
        void valueTreeRedirected (juce::ValueTree&) override                              { refreshAssignedSlots(); }

        std::shared_ptr<juce::ValueTree> properties;
        std::array<std::atomic<bool>, numSlots> assigned {};
        std::atomic<int> pendingProgram { -1 };

        // Program changes that asked for a load (written by the audio thread only), and
        // how many of them the message thread had seen when it last delivered.
        std::atomic<uint32_t> requested { 0 }, delivered { 0 };

        // On Linux the audio thread wakes the message thread through an event file
        // descriptor that the message loop watches: a write to it allocates nothing,
        // where posting a message grows the message queue. Elsewhere, or when it
        // cannot be had, the asynchronous update is posted.
        int wakeDescriptor = -1;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramChangeProcessor)
    };
}
