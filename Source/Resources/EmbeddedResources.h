#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>

// The files embedded in the module (the initial patch, the reverb presets, the
// icons). Each resource is a byte block with its size, a name in identifier form
// ("Init_xml") and the file name it was built from ("Init.xml"). Every block is
// followed by a zero byte that its size does not count, so text resources can be
// read as zero-terminated text.
namespace EmbeddedResources
{
// Fetches the bytes of a resource by its identifier-form name (null when unknown).
using Fetcher = std::function<const char* (const char* resourceName, int& size)>;

// The identifier form of a file name: spaces and dots become underscores, every
// other character that is not a letter, digit or underscore is dropped, and an
// underscore goes in front when the result starts with a digit
// ("01 Reverb - Slapback.xml" -> "_01_Reverb__Slapback_xml").
juce::String toIdentifierForm (const juce::String& fileName);

// The hash the table is keyed by: hash = hash * 31 + byte over the name's bytes,
// in 32-bit arithmetic with wrap-around.
std::uint32_t hashName (const char* name) noexcept;

// The bytes of a resource by its identifier-form name. A null or empty name, or a
// name whose hash no resource has, gives null with size 0. The table answers by
// hash alone; its own names have distinct hashes.
const char* getNamedResource (const char* identifierFormName, int& size) noexcept;

// The number of resources and their two parallel name lists.
int getNumResources() noexcept;
const char* getResourceName (int index) noexcept;  // identifier form; null out of range
const char* getOriginalFileName (int index) noexcept; // null out of range

// The index of the resource built from the file name (exact comparison), or -1.
int indexOfFile (const juce::String& fileName) noexcept;

// The bytes of a resource by its file name: null with size 0 when there is none.
const char* getResourceForFile (const juce::String& fileName, int& size) noexcept;

// Walks the parallel lists of identifier-form names and source file names; the first
// entry with the given file name whose text parses as XML gives the tree. Entries
// that do not parse are passed over. An invalid tree when nothing matches.
juce::ValueTree findXmlTree (const char* const* resourceNames, const char* const* fileNames, int count,
                             const Fetcher& fetch, const juce::String& fileName);

// The same over the module's own embedded files.
juce::ValueTree findXmlTree (const juce::String& fileName);
}
