/*
 * Turns a patch of the previous product version into a current patch tree. The old data is read
 * twice, once with converted names and normalised values and once as raw value texts, and both
 * readings are indexed in a Work object that the remap steps share. Each step reads the old
 * readings or the growing new tree and writes back by parameter identifier. The order is fixed:
 * steps that write normalised positions run first, convertToRangeValues then rewrites the entries
 * as range values, and later steps write range values directly. The legacy parameter set is used
 * as a calculator whose modes and values change along the way.
 */
#include "LegacyCodebase/Conversion/LegacyPatchConverter.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include "LegacyCodebase/Conversion/LegacyChunkReader.h"
#include "LegacyCodebase/Conversion/LegacyWavetables.h"
#include "LegacyCodebase/PatchFileHandler.h"
#include "Parameters/Tvx_ValueTreeState.h"
#include "VK_Shared_Lib/Library/PatchFile.h"


#include <cmath>
#include <map>

namespace
{
    // Node types and property names. The patch, parameter and chords nodes are looked up in the
    // old trees, metadata and parameter_data in the new one, while name, value and version are
    // used on both sides.
    const juce::Identifier patchType ("patch");
    const juce::Identifier parameterType ("parameter");
    const juce::Identifier chordsType ("chords");
    const juce::Identifier& metadataType = varnek::IDs::metadata;
    const juce::Identifier& parameterDataType = varnek::IDs::parameter_data;
    const juce::Identifier& nameProperty = varnek::IDs::name;
    const juce::Identifier valueProperty ("value");
    const juce::Identifier& idProperty = varnek::IDs::id;
    const juce::Identifier versionProperty ("version");
    const juce::Identifier& collectionProperty = varnek::IDs::collection;

    // Rounds halves away from zero. Old values are small; anything absurd (or not a
    // number) is held to a range where the cast is defined.
    int nearest (double v) noexcept
    {
        // Must come before the limit below, because limiting does not turn a NaN into a usable
        // number.
        if (! std::isfinite (v))
            return 0;
        v = juce::jlimit (-1.0e6, 1.0e6, v);
        return (int) (v >= 0.0 ? std::floor (v + 0.5) : std::ceil (v - 0.5));
    }

    // The old "parameter" children by "name" (the first of a name wins), so a chunk
    // with very many children costs one pass, not one pass per look-up.
    class ParameterIndex
    {
    public:
        // Uses emplace, which leaves an existing key alone, so a duplicate name does not replace
        // the first child. The map holds ValueTree handles to the same nodes, not deep copies.
        void build (const juce::ValueTree& patch)
        {
            for (auto child : patch)
                if (child.hasType (parameterType))
                    children.emplace (child[nameProperty].toString(), child);
        }

        // Returns an invalid tree for an unknown name. Reading a property of an invalid tree gives
        // an empty value, which text() relies on.
        juce::ValueTree find (const juce::String& name) const
        {
            const auto found = children.find (name);
            return found != children.end() ? found->second : juce::ValueTree();
        }

    private:
        std::map<juce::String, juce::ValueTree> children;
    };

    // A value as a number: true is 1, false 0, text read as a number; what is not a
    // finite number reads as 0.
    double toNumber (const juce::var& v)
    {
        // Booleans and strings are handled by type before the general cast. The final check keeps
        // infinities and NaN out of the arithmetic in the remap steps.
        double d = 0.0;
        if (v.isBool())
            d = (bool) v ? 1.0 : 0.0;
        else if (v.isString())
            d = v.toString().getDoubleValue();
        else
            d = (double) v;
        return std::isfinite (d) ? d : 0.0;
    }

    // The positions in these two lists are the source and destination numbers used in
    // remapControllerRoutes, so reordering them would redirect routes. Source 1 with destination
    // 5, for example, names AftertouchFilterAmount.
    constexpr const char* sourceWords[] { "ModWheel", "Aftertouch", "Expression", "Velocity" };
    constexpr const char* destinationWords[] { "DriveAmount", "FilterFreqAmount", "FilterSepAmount", "FilterQAmount",
                                               "PitchAmount", "FilterAmount", "AuxAmount" };

