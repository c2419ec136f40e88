#pragma once

#include "LegacyCodebase/Conversion/LegacyParameterSet.h"

#include <juce_data_structures/juce_data_structures.h>

#include <string>

class PatchFileData;

// Reads the previous product version's state chunk: a zlib-compressed XML document
// whose element "tarnovex" (attribute "version") holds "patch" with one "parameter"
// {"name", "value"} per old parameter and, optionally, "chords".
//
// Everything is done in memory: the chunk is inflated with a size cap, parsed with
// TinyXML, its "tarnovex" element printed to text and parsed again by the
// framework, so no temporary file is involved and two conversions never collide.
// Every failure (no inflation, parse error, no "tarnovex", a document too large or
// too deep) gives an invalid tree; nothing throws out of here.
namespace LegacyChunk
{
    // Inflated chunks larger than this are not ours and are refused.
    constexpr size_t maxInflatedBytes = 16u * 1024u * 1024u;

    // The build number of a "version" text: what follows its last "." (all of it
    // without a dot), without a final "M", read as a decimal integer; 0 when that
    // does not start with a number.
    int readBuildNumber (const juce::String& version);

    // The tree of the "tarnovex" element of an inflated chunk text, its values
    // converted when `convertValues` is set; invalid on any failure.
    juce::ValueTree readLegacyChunkText (Version2::TarnovexState& legacyParameters, const std::string& text,
                                         bool convertValues);

    // Replaces each old parameter's value text by the normalised value the old
    // parameter gives for it (with the fixes older builds need) and moves "chords"
    // from "patch" to the root, before the root's last child. Returns `tree`.
    juce::ValueTree convertLegacyValues (Version2::TarnovexState& legacyParameters, juce::ValueTree tree,
                                         int buildNumber);
}

// Inflates a chunk block and reads it as readLegacyChunkText does.
juce::ValueTree readLegacyChunk (Version2::TarnovexState& legacyParameters, const PatchFileData& chunk,
                                 bool convertValues);

// The same for a block of bytes that is already at hand (a zlib stream).
juce::ValueTree readLegacyChunk (Version2::TarnovexState& legacyParameters, const void* data, size_t numBytes,
                                 bool convertValues);
