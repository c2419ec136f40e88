/*
 * Converts normalised positions in 0..1 to real values and back for linear, logarithmic,
 * point-table and per-mode parameters, and formats and parses their text. Real values are rounded
 * to the shown decimals, so for the curved laws the way back is a search for a position that shows
 * the wanted step. Parameters with two forms append "i" or "f" to their stored text, and that
 * letter decides how the text is read. FloatParameter publishes its current range through an
 * atomic pointer: writers build ranges under a lock, while readers just load the pointer.
 */
#include "FloatParameters.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
float powerOfTen (int n)
{
    // The callers limit n to 0..7, and powers of ten up to 10,000,000 are exact in a float.
    float p = 1.0f;
    for (int i = 0; i < n; ++i)
        p *= 10.0f;
    return p;
}

void makeFormat (char* out, int digits)
{
    // "%.Nf" with one digit N.
    out[0] = '%';
    // Needs 5 bytes in out, terminator included. The digit count is limited to one character, so 3
    // gives "%.3f" and 12 would give "%.9f".
    out[1] = '.';
    out[2] = (char) ('0' + juce::jlimit (0, 9, digits));
    out[3] = 'f';
    out[4] = 0;
}

float roundWith (float v, float scale, float reciprocal) noexcept
{
    // The cast truncates towards zero, so adding or subtracting 0.5 rounds halves away from zero:
    // -0.25 at scale 10 becomes -2.5, then -3, then -0.3. The scaled value has to fit an int,
    // which at 7 decimals means a magnitude below about 214. Values on the same step give the
    // identical float, which positionShowing relies on when it compares with ==.
    const float x = v * scale;
    return (float) (x > 0.0f ? (int) (x + 0.5f) : (int) (x - 0.5f)) * reciprocal;
}

void formatWith (const char* format, float value, char* out)
{
    // The text is built in a local buffer first and then copied with the limit textBufferSize, so
    // out has to offer that much room.
    char buffer[64] {};
    std::snprintf (buffer, sizeof (buffer), format, (double) value);
    TarnovexParameter::copyText (out, buffer, TarnovexParameter::textBufferSize);
}

// Searches the position whose real value f (position) comes nearest to target,
// starting from a position, an error and a step; see the kinds' text parsing.
template <typename Function>
float searchPosition (float target, float position, float error, float step, float tolerance, Function f)
{
    // A candidate that is worse halves the step; one that is no worse is taken, and the step is
    // halved and turned towards the target, which assumes a rising f. For f(x) = x, target 0.3,
    // position 0 and step 0.25: 0.25 is taken, 0.375 is rejected, 0.3125 is taken, and the step
    // turns to -0.03125. Candidates are not limited to 0..1, only the result is.
    for (int trial = 0; trial < 31 && error > tolerance; ++trial)
    {
        const float candidate = position + step;
        const float value = f (candidate);
        const float d = std::abs (target - value);

        if (d > error)
        {
            step *= 0.5f;
        }
        else
        {
            position = candidate;
            error = d;
            step = (target > value ? 0.5f : -0.5f) * std::abs (step);
        }
    }

    return juce::jlimit (0.0f, 1.0f, position);
}

// A position whose shown value is exactly target (a value on the shown grid), for a
// law `shown` that rises with the position. The search above stops within its
// tolerance, which near the steep end of a curve can still show the neighbouring
// step; only then does a bisection find the step the text or value asked for.
template <typename Function>
float positionShowing (float target, float position, Function shown)
{
    // Exact comparison works because the target and the shown value come from the same rounding to
    // the same grid.
    if (shown (position) == target)
        return position;

    // A target at or beyond what an end shows gets that end. After these two tests the low end
    // shows less than the target and the high end more, which the bisection needs to start.
    float low = 0.0f, high = 1.0f;
    if (shown (low) >= target)
        return low;
    if (shown (high) <= target)
        return high;

    // Keeps shown (low) below the target and shown (high) at or above it, so high closes in on the
    // lowest position that reaches the step. It stops early once no float lies between the two.
    for (int i = 0; i < 64; ++i)
    {
        const float middle = low + (high - low) * 0.5f;
        if (middle <= low || middle >= high)
            break;

        if (shown (middle) < target)
            low = middle;
        else
            high = middle;
    }

    // A law can jump over the target between two neighbouring floats; the position that came in is
    // then kept.
    return shown (high) == target ? high : position;
}

// Splits "text" + form letter; returns the letter or 0 for an empty text.
char splitFormLetter (const std::string& text, std::string& rest)
{
    // An empty text leaves rest untouched. "12.5f" gives rest "12.5" and the letter 'f'.
    if (text.empty())
        return 0;

    rest = text.substr (0, text.size() - 1);
    return text.back();
}
}