    // Joins the two words into a current parameter identifier. Both indexes are clamped, so an
    // out-of-range number lands on the nearest end of its list instead of reading past it.
    juce::String routeTarget (int source, int destination)
    {
        return juce::String (sourceWords[juce::jlimit (0, 3, source)])
             + destinationWords[juce::jlimit (0, 6, destination)];
    }
}

// The three trees of one conversion and the accessors the steps share.
struct LegacyPatchConverter::Work
{
    // The converted reading supplies numbers through old() and the raw reading supplies wording
    // through text(). A step picks the one it needs, since words such as "Clock" cannot be
    // recovered from a position.
    juce::ValueTree convertedPatch; // "patch" of the converted old tree
    juce::ValueTree rawPatch;       // "patch" of the raw old tree
    ParameterIndex converted, raw;
    juce::ValueTree newPatch;
    juce::ValueTree parameterData;

    // The old normalised value; 0 when absent.
    double old (const juce::String& id) const
    {
        const auto child = converted.find (id);
        return child.isValid() ? toNumber (child[valueProperty]) : 0.0;
    }

    // The old value text; "" when absent.
    juce::String text (const juce::String& id) const
    {
        return raw.find (id)[valueProperty].toString();
    }

    // Finds the entry in the new patch by its id property and returns an invalid tree if there is
    // none. The handle refers to the live node, so set() changes the patch itself.
    juce::ValueTree entry (const juce::String& id) const
    {
        return parameterData.getChildWithProperty (idProperty, id);
    }

    // An identifier without an entry is silently ignored. The value must be in the form the
    // current stage expects: normalised before convertToRangeValues, a range value after it.
    void set (const juce::String& id, const juce::var& value)
    {
        auto e = entry (id);
        if (e.isValid())
            e.setProperty (valueProperty, value, nullptr);
    }

    // Caps only the top, because summed controller amounts can exceed 1. A negative sum passes
    // through here and is raised to 0 by the clamp in rangeValueOf.
    void setLimited (const juce::String& id, double value) { set (id, juce::jmin (1.0, value)); }

    // Reads the new patch, unlike old(), so the result depends on which steps have already run.
    double value (const juce::String& id) const { return toNumber (entry (id)[valueProperty]); }
};

//==============================================================================
LegacyPatchConverter::LegacyPatchConverter (Tvx_ValueTreeState& parameterTree) : parameters (parameterTree) {}

// Maps a normalised position to a stored value by straight interpolation, without using any skew
// the range may have. On a range of 0 to 14, a position of 0.5 gives 7. A position that is not
// finite counts as 0.
float LegacyPatchConverter::rangeValueOf (const juce::RangedAudioParameter& parameter, float normalised)
{
    // Patches store values linearly between the ends of the stored range.
    const auto* product = dynamic_cast<const TarnovexParameter*> (&parameter);
    const auto& range = product != nullptr ? product->getStoredRange() : parameter.getNormalisableRange();
    const float n = std::isfinite (normalised) ? juce::jlimit (0.0f, 1.0f, normalised) : 0.0f;
    const float v = range.start + n * (range.end - range.start);

    // Whole-number and choice parameters are rounded after the interpolation. In the default
    // rounding mode std::nearbyint sends halves to the even neighbour, so 2.5 becomes 2 here while
    // nearest() gives 3.
    const bool whole = dynamic_cast<const IntParameter*> (&parameter) != nullptr
                    || dynamic_cast<const StringParameter*> (&parameter) != nullptr;

    // A range may run downwards, and jlimit needs its lower bound first.
    const float lo = juce::jmin (range.start, range.end), hi = juce::jmax (range.start, range.end);
    return whole ? juce::jlimit (lo, hi, std::nearbyint (v)) : juce::jlimit (lo, hi, v);
}

