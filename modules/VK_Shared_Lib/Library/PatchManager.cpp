#include "PatchManager.h"

#include "BrowserProperties.h"
#include "PatchFile.h"
#include "PersonalFavourites.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"
#include "VK_Shared_Lib/Parameters/ProcessorParameterBase.h"
#include "VK_Shared_Lib/Parameters/StoredValueLaw.h"
#include "VK_Shared_Lib/Threads/MessageThread.h"

#include <cmath>

namespace varnek::lyx
{
namespace
{
    const juce::Identifier& metadataType = IDs::metadata;
    const juce::Identifier& parameterDataType = IDs::parameter_data;
    const juce::Identifier& macroDataType = IDs::macro_data;
    const juce::Identifier& nameId = IDs::name;
    const juce::Identifier& pathId = IDs::path;
    const juce::Identifier& alphaId = IDs::alpha;
    const juce::Identifier& collectionId = IDs::collection;

    constexpr const char* libraryFileName = "LYX_md_lib.varnek";

    // The browser's icons, drawn as paths rather than through drawables: a drawable
    // is a component, and the manager is built on whatever thread the host creates
    // the plug-in on.
    enum class Icon { heartFilled, heartOutline, alpha, dots };

    juce::Path heartPath (float width, float height)
    {
        juce::Path p;
        p.startNewSubPath (width * 0.5f, height * 0.93f);
        p.cubicTo (width * 0.2f, height * 0.66f, width * 0.04f, height * 0.49f, width * 0.04f, height * 0.29f);
        p.cubicTo (width * 0.04f, height * 0.13f, width * 0.14f, height * 0.04f, width * 0.26f, height * 0.04f);
        p.cubicTo (width * 0.36f, height * 0.04f, width * 0.44f, height * 0.11f, width * 0.5f, height * 0.2f);
        p.cubicTo (width * 0.56f, height * 0.11f, width * 0.64f, height * 0.04f, width * 0.74f, height * 0.04f);
        p.cubicTo (width * 0.86f, height * 0.04f, width * 0.96f, height * 0.13f, width * 0.96f, height * 0.29f);
        p.cubicTo (width * 0.96f, height * 0.49f, width * 0.8f, height * 0.66f, width * 0.5f, height * 0.93f);
        p.closeSubPath();
        return p;
    }

    juce::Image renderIcon (Icon icon, int size)
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);

        // Drawn into the middle half of the image, keeping the picture's proportions.
        const auto area = juce::Rectangle<float> ((float) size, (float) size).reduced ((float) size * 0.25f);
        auto fitted = [&area] (const juce::Path& path, float viewWidth, float viewHeight)
        {
            juce::Path copy (path);
            copy.applyTransform (juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                     .getTransformToFit ({ 0.0f, 0.0f, viewWidth, viewHeight }, area));
            return copy;
        };
        const float stroke = area.getWidth() * 0.08f;

        switch (icon)
        {
            case Icon::heartFilled:
            {
                const auto heart = fitted (heartPath (50.0f, 45.0f), 50.0f, 45.0f);
                g.fillPath (heart);
                g.strokePath (heart, juce::PathStrokeType (stroke));
                break;
            }
            case Icon::heartOutline:
                g.strokePath (fitted (heartPath (50.0f, 44.0f), 50.0f, 44.0f), juce::PathStrokeType (stroke));
                break;
            case Icon::alpha:
            {
                juce::Path p;
                p.startNewSubPath (40.0f, 8.0f);
                p.cubicTo (36.0f, 30.0f, 30.0f, 44.0f, 18.0f, 44.0f);
                p.cubicTo (9.0f, 44.0f, 4.0f, 37.0f, 4.0f, 27.0f);
                p.cubicTo (4.0f, 15.0f, 11.0f, 6.0f, 20.0f, 6.0f);
                p.cubicTo (32.0f, 6.0f, 35.0f, 30.0f, 46.0f, 45.0f);
                g.strokePath (fitted (p, 50.0f, 49.0f), juce::PathStrokeType (stroke * 1.2f));
                break;
            }
            case Icon::dots:
            {
                juce::Path p;
                for (float x : { 0.0f, 12.5f, 25.0f })
                    p.addEllipse (x, 0.0f, 8.0f, 8.0f);
                g.fillPath (fitted (p, 33.0f, 8.0f));
                break;
            }
        }

