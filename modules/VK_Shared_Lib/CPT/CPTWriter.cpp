/*
 * Builds a CPT archive in the layout that CPTFile reads. The add methods collect folders and files
 * in one flat list, where an entry's id is its place in the list plus one and a parent is entered
 * before its children. build turns that list into a header page, an index and the data, all in
 * memory, and writeTo puts the result on disk by way of a temporary file. Problems are returned as
 * a juce::Result, and the information text must be set before building.
 */
#include "CPTWriter.h"
#include "VK_Shared_Lib/Files/SafePaths.h"

#include "CPTFile.h"

#include <algorithm>

namespace varnek
{
namespace vkl
{
namespace
{
    void writeUInt16LE (juce::MemoryOutputStream& out, std::uint32_t value)
    {
        out.writeShort ((short) (std::uint16_t) value); // JUCE writes little-endian
    }

    void writeUInt32LE (juce::MemoryOutputStream& out, std::uint64_t value)
    {
        // Keeps the low 32 bits only. build refuses totals above 0xffffffff before writing, so the
        // lengths and offsets passed here lose nothing.
        out.writeInt ((int) (std::uint32_t) value);
    }
}

// The pointer refers into the entries vector, so it must not be kept across a push_back, which may
// move the elements.
const CPTWriter::Entry* CPTWriter::find (const juce::String& path) const
{
    for (const auto& entry : entries)
        if (entry.path == path)
            return &entry;

    return nullptr;
}

// Adds the folder and whichever of its parents are missing. On an empty writer "a/b/c" makes "a",
// "a/b" and "a/b/c" with ids 1, 2, 3 and parents 0, 1, 2. Folders already present are reused, so
// adding one twice is fine.
juce::Result CPTWriter::addFolder (const juce::String& path)
{
    if (! varnek::isPlainRelativePath (path))
        return juce::Result::fail ("Not a plain relative path: \"" + path + "\"");

    std::uint32_t parentId = 0;
    juce::String sofar;

    for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
    {
        sofar = sofar.isEmpty() ? part : sofar + "/" + part;

        if (const auto* existing = find (sofar))
        {
            if (! existing->isFolder)
                return juce::Result::fail ("\"" + sofar + "\" is a file, not a folder");

            parentId = existing->id;
            continue;
        }

        Entry folder;
        folder.path = sofar;
        folder.isFolder = true;
        // Ids start at 1, leaving 0 free as the parent of top-level entries.
        folder.id = (std::uint32_t) entries.size() + 1;
        folder.parentId = parentId;
        parentId = folder.id;
        entries.push_back (std::move (folder));
    }

    return juce::Result::ok();
}

// Adds one file with its own copy of the data, making its folders first. A path that is already
// taken, by a file or a folder, is an error rather than a replacement.
juce::Result CPTWriter::addFile (const juce::String& path, const juce::MemoryBlock& data)
{
    if (! varnek::isPlainRelativePath (path))
        return juce::Result::fail ("Not a plain relative path: \"" + path + "\"");

    if (find (path) != nullptr)
        return juce::Result::fail ("\"" + path + "\" is already in the archive");

    std::uint32_t parentId = 0;
    const auto slash = path.lastIndexOfChar ('/');
    if (slash > 0)
    {
        const auto folderPath = path.substring (0, slash);
        if (const auto result = addFolder (folderPath); result.failed())
            return result;

        // Looked up only after addFolder, because that call may have grown the list and moved its
        // entries.
        parentId = find (folderPath)->id;
    }

    Entry file;
    file.path = path;
    file.data = data;
    // The id also has to wait for addFolder: "ui/knob.png" on an empty writer gives the folder id
    // 1 and the file id 2 with parent 1.
    file.id = (std::uint32_t) entries.size() + 1;
    file.parentId = parentId;
    entries.push_back (std::move (file));
    return juce::Result::ok();
}

// Adds the files below the folder under their relative paths. Since only files are searched for,
// an empty folder gets no entry. The first failure stops the walk, and files added before it
// remain in the writer.
juce::Result CPTWriter::addFolderContents (const juce::File& folder)
{
    if (! folder.isDirectory())
        return juce::Result::fail ("Not a folder: " + folder.getFullPathName());

    // Links are not followed, so a link to a folder above cannot loop the walk.
    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*",
                                        juce::File::FollowSymlinks::no);
    std::vector<juce::String> paths;
    for (const auto& f : files)
        paths.push_back (f.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));

    // The order in which a file system lists files isn't fixed; sorting gives the same tree the
    // same ids and index order.
    std::sort (paths.begin(), paths.end());

