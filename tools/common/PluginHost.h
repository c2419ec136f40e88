#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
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
    // plug-in installed in the usual LV2 folders. Each call finds the plug-in anew,
    // through a format of its own.
    LoadResult loadPlugin (Format format, const juce::String& location, double sampleRate, int blockSize);

    // Loads instances as one host does: every instance of a bundle through the same
    // format, found once (for LV2 one lilv world, which a DAW keeps for all its
    // instances, rather than a world of every bundle's descriptions per instance).
    // An instance holds what it needs of its format and may outlive the session, as
    // one from loadPlugin does.
    class Session
    {
    public:
        Session();
        ~Session();
        Session (const Session&) = delete;
        Session& operator= (const Session&) = delete;

        LoadResult load (Format format, const juce::String& location, double sampleRate, int blockSize);

        struct Loader;

    private:
        std::map<juce::String, std::unique_ptr<Loader>> loaders;
    };

    // Guesses the format from a path: a folder ending in .lv2 or a URI is LV2.
    Format guessFormat (const juce::String& location);
}
