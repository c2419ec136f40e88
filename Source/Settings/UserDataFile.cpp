#include "UserDataFile.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include "VK_Shared_Lib/Files/ValueTreeFiles.h"

UserDataFile::UserDataFile (juce::File f) : file (std::move (f)) {}

juce::ValueTree UserDataFile::load()
{
    if (file == juce::File() || ! file.exists())
    {
        loadResult = LoadResult::missing;
        return {};
    }

    auto tree = varnek::loadGzippedValueTree (file);
    if (! tree.hasType ("user"))
    {
        loadResult = LoadResult::unreadable; // damaged, or some other file under our name
        return {};
    }

    loadResult = LoadResult::loaded;
    return tree;
}

void UserDataFile::mergeStoredUserSettings (juce::ValueTree& defaults, const juce::ValueTree& storedRoot)
{
    if (! storedRoot.isValid())
        return;

    const auto stored = storedRoot.getChildWithName ("user");
    for (int i = 0; i < stored.getNumProperties(); ++i)
    {
        const auto name = stored.getPropertyName (i);
        const auto& value = stored.getProperty (name);
        // Keys other parts add to the tree (the header's parameter display time) are
        // restored as they were saved, not only the keys that have defaults.
        const bool restoredToo = name == juce::Identifier ("parameterDisplayTimerLength");
        if ((defaults.hasProperty (name) || restoredToo) && ! value.isVoid())
            defaults.setProperty (name, value, nullptr);
    }
}

bool UserDataFile::keepUnreadableCopy()
{
    // "data.varnek.unreadable", then "data.varnek.unreadable-2" and so on: an older
    // copy is never replaced.
    for (int i = 1; i <= 1000; ++i)
    {
        const auto copy = file.getSiblingFile (file.getFileName() + ".unreadable" + (i > 1 ? "-" + juce::String (i) : juce::String()));
        if (! copy.exists())
            return file.copyFileTo (copy);
    }

    return false;
}

bool UserDataFile::save (const juce::ValueTree& userSettings,
                         const juce::ValueTree& lyxProperties,
                         const juce::ValueTree& midiCCMap)
{
    if (file == juce::File() || ! userSettings.isValid())
        return false;

    juce::ValueTree existing;
    if (file.exists())
    {
        existing = varnek::loadGzippedValueTree (file);

        if (! existing.hasType ("user"))
        {
            // Still unreadable (or not ours): keep its bytes before anything replaces them.
            if (! keepUnreadableCopy())
                return false;

            existing = {};
        }
        else if (loadResult == LoadResult::unreadable)
        {
            // It could not be read when this instance started, so this instance runs
            // on defaults; the file holds the user's values and wins.
            return false;
        }
    }

    juce::ValueTree root ("user");

    auto user = userSettings.createCopy();
    user.setProperty (varnek::IDs::isBrowserVisible, false, nullptr);
    root.appendChild (user, nullptr);

    const auto carried = [&existing] (const juce::ValueTree& given, const char* name)
    {
        if (given.isValid())
            return given.createCopy();

        const auto stored = existing.getChildWithName (name);
        return stored.isValid() ? stored.createCopy() : juce::ValueTree (name);
    };

    root.appendChild (carried (lyxProperties, "LYX_Props"), nullptr);
    root.appendChild (carried (midiCCMap, "MIDICC"), nullptr);

    // Whatever a newer build keeps in this file stays there.
    for (const auto& child : existing)
        if (! child.hasType ("user") && ! child.hasType ("LYX_Props") && ! child.hasType ("MIDICC"))
            root.appendChild (child.createCopy(), nullptr);

    const bool written = varnek::saveGzippedValueTree (root, file);
    if (written)
        loadResult = LoadResult::loaded;
    return written;
}