// Loads the file once for each reading. If either reading fails the result is an invalid tree,
// which callers must test for.
juce::ValueTree LegacyPatchConverter::convert (const juce::String& path)
{
    const auto convertedOld = readLegacyPatchTree (legacyParameters, path.toStdString(), true);
    if (! convertedOld.isValid())
        return {};

    const auto rawOld = readLegacyPatchTree (legacyParameters, path.toStdString(), false);
    if (! rawOld.isValid())
        return {};

    return convertTrees (convertedOld, rawOld, juce::File (path).getFileNameWithoutExtension());
}

// Does the same from memory. The bytes are parsed twice, so the data must stay valid and unchanged
// through both readings.
juce::ValueTree LegacyPatchConverter::convertChunk (const void* data, size_t numBytes, const juce::String& fileName)
{
    const auto convertedOld = readLegacyChunk (legacyParameters, data, numBytes, true);
    if (! convertedOld.isValid())
        return {};

    const auto rawOld = readLegacyChunk (legacyParameters, data, numBytes, false);
    if (! rawOld.isValid())
        return {};

    return convertTrees (convertedOld, rawOld, fileName);
}

juce::ValueTree LegacyPatchConverter::convertTrees (const juce::ValueTree& convertedOld, const juce::ValueTree& rawOld,
                                                    const juce::String& fileName)
{
    if (! convertedOld.isValid() || ! rawOld.isValid())
        return {};

    Work work;
    work.convertedPatch = convertedOld.getChildWithName (patchType);
    work.rawPatch = rawOld.getChildWithName (patchType);

    // A chunk without its patch carries nothing to convert.
    if (! work.convertedPatch.isValid() || ! work.rawPatch.isValid())
        return {};

    // Both indexes must be built before the first call to old() or text(), which would otherwise
    // report every parameter as absent.
    work.converted.build (work.convertedPatch);
    work.raw.build (work.rawPatch);

    // Metadata.
    work.newPatch = varnek::lyx::createEmptyPatchTree();
    auto metadata = work.newPatch.getChildWithName (metadataType);
    // The name stored in the patch takes precedence, and the file name stands in only when that is
    // empty.
    auto name = work.convertedPatch[nameProperty].toString();
    if (name.isEmpty())
        name = fileName;
    metadata.setProperty (nameProperty, name, nullptr);
    metadata.setProperty (versionProperty, convertedOld[versionProperty].toString(), nullptr);
    metadata.setProperty (collectionProperty, "User", nullptr);

    // Every current parameter at its default, or at its old position where the
    // identifier stayed the same.
    work.parameterData = work.newPatch.getChildWithName (parameterDataType);
    // If the empty patch has no parameter node, one is created and attached at once. The handle
    // and the attached node are the same object, so entries added later through work.parameterData
    // appear in newPatch.
    if (! work.parameterData.isValid())
    {
        work.parameterData = juce::ValueTree (parameterDataType);
        work.newPatch.appendChild (work.parameterData, nullptr);
    }

    const auto liveState = parameters.copyState();
    for (auto child : liveState)
    {
        const auto id = child[idProperty].toString();
        // Children of the state that do not correspond to a parameter are left out of the patch.
        auto* live = parameters.getParameter (id);
        if (live == nullptr)
            continue;

        // A node can have only one parent, so a copy is appended. The copy keeps the child's other
        // properties, and its live value is replaced by the default so that current settings do
        // not leak into the patch.
        auto copy = child.createCopy();
        copy.setProperty (valueProperty, live->getDefaultValue(), nullptr);

        const auto old = work.converted.find (id);
        if (old.isValid())
            copy.setProperty (valueProperty, old[valueProperty], nullptr);

        work.parameterData.appendChild (copy, nullptr);
    }

    // Chord memory.
    const auto chords = convertedOld.getChildWithName (chordsType);
    if (chords.isValid())
        work.newPatch.appendChild (chords.createCopy(), nullptr);

    // Normalised remaps.
    remapControllerRoutes (work);
    // These steps read old positions and write normalised ones. They may exceed 0 to 1 slightly or
    // hold a boolean, because convertToRangeValues later reads entries through toNumber and clamps
    // them.
    remapLfoWaveform (work);
    remapLfoSync (work);
    remapOsc2Detune (work);
    remapDelayLevels (work);
    remapDelayLength (work);
    // One old bend amount now feeds both directions.
    work.set ("BendRangeUp", work.old ("BendAmount"));
    work.set ("BendRangeDown", work.old ("BendAmount"));

    // The dividing line between the two stages. A normalised write placed after this call would be
    // stored as if it were a range value, and a range value written before it would be clamped to
    // 1 and scaled again.
    convertToRangeValues (work);

    // Range-value remaps. The old filter separation text is already in semitones.
    work.set ("FilterSep", TarnovexParameter::parseDecimalString (work.text ("FilterSep").toStdString()));

    // The tempo and LFO rate steps need range values in the new patch and the old texts.
    remapTempo (work);
    remapSyncedLfoRates (work);

    juce::ValueTree tables ("Wavetables");
    LegacyWavetables::chooseOscillatorTables (tables, work.rawPatch);
    remapOscillatorWaveforms (work);

    // Assemble: the harmonic levels live on only as the tables.
    const auto wavetableData = LegacyWavetables::createWavetableData (tables);
    // Runs backwards because removing a child shifts the ones after it, and a forward loop would
    // skip entries.
    for (int i = work.parameterData.getNumChildren(); --i >= 0;)
    {
        const auto id = work.parameterData.getChild (i)[idProperty].toString();
        if (id.startsWith ("W1") || id.startsWith ("W2"))
            work.parameterData.removeChild (i, nullptr);
    }

    work.newPatch.appendChild (wavetableData, nullptr);
    return work.newPatch;
}

