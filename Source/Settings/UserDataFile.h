#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The per-user data file: a compressed tree "user" with the children "user" (the
// settings), "LYX_Props" (the patch browser's properties) and "MIDICC" (the
// controller map), shared by every instance and every build on one machine.
//
// It never loses what the user stored. A file that exists but cannot be read at
// start-up is not replaced by the defaults this instance fell back to: when it is
// still unreadable at the next save, its bytes are first kept beside it as
// "data.varnek.unreadable" (or "data.varnek.unreadable-2" and so on) and then the
// file is rewritten;
// when it has become readable meanwhile (it was locked, or another instance has
// repaired it), this instance leaves it alone, since it holds the user's values
// and this instance only holds defaults. Children that this build does not write
// (from a newer build) and children whose owner is absent are carried over.
class UserDataFile
{
public:
    enum class LoadResult { missing, loaded, unreadable };

    explicit UserDataFile (juce::File file);

    const juce::File& getFile() const noexcept { return file; }

    // Reads the file; an invalid tree when it is missing, unreadable or not a "user" tree.
    juce::ValueTree load();
    LoadResult getLoadResult() const noexcept { return loadResult; }

    // Merges the stored settings into the defaults: only keys the defaults know,
    // in the stored order, each taking the stored value.
    static void mergeStoredUserSettings (juce::ValueTree& defaults, const juce::ValueTree& storedRoot);

    // Writes the root "user" with the three children. An invalid tree for
    // lyxProperties or midiCCMap keeps what the file holds for that child.
    // Returns false when nothing was written.
    bool save (const juce::ValueTree& userSettings,
               const juce::ValueTree& lyxProperties,
               const juce::ValueTree& midiCCMap);

private:
    bool keepUnreadableCopy();

    juce::File file;
    LoadResult loadResult = LoadResult::missing;
};