//==============================================================================
int FloatParameter::decimalsOf (const char* decimalsText)
{
    if (decimalsText == nullptr)
        return 0;

    // Accepts "d3" as well as "3". Only one digit is read, and a text without a digit in that
    // place counts as 0 decimals.
    const char* digit = decimalsText[0] == 'd' ? decimalsText + 1 : decimalsText;
    return (digit[0] >= '0' && digit[0] <= '9') ? digit[0] - '0' : 0;
}

FloatParameter::FloatParameter (int parameterNumber, const NameInfo& row, bool isBipolar, const char* unitText,
                                float min, float max, const char* decimalsText, bool sendsNormalisedValue)
    : TarnovexParameter (parameterNumber, row, juce::NormalisableRange<float> (min, max), min, isBipolar,
                         sendsNormalisedValue)
{
    // Entry 0 holds the range the base class was built with. The pointer must be set before toReal
    // can run, and the release store makes the finished shape visible to a thread that loads it
    // with acquire.
    rangeShapes.push_back (std::make_unique<const RangeShape> (RangeShape { range, min, max - min, makeRealRange (min, max) }));
    currentRange.store (rangeShapes.back().get(), std::memory_order_release);

    setUnit (unitText);
    setDecimals (decimalsOf (decimalsText));

    // The template is the text of the end with the larger magnitude, so -54..0 with one decimal
    // gives "54.0". It uses valueFormat, which setDecimals has to fill first.
    char buffer[textBufferSize] {};
    formatReal (valueFormat, juce::jmax (std::abs (min), max), buffer);
    setDisplayTemplate (buffer);
}

juce::NormalisableRange<float> FloatParameter::makeRealRange (float min, float max)
{
    // The kinds' own laws (toReal, realToNormalised) are virtual; the range runs them
    // only once the parameter is built. A legal value stays within the ends even where
    // the shown rounding of an end falls outside ("GlideTime" shows 0.004 s as 0.00):
    // hosts reject defaults and values outside the range they were given.
    return makeHostRange (
        min, max,
        [this] (float n) { return toReal (n); },
        [this] (float v) { return realToNormalised (v); },
        [this, min, max] (float v) { return juce::jlimit (min, max, roundToDecimals (juce::jlimit (min, max, v))); });
}

void FloatParameter::setDecimals (int n)
{
    // Three decimals give scale 1000, step 0.001, "%.3f" for display and "%.5f" for the stored
    // text. The limit of 7 leaves room for those two extra digits in makeFormat's single digit.
    decimals = juce::jlimit (0, 7, n);
    scale = powerOfTen (decimals);
    reciprocalScale = 1.0f / scale;
    step = reciprocalScale;
    makeFormat (valueFormat, decimals);
    makeFormat (textFormat, decimals + 2);
}

float FloatParameter::roundToDecimals (float v) const noexcept
{
    return roundWith (v, scale, reciprocalScale);
}

void FloatParameter::formatReal (const char* format, float value, char* out) const
{
    formatWith (format, value, out);
}

float FloatParameter::toReal (float x) const
{
    // The shape is fetched once, so span and minimum belong to the same range even if another
    // thread switches it meanwhile. On -10..10 a position of 0.25 gives 0.25 * 20 - 10 = -5.
    const auto& r = rangeShape();
    return roundToDecimals (x * r.span + r.minimum);
}

ParameterValue FloatParameter::getRealValue() const
{
    return ParameterValue (toReal (getModulatedNormalised()));
}

void FloatParameter::formatValueText (float n, char* out) const
{
    formatReal (valueFormat, toReal (n), out);
}

std::string FloatParameter::getValueString() const
{
    // Takes normalisedValue itself, where getRealValue goes through getModulatedNormalised().
    char buffer[textBufferSize] {};
    formatReal (textFormat, toReal (normalisedValue.load()), buffer);
    return buffer;
}

float FloatParameter::textToNormalised (const std::string& text) const
{
    // The qualified name bypasses virtual dispatch, so this stays the linear inverse. A subclass
    // with its own law has to override the text parsing too, as LogFloatParameter does.
    return FloatParameter::realToNormalised (parseDecimalString (text));
}

float FloatParameter::realToNormalised (float real) const
{
    const auto& r = rangeShape();
    // Guards the division below against a range without width.
    if (r.span <= 0.0f)
        return 0.0f;

    const float v = juce::jlimit (r.minimum, r.minimum + r.span, real);
    return juce::jlimit (0.0f, 1.0f, (v - r.minimum) / r.span);
}

