#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// Lookup of the files embedded in the module, by their source file name.
namespace EmbeddedResources
{
// Fetches the bytes of a resource by its identifier-form name (null when unknown).
using Fetcher = std::function<const char* (const char* resourceName, int& size)>;

// Walks the parallel lists of identifier-form names and source file names; the first
// entry with the given file name whose text parses as XML gives the tree. Entries
// that do not parse are passed over. An invalid tree when nothing matches.
juce::ValueTree findXmlTree (const char* const* resourceNames, const char* const* fileNames, int count,
                             const Fetcher& fetch, const juce::String& fileName);

// The same over the module's own embedded files.
juce::ValueTree findXmlTree (const juce::String& fileName);
}
