#include "KitFonts.h"

#include "TarnovexFonts.h"

#include <juce_core/juce_core.h>

#include <mutex>

#if JUCE_LINUX || JUCE_BSD
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace varnek::gui
{
namespace
{
    struct BundledFace
    {
        const char* family;
        const char* style;
        const char* data;
        int size;
    };

    const BundledFace bundledFaces[] = {
        { oswaldTypefaceName, "Regular", TarnovexFonts::RobotoCondensedRegular_ttf, TarnovexFonts::RobotoCondensedRegular_ttfSize },
        { oswaldTypefaceName, "Bold", TarnovexFonts::RobotoCondensedBold_ttf, TarnovexFonts::RobotoCondensedBold_ttfSize },
        { sintonyTypefaceName, "Regular", TarnovexFonts::LatoRegular_ttf, TarnovexFonts::LatoRegular_ttfSize },
        { sintonyTypefaceName, "Bold", TarnovexFonts::LatoBold_ttf, TarnovexFonts::LatoBold_ttfSize },
    };

    juce::uint16 read16 (const juce::MemoryBlock& b, size_t at)
    {
        const auto* p = static_cast<const juce::uint8*> (b.getData()) + at;
        return (juce::uint16) ((p[0] << 8) | p[1]);
    }

    juce::uint32 read32 (const juce::MemoryBlock& b, size_t at)
    {
        return ((juce::uint32) read16 (b, at) << 16) | read16 (b, at + 2);
    }

    void write16 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
    {
        auto* p = static_cast<juce::uint8*> (b.getData()) + at;
        p[0] = (juce::uint8) (v >> 8);
        p[1] = (juce::uint8) v;
    }

    void write32 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
    {
        write16 (b, at, v >> 16);
        write16 (b, at + 2, v & 0xffff);
    }

    void append16 (juce::MemoryBlock& b, juce::uint32 v)
    {
        const juce::uint8 bytes[] = { (juce::uint8) (v >> 8), (juce::uint8) v };
        b.append (bytes, 2);
    }

    // The face with its naming records replaced, so the platform's font list files
    // it under our family name. Everything else (outlines, metrics, the copyright and
    // licence records) stays as it was. Returns an empty block when the data is not
    // a font this code understands.
    juce::MemoryBlock renameFace (const BundledFace& face)
    {
        juce::MemoryBlock font (face.data, (size_t) face.size);
        if (font.getSize() < 12)
            return {};

        const auto numTables = read16 (font, 4);
        if (font.getSize() < 12 + 16 * (size_t) numTables)
            return {};

        size_t nameRecord = 0;
        for (size_t i = 0; i < numTables; ++i)
            if (read32 (font, 12 + 16 * i) == 0x6e616d65) // 'name'
                nameRecord = 12 + 16 * i;

        if (nameRecord == 0)
            return {};

        const size_t nameOffset = read32 (font, nameRecord + 8), nameLength = read32 (font, nameRecord + 12);
        if (nameOffset + 6 > font.getSize() || nameOffset + nameLength > font.getSize())
            return {};

        const auto count = read16 (font, nameOffset + 2);
        const size_t storage = nameOffset + read16 (font, nameOffset + 4);
        if (nameOffset + 6 + 12 * (size_t) count > font.getSize())
            return {};

        struct Record { juce::uint16 platform, encoding, language, nameId; juce::MemoryBlock text; };
        std::vector<Record> records;

        // Records that name the family or the face are dropped; the rest are kept.
        for (size_t i = 0; i < count; ++i)
        {
            const auto at = nameOffset + 6 + 12 * i;
            const auto nameId = read16 (font, at + 6);
            if (nameId == 1 || nameId == 2 || nameId == 3 || nameId == 4 || nameId == 6
                || nameId == 16 || nameId == 17 || nameId == 21 || nameId == 22)
                continue;

            const size_t length = read16 (font, at + 8), offset = storage + read16 (font, at + 10);
            if (offset + length > font.getSize())
                return {};

            records.push_back ({ read16 (font, at), read16 (font, at + 2), read16 (font, at + 4), nameId,
                                 juce::MemoryBlock (static_cast<const char*> (font.getData()) + offset, length) });
        }

        const auto family = juce::String (face.family), style = juce::String (face.style);
        const auto addName = [&records] (juce::uint16 nameId, const juce::String& text)
        {
            juce::MemoryBlock utf16;
            for (auto c : text)
                append16 (utf16, (juce::uint32) c);
            records.push_back ({ 3, 1, 0x409, nameId, utf16 });
        };

        addName (1, family);
        addName (2, style);
        addName (3, "Varnek: " + family + " " + style);
        addName (4, style == "Regular" ? family : family + " " + style);
        addName (6, family + "-" + style);

        std::stable_sort (records.begin(), records.end(), [] (const Record& a, const Record& b)
        {
            return std::tie (a.platform, a.encoding, a.language, a.nameId) < std::tie (b.platform, b.encoding, b.language, b.nameId);
        });

        juce::MemoryBlock table, strings;
        append16 (table, 0);
        append16 (table, (juce::uint32) records.size());
        append16 (table, (juce::uint32) (6 + 12 * records.size()));
        for (const auto& r : records)
        {
            append16 (table, r.platform);
            append16 (table, r.encoding);
            append16 (table, r.language);
            append16 (table, r.nameId);
            append16 (table, (juce::uint32) r.text.getSize());
            append16 (table, (juce::uint32) strings.getSize());
            strings.append (r.text.getData(), r.text.getSize());
        }
        table.append (strings.getData(), strings.getSize());

        // The new table goes at the end of the file, four-byte aligned; the old one
        // stays where it was, unreferenced.
        while (font.getSize() % 4 != 0)
            font.append ("\0", 1);

        const auto newOffset = (juce::uint32) font.getSize();
        font.append (table.getData(), table.getSize());
        while (font.getSize() % 4 != 0)
            font.append ("\0", 1);

        juce::uint32 checksum = 0;
        for (size_t i = 0; i < table.getSize(); i += 4)
        {
            juce::uint32 word = 0;
            for (size_t k = 0; k < 4; ++k)
                word = (word << 8) | (i + k < table.getSize() ? (juce::uint8) table[i + k] : 0u);
            checksum += word;
        }

        write32 (font, nameRecord + 4, checksum);
        write32 (font, nameRecord + 8, newOffset);
        write32 (font, nameRecord + 12, (juce::uint32) table.getSize());
        return font;
    }

    // A folder of this user's own under the temporary folder, keyed by the fonts'
    // content so that different builds never mix. Not below a test's data root: the
    // font list reopens the files whenever it makes a face, for as long as the
    // process runs, and a test's root goes with the test.
    juce::File getFontFolder (juce::int64 contentKey)
    {
        const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
       #if JUCE_LINUX || JUCE_BSD
        const auto userFolder = base.getChildFile ("Varnek-Tarnovex3-fonts-" + juce::String ((juce::int64) ::geteuid()));
        base.createDirectory();
        ::mkdir (userFolder.getFullPathName().toRawUTF8(), 0700);

        // The platform parses whatever font files lie in that folder: it must be ours.
        struct stat info {};
        if (::lstat (userFolder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode)
            || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0)
            return {};
       #else
        const auto userFolder = base.getChildFile ("Varnek-Tarnovex3-fonts");
       #endif
        return userFolder.getChildFile (juce::String::toHexString (contentKey));
    }

    juce::File placedFolder;
    std::mutex placeLock;
    juce::uint32 lastCheck = 0;
    bool attempted = false;

    // The framework deletes its font list when it shuts down, which a plug-in's does
    // whenever its last instance goes, and a later instance in the same process gets a
    // list made afresh from the system's folders alone. Made after the list, this is
    // deleted before it, and the next use scans the faces into the new list.
    struct FontListWatch : private juce::DeletedAtShutdown
    {
        ~FontListWatch() override
        {
            const std::lock_guard<std::mutex> lock (placeLock);
            placedFolder = juce::File();
            attempted = false;
        }
    };

    bool allPlaced (const juce::File& folder)
    {
        for (const auto& face : bundledFaces)
            if (! folder.getChildFile (juce::String (face.family) + "-" + face.style + ".ttf").existsAsFile())
                return false;
        return true;
    }

    bool placeFaces()
    {
        std::vector<juce::MemoryBlock> renamed;
        // Unsigned, so the mixing wraps as intended instead of overflowing.
        juce::uint64 key = 0;
        for (const auto& face : bundledFaces)
        {
            renamed.push_back (renameFace (face));
            if (renamed.back().isEmpty())
                return false;
            key = key * 31u + (juce::uint64) juce::String::toHexString (renamed.back().getData(), (int) juce::jmin ((size_t) 64, renamed.back().getSize())).hashCode64()
                  + (juce::uint64) renamed.back().getSize();
        }

        const auto folder = getFontFolder ((juce::int64) key);
        if (folder == juce::File() || ! folder.createDirectory())
            return false;

        for (size_t i = 0; i < renamed.size(); ++i)
        {
            const auto& face = bundledFaces[i];
            const auto file = folder.getChildFile (juce::String (face.family) + "-" + face.style + ".ttf");
            if (file.existsAsFile() && file.getSize() == (juce::int64) renamed[i].getSize())
                continue;

            // Written to a unique name and renamed into place: another process
            // reading the folder never sees half a file.
            juce::TemporaryFile temp (file);
            if (! temp.getFile().replaceWithData (renamed[i].getData(), renamed[i].getSize())
                || ! temp.overwriteTargetFileWithTemporary())
                return false;
        }

        if (folder == placedFolder)
            return true; // written again after a cleaner took them; the list knows them

        placedFolder = folder;
        juce::Typeface::scanFolderForFonts (folder);
        // A name asked for before this point may be cached with a substitute face.
        juce::Typeface::clearTypefaceCache();
        new FontListWatch();
        return true;
    }
}

bool registerBundledFonts()
{
    // The font list opens the files again each time it makes a face; should a cleaner
    // of the temporary folder have removed them, they are written again (looked at no
    // more than once every two seconds).
    const std::lock_guard<std::mutex> lock (placeLock);
    const auto now = juce::Time::getMillisecondCounter();
    if (attempted && now - lastCheck < 2000)
        return placedFolder != juce::File();

    attempted = true;
    lastCheck = now;
    if (placedFolder != juce::File() && allPlaced (placedFolder))
        return true;

    return placeFaces();
}

juce::Font makeKitFont (const char* typefaceName, float height)
{
    registerBundledFonts();
    return juce::Font (typefaceName, height, juce::Font::plain);
}

juce::Font getOswaldFont()  { return makeKitFont (oswaldTypefaceName, 14.0f); }
juce::Font getSintonyFont() { return makeKitFont (sintonyTypefaceName, 14.0f); }

juce::Typeface::Ptr createBundledTypeface (const juce::String& typefaceName, bool bold)
{
    for (const auto& face : bundledFaces)
        if (typefaceName == face.family && (juce::String (face.style) == "Bold") == bold)
            return juce::Typeface::createSystemTypefaceFor (face.data, (size_t) face.size);

    return {};
}
}
