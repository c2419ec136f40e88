/*
 * Turns an old state chunk into a value tree, optionally with its parameter texts replaced by
 * normalised numbers. The block is inflated, cut at its first zero byte and parsed, and the build
 * number is taken from the root element before the tree is made. That number decides which repairs
 * a value text gets before the old parameter set converts it. The parameter set is only looked up
 * here, so one set can serve many chunks.
 */
#include "LegacyCodebase/Conversion/LegacyChunkReader.h"

#include "LegacyCodebase/PatchFileHandler.h"
#include "LegacyCodebase/Ticpp/Ticpp.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace LegacyChunk
{
namespace
{
    const juce::Identifier patchType ("patch");
    const juce::Identifier parameterType ("parameter");
    const juce::Identifier chordsType ("chords");
    const juce::Identifier nameProperty ("name");
    const juce::Identifier valueProperty ("value");

    // The text may be in any 8-bit encoding the old version wrote; text that is not
    // valid UTF-8 is taken byte for byte as Latin-1 rather than mangled.
    juce::String toJuceString (const std::string& bytes)
    {
        if (juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()))
            return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

        juce::String result;
        result.preallocateBytes (bytes.size() * 2);
        // Latin-1 byte values equal their Unicode code points. The cast to unsigned char keeps
        // bytes above 127 from turning negative where char is signed.
        for (char c : bytes)
            result += (juce::juce_wchar) static_cast<unsigned char> (c);
        return result;
    }

    // Rewrites a value text of an older build into the form the old parameter set understands; a
    // text that no rule matches comes back unchanged. Each rule is bound to both an identifier and
    // a build limit.
    std::string fixValueText (const std::string& id, const std::string& text, int build)
    {
        if (build < 392 && id == "Controller1Amount")
        {
            // A text of "50" becomes "0.500000". The buffer holds even the largest float, which
            // needs 39 digits before the point.
            char buffer[64];
            std::snprintf (buffer, sizeof (buffer), "%f", (double) (TarnovexParameter::parseDecimalString (text) / 100.0f));
            return buffer;
        }

        if (build < 374 && id == "GlideSpread")
        {
            // The nearest of the old spreads 0, 1.8 and 6.5.
            const float w = TarnovexParameter::parseDecimalString (text);
            // The limits are the midpoints 0.9 and 4.15, so a text of "1.8" gives "Mild" and "5"
            // gives "Wild".
            const float offMild = (0.0f + 1.8f) * 0.5f;
            const float mildWild = (1.8f + 6.5f) * 0.5f;
            return w < offMild ? "Off" : (w < mildWild ? "Mild" : "Wild");
        }

        // The old source choice becomes a mix position; a text other than "1" or "1+2" counts as
        // the second LFO alone.
        if (build < 290 && (id == "LFOtoPitchSource" || id == "LFOtoFilterSource"))
            return text == "1" ? "0" : (text == "1+2" ? "50" : "100");

        if (build <= 608 && id == "UnisonMode")
        {
            if (text == "Poly A")
                return "Poly 4Vc";
            // Drops the " B" and keeps the rest: "Poly B 3Vc" becomes "Poly 3Vc".
            if (text.find ("Poly B") != std::string::npos)
                return "Poly" + (text.size() > 6 ? text.substr (6) : std::string());
        }

        return text;
    }
}

int readBuildNumber (const juce::String& version)
{
    auto number = version.fromLastOccurrenceOf (".", false, false);
    if (number.endsWith ("M"))
        number = number.dropLastCharacters (1);

    // A version without a readable number gives 0, which is below every build limit here, so such
    // a chunk gets all the fixes for old builds.
    return juce::jmax (0, TarnovexParameter::parseLeadingInteger (number.toStdString()));
}

