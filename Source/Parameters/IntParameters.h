#pragma once

#include "Parameters/TarnovexParameter.h"

// Parameters whose real value is a whole number: plain integers, two-sided mixes,
// pan modes with named values, integers with a named minimum, and lists of texts.
//
// Their framework range moves in steps of 1 and rounds halves to even (the host's
// value steps, attachments and defaults); their own conversions round halves away
// from zero.

class IntParameter : public TarnovexParameter
{
public:
    IntParameter (int number, const NameInfo& row, bool bipolar, const char* unit, int min, int max,
                  bool sendsNormalised);

    float getSteppedNormalised() const override;
    float getModulatedNormalised() const override; // the modulated real value
    ParameterValue getRealValue() const override;
    std::string getValueString() const override;
    float textToNormalised (const std::string& text) const override;
    juce::StringArray getAllValueStrings() const override;

    // The real value of the host value, without the macro offset.
    virtual int getDisplayValue() const;

    int getMinimum() const noexcept { return (int) minimum; }
    int getMaximum() const noexcept { return (int) (minimum + span); }

protected:
    // The displayed integer for a normalised position.
    virtual int displayValueFor (float normalised) const;
    void formatValueText (float normalised, char* out) const override;

    float minimum = 0.0f;
    float span = 1.0f;
};

class MixParameter : public IntParameter
{
public:
    MixParameter (int number, const NameInfo& row, bool bipolar, const char* unit);

    std::string getValueString() const override;
    float textToNormalised (const std::string& text) const override;

protected:
    void formatValueText (float normalised, char* out) const override;
};

// Built by the conversion of the previous product version's patches: a mix that
// shows only the five positions 0, 25, 50, 75 and 100.
class LfoMixParameter : public MixParameter
{
public:
    LfoMixParameter (int number, const NameInfo& row, const char* unit);

protected:
    int displayValueFor (float normalised) const override;
};

class PanModeParameter : public IntParameter
{
public:
    PanModeParameter (int number, const NameInfo& row);

    juce::StringArray getAllValueStrings() const override { return valueTexts; }

private:
    juce::StringArray valueTexts;
};

class IntSwitchParameter : public IntParameter
{
public:
    IntSwitchParameter (int number, const NameInfo& row, bool bipolar, const char* unit, int min, int max,
                        const char* minimumText);

    float textToNormalised (const std::string& text) const override;

protected:
    void formatValueText (float normalised, char* out) const override;

private:
    char minimumText[32] {};
};

class StringParameter : public TarnovexParameter
{
public:
    StringParameter (int number, const NameInfo& row, bool bipolar, const char* unit, const char* const* texts,
                     int count);

    float getSteppedNormalised() const override;
    ParameterValue getRealValue() const override;
    float textToNormalised (const std::string& text) const override;
    juce::StringArray getAllValueStrings() const override;

    // Hosts offer the texts as a list.
    bool isDiscrete() const override { return true; }

    int indexOfText (const std::string& text) const;
    int getNumTexts() const noexcept { return lastIndex + 1; }

protected:
    void formatValueText (float normalised, char* out) const override;

    const char* const* texts = nullptr;
    int lastIndex = 0;
};

class BoolParameter : public StringParameter
{
public:
    BoolParameter (int number, const NameInfo& row, bool unused, int defaultState);

    bool isBoolean() const override { return true; }
};
