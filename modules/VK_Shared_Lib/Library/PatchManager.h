#pragma once

#include "AuditionProcessor.h"
#include "MDL_Manager.h"
#include "ProgramChangeProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace varnek::gui { class AlertThreadJob; }

namespace varnek::lyx
{
    // The maker's patch manager: the current patch (a "patch" tree and the file it
    // came from), the patch folders, the metadata library, the browser's properties,
    // the audition and program-change processors, and the listeners told when a
    // patch is about to be applied, when the current patch changed and when the
    // current patch's own file was saved.
    //
    // Patches are selected by path through the library: its selection notice makes
    // this manager load the file. Only a host state restore applies a tree directly.
    //
    // Threads: everything runs on the message thread except loadPatchTree and
    // addCurrentMetadata (the host's state thread), processAuditionMidi and
    // processProgramChangeMidi (the audio thread) and movePatchToCollection (a
    // background job).
    class PatchManager : private juce::AsyncUpdater,
                         public MDL_Manager::Listener
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener() = default;

            // Before a patch is applied, once per patch. On the thread that applies it,
            // unless receivesNoticesOnMessageThreadOnly() says otherwise.
            virtual void patchLoadStarting (PatchManager&) {}

            // After the current patch changed; on the message thread, or on a thread
            // holding it (a host's state call from a worker).
            virtual void patchChanged (PatchManager&) {}

            // After a save wrote the file the current patch already came from.
            virtual void currentPatchSaved (PatchManager&) {}

