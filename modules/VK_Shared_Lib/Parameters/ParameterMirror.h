#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace varnek
{
struct ProcessorParameterBase;

// An engine-side mirror of one host parameter. It listens to the parameter, keeps
// its newest real value in a lock-free target and hands the rendering thread a
// linearly ramped value sample by sample. The owner learns of changes through the
// two notifiers, one for changes made on the message thread and one for the rest.
//
// Only `target` and `targetChanged` are written by the listening side; the ramp
// fields belong to the thread that calls getNextValue, process and jumpToTarget.
class Parameter : public juce::AudioProcessorParameter::Listener
{
public:
    Parameter() = default;
    ~Parameter() override;

    void parameterValueChanged (int parameterIndex, float newValue) override = 0;
    void parameterGestureChanged (int, bool) override {}

    // Starts mirroring the parameter `id` of the tree: the ramp sits on its current
    // real value and the mirror listens to it from now on.
    virtual void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& id);

    virtual void process (float unused) = 0;
    virtual void setSampleRate (float rate);
    virtual void jumpToTarget();
    virtual float getNextValue();

    std::function<void (float)> valueCallback;
    std::function<void()> messageThreadCallback;
    std::function<void()> otherThreadCallback;

    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    float getTarget() const noexcept { return target.load(); }
    float getSampleRate() const noexcept { return sampleRate; }
    int getRampLength() const noexcept { return rampLength; }
    bool isRangeKnown() const noexcept { return rangeKnown.load(); }
    float getRangeStart() const noexcept { return rangeStart; }
    float getRangeEnd() const noexcept { return rangeEnd; }

protected:
    // The framework's legal real value for a normalised position (limited to 0..1).
    float realValueOf (float normalised) const;
    void notifyOwner() const;

    float sampleRate = -1.0f;
    juce::RangedAudioParameter* parameter = nullptr;
    std::atomic<float> target { 0.0f };
    std::atomic<bool> targetChanged { true };
    float current = 0.0f;
    float lastTarget = 0.0f;
    float rampRate = 48000.0f;
    int countdown = 0;
    int rampLength = 0;
    float increment = 0.0f;
    float rampTime = 0.0f;
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;
    std::atomic<bool> rangeKnown { false };

    // The lock flags of the mirrored parameter, when it carries them.
    const ProcessorParameterBase* lockFlags = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE (Parameter)
};

// A mirror that ramps over 0.1 ms and adds a normalised offset (a macro's share)
// to every value it receives before converting it. A locked parameter's changes
// do not move it.
class RampedParameter : public Parameter
{
public:
    void attach (juce::AudioProcessorValueTreeState& tree, const juce::String& id) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void process (float unused) override;

    void setOffset (float newOffset) noexcept { offset.store (newOffset); }
    float getOffset() const noexcept { return offset.load(); }

protected:
    // Written by the macro that drives this mirror, read by the listening side.
    std::atomic<float> offset { 0.0f };
};

// A ramped mirror whose changes an owner collects in its queues.
class RampedQueueableParameter : public RampedParameter
{
};
}
