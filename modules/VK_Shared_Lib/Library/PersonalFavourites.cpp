/*
 * Keeps a record of favourite marks by patch path and lays it over a loaded library. A patch's
 * location and write access decide whether its mark belongs in this record. Each call to set or
 * applyTo loads the record afresh through read, so nothing is cached between calls.
 */
#include "PersonalFavourites.h"

#include "VK_Shared_Lib/Files/DataFolders.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

#include <map>

namespace varnek::lyx
{
namespace
{
    const juce::Identifier recordType ("PersonalFavourites"), patchType ("Patch"), pathId ("path"),
        favouriteId ("favourite");
}

bool PersonalFavourites::isInstalledPatch (const juce::File& patchFile)
{
    const auto installed = getFactoryPatchFolder();
    return installed != juce::File() && patchFile.isAChildOf (installed);
}

bool PersonalFavourites::isKeptApart (const juce::File& patchFile)
{
    // A patch that does not exist yet is judged by its folder alone.
    return isInstalledPatch (patchFile) || ! patchFile.getParentDirectory().hasWriteAccess()
           || (patchFile.exists() && ! patchFile.hasWriteAccess());
}

juce::ValueTree PersonalFavourites::read() const
{
    auto stored = loadGzippedValueTree (file);
    // Stored data of another type counts as an empty record, so both callers get a tree they can
    // use.
    return stored.hasType (recordType) ? stored : juce::ValueTree (recordType);
}

bool PersonalFavourites::set (const juce::String& path, bool favourite)
{
    if (path.isEmpty())
        return false;

    auto record = read();
    auto patch = record.getChildWithProperty (pathId, path);
    if (! patch.isValid())
    {
        patch = juce::ValueTree (patchType, { { pathId, path } });
        record.appendChild (patch, nullptr);
    }
    // Unmarking stores false instead of removing the child, because applyTo must still override a
    // true carried by the patch's own file.
    patch.setProperty (favouriteId, favourite, nullptr);
    return saveGzippedValueTree (record, file);
}

void PersonalFavourites::applyTo (juce::ValueTree library) const
{
    const auto record = read();
    if (record.getNumChildren() == 0)
        return;

    // If a path is listed twice, the later child wins.
    std::map<juce::String, bool> marks;
    for (const auto& patch : record)
        if (patch.hasType (patchType))
            marks[patch.getProperty (pathId).toString()] = (bool) patch.getProperty (favouriteId);

    for (auto entry : library)
        if (const auto found = marks.find (entry.getProperty (pathId).toString()); found != marks.end())
            entry.setProperty (favouriteId, found->second, nullptr);
}
}
