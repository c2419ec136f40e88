/*
 * Converts between a parameter's normalised position and the whole number or list text it stands
 * for, in both directions. In the integer kinds displayValueFor is the shared step: the host
 * range, getDisplayValue and the formatted text go through it, so an override changes them
 * together. The list kind treats the position as an index scaled by lastIndex. Both root
 * constructors give the base a plain range first, then replace it with ranges that carry their own
 * rounding.
 */
#include "IntParameters.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Steps of 1 between start and end. Legal values round halves to even, as the
// framework's integer parameters do; normalised values are clamped to 0..1.
juce::NormalisableRange<float> integerRange (float start, float end)
{
    // Only the third function snaps to whole numbers; the first returns fractions. Equal bounds
    // give position 0 instead of a division by zero.
    juce::NormalisableRange<float> r (
        start, end,
        [] (float s, float e, float v) { return juce::jlimit (s, e, s + (e - s) * v); },
        [] (float s, float e, float x) { return e > s ? juce::jlimit (0.0f, 1.0f, (x - s) / (e - s)) : 0.0f; },
        [] (float s, float e, float x) { return std::nearbyint (juce::jlimit (s, e, x)); });
    r.interval = 1.0f;
    return r;
}

// The host range of a whole-number kind: a position reads as the value the kind
// shows (its own rounding), a host value as the nearest whole number's position.
template <typename Shown>
juce::NormalisableRange<float> wholeNumberHostRange (float start, float end, Shown shown)
{
    // For 1..5, a host value of 3.4 becomes 3 and then position (3 - 1) / 4 = 0.5. Limiting before
    // rounding puts values outside the range at its ends.
    auto r = TarnovexParameter::makeHostRange (
        start, end,
        [shown] (float n) { return (float) shown (n); },
        [start, end] (float v) { return (std::nearbyint (juce::jlimit (start, end, v)) - start) / (end - start); },
        [start, end] (float v) { return std::nearbyint (juce::jlimit (start, end, v)); });
    r.interval = 1.0f;
    return r;
}

int digitCount (int largest)
{
    // Starts at 1 so that 0 counts as one digit; 1200 passes through 120, 12 and 1 and gives 4.
    int digits = 1;
    while (largest > 9)
    {
        largest /= 10;
        ++digits;
    }
    return digits;
}

int roundAway (float x)
{
    // The cast drops the fraction towards zero, so the half takes the sign of x: 2.5 gives 3 and
    // -2.5 gives -3, where nearbyint gives 2 and -2 by default.
    return x > 0.0f ? (int) (x + 0.5f) : (int) (x - 0.5f);
}

const char* const offOnTexts[] = { "Off", "On" };
}

//==============================================================================
IntParameter::IntParameter (int parameterNumber, const NameInfo& row, bool isBipolar, const char* unitText, int min,
                            int max, bool sendsNormalisedValue)
    : TarnovexParameter (parameterNumber, row, juce::NormalisableRange<float> ((float) min, (float) max), (float) min,
                         isBipolar, sendsNormalisedValue),
      minimum ((float) min),
      span ((float) (max - min))
{
    range = integerRange ((float) min, (float) max);
    // The lambda makes a virtual call when the range is used, so once construction is over a
    // subclass's rounding applies. It holds this, so the range must not be used after the
    // parameter is gone.
    hostRange = wholeNumberHostRange ((float) min, (float) max, [this] (float n) { return displayValueFor (n); });
    setUnit (unitText);

    // As wide as the widest value text, so a negative minimum adds its sign
    // ("#####" for -1200..1200).
    char buffer[textBufferSize] {};
    const int digits = digitCount (juce::jmax (std::abs (min), max)) + (min < 0 ? 1 : 0);
    // Stops one short of the buffer, whose zero-filled last byte ends the text.
    for (int i = 0; i < digits && i < textBufferSize - 1; ++i)
        buffer[i] = '#';
    setDisplayTemplate (buffer);
}

