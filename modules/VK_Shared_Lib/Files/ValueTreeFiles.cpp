#include "ValueTreeFiles.h"

namespace varnek
{
juce::ValueTree loadGzippedValueTree (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return {};

    juce::MemoryBlock compressed;
    if (! file.loadFileAsData (compressed) || compressed.getSize() < 2)
        return {};

    // A zlib stream starts with CMF/FLG: deflate with a window of at most 32 KB, and
    // a header checksum. Anything else (gzip's 1F 8B, raw deflate) is refused here
    // rather than guessed at.
    const auto* bytes = static_cast<const juce::uint8*> (compressed.getData());
    if ((bytes[0] & 0x0F) != 8 || (bytes[0] >> 4) > 7 || ((bytes[0] << 8) | bytes[1]) % 31 != 0)
        return {};

    juce::MemoryInputStream raw (compressed, false);
    juce::GZIPDecompressorInputStream inflater (&raw, false, juce::GZIPDecompressorInputStream::zlibFormat);

    juce::MemoryBlock inflated;
    {
        juce::MemoryOutputStream out (inflated, false);
        out.writeFromInputStream (inflater, -1);
    }

    if (inflated.getSize() == 0)
        return {};

    return juce::ValueTree::readFromData (inflated.getData(), inflated.getSize()).createCopy();
}

bool saveGzippedValueTree (const juce::ValueTree& tree, const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    if (! file.getParentDirectory().createDirectory())
        return false;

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
}
