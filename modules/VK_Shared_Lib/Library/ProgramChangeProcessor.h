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
        void processMidi (const juce::MidiBuffer& midi, int activeChannel = 0) noexcept;

        // Receives the chosen slot's patch path on the message thread.
        std::function<void (juce::String)> callback;

        // Message thread: re-reads the slots (the listener does this on every change).
        void refreshAssignedSlots();

        bool isSlotAssigned (int program) const noexcept;

        // Message thread: delivers a pending program change at once (tests, shutdown).
        void deliverPending() { handleUpdateNowIfNeeded(); }

    private:
        void handleAsyncUpdate() override;

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { refreshAssignedSlots(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override           { refreshAssignedSlots(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override    { refreshAssignedSlots(); }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override            { refreshAssignedSlots(); }
        void valueTreeRedirected (juce::ValueTree&) override                              { refreshAssignedSlots(); }

        std::shared_ptr<juce::ValueTree> properties;
        std::array<std::atomic<bool>, numSlots> assigned {};
        std::atomic<int> pendingProgram { -1 };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramChangeProcessor)
    };
}
