/*
 * Keeps a delay length and its synced partner on the same MIDI controller by overriding how
 * mappings are learned and removed. Identifiers outside these four go to the base class unchanged.
 * For the four, the pair is changed inside one transaction that is begun here, after the checks
 * that may return early.
 */
#include "MidiCC/Tvx_MidiCCManager.h"

Tvx_MidiCCManager::Tvx_MidiCCManager (juce::AudioProcessorValueTreeState& parametersToUse,
                                      const juce::String& dataFilePath,
                                      const juce::String& defaultParameterId)
    : varnek::MidiCCManager (parametersToUse, dataFilePath, defaultParameterId)
{
}

bool Tvx_MidiCCManager::isDelayLengthParameter (const juce::String& id) noexcept
{
    return id == "DelayLengthLeft" || id == "DelayLengthRight"
        || id == "DelayLengthLeftSync" || id == "DelayLengthRightSync";
}

juce::String Tvx_MidiCCManager::getDelayLengthPartner (const juce::String& id)
{
    if (id == "DelayLengthLeft")      return "DelayLengthLeftSync";
    if (id == "DelayLengthRight")     return "DelayLengthRightSync";
    if (id == "DelayLengthLeftSync")  return "DelayLengthLeft";
    if (id == "DelayLengthRightSync") return "DelayLengthRight";
    return {};
}

void Tvx_MidiCCManager::assignController (int controller)
{
    const auto id = getLearnTarget();
    if (! isDelayLengthParameter (id))
    {
        varnek::MidiCCManager::assignController (controller);
        return;
    }

    // Checked before the transaction begins, so a controller outside 0..127 changes neither
    // mapping and starts no undo step.
    if (! juce::isPositiveAndBelow (controller, 128))
        return;

    // One transaction for both, so one undo step takes both back.
    beginNewTransaction();
    setMapping (id, controller);
    setMapping (getDelayLengthPartner (id), controller);
}

void Tvx_MidiCCManager::removeMapping (const juce::String& id)
{
    if (! isDelayLengthParameter (id))
    {
        varnek::MidiCCManager::removeMapping (id);
        return;
    }

    removeMappingWithPartner (id);
}

void Tvx_MidiCCManager::removeMappingWithPartner (const juce::String& id)
{
    const auto partner = getDelayLengthPartner (id);
    // Returns only when neither of the two is mapped. If just one of them has a mapping, both
    // entries are still removed, and with nothing to remove no empty undo step is begun.
    if (! findMapping (id).isValid() && ! findMapping (partner).isValid())
        return;

    beginNewTransaction();
    removeMappingEntry (id);
    removeMappingEntry (partner);
}