// A ValueTree is a shared handle, so the caller's tree changes too. Run this once per tree: a
// second pass would read the normalised numbers as value texts.
juce::ValueTree convertLegacyValues (Version2::TarnovexState& legacyParameters, juce::ValueTree tree, int build)
{
    std::map<std::string, int> index;
    // Numbers without a parameter are left out, so a number found in the index has a parameter and
    // needs no null test later.
    for (int number = 0; number < Version2::TarnovexState::numSlots; ++number)
        if (auto* parameter = legacyParameters.getParameter (number))
            index[parameter->getIdentifier()] = number;

    auto patch = tree.getChildWithName (patchType);
    if (! patch.isValid())
        return tree;

    // Each child once, in order, even though "chords" leaves "patch" on the way.
    juce::Array<juce::ValueTree> children;
    for (auto child : patch)
        children.add (child);

    for (auto child : children)
    {
        if (child.hasType (parameterType))
        {
            const auto id = child[nameProperty].toString().toStdString();
            const auto found = index.find (id);
            // A parameter with an unknown name stays in the tree with its original text.
            if (found == index.end())
                continue;

            const int number = found->second;
            const auto text = fixValueText (id, child[valueProperty].toString().toStdString(), build);
            float normalised = legacyParameters.getParameter (number)->textToNormalised (text);

            // This works on the converted number, so it must follow textToNormalised. It sends -7
            // to 0, 0 to 0.5 and 7 to 1, and limits what lies beyond.
            if (build < 285 && (number == Version2::TarnovexState::auxModAmount
                                || number == Version2::TarnovexState::auxModEnvelope
                                || number == Version2::TarnovexState::auxModWheel))
                normalised = juce::jlimit (0.0f, 1.0f, normalised / 14.0f + 0.5f);

            child.setProperty (valueProperty, normalised, nullptr);
        }
        else if (child.hasType (chordsType))
        {
            // A tree node can have only one parent, so a copy goes to the root and the original
            // leaves "patch".
            auto copy = child.createCopy();
            patch.removeChild (child, nullptr);
            tree.appendChild (copy, nullptr);
            // The copy was appended last. With patch, metadata and chords the target index is 3 -
            // 2 = 1, which gives patch, chords, metadata.
            tree.moveChild (tree.indexOf (copy), juce::jmax (0, tree.getNumChildren() - 2), nullptr);
        }
    }

    return tree;
}

juce::ValueTree readLegacyChunkText (Version2::TarnovexState& legacyParameters, const std::string& text,
                                     bool convertValues)
{
    // This also refuses the one extra byte that readLegacyChunk lets through.
    if (text.empty() || text.size() > maxInflatedBytes)
        return {};

    try
    {
        ticpp::Document document;
        document.Parse (text);

        const auto element = document.FirstChildElement ("tarnovex");
        const auto printed = element.Print();
        const int build = readBuildNumber (toJuceString (element.GetAttribute ("version")));

        const auto xml = varnek::lyx::parseXmlText (toJuceString (printed));
        if (xml == nullptr || ! varnek::lyx::isNamed (*xml, "tarnovex"))
            return {};

        auto tree = varnek::lyx::valueTreeFromXml (*xml);
        if (! tree.isValid())
            return {};

        return convertValues ? convertLegacyValues (legacyParameters, tree, build) : tree;
    }
    catch (const std::exception&)
    {
        // TinyXML's errors, a missing element and running out of memory alike: the
        // file is simply not a chunk we can read.
        return {};
    }
}
}

juce::ValueTree readLegacyChunk (Version2::TarnovexState& legacyParameters, const PatchFileData& chunk,
                                 bool convertValues)
{
    // One byte over the cap tells a chunk that is too large from one that fits.
    auto text = chunk.decompressToString (LegacyChunk::maxInflatedBytes + 1);

    // The stream ends at the chunk's end or at a terminating zero the old writer added.
    const auto end = text.find ('\0');
    if (end != std::string::npos)
        text.resize (end);

    return LegacyChunk::readLegacyChunkText (legacyParameters, text, convertValues);
}

juce::ValueTree readLegacyChunk (Version2::TarnovexState& legacyParameters, const void* data, size_t numBytes,
                                 bool convertValues)
{
    // The size is checked before it is narrowed to 32 bits and before memory is taken. The bytes
    // are copied, so the caller's buffer is needed only during the call.
    PatchFileData chunk;
    if (data == nullptr || numBytes == 0 || numBytes > PatchFileData::maxBlockBytes
        || ! chunk.allocate ((std::uint32_t) numBytes))
        return {};

    std::memcpy (chunk.data.get(), data, numBytes);
    return readLegacyChunk (legacyParameters, chunk, convertValues);
}
