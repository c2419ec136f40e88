/*
 * Links parameter mirrors to an engine object and runs them on request. A changed mirror pushes
 * itself into the queue of the notifying thread, and processQueuedParameters later empties both
 * queues into member arrays and processes the entries.
 */
#include "AudioProcessorBase.h"

namespace varnek
{
AudioProcessorBase::AudioProcessorBase (juce::AudioProcessorValueTreeState& tree, float rate, MacroManager* manager)
    : parameterTree (&tree), macroManager (manager), sampleRate (rate)
{
}

AudioProcessorBase::~AudioProcessorBase()
{
    // The mirrors may outlive this object: their notices must not reach the queues.
    for (auto* mirror : parameters)
    {
        mirror->messageThreadCallback = nullptr;
        mirror->otherThreadCallback = nullptr;
    }
}

void AudioProcessorBase::initialiseParameter (Parameter& mirror, std::function<void (float)> callback,
                                              const juce::String& id)
{
    // Attached before the notifiers are set, so a first attach queues nothing through them. The
    // mirror must stay valid until the destructor has run, which still writes to it.
    mirror.attach (*parameterTree, id);
    mirror.valueCallback = std::move (callback);
    mirror.messageThreadCallback = [this, &mirror] { messageThreadQueue.push (&mirror); };
    mirror.otherThreadCallback = [this, &mirror] { otherThreadQueue.push (&mirror); };
    parameters.push_back (&mirror);
}

void AudioProcessorBase::setSampleRate (float rate)
{
    sampleRate = rate;

    for (auto* mirror : parameters)
        mirror->setSampleRate (rate);
}

void AudioProcessorBase::updateAllParameters (int x)
{
    for (auto* mirror : parameters)
        mirror->process ((float) x);
}

void AudioProcessorBase::processQueuedParameters (int x)
{
    // The batch is copied out before any mirror runs. A mirror that queues itself again through
    // otherThreadCallback in this first loop is picked up by the second pop below; one that does
    // so in the second loop waits for the next call.
    const int fromMessageThread = messageThreadQueue.popAll (messageThreadBatch.data());
    for (int i = 0; i < fromMessageThread; ++i)
        if (auto* mirror = messageThreadBatch[(size_t) i])
            mirror->process ((float) x);

    const int fromOtherThreads = otherThreadQueue.popAll (otherThreadBatch.data());
    for (int i = 0; i < fromOtherThreads; ++i)
        if (auto* mirror = otherThreadBatch[(size_t) i])
            mirror->process ((float) x);
}
}