const FloatParameter::RangeShape* FloatParameter::findOrBuildRangeShape (float start)
{
    // Callers must hold rangeShapesLock, since the list is searched and may grow. The end comes
    // from the current range; only the start changes.
    const float end = rangeShape().range.end;

    // A start used before takes its range again; only a new one is built.
    for (size_t i = 1; i < rangeShapes.size(); ++i)
        if (rangeShapes[i]->minimum == start && rangeShapes[i]->range.end == end)
            return rangeShapes[i].get();

    // Growing the vector moves the unique_ptrs but not the shapes they own, and this code removes
    // none, so a pointer already handed to a lock-free reader stays valid.
    rangeShapes.push_back (std::make_unique<const RangeShape> (
        RangeShape { juce::NormalisableRange<float> (start, end, 0.001f, 1.0f), start, end - start,
                     makeRealRange (start, end) }));
    return rangeShapes.back().get();
}

void FloatParameter::setRangeStart (float start)
{
    {
        // Two threads may move the start at once (the message thread and a host's
        // state call that could not hold it); the list of built ranges is theirs to
        // share. Readers never take this lock: they see only the current pointer.
        const std::lock_guard<std::mutex> writer (rangeShapesLock);
        currentRange.store (findOrBuildRangeShape (start), std::memory_order_release);
    }

    // Sent after the lock is released, so no listener work can run while the list is held.
    sendChangeMessage();
}

void FloatParameter::prepareRangeStart (float start)
{
    const std::lock_guard<std::mutex> writer (rangeShapesLock);

    // Slots are filled from the front and are not emptied here, so the first empty one proves that
    // the start has not been prepared. Building ahead of time is what spares selectRangeStart the
    // lock and the allocation.
    for (auto& slot : preparedShapes)
    {
        const auto* prepared = slot.load (std::memory_order_acquire);
        if (prepared != nullptr && prepared->minimum == start)
            return;

        if (prepared == nullptr)
        {
            // The same range setRangeStart would make current for this start.
            slot.store (findOrBuildRangeShape (start), std::memory_order_release);
            return;
        }
    }

    jassertfalse; // more starts than slots: selectRangeStart will not find this one
}

bool FloatParameter::selectRangeStart (float start) noexcept
{
    // Takes no lock, allocates nothing and sends no change message, unlike setRangeStart. The
    // start must equal a prepared one exactly; otherwise the current range stays and the result is
    // false.
    for (auto& slot : preparedShapes)
    {
        const auto* prepared = slot.load (std::memory_order_acquire);
        if (prepared == nullptr)
            break;

        if (prepared->minimum == start)
        {
            currentRange.store (prepared, std::memory_order_release);
            return true;
        }
    }

    return false;
}

//==============================================================================
LogFloatParameter::LogFloatParameter (int parameterNumber, const NameInfo& row, bool isBipolar, const char* unitText,
                                      float min, float max, const char* decimalsText, float weight,
                                      bool sendsNormalisedValue)
    : FloatParameter (parameterNumber, row, isBipolar, unitText, min, max, decimalsText, sendsNormalisedValue),
      logMinimum (std::log10 (min)),
      logSpan (std::log10 (max) - std::log10 (min)),
      textMinimum (min),
      textSpan (max - min),
      linearWeight (juce::jlimit (0.0f, 1.0f, weight)),
      tolerance (0.005f * reciprocalScale)
{
}

float LogFloatParameter::toReal (float x) const
{
    // Position 0 gives the minimum and 1 the maximum, with equal ratios for equal distances: on
    // 0.03..30 the middle is 10^(0.5 * 3 - 1.523), about 0.949. The logarithm needs a minimum
    // above zero.
    const float logarithmic = (float) std::pow (10.0, (double) (x * logSpan + logMinimum));

    if (linearWeight > 0.0f)
        return roundToDecimals (FloatParameter::toReal (x) * linearWeight
                                + (1.0f - linearWeight) * logarithmic);

    return roundToDecimals (logarithmic);
}

float LogFloatParameter::realToNormalised (float real) const
{
    // Limiting first keeps the logarithm away from zero and negative input. The guess is the exact
    // inverse of the purely logarithmic law.
    const float c = juce::jlimit (textMinimum, textMinimum + textSpan, real);
    const float guess = (std::log10 (c) - logMinimum) / logSpan;
    const auto shown = [this] (float x) { return toReal (x); };

    // Without a linear share only the rounding can put the guess on a neighbouring step, so the
    // search is not needed.
    if (linearWeight <= 0.0f)
        return positionShowing (roundToDecimals (c), juce::jlimit (0.0f, 1.0f, guess), shown);

    const float dLow = std::abs (c - textMinimum);
    const float dHigh = std::abs (c - (textMinimum + textSpan));
    const float dGuess = std::abs (c - toReal (guess));

    float position, error, firstStep;

    // The blended law has no simple inverse, so the search starts at whichever of the low end, the
    // high end or the guess lies nearest in value. From an end the first step leads inwards; from
    // the guess it leads towards the end whose value is closer to the target.
    if (dGuess > dLow)
    {
        position = 0.0f; error = dLow; firstStep = guess * 0.5f;
    }
    else if (dGuess > dHigh)
    {
        position = 1.0f; error = dHigh; firstStep = (guess - 1.0f) * 0.5f;
    }
    else
    {
        position = guess; error = dGuess;
        firstStep = dHigh > dLow ? -guess * 0.5f : (1.0f - guess) * 0.5f;
    }

    return positionShowing (roundToDecimals (c), searchPosition (c, position, error, firstStep, tolerance, shown), shown);
}

