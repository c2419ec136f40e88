#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace varnek
{
    // Bounds on what a stored tree may claim. Files come from disk, from other
    // users and from older or newer builds; a damaged or crafted one must give an
    // invalid tree, never a crash, a hang or an allocation of whatever size it names.
    struct TreeReadLimits
    {
        int maxDepth = 64;                                  // nesting of trees and arrays
        size_t maxInflatedBytes = (size_t) 256 * 1024 * 1024;
        size_t maxFileBytes = (size_t) 256 * 1024 * 1024;
    };

    // Reads one tree in JUCE's binary value-tree form from memory. Unlike
    // juce::ValueTree::readFromData this checks every count and length against the
    // bytes that are left, limits the nesting depth and refuses malformed text, so
    // garbage yields an invalid tree. Bytes after the tree are ignored.
    juce::ValueTree readValueTreeSafely (const void* data, size_t numBytes, const TreeReadLimits& limits = {});

    // Reads a value tree stored as one zlib stream of JUCE's binary tree form.
    // Every failure (empty path, folder, missing or unreadable file, gzip or raw
    // deflate framing, garbage, a truncated or damaged stream, a tree beyond the
    // limits) yields an invalid tree; never throws, never writes.
    juce::ValueTree loadGzippedValueTree (const juce::File& file, const TreeReadLimits& limits = {});

    // Writes the tree in that form. The new content goes to a temporary file beside
    // the target, which then replaces it, so an interrupted write never destroys
    // what was there; writes of one process are serialised. Missing folders are
    // created, but never directly in the filesystem root (a data folder whose base
    // could not be found must not scatter files there). Returns false when the file
    // could not be written completely; the old file is then left as it was.
    bool saveGzippedValueTree (const juce::ValueTree& tree, const juce::File& file);
}
