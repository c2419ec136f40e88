#include "PatchFile.h"

#include <cstring>

namespace varnek::lyx
{
namespace
{
    bool isReservedDeviceName (const juce::String& name)
    {
        const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

        if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
            return true;

        return (stem.startsWith ("COM") || stem.startsWith ("LPT"))
               && stem.length() == 4 && juce::CharacterFunctions::isDigit (stem[3]);
    }
}

juce::ValueTree createDefaultMetadata()
{
    juce::ValueTree metadata ("metadata");
    for (auto* key : { "name", "author", "collection", "notes", "category", "types", "timbres" })
        metadata.setProperty (key, juce::String(), nullptr);

    metadata.setProperty ("favourite", "0", nullptr);
    metadata.setProperty ("instrument", PatchFile::instrumentName, nullptr);
    return metadata;
}

juce::ValueTree createEmptyPatchTree()
{
    juce::ValueTree patch ("patch");
    patch.appendChild (createDefaultMetadata(), nullptr);
    patch.appendChild (juce::ValueTree ("parameter_data"), nullptr);

    juce::ValueTree macros ("macro_data");
    for (int i = 1; i <= 4; ++i)
    {
        juce::ValueTree macro ("macro" + juce::String (i));
        macro.setProperty ("name", "Macro " + juce::String (i), nullptr);
        macros.appendChild (macro, nullptr);
    }

    patch.appendChild (macros, nullptr);
    return patch;
}

void parseUserInputtedMetadata (juce::ValueTree& patch, juce::ValueTree inputs)
{
    // A value tree passed by value still shares its object; work on our own copy.
    inputs = inputs.createCopy();

    for (auto* base : { "types", "timbres" })
    {
        juce::String collected;
        for (int n = 0; n <= 9; ++n)
        {
            const juce::Identifier slot (juce::String (base) + juce::String (n));
            const auto tag = inputs.getProperty (slot).toString();

            if (tag.isNotEmpty())
                collected << tag << ",";

            inputs.removeProperty (slot, nullptr);
        }

        inputs.setProperty (base, collected, nullptr);
    }

    auto metadata = patch.getChildWithName ("metadata");
    if (! metadata.isValid())
    {
        metadata = createDefaultMetadata();
        patch.addChild (metadata, 0, nullptr);
    }

    for (int i = 0; i < inputs.getNumProperties(); ++i)
    {
        const auto key = inputs.getPropertyName (i);
        if (key == juce::Identifier ("path"))
            continue;

        const auto value = inputs.getProperty (key);
        if (value.toString().isNotEmpty())
            metadata.setProperty (key, value, nullptr);
    }
}

namespace
{
    bool isXmlTokenChar (juce::juce_wchar c) noexcept
    {
        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // Whether the '&' at p starts a reference the framework's reader ends where it
    // should: at the ';' that closes a name or a number. Anything else it reads on
    // to the next ';' wherever that is (or swallows one character after a broken
    // number), past a closing quote or a '<', so it would see other markup than the
    // walk below.
    bool isWellFormedReference (juce::String::CharPointerType p) noexcept
    {
        ++p;
        int length = 0;
        if (*p == '#')
        {
            ++p;
            const bool hex = *p == 'x' || *p == 'X';
            if (hex)
                ++p;
            while (hex ? juce::CharacterFunctions::getHexDigitValue (*p) >= 0 : (*p >= '0' && *p <= '9'))
                ++p, ++length;
            return length > 0 && length <= (hex ? 8 : 12) && *p == ';';
        }

        while (isXmlTokenChar (*p))
            ++p, ++length;
        return length > 0 && *p == ';';
    }

    // Whether the declaration after the '<' at p is a DOCTYPE holding a '[' before
    // its end, found as the reader finds it: where its '<' and '>' balance.
    bool hasInternalSubset (juce::String::CharPointerType p) noexcept
    {
        if (p.compareUpTo (juce::CharPointer_ASCII ("!DOCTYPE"), 8) != 0)
            return false;

        p += 8;
        for (int open = 1; open > 0 && ! p.isEmpty(); ++p)
        {
            if (*p == '[')
                return true;
            if (*p == '<')
                ++open;
            else if (*p == '>')
                --open;
        }

        return false;
    }

    // A look at the markup before the framework's XML reader sees it, refusing what
    // that reader handles badly:
    // - elements nested deeper than the limit (the reader is recursive, so a deep
    //   file would overflow the stack);
    // - element or attribute names the reader takes but only complains about in a
    //   debug assertion (say, starting with a digit);
    // - a processing instruction inside an element, which followed by text sends the
    //   reader into an endless loop;
    // - an '&' in text or a quoted value that is not a whole reference (our writer
    //   escapes every one);
    // - a DOCTYPE with an internal subset, whose entities the reader would expand
    //   into markup this walk never sees (a property list's plain DOCTYPE is fine);
    // - a '<' not followed at once by a name, '/', '!' or '?', or a '<' inside a tag:
    //   there the reader skips comments and instructions, or an unclosed one's
    //   opening, and reads names from text this walk took for something else.
    // Our patch files and property lists have none of these. Comments, CDATA, quoted
    // values and declarations before the root element are skipped; inside it a
    // declaration is walked through, so nothing hides behind it.
    bool isSafeForXmlReader (const juce::String& text, int depthLimit)
    {
        auto p = text.getCharPointer();
        bool insideRoot = false;
        int depth = 0;

        // Skips an opener of the given length and then past the terminator, searched
        // from the opener's end as the reader searches it: in "<!-->" or "<?>" the
        // terminator's first characters belong to the opener, not to its end.
        auto skipPast = [&p] (int openerLength, const char* terminator)
        {
            for (int i = 0; i < openerLength && ! p.isEmpty(); ++i)
                ++p;

            const auto length = (int) std::strlen (terminator);
            while (! p.isEmpty() && p.compareUpTo (juce::CharPointer_ASCII (terminator), length) != 0)
                ++p;

            if (! p.isEmpty())
                p += length;
        };

        auto skipWhiteSpace = [&p] { while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p)) ++p; };

