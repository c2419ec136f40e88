/*
 * Builds the bytes of whole preset files in memory, from single numbers up to complete banks. The
 * put functions append fields in a fixed order, the format builders combine them, and the last
 * helpers cut, join, compress and store the result. Many arguments exist to spoil exactly one
 * field, so that a reader's refusal can be tied to it. Parameter values come from one formula,
 * which lets a test compute what it must find in a record without keeping a copy.
 */
#pragma once

// Builders of small preset files in the layouts that earlier versions wrote, used by
// the reader tests, the mutation test and the fuzzer's seeds.

#include "LegacyCodebase/PatchFileHandler.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <vector>

namespace legacyfx
{
    using Bytes = std::vector<std::uint8_t>;

    // Highest byte first: 0x00010002 is appended as 00 01 00 02.
    inline void putBE (Bytes& b, std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back ((std::uint8_t) (v >> shift));
    }

    // Lowest byte first: 0x00010002 is appended as 02 00 01 00.
    inline void putLE (Bytes& b, std::uint32_t v)
    {
        for (int shift = 0; shift <= 24; shift += 8)
            b.push_back ((std::uint8_t) (v >> shift));
    }

    // Reads four characters, so the code must have at least four. Read and written in the same
    // byte order, they stand in the file in their reading order.
    inline void putCode (Bytes& b, const char* code) { putBE (b, juce::ByteOrder::bigEndianInt (code)); }

    // Copies the bit pattern instead of converting the value: 1.0f gives 0x3f800000.
    inline std::uint32_t bitsOf (float f)
    {
        std::uint32_t u;
        std::memcpy (&u, &f, 4);
        return u;
    }

    // Zero-padded to the field width and cut at it. A name that fills the field has no terminating
    // zero, which readers must cope with.
    inline void putName (Bytes& b, const char* name, size_t width = 28)
    {
        Bytes field (width, 0);
        std::memcpy (field.data(), name, std::min (width, std::strlen (name)));
        b.insert (b.end(), field.begin(), field.end());
    }

    // Parameter i of a test program: mostly inside 0..1, with one above and one below.
    inline float paramValue (int program, int i)
    {
        if (i == 7)  return 1.5f;
        if (i == 11) return -0.25f;
        // Both numbers enter the value, so a wrong record or a shifted parameter shows up. Program
        // 1, parameter 2 gives (131 + 34) % 100 = 65, thus 0.65.
        return (float) ((program * 131 + i * 17) % 100) / 100.0f;
    }

