/*
 * Loads preset files of five kinds into a PatchFileData block, which holds either fixed-size
 * records of first-version patches or a state chunk that decompressToString can inflate. The load
 * method picks a reader by file extension, and the reader checks identifiers and sizes before it
 * accepts the data and returns an int code. First-version programs pass through Version1Patch,
 * which carries a name and its parameters to fixed offsets in a record. Header fields are read
 * with an explicit byte order, because the formats differ in it.
 */
#include "PatchFileHandler.h"

#include "VK_Shared_Lib/Library/PatchFile.h"

#include <cmath>
#include <cstring>

namespace
{
    // Four-character codes as 32-bit values, first character in the top byte.
    constexpr std::uint32_t fourCC (const char (&c)[5]) noexcept
    {
        // The cast to an unsigned byte stops a character above 0x7F from sign-extending over the
        // higher bytes. "CcnK" gives 0x43636E4B, the value readBigEndian returns for those four
        // bytes in a file.
        return ((std::uint32_t) (std::uint8_t) c[0] << 24) | ((std::uint32_t) (std::uint8_t) c[1] << 16)
             | ((std::uint32_t) (std::uint8_t) c[2] << 8) | (std::uint32_t) (std::uint8_t) c[3];
    }

    constexpr auto ccnK = fourCC ("CcnK");
    constexpr auto fxCk = fourCC ("FxCk");
    constexpr auto fpCh = fourCC ("FPCh");
    constexpr auto fxBk = fourCC ("FxBk");
    constexpr auto fbCh = fourCC ("FBCh");
    constexpr auto tvxQ = fourCC ("TvxQ");
    constexpr auto tvx2 = fourCC ("Tvx2");
    constexpr auto t2fx = fourCC ("T2FX");
    constexpr auto tv2x = fourCC ("Tv2x");
    constexpr auto gMed = fourCC ("GMed");
    constexpr auto allSubtype = fourCC ("All ");

    // A property list stores these codes as decimal integers, for example "aumu" as 1635085685.
    // They are 64-bit to compare directly with the result of parseDecimal; its saturated values,
    // and the -1 used for a value that is not an integer, match none of them.
    constexpr std::int64_t auManufacturer = fourCC ("VST ");
    constexpr std::int64_t auTvx2 = fourCC ("tvx2");
    constexpr std::int64_t auT2fx = fourCC ("t2fx");
    constexpr std::int64_t auTvxq = fourCC ("tvxq");
    constexpr std::int64_t auAumu = fourCC ("aumu");
    constexpr std::int64_t auAufx = fourCC ("aufx");

    // In a VST program file, a 28-byte program name and a 4-byte chunk size follow the 28-byte
    // header, so the chunk starts at 60. In a bank, the size field at 156 puts the chunk at 160.
    constexpr int fxpHeaderBytes = 28;
    constexpr int fxpChunkOffset = 60;
    constexpr int fxbHeaderBytes = 156;
    constexpr int fxbChunkOffset = 160;
    constexpr int bankPrograms = 36;
    constexpr int pstHeaderBytes = 24;
    constexpr int pstBodyBytes = 508;
    constexpr std::uint32_t pstMagic = 0x4e764566;
    constexpr int tfxHeaderBytes = 56;
    constexpr std::uint32_t tfxMaxRecordBytes = 20000;
    // A record is a 64-byte area that starts with the name, then 120 floats of 4 bytes: 64 + 480 =
    // 544.
    constexpr int auRecordBytes = 544;
    constexpr int auParamsOffset = 64;

    std::uint32_t readBigEndian (const std::uint8_t* p) noexcept
    {
        return juce::ByteOrder::bigEndianInt (p);
    }

    std::uint32_t readLittleEndian (const std::uint8_t* p) noexcept
    {
        return juce::ByteOrder::littleEndianInt (p);
    }

