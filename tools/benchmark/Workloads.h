#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

// The benchmark's fixed workloads: deterministic MIDI sequences plus the parameter
// settings (by identifier, as text) that shape the patch they play.
namespace tvxbench
{
    struct Setting
    {
        juce::String identifier, text;
    };

    enum class Automation
    {
        none,
        waveformChange,  // both oscillators' waveforms step every 100 ms
        storm            // up to 180 parameters move in every block
    };

    struct Workload
    {
        juce::String name, description;
        std::vector<Setting> settings;
        // The notes of `seconds` of playing; times in seconds.
        std::function<juce::MidiMessageSequence (double seconds)> notes;
        Automation automation = Automation::none;
        int blockSize = 0;        // 0: the run's block size
        bool comparable = false;  // also played by other synthesizers, with their own default patch
        int voices = 0;           // voice slots sounding, for the cost-per-voice fit (0: not part of it)
        // Factory patches that programs 0, 1, ... select while it plays (see ProgramSlots.h).
        juce::StringArray programPatches;
    };

    // The named workloads, in report order.
    std::vector<Workload> makeWorkloads();

    // Held notes on 1, 8, 16, 32, 64 and 128 voice slots, for the cost-per-voice fit.
    std::vector<Workload> makeVoiceFitWorkloads();

    // A DAW project: many instances in one process, a few of them playing a line
    // each, the others idle with their effects on.
    struct Project
    {
        juce::String name, description;
        int instances = 16, playing = 4;
        std::vector<Setting> playingSettings, idleSettings;
        // The line instance `index` (0 .. playing - 1) plays over `seconds`.
        std::function<juce::MidiMessageSequence (double seconds, int index)> line;
    };

    Project makeProject16();
}