    // What a clamping reader must return: 1.5 becomes 1 and -0.25 becomes 0.
    inline float clamped (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

    // A recognisable pattern that wraps at 256: it starts 3, 10, 17, and after 255 at index 36
    // comes 6.
    inline Bytes chunkBytes (int n)
    {
        Bytes b;
        for (int i = 0; i < n; ++i)
            b.push_back ((std::uint8_t) (i * 7 + 3));
        return b;
    }

    // VST 2 program with an opaque chunk (FPCh).
    inline Bytes fxpChunk (const char* identifier, const Bytes& chunk, const char* magic = "CcnK", const char* kind = "FPCh")
    {
        // Seven 4-byte fields, the 28-byte name and the chunk size put the chunk at offset 60. The
        // size field leaves out the first two fields, hence 52 = 60 - 8.
        Bytes b;
        putCode (b, magic);
        putBE (b, (std::uint32_t) (52 + chunk.size()));
        putCode (b, kind);
        putBE (b, 1);
        putCode (b, identifier);
        putBE (b, 1);
        putBE (b, 0);
        putName (b, "chunk");
        putBE (b, (std::uint32_t) chunk.size());
        b.insert (b.end(), chunk.begin(), chunk.end());
        return b;
    }

    // The 28-byte program header plus name and parameters of a first-version program.
    inline Bytes fxpProgram (int program, const char* name, int numParams = 120, const char* magic = "CcnK",
                             const char* identifier = "TvxQ", const char* kind = "FxCk")
    {
        // The parameter count drives the size field, the count field and the floats alike, so a
        // program with 119 parameters is still consistent in itself. With 120 the file has 28 + 28
        // + 480 = 536 bytes and the size field says 528.
        Bytes b;
        putCode (b, magic);
        putBE (b, (std::uint32_t) (20 + 28 + numParams * 4));
        putCode (b, kind);
        putBE (b, 1);
        putCode (b, identifier);
        putBE (b, 1);
        putBE (b, (std::uint32_t) numParams);
        putName (b, name);
        for (int i = 0; i < numParams; ++i)
            putBE (b, bitsOf (paramValue (program, i)));
        return b;
    }

    // VST 2 bank header (156 bytes).
    inline Bytes fxbHeader (const char* identifier, const char* kind, int numPrograms)
    {
        Bytes b;
        putCode (b, "CcnK");
        putBE (b, 0);
        putCode (b, kind);
        putBE (b, 1);
        putCode (b, identifier);
        putBE (b, 1);
        putBE (b, (std::uint32_t) numPrograms);
        // The seven fields take 28 bytes; the rest is zero filled, so that what callers append
        // starts at offset 156.
        b.resize (156, 0);
        return b;
    }

    inline Bytes fxbChunk (const char* identifier, const Bytes& chunk)
    {
        // The chunk size lands at offset 156 and the data at 160.
        auto b = fxbHeader (identifier, "FBCh", 1);
        putBE (b, (std::uint32_t) chunk.size());
        b.insert (b.end(), chunk.begin(), chunk.end());
        return b;
    }

    // First-version bank; program `broken` (when 0..35) gets the magic "XXXX".
    inline Bytes fxbBank (int numPrograms = 36, int broken = -1)
    {
        // numPrograms reaches only the header. All 36 programs are written whatever it says, which
        // lets a test spoil the count alone.
        auto b = fxbHeader ("TvxQ", "FxBk", numPrograms);
        for (int j = 0; j < 36; ++j)
        {
            const auto name = "Prog " + juce::String (j);
            const auto p = fxpProgram (j, name.toRawUTF8(), 120, j == broken ? "XXXX" : "CcnK");
            b.insert (b.end(), p.begin(), p.end());
        }
        return b;
    }

    // First-version native program: 24-byte header, 120 floats, 28-byte name; written
    // in the given byte order.
    inline Bytes pst (bool bigEndian, const char* name, std::uint32_t bodySize = 508, bool reversedId = false)
    {
        Bytes b;
        auto put = [&] (std::uint32_t v) { bigEndian ? putBE (b, v) : putLE (b, v); };
        // Written as given, without changing the body. The true length is 120 * 4 + 28 = 508.
        put (bodySize);
        put (0x00010002);
        put (0);
        put (0);
        put (0x4e764566);
        const auto id = juce::ByteOrder::bigEndianInt ("TvxQ");
        // Swaps the identifier against the byte order of all other fields.
        put (reversedId ? juce::ByteOrder::swap (id) : id);
        for (int i = 0; i < 120; ++i)
            put (bitsOf (paramValue (0, i)));
        // The name is plain bytes and does not depend on the byte order.
        putName (b, name);
        return b;
    }

    // Audio Unit preset. Each entry is a key and its value element's XML.
    inline juce::String auPreset (const juce::StringArray& keysAndValues, bool withDoctype = true)
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        if (withDoctype)
            text << "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

        text << "<plist version=\"1.0\">\n<dict>\n";
        // Takes the list in pairs; a last key without a partner is left out. Values go in as raw
        // XML, so callers pass complete elements.
        for (int i = 0; i + 1 < keysAndValues.size(); i += 2)
            text << "\t<key>" << keysAndValues[i] << "</key>\n\t" << keysAndValues[i + 1] << "\n";
        text << "</dict>\n</plist>\n";
        return text;
    }

    // Audio Unit codes are stored as decimal numbers: "aumu" is 0x61756d75, written as 1635085685.
    inline juce::String integerOf (const char* code)
    {
        return "<integer>" + juce::String ((juce::int64) juce::ByteOrder::bigEndianInt (code)) + "</integer>";
    }

