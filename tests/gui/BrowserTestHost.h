#pragma once

#include "StandInProcessor.h"

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <utility>

// What the browser's panels need around them in a test: a processor with a parameter
// tree for the patches they load, and a window in the browser's dark grey.
namespace tvxtest::gui
{
    struct OneParameterTree
    {
        tvxtest::StandInProcessor processor;
        juce::AudioProcessorValueTreeState parameters { processor, nullptr, "parameter_data",
                                                        { std::make_unique<juce::AudioParameterFloat> (
                                                            juce::ParameterID ("Gain", 1), "Gain",
                                                            juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f) } };
    };

    struct DarkWindow : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2b2b)); }
    };

    // Writes a patch file where a library scan finds it: in the factory folder, or in
    // the user folder's sub-folder of its collection. Further metadata comes as
    // key and value pairs. The file, which does not exist if the write failed.
    inline juce::File writeLibraryPatch (const juce::String& name, const juce::String& collection, bool factory,
                                         std::initializer_list<std::pair<const char*, juce::String>> metadata = {})
    {
        auto patch = varnek::lyx::createEmptyPatchTree();
        auto fields = patch.getChildWithName ("metadata");
        fields.setProperty ("name", name, nullptr);
        fields.setProperty ("collection", collection, nullptr);
        for (const auto& [key, value] : metadata)
            fields.setProperty (key, value, nullptr);

        const auto folder = factory ? varnek::getFactoryPatchFolder() : varnek::getUserPatchFolder().getChildFile (collection);
        const auto file = folder.getChildFile (name + ".xml");
        if (! folder.createDirectory() || ! varnek::lyx::writePatchFile (patch, file))
            return {};
        return file;
    }
}
