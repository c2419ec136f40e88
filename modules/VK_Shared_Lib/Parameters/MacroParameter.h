#pragma once

#include "ParameterMirror.h"

#include <array>
#include <atomic>
#include <mutex>

namespace varnek
{
class MacroManager;
class MacroProcessorParameter;

// The engine side of one macro. It mirrors the host-side macro parameter and
// follows its mapping tree; for a macro value m each target gets the offset
// m x amount.
//
// The mapping tree is edited on one thread (the message thread, or the host's
// thread while state is restored) while macro moves may come from any thread, the
// audio thread included. So the mirror never reads the tree when it applies
// offsets: each edit resolves the targets into a plain snapshot, written into a
// slot no reader holds and published with one atomic store. Readers pin the slot
// they read, so a snapshot is never rewritten under them; nothing on the reading
// side allocates or locks. The editing thread waits for the readers of the old
// snapshot to finish (one fan-out at most) before it returns the targets that
// left the mapping to offset 0.
class MacroParameter : public RampedQueueableParameter,
                       private juce::ValueTree::Listener
{
public:
    // Mappings beyond this many per macro are ignored by the engine side.
    static constexpr int maxMappings = 256;

    // One resolved mapping: what the offset is written to, the product's parameter
    // number (-1 when the target has none) and the amount, limited to -1..1.
    struct Target
    {
        void* object = nullptr;
        int number = -1;
        float amount = 0.0f;
    };

    // The numbers of the targets a macro drives, in mapping order. A plain value:
    // returning it copies no heap memory.
    struct TargetList
    {
        std::array<int, maxMappings> numbers;
        int size = 0;

        const int* begin() const noexcept { return numbers.data(); }
        const int* end() const noexcept { return numbers.data() + size; }
        bool isEmpty() const noexcept { return size == 0; }
    };

    MacroParameter (juce::AudioProcessorValueTreeState& tree, MacroManager& macroManager);
    ~MacroParameter() override;

    // Mirrors the host-side macro `id` and takes its mappings.
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& id) override;
    void process (float unused) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    // Writes every target's offset for the last macro value seen.
    virtual void recomputeMappings();

    // Publishes the targets of a mapping tree and tells the owner (on the calling
    // thread's notifier) that the macro must be re-sent. Editing thread only.
    virtual void setMappings (const juce::ValueTree& mappingTree);

    // Sets the offset of the target named `id` at once. Editing thread only.
    virtual void applyToTarget (const juce::String& id, float targetOffset);

    // The fan-out: for the macro value m, recomputes the offsets when m differs
    // from the last value or the mappings changed since, and returns the targets'
    // numbers. Safe on any thread; neither allocates nor locks.
    TargetList getMappedValues (float macroValue) noexcept;

    // The newest macro value (real units), readable on any thread.
    float getMacroValue() const noexcept { return target.load(); }
    float getLastMappedValue() const noexcept { return macroValue.load(); }
    juce::AudioProcessorValueTreeState* getParameterTree() const noexcept { return parameterTree; }

protected:
    // Finds what the mapping `id` moves. Runs on the editing thread. The base looks
    // for mirrors registered in the macro manager.
    virtual bool resolveTarget (const juce::String& id, Target& resolved) const;

    // Writes one offset. Runs on whichever thread moves the macro.
    virtual void applyOffset (const Target& resolved, float targetOffset) noexcept;

    // Takes a new value that arrived off the message thread (a host's automation or
    // the audio thread). The base ramps to it at once, step by step.
    virtual void takeValueOffMessageThread();

    MacroManager* macroManager = nullptr;
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;
    std::atomic<float> macroValue { 0.0f };
    std::atomic<bool> mappingsChanged { false };

private:
    struct Snapshot
    {
        int size = 0;
        std::array<Target, maxMappings> targets;
    };

    static constexpr int numSlots = 3;

    int pinFront() const noexcept;
    void unpin (int slot) const noexcept;
    void applyAll (const Snapshot& snapshot, float m) noexcept;
    void publish (const juce::ValueTree& mappingTree);
    void notifyOwnerOfEdit();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    std::array<Snapshot, numSlots> slots;
    std::atomic<int> front { 0 };
    mutable std::array<std::atomic<int>, numSlots> readers {};
    std::mutex editLock; // taken only by editing threads, never by readers

    juce::ValueTree hostMappings;

    JUCE_DECLARE_NON_COPYABLE (MacroParameter)
};
}
