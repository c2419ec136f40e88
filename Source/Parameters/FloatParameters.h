#pragma once

#include "Parameters/TarnovexParameter.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Parameters whose real value is a fractional number. Decimals are given as the
// text "d" followed by one digit N; real values are rounded to N decimals with
// halves away from zero (round_N below).

class FloatParameter : public TarnovexParameter
{
public:
    FloatParameter (int number, const NameInfo& row, bool bipolar, const char* unit, float minimum, float maximum,
                    const char* decimals, bool sendsNormalised);

    virtual float toReal (float normalised) const;

    // The position a real value means: the position its text reads as.
    virtual float realToNormalised (float real) const;

    ParameterValue getRealValue() const override;
    std::string getValueString() const override;
    float textToNormalised (const std::string& text) const override;

    // Moves the start of the range, keeping its end and the default, and tells the
    // change listeners. Message thread only (it may build the range and it posts);
    // every other thread reads the range in force without a lock.
    void setRangeStart (float start);

    // Builds the range with this start now, so that selectRangeStart can make it
    // current later on a thread that may neither allocate nor lock. Not on the audio
    // thread; a few starts at most.
    void prepareRangeStart (float start);

    // Makes a prepared range with this start current, telling no one: any thread,
    // the audio thread included (no allocation, no lock). False when no range with
    // this start was prepared; the range in force then stays.
    bool selectRangeStart (float start) noexcept;

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return rangeShape().hostRange; }
    const juce::NormalisableRange<float>& getStoredRange() const override { return rangeShape().range; }

    float getMinimum() const noexcept { return rangeShape().minimum; }
    float getMaximum() const noexcept { const auto& r = rangeShape(); return r.minimum + r.span; }
    int getDecimals() const noexcept { return decimals; }

    // round_N: halves away from zero, in single precision.
    float roundToDecimals (float v) const noexcept;

    static int decimalsOf (const char* decimalsText);

protected:
    void formatValueText (float normalised, char* out) const override;
    void setDecimals (int n);
    void formatReal (const char* format, float value, char* out) const;

    // A range is never changed in place: hosts convert values through it on their
    // own threads while the message thread moves its start. Each range in use is
    // built once, kept until the parameter goes, and made current by one atomic
    // pointer, so a reader always sees one whole range.
    struct RangeShape
    {
        juce::NormalisableRange<float> range;
        float minimum;
        float span;
        juce::NormalisableRange<float> hostRange;
    };

    // The host range of the values minimum..maximum: toReal and realToNormalised.
    juce::NormalisableRange<float> makeRealRange (float minimum, float maximum);

    const RangeShape& rangeShape() const noexcept { return *currentRange.load (std::memory_order_acquire); }

    int decimals = 0;
    float step = 1.0f;
    char valueFormat[5] {};
    char textFormat[5] {};
    float scale = 1.0f;
    float reciprocalScale = 1.0f;

private:
    const RangeShape* findOrBuildRangeShape (float start); // under rangeShapesLock

    std::vector<std::unique_ptr<const RangeShape>> rangeShapes; // the first is the range built with the parameter
    std::atomic<const RangeShape*> currentRange { nullptr };
    std::mutex rangeShapesLock; // writers of rangeShapes only

    // The ranges selectRangeStart may pick, without the lock: each slot is filled
    // once (under the lock) and then only read; the shapes they point at live as
    // long as the parameter.
    static constexpr int maxPreparedStarts = 4;
    std::array<std::atomic<const RangeShape*>, maxPreparedStarts> preparedShapes {};
};

class LogFloatParameter : public FloatParameter
{
public:
    LogFloatParameter (int number, const NameInfo& row, bool bipolar, const char* unit, float minimum, float maximum,
                       const char* decimals, float linearWeight, bool sendsNormalised);

    float toReal (float normalised) const override;
    float textToNormalised (const std::string& text) const override;

    float getLinearWeight() const noexcept { return linearWeight; }