        return image;
    }

    bool isAlphaOne (const juce::ValueTree& entry)
    {
        return entry.hasProperty (alphaId) && entry.getProperty (alphaId).toString().trim() == "1";
    }
}

//==============================================================================
PatchManager::PatchManager (juce::AudioProcessorValueTreeState& parameterTree, juce::File userDataFile)
    : dataFile (std::move (userDataFile)),
      directories (loadDirectoryList (dataFile)),
      browserProperties (loadBrowserProperties (dataFile)),
      undoManager (parameterTree.undoManager),
      library (std::make_unique<MDL_Manager> (dataFile.getSiblingFile (libraryFileName), undoManager)),
      programChange (browserProperties),
      parameters (parameterTree)
{
    library->setFileWildcard ("*.xml");
    programChange.callback = [this] (juce::String path) { selectProgramChangePatch (path); };
    library->patchFolders = &directories;
    library->holdWrites();

    // A library file that is missing or no longer reads is rebuilt from the folders.
    const auto libraryFile = library->getLibraryFile();
    if (! libraryFile.existsAsFile() || ! library->loadLibrary())
        library->rebuildLibrary (nullptr, scanFiles, legacyFilePredicate);

    library->addListener (this);
    libraryTree = library->getLibrary();
    createIcons();
    browserProperties->addListener (&settingsWatch);
}

PatchManager::~PatchManager()
{
    browserProperties->removeListener (&settingsWatch);
    settingsWatch.stopTimer();
    library->removeListener (this);
    listeners.clear();
    cancelPendingUpdate();
}

void PatchManager::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void PatchManager::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

//==============================================================================
template <typename Notice>
void PatchManager::callListeners (Notice&& notice, bool messageThreadOnlyListeners, bool otherListeners)
{
    // Newest first. A listener removed by an earlier one in the same pass is skipped.
    const auto snapshot = listeners;
    for (int i = snapshot.size(); --i >= 0;)
    {
        auto* listener = snapshot.getUnchecked (i);
        if (! listeners.contains (listener))
            continue;

        const bool messageThreadOnly = listener->receivesNoticesOnMessageThreadOnly();
        if ((messageThreadOnly && messageThreadOnlyListeners) || (! messageThreadOnly && otherListeners))
            notice (*listener);
    }
}

void PatchManager::notifyLoadStarting()
{
    if (varnek::actsForMessageThread())
    {
        cancelPendingUpdate();
        loadStartingPending = false;
        callListeners ([this] (Listener& l) { l.patchLoadStarting (*this); }, true, true);
        return;
    }

    // GUI listeners hear of this load on the message thread, just before its
    // patchChanged (setCurrentPatch triggers that delivery).
    callListeners ([this] (Listener& l) { l.patchLoadStarting (*this); }, false, true);
    loadStartingPending = true;
}

void PatchManager::notifyPatchSaved()
{
    cancelPendingUpdate();
    callListeners ([this] (Listener& l) { l.currentPatchSaved (*this); }, true, true);
}

void PatchManager::handleAsyncUpdate()
{
    const std::scoped_lock applying (applyLock);
    cancelPendingUpdate();

    if (loadStartingPending.exchange (false))
        callListeners ([this] (Listener& l) { l.patchLoadStarting (*this); }, true, false);

    callListeners ([this] (Listener& l) { l.patchChanged (*this); }, true, true);
}

