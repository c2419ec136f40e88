#pragma once

#include "VK_Shared_Lib/CPT/CPTFile.h"
#include "Scratch.h"
#include "VK_Shared_Lib/CPT/CPTWriter.h"

#include <cstdint>
#include <cstdlib>

namespace cpttest
{
    using tvxtest::makeScratchFolder;

    inline juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    // Bytes 0, 1, 2, ... so any misplaced or repeated page shows in a comparison.
    inline juce::MemoryBlock countingBytes (size_t size, int start = 0)
    {
        juce::MemoryBlock block (size);
        for (size_t i = 0; i < size; ++i)
            block[i] = (char) (std::uint8_t) ((start + (int) i * 7 + (int) (i >> 8)) & 0xff);
        return block;
    }

    inline void putUInt16LE (juce::MemoryBlock& block, size_t offset, std::uint16_t value)
    {
        block[offset] = (char) (value & 0xff);
        block[offset + 1] = (char) (value >> 8);
    }

    inline void putUInt32LE (juce::MemoryBlock& block, size_t offset, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            block[offset + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
    }

    inline std::uint32_t getUInt32LE (const juce::MemoryBlock& block, size_t offset)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= (std::uint32_t) (std::uint8_t) block[offset + (size_t) i] << (8 * i);
        return value;
    }

    // Where the first entry record starts in an archive with this information text.
    inline size_t firstRecordOffset (size_t informationLength) { return 4096 + 12 + 8 + informationLength + 12; }

    // Drives every reading operation over an archive file that may be damaged in any
    // way. Only varnek::vkl::Exception may come out of the reader; anything else
    // (a crash, another exception, a hang) is the fault being looked for.
    inline void exerciseArchive (const juce::String& path, bool alsoExtract)
    {
        std::unique_ptr<varnek::vkl::CPTFile> archive;
        try
        {
            archive = std::make_unique<varnek::vkl::CPTFile> (path);
        }
        catch (const varnek::vkl::Exception&)
        {
            return;
        }

        std::vector<juce::String> children;
        char buffer[300];
        char line[40];

        for (const auto& entry : archive->getEntries())
        {
            archive->isDirectory (entry.path);
            archive->listChildren (entry.path, children);

            try
            {
                auto input = archive->openInput (entry.path);
                if (input == nullptr)
                    continue;

                while (input->read (buffer, (int) sizeof (buffer)) > 0) {}
                input->seek (-5, 2);
                input->readLine (line, (int) sizeof (line));
                input->seek (entry.size / 2, 0);
                input->readUInt32BE();
                input->seek (1 << 30, 1);
                input->read (buffer, 10);
            }
            catch (const varnek::vkl::Exception&)
            {
            }

            if (alsoExtract)
                archive->extractToTemp (entry.path);
        }
    }
}
