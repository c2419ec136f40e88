/*
 * Packs patches into one compressed collection file, and unpacks such a file into separate patch
 * files in the user folder. Export gathers the files of a collection from the library, reads each
 * into one tree and saves it compressed. Import checks size and header, inflates up to a limit,
 * parses the bytes with a bounded reader, and then tests every patch against the library and
 * against what the same run has written before giving it a free file name. The job version works
 * on a copy of the library and reports through a callback. CollectionExporter keeps its file list
 * between calls, so collecting has to come before exporting.
 */
#include "Collections.h"

#include "MDL_Manager.h"
#include "PatchFile.h"
#include "VK_Shared_Lib/Files/ValueTreeFiles.h"
#include "VK_Shared_Lib/Threads/AlertThreadJob.h"

#include <cstring>
#include <set>

namespace varnek::lyx::Collections
{
namespace
{
    // Node and property budgets of one collection file: far above a thousand patches
    // with full tables, far below what would exhaust memory.
    constexpr int maxNodes = 2'000'000;
    constexpr int maxProperties = 8'000'000;

    // The markers of the framework's binary value form.
    enum : std::uint8_t
    {
        markerInt = 1, markerTrue = 2, markerFalse = 3, markerDouble = 4, markerString = 5,
        markerInt64 = 6, markerArray = 7, markerBinary = 8, markerUndefined = 9
    };

    // Reads the framework's binary value-tree form from memory, checking every count
    // and length against the bytes that remain before anything is built, and the
    // nesting against maxTreeDepth. Any inconsistency fails the whole read.
    class BoundedTreeReader
    {
    public:
        // The reader keeps only pointers into the caller's bytes, so that block has to outlive it.
        BoundedTreeReader (const std::uint8_t* start, size_t numBytes) : p (start), end (start + numBytes) {}

        // Reads a type name, a property count, the name and value pairs, a child count and then
        // the children, each in this same form. An invalid tree means failure, and it passes up
        // through every level, so a partly read tree is not returned.
        juce::ValueTree readTree (int depth)
        {
            juce::String type;
            // The depth is tested first, before any byte is read, which bounds the recursion. An
            // empty type fails because an Identifier cannot be made from an empty string.
            if (depth > maxTreeDepth || ++nodes > maxNodes || ! readString (type) || type.isEmpty())
                return {};

            juce::ValueTree tree { juce::Identifier (type) };

            int numProps = 0;
            // Each property takes at least three bytes: a name character, its
            // terminator and the value's length.
            if (! readCompressedInt (numProps) || numProps < 0 || (size_t) numProps > remaining() / 3)
                return {};

            // The total runs over the whole tree, so many small nodes use up the same budget as
            // one large node.
            properties += numProps;
            if (properties > maxProperties)
                return {};

            for (int i = 0; i < numProps; ++i)
            {
                juce::String name;
                juce::var value;
                if (! readString (name) || name.isEmpty() || ! readVar (value, depth))
                    return {};

                tree.setProperty (juce::Identifier (name), value, nullptr);
            }

            int numChildren = 0;
            // A child takes at least four bytes: a type character, its terminator and
            // two counts.
            if (! readCompressedInt (numChildren) || numChildren < 0 || (size_t) numChildren > remaining() / 4)
                return {};

            for (int i = 0; i < numChildren; ++i)
            {
                auto child = readTree (depth + 1);
                if (! child.isValid())
                    return {};

                tree.appendChild (child, nullptr);
            }

            return tree;
        }

    private:
        size_t remaining() const noexcept { return (size_t) (end - p); }

        bool readByte (std::uint8_t& b)
        {
            if (p >= end)
                return false;

            b = *p++;
            return true;
        }