void PatchManager::setCurrentPatch (const juce::ValueTree& tree)
{
    if (! currentPatch.isValid())
        currentPatch = createEmptyPatchTree();

    // The tree keeps its identity, so holders of currentPatch see the change.
    if (tree != currentPatch)
        currentPatch.copyPropertiesAndChildrenFrom (tree, nullptr);

    // A host restoring a state from a worker that holds the message thread tells the
    // listeners at once, as the message thread would: told later, they would finish
    // the load at some block of whatever plays by then.
    if (varnek::actsForMessageThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

//==============================================================================
class PatchManager::LoadStep : public juce::UndoableAction
{
public:
    LoadStep (PatchManager& owner, std::function<bool()> loadToRun)
        : manager (owner), load (std::move (loadToRun)) {}

    bool perform() override
    {
        // A redo puts back what the load left, as it was when the load was undone; the
        // patch it replaces is kept as it is now, for the next undo (see undo()).
        if (load == nullptr)
        {
            before = manager.captureLoadSide();
            manager.restoreLoadSide (after);
            return true;
        }

        before = manager.captureLoadSide();
        bool loaded;
        {
            const juce::ScopedValueSetter<bool> recording (manager.recordingLoad, true);
            loaded = std::exchange (load, nullptr)();
        }

        // A file that did not load changed nothing and makes no step.
        if (! loaded)
            return false;

        manager.writeParameterTreeQuietly();
        after = manager.captureLoadSide();
        return true;
    }

    bool undo() override
    {
        // A redo gives back the patch as it is now, not as it was loaded: what changed
        // since without a step of its own (a drawn table, a played chord) is kept.
        after = manager.captureLoadSide();
        manager.restoreLoadSide (before);
        return true;
    }

    int getSizeInUnits() override { return 100; }

private:
    PatchManager& manager;
    std::function<bool()> load;
    LoadSide before, after;
};

bool PatchManager::recordsLoads() const
{
    // A load inside a recorded one (a listener's) joins it; a host's thread has no
    // part in the editor's history.
    return undoManager != nullptr && ! recordingLoad && ! isInsideUndoOrRedo() && varnek::actsForMessageThread();
}

void PatchManager::forgetHistoryAfterUnrecordedLoad()
{
    if (! recordsLoads())
        return;

    writeParameterTreeQuietly();
    undoManager->clearUndoHistory();
}

PatchManager::LoadSide PatchManager::captureLoadSide()
{
    LoadSide side { currentPatch.isValid() ? currentPatch.createCopy() : createEmptyPatchTree(), getCurrentPatchPath(), {},
                    captureLoadExtras() };

    for (auto* parameter : parameters.processor.getParameters())
        side.values.push_back (parameter->getValue());

    return side;
}

void PatchManager::restoreLoadSide (const LoadSide& side)
{
    const std::scoped_lock applying (applyLock);
    notifyLoadStarting();

    // The performance inputs (bend, wheel) belong to the player, not to a patch.
    const auto& all = parameters.processor.getParameters();
    for (int i = 0; i < all.size() && i < (int) side.values.size(); ++i)
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all.getUnchecked (i)))
            if (auto* flags = dynamic_cast<varnek::ProcessorParameterBase*> (parameter); flags == nullptr || flags->inPatches)
                setParameterIfChanged (*parameter, side.values[(size_t) i]);

    restoreLoadExtras (side.extras);
    writeParameterTreeQuietly();

    setCurrentPatchPath (side.path);
    setCurrentPatch (side.patch);
}

void PatchManager::writeParameterTreeQuietly()
{
    for (auto child : parameters.state)
    {
        // The value the tree's own flush would write (and then finds written): the
        // one the tree's adapter last heard of.
        const auto* heard = parameters.getRawParameterValue (child.getProperty ("id").toString());
        if (heard == nullptr)
            continue;

        const float value = heard->load();
        if (! child.hasProperty ("value") || (float) child.getProperty ("value") != value)
            child.setProperty ("value", value, nullptr);
    }
}

