#pragma once

#include "../Patches/Tvx_PatchManager.h"

#include "VK_Shared_Lib/PatchBrowser/PatchBrowser.h"

// The product's patch browser: the shared browser with this product's own layout
// inside a rim, over the instrument editor.
class Tvx_PatchBrowser : public varnek::lyx::PatchBrowser<varnek::lyx::PatchLibrary, varnek::lyx::BottomBar,
                                                          varnek::lyx::MetadataDisplay, varnek::lyx::DirectoryMenu,
                                                          varnek::lyx::SaveMenu>
{
public:
    explicit Tvx_PatchBrowser (varnek::lyx::PatchManager& manager) : PatchBrowser (manager) {}

    static constexpr juce::uint32 rimColour = 0xffb23f23, dimColour = 0x66000000;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tvx_PatchBrowser)
};
