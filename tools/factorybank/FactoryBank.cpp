/*
 * Turns a text description of a sound bank into patch files and a list for rendering them.
 * readInit must come first, because parsing looks up parameter ids in the initial patch and
 * createPatch builds each patch on a copy of its values and tables. readSource then appends to
 * `patches`, check tests them as a set, and write makes a tree of each and saves it. Settings stay
 * in the words of the source all the way: they are resolved once while parsing, to catch errors,
 * and again in createPatch, where storedValue converts them to the units a patch holds. Errors
 * travel as a false result with the reason in `error`.
 */
#include "FactoryBank.h"

#include "Parameters/ParameterLists.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace factorybank
{
namespace
{
    const juce::Identifier parameterDataType ("parameter_data");
    const juce::Identifier wavetableDataType ("wavetable_data");

    // The list texts of each list parameter, so the sources can name values as the
    // instrument shows them.
    template <size_t N>
    juce::StringArray texts (const std::array<const char*, N>& list)
    {
        juce::StringArray result;
        for (auto* t : list)
            result.add (t);
        return result;
    }

    // Maps an id to its texts, where a text's place in the list is the number stored. A parameter
    // left out of this map is treated by resolveValue as a plain number.
    const std::map<juce::String, juce::StringArray>& listParameters()
    {
        using namespace ParameterLists;
        static const std::map<juce::String, juce::StringArray> lists {
            { "Osc1Waveform", texts (oscWaveTexts) }, { "Osc2Waveform", texts (oscWaveTexts) },
            { "NoiseType", texts (noiseTexts) }, { "AuxModDestination", texts (auxDestTexts) },
            { "GlideType", texts (glideTexts) }, { "GlideSpread", texts (glideSpreadTexts) },
            { "RingModulation", texts (ringModTexts) }, { "PitchModSum", texts (sumTexts) },
            { "AuxModSum", texts (sumTexts) }, { "FilterEnvSource", texts (envSourceTexts) },
            { "AuxModEnvSource", texts (envSourceTexts) }, { "PitchEnvSource", texts (envSourceTexts) },
            { "LFO1Waveform", texts (lfoWaveTexts) }, { "LFO2Waveform", texts (lfoWaveTexts) },
            { "LFO1Sync", texts (lfoSyncTexts) }, { "LFO2Sync", texts (lfoSyncTexts) },
            { "LFO1Retrigger", texts (offOnTexts) }, { "LFO2Retrigger", texts (offOnTexts) },
            { "FilterType", texts (filterTypeTexts) }, { "Triggering", texts (triggeringTexts) },
            { "TempoExternal", texts (tempoSourceTexts) }, { "Function", texts (functionTexts) },
            { "Arpeggio", texts (arpeggioTexts) }, { "ArpeggioOctDir", texts (arpOctaveTexts) },
            { "ArpeggioOctM1", texts (offOnTexts) }, { "ArpeggioOctP1", texts (offOnTexts) },
            { "ArpeggioOctP2", texts (offOnTexts) }, { "ArpeggioOrder", texts (arpOrderTexts) },
            { "LFOToTable1Source", texts (tableLfoTexts) }, { "LFOToTable2Source", texts (tableLfoTexts) },
            { "KeyboardHold", texts (offOnTexts) }, { "ChordMemory", texts (offOnTexts) },
            { "ChordKey", texts (chordKeyTexts) }, { "ChordMode", texts (chordModeTexts) },
            { "UnisonMode", texts (unisonTexts) }, { "ChorusState", texts (offOnTexts) },
            { "DelayLengthLeftSync", texts (delaySyncTexts) }, { "DelayLengthRightSync", texts (delaySyncTexts) },
            { "DelayFeedbackMode", texts (feedbackModeTexts) }, { "DelayState", texts (offOnTexts) },
            { "DelayLink", texts (offOnTexts) }, { "DelaySync", texts (offOnTexts) },
            { "ReverbState", texts (offOnTexts) },
            { "ModWheelDest", texts (modDestTexts) }, { "AftertouchDest", texts (modDestTexts) },
            { "ExpressionDest", texts (modDestTexts) }, { "VelocityDest", texts (veloDestTexts) },
        };
        return lists;
    }

    // Patches store each value in the linear units of its parameter's range ends,
    // while the sources give what the instrument shows: a parameter whose shown
    // value follows another law needs its position first. The laws are the
    // parameter table's: logarithmic ranges blended with a linear weight, the whole
    // beats per bar of the clock rates, the LFO rates' synced form, and the curves
    // of the LFO amounts.
    struct LogLaw { float minimum, maximum, linearWeight; };

    // Minimum and maximum serve both as the ends of the shown law and as the linear range the
    // stored value lies in. Ids without an entry are stored as shown, apart from the two LFO
    // amounts that storedValue handles first.
    const std::map<juce::String, LogLaw>& logLaws()
    {
        static const std::map<juce::String, LogLaw> laws {
            { "AmpAttack", { 0.001f, 15.0f, 0.002f } }, { "AmpDecay", { 0.001f, 30.0f, 0.002f } },
            { "AmpRelease", { 0.001f, 60.0f, 0.002f } }, { "FilterAttack", { 0.001f, 30.0f, 0.002f } },
            { "FilterDecay", { 0.001f, 30.0f, 0.002f } }, { "FilterRelease", { 0.001f, 60.0f, 0.002f } },
            { "FilterFreq", { 16.0f, 16000.0f, 0.0f } }, { "GlideTime", { 0.004f, 20.0f, 0.1f } },
            { "KbdVelToAttack", { 0.25f, 4.0f, 0.0f } }, { "KbdVelToRelease", { 0.25f, 4.0f, 0.0f } },
            { "DelayLowpass", { 1.0f, 20.0f, 0.0f } }, { "DelayHighpass", { 8.0f, 2000.0f, 0.0f } },
            { "LFO1Rate", { 0.03f, 30.0f, 0.0f } }, { "LFO2Rate", { 0.03f, 30.0f, 0.0f } },
            { "Tempo", { 16.0f, 768.0f, 0.0f } }, { "EnvRepeatRate", { 16.0f, 768.0f, 0.0f } },
            { "ArpeggioRate", { 16.0f, 768.0f, 0.0f } },
        };
        return laws;
    }

    // The position at which a monotonic law shows `real`.
    double positionOf (const std::function<double (double)>& law, double real)
    {
        // Bisection, since the blended law and the LFO curves have no simple inverse. Sixty
        // halvings narrow the interval to the limit of a double. A value beyond the law's reach
        // ends up at position 0 or 1.
        double low = 0.0, high = 1.0;
        const bool rising = law (1.0) >= law (0.0);
        for (int i = 0; i < 60; ++i)
        {
            // On a rising law a result below the target moves the lower bound up; on a falling one
            // the comparison turns round.
            const double mid = 0.5 * (low + high);
            ((law (mid) < real) == rising ? low : high) = mid;
        }
        return 0.5 * (low + high);
    }

    // A Catmull-Rom curve through the points. The outermost two only shape the slope: x = 0 gives
    // points[1], x = 1 gives points[9], and x = 0.5 gives points[5] exactly.
    double curveAt (const std::array<float, 11>& points, double x)
    {
        const int a = (int) points.size() - 3;
        x = juce::jlimit (0.0, 1.0, x);
        const int i = juce::jlimit (0, a, (int) (a * x));
        const double t = a * x - i;
        const double p0 = points[(size_t) i], p1 = points[(size_t) i + 1], p2 = points[(size_t) i + 2];
        // At the last index x is 1 and t is 0, so the fourth point has no weight and zero can
        // stand in without reading past the array.
        const double p3 = i < a ? points[(size_t) i + 3] : 0.0;
        const double m = (p2 - p0) * 0.5, c = (p1 - p2) * 1.5 + (p3 - p0) * 0.5;
        return ((m - c + (p0 - p1) + c * t) * t + m) * t + p1;
    }

    // The stored value for a shown one; `synced` when the parameter is an LFO rate
    // whose LFO follows the tempo (its value then counts cycles per beat).
    double storedValue (const juce::String& id, double shown, bool synced)
    {
        // The amounts are shown through a curve, so its position is searched for first and then
        // spread evenly between the curve's first and last entries.
        if (id == "LFOtoPitch" || id == "LFOtoFilter")
        {
            const auto& points = id == "LFOtoPitch" ? ParameterLists::pitchCurve : ParameterLists::filterCurve;
            const double n = positionOf ([&points] (double x) { return curveAt (points, x); }, shown);
            return points.front() + n * (points.back() - points.front());
        }

        const auto law = logLaws().find (id);
        if (law == logLaws().end())
            return shown;

        const double minimum = law->second.minimum, maximum = law->second.maximum;
        double n;
        // Tested ahead of `synced`, so these two always count beats. A shown 16 gives 15/63 =
        // 0.238, stored on the range 16 to 768 as about 195.05.
        if (id == "EnvRepeatRate" || id == "ArpeggioRate")
            n = (juce::jlimit (1.0, 64.0, shown) - 1.0) / 63.0; // whole beats per bar, 1 to 64
        else if (synced)
            n = (juce::jlimit (0.125, 64.0, shown) - 0.125) / 63.875;
        else
        {
            // The weight blends a straight line into the exponential; both meet at the range ends,
            // so a clamped value always has a position. FilterFreq 1200 lies at log10(75) / 3 =
            // 0.625 and is stored as about 10006.
            const double w = law->second.linearWeight;
            const double logMinimum = std::log10 (minimum), logSpan = std::log10 (maximum) - logMinimum;
            n = positionOf ([=] (double x)
                            { return w * (minimum + x * (maximum - minimum)) + (1.0 - w) * std::pow (10.0, x * logSpan + logMinimum); },
                            juce::jlimit (minimum, maximum, shown));
        }
        // Back from the position to linear units: one cycle per beat on LFO1Rate is position
        // 0.0137 and becomes about 0.4405.
        return minimum + n * (maximum - minimum);
    }

    // "a b "c d" e" -> a, b, c d, e
    juce::StringArray splitWords (const juce::String& text)
    {
        juce::StringArray words;
        // Blanks inside double quotes don't split. The quotes stay on the token until unquoted()
        // takes them off below.
        words.addTokens (text, " \t", "\"");
        words.removeEmptyStrings();
        for (auto& w : words)
            w = w.unquoted();
        return words;
    }

    juce::String numberText (double value)
    {
        // As the framework writes a double property: whole numbers with ".0".
        return juce::var (value).toString();
    }

    // Ends every tag with a comma, the last one too: "Bass, ,Dark" becomes "Bass,Dark,". Nothing
    // but blanks and commas gives an empty string, which check then refuses.
    juce::String tagList (const juce::String& commaSeparated)
    {
        juce::StringArray tags;
        tags.addTokens (commaSeparated, ",", "");
        tags.trim();
        tags.removeEmptyStrings();

        juce::String result;
        for (auto& t : tags)
            result << t << ",";
        return result;
    }

    // Reads keys parted by semicolons, such as "0 harmonics 1 0.5; 255 points 0,-1 1,1". `keys` is
    // emptied first, so a table line replaces an inherited table as a whole.
    bool parseKeys (const juce::String& text, bool oscillator, std::vector<Key>& keys, juce::String& error)
    {
        keys.clear();
        juce::StringArray parts;
        parts.addTokens (text, ";", "");
        parts.trim();
        parts.removeEmptyStrings();

        for (auto& part : parts)
        {
            auto words = splitWords (part);
            // The comma expression, used throughout for failures, stores the message and returns
            // false in one statement.
            if (words.size() < 3 || ! words[0].containsOnly ("0123456789"))
                return (error = "a table key is \"<frame> harmonics ...\" or \"<frame> points ...\": " + part), false;

            Key key;
            key.position = words[0].getIntValue();
            key.harmonic = words[1] == "harmonics";
            // Harmonics are for oscillator tables only: lineKeyTree stores points as they are and
            // has no use for a list of partials.
            if (key.position > 255 || (! key.harmonic && words[1] != "points") || (key.harmonic && ! oscillator))
                return (error = "unusable table key: " + part), false;

            for (int i = 2; i < words.size(); ++i)
            {
                if (key.harmonic)
                {
                    key.values.push_back (words[i].getDoubleValue());
                    continue;
                }

                juce::StringArray xy;
                xy.addTokens (words[i], ",", "");
                if (xy.size() < 2 || xy.size() > 3)
                    return (error = "a point is x,y or x,y,power: " + words[i]), false;
                // The power defaults to 0. It reaches the patch for LFO tables only, as
                // renderCycle joins points with straight lines.
                key.points.push_back ({ xy[0].getDoubleValue(), xy[1].getDoubleValue(), xy.size() > 2 ? xy[2].getDoubleValue() : 0.0 });
            }

            if (! key.harmonic && key.points.size() < 2)
                return (error = "a drawn key needs two points at least: " + part), false;

            keys.push_back (std::move (key));
        }

        // Both ends must be given, which also means at least two keys. Those between stay in the
        // order written.
        if (keys.size() < 2 || keys.front().position != 0 || keys.back().position != 255)
            return (error = "a table's keys run from frame 0 to frame 255"), false;

        return true;
    }

    juce::ValueTree waveKeyTree (const Key& key)
    {
        const auto cycle = renderCycle (key);

        // The whole block the instrument stores: the cycle, then zeros, little-endian.
        std::array<uint8_t, 2048> bytes {};
        // Sample i fills bytes 4i to 4i + 3, so 256 samples take the first 1024 bytes. Shifting
        // the bits out fixes the byte order whatever the machine's own is.
        for (size_t i = 0; i < cycle.size(); ++i)
        {
            uint32_t bits;
            // Copies the float's bit pattern; reading it through a cast pointer would be undefined
            // behaviour.
            std::memcpy (&bits, &cycle[i], 4);
            for (size_t b = 0; b < 4; ++b)
                bytes[i * 4 + b] = (uint8_t) ((bits >> (8 * b)) & 0xFF);
        }

        juce::ValueTree tree ("WaveSource");
        tree.setProperty ("position", key.position, nullptr);
        tree.setProperty ("data", juce::Base64::toBase64 (bytes.data(), bytes.size()), nullptr);
        return tree;
    }

    // Keeps the points themselves, where waveKeyTree stores a finished cycle.
    juce::ValueTree lineKeyTree (const Key& key)
    {
        juce::ValueTree tree ("LineSource");
        tree.setProperty ("position", key.position, nullptr);
        for (const auto& p : key.points)
        {
            juce::ValueTree point ("Point");
            point.setProperty ("x", p[0], nullptr);
            point.setProperty ("y", p[1], nullptr);
            point.setProperty ("power", p[2], nullptr);
            tree.appendChild (point, nullptr);
        }
        return tree;
    }
}

// Draws one cycle of 256 samples, from sine partials or from points, then centres and scales it.
// The phase runs from 0 to 255/256 and never reaches 1.
std::array<float, 256> renderCycle (const Key& key)
{
    std::array<double, 256> wave {};
    for (size_t s = 0; s < wave.size(); ++s)
    {
        const double phase = (double) s / 256.0;
        double v = 0.0;

        if (key.harmonic)
        {
            // The first value is the fundamental, hence h + 1: "1 0 0.5" sounds the first and
            // third partials.
            for (size_t h = 0; h < key.values.size(); ++h)
                v += key.values[h] * std::sin (juce::MathConstants<double>::twoPi * (double) (h + 1) * phase);
        }
        else
        {
            const auto& pts = key.points;
            // Holds wherever no segment covers the phase, before the first point as well as after
            // the last.
            v = pts.back()[1];
            for (size_t i = 0; i + 1 < pts.size(); ++i)
            {
                // The end of a segment belongs to the next one, so two points at the same x make a
                // clean step: with 0.5,1 followed by 0.5,-1 the sample at phase 0.5 is already -1.
                if (phase >= pts[i][0] && phase < pts[i + 1][0])
                {
                    const double span = pts[i + 1][0] - pts[i][0];
                    const double t = span > 0.0 ? (phase - pts[i][0]) / span : 0.0;
                    v = pts[i][1] + (pts[i + 1][1] - pts[i][1]) * t;
                    break;
                }
            }
        }

        wave[s] = v;
    }

    // Centred and at full scale, so every drawn table plays at the level of the
    // built-in ones.
    double mean = 0.0, peak = 0.0;
    for (auto v : wave)
        mean += v / 256.0;
    // The peak is taken around the mean, so it must wait until the whole mean is known.
    for (auto v : wave)
        peak = std::max (peak, std::abs (v - mean));

    // A wave at 1 for a quarter of the cycle and 0 elsewhere has mean 0.25 and peak 0.75, and
    // becomes 1 and -0.33. A silent key has peak 0 and stays at zero instead of being divided by
    // it.
    std::array<float, 256> cycle {};
    for (size_t s = 0; s < wave.size(); ++s)
        cycle[s] = peak > 0.0 ? (float) ((wave[s] - mean) / peak) : 0.0f;
    return cycle;
}

// Merges the groups in rising priority: set, wheel, touch, then level, so a level line wins over
// the same id anywhere else. A display destination is derived only where none of them names one.
std::map<juce::String, juce::String> allSettings (const Patch& patch)
{
    auto settings = patch.settings;
    for (const auto* c : { &patch.wheel, &patch.touch })
        for (const auto& [id, text] : c->settings)
            settings[id] = text;
    for (const auto& [id, text] : patch.level)
        settings[id] = text;

    // The panel's displays show where the mod wheel and aftertouch go.
    for (const auto& [control, controller] : { std::pair { &patch.wheel, juce::String ("ModWheel") }, std::pair { &patch.touch, juce::String ("Aftertouch") } })
        if (const auto shown = shownDestination (*control, controller); shown.isNotEmpty() && settings.count (controller + "Dest") == 0)
            settings[controller + "Dest"] = shown;
    return settings;
}

// Strings the descriptions into one paragraph, such as "Soft pad. Mod wheel: vibrato. Aftertouch:
// brightness. Macros: A, B, C, D." check measures the same text that createPatch stores.
juce::String composeNotes (const Patch& patch)
{
    juce::String notes = patch.about.trim();
    if (notes.isNotEmpty() && ! notes.endsWithChar ('.'))
        notes << ".";

    notes << " Mod wheel: " << patch.wheel.description << ". Aftertouch: " << patch.touch.description << ". Macros:";
    for (size_t i = 0; i < patch.macros.size(); ++i)
        notes << " " << patch.macros[i].label << (i + 1 < patch.macros.size() ? "," : ".");
    return notes;
}

juce::String shownDestination (const Control& control, const juce::String& controller)
{
    // The display's entries in order, by the suffix of the amount each one shows.
    static const juce::StringArray suffixes { "DriveAmount", "FilterFreqAmount", "FilterSepAmount", "FilterQAmount",
                                              "Osc1TablePosAmount", "Osc2TablePosAmount", "LFO1TablePosAmount", "LFO2TablePosAmount",
                                              "LFO1Rate", "LFO2Rate", "PitchAmount", "FilterAmount", "AuxAmount" };
    // Takes the first non-zero amount in the map's id order, not in display order.
    // ModWheelLFO1Rate leaves "LFO1Rate", entry 8, and so the ninth text of modDestTexts: the two
    // lists must keep the same order. With no match the result is empty and allSettings adds
    // nothing.
    for (const auto& [id, text] : control.settings)
        if (id.startsWith (controller) && suffixes.contains (id.substring (controller.length())) && text.getDoubleValue() != 0.0)
            return ParameterLists::modDestTexts[(size_t) suffixes.indexOf (id.substring (controller.length()))];
    return {};
}

bool Bank::readInit (const juce::File& initFile, juce::String& error)
{
    init = varnek::lyx::readPatchFile (initFile);
    // createPatch replaces tables by index, oscillators first and LFOs after, so all four must be
    // there.
    if (! init.isValid() || ! init.getChildWithName (parameterDataType).isValid()
        || init.getChildWithName (wavetableDataType).getNumChildren() != 4)
        return (error = "not an initial patch with four tables: " + initFile.getFullPathName()), false;
    return true;
}

// Gives the number for a setting as text, without converting its units. The id must exist in the
// initial patch, which is why readInit has to have run.
bool Bank::resolveValue (const juce::String& id, const juce::String& text, juce::String& value, juce::String& error) const
{
    if (! init.getChildWithName (parameterDataType).getChildWithProperty ("id", id).isValid())
        return (error = "no parameter " + id), false;

    const auto& lists = listParameters();
    if (auto list = lists.find (id); list != lists.end())
    {
        // Texts match without regard to case and are tried before indices, so a list whose texts
        // are digits reads them as texts. The third entry yields "2.0", whether named or given as
        // 2.
        const int index = list->second.indexOf (text, true);
        if (index >= 0)
            return (value = numberText (index)), true;
        if (text.containsOnly ("0123456789") && text.getIntValue() < list->second.size())
            return (value = numberText (text.getIntValue())), true;
        return (error = id + " has no value \"" + text + "\""), false;
    }

    // Exponents and units are refused: "1200" passes, "1e3" and "1200 Hz" don't.
    if (! text.containsOnly ("-+.0123456789") || text.isEmpty())
        return (error = id + " takes a number, not \"" + text + "\""), false;

    value = numberText (text.getDoubleValue());
    return true;
}

bool Bank::parseSettings (const juce::String& text, std::map<juce::String, juce::String>& into, juce::String& error) const
{
    juce::StringArray words;
    // Not splitWords, as the quotes sit inside the word: Id="two words" stays one token, and the
    // value loses its quotes after the split at the first '='.
    words.addTokens (text, " \t", "\"");
    words.removeEmptyStrings();

    for (auto& word : words)
    {
        const auto id = word.upToFirstOccurrenceOf ("=", false, false);
        const auto given = word.fromFirstOccurrenceOf ("=", false, false).unquoted();
        if (id.isEmpty() || ! word.containsChar ('='))
            return (error = "a setting is Id=value: " + word), false;

        // Kept as written (the benchmark sets them so); resolved when the patch is made.
        juce::String value;
        if (! resolveValue (id, given, value, error))
            return false;
        // A repeated id takes its last value. On a patch line this overrides what came from the
        // family and leaves the family's other settings in place.
        into[id] = given;
    }
    return true;
}

// Applies one "key: value" line to a patch or to the family's defaults. Lines for set and level
// add to what was inherited, while wheel, touch, chord, macro and table lines replace it.
bool Bank::applyLine (Patch& target, const juce::String& key, const juce::String& value, juce::String& error) const
{
    auto control = [&] (Control& c)
    {
        // Starts from nothing, so a patch's own wheel or touch line drops the family's settings
        // for it. Without a '|' the whole value is the description and no setting follows.
        c = {};
        c.description = value.upToFirstOccurrenceOf ("|", false, false).trim();
        return parseSettings (value.fromFirstOccurrenceOf ("|", false, false), c.settings, error);
    };

    if (key == "category") target.category = value;
    else if (key == "types") target.types = tagList (value);
    else if (key == "timbres") target.timbres = tagList (value);
    else if (key == "about") target.about = value;
    else if (key == "phrase") target.phrase = value;
    else if (key == "tail") target.tail = value.getDoubleValue();
    else if (key == "pitched") target.pitched = value == "yes";
    else if (key == "set") return parseSettings (value, target.settings, error);
    else if (key == "level") return parseSettings (value, target.level, error);
    else if (key == "wheel") return control (target.wheel);
    else if (key == "touch") return control (target.touch);
    else if (key == "chord")
    {
        target.chord.clear();
        for (auto& n : splitWords (value))
            target.chord.push_back (n.getIntValue());
    }
    else if (key.startsWith ("macro") && key.length() == 6 && key.getLastCharacter() >= '1' && key.getLastCharacter() <= '4')
    {
        // "Bright | FilterFreq +25% | opens the filter" gives the label Bright and one mapping of
        // FilterFreq by 0.25.
        juce::StringArray fields;
        fields.addTokens (value, "|", "");
        fields.trim();
        if (fields.size() != 3)
            return (error = "a macro is \"Label | Id +25% ... | what it does\""), false;

        Macro macro;
        macro.label = fields[0];
        macro.description = fields[2];
        const auto words = splitWords (fields[1]);
        // Steps over complete pairs of target and amount; a word left over at the end is caught by
        // the odd count below.
        for (int i = 0; i + 1 < words.size(); i += 2)
        {
            // Mapped ids are checked here because createPatch writes them out without looking them
            // up.
            if (! init.getChildWithName (parameterDataType).getChildWithProperty ("id", words[i]).isValid())
                return (error = "no parameter " + words[i]), false;
            if (! words[i + 1].endsWithChar ('%'))
                return (error = "a macro amount is in percent: " + words[i + 1]), false;
            macro.mappings.emplace_back (words[i], words[i + 1].dropLastCharacters (1).getDoubleValue() / 100.0);
        }
        if (words.size() % 2 != 0 || macro.mappings.empty())
            return (error = "a macro maps targets with amounts: " + fields[1]), false;
        target.macros[(size_t) (key.getLastCharacter() - '1')] = macro;
    }
    else if (key == "osc1" || key == "osc2" || key == "lfo1" || key == "lfo2")
    {
        const bool oscillator = key.startsWith ("osc");
        // osc1, osc2, lfo1 and lfo2 become 0 to 3, the order of the tables in the initial patch.
        // createPatch relies on the oscillators being below 2.
        const size_t table = (size_t) (key.getLastCharacter() - '1') + (oscillator ? 0 : 2);
        return parseKeys (value, oscillator, target.tables[table], error);
    }
    else
        return (error = "unknown key \"" + key + "\""), false;

    return true;
}

// Reads the file line by line, with `current` naming what a line applies to: the family's defaults
// until the first patch line, then that patch. Patches are added to those already held, so several
// sources can make up one bank.
bool Bank::readSource (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
        return (error = "no bank file " + file.getFullPathName()), false;

    juce::StringArray lines;
    file.readLines (lines);

    Patch family;
    Patch* current = &family;

    for (int n = 0; n < lines.size(); ++n)
    {
        // A '#' starts a comment wherever it stands, even inside quotes.
        const auto line = lines[n].upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        const auto where = file.getFileName() + ":" + juce::String (n + 1);
        const auto key = line.upToFirstOccurrenceOf (":", false, false).trim();
        // Splits at the first colon only, so a value may contain more of them.
        const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
        if (! line.containsChar (':'))
            return (error = where + ": a line is \"key: value\""), false;

        if (key == "family")
        {
            // Clears the defaults for the patches to come. Those already made hold copies and
            // don't change.
            family = {};
            current = &family;
            continue;
        }

        if (key == "patch")
        {
            // Copies the family as it stands now. Growing the vector can move its elements, so
            // `current` has to be set again after each push_back.
            patches.push_back (family);
            patches.back().name = value;
            patches.back().where = where;
            current = &patches.back();
            continue;
        }

        if (! applyLine (*current, key, value, error))
            return (error = where + ": " + error), false;
    }

    return true;
}

bool Bank::check (juce::String& error) const
{
    // Starts with Init, so no patch can take that name.
    juce::StringArray names { "Init" };
    for (const auto& p : patches)
    {
        // Puts the patch's place in the source and its name before the reason, and returns false
        // for the caller to pass on.
        auto fail = [&] (const juce::String& what) { error = p.where + ": " + p.name + ": " + what; return false; };

        // write uses the name unchanged as the file name.
        if (varnek::lyx::makeSafeFileName (p.name) != p.name)
            return fail ("the name must be usable as a file name as it is");
        // Case is ignored: "Bass" and "bass" would be one file where the file system doesn't tell
        // them apart.
        if (names.contains (p.name, true))
            return fail ("a second patch of this name");
        names.add (p.name);

        if (p.category.isEmpty() || p.types.isEmpty() || p.timbres.isEmpty() || p.about.isEmpty())
            return fail ("category, types, timbres and about are needed");
        if (p.wheel.description.isEmpty() || p.touch.description.isEmpty())
            return fail ("say what the mod wheel and aftertouch do");
        for (const auto& m : p.macros)
            if (m.label.isEmpty() || m.mappings.empty())
                return fail ("four labelled macros are needed");
        if (! p.chord.empty() && p.settings.count ("ChordMemory") == 0)
            return fail ("a stored chord needs ChordMemory=On");
        if (const auto notes = composeNotes (p); notes.length() > maxNotesLength)
            return fail ("the notes run to " + juce::String (notes.length()) + " characters, more than the save form's "
                         + juce::String (maxNotesLength) + ": shorten what it is");
    }
    return true;
}

juce::ValueTree Bank::createPatch (const Patch& p) const
{
    auto patch = varnek::lyx::createEmptyPatchTree();

    // A ValueTree is a handle to shared data, so what is set on this child shows in `patch`
    // without being put back.
    auto metadata = patch.getChildWithName ("metadata");
    metadata.setProperty ("name", p.name, nullptr);
    metadata.setProperty ("author", "Varnek", nullptr);
    metadata.setProperty ("collection", "Factory", nullptr);
    metadata.setProperty ("notes", composeNotes (p), nullptr);
    metadata.setProperty ("category", p.category, nullptr);
    metadata.setProperty ("types", p.types, nullptr);
    metadata.setProperty ("timbres", p.timbres, nullptr);

    const auto settings = allSettings (p);

    auto parameters = patch.getChildWithName (parameterDataType);
    // Starts from a copy of the initial values, so whatever the patch doesn't set keeps them and
    // `init` itself stays untouched for the next patch.
    parameters.copyPropertiesAndChildrenFrom (init.getChildWithName (parameterDataType), nullptr);
    for (auto child : parameters)
    {
        const auto id = child.getProperty ("id").toString();
        juce::String value, unused;
        // A text that can't be resolved would leave the initial value standing. Its message is
        // dropped, as parseSettings has already refused such texts.
        if (auto s = settings.find (id); s != settings.end() && resolveValue (id, s->second, value, unused))
        {
            // "ENV Rate Clock" and "Midi" follow the tempo; "Free" and "Lock" do not.
            const auto syncId = id.upToFirstOccurrenceOf ("Rate", false, false) + "Sync";
            // LFO1Rate looks for LFO1Sync. Only the patch's own settings count, so an LFO whose
            // sync isn't set there has its rate read as unsynced.
            juce::String syncIndex;
            const auto sync = settings.find (syncId);
            const bool synced = id.startsWith ("LFO") && sync != settings.end()
                                && resolveValue (syncId, sync->second, syncIndex, unused) && syncIndex.getIntValue() >= 2;
            // Passing through float rounds the value to single precision before it is written as
            // text.
            child.setProperty ("value", numberText ((double) (float) storedValue (id, value.getDoubleValue(), synced)), nullptr);
        }
    }

    if (! p.chord.empty())
    {
        juce::ValueTree chords ("chords");
        for (int note : p.chord)
        {
            juce::ValueTree key ("key");
            key.setProperty ("note", note, nullptr);
            key.setProperty ("velocity", 100, nullptr);
            key.setProperty ("aftertouch", 0, nullptr);
            chords.appendChild (key, nullptr);
        }
        // Goes in as the third child, ahead of whatever stood there, not at the end.
        patch.addChild (chords, 2, nullptr);
    }

    auto macros = patch.getChildWithName ("macro_data");
    for (size_t i = 0; i < p.macros.size(); ++i)
    {
        // Again a handle: the name and mappings land in the tree of the patch itself.
        auto macro = macros.getChild ((int) i);
        macro.setProperty ("name", p.macros[i].label, nullptr);
        for (const auto& [id, amount] : p.macros[i].mappings)
        {
            juce::ValueTree mapping ("Mapping");
            mapping.setProperty ("id", id, nullptr);
            mapping.setProperty ("amount", amount, nullptr);
            macro.appendChild (mapping, nullptr);
        }
    }

    // A deep copy is needed here, since removing children through a shared handle would empty the
    // initial patch's tables for every later patch.
    auto tables = init.getChildWithName (wavetableDataType).createCopy();
    for (size_t t = 0; t < p.tables.size(); ++t)
    {
        // A table the patch doesn't draw stays as in the initial patch.
        if (p.tables[t].empty())
            continue;

        auto table = tables.getChild ((int) t);
        // Removes only the keys; the properties of the table node remain.
        table.removeAllChildren (nullptr);
        for (const auto& key : p.tables[t])
            table.appendChild (t < 2 ? waveKeyTree (key) : lineKeyTree (key), nullptr);
    }
    patch.appendChild (tables, nullptr);
    return patch;
}

// Writes one file per patch and, once all of them are written, the render list. It stops at the
// first failure and deletes nothing, so files of patches since renamed stay in the folder. check
// isn't called from here.
bool Bank::write (const juce::File& folder, const juce::File& renderList, juce::String& error) const
{
    if (! folder.createDirectory())
        return (error = "cannot make " + folder.getFullPathName()), false;

    juce::String list;
    for (const auto& p : patches)
    {
        const auto file = folder.getChildFile (p.name + ".xml");
        // The null line ending passed below leaves the text's own line breaks alone, so the
        // comparison can match on the next run.
        const auto text = varnek::lyx::createPatchXmlText (createPatch (p));

        // Unchanged files keep their time, so the embedding is not made again for nothing.
        if (! (file.existsAsFile() && file.loadFileAsString() == text) && ! file.replaceWithText (text, false, false, nullptr))
            return (error = "cannot write " + file.getFullPathName()), false;

        // One line per patch: name, category, phrase, tail, pitched or not, then the settings, as
        // in "Soft|Pad|pad|2.0|pitched|FilterFreq=1200;".
        list << p.name << "|" << p.category << "|" << p.phrase << "|" << numberText (p.tail) << "|"
             << (p.pitched ? "pitched" : "unpitched") << "|";
        // Settings go out as the source words them, in shown units, not as the converted numbers
        // in the patch file.
        for (const auto& [id, text] : allSettings (p))
            list << id << "=" << text << ";";
        list << "\n";
    }

    // The list, too, is rewritten only when its text differs.
    if (! (renderList.existsAsFile() && renderList.loadFileAsString() == list) && ! renderList.replaceWithText (list, false, false, nullptr))
        return (error = "cannot write " + renderList.getFullPathName()), false;
    return true;
}
}