//==============================================================================
bool PatchManager::isInsideUndoOrRedo() const
{
    return undoManager != nullptr && undoManager->isPerformingUndoRedo();
}

std::optional<float> PatchManager::readRealValue (const juce::var& realValue)
{
    // Values read from files arrive as text; only plain decimal numbers count.
    if (realValue.isString())
    {
        const auto text = realValue.toString().trim();
        if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
            return std::nullopt;
    }

    const auto value = (float) (double) realValue;
    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}

bool PatchManager::setParameterIfChanged (juce::RangedAudioParameter& parameter, float normalised)
{
    const float before = parameter.getValue();
    parameter.setValue (normalised);

    const float after = parameter.getValue();
    if (after == before)
        return false;

    parameter.sendValueChangedMessageToListeners (after);
    return true;
}

bool PatchManager::setParameterFromRealValue (juce::RangedAudioParameter& parameter, const juce::var& realValue)
{
    const auto value = readRealValue (realValue);
    if (! value.has_value())
        return false;

    // convertTo0to1 snaps to a legal value of the range before normalising.
    if (auto* law = dynamic_cast<const StoredValueLaw*> (&parameter))
        return setParameterIfChanged (parameter, law->fromStoredValue (*value));

    return setParameterIfChanged (parameter, parameter.convertTo0to1 (*value));
}

float PatchManager::storedValueOf (const juce::RangedAudioParameter& parameter)
{
    if (auto* law = dynamic_cast<const StoredValueLaw*> (&parameter))
        return law->toStoredValue (parameter.getValue());

    return parameter.convertFrom0to1 (parameter.getValue());
}

juce::ValueTree PatchManager::copyParameterState()
{
    // The framework flushes and copies under the tree's own lock.
    auto copy = parameters.copyState();

    // The tree learns a real value when its parameter announces a change, in the
    // range in force then. A parameter whose range follows another keeps its
    // normalised value when that range changes, and so gets a new real value
    // unannounced: every value is taken from the parameters themselves, so that what
    // is saved reads back the same.
    for (auto child : copy)
        if (auto* parameter = parameters.getParameter (child.getProperty ("id").toString()))
            child.setProperty ("value", storedValueOf (*parameter), nullptr);

    return copy;
}


void PatchManager::addCurrentMetadata (juce::ValueTree& state)
{
    const std::scoped_lock applying (applyLock);
    auto metadata = currentPatch.getChildWithName (metadataType).createCopy();
    if (! metadata.isValid())
        metadata = createDefaultMetadata();

    // A path kept only for display (another machine's or project's) stays in the
    // state, so the patch is found again where that path is valid.
    const auto path = getCurrentPatchPath();
    if (path.isNotEmpty() || ! metadata.hasProperty (pathId))
        metadata.setProperty (pathId, path, nullptr);

    state.appendChild (metadata, nullptr);
    state.appendChild (copyParameterState(), nullptr);
}

void PatchManager::applyParameterData (const juce::ValueTree& parameterData)
{
    if (isInsideUndoOrRedo())
        return;

    for (const auto& child : parameterData)
    {
        auto* parameter = parameters.getParameter (child.getProperty ("id").toString());
        if (parameter == nullptr)
            continue;

        if (auto* flags = dynamic_cast<varnek::ProcessorParameterBase*> (parameter))
            if (! flags->acceptsPatchValues())
                continue;

        setParameterFromRealValue (*parameter, child.getProperty ("value"));
    }
}

void PatchManager::restoreMacroData (const juce::ValueTree& patch)
{
    if (setMacroState)
        setMacroState (patch.getChildWithName (macroDataType));
}

