#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace varnek
{
    // Reads a value tree stored as one zlib stream of JUCE's binary tree form.
    // Every failure (empty path, folder, missing or unreadable file, gzip or raw
    // deflate framing, garbage, truncation) yields an invalid tree; never throws.
    juce::ValueTree loadGzippedValueTree (const juce::File& file);

    // Writes the tree in that form. The new content goes to a temporary file beside
    // the target, which then replaces it, so an interrupted write never destroys
    // what was there. Missing folders are created. Returns false when nothing could
    // be written.
    bool saveGzippedValueTree (const juce::ValueTree& tree, const juce::File& file);
}