    float floatFromBits (std::uint32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    float clampUnit (float v) noexcept
    {
        // A test written as v < 0.0f would be false for a NaN and let it through.
        if (! (v >= 0.0f)) // also a NaN
            return 0.0f;

        return v > 1.0f ? 1.0f : v;
    }

    // Reads exactly `numBytes`; false when the stream ends first.
    bool readExactly (juce::InputStream& in, void* dest, int numBytes)
    {
        // A zero-length request succeeds without touching the stream, which a .tfx record with an
        // empty payload relies on.
        return numBytes <= 0 || in.read (dest, numBytes) == numBytes;
    }

    // An open binary stream of a file no larger than the cap; null otherwise, so a
    // missing or oversized file reads as empty and its header tests fail.
    std::unique_ptr<juce::FileInputStream> openPresetFile (const juce::File& file)
    {
        if (! file.existsAsFile() || file.getSize() > PatchFileHandler::maxFileBytes)
            return {};

        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (! stream->openedOk())
            return {};

        return stream;
    }

    // A chunk that runs from `offset` to the end of the file, plus one 0 byte.
    bool readTrailingChunk (juce::FileInputStream& in, juce::int64 offset, PatchFileData& out)
    {
        // The length comes from the file itself, not from the size field stored before the chunk.
        // Refusing a length equal to the cap leaves room for the extra byte, as allocate accepts
        // at most maxBlockBytes.
        const auto length = in.getTotalLength() - offset;
        if (length <= 0 || length >= (juce::int64) PatchFileData::maxBlockBytes)
            return false;

        // Filled locally, so that `out` keeps its old contents if a step fails.
        PatchFileData chunk;
        if (! chunk.allocate ((std::uint32_t) length + 1u) || ! in.setPosition (offset)
            || ! readExactly (in, chunk.data.get(), (int) length))
            return false;

        chunk.data[(size_t) length] = 0;
        out = std::move (chunk);
        return true;
    }

    // Reads one first-version program of a VST file: name, then 120 big-endian floats.
    bool readVstProgramBody (juce::InputStream& in, Version1Patch& patch, std::uint32_t numParams)
    {
        return patch.readName (in) && numParams == (std::uint32_t) Version1Patch::numParams && patch.read (in, true);
    }

    // atoi-like: optional blanks, sign and leading digits. Values beyond any 32-bit code
    // saturate, so an endless digit string cannot overflow.
    std::int64_t parseDecimal (const juce::String& text)
    {
        auto p = text.getCharPointer();
        while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
            ++p;

        bool negative = false;
        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        std::int64_t value = 0;
        while (! p.isEmpty() && *p >= '0' && *p <= '9')
        {
            // Ten times the cap of 2^40 plus 9 still fits in 64 bits, so the product cannot
            // overflow before jmin limits it.
            value = juce::jmin ((std::int64_t) 1 << 40, value * 10 + (*p - '0'));
            ++p;
        }

        return negative ? -value : value;
    }

    std::unique_ptr<juce::XmlElement> readPropertyList (const juce::File& file)
    {
        // The size is tested before the whole file is loaded as text. A null result needs no check
        // of its own in readAuPreset, because isTag tests the pointer first.
        if (! file.existsAsFile() || file.getSize() > varnek::lyx::PatchFile::maxFileBytes)
            return {};

        return varnek::lyx::parseXmlText (file.loadFileAsString());
    }

    // Tag names compare exactly, as XML wants (the framework's own test ignores case
    // and asserts when that is what matched).
    bool isTag (const juce::XmlElement* e, const char* name)
    {
        return e != nullptr && e->getTagName() == name;
    }

    const juce::XmlElement* firstChildTagged (const juce::XmlElement* parent, const char* name)
    {
        for (auto* child : parent->getChildIterator())
            if (isTag (child, name))
                return child;

        return nullptr;
    }

    const juce::XmlElement* nextSiblingTagged (const juce::XmlElement* e, const char* name)
    {
        // The search starts after `e`, so `e` itself is not returned; it must not be null.
        for (e = e->getNextElement(); e != nullptr; e = e->getNextElement())
            if (isTag (e, name))
                return e;

        return nullptr;
    }

    // Text nodes between a key and its value are skipped, so the result is the next real tag or
    // null.
    const juce::XmlElement* nextElement (const juce::XmlElement* e)
    {
        e = e->getNextElement();
        while (e != nullptr && e->isTextElement())
            e = e->getNextElement();

        return e;
    }
}

//==============================================================================
bool PatchFileData::allocate (std::uint32_t numBytes)
{
    // Releasing first means that a refused size leaves the block empty instead of holding its
    // former contents. A size of 0 succeeds with no memory attached.
    release();

    if (numBytes > maxBlockBytes)
        return false;

    // The zero fill matters to readTfx, which writes less than the full block.
    if (numBytes > 0)
        data.calloc (numBytes);

    size = numBytes;
    return true;
}

void PatchFileData::release()
{
    data.free();
    size = 0;
}

std::string PatchFileData::decompressToString (size_t limit) const
{
    if (size == 0 || data == nullptr)
        return {};

    // Neither stream owns its source: `raw` reads the block in place and the inflater only borrows
    // `raw`. The declaration order makes the inflater go first on destruction.
    juce::MemoryInputStream raw (data.get(), size, false);
    juce::GZIPDecompressorInputStream inflater (&raw, false, juce::GZIPDecompressorInputStream::zlibFormat);

    std::string text;
    char buffer[16384];

    for (;;)
    {
        const auto n = inflater.read (buffer, (int) sizeof (buffer));
        // The end of the data and a failed read both stop the loop, and the text gathered so far
        // is returned.
        if (n <= 0)
            break;

        // Passing the limit discards everything instead of returning a cut text. The test comes
        // before the append, so the text stays within the limit however far a small chunk
        // inflates.
        if (text.size() + (size_t) n > limit)
            return {};

        text.append (buffer, (size_t) n);
    }

    return text;
}

//==============================================================================
Version1Patch::Version1Patch()
{
    std::memset (name, 0, sizeof (name));
    std::memcpy (name, "Empty", 5);
    std::fill (std::begin (params), std::end (params), 0.0f);
}

bool Version1Patch::read (juce::InputStream& input, bool swap)
{
    // All bytes are read before any parameter is set, so a short stream leaves `params` as they
    // were.
    std::uint8_t bytes[numParams * 4];
    if (! readExactly (input, bytes, (int) sizeof (bytes)))
        return false;

    for (int i = 0; i < numParams; ++i)
    {
        const auto* p = bytes + i * 4;
        // The file's floats are in the writer's byte order: ours (little-endian) unless
        // swapping was asked for.
        params[i] = clampUnit (floatFromBits (swap ? readBigEndian (p) : readLittleEndian (p)));
    }

    return true;
}

bool Version1Patch::readName (juce::InputStream& input)
{
    char bytes[nameBytes];
    if (! readExactly (input, bytes, nameBytes))
        return false;

    std::memcpy (name, bytes, nameBytes);
    // A name may fill the whole field in the file, so its last byte is given up for the
    // terminator.
    name[nameBytes - 1] = 0;
    return true;
}

juce::String Version1Patch::getName() const
{
    // The scan is bounded because a name set by readAuPreset or readFromRecord may fill the field
    // without a terminator.
    const auto length = (int) strnlen (name, (size_t) nameBytes);
    if (juce::CharPointer_UTF8::isValidString (name, length))
        return juce::String::fromUTF8 (name, length);

    // Names of the first version were written in a single-byte code page.
    juce::String latin;
    // Each byte becomes the code point of equal value, so 0xE9 gives U+00E9. The unsigned cast
    // keeps bytes above 0x7F from turning negative.
    for (int i = 0; i < length; ++i)
        latin += juce::String::charToString ((juce::juce_wchar) (std::uint8_t) name[i]);

    return latin;
}

bool Version1Patch::writeToRecord (PatchFileData& block, int index) const
{
    // The exact block size is what marks a block as a set of records; together with the index
    // range it keeps both copies inside the allocation.
    if (block.size != programBlockBytes || block.data == nullptr || index < 0 || index >= numRecords)
        return false;

    auto* record = block.data.get() + index * recordBytes;
    std::memcpy (record + nameOffsetInRecord, name, nameBytes);
    std::memcpy (record + paramsOffsetInRecord, params, sizeof (params));
    return true;
}

bool Version1Patch::readFromRecord (const PatchFileData& block, int index)
{
    if (block.size != programBlockBytes || block.data == nullptr || index < 0 || index >= numRecords)
        return false;

    // Values are taken over as stored, without the limit to 0..1 that `read` applies.
    const auto* record = block.data.get() + index * recordBytes;
    std::memcpy (name, record + nameOffsetInRecord, nameBytes);
    std::memcpy (params, record + paramsOffsetInRecord, sizeof (params));
    return true;
}

bool Version1Patch::allocateProgramBlock (PatchFileData& block)
{
    if (! block.allocate (programBlockBytes))
        return false;

    // Filling each record with the default patch lets a single-program reader write record 0 alone
    // and leave the others valid, named "Empty" with all parameters at 0.
    const Version1Patch empty;
    for (int k = 0; k < numRecords; ++k)
        empty.writeToRecord (block, k);

    return true;
}

//==============================================================================
int PatchFileHandler::load (const std::string& path, PatchFileData& out)
{
    if (path.empty())
        return notAPresetFile;

    // The bytes are checked before the conversion because fromUTF8 expects well-formed text.
    if (! juce::CharPointer_UTF8::isValidString (path.data(), (int) path.size()))
        return notAPresetFile;

    const auto pathText = juce::String::fromUTF8 (path.data(), (int) path.size());

    // A relative path would be resolved against whatever the working folder is.
    if (! juce::File::isAbsolutePath (pathText))
        return notAPresetFile;

    const juce::File file (pathText);
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".fxp")      return readFxp (file, out);
    if (extension == ".fxb")      return readFxb (file, out);
    if (extension == ".aupreset") return readAuPreset (file, out);
    if (extension == ".pst")      return readPst (file, out);
    if (extension == ".tfx")      return readTfx (file, out);

