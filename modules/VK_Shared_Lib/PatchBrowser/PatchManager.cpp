/*
 * Applies patch and state trees to the plugin's parameters and supplies the metadata and parameter
 * state that go into a saved tree. A load announces itself, resets the parameters to their
 * defaults, applies the stored values, then replaces the current patch and file and reports the
 * change. The metadata written on saving comes from that current patch, so a loaded path can
 * travel through a later save.
 */
#include "PatchManager.h"

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Parameters/ProcessorParameterBase.h"

namespace varnek::lyx
{
PatchManager::PatchManager (juce::AudioProcessorValueTreeState& tree)
    : parameters (tree)
{
}

PatchManager::~PatchManager()
{
    // A change reported from another thread may still be queued; its callback must not run on a
    // destroyed object.
    cancelPendingUpdate();
}

void PatchManager::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void PatchManager::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

juce::ValueTree PatchManager::copyParameterState()
{
    return parameters.copyState();
}

void PatchManager::addCurrentMetadata (juce::ValueTree& tree)
{
    // The copy is needed because a ValueTree can have only one parent, and setting the path below
    // must not alter currentPatch.
    auto metadata = currentPatch.getChildWithName ("metadata").createCopy();
    if (! metadata.isValid())
        metadata = juce::ValueTree ("metadata");

    // A path that was only kept for display (another machine's or project's) stays
    // in the state, so the patch is found again where that path is valid.
    if (currentPatchFile != juce::File() || ! metadata.hasProperty ("path"))
        metadata.setProperty ("path", currentPatchFile.getFullPathName(), nullptr);
    tree.appendChild (metadata, nullptr);
    tree.appendChild (copyParameterState(), nullptr);
}

void PatchManager::setParameterFromRealValue (juce::RangedAudioParameter& parameter, float realValue)
{
    // Hosts work with normalised values: in a linear range of 0 to 200, a real value of 50 is sent
    // as 0.25.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (realValue));
}

void PatchManager::applyParameterData (const juce::ValueTree& parameterData)
{
    // During an undo or redo the undo manager restores the values itself, so nothing is applied on
    // top.
    auto* undo = parameters.undoManager;
    if (undo != nullptr && (undo->isPerformingUndoRedo()))
        return;

    // Defaults go first, so a parameter the patch doesn't mention doesn't keep the previous
    // patch's value.
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (const auto& child : parameterData)
    {
        if (! child.hasType ("PARAM"))
            continue;

        if (auto* parameter = parameters.getParameter (child.getProperty ("id").toString()))
        {
            // Performance inputs (pitch bend, mod wheel) are never part of a patch.
            if (auto* flags = dynamic_cast<varnek::ProcessorParameterBase*> (parameter); flags != nullptr && ! flags->inPatches)
                continue;

            setParameterFromRealValue (*parameter, (float) child.getProperty ("value"));
        }
    }
}

void PatchManager::restoreMacroData (const juce::ValueTree&)
{
}

void PatchManager::loadPatchTree (const juce::ValueTree& tree)
{
    const auto path = tree.getChildWithName ("metadata").getProperty ("path").toString();
    // A relative or empty path becomes an empty File instead of being resolved against the working
    // directory.
    const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    notifyLoadStarting();

    auto* undo = parameters.undoManager;
    if (undo == nullptr || ! undo->isPerformingUndoRedo())
    {
        applyParameterData (tree.getChildWithName (parameters.state.getType()));
        restoreMacroData (tree);
    }

    currentPatchFile = file.existsAsFile() && isPatchSaveTarget (file) ? file : juce::File();
    currentPatch = tree.createCopy();
    notifyPatchChanged();
}

bool PatchManager::isPatchSaveTarget (const juce::File& file) const
{
    const auto path = file.getFullPathName().replaceCharacter ('\\', '/');
    // isAChildOf compares path text without resolving dot segments, so paths containing them are
    // refused first.
    if (! file.hasFileExtension (".xml") || path.contains ("/../") || path.contains ("/./"))
        return false;

    return file.isAChildOf (getFactoryPatchFolder()) || file.isAChildOf (getUserPatchFolder());
}

void PatchManager::notifyLoadStarting()
{
    // Counting down lets a listener remove itself in its callback without another being skipped.
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->patchLoadStarting (*this);
}

void PatchManager::notifyPatchChanged()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Drops a queued notification, since the direct call below already covers it.
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void PatchManager::handleAsyncUpdate()
{
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->patchChanged (*this);
}
}
