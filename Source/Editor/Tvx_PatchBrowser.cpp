/*
 * Gives the header its patch operations and turns them into calls on the patch manager or writes
 * to a GUI state tree. The save menu exists here only as properties of that tree, which the
 * manager can share between editors. Stepping through the list and loading the Init patch both end
 * in selectPatchInLibrary() with a path.
 */
#include "Tvx_PatchBrowser.h"

#include "VK_Shared_Lib/PatchBrowser/MDL_Manager.h"

void Tvx_PatchBrowser::PatchList::step (int delta)
{
    if (manager.library == nullptr)
        return;

    const auto library = manager.library->getLibrary();
    const int count = library.getNumChildren();
    if (count == 0)
        return;

    const auto current = library.getChildWithProperty ("path", manager.getCurrentPatchPath());
    // A current patch outside the library starts just past one end, so Next gives the first entry
    // and Previous the last.
    const int index = current.isValid() ? library.indexOf (current) : (delta > 0 ? -1 : count);
    // Adding count keeps the sum from going negative before the remainder: with 5 entries,
    // Previous from 0 gives (0 - 1 + 5) % 5 = 4, and Next from 4 gives 0.
    const int next = (index + delta + count) % count;
    manager.selectPatchInLibrary (library.getChild (next).getProperty ("path").toString());
}

Tvx_PatchBrowser::Tvx_PatchBrowser (Tvx_PatchManager& manager)
    : patchManager (manager),
      browserProperties (manager.getBrowserProperties()),
      patchList (std::make_unique<PatchList> (manager))
{
    // The browser's list states outlive it in the manager, across editor openings.
    if (manager.guiProperties != nullptr)
    {
        if (! manager.guiProperties->isValid())
            *manager.guiProperties = juce::ValueTree ("GUIProperties");
        // Copies of a ValueTree share their data, so what is set through this member lands in the
        // manager's tree.
        guiProperties = *manager.guiProperties;
    }
    else
    {
        guiProperties = juce::ValueTree ("GUIProperties");
    }

    initPatchButton.setName ("Init Patch");
    closeButton.setName ("Close");
    addAndMakeVisible (initPatchButton);
    addAndMakeVisible (closeButton);
}

void Tvx_PatchBrowser::showSaveMenu() { guiProperties.setProperty (varnek::IDs::saveMenuVisible, true, nullptr); }

void Tvx_PatchBrowser::hideSaveMenu()
{
    guiProperties.setProperty (varnek::IDs::saveMenuVisible, false, nullptr);
    guiProperties.setProperty ("addCollectionVisible", false, nullptr);
}

// The stand-in has no confirmation: the real browser checks and asks first.
void Tvx_PatchBrowser::doQuickSave() {}

void Tvx_PatchBrowser::setFontScale (float scale)
{
    fontScale = juce::jlimit (1.0f, 1.5f, scale);
    resized();
}

void Tvx_PatchBrowser::setPatchFavState (bool favourite, juce::ValueTree entry)
{
    if (entry.isValid())
        entry.setProperty ("favourite", favourite, nullptr);
}

bool Tvx_PatchBrowser::loadInitPatch()
{
    const auto init = patchManager.getInitPatchFile();
    if (! init.existsAsFile())
        return false;
    patchManager.selectPatchInLibrary (init.getFullPathName());
    return true;
}

void Tvx_PatchBrowser::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1f201f));
}

void Tvx_PatchBrowser::resized()
{
    // The bar grows with the font scale: at 1.5 it is 72 high, and the margin of 8 leaves 56 for
    // the buttons.
    auto bar = getLocalBounds().removeFromBottom (juce::roundToInt (48.0f * fontScale)).reduced (8);
    closeButton.setBounds (bar.removeFromRight (120));
    bar.removeFromRight (8);
    initPatchButton.setBounds (bar.removeFromRight (120));
}