float IntParameter::getSteppedNormalised() const
{
    if (span <= 0.0f)
        return 0.0f;

    // With a span of 4, position 0.3 becomes (int) 1.7 = 1 and returns as 0.25. The minimum plays
    // no part, as both ends are positions.
    return (float) (int) (span * normalisedValue.load() + 0.5f) / span;
}

float IntParameter::getModulatedNormalised() const
{
    // The result is in real units, not 0..1, and getRealValue depends on that. It rounds directly,
    // so an override of displayValueFor has no effect here.
    return (float) roundAway (modulatedPosition() * span + minimum);
}

ParameterValue IntParameter::getRealValue() const
{
    return ParameterValue ((int) getModulatedNormalised());
}

int IntParameter::getDisplayValue() const
{
    return displayValueFor (normalisedValue.load());
}

int IntParameter::displayValueFor (float n) const
{
    // For -12..12 the span is 24, so position 0.25 gives 6 - 12 = -6.
    return roundAway (n * span + minimum);
}

void IntParameter::formatValueText (float n, char* out) const
{
    formatInteger (displayValueFor (n), out);
}

std::string IntParameter::getValueString() const
{
    char buffer[textBufferSize] {};
    copyValueText (buffer);
    return buffer;
}

float IntParameter::textToNormalised (const std::string& text) const
{
    if (span <= 0.0f)
        return 0.0f;

    // Limited as a whole number before scaling: in 1..5, a parsed 9 becomes 5 and position 1.
    const int v = juce::jlimit ((int) minimum, (int) (minimum + span), parseLeadingInteger (text));
    return juce::jlimit (0.0f, 1.0f, ((float) v - minimum) / span);
}

juce::StringArray IntParameter::getAllValueStrings() const
{
    juce::StringArray values;
    for (int v = (int) minimum; v <= (int) (minimum + span); ++v)
        values.add (juce::String (v));
    return values;
}

//==============================================================================
MixParameter::MixParameter (int parameterNumber, const NameInfo& row, bool isBipolar, const char* unitText)
    : IntParameter (parameterNumber, row, isBipolar, unitText, 0, 100, false)
{
    // Must follow the base constructor, which has set a template only three characters wide.
    setDisplayTemplate ("100/100");
}

void MixParameter::formatValueText (float n, char* out) const
{
    const int v = displayValueFor (n);
    char buffer[textBufferSize] {};
    // Both halves are padded to three places, so the text keeps its width: 30 shows as " 70/ 30".
    std::snprintf (buffer, sizeof (buffer), "%3d/%3d", 100 - v, v);
    copyText (out, buffer, textBufferSize);
}

float MixParameter::textToNormalised (const std::string& text) const
{
    // The shown text "left/right" reads as its right-hand value, the one the mix
    // stands for; a plain number is that value.
    const auto slash = text.find ('/');
    return IntParameter::textToNormalised (slash == std::string::npos ? text : text.substr (slash + 1));
}

std::string MixParameter::getValueString() const
{
    // Gives the right-hand value alone, "30" rather than the pair; textToNormalised reads either
    // form.
    char buffer[textBufferSize] {};
    formatInteger (getDisplayValue(), buffer);
    return buffer;
}

//==============================================================================
LfoMixParameter::LfoMixParameter (int parameterNumber, const NameInfo& row, const char* unitText)
    : MixParameter (parameterNumber, row, true, unitText)
{
}

int LfoMixParameter::displayValueFor (float n) const
{
    // Rounds to the nearest quarter: 0.3 gives 1 and shows 25, while 0.375 gives 2 and shows 50.
    const float x = 4.0f * n;
    return (x > 0.0f ? (int) (x + 0.5f) : (int) (x - 0.5f)) * 25;
}

//==============================================================================
PanModeParameter::PanModeParameter (int parameterNumber, const NameInfo& row)
    : IntParameter (parameterNumber, row, false, "", 1, 5, false),
      valueTexts { "1 - Left to Right", "2 - Random", "3 - Alternate", "4 - Pseudo-Random", "5 - Dynamic" }
{
}

