#include "ValueTreeFiles.h"

#include <zlib.h>

#include <mutex>
#include <new>

namespace varnek
{
namespace
{
    // Markers of JUCE's binary var form.
    enum : juce::uint8
    {
        markerInt = 1, markerBoolTrue = 2, markerBoolFalse = 3, markerDouble = 4,
        markerString = 5, markerInt64 = 6, markerArray = 7, markerBinary = 8
    };

    // A cursor over untrusted bytes: every read checks what is left and fails
    // for good once anything does not fit.
    class BoundedReader
    {
    public:
        BoundedReader (const juce::uint8* d, size_t n, const TreeReadLimits& l) noexcept
            : data (d), size (n), limits (l) {}

        bool failed() const noexcept { return failure; }
        size_t remaining() const noexcept { return size - position; }

        juce::ValueTree readTree (int depth)
        {
            if (depth > limits.maxDepth)
                return fail(), juce::ValueTree();

            juce::String type;
            if (! readText (type) || type.isEmpty())
                return fail(), juce::ValueTree();

            juce::ValueTree tree { juce::Identifier (type) };

            int numProperties = 0;
            // Each property takes at least a one-character name, its terminator and a size byte.
            if (! readCount (numProperties, 3))
                return fail(), juce::ValueTree();

            for (int i = 0; i < numProperties; ++i)
            {
                juce::String name;
                if (! readText (name) || name.isEmpty())
                    return fail(), juce::ValueTree();

                auto value = readVar (depth + 1);
                if (failure)
                    return {};

                tree.setProperty (juce::Identifier (name), value, nullptr);
            }

            int numChildren = 0;
            // Each child takes at least a one-character type, its terminator and two count bytes.
            if (! readCount (numChildren, 4))
                return fail(), juce::ValueTree();

            for (int i = 0; i < numChildren; ++i)
            {
                auto child = readTree (depth + 1);
                if (failure)
                    return {};

                tree.appendChild (child, nullptr);
            }

            return tree;
        }

    private:
        void fail() noexcept { failure = true; }

        bool readByte (juce::uint8& b) noexcept
        {
            if (failure || position >= size)
                return false;

            b = data[position++];
            return true;
        }

        bool readCompressedInt (int& result) noexcept
        {
            juce::uint8 sizeByte = 0;
            if (! readByte (sizeByte))
                return false;

            const int numBytes = sizeByte & 0x7f;
            if (numBytes > 4 || (size_t) numBytes > remaining())
                return false;

            juce::uint32 value = 0;
            for (int i = 0; i < numBytes; ++i)
                value |= (juce::uint32) data[position++] << (8 * i);

            if (value > (juce::uint32) std::numeric_limits<int>::max())
                return false;

            result = (sizeByte & 0x80) != 0 ? -(int) value : (int) value;
            return true;
        }

        // A count of items that each need at least minBytesPerItem of what is left.
        bool readCount (int& count, size_t minBytesPerItem) noexcept
        {
            return readCompressedInt (count) && count >= 0
                   && (size_t) count <= remaining() / minBytesPerItem;
        }

        static bool decodeUtf8 (const juce::uint8* text, size_t length, juce::String& result)
        {
            if (! juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (text), (int) length))
                return false;

            result = juce::String::fromUTF8 (reinterpret_cast<const char*> (text), (int) length);
            return true;
        }

        // A zero-terminated UTF-8 text.
        bool readText (juce::String& result)
        {
            if (failure)
                return false;

            const auto* start = data + position;
            const auto* end = static_cast<const juce::uint8*> (std::memchr (start, 0, remaining()));
            if (end == nullptr)
                return false;

            const auto length = (size_t) (end - start);
            position += length + 1;
            return decodeUtf8 (start, length, result);
        }

        juce::var readVar (int depth)
        {
            if (depth > limits.maxDepth)
                return fail(), juce::var();

            int numBytes = 0;
            if (! readCompressedInt (numBytes) || numBytes < 0 || (size_t) numBytes > remaining())
                return fail(), juce::var();

            if (numBytes == 0)
                return {};

            const auto* payload = data + position + 1;
            const auto payloadSize = (size_t) numBytes - 1;
            const auto marker = data[position];
            const auto next = position + (size_t) numBytes;

            juce::var result;
            switch (marker)
            {
                case markerInt:
                    if (payloadSize < 4) return fail(), juce::var();
                    result = (int) juce::ByteOrder::littleEndianInt (payload);
                    break;

                case markerInt64:
                    if (payloadSize < 8) return fail(), juce::var();
                    result = (juce::int64) juce::ByteOrder::littleEndianInt64 (payload);
                    break;

                case markerDouble:
                {
                    if (payloadSize < 8) return fail(), juce::var();
                    const auto bits = juce::ByteOrder::littleEndianInt64 (payload);
                    double d = 0;
                    std::memcpy (&d, &bits, sizeof (d));
                    result = d;
                    break;
                }

                case markerBoolTrue:  result = true;  break;
                case markerBoolFalse: result = false; break;

                case markerString:
                {
                    // The text is stored with its terminator; stop at the first zero.
                    const auto* zero = static_cast<const juce::uint8*> (std::memchr (payload, 0, payloadSize));
                    const auto length = zero != nullptr ? (size_t) (zero - payload) : payloadSize;
                    juce::String text;
                    if (! decodeUtf8 (payload, length, text))
                        return fail(), juce::var();

                    result = text;
                    break;
                }

                case markerBinary:
                    result = juce::MemoryBlock (payload, payloadSize);
                    break;

                case markerArray:
                {
                    // The items lie inside the declared size; read them from there alone.
                    BoundedReader items (payload, payloadSize, limits);
                    int count = 0;
                    if (! items.readCount (count, 1))
                        return fail(), juce::var();

                    juce::Array<juce::var> array;
                    array.ensureStorageAllocated (count);
                    for (int i = 0; i < count; ++i)
                    {
                        array.add (items.readVar (depth + 1));
                        if (items.failed())
                            return fail(), juce::var();
                    }

                    result = std::move (array);
                    break;
                }

                default:
                    break; // an unknown kind of value is skipped, as the framework does
            }

            position = next;
            return result;
        }

