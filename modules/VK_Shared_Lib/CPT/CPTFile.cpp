/*
 * Reads a CPT archive: the constructor checks the header page, then loads the index into a list of
 * entries that the lookups scan in order. File bytes come through a one-page cache, filled by
 * loadPage and shared by the integer readers. Opening an entry gives a CPTFileInput with its own
 * file handle, page cache and position, so streams don't disturb each other or the archive object.
 * extractToTemp builds on such a stream and copies an entry into a private folder, walking down by
 * folder descriptors. Damaged archives are reported by exceptions, failed extractions by an empty
 * juce::File.
 */
#include "CPTFile.h"
#include "VK_Shared_Lib/Files/ProductNames.h"
#include "VK_Shared_Lib/Files/SafePaths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnek
{
namespace vkl
{
namespace
{
    constexpr const char* couldNotOpenMessage = "Couldn't open file";
    constexpr const char* invalidFileMessage = "Invalid CPT File";

    std::FILE* openForReading (const juce::String& path)
    {
        return path.isEmpty() ? nullptr : std::fopen (path.toRawUTF8(), "rb");
    }

    // Text that is valid UTF-8 is decoded as such; otherwise each byte stands for
    // the character of the same number, so a damaged path still gets a unique key.
    juce::String decodeText (const char* data, size_t length, bool bytewiseFallback)
    {
        // An empty text needs no decoding, and returning here also keeps a null pointer from an
        // empty block out of the calls below.
        if (length == 0)
            return {};

        // A zero byte is legal UTF-8 but would end the string early, so text containing one is
        // treated like invalid text. Without the fallback the result is then empty, as for the
        // information text.
        if (juce::CharPointer_UTF8::isValidString (data, (int) length)
            && std::find (data, data + length, '\0') == data + length)
            return juce::String::fromUTF8 (data, (int) length);

        if (! bytewiseFallback)
            return {};

        juce::String result;
        // Characters 0x80 to 0xFF take two bytes each in UTF-8, so twice the input length is
        // enough for the worst case. Zero bytes are dropped in the loop: the bytes 61 00 E9 become
        // the two characters "a" and "é".
        result.preallocateBytes (length * 2);
        for (size_t i = 0; i < length; ++i)
            if (data[i] != '\0')
                result += (juce::juce_wchar) (std::uint8_t) data[i];
        return result;
    }

    // Owns one POSIX descriptor, with -1 for none, and closes it on every way out of a function.
    // In dir.reset (openChildFolder (dir.fd, ...)) the argument is evaluated first, so the parent
    // is still open while its child is opened and is closed just afterwards. If the child fails,
    // the holder ends up with -1.
    struct ScopedDescriptor
    {
        explicit ScopedDescriptor (int d = -1) : fd (d) {}
        ~ScopedDescriptor() { reset(); }
        void reset (int d = -1) { if (fd >= 0) ::close (fd); fd = d; }
        int fd;
        JUCE_DECLARE_NON_COPYABLE (ScopedDescriptor)
    };

    // Makes (or accepts) a folder that only this user can enter. A folder owned by
    // someone else, open to others, or replaced by a link is refused.
    bool makePrivateFolder (const juce::File& folder)
    {
        const auto path = folder.getFullPathName();
        // An existing name is accepted for now, because mkdir says nothing about what is there;
        // the lstat below decides.
        if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return false;

        struct stat info {};
        // lstat describes a link itself rather than what it points to, so a link to a folder fails
        // S_ISDIR.
        if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
            return false;

        // The mask 077 covers all group and other permission bits: mode 0700 passes, while 0750
        // leaves 050 and is refused.
        return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    }

    // Opens (creating when missing) the sub-folder name of the folder dirFd without
    // following links.
    int openChildFolder (int dirFd, const char* name)
    {
        if (::mkdirat (dirFd, name, 0700) != 0 && errno != EEXIST)
            return -1;

        // O_NOFOLLOW makes the open fail when the name is a link, and O_DIRECTORY when it is not a
        // folder, so a name that mkdirat found already present gets checked here. The caller owns
        // the descriptor returned.
        return ::openat (dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }

    // Loops because write may take fewer bytes than asked for. An interrupted call is repeated,
    // and any other result of zero or less ends the copy as failed.
    bool writeAll (int fd, const void* data, size_t count)
    {
        auto* bytes = static_cast<const char*> (data);
        while (count > 0)
        {
            const auto written = ::write (fd, bytes, count);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes += written;
            count -= (size_t) written;
        }
        return true;
    }
}

//==============================================================================
CPTFileInput::CPTFileInput (const juce::String& path, std::int64_t offset, std::int32_t entrySize)
    : archivePath (path), dataOffset (offset), size (std::max<std::int32_t> (0, entrySize))
{
    // The handle belongs to this stream alone. The destructor doesn't run when a constructor
    // throws, but at that point there is no open file to release.
    file = openForReading (archivePath);
    if (file == nullptr)
        VKL_THROW (couldNotOpenMessage, ErrorCodes::couldNotOpen);
}

CPTFileInput::~CPTFileInput()
{
    if (file != nullptr)
        std::fclose (file);
}

// Makes the given page of the entry the cached one. Pages are counted from the entry's start, not
// the file's, so with dataOffset 10000 page 2 starts at byte 18192. A page already cached costs no
// file access.
void CPTFileInput::loadPage (std::int64_t pageIndex)
{
    if (pageIndex == cachedPage)
        return;

    // The handle is null after close(), so a read from a closed stream ends up here instead of
    // passing null to fseeko.
    if (file == nullptr)
        VKL_THROW ("Couldn't seek to offset in CPT2 archive", 1);

    const auto start = dataOffset + pageIndex * CPTFormat::pageSize;
    if (const auto result = ::fseeko (file, (off_t) start, SEEK_SET); result != 0)
        VKL_THROW ("Couldn't seek to offset in CPT2 archive", result);

    // Only the entry's own bytes in this page must be there; the page may run past
    // the end of the file for the archive's last entry.
    const auto needed = (size_t) std::min<std::int64_t> (CPTFormat::pageSize, (std::int64_t) size - pageIndex * CPTFormat::pageSize);
    const auto got = std::fread (page.data(), 1, page.size(), file);

    if (got < needed)
    {
        // fread may have overwritten part of the buffer, so the old page number no longer
        // describes it. Forgetting it forces a fresh read next time.
        cachedPage = -1;
        VKL_THROW ("Couldn't read entry data from CPT archive", ErrorCodes::invalidArchive);
    }

    cachedPage = pageIndex;
}

// Copies up to count bytes from the current position and returns how many were copied, which is
// fewer only at the entry's end. Zero means the end was reached or the arguments were unusable; a
// failing file throws from loadPage instead.
int CPTFileInput::read (void* destination, int count)
{
    if (destination == nullptr || count <= 0 || position >= size)
        return 0;

    auto* out = static_cast<std::uint8_t*> (destination);
    int copied = 0;

    while (copied < count && position < size)
    {
        // The shift by 12 and the mask below divide by 4096, so both depend on pageSize keeping
        // that value.
        loadPage (position >> 12);

        const int inPage = position & (CPTFormat::pageSize - 1);
        // The chunk stops at the request's end, the page's end or the entry's end, whichever is
        // nearest. Reading 20 bytes at position 4090 of a 5000-byte entry takes 6 from page 0,
        // then 14 from page 1.
        const int chunk = std::min ({ count - copied, CPTFormat::pageSize - inPage, size - position });
        std::memcpy (out + copied, page.data() + inPage, (size_t) chunk);
        copied += chunk;
        position += chunk;
    }

    return copied;
}

// Reads up to and including the next newline, which stays in the buffer. One byte of capacity is
// reserved for the terminating zero, so a longer line is split and the next call carries on with
// its rest. At the entry's end the buffer becomes an empty string.
void CPTFileInput::readLine (char* buffer, int capacity)
{
    if (buffer == nullptr || capacity <= 0)
        return;

    int copied = 0;
    while (copied < capacity - 1 && position < size)
    {
        char c = 0;
        if (read (&c, 1) != 1)
            break;

        buffer[copied++] = c;
        if (c == '\n')
            break;
    }

    buffer[copied] = 0;
}

int CPTFileInput::write (const void*, int)
{
    VKL_THROW ("Unimplemented", ErrorCodes::invalidArchive);
}

// Mode 0 counts from the start, 1 from the current position and 2 backwards from the end: in a
// 100-byte entry, offset 10 with mode 2 gives 90. Another mode leaves the position alone. The sum
// is formed in 64 bits, so it can't overflow before it is clamped.
void CPTFileInput::seek (int offset, int mode)
{
    std::int64_t target = position;
    switch (mode)
    {
        case 0: target = offset; break;
        case 1: target = (std::int64_t) position + offset; break;
        case 2: target = (std::int64_t) size - offset; break;
        default: return;
    }

    position = (std::int32_t) juce::jlimit<std::int64_t> (0, size, target);
}

void CPTFileInput::close()
{
    if (file != nullptr)
        std::fclose (file);

    // The null handle keeps the destructor from closing the file twice, and dropping the cached
    // page means later reads can't be served from old bytes.
    file = nullptr;
    position = 0;
    cachedPage = -1;
}

//==============================================================================
CPTFile::CPTFile (const juce::String& path)
    : archivePath (path),
      archiveFile (path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path))
{
    file = openForReading (archivePath);
    if (file == nullptr)
        VKL_THROW (couldNotOpenMessage, ErrorCodes::couldNotOpen);

    try
    {
        struct stat info {};
        // fopen can succeed on a folder under Linux, so the type is checked too. The size and time
        // come from the open handle and thus describe the very file being read, even if the path
        // is replaced meanwhile.
        if (::fstat (::fileno (file), &info) != 0 || ! S_ISREG (info.st_mode))
            VKL_THROW (couldNotOpenMessage, ErrorCodes::couldNotOpen);

        fileSize = (std::int64_t) info.st_size;
        // Whole nanoseconds, because the time is part of the extraction folder's name and two
        // updates within one second should give different names.
        fileModificationTime = (std::int64_t) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;

        // The cipher is not part of this reader: an enciphered archive is refused
        // rather than read as garbage.
        std::uint8_t cipherFlag = 0;
        // An empty file has no flag byte to read; the flag stays 0 and the size test below refuses
        // the file.
        if (fileSize > 0)
            readBytes (0, &cipherFlag, 1);

        if (cipherFlag == 1)
            VKL_THROW ("Enciphered CPT File not supported", ErrorCodes::invalidArchive);

        // The size test comes first, so the magic is read only when its four bytes exist: at least
        // 4096 + 4 = 4100 bytes.
        if (fileSize < CPTFormat::headerOffset + 4 || readUInt32LE (CPTFormat::headerOffset) != CPTFormat::magic)
            VKL_THROW ("Not a valid CPT file", ErrorCodes::invalidArchive);

        if (fileSize < CPTFormat::infoTagOffset)
            VKL_THROW (invalidFileMessage, ErrorCodes::invalidArchive);

        const auto major = readUInt16LE (CPTFormat::headerOffset + 4);
        const auto minor = readUInt16LE (CPTFormat::headerOffset + 6);
        version = (float) major + (float) minor * 0.01f;
        headerWord = readUInt32LE (CPTFormat::headerOffset + 8);

        if (major != CPTFormat::majorVersion || minor != CPTFormat::minorVersion)
            VKL_THROW ("Wrong Version of CPT File", ErrorCodes::invalidArchive);

        readIndex();
    }
    catch (...)
    {
        // The destructor doesn't run for an object whose constructor throws, so the handle has to
        // be closed here.
        std::fclose (file);
        file = nullptr;
        throw;
    }
}

CPTFile::~CPTFile()
{
    if (file != nullptr)
        std::fclose (file);
}

void CPTFile::loadPage (std::int64_t pageIndex)
{
    if (pageIndex == cachedPage)
        return;

    if (file == nullptr)
        VKL_THROW ("Couldn't seek to offset in CPT archive", 1);

    if (const auto result = ::fseeko (file, (off_t) (pageIndex * CPTFormat::pageSize), SEEK_SET); result != 0)
        VKL_THROW ("Couldn't seek to offset in CPT archive", result);

    // The last page of the file is usually short: in a file of 10000 bytes, page 2 needs just
    // 10000 - 8192 = 1808 bytes.
    const auto needed = (size_t) std::min<std::int64_t> (CPTFormat::pageSize, fileSize - pageIndex * CPTFormat::pageSize);
    if (std::fread (page.data(), 1, page.size(), file) < needed)
    {
        cachedPage = -1;
        VKL_THROW (invalidFileMessage, ErrorCodes::invalidArchive);
    }

    cachedPage = pageIndex;
}

void CPTFile::readBytes (std::int64_t offset, void* destination, std::int64_t count)
{
    // Comparing count with what is left avoids an overflow in offset + count. An offset beyond the
    // end makes the right side negative, so even a count of 0 is refused there.
    if (offset < 0 || count < 0 || count > fileSize - offset)
        VKL_THROW (invalidFileMessage, ErrorCodes::invalidArchive);

    auto* out = static_cast<std::uint8_t*> (destination);
    // A range may cross pages, so it is copied piece by piece: 4 bytes at offset 4094 take 2 from
    // page 0 and 2 from page 1.
    while (count > 0)
    {
        loadPage (offset / CPTFormat::pageSize);
        const auto inPage = offset % CPTFormat::pageSize;
        const auto chunk = std::min<std::int64_t> (count, CPTFormat::pageSize - inPage);
        std::memcpy (out, page.data() + inPage, (size_t) chunk);
        out += chunk;
        offset += chunk;
        count -= chunk;
    }
}

std::uint16_t CPTFile::readUInt16LE (std::int64_t offset)
{
    std::uint8_t b[2];
    readBytes (offset, b, 2);
    return (std::uint16_t) (b[0] | (b[1] << 8));
}

std::uint32_t CPTFile::readUInt32LE (std::int64_t offset)
{
    std::uint8_t b[4];
    readBytes (offset, b, 4);
    // Each byte is widened to unsigned before shifting, since a high byte shifted by 24 would not
    // fit a signed int. The bytes FF 04 0B F0 give 0xf00b04ff, the magic.
    return (std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16) | ((std::uint32_t) b[3] << 24);
}

// Walks the file once from the INFO tag, with offset as the sole cursor: information text, IDX!
// tag, record count, then the records. Each step leaves offset at the next field, so a changed
// field size must be matched in the additions here and in CPTWriter::build.
void CPTFile::readIndex()
{
    const auto expectTag = [this] (std::int64_t offset, const char* tag)
    {
        char found[4] = {};
        if (offset > fileSize - 4)
            VKL_THROW (invalidFileMessage, ErrorCodes::invalidArchive);
        readBytes (offset, found, 4);
        if (std::memcmp (found, tag, 4) != 0)
            VKL_THROW (invalidFileMessage, ErrorCodes::invalidArchive);
    };

    auto offset = CPTFormat::infoTagOffset;
    expectTag (offset, "INFO");
    offset += 4;

    const auto infoLength = (std::int64_t) readUInt32LE (offset);
    offset += 4;
    if (infoLength > fileSize - offset)
        VKL_THROW (invalidFileMessage, ErrorCodes::invalidArchive);

    {
        // The extra zeroed byte means the block is never empty, even when the information has no
        // length.
        juce::HeapBlock<char> text ((size_t) infoLength + 1, true);
        readBytes (offset, text.get(), infoLength);
        information = decodeText (text.get(), (size_t) infoLength, false);
    }
    offset += infoLength;

    expectTag (offset, "IDX!");
    offset += 8; // the tag and a word the reader has no use for

    const auto count = (std::int64_t) readUInt32LE (offset);
    offset += 4;

    // Every record takes at least its fixed fields, so a count that cannot fit in
    // the rest of the file is refused before anything is reserved for it.
    if (count > (fileSize - offset) / CPTFormat::minimumEntryRecordSize)
        VKL_THROW (invalidFileMessage, ErrorCodes::invalidArchive);

    entries.clear();
    entries.reserve ((size_t) count);

    juce::MemoryBlock pathBytes;

    for (std::int64_t i = 0; i < count; ++i)
    {
        Entry entry;
        // Any kind other than folderKind is taken as a file.
        entry.isFolder = readUInt16LE (offset) == CPTFormat::folderKind;
        const auto pathLength = (std::int64_t) readUInt32LE (offset + 2);
        offset += 6;

        // After the path come 22 - 6 = 16 more bytes of fixed fields. Leaving room for them here
        // means a huge path length is refused before memory is set aside for it.
        if (pathLength > fileSize - offset - (CPTFormat::minimumEntryRecordSize - 6))
            VKL_THROW (invalidFileMessage, ErrorCodes::invalidArchive);

        pathBytes.setSize ((size_t) pathLength, false);
        readBytes (offset, pathBytes.getData(), pathLength);
        entry.path = decodeText (static_cast<const char*> (pathBytes.getData()), (size_t) pathLength, true);
        offset += pathLength;

        const auto dataOffset = (std::int64_t) readUInt32LE (offset);
        const auto dataSize = (std::int64_t) readUInt32LE (offset + 4);
        entry.id = (std::int32_t) readUInt32LE (offset + 8);
        entry.parentId = (std::int32_t) readUInt32LE (offset + 12);
        offset += 16;

        // The size must fit the signed 32-bit field of Entry. Both numbers were read as unsigned
        // 32-bit values and are added in 64 bits, so the sum can't wrap round.
        if (dataSize > std::numeric_limits<std::int32_t>::max() || dataOffset + dataSize > fileSize)
            VKL_THROW (invalidFileMessage, ErrorCodes::invalidArchive);

        entry.dataOffset = dataOffset;
        entry.size = (std::int32_t) dataSize;
        entries.push_back (std::move (entry));
    }
}

//==============================================================================
const CPTFile::Entry* CPTFile::findEntry (const juce::String& path) const
{
    for (const auto& entry : entries)
        if (entry.path == path)
            return &entry;

    return nullptr;
}

bool CPTFile::isDirectory (const juce::String& path) const
{
    // Looks at all entries with this path rather than just the first, so a folder is found even
    // behind a file of the same name.
    return std::any_of (entries.begin(), entries.end(), [&] (const Entry& e) { return e.isFolder && e.path == path; });
}

bool CPTFile::exists (const juce::String& path) const
{
    return findEntry (path) != nullptr;
}

void CPTFile::listChildren (const juce::String& path, std::vector<juce::String>& children) const
{
    const auto folder = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) { return e.isFolder && e.path == path; });
    if (folder == entries.end())
        return;

    // Links are by id, not by path, so only direct children match. They are appended, and whatever
    // the caller already had in the list stays.
    for (const auto& entry : entries)
        if (entry.parentId == folder->id)
            children.push_back (entry.path);
}

