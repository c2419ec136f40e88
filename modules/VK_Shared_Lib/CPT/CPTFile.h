#pragma once

#include "FileSystemProvider.h"
#include "VKException.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace varnek
{
namespace vkl
{
    // The archive format's fixed numbers, shared by the reader and the writer.
    namespace CPTFormat
    {
        constexpr int pageSize = 4096;
        constexpr std::uint32_t magic = 0xf00b04ffu;
        constexpr std::uint16_t majorVersion = 5;
        constexpr std::uint16_t minorVersion = 0;
        constexpr std::uint16_t folderKind = 1;
        constexpr std::uint16_t fileKind = 0;
        constexpr std::int64_t headerOffset = pageSize;  // magic, versions, header word
        constexpr std::int64_t infoTagOffset = headerOffset + 12;
        constexpr int minimumEntryRecordSize = 2 + 4 + 4 + 4 + 4 + 4; // with an empty path
    }

    // One entry of an archive, opened as a stream with its own file handle. The
    // entry's bytes are read in pages of 4 KB starting at its data offset, so small
    // reads are served from the cached page.
    class CPTFileInput : public Input
    {
    public:
        // Throws "Couldn't open file" when the archive cannot be opened.
        CPTFileInput (const juce::String& archivePath, std::int64_t dataOffset, std::int32_t size);
        ~CPTFileInput() override;

        // Throws when the archive holds fewer bytes than the entry needs (the file
        // was cut short after its index was read) or a seek fails.
        int read (void* destination, int count) override;
        void readLine (char* buffer, int capacity) override;
        int write (const void* source, int count) override; // always throws "Unimplemented"

        // The position is kept within 0..size.
        void seek (int offset, int mode) override;
        int tell() const override { return position; }
        bool isEOF() const override { return position >= size; }
        void close() override;
        int getSize() const override { return size; }

    private:
        void loadPage (std::int64_t pageIndex);

        juce::String archivePath;
        std::int64_t dataOffset = 0;
        std::int32_t size = 0;
        std::int32_t position = 0;
        std::FILE* file = nullptr;
        std::array<std::uint8_t, CPTFormat::pageSize> page {};
        std::int64_t cachedPage = -1;

        JUCE_DECLARE_NON_COPYABLE (CPTFileInput)
    };

    // A read-only archive of version 5.0: header and index are read once by the
    // constructor, entries are opened one at a time. Every length, count and offset in
    // the header and index is checked against the file's size before it is used, so a
    // damaged archive is refused at construction with an exception.
    class CPTFile : public FileSystemProvider
    {
    public:
        struct Entry
        {
            juce::String path;
            std::int64_t dataOffset = 0;
            std::int32_t size = 0;
            bool isFolder = false;
            std::int32_t id = 0;
            std::int32_t parentId = 0;
        };

        // Throws varnek::vkl::Exception: "Couldn't open file" (-69999); "Not a valid
        // CPT file", "Wrong Version of CPT File", "Invalid CPT File" (-64444); and
        // "Enciphered CPT File not supported" (-64444) for an enciphered archive.
        explicit CPTFile (const juce::String& archivePath);
        ~CPTFile() override;

        bool isDirectory (const juce::String& path) const override;
        bool exists (const juce::String& path) const override;
        void listChildren (const juce::String& path, std::vector<juce::String>& children) const override;
        std::unique_ptr<Input> openInput (const juce::String& path) const override;

        // As openInput, but null also when the archive file is no longer there.
        std::unique_ptr<Input> openInputIfArchivePresent (const juce::String& path) const;

        // Copies the entry to a file in this user's private extraction folder and
        // returns it, or returns an empty file when the entry is missing, its path is
        // unsafe, or the copy fails. See the .cpp for the folder's layout.
        virtual juce::File extractToTemp (const juce::String& path) const;

        const std::vector<Entry>& getEntries() const noexcept { return entries; }
        float getVersion() const noexcept { return version; }
        const juce::String& getInformation() const noexcept { return information; }
        const juce::String& getArchivePath() const noexcept { return archivePath; }

        // The folder below which extractToTemp writes (created on first extraction).
        static juce::File getExtractionRoot();

    private:
        const Entry* findEntry (const juce::String& path) const;
        void readBytes (std::int64_t offset, void* destination, std::int64_t count);
        std::uint16_t readUInt16LE (std::int64_t offset);
        std::uint32_t readUInt32LE (std::int64_t offset);
        void loadPage (std::int64_t pageIndex);
        void readIndex();

        std::uint32_t headerWord = 0;
        juce::String information;
        float version = 0.0f;
        juce::String archivePath;
        std::FILE* file = nullptr;
        std::int64_t fileSize = 0;
        std::int64_t fileModificationTime = 0;
        std::vector<Entry> entries;
        std::array<std::uint8_t, CPTFormat::pageSize> page {};
        std::int64_t cachedPage = -1;
        juce::File archiveFile;

        JUCE_DECLARE_NON_COPYABLE (CPTFile)
    };
}
}
