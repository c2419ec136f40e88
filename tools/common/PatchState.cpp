#include "PatchState.h"

#include "VK_Shared_Lib/Library/PatchFile.h"

namespace tvxhost
{
    namespace
    {
        // The element of a hosted VST3's state that carries the plug-in's own chunk
        // (the other, "IEditController", has nothing of ours).
        constexpr const char* vst3HostState = "VST3PluginState";
        constexpr const char* vst3Component = "IComponent";

        // The plug-in's state is a "STATE" tree with the same children a patch file
        // holds (metadata, parameter_data, chords, macro_data, wavetable_data); a
        // state without per-instance settings leaves the instance's own as they are.
        juce::MemoryBlock stateChunkFromPatch (const juce::ValueTree& patch)
        {
            juce::ValueTree state ("STATE");
            for (const auto& child : patch)
                state.appendChild (child.createCopy(), nullptr);

            juce::MemoryBlock chunk;
            if (auto xml = state.createXml())
                juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
            return chunk;
        }

        // The name in the "metadata" of the plug-in's current state, or empty.
        juce::String stateName (juce::AudioPluginInstance& plugin)
        {
            juce::MemoryBlock hostState;
            plugin.getStateInformation (hostState);

            const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            if (head == nullptr || ! head->hasTagName (vst3HostState))
                return {};

            const auto* component = head->getChildByName (vst3Component);
            juce::MemoryBlock chunk;
            if (component == nullptr || ! chunk.fromBase64Encoding (component->getAllSubText()))
                return {};

            const auto state = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
            if (state == nullptr || ! state->hasTagName ("STATE"))
                return {};

            const auto* metadata = state->getChildByName ("metadata");
            return metadata != nullptr ? metadata->getStringAttribute ("name") : juce::String();
        }
    }

    bool readPatchFile (const juce::File& file, PatchFile& patch, juce::String& error)
    {
        if (! file.existsAsFile())
        {
            error = file.getFullPathName() + ": no such file";
            return false;
        }

        // Read as the plug-in's own browser reads it.
        const auto tree = varnek::lyx::readPatchFile (file);
        const auto name = tree.getChildWithName ("metadata").getProperty ("name").toString();
        if (! tree.hasType ("patch") || name.isEmpty() || ! tree.getChildWithName ("parameter_data").isValid())
        {
            error = file.getFullPathName() + ": not a Tarnovex3 patch";
            return false;
        }

        patch = { tree, name };
        return true;
    }

    bool loadPatch (juce::AudioPluginInstance& plugin, Format format, const PatchFile& patch, juce::String& error)
    {
        // JUCE's LV2 host keeps its state in a form of its own; the VST3 is what the
        // demo and the tests play.
        if (format != Format::vst3)
        {
            error = "a patch can only be loaded into the VST3";
            return false;
        }

        const auto chunk = stateChunkFromPatch (patch.tree);
        juce::XmlElement hostState (vst3HostState);
        hostState.createNewChildElement (vst3Component)->addTextElement (chunk.toBase64Encoding());

        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (hostState, data);
        plugin.setStateInformation (data.getData(), (int) data.getSize());

        if (const auto now = stateName (plugin); now != patch.name)
        {
            error = "the plug-in did not take patch \"" + patch.name + "\" (its state names \"" + now + "\")";
            return false;
        }
        return true;
    }
}
