#pragma once

#include "ParameterFifo.h"
#include "ParameterMirror.h"

#include <array>
#include <vector>

namespace varnek
{
class MacroManager;

// A base for engine objects that follow host parameters through mirrors. It keeps
// the registered mirrors, collects the ones that changed in two single-writer
// queues (one filled on the message thread, one on a single other thread, such as
// the host's automation or audio thread), and hands sample-rate changes on.
//
// Registration and setSampleRate happen while nothing renders; the queues are
// drained by processQueuedParameters on the rendering thread.
class AudioProcessorBase
{
public:
    static constexpr int queueSize = 8192;
    using Fifo = ParameterFifo<Parameter, queueSize>;

    AudioProcessorBase (juce::AudioProcessorValueTreeState& tree, float sampleRate, MacroManager* macroManager);
    virtual ~AudioProcessorBase();

    // Registers a mirror (not owned): attaches it to the parameter `id`, makes
    // `callback` its value callback and routes its change notices to the queues.
    void initialiseParameter (Parameter& mirror, std::function<void (float)> callback, const juce::String& id);

    virtual void setSampleRate (float rate);

    // Runs every registered mirror once, in registration order.
    virtual void updateAllParameters (int unused);

    // Runs the mirrors that changed since the last call: those changed on the
    // message thread first, then the others, each group in the order of change.
    virtual void processQueuedParameters (int unused);

    float getSampleRate() const noexcept { return sampleRate; }
    const std::vector<Parameter*>& getRegisteredParameters() const noexcept { return parameters; }

protected:
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;
    std::vector<Parameter*> parameters;
    Fifo messageThreadQueue;
    std::array<Parameter*, queueSize> messageThreadBatch {};
    Fifo otherThreadQueue;
    std::array<Parameter*, queueSize> otherThreadBatch {};
    MacroManager* macroManager = nullptr;
    float sampleRate = 48000.0f;

private:
    JUCE_DECLARE_NON_COPYABLE (AudioProcessorBase)
};
}
