#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace varnek::lyx
{
    // The favourite marks a user keeps apart from the patch files: those of the
    // installed factory patches, which every user of the machine shares and the next
    // install replaces, and of patches in folders the user cannot write. They live in
    // a small per-user record beside the user's patch library ("PersonalFavourites",
    // one "Patch" child per marked or unmarked "path" with its "favourite"). A patch
    // the record lists shows the record's mark instead of its file's; any other patch
    // keeps the mark its file carries.
    //
    // The record is read whenever it is applied and written at once on each change,
    // so instances of the plug-in that share the user's data folder agree after their
    // next library load or rescan. Message thread only.
    class PersonalFavourites
    {
    public:
        explicit PersonalFavourites (juce::File recordFile) : file (std::move (recordFile)) {}

        // True for a file inside the installed factory folder (the shared data root's
        // "Patches"). Decided by location: as root every file counts as writable, and
        // still nothing of one user's may be written into the installed folders.
        static bool isInstalledPatch (const juce::File& patchFile);

        // True when a favourite mark of this patch goes to the record, not into the
        // file: an installed patch, or one whose file or folder the user cannot write.
        static bool isKeptApart (const juce::File& patchFile);

        // Records the mark of the patch at `path`. False (the record unchanged) when
        // the record could not be written.
        bool set (const juce::String& path, bool favourite);

        // Gives every "Patch" entry of `library` that the record lists the record's
        // "favourite".
        void applyTo (juce::ValueTree library) const;

        const juce::File& getFile() const noexcept { return file; }

        static constexpr const char* fileName = "PersonalFavourites.varnek";

    private:
        juce::ValueTree read() const;

        juce::File file;
    };
}