    for (const auto& relative : paths)
    {
        juce::MemoryBlock data;
        const auto source = folder.getChildFile (relative);
        if (! source.loadFileAsData (data))
            return juce::Result::fail ("Couldn't read " + source.getFullPathName());

        if (const auto result = addFile (relative, data); result.failed())
            return result;
    }

    return juce::Result::ok();
}

juce::Result CPTWriter::build (juce::MemoryBlock& archive) const
{
    const auto infoBytes = information.toUTF8();
    const auto infoLength = (std::uint64_t) information.getNumBytesAsUTF8();

    // Size of the header and the index, to know where the data begin.
    std::uint64_t indexEnd = (std::uint64_t) CPTFormat::infoTagOffset + 8 + infoLength + 12;
    // The 8 covers the INFO tag and length, the 12 the IDX! tag, an unused word and the count.
    // With no information, a folder "ui" and a file "ui/k", the index ends at 4108 + 8 + 12 + 24 +
    // 26 = 4178.
    for (const auto& entry : entries)
        indexEnd += (std::uint64_t) CPTFormat::minimumEntryRecordSize + entry.path.getNumBytesAsUTF8();

    std::uint64_t total = indexEnd;
    for (const auto& entry : entries)
        total += entry.data.getSize();

    // Offsets are stored in 32 bits, so the whole archive must stay within that range.
    if (total > 0xffffffffull)
        return juce::Result::fail ("The archive would exceed 4 GB");

    juce::MemoryOutputStream out (archive, false);
    out.writeRepeatedByte (0, (size_t) CPTFormat::pageSize); // plain: cipher flag 0

    writeUInt32LE (out, CPTFormat::magic);
    writeUInt16LE (out, CPTFormat::majorVersion);
    writeUInt16LE (out, CPTFormat::minorVersion);
    writeUInt32LE (out, 0); // header word
    out.write ("INFO", 4);
    writeUInt32LE (out, infoLength);
    out.write (infoBytes.getAddress(), (size_t) infoLength);
    out.write ("IDX!", 4);
    writeUInt32LE (out, 0);
    writeUInt32LE (out, entries.size());

    // Advances exactly as the data are written later, which is why both loops must go through
    // entries in the same order. Folders hold no data and don't move it.
    std::uint64_t dataOffset = indexEnd;
    for (const auto& entry : entries)
    {
        const auto pathLength = entry.path.getNumBytesAsUTF8();
        writeUInt16LE (out, entry.isFolder ? CPTFormat::folderKind : CPTFormat::fileKind);
        writeUInt32LE (out, pathLength);
        out.write (entry.path.toRawUTF8(), pathLength);
        writeUInt32LE (out, entry.isFolder ? 0 : dataOffset);
        writeUInt32LE (out, entry.data.getSize());
        writeUInt32LE (out, entry.id);
        writeUInt32LE (out, entry.parentId);
        dataOffset += entry.data.getSize();
    }

    // The data offsets were worked out before the index was written, so they hold only if the
    // index ends where the size sum said.
    jassert ((std::uint64_t) out.getPosition() == indexEnd);

    for (const auto& entry : entries)
        out.write (entry.data.getData(), entry.data.getSize());

    // Flushing also trims the caller's block, which the stream may have grown beyond the bytes
    // written.
    out.flush();
    return juce::Result::ok();
}

// Builds the archive completely first, so a build error leaves the disk untouched.
juce::Result CPTWriter::writeTo (const juce::File& target) const
{
    juce::MemoryBlock archive;
    if (const auto result = build (archive); result.failed())
        return result;

    if (target == juce::File() || target.isDirectory())
        return juce::Result::fail ("Not a file path: " + target.getFullPathName());

    if (! target.getParentDirectory().createDirectory())
        return juce::Result::fail ("Couldn't create the folder of " + target.getFullPathName());

    // The temporary file lies beside the target and is removed by its destructor on the early
    // returns. The inner block closes the stream before the target is replaced.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temp.getFile());
        if (! stream.openedOk() || ! stream.write (archive.getData(), archive.getSize()))
            return juce::Result::fail ("Couldn't write " + temp.getFile().getFullPathName());

        stream.flush();
        if (stream.getStatus().failed())
            return stream.getStatus();
    }

    // The old target stays in place until the new archive has been written in full and its stream
    // status checked.
    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Couldn't replace " + target.getFullPathName());

    return juce::Result::ok();
}

juce::Result writeCPTArchiveFromFolder (const juce::File& sourceFolder, const juce::File& target,
                                        const juce::String& information)
{
    CPTWriter writer;
    writer.setInformation (information);

    if (const auto result = writer.addFolderContents (sourceFolder); result.failed())
        return result;

    return writer.writeTo (target);
}
}
}