        // The first byte holds the number of bytes that follow in its low seven bits and the sign
        // in its top bit; the magnitude follows, lowest byte first. So 02 2C 01 is 0x012C = 300,
        // 81 05 is -5, and a single 00 is 0.
        bool readCompressedInt (int& value)
        {
            std::uint8_t sizeByte = 0;
            if (! readByte (sizeByte))
                return false;

            const int numBytes = sizeByte & 0x7f;
            if (numBytes > 4 || remaining() < (size_t) numBytes)
                return false;

            std::uint32_t magnitude = 0;
            for (int i = 0; i < numBytes; ++i)
                magnitude |= (std::uint32_t) p[i] << (8 * i);

            p += numBytes;

            // A larger magnitude would not fit an int. Up to this bound the negated value fits as
            // well.
            if (magnitude > 0x7fffffffu)
                return false;

            value = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
            return true;
        }

        bool readString (juce::String& s)
        {
            // The search stops at the end of the block, so a text without a terminator fails
            // instead of running on into other memory.
            const auto* zero = static_cast<const std::uint8_t*> (std::memchr (p, 0, remaining()));
            if (zero == nullptr)
                return false;

            const auto* text = reinterpret_cast<const char*> (p);
            const auto length = (int) (zero - p);
            p = zero + 1;

            // Names and texts are UTF-8; a file that says otherwise is not ours.
            if (! juce::CharPointer_UTF8::isValidString (text, length))
                return false;

            s = juce::String::fromUTF8 (text, length);
            return true;
        }

        // A value is its length, then a marker byte, then the payload. The depth is that of the
        // enclosing tree node and is needed only for arrays, which can nest.
        bool readVar (juce::var& value, int depth)
        {
            int numBytes = 0;
            if (! readCompressedInt (numBytes) || numBytes < 0 || (size_t) numBytes > remaining())
                return false;

            // Length zero is the stored form of a void value; it has no marker byte, so it must be
            // handled before the marker is read.
            if (numBytes == 0)
            {
                value = juce::var();
                return true;
            }

            // The value occupies exactly numBytes: a marker and its payload.
            const auto* payload = p + 1;
            const auto payloadBytes = (size_t) numBytes - 1;
            const auto marker = *p;
            // The position moves past the whole value before the payload is looked at, so the next
            // item starts in the right place even when the marker is unknown or a text ends before
            // its payload does.
            p += numBytes;

            switch (marker)
            {
                case markerInt:
                    if (payloadBytes != 4) return false;
                    value = (int) juce::ByteOrder::littleEndianInt (payload);
                    return true;

                case markerInt64:
                    if (payloadBytes != 8) return false;
                    value = (juce::int64) juce::ByteOrder::littleEndianInt64 (payload);
                    return true;

                case markerDouble:
                {
                    if (payloadBytes != 8) return false;
                    const auto bits = juce::ByteOrder::littleEndianInt64 (payload);
                    double d;
                    // Copying the bits gives the double with the same pattern; a cast of the
                    // integer would convert its numeric value instead.
                    std::memcpy (&d, &bits, sizeof (d));
                    value = d;
                    return true;
                }

                case markerTrue:      value = true;  return payloadBytes == 0;
                case markerFalse:     value = false; return payloadBytes == 0;
                case markerUndefined: value = juce::var::undefined(); return payloadBytes == 0;

                case markerString:
                {
                    const auto* text = reinterpret_cast<const char*> (payload);
                    // The text ends at its terminator, or at the end of the payload if there is
                    // none.
                    const auto length = (int) strnlen (text, payloadBytes);
                    if (! juce::CharPointer_UTF8::isValidString (text, length))
                        return false;

                    value = juce::String::fromUTF8 (text, length);
                    return true;
                }

                case markerBinary:
                    value = juce::MemoryBlock (payload, payloadBytes);
                    return true;

                case markerArray:
                {
                    // Arrays within arrays recurse through readVar, so they count against the same
                    // depth limit as nested trees.
                    if (depth >= maxTreeDepth)
                        return false;

                    // A reader of its own over just the payload keeps the items from reading past
                    // the array into the data that follows. It starts with the counts used so far,
                    // so nesting does not open a fresh budget.
                    BoundedTreeReader inner (payload, payloadBytes);
                    inner.nodes = nodes;
                    inner.properties = properties;

                    int count = 0;
                    // Each item takes at least one byte, its length, so a count of 5 with 3 bytes
                    // left fails before any item is read.
                    if (! inner.readCompressedInt (count) || count < 0 || (size_t) count > inner.remaining())
                        return false;

                    juce::Array<juce::var> items;
                    for (int i = 0; i < count; ++i)
                    {
                        juce::var item;
                        if (++inner.properties > maxProperties || ! inner.readVar (item, depth + 1))
                            return false;

                        items.add (item);
                    }

                    // Only the property count goes back to the outer reader: array items are
                    // values, and reading them adds no tree nodes.
                    properties = inner.properties;
                    value = items;
                    return true;
                }

                default:
                    // A kind this reader does not know: skipped, as the framework does.
                    value = juce::var();
                    return true;
            }
        }

