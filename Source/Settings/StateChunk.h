#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The host state chunk: the framework's binary XML framing ("VC2!", the text's
// length, the XML text, a zero byte) around a "STATE" tree. A host hands back
// whatever its project file holds, so the reader trusts nothing: the framing,
// the XML and the tree's content are checked before anything reaches the
// instance, and a chunk that fails is refused as a whole.
namespace StateChunk
{
    // Deeper than anything this system writes ("STATE", "wavetable_data", a table,
    // its key sources, their points), far below what could exhaust a stack.
    constexpr int maxXmlDepth = 32;

    // Far beyond any state of ours; a larger block is not looked at.
    constexpr size_t maxChunkBytes = (size_t) 256 * 1024 * 1024;

    // At most this many table children are restored: the engine has four tables.
    constexpr int numTables = 4;

    // Writes the tree in the framing above.
    void write (const juce::ValueTree& tree, juce::MemoryBlock& destination);

    // The XML text of a framed chunk, or an empty string when the framing is wrong:
    // too short, another magic, a length that is not positive.
    juce::String extractText (const void* data, int sizeInBytes);

    // True when the text is one complete element nesting no deeper than maxDepth,
    // with no document type or entity declaration. The framework's XML parser
    // recurses per level, expands the entities of a document type declaration
    // (nothing this system writes has one) and accepts a document that is cut
    // short, as if its open elements had been closed: a half-written chunk would
    // restore half a state. The tag names and the rest are left to the parser.
    bool isXmlTextAcceptable (const juce::String& text, int maxDepth = maxXmlDepth);

    // Reads a framed chunk: the root tree, or an invalid tree when anything is wrong.
    juce::ValueTree read (const void* data, int sizeInBytes);

    // A copy of a "STATE" tree holding only what a restore may use, in the order it
    // is written: "metadata", "parameter_data" (only "PARAM" children with an id
    // and a finite numeric value), "chords" (only notes whose note, velocity and
    // aftertouch lie in 0..127), "macro_data", "PerInstanceSettings" and
    // "wavetable_data" (at most four children). Unknown children are left out.
    juce::ValueTree sanitise (const juce::ValueTree& state);

    // True when the text is a plain decimal number that is finite as a double.
    bool isFiniteNumber (const juce::var& value);
}
