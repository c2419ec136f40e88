/*
 * Turns a state tree into a framed binary chunk and back, and filters a tree down to what a
 * restore uses. Reading runs in stages: extractText checks the framing, isXmlTextAcceptable scans
 * the raw text before the parser sees it, and treeFromXml converts the parsed elements. The first
 * stage that fails makes read return an invalid tree. The content filter, sanitise, is a separate
 * step that read does not call, so a caller must apply it to the tree it gets. No state is kept
 * between calls.
 */
#include "StateChunk.h"
#include "VK_Shared_Lib/Identifiers/Identifiers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace StateChunk
{
namespace
{
    // Compared as a little-endian integer, so the lowest byte, 0x56 or 'V', is the first one in
    // the chunk.
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    // Accepts an integer or its text form, because values that come through treeFromXml are
    // strings. A missing property gives empty text and fails, as does "60.5" for its point.
    bool isIntegerIn (const juce::var& value, int low, int high)
    {
        if (value.isInt() || value.isInt64())
            return (juce::int64) value >= low && (juce::int64) value <= high;

        const auto text = value.toString().trim();
        // Twelve characters stay far inside 64 bits, so the conversion below cannot overflow. The
        // search from index 1 refuses a second minus, as in "--5".
        if (text.isEmpty() || text.length() > 12 || ! text.trimCharactersAtStart ("-").containsOnly ("0123456789")
            || text.indexOfChar (1, '-') >= 0)
            return false;

        const auto number = text.getLargeIntValue();
        return number >= low && number <= high;
    }

    // The note is required, while velocity and aftertouch may be absent and are checked only when
    // present. One bad value rejects the whole key; nothing is clamped into range.
    bool isValidKey (const juce::ValueTree& key)
    {
        if (! isIntegerIn (key.getProperty ("note"), 0, 127))
            return false;

        for (auto* name : { "velocity", "aftertouch" })
            if (key.hasProperty (name) && ! isIntegerIn (key.getProperty (name), 0, 127))
                return false;

        return true;
    }

    // Keeps the "key" children that name playable notes, at this level and inside
    // "chord" children.
    juce::ValueTree sanitiseChords (const juce::ValueTree& chords)
    {
        juce::ValueTree result (chords.getType());
        result.copyPropertiesFrom (chords, nullptr);

        for (const auto& child : chords)
        {
            if (child.hasType ("key"))
            {
                if (isValidKey (child))
                    result.appendChild (child.createCopy(), nullptr);
            }
            else if (child.hasType ("chord"))
            {
                // The chord is rebuilt rather than copied so that single bad keys can be left out.
                // It is appended even when no key survives, so later chords keep their place in
                // the order.
                juce::ValueTree chord ("chord");
                chord.copyPropertiesFrom (child, nullptr);
                for (const auto& key : child)
                    if (key.hasType ("key") && isValidKey (key))
                        chord.appendChild (key.createCopy(), nullptr);
                result.appendChild (chord, nullptr);
            }
        }

        return result;
    }

    bool isNameStart (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    bool isNameBody (char c) noexcept
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    // Returns text.size() when only white space is left, so callers compare the result with the
    // size before they index.
    size_t skipSpace (const std::string& text, size_t i) noexcept
    {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
        return i;
    }

    // The end of an ASCII XML name starting at i, or npos. Names of this system are
    // plain ASCII; the framework asserts on names it parses but deems invalid.
    size_t readName (const std::string& text, size_t i) noexcept
    {
        if (i >= text.size() || ! isNameStart (text[i]))
            return std::string::npos;

        // The first character has passed the stricter start test, so the loop steps past it before
        // testing. The result is the index just after the name.
        while (++i < text.size() && isNameBody (text[i])) {}
        return i;
    }

    // A start tag at i: its name, then name="value" pairs, then ">" or "/>".
    // Returns the position after it, or npos when it is malformed or cut short.
    size_t readStartTag (const std::string& text, size_t i, bool& selfClosing) noexcept
    {
        // For <a b="1"/> at i = 0 the tag name ends at 2, the attribute name runs from 3 to 4, the
        // closing quote is at 7, and "/>" at 8 gives 10 with selfClosing set.
        const auto n = text.size();
        auto j = readName (text, i + 1);

        while (j != std::string::npos)
        {
            // Remembered so that a missing gap can be noticed: if skipSpace did not move and the
            // tag does not end here, the next attribute touches what came before it.
            const auto afterName = j;
            j = skipSpace (text, j);
            if (j >= n)
                return std::string::npos;

            if (text[j] == '>')
                return selfClosing = false, j + 1;

            if (text[j] == '/')
                return j + 1 < n && text[j + 1] == '>' ? (selfClosing = true, j + 2) : std::string::npos;

            if (j == afterName)
                return std::string::npos; // attributes are separated by white space

            j = readName (text, j);
            if (j == std::string::npos)
                return j;

            j = skipSpace (text, j);
            if (j >= n || text[j] != '=')
                return std::string::npos;

            j = skipSpace (text, j + 1);
            if (j >= n || (text[j] != '"' && text[j] != '\''))
                return std::string::npos;

            // Searches for the same quote character that opened the value, so a '>' or the other
            // kind of quote inside it does not end the tag.
            const auto close = text.find (text[j], j + 1);
            if (close == std::string::npos)
                return std::string::npos;

            j = close + 1;
        }

        return std::string::npos;
    }

    // The framework's tree conversion asserts on text between elements, which trees
    // cannot hold; such text is not ours and is left out.
    juce::ValueTree treeFromXml (const juce::XmlElement& xml)
    {
        // Recurses once per element level. In read the depth limit of isXmlTextAcceptable has
        // already bounded this. Every attribute becomes a string property, which is why the number
        // checks in this file accept text.
        juce::ValueTree tree (xml.getTagName());
        for (int i = 0; i < xml.getNumAttributes(); ++i)
            tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

        for (auto* child : xml.getChildIterator())
            if (! child->isTextElement())
                tree.appendChild (treeFromXml (*child), nullptr);

        return tree;
    }

    // Builds a new node of the same type from the passing children alone; the node's own
    // properties are not carried over. Repeated ids are kept in their order.
    juce::ValueTree sanitiseParameterData (const juce::ValueTree& data)
    {
        juce::ValueTree result (data.getType());
        for (const auto& child : data)
            if (child.hasType ("PARAM") && child.getProperty ("id").toString().isNotEmpty()
                && isFiniteNumber (child.getProperty ("value")))
                result.appendChild (child.createCopy(), nullptr);

        return result;
    }
}

bool isFiniteNumber (const juce::var& value)
{
    if (value.isInt() || value.isInt64() || value.isBool())
        return true;

    // A double can hold infinity or not-a-number, and both are refused.
    if (value.isDouble())
        return std::isfinite ((double) value);

    if (! value.isString())
        return false;

    const auto text = value.toString().trim();
    if (text.isEmpty() || text.length() > 64 || ! text.containsOnly ("0123456789.-+eE")
        || ! text.containsAnyOf ("0123456789"))
        return false;

    // Text made of permitted characters can still exceed the range of a double: "1e999" converts
    // to infinity and is refused here.
    return std::isfinite (text.getDoubleValue());
}

void write (const juce::ValueTree& tree, juce::MemoryBlock& destination)
{
    // Cleared first, so an invalid tree, which has no XML, leaves an empty block instead of the
    // caller's earlier bytes.
    destination.reset();
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

juce::String extractText (const void* data, int sizeInBytes)
{
    // The order matters: null and size are tested before the first four bytes are read. Eight
    // bytes are the header alone, so at least nine are needed, and a negative size fails before
    // the cast to size_t could make it huge.
    if (data == nullptr || sizeInBytes <= 8 || (size_t) sizeInBytes > maxChunkBytes
        || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    // A stored length of 0x80000000 or more turns negative in the cast and is refused with zero.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    // The smaller count wins. With 109 bytes and a length of 100, the 101 bytes after the header
    // are cut to 100, leaving out the final zero; a length of 500 would still read only 101.
    const auto numBytes = juce::jmin (sizeInBytes - 8, length);

    // Text that is not UTF-8 is not ours, and the framework's decoder would complain of it.
    if (! juce::CharPointer_UTF8::isValidString (text, numBytes))
        return {};

    return juce::String::fromUTF8 (text, numBytes);
}

bool isXmlTextAcceptable (const juce::String& xmlText, int maxDepth)
{
    // A single pass over the bytes with a count of open elements. In <a><b/></a> the depth goes 1,
    // 1, 0 and the text passes; <a><b></a> ends at depth 1 and is refused. Closing names are not
    // compared with opening ones.
    const auto text = xmlText.toStdString();
    const auto n = text.size();
    int depth = 0;
    bool rootClosed = false;

    const auto startsAt = [&] (size_t i, const char* prefix)
    {
        // Near the end of the text compare takes the shorter remainder, which cannot equal the
        // prefix, so nothing is read past the end.
        return text.compare (i, std::strlen (prefix), prefix) == 0;
    };

    // Where the construct ends, or npos when the text stops inside it.
    const auto endOf = [&] (size_t from, const char* terminator) -> size_t
    {
        const auto found = text.find (terminator, from);
        return found == std::string::npos ? found : found + std::strlen (terminator);
    };

    for (size_t i = 0; i < n;)
    {
        if (text[i] != '<')
        {
            // Outside the root only white space may stand.
            if (depth == 0 && ! juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) text[i]))
                return false;
            ++i;
            continue;
        }

        size_t next = std::string::npos;

        // Comments and character data must be tested before the general "<!" case, which refuses
        // everything else of that form. Each search starts after the opener, so "<!-->" does not
        // count as a closed comment.
        if (startsAt (i, "<?"))                  next = endOf (i + 2, "?>");
        else if (startsAt (i, "<!--"))           next = endOf (i + 4, "-->");
        else if (startsAt (i, "<![CDATA["))      next = depth > 0 ? endOf (i + 9, "]]>") : std::string::npos;
        else if (startsAt (i, "<!"))             return false; // a document type or entity declaration
        else if (startsAt (i, "</"))
        {
            // A closing tag with nothing open takes the depth to -1 and is refused. Reaching 0
            // means the root has just closed, and no further element may start.
            if (--depth < 0)
                return false;
            rootClosed = rootClosed || depth == 0;

            auto j = readName (text, i + 2);
            if (j == std::string::npos)
                return false;
            j = skipSpace (text, j);
            next = j < n && text[j] == '>' ? j + 1 : std::string::npos;
        }
        else
        {
            if (rootClosed)
                return false; // a second root

            bool selfClosing = false;
            next = readStartTag (text, i, selfClosing);
            if (next == std::string::npos)
                return false;

            // A self-closing element leaves the depth alone, and at depth 0 it is the whole root.
            // Otherwise the element stays open and counts: with the default limit the 33rd open
            // one is refused.
            if (selfClosing)
                rootClosed = rootClosed || depth == 0;
            else if (++depth > maxDepth)
                return false;
        }

        if (next == std::string::npos)
            return false; // the text stops inside a tag, comment or section: cut short

        // Every accepted construct ends beyond i, so the loop moves forward each time.
        i = next;
    }

    // A complete document: its root was opened and closed again.
    return rootClosed && depth == 0;
}

juce::ValueTree read (const void* data, int sizeInBytes)
{
    // Wrong framing and empty text both arrive here as an empty string.
    const auto text = extractText (data, sizeInBytes);
    if (text.isEmpty() || ! isXmlTextAcceptable (text))
        return {};

    // A string source has no input source, so no external file is ever opened.
    juce::XmlDocument document (text);
    // Null when the parser finds a fault that the scan leaves to it, such as mismatched tag names.
    const auto xml = document.getDocumentElement();
    if (xml == nullptr)
        return {};

    return treeFromXml (*xml);
}

juce::ValueTree sanitise (const juce::ValueTree& state)
{
    juce::ValueTree result (state.getType());
    result.copyPropertiesFrom (state, nullptr);

    // Copied because a tree node can have only one parent, and the original must stay in the given
    // state. Unlike the other children, "metadata" is created empty when absent, so the result has
    // one in every case.
    auto metadata = state.getChildWithName ("metadata").createCopy();
    result.appendChild (metadata.isValid() ? metadata : juce::ValueTree ("metadata"), nullptr);

    const auto parameters = state.getChildWithName ("parameter_data");
    if (parameters.isValid())
        result.appendChild (sanitiseParameterData (parameters), nullptr);

    const auto chords = state.getChildWithName ("chords");
    if (chords.isValid())
        result.appendChild (sanitiseChords (chords), nullptr);

    // These two are copied whole, without a look at their content.
    for (const auto& name : { varnek::IDs::macro_data, varnek::IDs::PerInstanceSettings })
    {
        const auto child = state.getChildWithName (name);
        if (child.isValid())
            result.appendChild (child.createCopy(), nullptr);
    }

    const auto tables = state.getChildWithName ("wavetable_data");
    if (tables.isValid())
    {
        juce::ValueTree kept (tables.getType());
        kept.copyPropertiesFrom (tables, nullptr);
        // Order is kept, since a table's position tells which one it is. Six children give the
        // first four; two give two.
        for (int i = 0; i < juce::jmin (numTables, tables.getNumChildren()); ++i)
            kept.appendChild (tables.getChild (i).createCopy(), nullptr);
        result.appendChild (kept, nullptr);
    }

    return result;
}
}
