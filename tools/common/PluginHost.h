#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads a built plug-in the way a DAW does, through JUCE's hosting classes.
namespace tvxhost
{
    enum class Format { vst3, lv2 };

    struct LoadResult
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error; // empty on success
    };

    // `location`: a .vst3 bundle folder, an .lv2 bundle folder, or the URI of an LV2
    // plug-in installed in the usual LV2 folders.
    LoadResult loadPlugin (Format format, const juce::String& location, double sampleRate, int blockSize);

    // Guesses the format from a path: a folder ending in .lv2 or a URI is LV2.
    Format guessFormat (const juce::String& location);
}