        const juce::uint8* data;
        size_t size;
        size_t position = 0;
        const TreeReadLimits& limits;
        bool failure = false;
    };

    // Inflates one complete zlib stream (RFC 1950). gzip and raw deflate framing,
    // a damaged or truncated stream and output beyond the limit all fail.
    bool inflateZlibStream (const juce::MemoryBlock& compressed, juce::MemoryBlock& inflated, size_t maxBytes)
    {
        z_stream stream {};
        if (inflateInit2 (&stream, MAX_WBITS) != Z_OK) // 15 window bits, zlib header only
            return false;

        // Growing the output may throw; zlib's state is released either way.
        struct InflateEnd { z_stream& s; ~InflateEnd() { inflateEnd (&s); } } end { stream };

        stream.next_in = static_cast<Bytef*> (const_cast<void*> (compressed.getData()));
        stream.avail_in = (uInt) compressed.getSize();

        size_t written = 0;
        int status = Z_OK;
        inflated.setSize (juce::jmin (maxBytes, juce::jmax ((size_t) 4096, compressed.getSize() * 4)));

        for (;;)
        {
            if (written == inflated.getSize())
            {
                if (written >= maxBytes)
                {
                    status = Z_MEM_ERROR; // more than any file of ours may hold
                    break;
                }

                inflated.setSize (juce::jmin (maxBytes, written * 2));
            }

            stream.next_out = static_cast<Bytef*> (inflated.getData()) + written;
            stream.avail_out = (uInt) (inflated.getSize() - written);
            status = inflate (&stream, Z_NO_FLUSH);
            written = inflated.getSize() - stream.avail_out;

            if (status == Z_OK || (status == Z_BUF_ERROR && stream.avail_out == 0))
                continue;

            break; // the end, or input that ended early, or damaged data
        }

        inflated.setSize (written);
        return status == Z_STREAM_END;
    }
}

juce::ValueTree readValueTreeSafely (const void* data, size_t numBytes, const TreeReadLimits& limits)
{
    if (data == nullptr || numBytes == 0)
        return {};

    try
    {
        BoundedReader reader (static_cast<const juce::uint8*> (data), numBytes, limits);
        auto tree = reader.readTree (0);
        return reader.failed() ? juce::ValueTree() : tree;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

juce::ValueTree loadGzippedValueTree (const juce::File& file, const TreeReadLimits& limits)
{
    if (file == juce::File() || ! file.existsAsFile())
        return {};

    try
    {
        // One open file, read to its own end. Another writer may replace the file
        // meanwhile, and any size asked of the path (juce::File::loadFileAsData and
        // the framework's stream helpers all do) could then describe the other file.
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return {};

        juce::MemoryOutputStream collected;
        juce::HeapBlock<char> buffer (65536);
        for (;;)
        {
            const auto numRead = in.read (buffer.get(), 65536);
            if (numRead <= 0)
                break;

            collected.write (buffer.get(), (size_t) numRead);
            if (collected.getDataSize() > limits.maxFileBytes)
                return {};
        }

        if (in.getStatus().failed() || collected.getDataSize() < 2)
            return {};

        const auto compressed = collected.getMemoryBlock();

        juce::MemoryBlock inflated;
        if (! inflateZlibStream (compressed, inflated, limits.maxInflatedBytes))
            return {};

        return readValueTreeSafely (inflated.getData(), inflated.getSize(), limits);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

namespace
{
    std::mutex& fileWriteMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    // Creates the missing folders above the file, refusing to start a new folder
    // directly in the filesystem root.
    bool prepareParentFolder (const juce::File& file)
    {
        auto folder = file.getParentDirectory();
        if (folder.isDirectory())
            return true;

        auto topMissing = folder;
        while (! topMissing.getParentDirectory().isDirectory())
        {
            const auto parent = topMissing.getParentDirectory();
            if (parent == topMissing)
                return false;
            topMissing = parent;
        }

        if (topMissing.getParentDirectory() == topMissing.getParentDirectory().getParentDirectory())
            return false; // the parent is a root

        return folder.createDirectory().wasOk();
    }
}

bool saveGzippedValueTree (const juce::ValueTree& tree, const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    // Several instances in one process may save the same file; they take turns,
    // so each replacement is complete and the last writer's content stands.
    const std::lock_guard<std::mutex> lock (fileWriteMutex());

    if (! prepareParentFolder (file))
        return false;

    try
    {
        juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream stream (temp.getFile(), 32768);
            if (! stream.openedOk())
                return false;

            {
                // Default window bits (0) give the zlib framing, header 78 9C at the default level.
                juce::GZIPCompressorOutputStream zlib (stream, -1);
                tree.writeToStream (zlib);
                zlib.flush();
            }

            stream.flush();
            if (stream.getStatus().failed())
                return false;
        }

        return temp.overwriteTargetFileWithTemporary();
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
}