    return notAPresetFile;
}

int PatchFileHandler::readFxp (const juce::File& file, PatchFileData& out)
{
    auto in = openPresetFile (file);
    if (in == nullptr)
        return -1;

    // Reading the header leaves the stream at byte 28, where the program name starts.
    // readVstProgramBody depends on that position, while readTrailingChunk seeks for itself.
    std::uint8_t header[fxpHeaderBytes];
    if (! readExactly (*in, header, fxpHeaderBytes))
        return -1;

    const auto magic = readBigEndian (header);
    const auto kind = readBigEndian (header + 8);
    const auto identifier = readBigEndian (header + 16);
    const auto numParams = readBigEndian (header + 24);

    if (magic != ccnK)
        return -1;

    if ((identifier == tvx2 || identifier == t2fx) && kind == fpCh)
        return readTrailingChunk (*in, fxpChunkOffset, out) ? 3 : -1;

    if (identifier == tvxQ && kind == fxCk)
    {
        Version1Patch patch;
        PatchFileData block;

        // The program goes into a local block first, so a failure leaves `out` untouched.
        if (! readVstProgramBody (*in, patch, numParams) || ! Version1Patch::allocateProgramBlock (block)
            || ! patch.writeToRecord (block, 0))
            return -1;

        out = std::move (block);
        return 1;
    }

    return -1;
}