        const std::uint8_t* p;
        const std::uint8_t* end;
        int nodes = 0;
        int properties = 0;
    };

    // Tests the two-byte zlib header: method 8 (deflate) in the low four bits, a window size of at
    // most 7 in the high four, and both bytes as a big-endian number divisible by 31. For 78 9C
    // that number is 30876 = 31 * 996, so it passes.
    bool hasZlibHeader (const juce::MemoryBlock& block)
    {
        if (block.getSize() < 2)
            return false;

        const auto* b = static_cast<const std::uint8_t*> (block.getData());
        return (b[0] & 0x0F) == 8 && (b[0] >> 4) <= 7 && ((b[0] << 8) | b[1]) % 31 == 0;
    }

    // True when every type and property name can be written as an XML name, so the
    // patch file we write reads back as the same tree.
    bool isWritableAsXml (const juce::ValueTree& tree)
    {
        if (! juce::XmlElement::isValidXmlName (tree.getType().toString()))
            return false;

        for (int i = 0; i < tree.getNumProperties(); ++i)
            if (! juce::XmlElement::isValidXmlName (tree.getPropertyName (i).toString()))
                return false;

        for (const auto& child : tree)
            if (! isWritableAsXml (child))
                return false;

        return true;
    }

    // One library entry with this collection name is enough to count the whole collection as
    // present.
    bool libraryHasCollection (const juce::ValueTree& library, const juce::var& name)
    {
        for (const auto& entry : library)
            if (entry.getProperty ("collection") == name)
                return true;

        return false;
    }

    // Name and collection must both match, so a patch of the same name in another collection is
    // not a duplicate.
    bool libraryHasPatch (const juce::ValueTree& library, const juce::ValueTree& metadata)
    {
        const auto name = metadata.getProperty ("name");
        const auto collection = metadata.getProperty ("collection");

        for (const auto& entry : library)
            if (entry.getProperty ("name") == name && entry.getProperty ("collection") == collection)
                return true;

        return false;
    }

    // The file for an imported patch: its safe name in the user folder, or the first
    // free "Name (2).xml", "Name (3).xml", ... when that name is taken.
    juce::File chooseImportFile (const juce::File& userFolder, const juce::String& patchName)
    {
        const auto file = getPatchFile (userFolder, patchName);
        // An empty file is passed on as it is, and the import counts that patch as invalid.
        if (file == juce::File() || ! file.exists())
            return file;

        const auto stem = file.getFileNameWithoutExtension();
        for (int number = 2; number < 10000; ++number)
        {
            // The number is added to the stem of the first choice, so "Pad.xml" leads to "Pad
            // (2).xml" and then "Pad (3).xml", ending at 9999.
            const auto candidate = getPatchFile (userFolder, stem + " (" + juce::String (number) + ")");
            if (candidate == juce::File())
                break;

            if (! candidate.exists())
                return candidate;
        }

        return {};
    }

