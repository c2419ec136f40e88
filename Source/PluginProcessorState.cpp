// The processor's settings trees, the user data file and the host state chunk.

#include "PluginProcessor.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include "Settings/StateChunk.h"
#include "VK_Shared_Lib/Files/DataFolders.h"

#include <cmath>

namespace
{
    // The lock flags and the browser flag are bools, the reverb preset an int.
    // Values restored from XML arrive as text; give the known keys their own type
    // back so listeners and the next chunk see what a fresh instance would hold.
    juce::var toTypeOf (const juce::var& model, const juce::var& value)
    {
        if (model.isBool())   return (bool) value;
        if (model.isInt())    return (int) value;
        if (model.isDouble()) return (double) value;
        return value;
    }

    constexpr int numReverbPresets = 5;
}

std::shared_ptr<juce::ValueTree> Tarnovex3AudioProcessor::createDefaultUserSettings()
{
    auto user = std::make_shared<juce::ValueTree> ("user");
    user->setProperty (varnek::IDs::pluginWidth, -1, nullptr);
    user->setProperty (varnek::IDs::pluginHeight, -1, nullptr);
    user->setProperty (varnek::IDs::tableEditorWidth, -1, nullptr);
    user->setProperty (varnek::IDs::tableEditorHeight, -1, nullptr);
    user->setProperty (varnek::IDs::lyxFontSize, 0, nullptr);
    user->setProperty (varnek::IDs::activeMidiChannel, 0, nullptr);
    user->setProperty (varnek::IDs::TimeoutLength, 1, nullptr);
    user->setProperty (varnek::IDs::allowTailOffOnTransportStop, true, nullptr);
    user->setProperty (varnek::IDs::macroAmountAdjustmentModifier, 1, nullptr);
    user->setProperty (varnek::IDs::steppedVcoTuneModifier, 0, nullptr);
    return user;
}

juce::ValueTree Tarnovex3AudioProcessor::createDefaultPerInstanceSettings()
{
    juce::ValueTree settings (varnek::IDs::PerInstanceSettings);
    settings.setProperty (varnek::IDs::isBrowserVisible, false, nullptr);
    settings.setProperty (varnek::IDs::reverbPreset, 0, nullptr);
    for (const auto& flag : { varnek::IDs::delayLock, varnek::IDs::chorusLock, varnek::IDs::reverbLock,
                              varnek::IDs::arpLock, varnek::IDs::chordLock })
        settings.setProperty (flag, false, nullptr);
    return settings;
}

std::shared_ptr<juce::ValueTree> Tarnovex3AudioProcessor::loadUserSettings()
{
    auto settings = createDefaultUserSettings();
    UserDataFile::mergeStoredUserSettings (*settings, userDataFile.load());
    return settings;
}

void Tarnovex3AudioProcessor::saveUserSettings()
{
    if (userSettings == nullptr)
        return;

    // Without a known application-data folder the path would lie at the
    // filesystem root; nothing is written there.
    if (! varnek::DataFolders::hasBasePath (varnek::DataFolders::Base::userApplicationData))
        return;

    const auto provided = [] (const std::function<juce::ValueTree()>& hook)
    {
        return hook ? hook() : juce::ValueTree();
    };

    userDataFile.save (*userSettings, provided (stateHooks.getBrowserProperties), provided (stateHooks.getMidiCCMap));
}

void Tarnovex3AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Hosts may save and restore from a thread of their own. The trees a state is
    // read from and written to (macro mappings, settings, the parameter tree with
    // its undo history) belong to the message thread, whose timers and editor edit
    // them too, and range changes waiting for it are applied here: the message
    // thread is held off meanwhile, as while the processor is built.
    const MessageThreadHold messageThreadHeld;
    const std::scoped_lock applying (patchManager.getApplyLock());

    // A saved state means the instance is in use: its files are written from now on.
    startWritingUserFiles();
    saveUserSettings();

    // Ranges that changed on another thread are in force already; their listeners
    // hear of it before the state is taken.
    synth.applyPendingParameterChanges();

    juce::ValueTree state ("STATE");
    patchManager.addCurrentMetadata (state);

    if (auto* chordMemory = treeState.getParameter ("ChordMemory"))
        if (chordMemory->getValue() > 0.5f && stateHooks.getChords)
            if (auto chords = stateHooks.getChords(); chords.isValid())
                state.appendChild (chords.createCopy(), nullptr);

    auto macros = stateHooks.getMacroData ? stateHooks.getMacroData() : juce::ValueTree();
    state.appendChild (macros.isValid() ? macros.createCopy() : juce::ValueTree ("macro_data"), nullptr);

    state.appendChild (perInstanceSettings.createCopy(), nullptr);

    auto tables = stateHooks.createWavetableData ? stateHooks.createWavetableData() : juce::ValueTree();
    state.appendChild (tables.isValid() ? tables.createCopy() : juce::ValueTree ("wavetable_data"), nullptr);

    StateChunk::write (state, destData);
}

void Tarnovex3AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (wrapperType == wrapperType_Standalone)
        return;

    // Everything is checked before anything changes: a chunk that is refused
    // leaves the instance exactly as it was.
    const auto document = StateChunk::read (data, sizeInBytes);
    if (! document.hasType ("STATE"))
        return;

    const auto state = StateChunk::sanitise (document);
    const auto stored = state.getChildWithName (varnek::IDs::PerInstanceSettings);

    const MessageThreadHold messageThreadHeld; // see getStateInformation
    const std::scoped_lock applying (patchManager.getApplyLock());

    // The preset first: it sets the reverb parameters, and the chunk's own
    // reverb values, applied with the patch below, are the ones that remain.
    // A missing or foreign preset keeps the one in force.
    const auto& preset = stored.getProperty (varnek::IDs::reverbPreset);
    if (StateChunk::isFiniteNumber (preset) && (double) preset >= 0 && (double) preset < numReverbPresets
        && (double) preset == std::floor ((double) preset))
        perInstanceSettings.setProperty (varnek::IDs::reverbPreset, (int) preset, nullptr);

    restoringState = true;
    patchManager.loadPatchTree (state);
    restoringState = false;

    // The stored lock flags take effect only now, after the patch's values were
    // applied under the flags that were in force before this call.
    for (int i = 0; i < stored.getNumProperties(); ++i)
    {
        const auto name = stored.getPropertyName (i);
        if (name == varnek::IDs::reverbPreset)
            continue;

        const auto& value = stored.getProperty (name);
        const auto& current = perInstanceSettings.getProperty (name);
        perInstanceSettings.setProperty (name, current.isVoid() ? value : toTypeOf (current, value), nullptr);
    }

    if (stateHooks.setMacroData)
        stateHooks.setMacroData (state.getChildWithName ("macro_data"));

    if (stateHooks.restoreWavetableData)
        stateHooks.restoreWavetableData (state.getChildWithName ("wavetable_data"));
}
