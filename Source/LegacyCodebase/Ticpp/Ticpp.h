#pragma once

#include <exception>
#include <memory>
#include <string>

class TiXmlDocument;
class TiXmlElement;

// The small part of an object layer over TinyXML that the reading of the previous
// version's state chunks needs: a document parsed from memory, element look-up,
// attributes and printing. Failures raise ticpp::Exception, so a caller can catch
// every TinyXML problem at one boundary.
//
// Texts handed in come from outside: a document is refused before TinyXML sees it
// when it is larger than maxDocumentBytes or nests deeper than maxElementDepth
// (TinyXML parses recursively, so a deep document would exhaust the stack).
namespace ticpp
{
    class Exception : public std::exception
    {
    public:
        explicit Exception (std::string details) : message (std::move (details)) {}
        const char* what() const noexcept override { return message.c_str(); }

    private:
        std::string message;
    };

    // A view of an element owned by its Document; valid while the Document lives.
    class Element
    {
    public:
        explicit Element (TiXmlElement* element);

        std::string Value() const;

        // The first child element of that name. Without one: an Exception when
        // `throwIfNoChild`, else an Element for which IsNull() is true.
        Element FirstChildElement (const std::string& name, bool throwIfNoChild = true) const;

        bool HasAttribute (const std::string& name) const;

        // The attribute's text; "" when it is missing.
        std::string GetAttribute (const std::string& name) const;

        // The element with all it holds, as XML text without a declaration, starting
        // at depth 0.
        std::string Print() const;

        bool IsNull() const noexcept { return element == nullptr; }

    private:
        void throwIfNull() const;

        TiXmlElement* element = nullptr;
    };

    class Document
    {
    public:
        static constexpr size_t maxDocumentBytes = 16u * 1024u * 1024u;
        static constexpr int maxElementDepth = 64;

        Document();
        ~Document();

        // Parses `text`, replacing anything parsed before. An Exception whose text
        // begins "Error parsing xml." on any failure.
        void Parse (const std::string& text);

        Element FirstChildElement (const std::string& name, bool throwIfNoChild = true) const;

    private:
        std::unique_ptr<TiXmlDocument> document;

        Document (const Document&) = delete;
        Document& operator= (const Document&) = delete;
    };

    // The deepest element nesting of an XML text, stopping early once `limit` is
    // passed. Comments, CDATA sections, declarations and processing instructions do
    // not count; quoted attribute values are skipped.
    int measureElementDepth (const std::string& text, int limit);
}
