#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace varnek
{
struct ProcessorParameterBase;

// Follows one host parameter and hands its real (denormalised) value to a callback
// on the message thread, whatever thread changed it. A change made on the message
// thread is delivered before the change call returns; changes from other threads
// are coalesced, so the callback sees the latest value, not every value.
class AsyncAudioParameterListener : public juce::AudioProcessorParameter::Listener,
                                    public juce::AsyncUpdater
{
public:
    AsyncAudioParameterListener() = default;
    ~AsyncAudioParameterListener() override;

    // Follows the given parameter (leaving the previous one). With callNow set, the
    // callback is called once at once, on the calling thread, with the current value.
    void attach (juce::RangedAudioParameter* parameterToFollow, std::function<void (float)> callback, bool callNow);

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;

    float getValue() const noexcept { return value.load(); }
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    // Runs the updater's update at once on the message thread, schedules it otherwise.
    static void triggerUpdate (juce::AsyncUpdater& updater);

private:
    void storeValue (float normalised);

    std::function<void (float)> callback;
    juce::RangedAudioParameter* parameter = nullptr;
    const ProcessorParameterBase* flags = nullptr;
    std::atomic<float> value { 0.0f };
    bool integerStep = false;

    JUCE_DECLARE_NON_COPYABLE (AsyncAudioParameterListener)
};
}
