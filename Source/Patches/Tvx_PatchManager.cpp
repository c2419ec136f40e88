#include "Tvx_PatchManager.h"

#include "Parameters/Tvx_ValueTreeState.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

namespace
{
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    juce::ValueTree findParameterChild (const juce::ValueTree& parameterData, const juce::String& id)
    {
        for (const auto& child : parameterData)
            if (child.getProperty (idProperty).toString() == id)
                return child;

        return {};
    }
}

Tvx_PatchManager::Tvx_PatchManager (Tvx_ValueTreeState& tree, const juce::File& userDataFile)
    : varnek::lyx::PatchManager (tree, userDataFile), valueTreeState (tree)
{
    // The first scan (in the base) listed patch files only; from the next rescan on
    // the older formats are found too.
    library->setFileWildcard ("*.xml;*.aupreset;*.fxp");
    legacyFilePredicate = [] (juce::File file) { return isLegacyPatchFile (file); };
}

Tvx_PatchManager::~Tvx_PatchManager() = default;

bool Tvx_PatchManager::isLegacyPatchFile (const juce::File& file)
{
    return file.hasFileExtension (".fxp") || file.hasFileExtension (".aupreset");
}

void Tvx_PatchManager::addMacroDataToPatch (juce::ValueTree& patch, juce::ValueTree inputs)
{
    if (auto* chordMemory = valueTreeState.getParameter ("ChordMemory"); chordMemory != nullptr && chordMemory->getValue() > 0.5f)
        patch.addChild (valueTreeState.getChordsTree().createCopy(), 2, nullptr);

    if (createWavetableData)
        if (auto tables = createWavetableData(); tables.isValid())
            patch.appendChild (tables.createCopy(), nullptr);

    varnek::lyx::PatchManager::addMacroDataToPatch (patch, inputs);
}

void Tvx_PatchManager::restoreMacroData (const juce::ValueTree& patch)
{
    varnek::lyx::PatchManager::restoreMacroData (patch);

    // A patch or state without a stored chord has none: a chord left from the one
    // before would otherwise play with it (unless the chord lock keeps it).
    const auto chords = patch.getChildWithName ("chords");
    if (chords.isValid())
        valueTreeState.loadChords (chords);
    else
        valueTreeState.resetChordsUnlessLocked();
}

void Tvx_PatchManager::applyModeParameters (const juce::ValueTree& parameterData)
{
    for (auto* id : { "AuxModDestination", "FilterType" })
    {
        auto* parameter = valueTreeState.getParameter (id);
        if (parameter == nullptr)
            continue;

        // A patch that does not name the parameter (or names no number) gives it the
        // value nearest 0.
        const auto value = findParameterChild (parameterData, id).getProperty (valueProperty);
        setParameterFromRealValue (*parameter, readRealValue (value).has_value() ? value : juce::var (0.0));
    }

    // The controller destinations decide the units of their auxiliary amounts.
    for (auto* id : { "ModWheelDest", "AftertouchDest", "ExpressionDest", "VelocityDest" })
        if (auto* parameter = valueTreeState.getParameter (id))
            if (const auto child = findParameterChild (parameterData, id); child.isValid())
                setParameterFromRealValue (*parameter, child.getProperty (valueProperty));

    if (onModeParametersApplied)
        onModeParametersApplied();
}

void Tvx_PatchManager::applyParameterData (const juce::ValueTree& parameterData)
{
    if (isInsideUndoOrRedo())
        return;

    // Every product parameter the patch does not set goes to its default, so a value
    // the patch does not name is never left over from the patch before. The ones it
    // sets are not reset first: each parameter changes at most once per load, so
    // listeners and the host never hear an interim value (a host that hands values
    // back would hand back that one too). A locked parameter keeps its value. The
    // macros are not product parameters and keep their positions.
    juce::StringArray setByPatch { "AuxModDestination", "FilterType" };
    for (const auto& child : parameterData)
        if (readRealValue (child.getProperty (valueProperty)).has_value())
            setByPatch.add (child.getProperty (idProperty).toString());

    for (const auto& child : valueTreeState.state)
    {
        const auto id = child.getProperty (idProperty).toString();
        if (auto* parameter = valueTreeState.getTarnovexParameter (id))
            if (! parameter->acceptsPatchValues() || ! setByPatch.contains (id))
                setParameterIfChanged (*parameter, parameter->getDefaultValue());
    }

    applyModeParameters (parameterData);
    varnek::lyx::PatchManager::applyParameterData (parameterData);
}

bool Tvx_PatchManager::loadPatchFile (const juce::String& path)
{
    const auto file = varnek::lyx::fileFromStoredPath (path);
    if (! file.existsAsFile())
        return false;

    // A file that does not parse changes nothing: not the parameters, not the
    // current patch, not its path.
    const auto xml = varnek::lyx::readXmlFile (file);
    if (xml == nullptr)
        return false;

    const auto tree = varnek::lyx::valueTreeFromXml (*xml);

    const std::scoped_lock applying (getApplyLock());
    notifyLoadStarting();

    if (! isInsideUndoOrRedo())
    {
        valueTreeState.resetChordsUnlessLocked();
        restoreMacroData (tree);
        applyParameterData (tree.getChildWithName ("parameter_data"));

        const auto tables = tree.getChildWithName ("wavetable_data");
        if (tables.isValid() && restoreWavetableData)
            restoreWavetableData (tables);
    }

    // The path first, so listeners of patchChanged already see the new file.
    setCurrentPatchPath (file.getFullPathName());
    setCurrentPatch (tree);
    forgetHistoryAfterUnrecordedLoad();

    if (audition.isAuditionModeActive())
        audition.playAuditionNote();

    return true;
}

juce::ValueTree Tvx_PatchManager::captureLoadExtras()
{
    // The tables and the chord memory keep no undo history of their own: a load step
    // holds them, or undoing a load would leave the next patch's chord with the
    // previous patch's values (and a save would write that mix).
    juce::ValueTree extras ("load_extras");
    if (createWavetableData)
        if (const auto tables = createWavetableData(); tables.isValid())
            extras.appendChild (tables.createCopy(), nullptr);

    extras.appendChild (valueTreeState.getChordsTree().createCopy(), nullptr);
    return extras;
}

void Tvx_PatchManager::restoreLoadExtras (const juce::ValueTree& extras)
{
    if (const auto tables = extras.getChildWithName ("wavetable_data"); tables.isValid() && restoreWavetableData)
        restoreWavetableData (tables);

    // A locked chord stays, as it does through the load itself.
    if (const auto chords = extras.getChildWithName (valueTreeState.getChordsTree().getType()); chords.isValid())
        valueTreeState.loadChords (chords);
}

void Tvx_PatchManager::convertLegacyPatches (varnek::gui::AlertThreadJob* job, juce::String folder)
{
    if (legacyConversion)
        legacyConversion (job, folder);
}
