#pragma once

#include "Core/ControlCue.h"
#include "VK_Shared_Lib/Parameters/MacroManager.h"
#include "VK_Shared_Lib/Parameters/MacroParameter.h"

#include <array>
#include <memory>

// The engine side of one of the product's macros. Its targets are product
// parameters: the offset goes into the parameter's macro offset, and the fan-out
// returns their parameter numbers so that the synthesiser re-sends their engine
// values. A macro does not ramp: every value is taken at once.
class Tvx_MacroParameter : public varnek::MacroParameter
{
public:
    Tvx_MacroParameter (juce::AudioProcessorValueTreeState& tree, varnek::MacroManager& macroManager);

    // The newest macro value; the listener threads only ever write the atomic target,
    // so any thread may ask.
    float getNextValue() override { return target.load(); }

protected:
    bool resolveTarget (const juce::String& id, Target& resolved) const override;
    void applyOffset (const Target& resolved, float targetOffset) noexcept override;

    // Without a ramp a value from another thread is only reported.
    void takeValueOffMessageThread() override;
};

// The synthesiser's four macro mirrors over "macro1".."macro4" and the fan-out of
// the macro event codes 819..822.
class Tvx_MacroMirrors
{
public:
    static constexpr int numMacros = 4;
    static constexpr int firstCode = 819;

    // Queues one macro event: (row, code, macro value).
    using QueueFunction = std::function<void (int row, int code, float value)>;

    Tvx_MacroMirrors (juce::AudioProcessorValueTreeState& tree, varnek::MacroManager& macroManager);

    // Attaches mirror i to "macro<i + 1>" and only then gives it its notifiers, so
    // attaching queues nothing: changes on the message thread queue row 1, changes
    // on any other thread row 0.
    void attachAll (QueueFunction queueMacroEvent);

    void setSampleRate (float rate);

    Tvx_MacroParameter& operator[] (int index) noexcept { return *mirrors[(size_t) index]; }

    static bool isMacroCode (int code) noexcept { return code >= firstCode && code < firstCode + numMacros; }

    // The macro branch of the event routing: recomputes the targets' offsets for the
    // macro value when needed and calls queueTarget (number) for each target, in
    // mapping order. Any thread; no allocation, no lock.
    template <typename QueueTarget>
    void fanOut (int code, float macroValue, QueueTarget&& queueTarget) noexcept
    {
        if (! isMacroCode (code))
            return;

        const auto targets = mirrors[(size_t) (code - firstCode)]->getMappedValues (macroValue);
        for (const int number : targets)
            queueTarget (number);
    }

private:
    std::array<std::unique_ptr<Tvx_MacroParameter>, numMacros> mirrors;
    QueueFunction queue;
};
