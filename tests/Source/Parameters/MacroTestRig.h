#pragma once

#include "Parameters/Tvx_MacroParameter.h"
#include "StandInProcessor.h"
#include "Parameters/Tvx_ValueTreeState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

// A processor that only owns a parameter tree: the macro tests need the product's
// parameters, not the engine.
class TreeOnlyProcessor : public tvxtest::StandInProcessor
{
public:
    const juce::String getName() const override { return "TreeOnly"; }
    using juce::AudioProcessor::processBlock;
};

// Stands in for the synthesiser's routing: the macro codes fan out to their
// targets, every other event is recorded with its row.
class StandInSynth
{
public:
    struct Queued
    {
        int row;
        int code;
        ParameterValue value;
    };

    StandInSynth (Tvx_ValueTreeState& parameterTree, varnek::MacroManager& macroManager)
        : tree (parameterTree), mirrors (parameterTree, macroManager)
    {
        events.reserve (4096);
        mirrors.attachAll ([this] (int row, int code, float value) { queueParameterEvent (row, code, value, 0); });
    }

    void queueParameterEvent (int row, int code, ParameterValue value, int time)
    {
        ++queuedCalls;

        if (Tvx_MacroMirrors::isMacroCode (code))
        {
            mirrors.fanOut (code, value.f, [&] (int number)
            {
                if (auto* target = tree.getTarnovexParameter (number))
                    queueParameterEvent (row, number, target->getEngineValue(), time);
            });
            return;
        }

        if (recording)
            events.push_back ({ row, code, value });
    }

    std::vector<int> codes() const
    {
        std::vector<int> result;
        for (const auto& e : events)
            result.push_back (e.code);
        return result;
    }

    Tvx_ValueTreeState& tree;
    Tvx_MacroMirrors mirrors;
    std::vector<Queued> events;
    std::atomic<int> queuedCalls { 0 };
    bool recording = true;
};

// The product's tree, a macro manager over it and the stand-in synthesiser, built in
// the processor's order.
struct MacroRig
{
    TreeOnlyProcessor owner;
    juce::UndoManager undo;
    Tvx_ValueTreeState tree { owner, &undo, "parameter_data" };
    varnek::MacroManager manager { tree };
    StandInSynth synth { tree, manager };

    Tvx_MacroProcessorParameter& macro (int index) { return *tree.getMacro (index); }
    TarnovexParameter& param (const char* id) { return *tree.getTarnovexParameter (juce::String (id)); }
    int number (const char* id) { return param (id).getNumber(); }

    // Moves a macro as the host or the GUI does (normalised 0..1).
    void moveMacro (int index, float value) { macro (index).setValueNotifyingHost (value); }

    void map (int index, const char* id, float amount)
    {
        macro (index).addMapping (id);
        macro (index).setMappingAmount (id, amount);
    }
};