//==============================================================================
void LegacyPatchConverter::remapControllerRoutes (Work& work)
{
    struct Route
    {
        const char* amount;
        const char* selector;
        int destination;
        int source = 0;
        double value = 0.0;
    };

    // The last number is the destination index in destinationWords, so 5 is FilterAmount, 4 is
    // PitchAmount and 6 is AuxAmount.
    Route routes[] { { "ModToFilter", "FilterController", 5 },
                     { "ModToPitch", "PitchController", 4 },
                     { "AuxModWheel", "AuxController", 6 } };

    // The four sources lie a third apart and the seven destinations a sixth apart. A stored
    // destination of 0.8333 times 6 rounds to 5.
    auto controllerSource = [&] (int c) { return nearest (3.0 * work.old ("Controller" + juce::String (c) + "Source")); };
    auto controllerDest = [&] (int c) { return nearest (6.0 * work.old ("Controller" + juce::String (c) + "Dest")); };
    auto controllerAmount = [&] (int c) { return work.old ("Controller" + juce::String (c) + "Amount"); };

    // The dedicated routes, with any generic controller on the same cell added.
    for (auto& route : routes)
    {
        // Selector positions 0, 0.5, 1 are Mod Wheel, Expression, Aftertouch.
        static constexpr int selectorSources[] { 0, 2, 1 };
        // An old selector at 0.5 gives 1 after doubling, which the table turns into source 2,
        // Expression. The table is needed because the selector's order differs from that of
        // sourceWords.
        route.source = selectorSources[juce::jlimit (0, 2, nearest (2.0 * work.old (route.selector)))];

        // Amounts are centred on 0.5, so they are added in a range of -1 to 1 and then mapped
        // back. A dedicated amount of 0.75 gives 0.5, a matching controller at 0.6 adds 0.2, and
        // the total of 0.7 is stored as 0.85.
        double b = 2.0 * work.old (route.amount) - 1.0;
        for (int c = 1; c <= 2; ++c)
            if (controllerDest (c) == route.destination && controllerSource (c) == route.source)
                b += 2.0 * controllerAmount (c) - 1.0;

        route.value = (b + 1.0) / 2.0;
    }

    // The generic controllers are written first, so that a dedicated route on the same cell then
    // overwrites them with the sum that already includes them.
    for (int c = 1; c <= 2; ++c)
        work.setLimited (routeTarget (controllerSource (c), controllerDest (c)), controllerAmount (c));

    // A total of exactly 0 writes nothing and leaves the cell as it stands. An absent dedicated
    // amount with no matching controller gives that result.
    for (int source = 0; source < 4; ++source)
        for (auto& route : routes)
            if (route.source == source && route.value != 0.0)
                work.setLimited (routeTarget (source, route.destination), route.value);
}