void PatchManager::applyPatchTree (const juce::ValueTree& tree, const juce::String& path)
{
    const std::scoped_lock applying (applyLock);
    notifyLoadStarting();

    if (! isInsideUndoOrRedo())
    {
        applyParameterData (tree.getChildWithName (parameterDataType));
        restoreMacroData (tree);
    }

    setCurrentPatchPath (path.isEmpty() ? juce::String() : fileFromStoredPath (path).getFullPathName());
    setCurrentPatch (tree);
}

void PatchManager::loadPatchTree (const juce::ValueTree& state)
{
    // A host's state is a step of its own: the macros the owner restores after this
    // join it, never the user's edit before.
    if (undoManager != nullptr && ! isInsideUndoOrRedo() && varnek::actsForMessageThread())
        undoManager->beginNewTransaction();

    const auto file = fileFromStoredPath (state.getChildWithName (metadataType).getProperty (pathId).toString());
    const bool usable = file.existsAsFile() && isPatchSaveTarget (file);
    applyPatchTree (state, usable ? file.getFullPathName() : juce::String());
}

bool PatchManager::loadPatchFile (const juce::String& path)
{
    const auto file = fileFromStoredPath (path);
    if (! file.existsAsFile())
        return false;

    const auto xml = readXmlFile (file);
    if (xml == nullptr)
        return false;

    applyPatchTree (valueTreeFromXml (*xml), file.getFullPathName());
    forgetHistoryAfterUnrecordedLoad();

    if (audition.isAuditionModeActive())
        audition.playAuditionNote();

    return true;
}

//==============================================================================
void PatchManager::selectPatchInLibrary (const juce::String& path)
{
    library->setSelectedPatch (path);
}

bool PatchManager::startWritingFiles()
{
    // Only below a known documents folder: without one the path would start at the
    // filesystem root.
    if (DataFolders::hasBasePath (DataFolders::Base::userDocuments))
        getUserPatchDirectory().getChildFile (defaultCollection).createDirectory();

    return library->releaseWrites();
}

void PatchManager::selectStartupPatch()
{
    loadStartupPatch();

    // The patch an instance starts with is no step anyone can undo.
    if (undoManager != nullptr && varnek::actsForMessageThread())
        undoManager->clearUndoHistory();
}

void PatchManager::loadStartupPatch()
{
    for (const auto& entry : libraryTree)
    {
        if (isAlphaOne (entry))
        {
            selectPatchInLibrary (entry.getProperty (pathId).toString());
            return;
        }
    }

    const auto init = getInitPatchFile();
    if (init.existsAsFile())
    {
        // The Init patch may lack what the library lists (a collection), so it is
        // loaded directly when the library does not know it.
        if (library->findEntryByPath (init.getFullPathName()).isValid())
            selectPatchInLibrary (init.getFullPathName());
        else
            loadPatchFile (init.getFullPathName());
        return;
    }

    raiseAlert (initPatchMissingTitle, initPatchMissingMessage);
}

void PatchManager::patchSelected (juce::ValueTree& entry)
{
    const auto path = entry.getProperty (pathId).toString();
    if (! recordsLoads())
    {
        loadPatchFile (path);
        return;
    }

    // The library began a transaction for its selection change; the load joins it,
    // so the header arrows, the browser and program changes each make one step.
    undoManager->perform (new LoadStep (*this, [this, path] { return loadPatchFile (path); }));
}

void PatchManager::patchFileMissing (const juce::File& file)
{
    raiseAlert (patchFileMissingTitle, patchFileMissingMessage + ("\n\n" + file.getFullPathName()));
}

void PatchManager::selectProgramChangePatch (const juce::String& path)
{
    if (path.isEmpty() || path == getCurrentPatchPath())
        return;

    // A slot whose patch left the library selects nothing (and keeps the selection).
    if (library->findEntryByPath (path).isValid())
        selectPatchInLibrary (path);
}

void PatchManager::rescanLibrary (gui::AlertThreadJob* job)
{
    library->rebuildLibrary (job, scanFiles, legacyFilePredicate);
}