    // The real value given as text, limited to the range, back to a position.
    float realToNormalised (float real) const override;

protected:
    float logMinimum = 0.0f;
    float logSpan = 1.0f;
    float textMinimum = 0.0f;
    float textSpan = 1.0f;
    float linearWeight = 0.0f;
    float tolerance = 0.005f;
};

// A logarithmic rate that can also be shown and sent as a whole number of another
// unit (beats per bar). The last character of a text picks the form: "f" or "i".
class FloatIntParameter : public LogFloatParameter
{
public:
    FloatIntParameter (int number, const NameInfo& row, bool bipolar, const char* unit, float minimum, float maximum,
                       const char* decimals, float linearWeight, bool sendsNormalised, const char* intUnit,
                       int intMinimum, int intMaximum);

    int getIntValue() const;
    float getCurrentReal() const;

    ParameterValue getRealValue() const override;
    void copyUnit (char* out) const override;
    std::string getValueString() const override;
    float getValueForText (const juce::String& text) const override;
    float textToNormalised (const std::string& text) const override;

    // Any thread may read the form while the message thread switches it.
    void setIntMode (bool on);
    bool isIntMode() const noexcept { return intMode.load(); }
    void copyTemplateText (char* out) const override;

    // In the whole-number form, hosts see whole numbers intMinimum..intMaximum.
    const juce::NormalisableRange<float>& getNormalisableRange() const override
    {
        return intMode.load() ? intRange : LogFloatParameter::getNormalisableRange();
    }

protected:
    void formatValueText (float normalised, char* out) const override;
    float getDisplayPosition() const override;

private:
    int intFor (float normalised) const noexcept;

    juce::NormalisableRange<float> intRange;

    char intUnit[9] {};
    int intMinimum = 1;
    int intSpan = 1;
    std::atomic<bool> intMode { false };
    char floatTemplate[32] {};
    char intTemplate[32] {};
};

// The LFO rate: free in Hz, or synced in cycles per beat snapped to whole numbers
// and the fractions 1/8, 1/4, 1/3, 1/2 and 2/3.
class Tvx_LfoRateParameter : public LogFloatParameter
{
public:
    Tvx_LfoRateParameter (int number, const NameInfo& row);

    float getCurrentReal() const;
    float snapSyncRate() const;

    ParameterValue getRealValue() const override;
    void copyUnit (char* out) const override;
    std::string getValueString() const override;
    float getValueForText (const juce::String& text) const override;
    float textToNormalised (const std::string& text) const override;

    // Any thread may read the mode while the message thread switches it.
    void setSyncMode (bool on);
    bool isSyncMode() const noexcept { return syncMode.load(); }
    void copyTemplateText (char* out) const override;

    // The synced rate shown for a normalised position (two-decimal grid, then snapped).
    float snapSyncRateFor (float normalised) const;

    // The synced rates run linearly from this minimum to this maximum over the
    // parameter's positions, before the snapping.
    float getSyncMinimum() const noexcept { return syncMinimum; }
    float getSyncMaximum() const noexcept { return syncMinimum + syncSpan; }

    // A rate in cycles per beat on the same grid: the nearest synced rate shown.
    float snapSyncRateValue (float cyclesPerBeat) const;

    // Hosts keep the rate in Hz in both forms: the form changes while a host holds
    // the range it was given once, and a synced value in cycles per beat would fall
    // outside it. In the synced form a host's value is the free rate of the position.

protected:
    void formatValueText (float normalised, char* out) const override;
    float getDisplayPosition() const override;

private:
    float syncMinimum = 0.125f;
    float syncSpan = 63.875f;
    char syncUnit[9] {};
    std::atomic<bool> syncMode { false };
    char floatTemplate[32] {};
    char syncTemplate[32] {};
    std::vector<float> syncSteps;
};

// Output level in decibels, -54..0; the engine receives the gain.
class VolumeParameter : public FloatParameter
{
public:
    VolumeParameter (int number, const NameInfo& row, bool bipolar);