            // GUI listeners answer true: a load started on another thread (a host's
            // state restore) then reaches them on the message thread, just before
            // the patchChanged of that load.
            virtual bool receivesNoticesOnMessageThreadOnly() const { return false; }
        };

        // What a save, rename or move achieved. Anything but `done` left every file,
        // the current patch and the library as they were.
        enum class FileResult
        {
            done,
            unusableName, // nothing of the name is usable as a file name
            fileExists,   // another patch file already has that name
            sourceMissing,
            writeFailed,
            installedPatch // an installed factory patch's file, which no save, rename or move changes
        };

        PatchManager (juce::AudioProcessorValueTreeState& parameters, juce::File dataFile);
        ~PatchManager() override;

        void addListener (Listener* listener);
        void removeListener (Listener* listener);
        int getNumListeners() const noexcept { return listeners.size(); }

        // Patch trees ------------------------------------------------------------------
        virtual void addMacroDataToPatch (juce::ValueTree& patch, juce::ValueTree inputs);

        // A deep copy of the parameter tree's state, each value taken from its parameter.
        virtual juce::ValueTree copyParameterState();

        // Host state save: the current "metadata" with "path", then the parameters.
        virtual void addCurrentMetadata (juce::ValueTree& state);

        // "macro_data" of a patch or state tree to the macro manager.
        virtual void restoreMacroData (const juce::ValueTree& patch);

        // Parameter values of a "parameter_data" tree ("PARAM" {id, value}, real values).
        // Listeners and the host hear of a parameter only when its value changed, once,
        // with the value it keeps: a host that hands every notice back to the
        // processor (Ardour's VST3 host does, a block later) then hands back only the
        // patch's own values.
        virtual void applyParameterData (const juce::ValueTree& parameterData);

        // Host state restore.
        virtual void loadPatchTree (const juce::ValueTree& state);

        // Loads a patch file and makes it current. False when the file is missing or
        // does not parse; the current patch and its path are then unchanged.
        virtual bool loadPatchFile (const juce::String& path);

        // The library's first "alpha" 1 patch, else the factory Init patch. Without
        // either, the Init warning is raised (see takePendingAlert).
        virtual void selectStartupPatch();

        // The manager starts with its library in memory: building an instance writes
        // nothing, so a host that only scans the plug-in leaves no file behind. The
        // owner calls this once the instance is put to use (prepared, or its editor
        // opened): the library file is written then, and every later change as it
        // happens; and the user patch folder with the folder of the default collection
        // is made, so the first save and the first import have a place to go on a
        // fresh machine. Message thread, or a thread holding it.
        bool startWritingFiles();

        // The collection a patch saved without one belongs to, and its folder in the
        // user patch folder.
        static constexpr const char* defaultCollection = "User";
        void selectAlphaPatch() { selectStartupPatch(); }

        // Folders ------------------------------------------------------------------------
        virtual juce::File getFactoryPatchDirectory() const;
        virtual juce::File getUserPatchDirectory() const;
        virtual juce::File getInitPatchFile() const;
        virtual juce::Array<juce::File> getExtraDirectories() const { return {}; }

        // Rewrites "GlobalDirectoryList" from `directories`; the processor writes the
        // tree into the user data file.
        virtual std::shared_ptr<juce::ValueTree>& getBrowserProperties();

        // Older patch files into patch files; nothing in this class.
        virtual void convertLegacyPatches (gui::AlertThreadJob* job, juce::String folder);

        virtual void resetFileWildcard();

        // Applying a patch, and a host's taking or restoring a state, exclude each
        // other through this lock. A host's state call on a worker normally holds the
        // message thread, but goes on without it when the message thread does not
        // answer in time (it may be waiting for that worker); if the message thread
        // was in fact busy loading a patch, the two would write the current patch and
        // the parameters at once. The message thread's loads, saves and change
        // notices take it, and so do the owner's state calls, for their whole length.
        // Recursive: a load's listeners may load. Never taken on the audio thread, and
        // nothing that holds it waits for the message thread.
        std::recursive_mutex& getApplyLock() noexcept { return applyLock; }

        // Saving -------------------------------------------------------------------------
        // Writes a patch from the save form's inputs to folder/<name>.xml and makes it
        // current. The file name is the name made safe; an overwrite moves the old file
        // to the trash only once the new text has been written beside it. A save that
        // is not an overwrite never replaces another patch's file, and no save replaces
        // an installed factory patch (every user's, and the next install's to replace),
        // even where the process could write it.
        virtual FileResult savePatch (juce::ValueTree inputs, juce::String folder, bool overwrite);

        // The same, written to `target` itself (the current patch's own file for a
        // quick save, whatever its file name). The inputs' name must still be usable.
        virtual FileResult savePatchToFile (juce::ValueTree inputs, juce::File target, bool overwrite);

        // Renames the patch file at oldPath to folder/<entry's "name">.xml. The old file
        // goes only after the new one has been written and read back. When that is the
        // file itself, the new name is written into it. An installed patch is refused
        // (installedPatch), as it is by moving it to a collection.
        FileResult renamePatchFile (juce::ValueTree entry, juce::String folder, juce::String oldPath);

        // Rewrites the entry's file with the entry's "collection" into folder: in place
        // when the file is already there, else as folder/<name>.xml. Touches neither
        // the library nor the current patch, so a background job may call it.
        FileResult movePatchToCollection (juce::ValueTree entry, juce::String folder);

        virtual void createIcons();

        // The browser's five row icons (filled heart, outlined heart, alpha glyph, "..."
        // in 50 pixels, "..." in 75 pixels), black glyphs in the middle half of
        // transparent squares. Every call draws a new set.
        static std::array<juce::Image, 5> renderIconSet();

        // Collection names in the order the collection list shows them first; the
        // others follow in natural order. This product has none.
        virtual juce::StringArray getCollectionOrder() const { return {}; }

        // Current patch ------------------------------------------------------------------
        void setCurrentPatch (const juce::ValueTree& tree);
        juce::ValueTree getCurrentPatch() const { return currentPatch; }

        // Full path of the current patch's file; empty when it has none. Safe on any
        // thread: a host's state thread may load while the message thread reads it.
        juce::String getCurrentPatchPath() const;
        juce::File getCurrentPatchFile() const;
        juce::String getCurrentPatchName() const;

        // The parameters patches are applied to (the browser's macro knobs bind to them).
        juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

        void selectPatchInLibrary (const juce::String& path);
        void rescanLibrary (gui::AlertThreadJob* job);

        // Audio thread ---------------------------------------------------------------------
        void processAuditionMidi (juce::MidiBuffer& midi, int numSamples);
        void processProgramChangeMidi (juce::MidiBuffer& midi, int activeChannel = 0) noexcept;

        // A warning for the user that arose while no editor was open (the Init patch
        // missing at start-up): title and text, or empty strings. Taking it clears it.
        std::pair<juce::String, juce::String> takePendingAlert();

        // Shows a warning to the user. The editor installs it; until then warnings
        // wait for takePendingAlert.
        std::function<void (const juce::String& title, const juce::String& message)> showAlert;

        // Called on the message thread a moment after the browser's settings last
        // changed (program-change slots, the folder list as getBrowserProperties
        // stores it, the save location, list states), for the owner to write them to
        // the user data file: a crash or a killed host then loses none of them.
        std::function<void()> onBrowserSettingsChanged;
        static constexpr int browserSettingsWriteDelayMs = 300;

        // Where the macro manager plugs in: "macro_data" out and in. Empty hooks leave
        // the macros out of patches and loads.
        std::function<juce::ValueTree()> getMacroState;
        std::function<void (const juce::ValueTree&)> setMacroState;

        // True when a path named by a host state may become the current patch path:
        // an existing ".xml" file inside one of the patch folders.
        virtual bool isPatchSaveTarget (const juce::File& file) const;

        static constexpr const char* initPatchMissingTitle = "WARNING";
        static constexpr const char* initPatchMissingMessage =
            "Could not find Init patch in the factory directory. Please make sure your chosen factory directory "
            "includes the Init patch. If you are unsure, please contact support.";
        static constexpr const char* patchFileMissingTitle = "ERROR";
        static constexpr const char* patchFileMissingMessage =
            "The patch file is missing, so the patch cannot be loaded or changed.\nIt has been taken out of the list.";

        //==============================================================================
        juce::File dataFile;
        juce::Array<juce::File> directories;
        juce::Array<juce::File> scanFiles;
        std::shared_ptr<juce::ValueTree> browserProperties;
        juce::UndoManager* undoManager = nullptr;
        std::unique_ptr<MDL_Manager> library;
        std::shared_ptr<juce::ValueTree> guiProperties;
        AuditionProcessor audition;
        ProgramChangeProcessor programChange;

    protected:
        // As MDL_Manager::Listener: a selected entry loads its file, as one step of the
        // undo history (see LoadStep); one whose file has gone is said to be missing.
        void patchSelected (juce::ValueTree& entry) override;
        void patchFileMissing (const juce::File& file) override;

        // Applies a patch or state tree: load notice, parameters and macros (not during
        // an undo or redo), current path, current patch.
        void applyPatchTree (const juce::ValueTree& tree, const juce::String& path);

        void notifyLoadStarting();
        void notifyPatchSaved();
        void raiseAlert (const juce::String& title, const juce::String& message);

        bool isInsideUndoOrRedo() const;

        // The parameter's range mapping of a real value (snapped, normalised), or its
        // stored-value law where it has one, set as setParameterIfChanged does. Values
        // that are not finite numbers are ignored. True when the value changed.
        static bool setParameterFromRealValue (juce::RangedAudioParameter& parameter, const juce::var& realValue);

        // A value read from a patch as a number: plain decimal text or a number, finite.
        static std::optional<float> readRealValue (const juce::var& realValue);

        // Sets the parameter and tells its listeners and the host, only when the value
        // it holds afterwards differs from the one before (a locked parameter keeps
        // its value and tells nothing). True when it changed.
        static bool setParameterIfChanged (juce::RangedAudioParameter& parameter, float normalised);

        // A load that is not a step of the undo history (a direct file load) leaves no
        // history behind: the steps before it no longer lead back to what it replaced.
        void forgetHistoryAfterUnrecordedLoad();

        // What a load step puts back besides the current patch, its path, the
        // parameters and the macros: nothing here; the product's tables and chord.
        virtual juce::ValueTree captureLoadExtras() { return {}; }
        virtual void restoreLoadExtras (const juce::ValueTree&) {}

        // The real value a patch stores for the parameter's current value.
        static float storedValueOf (const juce::RangedAudioParameter& parameter);

        // Where a patch named `name` lives in `folder`: the safe name, inside the folder.
        static juce::File patchFileIn (const juce::String& folder, const juce::String& name);

        bool isInsideKnownFolder (const juce::File& file) const;
        void setCurrentPatchPath (const juce::String& path);
        bool prepareFolder (const juce::File& folder) const;

        juce::AudioProcessorValueTreeState& parameters;

    public:
        juce::ValueTree currentPatch;
        juce::ValueTree libraryTree;
        MDL_Manager::LegacyPredicate legacyFilePredicate;
        std::array<juce::Image, 5> icons;

    private:
        void handleAsyncUpdate() override;
        void selectProgramChangePatch (const juce::String& path);
        void loadStartupPatch();

        // A patch load as one step of the undo history: undoing it puts back the
        // current patch, its path, every parameter a patch sets and the product's
        // extras (tables, chord) as they were before; redoing it puts back what the
        // load left. The macros' own edits of the load join the same step.
        struct LoadSide
        {
            juce::ValueTree patch;
            juce::String path;
            std::vector<float> values; // per processor parameter, normalised
            juce::ValueTree extras;
        };
        class LoadStep;
        LoadSide captureLoadSide();
        void restoreLoadSide (const LoadSide& side);

        // The parameter tree takes each parameter's value without the undo manager, so
        // the tree's own later flush records nothing: the step holds the load whole.
        void writeParameterTreeQuietly();
        bool recordsLoads() const;

        bool recordingLoad = false;

        template <typename Notice>
        void callListeners (Notice&& notice, bool messageThreadOnlyListeners, bool otherListeners);

        juce::Array<Listener*> listeners;
        juce::String currentPatchPath;
        juce::SpinLock pathLock;
        std::recursive_mutex applyLock;
        std::atomic<bool> loadStartingPending { false };
        std::pair<juce::String, juce::String> pendingAlert;

        // Gathers the changes of the browser settings tree into one call of
        // onBrowserSettingsChanged.
        struct SettingsWatch : juce::ValueTree::Listener, juce::Timer
        {
            explicit SettingsWatch (PatchManager& m) : manager (m) {}
            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed(); }
            void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed(); }
            void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed(); }
            void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changed(); }
            void changed() { startTimer (browserSettingsWriteDelayMs); }
            void timerCallback() override;

            PatchManager& manager;
        };
        SettingsWatch settingsWatch { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchManager)
    };
}
