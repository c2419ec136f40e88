#pragma once

#include "VK_Shared_Lib/Files/ProductNames.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace varnek::lyx
{
    // The patch tree ("patch": "metadata", "parameter_data", ["chords"], "macro_data",
    // ["wavetable_data"]) and its XML file form.
    namespace PatchFile
    {
        // Patch files are small (a few hundred kilobytes with four tables). Anything far
        // larger is not one of ours and is refused before it is read into memory.
        constexpr juce::int64 maxFileBytes = 32 * 1024 * 1024;

        // Our trees are a handful of levels deep; a document nested deeper than this is
        // refused before parsing, so a hostile file cannot exhaust the stack.
        constexpr int maxElementDepth = 64;

        constexpr const char* instrumentName = varnek::ProductNames::product;
    }

    // "metadata" with its defaults, in file order: name, author, collection, notes,
    // category, types, timbres (all ""), favourite "0", instrument "Tarnovex3".
    juce::ValueTree createDefaultMetadata();

    // "patch" with default "metadata", empty "parameter_data" and "macro_data" holding
    // "macro1".."macro4" named "Macro 1".."Macro 4".
    juce::ValueTree createEmptyPatchTree();

    // Turns the flat property tree of the browser's save form into metadata of `patch`:
    // the ten numbered slots "types0".."types9" (and "timbres0".."timbres9") collapse
    // into "types" ("timbres"), each non-empty tag followed by a comma, in slot order;
    // then every non-empty input except "path" is set on the patch's "metadata".
    // `inputs` is copied first, so the caller's tree is never changed. The macro labels
    // ("macro_label1".."macro_label4") land in the metadata like any other input; the
    // patch manager takes them out when it builds "macro_data".
    void parseUserInputtedMetadata (juce::ValueTree& patch, juce::ValueTree inputs);

    // Parses XML text without touching any other file: no DTD, no external entities.
    // Null for text that does not parse or nests deeper than maxElementDepth.
    std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

    // Reads a file's text (at most PatchFile::maxFileBytes) and parses it as above.
    std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file);

    // XML to a value tree: attributes become text properties; text content (which a
    // value tree cannot hold) is skipped.
    juce::ValueTree valueTreeFromXml (const juce::XmlElement& xml);

    // Element names compare exactly, as XML's do. JUCE's hasTagName and getChildByName
    // ignore case and assert when only the case differs, which a file from outside
    // may well do; readers of such files use these instead.
    bool isNamed (const juce::XmlElement& xml, juce::StringRef name);
    const juce::XmlElement* childNamed (const juce::XmlElement& xml, juce::StringRef name);

    // A patch tree read from a file: invalid unless the root is "patch" and it has a
    // "metadata" child.
    juce::ValueTree readPatchFile (const juce::File& file);

    // The file text: XML header, an empty line, two-space indents, CR LF, attributes
    // wrapped after 60 columns. A "path" in the metadata is left out: paths live only
    // in the host state and in library entries.
    juce::String createPatchXmlText (const juce::ValueTree& patch);

    // Writes the patch through a temporary file beside the target that then replaces
    // it, so a failed write leaves an existing file unchanged and leaves no partial
    // file. The folder must exist. Returns false when nothing was written.
    bool writePatchFile (const juce::ValueTree& patch, const juce::File& file);

    // A user-given patch or collection name made safe as one file name inside its
    // folder: path separators, characters that file systems refuse and control
    // characters are dropped, leading and trailing blanks and dots are trimmed (so
    // ".." and "../x" cannot climb out), and device names such as "CON" get a
    // trailing "_". Empty when nothing usable is left.
    juce::String makeSafeFileName (const juce::String& name);

    // folder + "/" + safe name + ".xml"; an empty File when the name is unusable or
    // the folder is not an absolute path.
    juce::File getPatchFile (const juce::File& folder, const juce::String& name);

    // The collection's sub-folder of the user patch folder, by the same rules.
    juce::File getCollectionFolder (const juce::File& userPatchFolder, const juce::String& collection);

    // A juce::File for a path read from data, or an empty File when the text is not an
    // absolute path (a relative path must never be resolved against the working folder).
    juce::File fileFromStoredPath (const juce::String& path);
}