//==============================================================================
IntSwitchParameter::IntSwitchParameter (int parameterNumber, const NameInfo& row, bool isBipolar, const char* unitText,
                                        int min, int max, const char* textOfMinimum)
    : IntParameter (parameterNumber, row, isBipolar, unitText, min, max, false)
{
    // Keeps its own copy, so the caller's string need not outlive the constructor.
    copyText (minimumText, textOfMinimum, 19);
}

void IntSwitchParameter::formatValueText (float n, char* out) const
{
    const int v = displayValueFor (n);
    if (v == (int) minimum)
        copyText (out, minimumText, textBufferSize);
    else
        formatInteger (v, out);
}

float IntSwitchParameter::textToNormalised (const std::string& text) const
{
    // Tested before any number is parsed, and only an exact match counts; position 0 is the
    // minimum.
    if (text == minimumText)
        return 0.0f;

    return IntParameter::textToNormalised (text);
}

//==============================================================================
StringParameter::StringParameter (int parameterNumber, const NameInfo& row, bool isBipolar, const char* unitText,
                                  const char* const* textList, int count)
    : TarnovexParameter (parameterNumber, row, juce::NormalisableRange<float> (0.0f, (float) juce::jmax (1, count - 1)),
                         0.0f, isBipolar, false),
      texts (textList),
      lastIndex (juce::jmax (0, count - 1))
{
    // The upper end is at least 1 even for a single text, so the host range never divides by zero.
    range = integerRange (0.0f, (float) juce::jmax (1, lastIndex));
    hostRange = wholeNumberHostRange (0.0f, (float) juce::jmax (1, lastIndex),
                                      [this] (float n) { return juce::jlimit (0, lastIndex, (int) ((float) lastIndex * n + 0.5f)); });
    setUnit (unitText);

    // The first text that is not empty serves as the template; the list is kept by pointer and
    // must outlive the parameter.
    for (int i = 0; i <= lastIndex; ++i)
    {
        if (texts[i] != nullptr && texts[i][0] != 0)
        {
            setDisplayTemplate (texts[i]);
            break;
        }
    }
}

float StringParameter::getSteppedNormalised() const
{
    if (lastIndex == 0)
        return 0.0f;

    // With three texts lastIndex is 2, so 0.4 becomes (int) 1.3 = 1 and returns as 0.5.
    return (float) (int) ((float) lastIndex * normalisedValue.load() + 0.5f) / (float) lastIndex;
}

ParameterValue StringParameter::getRealValue() const
{
    return ParameterValue ((int) (getModulatedNormalised() * (float) lastIndex + 0.5f));
}

void StringParameter::formatValueText (float n, char* out) const
{
    // The limit keeps the table access in bounds if n lies outside 0..1.
    const int index = juce::jlimit (0, lastIndex, (int) ((float) lastIndex * n + 0.5f));
    copyText (out, texts[index], textBufferSize);
}

int StringParameter::indexOfText (const std::string& text) const
{
    // The first of several equal texts wins, and an unknown text falls back to index 0.
    for (int i = 0; i <= lastIndex; ++i)
        if (text == texts[i])
            return i;

    return 0;
}

float StringParameter::textToNormalised (const std::string& text) const
{
    if (lastIndex == 0)
        return 0.0f;

    return (float) indexOfText (text) / (float) lastIndex;
}

juce::StringArray StringParameter::getAllValueStrings() const
{
    juce::StringArray values;
    for (int i = 0; i <= lastIndex; ++i)
        values.add (texts[i]);
    return values;
}

//==============================================================================
BoolParameter::BoolParameter (int parameterNumber, const NameInfo& row, bool, int defaultState)
    : StringParameter (parameterNumber, row, false, "", offOnTexts, 2)
{
    // With two texts lastIndex is 1, so a state of 0 or 1 is also its normalised position.
    setDefaultFromNormalised ((float) defaultState);
}