// Recovers the shape number from steps of 1/11 and stores it in steps of 1/12. Shape 3 moves from
// 0.2727 to 0.25, and the last old shape moves from 1 to 0.9167. Copying the old position
// unchanged would select the wrong shape for the higher numbers.
void LegacyPatchConverter::remapLfoWaveform (Work& work)
{
    // The old twelve shapes are the first twelve of the current thirteen.
    for (auto id : { "LFO1Waveform", "LFO2Waveform" })
        work.set (id, nearest (11.0 * work.old (id)) / 12.0);
}

// Splits one old sync text into a mode and a retrigger switch. The switch depends only on "RT"
// appearing in the text, whatever the mode.
void LegacyPatchConverter::remapLfoSync (Work& work)
{
    const std::pair<const char*, const char*> lfos[] { { "LFO1Sync", "LFO1Retrigger" }, { "LFO2Sync", "LFO2Retrigger" } };

    for (const auto& [syncId, retriggerId] : lfos)
    {
        const auto s = work.text (syncId);

        if (s.contains ("RT"))
            work.set (retriggerId, true);

        // Mode 3 is the fallback for "br" texts and for words other than Free, Lock and Clock.
        // Only the part before the first hyphen is compared, and a text without a hyphen is
        // compared whole.
        int mode = 3;
        if (! s.contains ("br"))
        {
            const auto word = s.upToFirstOccurrenceOf ("-", false, false);
            mode = word == "Free" ? 0 : (word == "Lock" ? 1 : (word == "Clock" ? 2 : 3));
        }

        // Modes 0 to 3 become the positions 0, 1/3, 2/3 and 1. The later steps depend on mode 3
        // surviving the conversion as a value above 2.
        work.set (syncId, mode / 3.0);
    }
}

void LegacyPatchConverter::remapOsc2Detune (Work& work)
{
    auto* live = parameters.getParameter ("Osc2Detune");
    if (live == nullptr)
        return;

    // Combines transposition and fine tuning into one amount in cents. A transpose position of 1
    // gives 7 semitones and a detune position of 0.75 gives 25 cents, so the total is 725. Both
    // are read from the old patch, so the entry being overwritten does not affect the sum.
    const int semitones = nearest (14.0 * work.old ("Osc2Transpose") - 7.0);
    const int cents = nearest (100.0 * work.old ("Osc2Detune") - 50.0);
    const double total = 100.0 * semitones + cents;

    const auto* product = dynamic_cast<const TarnovexParameter*> (live);
    const auto& range = product != nullptr ? product->getStoredRange() : live->getNormalisableRange();
    work.set ("Osc2Detune", (total - range.start) / (range.end - range.start));
}

// Folds the old overall level into each side: a side at 0.8 with a level of 0.5 becomes 0.4. An
// EffectActive value of 0, or an absent one, turns all three effects off.
void LegacyPatchConverter::remapDelayLevels (Work& work)
{
    const double level = work.old ("DelayLevel");
    work.set ("DelayMixLeft", work.old ("DelayMixLeft") * level);
    work.set ("DelayMixRight", work.old ("DelayMixRight") * level);

    if (work.old ("EffectActive") == 0.0)
        for (auto id : { "ChorusState", "DelayState", "ReverbState" })
            work.set (id, false);
}

