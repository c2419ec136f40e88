#pragma once

#include "PatchRoundTrip.h"
#include "TableStorage/TableState.h"

#include "Engine/Tables/WaveSource.h"
#include "PluginProcessor.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

// The edits a user makes before saving the round-trip patch, on the product's own
// processor: parameters away from Init, a macro mapping that moves the filter, and a
// new table that the second oscillator plays.
namespace tvxpatch
{
    inline void setReal (Tarnovex3AudioProcessor& processor, const char* id, float real)
    {
        if (auto* parameter = processor.getTreeState().getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (real));
    }

    inline void setNormalised (Tarnovex3AudioProcessor& processor, const char* id, float normalised)
    {
        if (auto* parameter = processor.getTreeState().getParameter (id))
            parameter->setValueNotifyingHost (normalised);
    }

    // The second oscillator's table with every key a soft-edged square, in place of
    // what the table held.
    inline juce::ValueTree squareTables (Tarnovex3AudioProcessor& processor)
    {
        auto data = TableState::createWavetableData (processor.getSynth().getEngineVoice().getTables());
        auto oscillatorTable = data.getChild (1);

        for (int i = 0; i < oscillatorTable.getNumChildren(); ++i)
        {
            auto key = oscillatorTable.getChild (i);
            if (! key.hasType ("WaveSource"))
                continue;

            WaveSource square;
            for (int s = 0; s < 256; ++s)
                square.getSamples()[s] = std::tanh (4.0f * std::sin (juce::MathConstants<float>::twoPi * (float) s / 256.0f)) * 0.8f;
            square.setPositionQuietly ((int) key.getProperty ("position"));
            oscillatorTable.getChild (i).copyPropertiesFrom (TableState::getKeyState (square), nullptr);
        }

        return data;
    }

    inline void applyEdits (Tarnovex3AudioProcessor& processor)
    {
        setNormalised (processor, "Osc1Waveform", savedWaveform);
        setNormalised (processor, "Osc2Waveform", 1.0f); // the last entry: the wavetable
        setReal (processor, "FilterFreq", 1800.0f);
        setNormalised (processor, "FilterQ", 0.45f);
        setNormalised (processor, "OscMix", 0.3f);
        setNormalised (processor, "Osc2Detune", 0.52f);

        auto& macros = processor.getMacroManager();
        macros.getMacro ("macro2")->addMapping ("FilterFreq");
        macros.getMacro ("macro2")->setMappingAmount ("FilterFreq", 0.35f);
        setNormalised (processor, "macro2", 0.8f);

        processor.getStateHooks().restoreWavetableData (squareTables (processor));
    }

    // The save form's inputs for the round-trip patch.
    inline juce::ValueTree saveForm()
    {
        juce::ValueTree inputs ("inputs");
        inputs.setProperty ("name", savedPatchName, nullptr);
        inputs.setProperty ("author", "Tests", nullptr);
        inputs.setProperty ("collection", "Round Trips", nullptr);
        for (int i = 1; i <= 4; ++i)
            inputs.setProperty ("macro_label" + juce::String (i), "Macro " + juce::String (i), nullptr);
        return inputs;
    }

    // The factory Init patch as a file, written from the built-in initial patch, so
    // that the library lists it and a program slot can name it.
    inline juce::File writeInitPatchFile (Tarnovex3AudioProcessor& processor)
    {
        const auto file = processor.getPatchManager().getInitPatchFile();
        file.getParentDirectory().createDirectory();
        varnek::lyx::writePatchFile (processor.getTreeState().getInitPatch(), file);
        return file;
    }

    inline void assignProgramSlot (Tarnovex3AudioProcessor& processor, int program, const juce::File& file)
    {
        auto slots = processor.getPatchManager().getBrowserProperties()->getChildWithName ("ProgChangeSlots");
        slots.getChild (program).setProperty ("assigned_patch", file.getFileNameWithoutExtension(), nullptr);
        slots.getChild (program).setProperty ("path", file.getFullPathName(), nullptr);
    }
}
