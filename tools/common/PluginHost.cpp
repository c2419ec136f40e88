#include "PluginHost.h"

namespace tvxhost
{
Format guessFormat (const juce::String& location)
{
    if (location.endsWithIgnoreCase (".lv2") || location.endsWithIgnoreCase (".lv2/") || location.contains ("://"))
        return Format::lv2;
    return Format::vst3;
}

static juce::String readLv2Uri (const juce::File& bundle)
{
    // The bundle's manifest names the plug-in's URI on its first "a lv2:Plugin" subject.
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    for (const auto& line : juce::StringArray::fromLines (manifest))
    {
        const auto trimmed = line.trim();
        if (trimmed.startsWithChar ('<'))
        {
            const auto uri = trimmed.fromFirstOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false);
            if (uri.contains ("://") && ! uri.contains ("#"))
                return uri;
        }
    }
    return {};
}

LoadResult loadPlugin (Format format, const juce::String& location, double sampleRate, int blockSize)
{
    LoadResult result;

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    const juce::String formatName = format == Format::vst3 ? "VST3" : "LV2";
    juce::AudioPluginFormat* pluginFormat = nullptr;
    for (int i = 0; i < formats.getNumFormats(); ++i)
        if (formats.getFormat (i)->getName() == formatName)
            pluginFormat = formats.getFormat (i);

    if (pluginFormat == nullptr)
    {
        result.error = "This host was built without " + formatName + " support";
        return result;
    }

    juce::String identifier = location;

    if (format == Format::vst3)
    {
        const juce::File bundle (location);
        if (! bundle.exists())
        {
            result.error = "No plug-in at " + location;
            return result;
        }
        identifier = bundle.getFullPathName();
    }
    else if (! location.contains ("://"))
    {
        const juce::File bundle (location);
        if (! bundle.isDirectory() || ! bundle.getChildFile ("manifest.ttl").existsAsFile())
        {
            result.error = "No LV2 bundle at " + location;
            return result;
        }
        // JUCE's LV2 host searches only its default folders: load the bundle's folder.
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false);
        identifier = readLv2Uri (bundle);
        if (identifier.isEmpty())
        {
            result.error = "The LV2 bundle at " + location + " names no plug-in";
            return result;
        }
    }

    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, identifier);

    if (found.isEmpty())
    {
        result.error = "No " + formatName + " plug-in found at " + location;
        return result;
    }

    juce::String error;
    result.instance = formats.createPluginInstance (*found[0], sampleRate, blockSize, error);
    if (result.instance == nullptr)
        result.error = error.isNotEmpty() ? error : "The plug-in could not be created";
    return result;
}
}