int PatchFileHandler::readFxb (const juce::File& file, PatchFileData& out)
{
    auto in = openPresetFile (file);
    if (in == nullptr)
        return -1;

    std::uint8_t header[fxbHeaderBytes];
    if (! readExactly (*in, header, fxbHeaderBytes))
        return -1;

    if (readBigEndian (header) != ccnK)
        return -1;

    const auto kind = readBigEndian (header + 8);
    const auto identifier = readBigEndian (header + 16);
    const auto numPrograms = readBigEndian (header + 24);

    if (identifier == tvx2 && kind == fbCh)
        return readTrailingChunk (*in, fxbChunkOffset, out) ? 2 : -1;

    if (identifier == tvxQ && kind == fxBk && numPrograms == (std::uint32_t) bankPrograms)
    {
        if (! Version1Patch::allocateProgramBlock (out))
            return -1;

        // The programs follow the 156-byte bank header back to back, each with its own 28-byte
        // header, name and parameters. There is no seeking, so each part must be read in full and
        // in this order.
        for (int j = 0; j < bankPrograms; ++j)
        {
            std::uint8_t programHeader[fxpHeaderBytes];
            if (! readExactly (*in, programHeader, fxpHeaderBytes)
                || readBigEndian (programHeader) != ccnK
                || readBigEndian (programHeader + 8) != fxCk
                || readBigEndian (programHeader + 16) != tvxQ)
                return -1;

            Version1Patch patch;
            if (! readVstProgramBody (*in, patch, readBigEndian (programHeader + 24)))
                return -1;

            patch.writeToRecord (out, j);
        }

        return 0;
    }

    return -1;
}