void PatchManager::resetFileWildcard()
{
    library->setFileWildcard ("*.xml");
}

void PatchManager::convertLegacyPatches (gui::AlertThreadJob*, juce::String) {}

//==============================================================================
juce::File PatchManager::getFactoryPatchDirectory() const { return getFactoryPatchFolder(); }
juce::File PatchManager::getUserPatchDirectory() const    { return getUserPatchFolder(); }

juce::File PatchManager::getInitPatchFile() const
{
    return juce::File (getFactoryPatchDirectory().getFullPathName() + "/Init.xml");
}

void PatchManager::SettingsWatch::timerCallback()
{
    stopTimer();
    if (manager.onBrowserSettingsChanged)
        manager.onBrowserSettingsChanged();
}

std::shared_ptr<juce::ValueTree>& PatchManager::getBrowserProperties()
{
    storeDirectoryList (*browserProperties, directories);
    return browserProperties;
}

juce::File PatchManager::getCurrentPatchFile() const
{
    return fileFromStoredPath (getCurrentPatchPath());
}

juce::String PatchManager::getCurrentPatchPath() const
{
    const juce::SpinLock::ScopedLockType lock (pathLock);
    return currentPatchPath;
}

void PatchManager::setCurrentPatchPath (const juce::String& path)
{
    const juce::SpinLock::ScopedLockType lock (pathLock);
    currentPatchPath = path;
}

juce::String PatchManager::getCurrentPatchName() const
{
    return currentPatch.getChildWithName (metadataType).getProperty (nameId).toString();
}

bool PatchManager::isInsideKnownFolder (const juce::File& file) const
{
    juce::Array<juce::File> folders { getFactoryPatchDirectory(), getUserPatchDirectory() };
    folders.addArray (directories);

    for (const auto& folder : folders)
        if (folder != juce::File() && file.isAChildOf (folder))
            return true;

    return false;
}

bool PatchManager::isPatchSaveTarget (const juce::File& file) const
{
    const auto path = file.getFullPathName().replaceCharacter ('\\', '/');
    if (! file.hasFileExtension (".xml") || path.contains ("/../") || path.contains ("/./"))
        return false;

    return isInsideKnownFolder (file);
}

juce::File PatchManager::patchFileIn (const juce::String& folder, const juce::String& name)
{
    return getPatchFile (fileFromStoredPath (folder), name);
}

bool PatchManager::prepareFolder (const juce::File& folder) const
{
    if (folder.isDirectory())
        return true;

    // A new collection's folder is made inside the patch folders, nowhere else.
    return isInsideKnownFolder (folder) && folder.createDirectory().wasOk();
}

//==============================================================================
void PatchManager::addMacroDataToPatch (juce::ValueTree& patch, juce::ValueTree inputs)
{
    auto macros = patch.getChildWithName (macroDataType);
    if (! macros.isValid())
    {
        macros = juce::ValueTree (macroDataType);
        patch.appendChild (macros, nullptr);
    }

    // Without a macro manager the default macros stay, so the names still land.
    const auto state = getMacroState ? getMacroState() : juce::ValueTree();
    if (state.isValid() && state != macros)
    {
        macros.copyPropertiesFrom (state, nullptr);
        macros.removeAllChildren (nullptr);
        for (const auto& child : state)
            macros.appendChild (child.createCopy(), nullptr);
    }

    auto metadata = patch.getChildWithName (metadataType);
    for (int i = 1; i <= 4; ++i)
    {
        const juce::String macroId ("macro" + juce::String (i));
        const juce::Identifier labelId ("macro_label" + juce::String (i));

        auto macro = macros.getChildWithName (macroId);
        if (! macro.isValid())
        {
            macro = juce::ValueTree (macroId);
            macros.appendChild (macro, nullptr);
        }

        macro.setProperty (nameId, inputs.getProperty (labelId).toString(), nullptr);
        metadata.removeProperty (labelId, nullptr);
    }
}