    ParameterValue getRealValue() const override;
    float textToNormalised (const std::string& text) const override;

protected:
    void formatValueText (float normalised, char* out) const override;
};

// An amount shaped by a Catmull-Rom curve through a table of points; the first and
// last point only shape the ends.
class PolyFloatParameter : public TarnovexParameter
{
public:
    PolyFloatParameter (int number, const NameInfo& row, bool bipolar, const char* unit, const float* points,
                        int pointCount, const char* decimals);

    float curve (float x) const;
    virtual float toReal (float normalised) const;

    ParameterValue getRealValue() const override;
    float textToNormalised (const std::string& text) const override;

protected:
    void formatValueText (float normalised, char* out) const override;
    float getDisplayPosition() const override { return modulatedPosition(); }

private:
    float roundToDecimals (float v) const noexcept;
    float realToNormalised (float real) const;

    int decimals = 0;
    float scale = 1.0f;
    float reciprocalScale = 1.0f;
    float step = 1.0f;
    float tolerance = 0.005f;
    char valueFormat[5] {};
    const float* points = nullptr;
    int pointCount = 0;
};

// A modulation amount whose range and unit follow a mode chosen elsewhere; the
// engine always receives -1..1, and texts are percentages of the full swing.
class ModalFloatParameter : public TarnovexParameter
{
public:
    struct Mode
    {
        float minimum;
        float maximum;
        const char* decimals;
        const char* unit;
    };

    ModalFloatParameter (int number, const NameInfo& row, bool bipolar, const Mode* modes, int modeCount);

    virtual float toReal (float normalised) const;

    ParameterValue getRealValue() const override;
    std::string getValueString() const override;
    float textToNormalised (const std::string& text) const override;
    float getDefaultValue() const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return shape().hostRange; }
    const juce::NormalisableRange<float>& getStoredRange() const override { return shape().range; }
    void copyUnit (char* out) const override;
    void copyTemplateText (char* out) const override;

    // Switches the mode and tells the change listeners. Message thread (or a
    // parameter no other thread knows yet): the change message is posted.
    void setMode (int newMode);

    // Switches the mode (and the default that follows it), telling no one: any
    // thread, the audio thread included (atomic stores only). Two threads selecting
    // at once leave the default of the mode that stays.
    void selectMode (int newMode) noexcept;
    int getMode() const noexcept { return mode.load(); }
    int getModeCount() const noexcept { return modeCount; }

protected:
    void formatValueText (float normalised, char* out) const override;

private:
    // Everything that follows the mode, built once per mode with the parameter: the
    // message thread switches modes while hosts convert values and read texts on
    // their threads, and each reader sees the whole of one mode.
    struct ModeShape
    {
        juce::NormalisableRange<float> range;
        juce::NormalisableRange<float> hostRange;
        float minimum = 0.0f;
        float span = 1.0f;
        int decimals = 0;
        float scale = 1.0f;
        float reciprocalScale = 1.0f;
        float defaultNormalised = 0.5f;
        char valueFormat[5] {};
        char unit[12] {};
        char displayTemplate[32] {};
    };

    using ModeShapes = std::vector<ModeShape>;

    // The shapes of a mode table, built by the first parameter that uses the table
    // and shared, read-only, by every parameter (of every instance in the process)
    // built from it while one of them lives: they follow from the table alone.
    static std::shared_ptr<const ModeShapes> sharedShapes (const Mode* modes, int modeCount);
    static void buildShapes (ModeShapes& shapes, const Mode* modes, int modeCount);

    const ModeShape& shape() const noexcept { return (*shapes)[(size_t) mode.load()]; }
    static float roundToDecimals (const ModeShape& s, float v) noexcept;

    std::shared_ptr<const ModeShapes> shapes;
    std::atomic<int> mode { 0 };
    const Mode* modes = nullptr;
    int modeCount = 0;
};

class Tvx_AuxModParameter : public ModalFloatParameter
{
public:
    using ModalFloatParameter::ModalFloatParameter;
};
