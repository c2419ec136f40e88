/*
 * Builds the patch browser's tree of saved choices, merges stored choices into it and puts it back
 * into the user data tree. Loading starts from a full set of defaults and swaps in each saved
 * child whose type the defaults know, so callers get a complete tree even from partial or absent
 * data. The folder list travels separately: it is read straight from the saved tree, and has to be
 * stored into the properties before these are stored into the root. Nodes are copied whenever they
 * pass from one tree to another, because a ValueTree node can have only one parent.
 */
#include "BrowserProperties.h"

#include "PatchFile.h"
#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

namespace varnek::lyx
{
namespace
{
    juce::ValueTree withState (const char* type, const juce::var& state)
    {
        juce::ValueTree tree (type);
        tree.setProperty ("state", state, nullptr);
        return tree;
    }

    juce::ValueTree withId (const char* type, int id)
    {
        juce::ValueTree tree (type);
        tree.setProperty ("id", id, nullptr);
        return tree;
    }

    juce::ValueTree savedProperties (const juce::ValueTree& userRoot)
    {
        // An invalid root gives an invalid tree, which has no children and finds none by name, so
        // callers can use the result without a check of their own.
        return userRoot.isValid() ? userRoot.getChildWithName (BrowserProps::treeType) : juce::ValueTree();
    }
}

std::shared_ptr<juce::ValueTree> createDefaultBrowserProperties()
{
    juce::ValueTree props (BrowserProps::treeType);

    juce::ValueTree slots ("ProgChangeSlots");
    // Slot names count from 1, so the last one is "Slot128".
    for (int n = 1; n <= BrowserProps::numProgramChangeSlots; ++n)
    {
        juce::ValueTree slot ("Slot" + juce::String (n));
        slot.setProperty ("assigned_patch", BrowserProps::emptySlot, nullptr);
        slot.setProperty ("path", juce::String(), nullptr);
        slots.appendChild (slot, nullptr);
    }

    juce::ValueTree andOr ("AndOrStates");
    andOr.setProperty ("typeAndFilterState", "or", nullptr);
    andOr.setProperty ("timbreAndFilterState", "or", nullptr);

    props.appendChild (slots, nullptr);
    props.appendChild (andOr, nullptr);
    props.appendChild (withState ("QsConfimationState", true), nullptr);
    props.appendChild (withState ("ProgChangeOverwriteState", true), nullptr);
    props.appendChild (withId ("PatchSortState", BrowserProps::sortAlpha), nullptr);
    props.appendChild (withId ("SearchBarState", BrowserProps::searchName), nullptr);
    props.appendChild (withState ("LastDirectorySaved", getUserPatchFolder().getFullPathName()), nullptr);

    return std::make_shared<juce::ValueTree> (props.createCopy());
}

std::shared_ptr<juce::ValueTree> loadBrowserProperties (const juce::ValueTree& userRoot)
{
    auto defaults = createDefaultBrowserProperties();
    auto& d = *defaults;

    const auto saved = savedProperties (userRoot);
    for (int i = 0; i < saved.getNumChildren(); ++i)
    {
        const auto child = saved.getChild (i);
        // The match is by type, so if the saved tree holds two children of one type, the later one
        // replaces the earlier.
        const auto existing = d.getChildWithName (child.getType());
        if (! existing.isValid())
            continue;

        d.removeChild (existing, nullptr);
        // The index is limited after the removal, when the seven defaults have become six: a saved
        // child at index 9 goes in at 6, the end. The copy leaves the saved child with its own
        // parent.
        d.addChild (child.createCopy(), juce::jmin (i, d.getNumChildren()), nullptr);
    }

    return defaults;
}

std::shared_ptr<juce::ValueTree> loadBrowserProperties (const juce::File& userDataFile)
{
    return loadBrowserProperties (loadGzippedValueTree (userDataFile));
}

juce::Array<juce::File> loadDirectoryList (const juce::ValueTree& userRoot)
{
    // Looking up a child of an invalid tree gives an invalid tree too, so absent data and an
    // absent list both take the branch below.
    const auto list = savedProperties (userRoot).getChildWithName ("GlobalDirectoryList");
    if (! list.isValid())
        return { getFactoryPatchFolder(), getUserPatchFolder() };

    // Rows 0 and 1 are the factory and the user folder by their place: one the user
    // blanked stays blank there (the directory menu shows it red until a folder fills
    // it), so an extra folder never slides into the user folder's row.
    juce::Array<juce::File> folders;
    for (int i = 0; i < list.getNumProperties(); ++i)
    {
        const auto folder = fileFromStoredPath (list.getProperty ("Dir" + juce::String (i)).toString());
        // With "Dir0" = "/a", "Dir1" and "Dir2" blank and "Dir3" = "/b", the result is "/a", an
        // empty file, "/b": the blank counts at index 1 but is dropped at index 2.
        if (folder != juce::File() || i < 2)
            folders.add (folder);
    }

    return folders;
}

juce::Array<juce::File> loadDirectoryList (const juce::File& userDataFile)
{
    return loadDirectoryList (loadGzippedValueTree (userDataFile));
}

void storeDirectoryList (juce::ValueTree& props, const juce::Array<juce::File>& folders)
{
    juce::ValueTree list ("GlobalDirectoryList");
    for (int i = 0; i < folders.size(); ++i)
        list.setProperty ("Dir" + juce::String (i), folders.getReference (i).getFullPathName(), nullptr);

    // The same list, already last, is left alone: its listeners hear of real changes only.
    const auto existing = props.getChildWithName ("GlobalDirectoryList");
    // Position is part of the test, because an equal list that is not the last child still has to
    // move to the end.
    if (existing.isValid() && existing.isEquivalentTo (list) && props.indexOf (existing) == props.getNumChildren() - 1)
        return;

    // When there was no list, `existing` is invalid and this removes nothing.
    props.removeChild (existing, nullptr);
    props.appendChild (list, nullptr);
}

void storeBrowserProperties (juce::ValueTree& userRoot, const juce::ValueTree& props)
{
    const auto copy = props.createCopy();
    const auto existing = userRoot.getChildWithName (BrowserProps::treeType);

    if (existing.isValid())
    {
        // The index is taken before the removal, so the new copy lands where the old child was and
        // its neighbours keep their order.
        const auto index = userRoot.indexOf (existing);
        userRoot.removeChild (index, nullptr);
        userRoot.addChild (copy, index, nullptr);
    }
    else
    {
        userRoot.appendChild (copy, nullptr);
    }
}
}