float LogFloatParameter::textToNormalised (const std::string& text) const
{
    return realToNormalised (parseDecimalString (text));
}

//==============================================================================
FloatIntParameter::FloatIntParameter (int parameterNumber, const NameInfo& row, bool isBipolar, const char* unitText,
                                      float min, float max, const char* decimalsText, float weight,
                                      bool sendsNormalisedValue, const char* intUnitText, int intMin, int intMax)
    : LogFloatParameter (parameterNumber, row, isBipolar, unitText, min, max, decimalsText, weight,
                         sendsNormalisedValue),
      intMinimum (intMin),
      intSpan (intMax - intMin)
{
    copyText (intUnit, intUnitText, sizeof (intUnit));
    // Saves the base class's template for the float form. The call has to be qualified, because
    // this class's own copyTemplateText reads from floatTemplate.
    TarnovexParameter::copyTemplateText (floatTemplate);

    // Counts the digits of the end with the larger magnitude: 127 becomes 12, then 1, which makes
    // three digits and the template "###". A minus sign gets no place of its own.
    int largest = juce::jmax (std::abs (intMin), intMax), digits = 1;
    while (largest > 9)
    {
        largest /= 10;
        ++digits;
    }

    for (int i = 0; i < digits && i < (int) sizeof (intTemplate) - 1; ++i)
        intTemplate[i] = '#';

    // The whole numbers the form shows; a host's value in between reads as the
    // nearest, as its text would.
    const float first = (float) intMinimum, last = (float) (intMinimum + juce::jmax (1, intSpan));
    // A NormalisableRange needs an end above its start, so last lies at least 1 above first even
    // when intSpan is 0; the way back then returns 0 instead of dividing by zero.
    intRange = makeHostRange (
        first, last,
        [this] (float n) { return (float) intFor (n); },
        [this, first, last] (float v)
        {
            return intSpan > 0 ? (std::round (juce::jlimit (first, last, v)) - first) / (float) intSpan : 0.0f;
        },
        [first, last] (float v) { return std::round (juce::jlimit (first, last, v)); });
    intRange.interval = 1.0f;
}

int FloatIntParameter::intFor (float n) const noexcept
{
    // Rounds the distance from the minimum, not the final number, so the truncating cast works on
    // a value that is not negative for n in 0..1. With minimum -10 and span 20, 0.3 gives -10 +
    // (int) 6.5 = -4.
    return intMinimum + (int) (n * (float) intSpan + 0.5f);
}

int FloatIntParameter::getIntValue() const
{
    return intFor (getModulatedNormalised());
}

float FloatIntParameter::getCurrentReal() const
{
    return toReal (normalisedValue.load());
}

ParameterValue FloatIntParameter::getRealValue() const
{
    // The type of the result follows the form: an int here, a float below.
    if (intMode)
        return ParameterValue (getIntValue());

    return ParameterValue (toReal (getModulatedNormalised()));
}

float FloatIntParameter::getDisplayPosition() const
{
    return intMode ? modulatedPosition() : normalisedValue.load();
}

void FloatIntParameter::formatValueText (float n, char* out) const
{
    if (intMode)
        formatInteger (intFor (n), out);
    else
        formatReal (valueFormat, toReal (n), out);
}

void FloatIntParameter::copyUnit (char* out) const
{
    if (intMode)
        copyText (out, intUnit, sizeof (intUnit));
    else
        TarnovexParameter::copyUnit (out);
}

std::string FloatIntParameter::getValueString() const
{
    if (intMode)
    {
        char buffer[textBufferSize] {};
        copyValueText (buffer);
        return std::string (buffer) + "i";
    }

    return LogFloatParameter::getValueString() + "f";
}

float FloatIntParameter::getValueForText (const juce::String& text) const
{
    // A typed text carries no form letter, so the letter of the form now in use is added before
    // parsing.
    return juce::jlimit (0.0f, 1.0f, textToNormalised (text.toStdString() + (intMode ? "i" : "f")));
}

