/*
 * Keeps a parameter's value as an atomic number from 0 to 1 and converts it for its users: the
 * host, stored state, MIDI, display text and the engine. The real value is derived through the
 * stored range when needed, while the default is held as a real value. Macro modulation is a
 * separate offset, added only when a modulated value is read, so it does not alter what is stored.
 * The text and engine conversions here are plain base versions.
 */
#include "TarnovexParameter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TarnovexParameter::TarnovexParameter (int parameterNumber, const NameInfo& row, juce::NormalisableRange<float> realRange,
                                      float defaultReal, bool isBipolar, bool sendsNormalisedValue)
    : juce::RangedAudioParameter (juce::ParameterID { row.identifier, 1 }, row.shortName),
      range (realRange),
      hostRange (realRange),
      number (parameterNumber),
      identifier (row.identifier),
      sendsNormalised (sendsNormalisedValue),
      defaultValue (defaultReal)
{
    copyText (shortName, row.shortName, sizeof (shortName));
    copyText (longName, row.longName, sizeof (longName));

    bipolar = isBipolar;
    // A bipolar parameter ignores defaultReal and starts from the middle of its range: for -50 to
    // 50 that is 0.
    if (bipolar)
        setDefaultFromNormalised (0.5f);
}

TarnovexParameter::~TarnovexParameter() = default;

//==============================================================================
float TarnovexParameter::getValue() const
{
    return normalisedValue.load();
}

void TarnovexParameter::setValue (float newValue)
{
    if (isLocked())
        return;

    // A range with an interval snaps to its steps during conversion, so the value is kept as
    // given; only continuous ranges need the settling.
    normalisedValue.store (getStoredRange().interval > 0.0f ? newValue : roundTripStable (newValue));
}

float TarnovexParameter::roundTripStable (float normalised) const
{
    // A state or patch stores the real value, and a restore converts it back. In
    // single precision that can land one step beside the normalised value it came
    // from, and a restored instance would then sound a hair different. Settling on
    // a value that survives the round trip makes a restore exact; it moves the value
    // by a step or two of float precision at most.
    float v = normalised;
    // Stops as soon as the value comes back unchanged, and after four passes in any case. A result
    // that is not finite is dropped and the last v kept.
    for (int i = 0; i < 4; ++i)
    {
        const float back = fromStoredValue (toStoredValue (v));
        if (back == v || ! std::isfinite (back))
            break;
        v = back;
    }
    return v;
}