int PatchFileHandler::readAuPreset (const juce::File& file, PatchFileData& out)
{
    constexpr int rejected = 0x200;
    int flags = 1;
    juce::String base64;

    const auto xml = readPropertyList (file);
    const auto* dict = isTag (xml.get(), "plist") ? firstChildTagged (xml.get(), "dict") : nullptr;

    if (dict == nullptr)
    {
        flags |= rejected;
    }
    else
    {
        int counted = 0;
        const auto* key = firstChildTagged (dict, "key");

        // Walks the key and value pairs until manufacturer, subtype and type have been counted.
        // Unknown keys are passed over. The data key is not counted, so it is picked up only when
        // it comes before the third counted key. Running out of pairs earlier rejects the file.
        while (counted < 3)
        {
            const auto* value = key != nullptr ? nextElement (key) : nullptr;
            if (value == nullptr)
            {
                flags |= rejected;
                break;
            }

            const auto keyText = key->getAllSubText();
            const auto number = isTag (value, "integer") ? parseDecimal (value->getAllSubText()) : (std::int64_t) -1;
            bool reject = false;

            if (keyText == "data")
            {
                if (isTag (value, "data"))
                    base64 = value->getAllSubText();
                else
                    reject = true;
            }
            else if (keyText == "manufacturer")
            {
                reject = (number != auManufacturer);
                ++counted;
            }
            else if (keyText == "subtype")
            {
                if (number == auTvx2)      flags |= 0x80;
                else if (number == auT2fx) flags |= 0x40;
                else if (number == auTvxq) flags |= 0x20;
                else                       reject = true;
                ++counted;
            }
            else if (keyText == "type")
            {
                reject = (number != auAumu && number != auAufx);
                ++counted;
            }

            if (reject)
            {
                flags |= rejected;
                break;
            }

            key = nextSiblingTagged (key, "key");
        }
    }

    if ((flags & rejected) != 0)
        return -1;

    auto decoded = decodeBase64 (base64);
    // The size is compared before it is narrowed to 32 bits for allocate below.
    if (decoded.getSize() > PatchFileData::maxBlockBytes)
        return -1;

    if ((flags & 0x20) != 0)
    {
        // A first-version bank: 36 records of 544 bytes. Shorter data is not a bank.
        if (decoded.getSize() < (size_t) (bankPrograms * auRecordBytes))
            return -1;

        PatchFileData block;
        if (! Version1Patch::allocateProgramBlock (block))
            return -1;

        const auto* bytes = static_cast<const std::uint8_t*> (decoded.getData());
        // The size test above guarantees 36 * 544 = 19584 bytes, so no record reaches past the
        // end; bytes beyond that are ignored.
        for (int k = 0; k < bankPrograms; ++k)
        {
            const auto* record = bytes + k * auRecordBytes;
            Version1Patch patch;
            // Clears the default name "Empty". Only the bytes before the terminator are copied, so
            // a stored "Ab" would otherwise become "Abpty".
            std::memset (patch.name, 0, sizeof (patch.name));
            std::memcpy (patch.name, record, strnlen (reinterpret_cast<const char*> (record), (size_t) Version1Patch::nameBytes));

            // Taken as stored: these were never limited to 0..1.
            for (int i = 0; i < Version1Patch::numParams; ++i)
                patch.params[i] = floatFromBits (readBigEndian (record + auParamsOffset + i * 4));

            patch.writeToRecord (block, k);
        }

        out = std::move (block);
        return 0;
    }

    PatchFileData block;
    if (! block.allocate ((std::uint32_t) decoded.getSize()))
        return -1;

    // With no data the block has a null pointer and size 0, so the copy is skipped;
    // decompressToString returns an empty string for such a block.
    if (block.size > 0)
        std::memcpy (block.data.get(), decoded.getData(), block.size);

    out = std::move (block);
    return 3;
}

int PatchFileHandler::readPst (const juce::File& file, PatchFileData& out)
{
    auto in = openPresetFile (file);
    if (in == nullptr)
        return 1;

    std::uint8_t header[pstHeaderBytes];
    if (! readExactly (*in, header, pstHeaderBytes))
        return 1;

    // Written in the machine's own order; the bytes N, v, E, f at 16 mean the writer
    // was big-endian.
    const bool bigEndian = readLittleEndian (header + 16) == 0x6645764eu;
    // One choice of byte order serves all header fields. A big-endian writer's bytes at 16 read as
    // 0x4E764566, which is pstMagic; a little-endian writer stores them reversed and its field
    // reads as the same number.
    auto value = [&] (int offset) { return bigEndian ? readBigEndian (header + offset) : readLittleEndian (header + offset); };

    const auto identifier = value (20);
    if (value (16) != pstMagic || (identifier != tvxQ && identifier != juce::ByteOrder::swap (tvxQ))
        || value (0) != (std::uint32_t) pstBodyBytes)
        return 1;

    Version1Patch patch;
    // Here the parameters come before the name, the reverse of a VST program, so these two calls
    // must keep their order.
    if (! patch.read (*in, bigEndian) || ! patch.readName (*in))
        return 1;

    // Record 0 goes into the caller's program block, or into a fresh one when the
    // caller's block is not one: never into a block too small for it.
    if (out.size != Version1Patch::programBlockBytes && ! Version1Patch::allocateProgramBlock (out))
        return 1;

    // When the caller passed in a program block, its records other than 0 keep their contents.
    patch.writeToRecord (out, 0);
    return -1;
}