void LegacyPatchConverter::remapDelayLength (Work& work)
{
    using Legacy = Version2::TarnovexState;

    const double tempo = rangeValueOf (*legacyParameters.getParameter (Legacy::delayTempo),
                                       (float) work.old ("DelayTempo"));
    const int units = nearest (rangeValueOf (*legacyParameters.getParameter (Legacy::delayUnits),
                                             (float) work.old ("DelayUnits")));

    // Both values are divisors below. Returning here leaves the delay lengths as they were copied
    // or defaulted.
    if (tempo <= 0.0 || units <= 0)
        return;

    for (int number : { (int) Legacy::delayLengthLeft, (int) Legacy::delayLengthRight })
    {
        auto* legacy = legacyParameters.getParameter (number);
        const juce::String id (legacy->getIdentifier());
        // The length divided by the units is a number of beats, and 60000 divided by the tempo is
        // the milliseconds in one beat. A length of 3 with 4 units at tempo 120 gives 375 ms,
        // stored as 250 / 3875, about 0.0645.
        const double length = rangeValueOf (*legacy, (float) work.old (id));
        const double ms = length / units * 60000.0 / tempo;

        // The current length runs from 125 to 4000 ms.
        work.set (id, (ms - 125.0) / 3875.0);
    }
}

void LegacyPatchConverter::convertToRangeValues (Work& work)
{
    // Read before the loop, because the loop replaces the AuxModDestination entry with its range
    // value and the position would then be lost.
    int auxDestination = 0;
    if (auto* destination = parameters.getParameter ("AuxModDestination"))
        auxDestination = (int) rangeValueOf (*destination, (float) work.value ("AuxModDestination"));

    auto& legacyAux = legacyParameters.getAuxModAmount();

    for (auto entry : work.parameterData)
    {
        const auto id = entry[idProperty].toString();
        auto* live = parameters.getParameter (id);
        if (live == nullptr)
            continue;

        const float n = (float) toNumber (entry[valueProperty]);

        if (dynamic_cast<Tvx_AuxModParameter*> (live) != nullptr)
        {
            // The amount is scaled by the legacy parameter's range, not the current one. The mode
            // is set first so that the range is read for the patch's own destination.
            legacyAux.setMode (auxDestination);
            entry.setProperty (valueProperty, rangeValueOf (legacyAux, n), nullptr);
        }
        else
        {
            entry.setProperty (valueProperty, rangeValueOf (*live, n), nullptr);
        }
    }
}

void LegacyPatchConverter::remapTempo (Work& work)
{
    auto& tempo = legacyParameters.getTempo();
    // The legacy set is kept between conversions and this method can leave the tempo in the other
    // mode, so the mode is set explicitly at the start.
    tempo.setIntMode (true);

    // Holds the tempo parameter by reference, so each call parses in the mode set at that moment.
    auto rangeValueForText = [&tempo] (const juce::String& text)
    {
        return rangeValueOf (tempo, tempo.textToNormalised (text.toStdString()));
    };

    const auto external = work.text ("TempoExternal");
    float beats = 0.0f;

    // With an external clock, the Tempo text supplies the repeat and arpeggio rates instead of a
    // tempo. Otherwise it supplies the tempo and both rates use the fixed text "4i".
    if (external == "External")
    {
        beats = rangeValueForText (work.text ("Tempo"));
        work.set ("EnvRepeatRate", beats);
    }
    else
    {
        work.set ("Tempo", rangeValueForText (work.text ("Tempo")));
        beats = rangeValueForText ("4i");
        work.set ("EnvRepeatRate", beats);
    }

    const auto triggering = work.text ("Triggering");
    const bool clockLfo = work.text ("LFO1Sync").contains ("Clock") || work.text ("LFO2Sync").contains ("Clock");

    // Only a clock-synced LFO or a repeating trigger heard the old internal tempo.
    if (external == "External" || (! clockLfo && (triggering == "Single" || triggering == "Mult")))
    {
        // The replacement text ends in the form letter f, so integer mode is switched off before
        // it is parsed. This write overrides any tempo stored above.
        tempo.setIntMode (false);
        work.set ("Tempo", rangeValueForText ("120.00f"));
    }

    work.set ("ArpeggioRate", beats);
}