        auto readToken = [&p]
        {
            juce::String token;
            while (! p.isEmpty() && isXmlTokenChar (*p))
                token += juce::String::charToString (*p++);
            return token;
        };

        while (! p.isEmpty())
        {
            if (*p == '&' && ! isWellFormedReference (p))
                return false;

            if (*p++ != '<')
                continue;

            if (*p == '?')
            {
                // Anywhere after the root element starts, in whatever context.
                if (insideRoot)
                    return false;

                skipPast (1, "?>");
                continue;
            }

            if (*p == '!')
            {
                if (p.compareUpTo (juce::CharPointer_ASCII ("!--"), 3) == 0)          skipPast (3, "-->");
                else if (p.compareUpTo (juce::CharPointer_ASCII ("![CDATA["), 8) == 0) skipPast (8, "]]>");
                else if (insideRoot)                                                   continue;
                else if (hasInternalSubset (p))                                        return false;
                else                                                                   skipPast (1, ">");
                continue;
            }

            if (*p == '/')
            {
                ++p;
                skipWhiteSpace();
                if (! juce::XmlElement::isValidXmlName (readToken()))
                    return false;

                depth = juce::jmax (0, depth - 1);
                continue;
            }

            if (! juce::XmlElement::isValidXmlName (readToken()))
                return false;

            insideRoot = true;

            // Attributes, read as the reader reads them; where it would stop with an
            // error, the walk goes on to the end of the tag.
            const auto skipInsideTag = [&] { skipWhiteSpace(); return *p != '<'; };
            for (;;)
            {
                if (! skipInsideTag())
                    return false;
                if (p.isEmpty() || *p == '>' || (*p == '/' && p[1] == '>') || ! isXmlTokenChar (*p))
                    break;

                if (! juce::XmlElement::isValidXmlName (readToken()))
                    return false;

                if (! skipInsideTag())
                    return false;
                if (*p != '=')
                    break;

                ++p;
                if (! skipInsideTag())
                    return false;
                if (*p != '"' && *p != '\'')
                    break;

                const auto quote = *p++;
                while (! p.isEmpty() && *p != quote)
                {
                    if (*p == '&' && ! isWellFormedReference (p))
                        return false;
                    ++p;
                }

                if (! p.isEmpty())
                    ++p;
            }

            // A tag that closes itself adds no depth. Anything else counts as an open
            // element, also a broken tag, after which the walk goes on from here.
            if (*p == '/' && p[1] == '>')
                p += 2;
            else if (++depth > depthLimit)
                return false;
        }