float FloatIntParameter::textToNormalised (const std::string& text) const
{
    std::string rest;
    // The letter decides, not intMode, so a stored "12i" is read as a whole number whichever form
    // is active. With minimum 0 and span 24 it gives 0.5. A text that ends in neither letter reads
    // as 0.
    const char form = splitFormLetter (text, rest);

    if (form == 'f')
        return LogFloatParameter::textToNormalised (rest);

    if (form == 'i' && intSpan > 0)
    {
        const int v = juce::jlimit (intMinimum, intMinimum + intSpan, parseLeadingInteger (rest));
        return juce::jlimit (0.0f, 1.0f, (float) (v - intMinimum) / (float) intSpan);
    }

    return 0.0f;
}

void FloatIntParameter::setIntMode (bool on)
{
    // The normalised value stays where it is, so the same position now reads in the other form. No
    // change message is sent from here.
    intMode.store (on);
}

void FloatIntParameter::copyTemplateText (char* out) const
{
    copyText (out, intMode.load() ? intTemplate : floatTemplate, sizeof (floatTemplate));
}

//==============================================================================
Tvx_LfoRateParameter::Tvx_LfoRateParameter (int parameterNumber, const NameInfo& row)
    : LogFloatParameter (parameterNumber, row, false, "Hz", 0.03f, 30.0f, "d3", 0.0f, false),
      syncSteps { 0.125f, 0.25f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f }
{
    copyText (syncUnit, "Cycles/B", sizeof (syncUnit));
    copyText (syncTemplate, "##", sizeof (syncTemplate));
    // Qualified for the same reason as in FloatIntParameter: the override would read the very
    // buffer being filled.
    TarnovexParameter::copyTemplateText (floatTemplate);
}

float Tvx_LfoRateParameter::getCurrentReal() const
{
    return toReal (normalisedValue.load());
}

float Tvx_LfoRateParameter::snapSyncRateFor (float n) const
{
    return snapSyncRateValue (n * syncSpan + syncMinimum);
}

float Tvx_LfoRateParameter::snapSyncRateValue (float cyclesPerBeat) const
{
    // The limited rate is rounded to hundredths before it is compared, so 0.996 counts as 1.00
    // instead of falling back to 2/3.
    const float x = juce::jlimit (syncMinimum, syncMinimum + syncSpan, cyclesPerBeat) * 100.0f;
    const float r = (float) (x > 0.0f ? (int) (x + 0.5f) : (int) (x - 0.5f)) / 100.0f;

    // From one cycle per beat upwards the fraction is dropped, not rounded: 2.75 becomes 2.
    if (r >= 1.0f)
        return (float) (int) r;

    if (r <= syncSteps.front())
        return syncSteps.front();

    // Rates between 2/3 and 1 stay at 2/3, since the next synced rate is the whole number 1.
    if (r >= syncSteps.back())
        return syncSteps.back();

    // Needs syncSteps in rising order. For 0.3 the neighbours are 0.25 and 1/3; the upper one is
    // 0.033 away and the lower 0.05, so 1/3 wins. For 0.17 the lower neighbour 0.125 is nearer.
    for (size_t i = 1; i < syncSteps.size(); ++i)
    {
        const float low = syncSteps[i - 1], high = syncSteps[i];

        if (r == low)
            return low;

        if (r <= high)
            return (high - r) <= (r - low) ? high : low; // a tie goes up
    }

    return syncSteps.back();
}

float Tvx_LfoRateParameter::snapSyncRate() const
{
    return snapSyncRateFor (modulatedPosition());
}

ParameterValue Tvx_LfoRateParameter::getRealValue() const
{
    if (syncMode)
        return ParameterValue (snapSyncRate());

    return ParameterValue (toReal (getModulatedNormalised()));
}

float Tvx_LfoRateParameter::getDisplayPosition() const
{
    return syncMode ? modulatedPosition() : normalisedValue.load();
}

void Tvx_LfoRateParameter::formatValueText (float n, char* out) const
{
    if (syncMode)
    {
        // "%f" prints six decimals; the limit of 6, terminator included, shortens "0.250000" to
        // "0.250".
        char buffer[64] {};
        std::snprintf (buffer, sizeof (buffer), "%f", (double) snapSyncRateFor (n));
        copyText (out, buffer, 6);
    }
    else
    {
        formatReal ("%.3f", toReal (n), out);
    }
}

void Tvx_LfoRateParameter::copyUnit (char* out) const
{
    copyText (out, syncMode ? syncUnit : unit, 12);
}

std::string Tvx_LfoRateParameter::getValueString() const
{
    if (syncMode)
    {
        char buffer[textBufferSize] {};
        copyValueText (buffer);
        return std::string (buffer) + "i";
    }

    return LogFloatParameter::getValueString() + "f";
}