void LegacyPatchConverter::remapSyncedLfoRates (Work& work)
{
    using Legacy = Version2::TarnovexState;
    const std::tuple<const char*, const char*, int> lfos[] { { "LFO1Rate", "LFO1Sync", Legacy::lfo1Sync },
                                                            { "LFO2Rate", "LFO2Sync", Legacy::lfo2Sync } };

    for (int i = 0; i < 2; ++i)
    {
        const auto& [rateId, syncId, legacySync] = lfos[i];

        // The sync entry is a range value by now, so modes 0 to 2 keep their rate and only mode 3
        // goes on.
        if ((int) work.value (syncId) <= 2)
            continue;

        // The old rate's position on its 0.03..30 Hz range, read as cycles per bar.
        const double w = work.value (rateId);
        const float c = (float) juce::jlimit (0.0, 1.0, (w - 0.03) / 29.97);

        auto& legacyRate = legacyParameters.getLfoRate (i);
        // The legacy rate parameter does the translation: it is given the position and asked for
        // its integer form, which leaves the scratch parameter changed.
        legacyRate.setValue (c);
        double cycles = legacyRate.getIntValue();

        const auto oldText = work.text (syncId);
        if (oldText.contains ("br"))
        {
            auto* sync = legacyParameters.getParameter (legacySync);
            // Sync positions 8, 9 and 10 divide the cycles by 2, 3 and 4. Other positions leave
            // them unchanged.
            const int r = nearest (rangeValueOf (*sync, sync->textToNormalised (oldText.toStdString())));
            if (r == 8)       cycles /= 2.0;
            else if (r == 9)  cycles /= 3.0;
            else if (r == 10) cycles /= 4.0;
        }

        // Places 0.125 to 64 cycles on the 0.03 to 30 range of the stored rate. With 16 cycles
        // halved to 8, the position is 7.875 / 63.875, about 0.1233, and the stored rate is about
        // 3.725.
        const double p = juce::jlimit (0.0, 1.0, (cycles - 0.125) / 63.875);
        work.set (rateId, 0.03 + 29.97 * p);
    }
}

// Chooses the waveform from the old text and writes the number directly, so it must follow
// convertToRangeValues. Both user waves share one number, and which table each oscillator plays is
// settled separately by chooseOscillatorTables.
void LegacyPatchConverter::remapOscillatorWaveforms (Work& work)
{
    using Legacy = Version2::TarnovexState;
    const std::pair<const char*, int> oscillators[] { { "Osc1Waveform", Legacy::osc1Waveform },
                                                     { "Osc2Waveform", Legacy::osc2Waveform } };

    for (const auto& [id, number] : oscillators)
    {
        const auto text = work.text (id);
        int wave = 0;

        if (text == "User Wave 1" || text == "User Wave 2")
            wave = 10; // "Wavetable (WT)"
        else if (text == "Audio Input")
            wave = 0;
        else
        {
            auto* legacy = legacyParameters.getParameter (number);
            wave = (int) rangeValueOf (*legacy, legacy->textToNormalised (text.toStdString()));
        }

        work.set (id, wave);
    }
}

//==============================================================================
juce::ValueTree readLegacyPatchTree (Version2::TarnovexState& legacyParameters, const std::string& path,
                                     bool convertNames)
{
    PatchFileHandler handler;
    PatchFileData chunk;
    const int result = handler.load (path, chunk);

    // Only one previous-version chunk (code 3) is converted: first-version programs
    // and banks, banks of the previous version and failures are not.
    juce::ValueTree tree;
    // For any other result code the tree stays invalid, which convert() passes on as a failed
    // conversion.
    if (result == 3)
        tree = readLegacyChunk (legacyParameters, chunk, convertNames);

    // Released on both paths, and only after the tree has been built from the chunk.
    chunk.release();
    return tree;
}
