/*
 * Builds input for the conversion tests in three layers that callers nest themselves: chunkXml
 * makes the XML text, deflate turns it into a zlib stream, and fxpFile puts the program header in
 * front of that stream. The functions share no state and keep nothing between calls, so a test can
 * stop at the layer it needs: the chunk reader takes the bare stream, the file converter the whole
 * file. Parameter lists are ordered name and text pairs; a test usually starts from oldInitPatch
 * and changes a few texts through withTexts.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// Small previous-version chunks built in code: the XML, its zlib stream, and the
// ".fxp" file around it.
namespace LegacyFixtures
{
    using Values = std::vector<std::pair<std::string, std::string>>;

    // <tarnovex version=...><patch name=...><parameter name= value=/>...[extra]</patch></tarnovex>
    inline std::string chunkXml (const std::string& version, const std::string& patchName, const Values& values,
                                 const std::string& extraInPatch = {})
    {
        // Names and values go into the text as they are, without XML escaping, so callers must
        // pass strings that are already valid inside a quoted attribute.
        std::string xml = "<?xml version=\"1.0\" ?>\n<tarnovex";
        // An empty version leaves the attribute out altogether instead of writing an empty one;
        // that is how the tests make a chunk without a version.
        if (! version.empty())
            xml += " version=\"" + version + "\"";
        xml += ">\n  <patch name=\"" + patchName + "\">\n";
        for (const auto& [name, value] : values)
            xml += "    <parameter name=\"" + name + "\" value=\"" + value + "\" />\n";
        // The extra text lands after the last parameter but still inside the patch element, and
        // must bring its own indentation and line end.
        xml += extraInPatch;
        xml += "  </patch>\n</tarnovex>\n";
        return xml;
    }

    // Every parameter of a plain patch as the previous version wrote it: each value in
    // its own unit, as the old parameter's value string (floats with two decimals more
    // than shown, "f" or "i" after the tempo and LFO rates, integers, choice labels,
    // modulation amounts in percent). The old version always wrote all of them; a
    // sawtooth through a low-pass at 6.4 kHz, eight voices, effects off.
    inline Values oldInitPatch()
    {
        // The order of this list is the order of the elements in the XML. The texts must stay in
        // the old spelling, units and suffixes included, because reading those is what the tests
        // are about.
        Values values {
            { "FilterType", "Low Pass" }, { "FilterQ", "0.2000" }, { "FilterFreq", "6400.00" }, { "FilterSep", "0.000" },
            { "FilterDrive", "60.00" }, { "KbdPitchToFilter", "0.000" }, { "EnvToFilter", "0.00" },
            { "FilterEnvSource", "Env 2" }, { "Volume", "-6.000" }, { "Osc1Waveform", "Sawtooth" },
            { "Osc2Waveform", "Sawtooth" }, { "Osc2Octave", "0" }, { "Osc2Transpose", "0" }, { "Osc2Detune", "0" },
            { "PulseWidth1", "50" }, { "PulseWidth2", "50" }, { "MasterOctave", "0" }, { "Triggering", "Single" },
            { "Tempo", "120.00f" }, { "GateTime", "100" }, { "Function", "Poly 8" }, { "KbdVelToAttack", "1.0000" },
            { "KbdVelToRelease", "1.0000" }, { "KbdVelToDrive", "0.00" }, { "KbdVelToFilter", "0.00" },
            { "AmpAttack", "0.003000" }, { "AmpDecay", "0.500000" }, { "AmpSustain", "100.000" },
            { "AmpRelease", "0.250000" }, { "FilterAttack", "0.003000" }, { "FilterDecay", "0.500000" },
            { "FilterSustain", "100.00" }, { "FilterRelease", "0.250000" }, { "FilterDelay", "0.00000" },
            { "Arpeggio", "Off" }, { "ArpeggioOctDir", "Up" }, { "ArpeggioOctM1", "Off" }, { "ArpeggioOctP1", "Off" },
            { "ArpeggioOctP2", "Off" }, { "ArpeggioOrder", "Pitch" }, { "KeyboardHold", "Off" }, { "ChordMemory", "Off" },
            { "TempoExternal", "Internal" }, { "ChorusLevel", "Off" }, { "ChorusMode", "1" }, { "DelayLevel", "Off" },
            { "DelayTempo", "Midi" }, { "EffectActive", "Off" }, { "OscMix", "0" }, { "NoiseMix", "0" },
            { "RingModulation", "Off" }, { "ModToPitch", "0.0000" }, { "PitchController", "Mod Wheel" },
            { "ModToFilter", "0.00" }, { "FilterController", "Mod Wheel" }, { "BendAmount", "2" }, { "GlideType", "Norm" },
            { "GlideTime", "0.0040" }, { "LFO1Waveform", "Triangle" }, { "LFO1Rate", "1.00000f" }, { "LFO1Intro", "0.0000" },
            { "LFO1Sync", "Free" }, { "LFO2Waveform", "Triangle" }, { "LFO2Rate", "1.00000f" }, { "LFO2Intro", "0.0000" },
            { "LFO2Sync", "Free" }, { "LFOtoPitch", "0.00" }, { "LFOtoPitchSource", "50" }, { "AuxModLfoMix", "50" },
            { "LFOtoFilter", "0.0" }, { "LFOtoFilterSource", "50" }, { "PitchModSum", "No Sum" }, { "AuxModAmount", "0.00" },
            { "AuxModEnvelope", "0.00" }, { "AuxModEnvSource", "Env 1" }, { "AuxModSum", "No Sum" }, { "AuxModWheel", "0.00" },
            { "AuxController", "Mod Wheel" }, { "AuxModDestination", "Off" }, { "FiltEnvToPitch", "0.0000" },
            { "PitchEnvSource", "Env 1" }, { "ChorusRate", "0.5000" }, { "ChorusDepth", "1.0000" }, { "DelayMixLeft", "50" },
            { "DelayMixRight", "50" }, { "DelayFeedbackLeft", "0" }, { "DelayFeedbackRight", "0" }, { "DelayLengthLeft", "4" },
            { "DelayLengthRight", "4" }, { "DelayHighpass", "8.00" }, { "DelayLowpass", "20.0000" }, { "DelayUnits", "4" },
            { "DelayDucking", "0" }, { "DelayFeedbackMode", "Direct" }, { "UnisonMode", "Off" }, { "UnisonDetune", "0.00" },
            { "UnisonSpread", "0" }, { "Controller1Amount", "0.00" }, { "Controller1Source", "Mod Wheel" },
            { "Controller1Dest", "Drive" }, { "Controller2Amount", "0.00" }, { "Controller2Source", "Mod Wheel" },
            { "Controller2Dest", "Drive" }, { "NoiseType", "White" }, { "GlideSpread", "Off" }, { "PanMode", "1" },
            { "PanSpread", "0.00" },
        };

        // Both user waves: the fundamental alone.
        for (const char* wave : { "W1", "W2" })
        {
            // Adds 24 entries per wave: W1Fund, then W1Hr02 to W1Hr24. Harmonics below ten need
            // the padded zero, so h = 3 gives W1Hr03 and h = 12 gives W1Hr12; tests replace these
            // texts by exactly those names.
            values.push_back ({ std::string (wave) + "Fund", "255" });
            for (int h = 2; h <= 24; ++h)
                values.push_back ({ std::string (wave) + (h < 10 ? "Hr0" : "Hr") + std::to_string (h), "0" });
        }
        return values;
    }

    // `base` with some texts replaced (or added, for a name it lacks).
    inline Values withTexts (Values base, const Values& changes)
    {
        // The base list is a copy, so the caller's list stays unchanged. Changes apply in order:
        // if a name comes twice, the later text wins.
        for (const auto& [name, text] : changes)
        {
            // The explicit [&name = name] is needed because C++17 does not let a lambda capture a
            // structured binding directly.
            auto found = std::find_if (base.begin(), base.end(), [&name = name] (const auto& v) { return v.first == name; });
            if (found != base.end())
                found->second = text;
            else
                base.push_back ({ name, text });
        }
        return base;
    }

    // Returns the text as a zlib stream at compression level 6.
    inline juce::MemoryBlock deflate (const std::string& text)
    {
        juce::MemoryOutputStream out;
        {
            // The inner scope matters: the compressor writes the end of its stream when it is
            // destroyed. Taking the block before that would give a cut-off stream.
            juce::GZIPCompressorOutputStream zip (out, 6);
            zip.write (text.data(), text.size());
        }
        return out.getMemoryBlock();
    }

    inline void putBigEndian (juce::MemoryOutputStream& out, juce::uint32 v)
    {
        // JUCE takes a signed int here; the cast keeps the same 32 bits.
        out.writeIntBigEndian ((int) v);
    }

    // A ".fxp" chunk program of the previous version around a compressed chunk.
    inline juce::MemoryBlock fxpFile (const juce::MemoryBlock& chunk)
    {
        juce::MemoryOutputStream out;
        out.write ("CcnK", 4);
        // The size field does not count the magic and itself. The header is 60 bytes long, seven
        // four-byte fields, the 28-byte name and the chunk size, so 60 - 8 = 52 bytes come on top
        // of the chunk.
        putBigEndian (out, (juce::uint32) (52 + chunk.getSize()));
        out.write ("FPCh", 4);
        putBigEndian (out, 1);
        out.write ("Tvx2", 4);
        putBigEndian (out, 1);
        putBigEndian (out, 1);
        // The program name field has a fixed width of 28 bytes and stays all zero, so a patch name
        // can reach the converter only through the XML or the file's own name.
        char name[28] {};
        out.write (name, sizeof (name));
        putBigEndian (out, (juce::uint32) chunk.getSize());
        out.write (chunk.getData(), chunk.getSize());
        return out.getMemoryBlock();
    }
}