float Tvx_LfoRateParameter::getValueForText (const juce::String& text) const
{
    return juce::jlimit (0.0f, 1.0f, textToNormalised (text.toStdString() + (syncMode ? "i" : "f")));
}

float Tvx_LfoRateParameter::textToNormalised (const std::string& text) const
{
    std::string rest;
    const char form = splitFormLetter (text, rest);

    if (form == 'f')
        return LogFloatParameter::textToNormalised (rest);

    if (form == 'i')
    {
        // The synced form shows fractions ("0.250") as well as whole numbers; a text
        // reads as the synced rate nearest it, limited to the range like every parsed
        // value (0 cycles, below the minimum, reads as the minimum).
        const float v = snapSyncRateValue (parseDecimalString (rest));
        // The position stored is that of the snapped rate, not of the number typed: "0.3i" yields
        // the position of 1/3.
        return juce::jlimit (0.0f, 1.0f, (v - syncMinimum) / syncSpan);
    }

    return 0.0f;
}

void Tvx_LfoRateParameter::setSyncMode (bool on)
{
    syncMode.store (on);
}

void Tvx_LfoRateParameter::copyTemplateText (char* out) const
{
    copyText (out, syncMode.load() ? syncTemplate : floatTemplate, sizeof (floatTemplate));
}

//==============================================================================
VolumeParameter::VolumeParameter (int parameterNumber, const NameInfo& row, bool isBipolar)
    : FloatParameter (parameterNumber, row, isBipolar, "dB", -54.0f, 0.0f, "d1", false)
{
}

ParameterValue VolumeParameter::getRealValue() const
{
    if (sendsNormalised)
        return ParameterValue (getModulatedNormalised());

    // Rounds in decibels before turning them into a gain, so the gain matches a value on the shown
    // grid. Position 1 is 0 dB and gives 1.0; position 0.5 is -27 dB and gives about 0.0447.
    const float decibels = roundToDecimals (getModulatedNormalised() * 54.0f - 54.0f);
    return ParameterValue ((float) std::pow (10.0, (double) (decibels * 0.05f)));
}

float VolumeParameter::textToNormalised (const std::string& text) const
{
    // The text shown at the bottom of the range reads back as the bottom.
    if (text.rfind ("-oo", 0) == 0)
        return 0.0f;

    return FloatParameter::textToNormalised (text);
}

void VolumeParameter::formatValueText (float n, char* out) const
{
    // Only the exact bottom shows as "-oo"; a position of 0.001 already reads "-53.9".
    if (n == 0.0f)
        copyText (out, "-oo", textBufferSize);
    else
        formatReal ("%.1f", toReal (n), out);
}

//==============================================================================
PolyFloatParameter::PolyFloatParameter (int parameterNumber, const NameInfo& row, bool isBipolar, const char* unitText,
                                        const float* pointTable, int numPoints, const char* decimalsText)
    : TarnovexParameter (parameterNumber, row,
                         juce::NormalisableRange<float> (pointTable[0], pointTable[numPoints - 1]), 0.5f, isBipolar,
                         false),
      points (pointTable),
      pointCount (numPoints)
{
    // The curve runs through the points from the second to the last but one, and the outer two
    // just shape its ends. Fewer than four points would leave no segment.
    jassert (numPoints >= 4);

    setUnit (unitText);
    decimals = juce::jlimit (0, 7, FloatParameter::decimalsOf (decimalsText));
    scale = powerOfTen (decimals);
    reciprocalScale = 1.0f / scale;
    step = reciprocalScale;
    tolerance = 0.005f * reciprocalScale;
    makeFormat (valueFormat, decimals);

    char buffer[textBufferSize] {};
    // Taken from the second and the last but one point, because those are the values the curve has
    // at positions 0 and 1.
    formatWith (valueFormat, juce::jmax (std::abs (points[1]), points[pointCount - 2]), buffer);
    setDisplayTemplate (buffer);

    const float first = points[0], last = points[pointCount - 1];
    hostRange = makeHostRange (
        first, last,
        [this] (float n) { return toReal (n); },
        [this] (float v) { return realToNormalised (v); },
        [this, first, last] (float v) { return juce::jlimit (first, last, roundToDecimals (juce::jlimit (first, last, v))); });
}

float PolyFloatParameter::roundToDecimals (float v) const noexcept
{
    return roundWith (v, scale, reciprocalScale);
}

