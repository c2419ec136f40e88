#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace varnek
{
namespace vkl
{
    // Writes plain (not enciphered) archives of version 5.0 that CPTFile reads.
    //
    // Layout: page 0 holds the cipher flag 0 and zeros; the header and the index
    // start at 4096; the entries' data follow the index back to back, each entry's
    // data starting at the offset its record names. Folders are records of kind 1
    // with no data; every entry's parent id is its folder's id, 0 at the top.
    class CPTWriter
    {
    public:
        CPTWriter() = default;

        void setInformation (const juce::String& text) { information = text; }

        // Adds a file at a relative path of plain names joined by '/' ("3D/knobs/a.png");
        // the folders on the way are added as folder entries. Fails for an unsafe or
        // empty path, a path already used, or one whose folder is a file.
        juce::Result addFile (const juce::String& path, const juce::MemoryBlock& data);
        juce::Result addFolder (const juce::String& path);

        // Adds every file below folder, sorted by path and relative to folder; hidden
        // files are skipped and links to folders are not followed.
        juce::Result addFolderContents (const juce::File& folder);

        // The archive's bytes; fails when it would exceed the format's 32-bit offsets.
        juce::Result build (juce::MemoryBlock& archive) const;

        // Writes the archive through a temporary file that replaces target at the end,
        // so a failed write never leaves a damaged archive in place.
        juce::Result writeTo (const juce::File& target) const;

        int getNumEntries() const noexcept { return (int) entries.size(); }

    private:
        struct Entry
        {
            juce::String path;
            bool isFolder = false;
            juce::MemoryBlock data;
            std::uint32_t id = 0;
            std::uint32_t parentId = 0;
        };

        const Entry* find (const juce::String& path) const;

        juce::String information;
        std::vector<Entry> entries;
    };

    // Builds an archive from every file below sourceFolder and writes it to target.
    juce::Result writeCPTArchiveFromFolder (const juce::File& sourceFolder, const juce::File& target,
                                           const juce::String& information = {});
}
}