    // Cancels the job, if there is one, and hands the result code back, so a caller can refuse in
    // a single return statement.
    int refuse (gui::AlertThreadJob* job, int result)
    {
        if (job != nullptr)
            job->cancel();

        return result;
    }
}

//==============================================================================
juce::String collectionNameFromPath (const juce::String& path)
{
    // Cutting at both kinds of separator lets a path from either platform style work; a text
    // without a separator stays whole.
    const auto fileName = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    const auto dot = fileName.lastIndexOfChar ('.');
    // Only the last extension goes, so "Lead.v2.bin" gives "Lead.v2". A dot at the very start is
    // not an extension, so ".bin" stays ".bin".
    return dot > 0 ? fileName.substring (0, dot) : fileName;
}

juce::Array<juce::File> collectCollectionFiles (const juce::ValueTree& library, const juce::String& collection)
{
    juce::Array<juce::File> files;

    for (const auto& entry : library)
    {
        if (entry.getProperty ("collection").toString() != collection)
            continue;

        const auto file = fileFromStoredPath (entry.getProperty ("path").toString());
        // Entries whose file has gone are left out, and a path listed twice is exported once.
        if (file != juce::File() && file.existsAsFile())
            files.addIfNotAlreadyThere (file);
    }

    return files;
}

juce::ValueTree createCollectionTree (const juce::String& name, const juce::Array<juce::File>& patchFiles)
{
    juce::ValueTree collection (rootType);
    collection.setProperty ("name", name, nullptr);
    collection.setProperty ("instrument", PatchFile::instrumentName, nullptr);

    for (const auto& file : patchFiles)
    {
        auto patch = readPatchFile (file);
        // A patch that cannot be read is left out without failing the rest, so the tree can hold
        // fewer children than there were files, or none.
        if (patch.isValid())
            collection.appendChild (patch, nullptr);
    }

    return collection;
}

bool exportCollection (const juce::Array<juce::File>& patchFiles, const juce::File& target)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    // The stored name comes from the target's file name, not from the library: patches of "Pads"
    // saved as "Best.bin" form a collection named "Best". The patches' own metadata is not changed
    // here.
    const auto tree = createCollectionTree (collectionNameFromPath (target.getFullPathName()), patchFiles);
    return saveGzippedValueTree (tree, target);
}

juce::ValueTree readBinaryTree (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    BoundedTreeReader reader (static_cast<const std::uint8_t*> (data), numBytes);
    // The root counts as depth 0. Bytes left over after the root tree are not looked at.
    return reader.readTree (0);
}

juce::ValueTree readCollectionFile (const juce::File& file, size_t inflatedLimit)
{
    // The size is tested before loading, so an oversized file is turned away without being read
    // into memory.
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > maxFileBytes)
        return {};

    juce::MemoryBlock compressed;
    if (! file.loadFileAsData (compressed) || ! hasZlibHeader (compressed))
        return {};

    // The stream reads `compressed` in place, and the inflater reads `raw` without owning it, so
    // all three have to live until the loop ends.
    juce::MemoryInputStream raw (compressed, false);
    juce::GZIPDecompressorInputStream inflater (&raw, false, juce::GZIPDecompressorInputStream::zlibFormat);

    juce::MemoryOutputStream inflated;
    char buffer[32768];

    for (;;)
    {
        const auto n = inflater.read (buffer, (int) sizeof (buffer));
        // The end of the data and a decoding error both stop the loop. If the output was cut
        // short, the tree reader fails at the first count or length that reaches past it.
        if (n <= 0)
            break;

        // The test comes before the write, so the buffer stays within the limit. With a limit of
        // 100000, three full chunks make 98304 bytes and a fourth full one ends the read.
        if (inflated.getDataSize() + (size_t) n > inflatedLimit)
            return {};

        inflated.write (buffer, (size_t) n);
    }

    return readBinaryTree (inflated.getData(), inflated.getDataSize());
}