float PolyFloatParameter::curve (float x) const
{
    // A Catmull-Rom cubic over pointCount - 3 segments, running from p1 at t = 0 to p2 at t = 1.
    // With 6 points there are 3 segments, and x = 0.5 gives 1.5: segment 1 with t = 0.5, halfway
    // between points[2] and points[3].
    const int a = pointCount - 3;
    x = juce::jlimit (0.0f, 1.0f, x);

    const int i = juce::jlimit (0, a, (int) ((float) a * x));
    const float t = (float) a * x - (float) i;

    const float p0 = points[i], p1 = points[i + 1], p2 = points[i + 2];
    // At x = 1 the index i equals a and points[i + 3] would lie past the table. There t is 0 and
    // the result is p1 alone, so the 0 used instead has no effect.
    const float p3 = i < a ? points[i + 3] : 0.0f;

    const float m = (p2 - p0) * 0.5f;
    const float c = (p1 - p2) * 1.5f + (p3 - p0) * 0.5f;
    return ((m - c + (p0 - p1) + c * t) * t + m) * t + p1;
}

float PolyFloatParameter::toReal (float x) const
{
    return roundToDecimals (curve (x));
}

ParameterValue PolyFloatParameter::getRealValue() const
{
    return ParameterValue (toReal (modulatedPosition()));
}

void PolyFloatParameter::formatValueText (float n, char* out) const
{
    formatWith (valueFormat, toReal (n), out);
}

float PolyFloatParameter::textToNormalised (const std::string& text) const
{
    return realToNormalised (parseDecimalString (text));
}

float PolyFloatParameter::realToNormalised (float real) const
{
    const float c = juce::jlimit (points[0], points[pointCount - 1], real);
    const float dLow = std::abs (c - points[0]);
    const float dHigh = std::abs (c - points[pointCount - 1]);
    const float dMiddle = std::abs (c - curve (0.5f));

    float position, error, step0;

    // Starts from position 0, 0.5 or 1, judged by how near the table's first value, the curve's
    // middle or the table's last value is to the target. The search runs on the unrounded curve,
    // whose error shrinks smoothly, and positionShowing then settles the shown step.
    if (dMiddle > dLow)
    {
        position = 0.0f; error = dLow; step0 = 0.25f;
    }
    else if (dMiddle > dHigh)
    {
        position = 1.0f; error = dHigh; step0 = -0.25f;
    }
    else
    {
        position = 0.5f; error = dMiddle; step0 = dHigh > dLow ? -0.25f : 0.25f;
    }

    return positionShowing (roundToDecimals (c), searchPosition (c, position, error, step0, tolerance, [this] (float x) { return curve (x); }),
                            [this] (float x) { return toReal (x); });
}

//==============================================================================
ModalFloatParameter::ModalFloatParameter (int parameterNumber, const NameInfo& row, bool isBipolar,
                                          const Mode* modeTable, int numModes)
    : TarnovexParameter (parameterNumber, row, juce::NormalisableRange<float> (modeTable[0].minimum, modeTable[0].maximum),
                         modeTable[0].minimum, isBipolar, false),
      shapes (sharedShapes (modeTable, numModes)),
      modes (modeTable),
      modeCount (numModes)
{
    // The base class was given the first mode's minimum as default; this moves it to the middle.
    setDefaultFromNormalised (0.5f);

    // A locked parameter keeps the value it already has.
    if (! isLocked())
        normalisedValue.store (0.5f);

    setMode (0);
}

void ModalFloatParameter::selectMode (int newMode) noexcept
{
    // The limit keeps the index inside the shapes: -1 selects mode 0, and a number past the end
    // selects the last mode. This function sends no message; setMode adds that.
    mode.store (juce::jlimit (0, modeCount - 1, newMode));

    // The default follows the mode. Another thread may switch the mode between the
    // store above and the default's: the default is taken again until it was taken
    // from the mode in force after it was stored, so the last writer leaves the
    // default of the mode that stays.
    int taken;
    do
    {
        taken = mode.load();
        const auto& r = (*shapes)[(size_t) taken].range;
        defaultValue.store (r.snapToLegalValue (r.convertFrom0to1 (0.5f)));
    }
    while (mode.load() != taken);
}

void ModalFloatParameter::setMode (int newMode)
{
    selectMode (newMode);

    // The normalised value stays and reads in the new range. Its listeners are not
    // told of a value change (to a host that would be an edit nobody made); the
    // owner restates the new real value where one is kept.
    sendChangeMessage();
}

float ModalFloatParameter::getDefaultValue() const
{
    return shape().defaultNormalised;
}

void ModalFloatParameter::copyUnit (char* out) const
{
    const auto& s = shape();
    copyText (out, s.unit, sizeof (s.unit));
}

void ModalFloatParameter::copyTemplateText (char* out) const
{
    const auto& s = shape();
    copyText (out, s.displayTemplate, sizeof (s.displayTemplate));
}