PatchManager::FileResult PatchManager::savePatch (juce::ValueTree inputs, juce::String folder, bool overwrite)
{
    const auto target = patchFileIn (folder, inputs.getProperty (nameId).toString());
    if (target == juce::File())
        return FileResult::unusableName;

    return savePatchToFile (inputs, target, overwrite);
}

PatchManager::FileResult PatchManager::savePatchToFile (juce::ValueTree inputs, juce::File target, bool overwrite)
{
    const std::scoped_lock applying (applyLock);
    if (target == juce::File() || makeSafeFileName (inputs.getProperty (nameId).toString()).isEmpty())
        return FileResult::unusableName;

    const auto targetPath = target.getFullPathName();
    const bool differs = targetPath != getCurrentPatchPath();

    // Save as never replaces another patch's file; only the current patch's own file
    // (or an explicit overwrite) may be written over.
    if (! overwrite && differs && target.exists())
        return FileResult::fileExists;

    if (target.exists() && PersonalFavourites::isInstalledPatch (target))
        return FileResult::installedPatch;

    if (target.isDirectory() || ! prepareFolder (target.getParentDirectory()))
        return FileResult::writeFailed;

    auto patch = createEmptyPatchTree();
    parseUserInputtedMetadata (patch, inputs.createCopy());

    if (! overwrite)
        patch.getChildWithName (metadataType).removeProperty (alphaId, nullptr);

    patch.getChildWithName (parameterDataType).copyPropertiesAndChildrenFrom (copyParameterState(), nullptr);
    addMacroDataToPatch (patch, inputs);

    // The new text is complete on disk before anything old is touched: a failed
    // write changes no file, no library entry and not the current patch.
    const auto text = createPatchXmlText (patch);
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temp.getFile());
        if (text.isEmpty() || ! stream.openedOk())
            return FileResult::writeFailed;

        stream.writeText (text, false, false, nullptr);
        stream.flush();
        if (stream.getStatus().failed())
            return FileResult::writeFailed;
    }

    const bool hadEntry = library->findEntryByPath (targetPath).isValid();
    if (overwrite)
    {
        // The file is replaced next whether or not the old one reached the trash, so
        // its entry goes either way (the new file's entry follows below).
        if (! library->removePatch (targetPath, false, true))
            library->removePatch (targetPath, false, false);
    }
    else if (! differs)
        library->removePatch (targetPath, false, false);

    if (! temp.overwriteTargetFileWithTemporary())
    {
        // The old file is still in place (or in the trash); its entry comes back.
        if (hadEntry && ! library->findEntryByPath (targetPath).isValid())
            if (const auto old = readPatchFile (target); old.isValid())
                library->addEntry (MDL_Manager::createLibraryEntry (old, targetPath));

        return FileResult::writeFailed;
    }

    setCurrentPatch (patch);

    // The library selects the new entry, which loads the file just written.
    library->addPatchFile (targetPath);

    if (differs)
        setCurrentPatchPath (targetPath);
    else
        notifyPatchSaved();

    return FileResult::done;
}

