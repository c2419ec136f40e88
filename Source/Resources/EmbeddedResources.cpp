#include "EmbeddedResources.h"

#include "TarnovexBinaryData.h"

namespace EmbeddedResources
{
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
                        [] (const char* name, int& size) { return TarnovexBinaryData::getNamedResource (name, size); },
                        fileName);
}
}