std::unique_ptr<Input> CPTFile::openInput (const juce::String& path) const
{
    // A missing entry gives null, but an archive that can no longer be opened makes the
    // CPTFileInput constructor throw.
    if (const auto* entry = findEntry (path))
        return std::make_unique<CPTFileInput> (archivePath, entry->dataOffset, entry->size);

    return {};
}

std::unique_ptr<Input> CPTFile::openInputIfArchivePresent (const juce::String& path) const
{
    // archiveFile was made absolute at construction, so this check doesn't depend on later changes
    // of the working folder.
    if (archiveFile == juce::File() || ! archiveFile.existsAsFile())
        return {};

    return openInput (path);
}

//==============================================================================
// Extraction goes to a folder of this user's own, never shared with others:
//
//   <temp>/<module>-<uid>/<archive size>-<archive mtime>/<entry path without extension>.varnek
//
// <temp> is the system's temporary folder, or "Temp" under TARNOVEX_DATA_ROOT when
// that is set. The user folder is made with mode 0700 and refused when someone else
// owns it or it is a link; the folders below it are opened without following links.
// Keying by the archive's size and time means an updated archive never serves stale
// copies, while an unchanged one reuses what it extracted before. A copy is written
// to a unique name and renamed into place, so a reader never sees half a file.
juce::File CPTFile::getExtractionRoot()
{
    const auto dataRoot = juce::SystemStats::getEnvironmentVariable (ProductNames::dataRootVariable, {});
    const auto base = dataRoot.isNotEmpty() ? juce::File (dataRoot).getChildFile ("Temp")
                                            : juce::File::getSpecialLocation (juce::File::tempDirectory);

    auto moduleName = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    if (moduleName.isEmpty())
        moduleName = ProductNames::product;

    return base.getChildFile (moduleName + "-" + juce::String ((juce::int64) ::geteuid()));
}