int PatchFileHandler::readTfx (const juce::File& file, PatchFileData& out)
{
    constexpr int noStateRecord = 0x200;
    // Bit 4 stays set throughout, and 0x200 is cleared once a state record is accepted. A `tvx2`
    // record gives (0x204 & ~0x200) | 0x80 = 0x84, and 0x84 & 0x204 is 4, which passes the final
    // test.
    int flags = 0x204;
    PatchFileData state;

    if (auto in = openPresetFile (file))
    {
        for (;;)
        {
            std::uint8_t header[tfxHeaderBytes];
            if (! readExactly (*in, header, tfxHeaderBytes))
                break;

            const auto recordBytes = readBigEndian (header);
            // The record size includes the header, so the lower bound keeps the payload length
            // from going negative; a size of 56 means an empty payload.
            if (recordBytes < (std::uint32_t) tfxHeaderBytes || recordBytes > tfxMaxRecordBytes)
                break;

            PatchFileData record;
            // The block has the full record size but receives 56 bytes less, so its last 56 bytes
            // stay zero. Reading the payload also moves the stream on to the next record, even
            // when this one's subtype is of no use here.
            if (! record.allocate (recordBytes)
                || ! readExactly (*in, record.data.get(), (int) recordBytes - tfxHeaderBytes)
                || readBigEndian (header + 8) != gMed)
                break;

            if (readBigEndian (header + 20) == allSubtype)
            {
                // An unknown identifier ends the scan, yet a state accepted earlier is kept. If
                // several records qualify, the last one replaces those before it.
                const auto identifier = readBigEndian (header + 12);
                if (identifier == t2fx || identifier == tv2x)
                    flags = (flags & ~noStateRecord) | 0x40;
                else if (identifier == tvx2)
                    flags = (flags & ~noStateRecord) | 0x80;
                else
                    break;

                // The state is this record's payload, whatever records follow it.
                state = std::move (record);
            }
        }
    }

    if ((flags & 0x204) == 4)
    {
        out = std::move (state);
        return 3;
    }

    // Emptying the block keeps the caller's earlier contents from being taken for the state of
    // this file.
    out.release();
    return -1;
}

juce::MemoryBlock PatchFileHandler::decodeBase64 (const juce::String& text)
{
    auto sextet = [] (juce::juce_wchar c) -> int
    {
        if (c >= 'A' && c <= 'Z') return (int) (c - 'A');
        if (c >= 'a' && c <= 'z') return (int) (c - 'a') + 26;
        if (c >= '0' && c <= '9') return (int) (c - '0') + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };

    juce::MemoryOutputStream out;
    std::uint32_t group = 0;
    int inGroup = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Property lists may wrap the data over indented lines, so whitespace is skipped even
        // inside a group of four.
        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        const auto v = sextet (c);
        if (v < 0) // "=" or anything outside the alphabet ends the data
            break;

        // Four sextets fill 24 bits: "TWFu" gives 19, 22, 5 and 46, packed as 0x4D616E and written
        // as the three bytes of "Man".
        group = (group << 6) | (std::uint32_t) v;
        if (++inGroup == 4)
        {
            out.writeByte ((char) (group >> 16));
            out.writeByte ((char) (group >> 8));
            out.writeByte ((char) group);
            group = 0;
            inGroup = 0;
        }
    }

    // An incomplete last group carries spare low bits that are shifted away. Two sextets hold 12
    // bits, so >> 4 leaves one byte: "TQ" gives "M". Three hold 18 bits, so >> 10 and >> 2 give
    // two bytes: "TWE" gives "Ma". A single left-over sextet is too short for a byte and is
    // dropped.
    if (inGroup == 2)
    {
        out.writeByte ((char) (group >> 4));
    }
    else if (inGroup == 3)
    {
        out.writeByte ((char) (group >> 10));
        out.writeByte ((char) (group >> 2));
    }

    return out.getMemoryBlock();
}
