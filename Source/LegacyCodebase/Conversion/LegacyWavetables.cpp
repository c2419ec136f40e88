/*
 * Renders the two additive user waves of an old patch into static wavetable trees and joins them
 * with a default LFO table in one data tree. Level texts pass through readHarmonicLevels and
 * renderUserWaveTable to convertHarmonicTables; chooseOscillatorTables then arranges the pair to
 * suit the old waveform choices, and createWavetableData wraps the result. No state is kept
 * between calls. ValueTree objects are shared handles to nodes with one parent at most, so nodes
 * are copied before they are attached a second time.
 */
#include "LegacyCodebase/Conversion/LegacyWavetables.h"

#include "Engine/Tables/HarmonicWaveform.h"
#include "Engine/Tables/LineSource.h"
#include "Engine/Tables/WaveSource.h"
#include "LegacyCodebase/Conversion/LegacyParameterSet.h"
#include "TableStorage/TableState.h"

namespace LegacyWavetables
{
namespace
{
    const juce::Identifier parameterType ("parameter");
    const juce::Identifier nameProperty ("name");
    const juce::Identifier valueProperty ("value");

    // The first child with a matching name wins; an absent one yields an empty string, which
    // getIntValue later reads as 0.
    juce::String rawText (const juce::ValueTree& rawPatch, const juce::String& id)
    {
        for (auto child : rawPatch)
            if (child.hasType (parameterType) && child[nameProperty].toString() == id)
                return child[valueProperty].toString();
        return {};
    }

    juce::ValueTree renderUserWaveTable (const juce::ValueTree& rawPatch, int wave)
    {
        HarmonicWaveform waveform;
        readHarmonicLevels (rawPatch, wave, waveform.harmonics.levels.data());

        int8_t cycle[256] {};
        // Only the first 128 samples rendered here survive, as the loop below overwrites 128 to
        // 255. There ~x equals -x - 1, so 127 becomes -128 and -128 becomes 127, whereas 128, the
        // plain negation of -128, would not fit int8_t.
        waveform.renderCycle (cycle);

        // The old oscillator played the half cycle forwards, then inverted backwards.
        for (int m = 0; m < 128; ++m)
            cycle[255 - m] = (int8_t) ~cycle[m];

        WaveSource keyFrame;
        std::fill (keyFrame.getSamples(), keyFrame.getSamples() + WaveSource::blockLength, 0.0f);
        for (int i = 0; i < 256; ++i)
            keyFrame.getSamples()[i] = (float) cycle[i] / 128.0f;

        keyFrame.setPositionQuietly (0);
        // The spectrum is derived from the samples, so this must follow the loop above and precede
        // getKeyState.
        keyFrame.updateSpectrumFromSamples();

        juce::ValueTree table ("Table");
        table.setProperty ("interpolation-type", 0, nullptr);

        auto state = TableState::getKeyState (keyFrame);
        // A copy is attached because setting position 255 on the same node would change the first
        // key frame too.
        table.appendChild (state.createCopy(), nullptr);
        state.setProperty ("position", 255, nullptr);
        table.appendChild (state, nullptr);
        return table;
    }
}

void readHarmonicLevels (const juce::ValueTree& rawPatch, int wave, unsigned char* levels)
{
    for (int h = 1; h <= Version2::TarnovexState::numHarmonics; ++h)
    {
        const auto id = Version2::TarnovexState::harmonicIdentifier (wave, h);
        const int level = rawText (rawPatch, juce::String (id)).getIntValue();
        levels[h - 1] = (unsigned char) juce::jlimit (0, 255, level);
    }
}

juce::ValueTree convertHarmonicTables (const juce::ValueTree& rawPatch)
{
    juce::ValueTree tables ("Wavetables");
    tables.appendChild (renderUserWaveTable (rawPatch, 1), nullptr);
    tables.appendChild (renderUserWaveTable (rawPatch, 2), nullptr);
    return tables;
}

void copyTableContent (juce::ValueTree& tables, int from, int to)
{
    auto source = tables.getChild (from);
    auto target = tables.getChild (to);
    if (! source.isValid() || ! target.isValid() || from == to)
        return;

    target.copyPropertiesAndChildrenFrom (source.createCopy(), nullptr);
}

void chooseOscillatorTables (juce::ValueTree& tables, const juce::ValueTree& rawPatch)
{
    const auto harmonic = convertHarmonicTables (rawPatch);
    tables.removeAllChildren (nullptr);
    for (auto child : harmonic)
        tables.appendChild (child.createCopy(), nullptr);

    const auto o1 = rawText (rawPatch, "Osc1Waveform");
    const auto o2 = rawText (rawPatch, "Osc2Waveform");

    // With equal tables, neither a swap nor a copy would change what an oscillator plays.
    if (tables.getChild (0).isEquivalentTo (tables.getChild (1)))
        return;

    // Table 0 serves oscillator 1 and table 1 oscillator 2. Moving child 0 to index 1 swaps the
    // pair; if both chose "User Wave 2", table 1 is copied over table 0 instead.
    if (o1 == "User Wave 2" && o2 == "User Wave 1")
        tables.moveChild (0, 1, nullptr);
    else if (o1 == "User Wave 2")
        copyTableContent (tables, 1, 0);
    else if (o2 == "User Wave 1")
        copyTableContent (tables, 0, 1);
}

juce::ValueTree createDefaultLfoTable()
{
    juce::ValueTree table ("Table");

    LineSource triangle (0);
    TableState::getLineTree (triangle).removeAllChildren (nullptr);
    triangle.addPoint (0.0f, 0.5f, 0.0f);
    triangle.addPoint (0.25f, 1.0f, 0.0f);
    triangle.addPoint (0.75f, 0.0f, 0.0f);
    triangle.addPoint (1.0f, 0.5f, 0.0f);

    LineSource ramp (255);
    TableState::getLineTree (ramp).removeAllChildren (nullptr);
    // Two points share x = 0, which makes a jump from 0.5 to 1.0; the line then falls to 0.0 and
    // jumps back to 0.5 at x = 1.
    ramp.addPoint (0.0f, 0.5f, 0.0f);
    ramp.addPoint (0.0f, 1.0f, 0.0f);
    ramp.addPoint (1.0f, 0.0f, 0.0f);
    ramp.addPoint (1.0f, 0.5f, 0.0f);

    table.appendChild (TableState::getLineTree (triangle).createCopy(), nullptr);
    table.appendChild (TableState::getLineTree (ramp).createCopy(), nullptr);
    return table;
}

juce::ValueTree createWavetableData (const juce::ValueTree& oscillatorTables)
{
    juce::ValueTree data ("wavetable_data");
    data.appendChild (oscillatorTables.getChild (0).createCopy(), nullptr);
    data.appendChild (oscillatorTables.getChild (1).createCopy(), nullptr);

    auto lfo = createDefaultLfoTable();
    data.appendChild (lfo.createCopy(), nullptr);
    data.appendChild (lfo, nullptr);
    return data;
}
}
