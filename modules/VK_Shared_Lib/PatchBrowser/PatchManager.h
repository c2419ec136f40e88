#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace varnek::lyx
{
    // Loads patch and state trees into the parameter tree and tells its listeners.
    class PatchManager : private juce::AsyncUpdater
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener() = default;
            // Synchronously, on the thread that applies a patch, before its values are applied.
            virtual void patchLoadStarting (PatchManager&) {}
            // On the message thread, after the current patch has changed.
            virtual void patchChanged (PatchManager&) {}
            virtual void patchSaved (PatchManager&) {}
        };

        explicit PatchManager (juce::AudioProcessorValueTreeState& parameterTree);
        ~PatchManager() override;

        void addListener (Listener* listener);
        void removeListener (Listener* listener);

        // A copy of the parameter tree's state, taken under the tree's lock.
        virtual juce::ValueTree copyParameterState();

        // Appends the current patch's "metadata" (with "path") and the parameter state.
        virtual void addCurrentMetadata (juce::ValueTree& tree);

        // Applies a "parameter_data" tree: every "PARAM" {id, value} holds a real value.
        virtual void applyParameterData (const juce::ValueTree& parameterData);

        // Hands "macro_data" (and product extras) of a patch or state tree on.
        virtual void restoreMacroData (const juce::ValueTree& tree);

        // Loads a patch or "STATE" tree and makes it the current patch.
        virtual void loadPatchTree (const juce::ValueTree& tree);

        virtual void selectAlphaPatch() {}

        juce::ValueTree getCurrentPatch() const { return currentPatch; }
        juce::File getCurrentPatchFile() const { return currentPatchFile; }

        // True when a file named by a loaded tree may become the current patch file,
        // the one a quick save overwrites: an ".xml" file inside the known patch
        // folders. A path from someone else's project is otherwise only shown.
        virtual bool isPatchSaveTarget (const juce::File& file) const;

    protected:
        juce::AudioProcessorValueTreeState& parameters;

        void notifyLoadStarting();
        void notifyPatchChanged();

        // Sets a parameter from its real value, with host notification.
        static void setParameterFromRealValue (juce::RangedAudioParameter& parameter, float realValue);

    private:
        void handleAsyncUpdate() override;

        juce::Array<Listener*> listeners;
        juce::ValueTree currentPatch;
        juce::File currentPatchFile;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchManager)
    };
}
