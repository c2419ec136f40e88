#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

// Readers of the preset files that earlier versions of the product wrote: the VST 2
// program and bank files (".fxp", ".fxb"), Audio Unit presets (".aupreset", an XML
// property list), the first version's own program file (".pst") and ".tfx" record
// files. What comes out is either the previous version's compressed state chunk or
// programs of the first version, handed over as one block of bytes.
//
// Every file here comes from outside. The readers check each size before they read
// or write, cap every block at PatchFileData::maxBlockBytes, and never fail other
// than through their result code.

// A block of bytes that a reader fills and the caller owns.
class PatchFileData
{
public:
    // No chunk of ours comes anywhere near this; larger ones are refused before any
    // allocation or inflation.
    static constexpr std::uint32_t maxBlockBytes = 64u * 1024u * 1024u;

    PatchFileData() = default;
    PatchFileData (PatchFileData&&) noexcept = default;
    PatchFileData& operator= (PatchFileData&&) noexcept = default;

    // Frees the old block and allocates `numBytes` (zero-filled). False, with the block
    // left empty, when the size is above maxBlockBytes.
    bool allocate (std::uint32_t numBytes);

    // Frees the block: no data, size 0. A second call frees nothing.
    void release();

    // Inflates the block as a zlib stream (window bits 15) and returns its bytes up to
    // the end of the stream, as raw bytes (the text is not necessarily UTF-8). Empty
    // when the block does not inflate or would inflate beyond `limit` bytes.
    std::string decompressToString (size_t limit = maxBlockBytes) const;

    bool isEmpty() const noexcept { return size == 0; }

    juce::HeapBlock<std::uint8_t> data;
    std::uint32_t size = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (PatchFileData)
};

// One program of the product's first version: a name and 120 normalised parameters.
class Version1Patch
{
public:
    static constexpr int numParams = 120;
    static constexpr int nameBytes = 28;

    // Program blocks: the memory image of 37 programs of 520 bytes each; record k holds
    // the name at its byte 8 and the parameters (native floats) right after it.
    static constexpr int recordBytes = 520;
    static constexpr int numRecords = 37;
    static constexpr std::uint32_t programBlockBytes = (std::uint32_t) (recordBytes * numRecords); // 19240
    static constexpr int nameOffsetInRecord = 8;
    static constexpr int paramsOffsetInRecord = nameOffsetInRecord + nameBytes;

    Version1Patch();
    virtual ~Version1Patch() = default;

    // Reads 480 bytes of parameters, byte-swapped when asked, each limited to 0..1 (a
    // NaN reads as 0). False, with the parameters unchanged, when the stream ends first.
    bool read (juce::InputStream& input, bool swap);

    // Reads the 28-byte name and terminates it in its last byte. False when the stream
    // ends first.
    bool readName (juce::InputStream& input);

    juce::String getName() const;

    // Writes this program into record `index` of a program block; false when the block
    // is not a program block or the index is out of range.
    bool writeToRecord (PatchFileData& block, int index) const;

    // Reads record `index` of a program block; false when it is not there.
    bool readFromRecord (const PatchFileData& block, int index);

    // A fresh program block: every record holds a default program.
    static bool allocateProgramBlock (PatchFileData& block);

    char name[nameBytes];
    float params[numParams];
};

class PatchFileHandler
{
public:
    // Results of load() (their meaning depends on the format, as listed there).
    static constexpr int notAPresetFile = 0;

    virtual ~PatchFileHandler() = default;

    // Reads the file at `path` (an absolute path) by its extension, ASCII case ignored:
    //   empty, relative or unknown:  0, `out` untouched
    //   .fxp       3 chunk program (chunk bytes + one 0 byte), 1 first-version program
    //              (program block, record 0), -1 anything else (untouched)
    //   .fxb       2 chunk bank (chunk bytes + one 0 byte), 0 first-version bank of 36
    //              (records 0..35), -1 anything else (untouched, or the programs read
    //              before the failure)
    //   .aupreset  3 chunk (the decoded bytes), 0 first-version bank, -1 rejected
    //              (untouched)
    //   .pst       -1 a program was read (record 0 of a program block), 1 header does
    //              not match or the file cannot be read whole (untouched)
    //   .tfx       3 a state record was found (its payload, zero-padded to its record
    //              size), -1 none (`out` released)
    virtual int load (const std::string& path, PatchFileData& out);

    // The readers themselves, for a file already chosen by its extension.
    static int readFxp (const juce::File& file, PatchFileData& out);
    static int readFxb (const juce::File& file, PatchFileData& out);
    static int readAuPreset (const juce::File& file, PatchFileData& out);
    static int readPst (const juce::File& file, PatchFileData& out);
    static int readTfx (const juce::File& file, PatchFileData& out);

    // The Base64 form that Audio Unit presets use: white space is skipped, decoding
    // stops at "=" or any character outside the alphabet, a final group of 2 or 3
    // characters gives 1 or 2 bytes.
    static juce::MemoryBlock decodeBase64 (const juce::String& text);

    // Files larger than this are not presets of ours and are not read.
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;
};
