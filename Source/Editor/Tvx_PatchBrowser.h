#pragma once

#include "../Patches/Tvx_PatchManager.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A plain panel standing where the patch browser goes, with the operations the
// header drives: the save menu, quick save, font scale, the favourite mark, the Init
// patch, Close, and the patch list's previous and next. The browser proper replaces it.
class Tvx_PatchBrowser : public juce::Component
{
public:
    class PatchList
    {
    public:
        explicit PatchList (varnek::lyx::PatchManager& m) : manager (m) {}
        virtual ~PatchList() = default;

        // Selects the library entry before or after the current patch, which loads it.
        virtual void selectPreviousPatch (int) { step (-1); }
        virtual void selectNextPatch (int) { step (1); }

    private:
        void step (int delta);
        varnek::lyx::PatchManager& manager;
    };

    explicit Tvx_PatchBrowser (Tvx_PatchManager& manager);
    ~Tvx_PatchBrowser() override = default;

    void setParentTransform (juce::AffineTransform transform) { parentTransform = transform; }

    bool isSaveMenuVisible() const { return (bool) guiProperties.getProperty (varnek::IDs::saveMenuVisible, false); }
    virtual void showSaveMenu();
    virtual void hideSaveMenu();
    virtual void doQuickSave();
    virtual void setFontScale (float scale);
    float getFontScale() const noexcept { return fontScale; }
    virtual void setPatchFavState (bool favourite, juce::ValueTree entry);
    virtual bool loadInitPatch();

    PatchList& getPatchList() noexcept { return *patchList; }
    juce::TextButton& getInitPatchButton() noexcept { return initPatchButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    Tvx_PatchManager& patchManager;
    juce::ValueTree guiProperties;

private:
    std::shared_ptr<juce::ValueTree> browserProperties;
    std::unique_ptr<PatchList> patchList;
    juce::TextButton initPatchButton { "Init Patch" }, closeButton { "Close" };
    juce::AffineTransform parentTransform;
    float fontScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_PatchBrowser)
};