PatchManager::FileResult PatchManager::renamePatchFile (juce::ValueTree entry, juce::String folder, juce::String oldPath)
{
    const auto source = fileFromStoredPath (oldPath);
    if (! source.existsAsFile())
        return FileResult::sourceMissing;

    // An installed patch is every user's: it is neither rewritten nor moved away.
    if (PersonalFavourites::isInstalledPatch (source))
        return FileResult::installedPatch;

    const auto xml = readXmlFile (source);
    if (xml == nullptr)
        return FileResult::sourceMissing;

    const auto newName = entry.getProperty (nameId).toString();
    const auto target = patchFileIn (folder, newName);
    if (target == juce::File())
        return FileResult::unusableName;

    auto tree = valueTreeFromXml (*xml);
    auto metadata = tree.getChildWithName (metadataType);

    if (target == source)
    {
        // The file keeps its name, but the name it holds is the new one: otherwise the
        // next rescan would bring the old name back.
        if (metadata.isValid() && metadata.getProperty (nameId).toString() != newName)
        {
            metadata.setProperty (nameId, newName, nullptr);
            if (! writePatchFile (tree, source))
                return FileResult::writeFailed;
        }

        if (source.getFullPathName() == getCurrentPatchPath())
            currentPatch.getChildWithName (metadataType).setProperty (nameId, newName, nullptr);

        return FileResult::done;
    }

    if (target.exists())
        return FileResult::fileExists;

    metadata.setProperty (nameId, newName, nullptr);

    if (! writePatchFile (tree, target))
        return FileResult::writeFailed;

    // Only a new file that reads back as what was meant replaces the old one.
    const auto written = readXmlFile (target);
    auto check = tree.createCopy();
    check.getChildWithName (metadataType).removeProperty (pathId, nullptr);
    if (written == nullptr || ! valueTreeFromXml (*written).isEquivalentTo (check))
    {
        target.deleteFile();
        return FileResult::writeFailed;
    }

    source.deleteFile();

    const auto targetPath = target.getFullPathName();
    if (entry.isValid())
        entry.setProperty (pathId, targetPath, nullptr);

    if (source.getFullPathName() == getCurrentPatchPath())
    {
        setCurrentPatchPath (targetPath);
        currentPatch.getChildWithName (metadataType).setProperty (nameId, newName, nullptr);
    }

    return FileResult::done;
}

PatchManager::FileResult PatchManager::movePatchToCollection (juce::ValueTree entry, juce::String folder)
{
    const auto source = fileFromStoredPath (entry.getProperty (pathId).toString());
    if (! source.existsAsFile())
        return FileResult::sourceMissing;

    if (PersonalFavourites::isInstalledPatch (source))
        return FileResult::installedPatch;

    const auto xml = readXmlFile (source);
    if (xml == nullptr)
        return FileResult::sourceMissing;

    // A file already in that folder is rewritten where it is, whatever its name: a
    // patch whose file name differs from its name must not be copied beside itself.
    const auto target = source.getParentDirectory() == fileFromStoredPath (folder)
                            ? source : patchFileIn (folder, entry.getProperty (nameId).toString());
    if (target == juce::File())
        return FileResult::unusableName;

    if (target != source && target.exists())
        return FileResult::fileExists;

    if (! prepareFolder (target.getParentDirectory()))
        return FileResult::writeFailed;

    auto tree = valueTreeFromXml (*xml);
    tree.getChildWithName (metadataType).setProperty (collectionId, entry.getProperty (collectionId).toString(), nullptr);

    return writePatchFile (tree, target) ? FileResult::done : FileResult::writeFailed;
}

//==============================================================================
void PatchManager::processAuditionMidi (juce::MidiBuffer& midi, int numSamples)
{
    audition.keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);
}

void PatchManager::processProgramChangeMidi (juce::MidiBuffer& midi, int activeChannel) noexcept
{
    programChange.processMidi (midi, activeChannel);
}

//==============================================================================
void PatchManager::raiseAlert (const juce::String& title, const juce::String& message)
{
    if (showAlert)
        showAlert (title, message);
    else
        pendingAlert = { title, message };
}

std::pair<juce::String, juce::String> PatchManager::takePendingAlert()
{
    return std::exchange (pendingAlert, {});
}

void PatchManager::createIcons()
{
    icons = renderIconSet();
}

std::array<juce::Image, 5> PatchManager::renderIconSet()
{
    return { renderIcon (Icon::heartFilled, 50), renderIcon (Icon::heartOutline, 50), renderIcon (Icon::alpha, 50),
             renderIcon (Icon::dots, 50), renderIcon (Icon::dots, 75) };
}
}