juce::File CPTFile::extractToTemp (const juce::String& path) const
{
    if (! varnek::isPlainRelativePath (path))
        return {};

    std::unique_ptr<Input> input;
    // A failure to open the archive leaves input null and is then handled like a missing entry.
    try
    {
        input = openInputIfArchivePresent (path);
    }
    catch (const Exception&)
    {
    }

    if (input == nullptr)
        return {};

    // The stem drops the extension of the last name only, and never the whole name
    // (".png" stays ".png"), so every stem still ends in a file name.
    const auto lastSlash = path.lastIndexOfChar ('/');
    const auto lastDot = path.lastIndexOfChar ('.');
    // In "ui/knob.png" the slash is at 2 and the dot at 7, giving "ui/knob". In "a.b/c" the dot at
    // 1 lies before the slash at 3, so the path is kept whole.
    const auto stem = lastDot > lastSlash + 1 ? path.substring (0, lastDot) : path;
    const auto folders = juce::StringArray::fromTokens (stem, "/", {});
    const auto fileName = folders[folders.size() - 1] + ".varnek";

    const auto root = getExtractionRoot();
    // mkdir makes a single level, so the parent has to exist before the private folder is made.
    if (! root.getParentDirectory().createDirectory() || ! makePrivateFolder (root))
        return {};

    const auto key = juce::String (fileSize) + "-" + juce::String (fileModificationTime);

    ScopedDescriptor dir (::open (root.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0)
        return {};

    dir.reset (openChildFolder (dir.fd, key.toRawUTF8()));
    // Each folder is opened relative to the one before it, and the loop stops at the first
    // failure. The last element is left out because it is the file's name.
    for (int i = 0; dir.fd >= 0 && i < folders.size() - 1; ++i)
        dir.reset (openChildFolder (dir.fd, folders[i].toRawUTF8()));

    if (dir.fd < 0)
        return {};

    const auto target = root.getChildFile (key).getChildFile (stem + ".varnek");

    struct stat existing {};
    // An existing regular file is reused without copying. Something else under that name, such as
    // a link or a folder, is neither followed nor replaced.
    if (::fstatat (dir.fd, fileName.toRawUTF8(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISREG (existing.st_mode) ? target : juce::File();

    const auto partName = "." + fileName + "." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".part";
    // O_EXCL refuses a name that already exists, so this call can't write into another
    // extraction's partial file.
    ScopedDescriptor out (::openat (dir.fd, partName.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.fd < 0)
        return {};

    bool ok = true;
    try
    {
        char piece[256];
        for (;;)
        {
            const auto got = input->read (piece, (int) sizeof (piece));
            if (got > 0 && ! writeAll (out.fd, piece, (size_t) got))
            {
                ok = false;
                break;
            }

            // A short piece means the end. The isEOF test covers entries whose size is a multiple
            // of 256: 512 bytes end after two full pieces.
            if (got < (int) sizeof (piece) || input->isEOF())
                break;
        }
    }
    catch (const Exception&)
    {
        ok = false;
    }

    out.reset();

    // Both names are in the same open folder, so the rename replaces the name in one step. On
    // failure the partial file is removed.
    if (! ok || ::renameat (dir.fd, partName.toRawUTF8(), dir.fd, fileName.toRawUTF8()) != 0)
    {
        ::unlinkat (dir.fd, partName.toRawUTF8(), 0);
        return {};
    }

    return target;
}
}
}
