#pragma once

#include "Core/VoiceEvent.h"
#include "Parameters/ParameterNames.h"
#include "VK_Shared_Lib/Parameters/ProcessorParameterBase.h"
#include "VK_Shared_Lib/Parameters/StoredValueLaw.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <string>

// The base of every numbered product parameter. Around the host's normalised value
// it adds the parameter number and names, the conversions between normalised, real,
// 7-bit MIDI values and texts, the engine value (with the offset that macros add)
// and the lock flags.
//
// Two ranges describe the real values. The host range (getNormalisableRange) maps a
// position to the value the parameter shows and plays, and back, whatever its law
// (logarithmic, curved, stepped): a host speaking real units (LV2) shows and sets
// what the parameter plays. The stored range is linear between the same ends; patch
// files and state chunks hold real values in its units, so stored files keep their
// meaning.
//
// Text buffers handed to the copy operations hold at least 32 characters.
class TarnovexParameter : public juce::RangedAudioParameter,
                          public juce::ChangeBroadcaster,
                          public varnek::ProcessorParameterBase,
                          public varnek::StoredValueLaw
{
public:
    using NameInfo = TarnovexParameterNameInfo;

    static constexpr int textBufferSize = 32;

    TarnovexParameter (int number, const NameInfo& row, juce::NormalisableRange<float> range,
                       float defaultValue, bool bipolar, bool sendsNormalised);
    ~TarnovexParameter() override;

    //==============================================================================
    // Framework interface
    float getValue() const override;
    void setValue (float newValue) override;

    // The nearest value whose real value converts back to itself exactly.
    float roundTripStable (float normalised) const;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override { return meta; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return hostRange; }

    // The linear range of stored values (see above), and the stored-value law.
    virtual const juce::NormalisableRange<float>& getStoredRange() const { return range; }
    float toStoredValue (float normalised) const override;
    float fromStoredValue (float stored) const override;

    // A host range whose conversions are the given functions of the kind (they run on
    // any thread, the audio thread included: they neither allocate nor lock).
    static juce::NormalisableRange<float> makeHostRange (float start, float end,
                                                         std::function<float (float)> fromPosition,
                                                         std::function<float (float)> toPosition,
                                                         std::function<float (float)> snap);

    //==============================================================================
    // Product interface
    virtual ParameterValue setMidiValue (int midi, float& normalisedOut);
    virtual float getNormalised() const;
    virtual float getSteppedNormalised() const;
    virtual ParameterValue setNormalised (float normalised);
    virtual void copyUnit (char* out) const;
    virtual void copyShortName (char* out) const;
    virtual void copyLongName (char* out) const;
    virtual void copyValueText (char* out) const;
    virtual ParameterValue getEngineValue() const;
    virtual void copyTemplateText (char* out) const;
    virtual float textToNormalised (const std::string& text) const = 0;
    virtual std::string getValueString() const;
    virtual int getMidiValue() const;
    virtual float getModulatedNormalised() const;
    virtual ParameterValue getRealValue() const;

    // Any thread: a macro moves on whichever thread moves it.
    void setMacroOffset (float offset) noexcept { macroOffset.store (offset); }
    float getMacroOffset() const noexcept { return macroOffset.load(); }
    float setDefaultFromNormalised (float normalised);

    int getNumber() const noexcept { return number; }
    bool isBipolar() const noexcept { return bipolar; }
    bool getSendsNormalised() const noexcept { return sendsNormalised; }
    float getDefaultReal() const noexcept { return defaultValue.load(); }
    const std::string& getIdentifier() const noexcept { return identifier; }
    void setMeta (bool isMeta) noexcept { meta = isMeta; }

    juce::String getUnitText() const;
    juce::String getValueText() const;
    juce::String getTemplateText() const;

    //==============================================================================
    // Text helpers shared by the kinds
    static void formatInteger (int value, char* out);

    // Reads an optional '-', digits and at most one '.', stopping at the first
    // character that cannot continue the number ("12 Hz" reads as 12).
    static float parseDecimalString (const std::string& text);

    // The leading integer of a text (0 when it does not start with one).
    static int parseLeadingInteger (const std::string& text);

    // Copies at most size - 1 characters and always terminates.
    static void copyText (char* out, const char* text, size_t size);

    static float roundHalfAway (float v) noexcept { return v > 0.0f ? (float) (int) (v + 0.5f) : (float) (int) (v - 0.5f); }

protected:
    // The text shown for a normalised position. The host labels automation with it,
    // so it formats the position given, not the current one.
    virtual void formatValueText (float normalised, char* out) const;

    // The position whose text copyValueText shows: the host value, or for the kinds
    // whose display follows the macros, the modulated one.
    virtual float getDisplayPosition() const { return normalisedValue.load(); }

    // clamp (host value + macro offset, 0, 1), whatever the kind overrides.
    float modulatedPosition() const noexcept;

    void setUnit (const char* text) { copyText (unit, text, sizeof (unit)); }
    void setDisplayTemplate (const char* text) { copyText (displayTemplate, text, sizeof (displayTemplate)); }

    juce::NormalisableRange<float> range;     // the stored range
    juce::NormalisableRange<float> hostRange; // the kinds set it; linear until then
    int number = 0;
    bool bipolar = false;
    std::atomic<float> normalisedValue { 0.0f };
    char unit[12] {};
    char shortName[12] {};
    char longName[24] {};
    std::string identifier;
    char displayTemplate[32] {};
    bool sendsNormalised = false;
    // A modal parameter's default follows its mode, which changes on the message
    // thread while hosts read the default on theirs.
    std::atomic<float> defaultValue { 0.0f };
    bool meta = false;
    std::atomic<float> macroOffset { 0.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnovexParameter)
};
