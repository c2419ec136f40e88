#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace varnek
{
    // Binds MIDI continuous controllers to parameters by learning.
    //
    // The map is the value tree "MIDICC": properties "learn" (bool, learn mode on),
    // "param" (the identifier a learnt controller is assigned to) and the optional
    // "modWheelSensitivity" (0..3), and one "MAPPING" {"id", "cc"} child per target.
    // The GUI observes and edits that tree; the owner stores it in the user data file.
    //
    // Threads. Everything that reads or changes the tree runs on the message thread.
    // The audio thread never sees the tree: on every change of the map the message
    // thread builds an immutable table of (controller, target) pairs with each target
    // already resolved, and publishes it through one atomic pointer. The audio thread
    // maps controllers from the table it finds there, holding it by a hazard pointer
    // so a replaced table is freed only once the audio thread has let go of it. The
    // audio thread never allocates, never locks beyond what setting a parameter takes
    // inside the framework, and never writes to a stream. How a value maps (two-state,
    // symmetric about zero, plain) is read from the parameter's range at each message,
    // so a range that follows a mode set elsewhere takes effect at once; a parameter's
    // getNormalisableRange must be safe to read there (the product's parameters swap
    // whole immutable ranges through one atomic pointer).
    //
    // Learning. While "learn" is true a 1 ms timer runs; the audio thread queues the
    // number of every controller message it sees into a fixed ring, and each tick
    // assigns the queued controllers in order to "param", so the last one moved wins.
    class MidiCCManager : public juce::Timer,
                          public juce::ValueTree::Listener
    {
    public:
        static constexpr int callQueueSize = 8192;
        static constexpr int learnQueueSize = 1024;

        // Reads the "MIDICC" child of the compressed tree stored at dataFilePath (an
        // absolute path). A missing file, an empty path or a folder starts empty with
        // "param" = defaultParameterId; so does a readable file without a "MIDICC" child.
        // A file that cannot be read starts empty, with no "param" until a control is
        // picked. "learn" always starts false.
        MidiCCManager (juce::AudioProcessorValueTreeState& parameters,
                       const juce::String& dataFilePath,
                       const juce::String& defaultParameterId);
        ~MidiCCManager() override;

        //==============================================================================
        // Message thread
        void timerCallback() override;

        // Binds the controller to the identifier in "param", in one undo transaction.
        virtual void assignController (int controller);

        //==============================================================================
        // Audio thread

        // While learning, queues the controller number of every controller message
        // (status 0xB0..0xBF, any channel) for learning. The buffer is not changed.
        virtual void processMidiBuffer (const juce::MidiBuffer& midi) noexcept;

        // Applies a controller value (0..127) to every target mapped to that
        // controller, in the order the mappings were made. The channel is not used.
        // Does nothing while learning, so a controller being learnt moves nothing.
        // Must be called from one thread at a time (the audio thread).
        virtual void handleControllerMessage (int channel, int controller, int value) noexcept;

        //==============================================================================
        // Message thread

        // Removes the mapping of the id, in its own undo transaction (no change when
        // there is none).
        virtual void removeMapping (const juce::String& id);

        // Removes every mapping, in one undo transaction ("Clear MIDI CC Mappings").
        virtual void clearAllMappings();

        // The controller mapped to the id, or -1.
        virtual int getMappedController (const juce::String& id) const;

        // "learn" = false and "param" = id, neither recorded for undo.
        virtual void resetLearnState (const juce::String& id);

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
        void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
        void valueTreeRedirected (juce::ValueTree& tree) override;

        juce::ValueTree& getMidiCCTree() noexcept { return midiCCTree; }
        const juce::ValueTree& getMidiCCTree() const noexcept { return midiCCTree; }

        // Any thread.
        bool isLearning() const noexcept { return learning.load(); }
        float getModWheelSensitivity() const noexcept { return modWheelSensitivity.load(); }

        // The processor's prepareToPlay hands over the host rate (taken through single
        // precision). Learning takes the controllers in arrival order and does not need
        // it for timing; it is kept for owners that ask.
        void setCollectorRate (double sampleRate) noexcept;
        double getCollectorRate() const noexcept { return collectorRate.load(); }

        //==============================================================================
        // Targets that are not parameters, by key: a "MAPPING" whose "id" is the key
        // drives the callback, which receives value / 127 on the message thread.
        // Setting a key again replaces its callback; removing it leaves its mappings
        // in the tree, unresolved.
        void setNonParameterTarget (const juce::String& key, std::function<void (float)> callback);
        void removeNonParameterTarget (const juce::String& key);

        // Runs every call the audio thread has posted to non-parameter targets, oldest
        // first. A timer drains the queue while any such target exists.
        void runQueuedCalls();

        // Ids of mappings that name neither a parameter nor a target, so move nothing.
        juce::StringArray getUnresolvedIds() const;

        static constexpr float sensitivityForSetting (int setting, float current) noexcept
        {
            return setting == 0 ? 0.1f : setting == 1 ? 0.25f : setting == 2 ? 1.0f : setting == 3 ? 0.0f : current;
        }

    protected:
        // Opens a new undo transaction when there is an undo manager.
        void beginNewTransaction();

        // The identifier in "param" (empty when none is chosen).
        juce::String getLearnTarget() const;

        // Sets "cc" of the id's mapping, or appends a new "MAPPING"; recorded for undo
        // in the current transaction.
        void setMapping (const juce::String& id, int controller);

        // Removes the id's mapping, recorded for undo in the current transaction.
        void removeMappingEntry (const juce::String& id);

        juce::ValueTree findMapping (const juce::String& id) const;

        juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    private:
        struct TargetRecord
        {
            std::function<void (float)> callback;
        };

        // How a controller value becomes a normalised value. A binding records only
        // whether it drives a parameter or a target; a parameter's kind is read from
        // its range at each controller message, since ranges may follow modes.
        enum class Kind : std::uint8_t { parameter, plain, twoState, symmetric, target };

        struct Binding
        {
            juce::RangedAudioParameter* parameter = nullptr;
            TargetRecord* target = nullptr;
            Kind kind = Kind::parameter;
        };

        // Bindings grouped by controller, each group in the order of creation.
        struct Snapshot
        {
            std::vector<Binding> bindings;
            std::array<std::uint32_t, 129> firstOfController {};
        };

        struct PostedCall
        {
            TargetRecord* target = nullptr;
            float value = 0.0f;
        };

        struct CallDrainTimer : juce::Timer
        {
            explicit CallDrainTimer (MidiCCManager& m) : owner (m) {}
            void timerCallback() override { owner.runQueuedCalls(); }
            MidiCCManager& owner;
        };

        void loadFromFile (const juce::String& dataFilePath, const juce::String& defaultParameterId);
        void startLearning();
        void stopLearning();
        void discardQueuedControllers() noexcept;
        void publishSnapshot();
        std::unique_ptr<Snapshot> buildSnapshot() const;
        void postCall (TargetRecord* target, float value) noexcept;
        static Kind kindOfRange (const juce::NormalisableRange<float>& range) noexcept;
        static bool readController (const juce::ValueTree& mapping, int& controller);

        juce::ValueTree midiCCTree { "MIDICC" };
        std::atomic<bool> learning { false };

        // Controller numbers queued by the audio thread while learning (one writer,
        // one reader). When the ring is full the newest number is still kept aside,
        // so the controller moved last is assigned last.
        juce::AbstractFifo learnFifo { learnQueueSize };
        std::array<std::uint8_t, (size_t) learnQueueSize> learnQueue {};
        std::atomic<int> lastDroppedController { -1 };

        std::atomic<double> collectorRate { 48000.0 };
        double learnStartSeconds = 0.0;
        std::atomic<int> queuedSinceLearnStart { 0 };

        juce::AudioProcessorValueTreeState& parameters;
        juce::UndoManager* undoManager = nullptr;
        std::atomic<float> modWheelSensitivity { 1.0f };

        std::map<juce::String, std::unique_ptr<TargetRecord>> nonParameterTargets;

        std::array<PostedCall, (size_t) callQueueSize> callQueue {};
        std::atomic<int> callReadPosition { 0 }, callWritePosition { 0 };
        CallDrainTimer callDrainTimer { *this };

        // The table the audio thread maps from, the one it is reading (hazard
        // pointer), and the replaced tables waiting until it lets go of them.
        std::atomic<Snapshot*> published { nullptr };
        std::atomic<Snapshot*> inUse { nullptr };
        std::vector<std::unique_ptr<Snapshot>> retired;
        juce::CriticalSection publishLock;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiCCManager)
    };
}