// Checks the collection as a whole first: each refusal returns its own code and cancels the job
// before any patch is written or counted. After that, patches succeed or fail one by one, each
// adding to one of the counters.
int importCollection (const juce::ValueTree& library, const juce::File& userFolder,
                      gui::AlertThreadJob* job, const juce::File& collectionFile,
                      ImportCounters& counters)
{
    const auto collection = readCollectionFile (collectionFile);

    if (! collection.isValid() || ! collection.hasType (rootType))
        return refuse (job, notACollection);

    if (collection.getProperty ("instrument").toString() != PatchFile::instrumentName)
        return refuse (job, otherInstrument);

    if (libraryHasCollection (library, collection.getProperty ("name")))
        return refuse (job, collectionExists);

    if (userFolder == juce::File() || ! userFolder.isDirectory())
        return refuse (job, noUserFolder);

    // Patches written by this import: a second child with the same name and
    // collection is a duplicate too, since the library learns of the first only at
    // the next rebuild.
    std::set<std::pair<juce::String, juce::String>> written;
    const auto n = collection.getNumChildren();

    for (int i = 0; i < n; ++i)
    {
        if (job != nullptr)
        {
            // Stopping keeps the patches already written, and the function still returns
            // `processed`; the counters then cover only the patches reached.
            if (job->shouldExit())
                break;

            // Progress is set before the patch is handled: with four patches, the third shows 0.75
            // while it is being worked on.
            job->setProgress ((double) (i + 1) / (double) n);
        }

        const auto patch = collection.getChild (i);
        const auto metadata = patch.getChildWithName ("metadata");

        // This comes before the duplicate and file name steps, so those work only with patches
        // that passed. A name that XML cannot hold rejects the patch here, before a file is chosen
        // for it.
        if (! patch.hasType ("patch") || MDL_Manager::isInvalidPatch (patch, {}) || ! isWritableAsXml (patch))
        {
            ++counters.invalid;
            continue;
        }

        const auto name = metadata.getProperty ("name").toString();
        const auto key = std::make_pair (name, metadata.getProperty ("collection").toString());

        // The library copy covers patches known before the import and `written` covers this run.
        // If the collection holds "Pad" of "Set A" twice, the first is written and the second
        // counts as a duplicate.
        if (libraryHasPatch (library, metadata) || written.count (key) > 0)
        {
            ++counters.duplicates;
            continue;
        }

        const auto file = chooseImportFile (userFolder, name);
        if (file == juce::File())
        {
            ++counters.invalid;
            continue;
        }

        if (writePatchFile (patch, file))
        {
            // The key is recorded only after a successful write, so when a write fails, a later
            // child with the same name and collection still gets its turn.
            written.insert (key);
            ++counters.imported;
        }
        else
        {
            ++counters.notWritten;
        }
    }

    // Returned even when no patch was imported, so the counters, not this code, tell how the
    // patches fared.
    return processed;
}

// The user folder is row 1 of the folder list, after the factory folder in row 0. With fewer than
// two rows the result is an empty file, which importCollection refuses with `noUserFolder`.
juce::File getUserFolder (const MDL_Manager& library)
{
    if (library.patchFolders == nullptr || library.patchFolders->size() < 2)
        return {};

    return library.patchFolders->getReference (1);
}

std::function<void (gui::AlertThreadJob*)> createImportJob (const MDL_Manager& library,
                                                            const juce::File& collectionFile,
                                                            ImportDone onDone)
{
    // The deep copy and the folder are taken when the job is created, not when it runs, so the job
    // does not read the live library. Patches that join the library in between are not seen by the
    // duplicate test.
    auto snapshot = library.getLibrary().createCopy();
    auto userFolder = getUserFolder (library);

    return [snapshot, userFolder, collectionFile, onDone = std::move (onDone)] (gui::AlertThreadJob* job)
    {
        ImportCounters counters;
        const auto result = importCollection (snapshot, userFolder, job, collectionFile, counters);

        // The result and counters are captured by value because they are locals of this function,
        // which may have returned by the time the callback runs. Without a job the callback is
        // called directly.
        if (job != nullptr)
            job->whenFinished ([onDone, result, counters] { if (onDone) onDone (result, counters); });
        else if (onDone)
            onDone (result, counters);
    };
}
}

namespace varnek::lyx
{
// Replaces the list kept from any earlier call, so the next export holds this collection alone.
void CollectionExporter::collectCollectionFiles (const juce::String& collection)
{
    exportFiles = Collections::collectCollectionFiles (library.getLibrary(), collection);
}

bool CollectionExporter::exportCollection (const juce::String& path)
{
    // Exports the files gathered by the last collectCollectionFiles call; later changes to the
    // library do not alter that list.
    return Collections::exportCollection (exportFiles, fileFromStoredPath (path));
}
}