float ModalFloatParameter::roundToDecimals (const ModeShape& s, float v) noexcept
{
    return roundWith (v, s.scale, s.reciprocalScale);
}

std::shared_ptr<const ModalFloatParameter::ModeShapes> ModalFloatParameter::sharedShapes (const Mode* modes, int modeCount)
{
    // Mode tables are static data, so the table's address names its shapes. The
    // shapes live as long as a parameter holds them; the map keeps only a few bytes
    // for each table once none does.
    static std::mutex lock;
    static std::map<std::pair<const Mode*, int>, std::weak_ptr<const ModeShapes>> built;

    // Held while the shapes are built, so two parameters created at once on different threads
    // share one set instead of building two.
    const std::lock_guard<std::mutex> guard (lock);
    auto& entry = built[{ modes, modeCount }];

    // A weak_ptr yields the shapes only while some parameter still holds them; after that they are
    // built again below.
    if (auto existing = entry.lock())
        return existing;

    auto shapes = std::make_shared<ModeShapes>();
    buildShapes (*shapes, modes, modeCount);
    entry = shapes;
    return shapes;
}

void ModalFloatParameter::buildShapes (ModeShapes& shapes, const Mode* modes, int numModes)
{
    shapes.resize ((size_t) juce::jmax (1, numModes));
    for (int i = 0; i < numModes; ++i)
    {
        const auto& m = modes[i];
        auto& s = shapes[(size_t) i];

        s.range = juce::NormalisableRange<float> (m.minimum, m.maximum);
        s.minimum = m.minimum;
        s.span = m.maximum - m.minimum;
        s.decimals = juce::jlimit (0, 7, FloatParameter::decimalsOf (m.decimals));
        s.scale = powerOfTen (s.decimals);
        s.reciprocalScale = 1.0f / s.scale;
        makeFormat (s.valueFormat, s.decimals);
        copyText (s.unit, m.unit, sizeof (s.unit));

        char buffer[textBufferSize] {};
        // As with FloatParameter, the end with the larger magnitude gives the template: -24..12
        // without decimals gives "24".
        formatWith (s.valueFormat, juce::jmax (std::abs (s.minimum), s.minimum + s.span), buffer);
        copyText (s.displayTemplate, buffer, sizeof (s.displayTemplate));

        // The shape's address is its own for as long as the shapes live: the
        // vector is sized once above.
        const ModeShape* shape = &s;
        s.hostRange = makeHostRange (
            m.minimum, m.maximum,
            [shape] (float n)
            {
                return roundToDecimals (*shape, n * shape->span + shape->minimum);
            },
            [shape] (float v)
            {
                // Divides by the span, so a mode's maximum has to lie above its minimum.
                return (juce::jlimit (shape->minimum, shape->minimum + shape->span, v) - shape->minimum) / shape->span;
            },
            [shape] (float v)
            {
                const float end = shape->minimum + shape->span;
                return juce::jlimit (shape->minimum, end, roundToDecimals (*shape, juce::jlimit (shape->minimum, end, v)));
            });

        // Every mode's default is its middle.
        s.defaultNormalised = s.range.convertTo0to1 (s.range.snapToLegalValue (s.range.convertFrom0to1 (0.5f)));
    }
}

float ModalFloatParameter::toReal (float x) const
{
    const auto& s = shape();
    return roundToDecimals (s, x * s.span + s.minimum);
}

ParameterValue ModalFloatParameter::getRealValue() const
{
    // Independent of the mode: the position is spread over -1..1, so 0.75 gives 0.5. The value in
    // the mode's own range comes from toReal.
    return ParameterValue ((getModulatedNormalised() - 0.5f) * 2.0f);
}

void ModalFloatParameter::formatValueText (float n, char* out) const
{
    // One fetch of the shape serves both the rounding and the format. Calling toReal here would
    // fetch it a second time and could mix two modes if the mode changes in between.
    const auto& s = shape();
    formatWith (s.valueFormat, roundToDecimals (s, n * s.span + s.minimum), out);
}

std::string ModalFloatParameter::getValueString() const
{
    char buffer[64] {};
    std::snprintf (buffer, sizeof (buffer), "%.6f", (double) ((normalisedValue.load() - 0.5f) * 2.0f));
    return buffer;
}

float ModalFloatParameter::textToNormalised (const std::string& text) const
{
    // Reads the number as a percentage of the way from the middle to an end: "50" gives (0.5 + 1)
    // * 0.5 = 0.75, "-100" gives 0, and anything beyond 100 either way is limited to the end.
    return (juce::jlimit (-1.0f, 1.0f, parseDecimalString (text) / 100.0f) + 1.0f) * 0.5f;
}
