/*
 * Looks up files compiled into the binary, by identifier-form name, by index or by original file
 * name, and parses embedded XML into value trees. The lookups rest on two parallel tables,
 * resource names and original file names, where one index means the same file in both. A file name
 * is therefore turned into an index first, and the index into the resource name that fetches the
 * bytes.
 */
#include "EmbeddedResources.h"

#include "TarnovexBinaryData.h"

namespace EmbeddedResources
{
// Spaces and dots become underscores, and other characters outside ASCII letters, digits and
// underscore are dropped, so "8-bit Pad.xml" gives "_8bit_Pad_xml". Different file names can end
// up with the same result.
juce::String toIdentifierForm (const juce::String& fileName)
{
    juce::String result;
    result.preallocateBytes ((size_t) fileName.getNumBytesAsUTF8());

    for (auto c : fileName)
    {
        if (c == ' ' || c == '.')
            result << '_';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            result << (char) c;
    }

    // An identifier can't begin with a digit.
    if (result.isNotEmpty() && result[0] >= '0' && result[0] <= '9')
        result = "_" + result;

    return result;
}

// Unsigned arithmetic wraps on overflow, so long names are fine; "ab" gives 97 * 31 + 98 = 3105.
// Null and empty names both give 0.
std::uint32_t hashName (const char* name) noexcept
{
    std::uint32_t hash = 0;

    if (name != nullptr)
        for (; *name != 0; ++name)
            hash = hash * 31u + (std::uint32_t) *name;

    return hash;
}

const char* getNamedResource (const char* identifierFormName, int& size) noexcept
{
    if (identifierFormName == nullptr || *identifierFormName == 0)
    {
        size = 0;
        return nullptr;
    }

    return TarnovexBinaryData::getNamedResource (identifierFormName, size);
}

int getNumResources() noexcept
{
    return TarnovexBinaryData::namedResourceListSize;
}

const char* getResourceName (int index) noexcept
{
    return juce::isPositiveAndBelow (index, getNumResources()) ? TarnovexBinaryData::namedResourceList[index] : nullptr;
}

const char* getOriginalFileName (int index) noexcept
{
    return juce::isPositiveAndBelow (index, getNumResources()) ? TarnovexBinaryData::originalFilenames[index] : nullptr;
}

int indexOfFile (const juce::String& fileName) noexcept
{
    if (fileName.isEmpty())
        return -1;

    for (int i = 0; i < getNumResources(); ++i)
        if (fileName == getOriginalFileName (i))
            return i;

    return -1;
}

const char* getResourceForFile (const juce::String& fileName, int& size) noexcept
{
    // Cleared first so that an unknown file reports size 0 along with the null pointer.
    size = 0;
    const int index = indexOfFile (fileName);
    return index >= 0 ? getNamedResource (getResourceName (index), size) : nullptr;
}

// Both arrays must hold at least `count` entries. A matching entry that is empty or doesn't parse
// doesn't end the search: a later entry with the same file name can still supply the tree. An
// invalid tree means none did.
juce::ValueTree findXmlTree (const char* const* resourceNames, const char* const* fileNames, int count,
                             const Fetcher& fetch, const juce::String& fileName)
{
    for (int i = 0; i < count; ++i)
    {
        if (fileNames[i] == nullptr || fileName != fileNames[i])
            continue;

        int size = 0;
        const char* data = fetch (resourceNames[i], size);
        if (data == nullptr || size <= 0)
            continue;

        // The size bounds the text: a resource need not carry a terminating zero.
        // A truncated text is not a patch, even where the parser could recover an element.
        juce::XmlDocument document (juce::String::fromUTF8 (data, size));
        auto xml = document.getDocumentElement();
        if (xml != nullptr && document.getLastParseError().isEmpty())
        {
            auto tree = juce::ValueTree::fromXml (*xml);
            if (tree.isValid())
                return tree;
        }
    }

    return {};
}

juce::ValueTree findXmlTree (const juce::String& fileName)
{
    return findXmlTree (TarnovexBinaryData::namedResourceList, TarnovexBinaryData::originalFilenames,
                        TarnovexBinaryData::namedResourceListSize,
                        [] (const char* name, int& size) { return getNamedResource (name, size); },
                        fileName);
}
}