    inline juce::String dataOf (const Bytes& bytes)
    {
        // Wrapped like the host writes it: lines of 68 characters, tab-indented.
        const auto b64 = juce::Base64::toBase64 (bytes.data(), bytes.size());
        juce::String text ("<data>\n");
        for (int i = 0; i < b64.length(); i += 68)
            text << "\t" << b64.substring (i, i + 68) << "\n";
        return text + "\t</data>";
    }

    // A first-version Audio Unit bank: 36 records of 544 bytes, name at 0, big-endian
    // floats at 64.
    inline Bytes auBank (int records = 36)
    {
        Bytes b;
        for (int k = 0; k < records; ++k)
        {
            Bytes record;
            putName (record, ("AU " + juce::String (k)).toRawUTF8(), 64);
            for (int i = 0; i < 120; ++i)
                putBE (record, bitsOf (paramValue (k, i)));
            // The name and the floats already fill 64 + 480 = 544 bytes; the resize fixes the
            // record length.
            record.resize (544, 0);
            b.insert (b.end(), record.begin(), record.end());
        }
        return b;
    }

    inline juce::String auStandard (const char* subtype, const Bytes& data, const char* manufacturer = "VST ",
                                    const char* type = "aumu")
    {
        // The data key comes before manufacturer, subtype and type on purpose, because the reader
        // stops looking once it has counted those three.
        return auPreset ({ "data", dataOf (data), "manufacturer", integerOf (manufacturer), "name", "<string>x</string>",
                           "subtype", integerOf (subtype), "type", integerOf (type), "version", "<integer>0</integer>" });
    }

    // ".tfx" record: 56-byte header (six big-endian values, then 32 unused) + payload.
    inline Bytes tfxRecord (const char* identifier, const char* subtype, const Bytes& payload, const char* magic = "GMed",
                            std::int64_t sizeOverride = -1)
    {
        Bytes b;
        // The stored size includes the 56-byte header. An override of 0 or more replaces it while
        // the payload stays as it is.
        putBE (b, sizeOverride >= 0 ? (std::uint32_t) sizeOverride : (std::uint32_t) (56 + payload.size()));
        putBE (b, 0);
        putCode (b, magic);
        putCode (b, identifier);
        putBE (b, 0);
        putCode (b, subtype);
        b.resize (56, 0);
        b.insert (b.end(), payload.begin(), payload.end());
        return b;
    }

    // Bytes is a std::vector, so argument lookup does not find this operator; code outside the
    // namespace needs a using directive.
    inline Bytes operator+ (Bytes a, const Bytes& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    // The first n bytes (a file cut short), or all but the last n.
    inline Bytes firstBytes (const Bytes& b, size_t n) { return Bytes (b.begin(), b.begin() + (std::ptrdiff_t) std::min (n, b.size())); }
    // Limiting n to the size keeps the unsigned subtraction from wrapping; cutting off too much
    // gives an empty result.
    inline Bytes withoutLast (const Bytes& b, size_t n) { return firstBytes (b, b.size() - std::min (n, b.size())); }

    inline Bytes zlib (const void* data, size_t size)
    {
        juce::MemoryOutputStream out;
        {
            // The inner scope matters: the compressor writes its remaining output when it is
            // destroyed, so the bytes may only be read after it has gone.
            juce::GZIPCompressorOutputStream z (out, 6);
            if (size > 0)
                z.write (data, size);
        }
        const auto* p = static_cast<const std::uint8_t*> (out.getData());
        return Bytes (p, p + out.getDataSize());
    }

    inline Bytes bytesOf (const juce::String& s)
    {
        const auto* p = reinterpret_cast<const std::uint8_t*> (s.toRawUTF8());
        return Bytes (p, p + s.getNumBytesAsUTF8());
    }

    inline juce::File writeFile (const juce::File& folder, const juce::String& name, const Bytes& bytes)
    {
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        // replaceWithData deletes the file when given no bytes, so an empty file has to be created
        // explicitly.
        if (bytes.empty())
            file.create();
        else
            file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    // Uses a new handler for every read, so no state can pass from one file to the next.
    inline int load (const juce::File& file, PatchFileData& out)
    {
        PatchFileHandler handler;
        return handler.load (file.getFullPathName().toStdString(), out);
    }
}
