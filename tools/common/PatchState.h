#pragma once

#include "PluginHost.h"

// Plays a patch file through a hosted Tarnovex3 the way a host restores a project:
// the patch becomes the plug-in's state chunk, handed over through the plug-in
// format, and the plug-in's own state is read back to see that it took it.
namespace tvxhost
{
    // A patch file as read from disk: its "patch" tree and its name.
    struct PatchFile
    {
        juce::ValueTree tree;
        juce::String name;
    };

    // Reads a patch file: false, with the reason, when the file is missing, is not
    // XML, or is not a patch ("patch" root with a named "metadata" and a
    // "parameter_data").
    bool readPatchFile (const juce::File& file, PatchFile& patch, juce::String& error);

    // Restores the patch into the plug-in as its state and reads the state back:
    // false, with the reason, when the format cannot carry it or the plug-in's
    // state does not name the patch afterwards (a chunk it refused changes nothing).
    bool loadPatch (juce::AudioPluginInstance& plugin, Format format, const PatchFile& patch, juce::String& error);
}