        return true;
    }
}

std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text)
{
    if (! isSafeForXmlReader (text, PatchFile::maxElementDepth))
        return {};

    // Built from text alone, the document has no input source, so a DOCTYPE that
    // names an external file resolves to nothing.
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > PatchFile::maxFileBytes)
        return {};

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};

    return parseXmlText (stream.readEntireStreamAsString());
}

juce::ValueTree valueTreeFromXml (const juce::XmlElement& xml)
{
    juce::ValueTree tree (xml.getTagName());

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        tree.setProperty (xml.getAttributeName (i), xml.getAttributeValue (i), nullptr);

    for (auto* child : xml.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (valueTreeFromXml (*child), nullptr);

    return tree;
}

bool isNamed (const juce::XmlElement& xml, juce::StringRef name)
{
    return xml.getTagName() == name;
}

const juce::XmlElement* childNamed (const juce::XmlElement& xml, juce::StringRef name)
{
    for (auto* child : xml.getChildIterator())
        if (isNamed (*child, name))
            return child;

    return nullptr;
}

juce::ValueTree readPatchFile (const juce::File& file)
{
    const auto xml = readXmlFile (file);
    if (xml == nullptr || ! isNamed (*xml, "patch") || childNamed (*xml, "metadata") == nullptr)
        return {};

    return valueTreeFromXml (*xml);
}

juce::String createPatchXmlText (const juce::ValueTree& patch)
{
    auto copy = patch.createCopy();
    copy.getChildWithName ("metadata").removeProperty ("path", nullptr);

    const auto xml = copy.createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

bool writePatchFile (const juce::ValueTree& patch, const juce::File& file)
{
    if (! patch.isValid() || file == juce::File() || file.isDirectory() || ! file.getParentDirectory().isDirectory())
        return false;

    const auto text = createPatchXmlText (patch);
    if (text.isEmpty())
        return false;

    // Hidden, so a library scan running at the same moment never lists it.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temp.getFile());
        if (! stream.openedOk())
            return false;

        stream.writeText (text, false, false, nullptr);
        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

juce::String makeSafeFileName (const juce::String& name)
{
    juce::String safe;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 32 || c == 127 || juce::String ("/\\:*?\"<>|").containsChar (c))
            continue;

        safe << juce::String::charToString (c);
    }

    safe = safe.trim();
    while (safe.startsWithChar ('.') || safe.endsWithChar ('.'))
        safe = (safe.startsWithChar ('.') ? safe.substring (1) : safe.dropLastCharacters (1)).trim();

    if (safe.isNotEmpty() && isReservedDeviceName (safe))
        safe << "_";

    return safe;
}

juce::File getPatchFile (const juce::File& folder, const juce::String& name)
{
    const auto safe = makeSafeFileName (name);
    if (safe.isEmpty() || folder == juce::File())
        return {};

    const auto file = folder.getChildFile (safe + ".xml");
    return file.isAChildOf (folder) ? file : juce::File();
}

juce::File getCollectionFolder (const juce::File& userPatchFolder, const juce::String& collection)
{
    const auto safe = makeSafeFileName (collection);
    if (safe.isEmpty() || userPatchFolder == juce::File())
        return {};

    const auto folder = userPatchFolder.getChildFile (safe);
    return folder.isAChildOf (userPatchFolder) ? folder : juce::File();
}

juce::File fileFromStoredPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
}
