/*
 * Puts a thin exception-raising layer over TinyXML. Parse checks size and nesting before it builds
 * a tree, and look-ups then hand out Elements that hold a bare pointer into that tree. A later
 * Parse frees the tree, so Elements taken before it must not be used again. An Element may hold
 * null, which its accessors turn into an Exception through throwIfNull instead of dereferencing
 * it.
 */
#include "LegacyCodebase/Ticpp/Ticpp.h"

#include <tinyxml.h>

#include <algorithm>

namespace ticpp
{
    //==============================================================================
    Element::Element (TiXmlElement* e) : element (e) {}

    void Element::throwIfNull() const
    {
        if (element == nullptr)
            throw Exception ("Element is null.");
    }

    std::string Element::Value() const
    {
        throwIfNull();
        return element->ValueStr();
    }

    Element Element::FirstChildElement (const std::string& name, bool throwIfNoChild) const
    {
        throwIfNull();
        auto* child = element->FirstChildElement (name.c_str());
        // With throwIfNoChild false the caller gets an Element around null; IsNull() is the one
        // call on it that does not throw.
        if (child == nullptr && throwIfNoChild)
            throw Exception ("Child element '" + name + "' does not exist.");
        return Element (child);
    }

    bool Element::HasAttribute (const std::string& name) const
    {
        throwIfNull();
        return element->Attribute (name.c_str()) != nullptr;
    }

    std::string Element::GetAttribute (const std::string& name) const
    {
        throwIfNull();
        const char* value = element->Attribute (name.c_str());
        // A std::string must not be built from a null pointer. A missing attribute and an empty
        // one both read as "" here; HasAttribute tells them apart.
        return value != nullptr ? std::string (value) : std::string();
    }

    std::string Element::Print() const
    {
        throwIfNull();
        TiXmlPrinter printer;
        element->Accept (&printer);
        return printer.Str();
    }

    //==============================================================================
    Document::Document() : document (std::make_unique<TiXmlDocument>()) {}
    // Defined here because the header only forward-declares TiXmlDocument, and unique_ptr needs
    // the complete type to delete it.
    Document::~Document() = default;

    void Document::Parse (const std::string& text)
    {
        if (text.size() > maxDocumentBytes)
            throw Exception ("Error parsing xml. The document is too large.");

        // The scan gives up at the first level past the limit, so a text nested 1000 deep returns
        // 65 here, which is enough to refuse it.
        if (measureElementDepth (text, maxElementDepth) > maxElementDepth)
            throw Exception ("Error parsing xml. The document nests too deeply.");

        // A new document object carries no error state or nodes over from an earlier parse.
        document = std::make_unique<TiXmlDocument>();
        document->Parse (text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);

        if (document->Error())
        {
            std::string description = document->ErrorDesc() != nullptr ? document->ErrorDesc() : "";
            throw Exception ("Error parsing xml. " + description);
        }
    }

    Element Document::FirstChildElement (const std::string& name, bool throwIfNoChild) const
    {
        auto* child = document->FirstChildElement (name.c_str());
        if (child == nullptr && throwIfNoChild)
            throw Exception ("Child element '" + name + "' does not exist.");
        return Element (child);
    }

    //==============================================================================
    int measureElementDepth (const std::string& text, int limit)
    {
        int depth = 0, deepest = 0;
        const size_t n = text.size();

        // A missing terminator returns n, which ends the scan instead of starting over inside the
        // unfinished section.
        auto skipPast = [&] (size_t from, const char* terminator) -> size_t
        {
            const auto found = text.find (terminator, from);
            return found == std::string::npos ? n : found + std::char_traits<char>::length (terminator);
        };

        for (size_t i = 0; i < n;)
        {
            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            // Comments and CDATA have to be tested before the general "<!" case, which stops at
            // the first ">" and would count the tags inside "<!-- <a> -->".
            if (text.compare (i, 4, "<!--") == 0)       { i = skipPast (i + 4, "-->"); continue; }
            if (text.compare (i, 9, "<![CDATA[") == 0)  { i = skipPast (i + 9, "]]>"); continue; }
            if (i + 1 < n && (text[i + 1] == '?' || text[i + 1] == '!')) { i = skipPast (i + 2, ">"); continue; }

            const bool closing = i + 1 < n && text[i + 1] == '/';

            // Walk to the end of the tag, stepping over quoted attribute values.
            size_t j = i + 1;
            char quote = 0;
            for (; j < n; ++j)
            {
                const char c = text[j];
                if (quote != 0)      { if (c == quote) quote = 0; }
                else if (c == '"' || c == '\'') quote = c;
                else if (c == '>')   break;
            }

            const bool selfClosing = j < n && j > i + 1 && text[j - 1] == '/';

            // A stray closing tag leaves the depth at 0 instead of making it negative. A
            // self-closing tag counts as one level but does not stay open: "<a><b/></a>" measures
            // 2.
            if (closing)
                depth = depth > 0 ? depth - 1 : 0;
            else if (! selfClosing)
                deepest = std::max (deepest, ++depth);
            else
                deepest = std::max (deepest, depth + 1);

            if (deepest > limit)
                return deepest;

            // For a tag that is not closed j equals n, so i becomes n + 1 and the loop ends.
            i = j + 1;
        }

        return deepest;
    }
}
