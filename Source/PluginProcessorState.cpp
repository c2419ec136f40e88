// The processor's settings trees and the host state chunk.

#include "PluginProcessor.h"

juce::ValueTree Tarnovex3AudioProcessor::createDefaultUserSettings()
{
    juce::ValueTree user ("user");
    user.setProperty ("pluginWidth", -1, nullptr);
    user.setProperty ("pluginHeight", -1, nullptr);
    user.setProperty ("allowTailOffOnTransportStop", true, nullptr);
    user.setProperty ("activeMidiChannel", 0, nullptr);
    return user;
}

juce::ValueTree Tarnovex3AudioProcessor::createDefaultPerInstanceSettings()
{
    juce::ValueTree settings ("PerInstanceSettings");
    settings.setProperty ("isBrowserVisible", false, nullptr);
    settings.setProperty ("reverbPreset", 0, nullptr);
    for (auto* flag : { "delayLock", "chorusLock", "reverbLock", "arpLock", "chordLock" })
        settings.setProperty (flag, false, nullptr);
    return settings;
}

void Tarnovex3AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state ("STATE");
    patchManager.addCurrentMetadata (state);
    state.appendChild (perInstanceSettings.createCopy(), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void Tarnovex3AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto state = juce::ValueTree::fromXml (*xml);
    if (! state.hasType ("STATE"))
        return;

    patchManager.loadPatchTree (state);
}