float TarnovexParameter::toStoredValue (float normalised) const
{
    const auto& stored = getStoredRange();
    return stored.snapToLegalValue (stored.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

float TarnovexParameter::fromStoredValue (float value) const
{
    const auto& stored = getStoredRange();
    return stored.convertTo0to1 (stored.snapToLegalValue (value));
}

// JUCE passes start and end to each function, but these wrappers drop them, so the given functions
// have to know the range themselves. The clamps keep rounding from leaving 0 to 1.
juce::NormalisableRange<float> TarnovexParameter::makeHostRange (float start, float end,
                                                                 std::function<float (float)> fromPosition,
                                                                 std::function<float (float)> toPosition,
                                                                 std::function<float (float)> snap)
{
    return juce::NormalisableRange<float> (
        start, end,
        [f = std::move (fromPosition)] (float, float, float n) { return f (juce::jlimit (0.0f, 1.0f, n)); },
        [f = std::move (toPosition)] (float, float, float v) { return juce::jlimit (0.0f, 1.0f, f (v)); },
        [f = std::move (snap)] (float, float, float v) { return f (v); });
}

float TarnovexParameter::getDefaultValue() const
{
    // Converted anew on each call, so the normalised default follows the stored range if that
    // changes.
    const auto& current = getStoredRange();
    return current.convertTo0to1 (current.snapToLegalValue (defaultValue.load()));
}

juce::String TarnovexParameter::getName (int maximumStringLength) const
{
    // The long name is what hosts show; it is cut further only when a host asks.
    const juce::String text (longName);
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

juce::String TarnovexParameter::getLabel() const
{
    return getUnitText();
}

juce::String TarnovexParameter::getText (float value, int maximumStringLength) const
{
    char buffer[textBufferSize] {};
    formatValueText (juce::jlimit (0.0f, 1.0f, value), buffer);
    const juce::String text (buffer);
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float TarnovexParameter::getValueForText (const juce::String& text) const
{
    return juce::jlimit (0.0f, 1.0f, textToNormalised (text.toStdString()));
}

//==============================================================================
ParameterValue TarnovexParameter::setMidiValue (int midi, float& normalisedOut)
{
    // Bipolar values map 1 to 127 evenly so that 64 is exactly 0.5: 127 gives 63 / 126 + 0.5 = 1
    // and 1 gives 0. That leaves 0 over, which is set to 0 as well.
    float n;
    if (bipolar)
        n = midi == 0 ? 0.0f : (float) (midi - 64) / 126.0f + 0.5f;
    else
        n = (float) midi / 127.0f;

    n = juce::jlimit (0.0f, 1.0f, n);
    normalisedOut = n;
    return setNormalised (n);
}

float TarnovexParameter::getNormalised() const
{
    return normalisedValue.load();
}

float TarnovexParameter::getSteppedNormalised() const
{
    return normalisedValue.load();
}

ParameterValue TarnovexParameter::setNormalised (float n)
{
    // Stores the value as it is, without the settling in setValue, and returns what the engine
    // should receive.
    normalisedValue.exchange (n);
    return getEngineValue();
}

// The copy functions pass the size of the source field, so the caller's buffer has to be at least
// that large.
void TarnovexParameter::copyUnit (char* out) const { copyText (out, unit, sizeof (unit)); }
void TarnovexParameter::copyShortName (char* out) const { copyText (out, shortName, sizeof (shortName)); }
void TarnovexParameter::copyLongName (char* out) const { copyText (out, longName, sizeof (longName)); }
void TarnovexParameter::copyTemplateText (char* out) const { copyText (out, displayTemplate, sizeof (displayTemplate)); }

void TarnovexParameter::copyValueText (char* out) const
{
    formatValueText (getDisplayPosition(), out);
}

void TarnovexParameter::formatValueText (float, char* out) const
{
    // The base version has no text to show, but still ends the string so that callers can read the
    // buffer.
    out[0] = 0;
}

ParameterValue TarnovexParameter::getEngineValue() const
{
    // The macro offset is included only in the normalised form; the base getRealValue returns the
    // plain value without it.
    if (sendsNormalised)
        return ParameterValue (getModulatedNormalised());

    return getRealValue();
}

std::string TarnovexParameter::getValueString() const
{
    char buffer[textBufferSize] {};
    copyValueText (buffer);
    return buffer;
}

int TarnovexParameter::getMidiValue() const
{
    // Reverses setMidiValue with rounding: bipolar 0.5 gives 63 + 1.5, cut to 64, and 0 gives 1,
    // so MIDI 0 comes back as 1. Otherwise 0.5 gives 63.5 + 0.5 = 64.
    const float n = normalisedValue.load();
    if (bipolar)
        return (int) ((double) (n * 126.0f) + 1.5);

    return (int) ((double) (n * 127.0f) + 0.5);
}

float TarnovexParameter::modulatedPosition() const noexcept
{
    // The sum is limited, not the offset: 0.9 with an offset of 0.3 gives 1, and the stored 0.9
    // stays.
    const float x = normalisedValue.load() + macroOffset.load();
    return x > 1.0f ? 1.0f : (x < 0.0f ? 0.0f : x);
}

float TarnovexParameter::getModulatedNormalised() const
{
    return modulatedPosition();
}

ParameterValue TarnovexParameter::getRealValue() const
{
    return ParameterValue (normalisedValue.load());
}

float TarnovexParameter::setDefaultFromNormalised (float n)
{
    n = juce::jlimit (0.0f, 1.0f, n);
    const auto& current = getStoredRange();
    const float real = current.snapToLegalValue (current.convertFrom0to1 (n));
    // Stores the snapped real value, which may differ slightly from the position asked for, and
    // returns it to the caller.
    defaultValue.store (real);
    return real;
}

juce::String TarnovexParameter::getUnitText() const
{
    char buffer[textBufferSize] {};
    copyUnit (buffer);
    return buffer;
}

juce::String TarnovexParameter::getValueText() const
{
    char buffer[textBufferSize] {};
    copyValueText (buffer);
    return buffer;
}

juce::String TarnovexParameter::getTemplateText() const
{
    char buffer[textBufferSize] {};
    copyTemplateText (buffer);
    return buffer;
}

//==============================================================================
void TarnovexParameter::copyText (char* out, const char* text, size_t size)
{
    if (size == 0)
        return;

    size_t i = 0;
    // The size includes the final zero, so 9 keeps eight characters. A null text gives an empty
    // string.
    for (; i + 1 < size && text != nullptr && text[i] != 0; ++i)
        out[i] = text[i];

    out[i] = 0;
}

void TarnovexParameter::formatInteger (int value, char* out)
{
    // From here a number has nine digits and would lose its last one in the eight characters
    // available.
    if (value >= 100000000)
    {
        copyText (out, "Huge!", 9);
        return;
    }

    char buffer[16] {};
    std::snprintf (buffer, sizeof (buffer), "%d", value);
    copyText (out, buffer, 9);
}

// Reads a leading decimal number with "." as the point in every locale, and gives 0 if there are
// no digits. For "-12.5 dB" the sum becomes -125 and the divisor 10, so the result is -12.5.
float TarnovexParameter::parseDecimalString (const std::string& text)
{
    double sum = 0.0, sign = 1.0, divisor = 1.0;
    bool fraction = false;
    size_t i = 0;

    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;

    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    {
        sign = text[i] == '-' ? -1.0 : 1.0;
        ++i;
    }

    for (; i < text.size(); ++i)
    {
        const char c = text[i];

        if (c == '.' && ! fraction)
        {
            fraction = true;
            continue;
        }

        // Ends at the first other character, including a second point: "1.2.3" gives 1.2.
        if (c < '0' || c > '9')
            break;

        sum = sum * 10.0 + (double) (c - '0') * sign;
        if (fraction)
            divisor *= 10.0;
    }

    return (float) (sum / divisor);
}

int TarnovexParameter::parseLeadingInteger (const std::string& text)
{
    // Text without a leading number gives 0. The limit is applied while the value is still a long,
    // so the cast to int cannot overflow.
    const long v = std::strtol (text.c_str(), nullptr, 10);
    return (int) juce::jlimit ((long) -1000000000, (long) 1000000000, v);
}
