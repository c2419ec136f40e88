/*
 * Checks how a compressed chunk of the previous version becomes a value tree, and which input is
 * turned away. Most tests build XML, send it through read, which compresses it and calls
 * readLegacyChunk, and then look up single parameters with valueOf. The convert flag selects
 * between texts turned into numbers, with the corrections for older builds applied, and the texts
 * just as they were stored. Input that cannot be read has to come back as an invalid tree. The
 * tests need no files and no processor, just a Version2::TarnovexState to pass in.
 */
#include "LegacyChunkFixtures.h"

#include "LegacyCodebase/Conversion/LegacyChunkReader.h"

#include <gtest/gtest.h>

namespace
{
    // Compresses the XML first, so the call takes the same path as a real chunk, inflating
    // included.
    juce::ValueTree read (Version2::TarnovexState& set, const std::string& xml, bool convert)
    {
        const auto chunk = LegacyFixtures::deflate (xml);
        return readLegacyChunk (set, chunk.getData(), chunk.getSize(), convert);
    }

    // Searches the direct children of the patch and returns the first match. A missing parameter
    // gives a void var, which reads as an empty string or as zero.
    juce::var valueOf (const juce::ValueTree& tree, const juce::String& name)
    {
        const auto patch = tree.getChildWithName ("patch");
        for (auto child : patch)
            if (child.hasType ("parameter") && child["name"].toString() == name)
                return child["value"];
        return {};
    }
}

// The build is the run of digits after the last dot, or at the start if there is no dot. Letters
// behind it are ignored, so "2.0.389M" gives 389. No digit at that place, a minus sign included,
// gives 0, and a number too long for an int stops at 1000000000 instead of wrapping round.
TEST (LegacyChunkReader, BuildNumbers)
{
    struct Case { const char* version; int build; };
    const Case cases[] {
        { "2.1.392", 392 }, { "2.0.389M", 389 }, { "609", 609 }, { "", 0 }, { "2.1.", 0 },
        { "2.1.beta", 0 }, { "2.1.12abc", 12 }, { "2.1.99999999999999999999", 1000000000 }, { "2.1.-5", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LegacyChunk::readBuildNumber (c.version), c.build) << c.version;
}

// Reads one document twice, with and without conversion. Known parameters become numbers, while an
// unknown name keeps its text and a foreign element stays in the patch, so nothing is lost on the
// way.
TEST (LegacyChunkReader, ConvertsValueTextsAndKeepsTheRawOnes)
{
    Version2::TarnovexState set;
    const auto xml = LegacyFixtures::chunkXml ("2.1.700", "Brass", { { "FilterType", "Hi Pass" },
                                                                     { "LFO1Sync", "Midi-RT 4 br" },
                                                                     { "Unknown", "keeps me" },
                                                                     { "Tempo", "120.00f" } },
                                               "    <other keep=\"1\" />\n");

    const auto converted = read (set, xml, true);
    ASSERT_TRUE (converted.isValid());
    EXPECT_EQ (converted.getType().toString(), "tarnovex");
    EXPECT_EQ (converted["version"].toString(), "2.1.700");
    EXPECT_EQ (converted.getChildWithName ("patch")["name"].toString(), "Brass");
    EXPECT_FLOAT_EQ ((float) valueOf (converted, "FilterType"), 0.25f);
    EXPECT_FLOAT_EQ ((float) valueOf (converted, "LFO1Sync"), 1.0f);
    EXPECT_EQ (valueOf (converted, "Unknown").toString(), "keeps me");
    EXPECT_TRUE (converted.getChildWithName ("patch").getChildWithName ("other").isValid());

    // Without conversion even the "f" behind the tempo has to survive.
    const auto raw = read (set, xml, false);
    ASSERT_TRUE (raw.isValid());
    EXPECT_EQ (valueOf (raw, "FilterType").toString(), "Hi Pass");
    EXPECT_EQ (valueOf (raw, "Tempo").toString(), "120.00f");
}

TEST (LegacyChunkReader, OlderBuildsGetTheirFixes)
{
    Version2::TarnovexState set;

    // The builds mostly come in pairs on either side of a limit, such as 391 and 392, so a limit
    // that moves by one fails here.
    struct Case { const char* version; const char* id; const char* text; float expected; };
    // Controller amounts map -100..100 to 0..1: 50 gives (50 + 100) / 200 = 0.75, but before 392
    // it is first divided by a hundred, giving (0.5 + 100) / 200 = 0.5025. The glide texts sit on
    // the midpoints: 0.9 is halfway between 0 and 1.8, and 4.15 halfway between 1.8 and 6.5, and
    // both ties go to the higher value.
    const Case cases[] {
        // Controller amounts were stored a hundred times too large before 392.
        { "2.1.391", "Controller1Amount", "50", 0.5025f },
        { "2.1.392", "Controller1Amount", "50", 0.75f },
        // Glide spread was a number before 374: the nearest of 0, 1.8 and 6.5.
        { "2.1.373", "GlideSpread", "0.89", 0.0f },
        { "2.1.373", "GlideSpread", "0.9", 0.5f },
        { "2.1.373", "GlideSpread", "4.15", 1.0f },
        { "2.1.374", "GlideSpread", "Mild", 0.5f },
        // LFO source texts before 290.
        { "2.1.289", "LFOtoPitchSource", "1", 0.0f },
        { "2.1.289", "LFOtoFilterSource", "1+2", 0.5f },
        { "2.1.289", "LFOtoFilterSource", "2", 1.0f },
        { "2.1.290", "LFOtoFilterSource", "25", 0.25f },
        // Unison names up to and including 608.
        { "2.1.608", "UnisonMode", "Poly A", 0.5f },
        { "2.1.608", "UnisonMode", "Poly B 3Vc", 3.0f / 8.0f },
        { "2.1.608", "UnisonMode", "Poly B", 0.0f },
        { "2.1.609", "UnisonMode", "Poly A", 0.0f },
        // Aux amounts before 285 were stored on a narrower scale.
        { "2.1.284", "AuxModAmount", "0", 0.5f / 14.0f + 0.5f },
        { "2.1.284", "AuxModWheel", "100", 1.0f / 14.0f + 0.5f },
        { "2.1.284", "AuxController", "Aftertouch", 1.0f },
        { "2.1.285", "AuxModAmount", "0", 0.5f },
        // Without a version every fix applies.
        { "", "Controller1Amount", "50", 0.5025f },
        { "2.1.389M", "Controller1Amount", "50", 0.5025f },
    };

    for (const auto& c : cases)
    {
        // One parameter per chunk, so no fix can hide the effect of another.
        const auto tree = read (set, LegacyFixtures::chunkXml (c.version, "P", { { c.id, c.text } }), true);
        ASSERT_TRUE (tree.isValid()) << c.version;
        EXPECT_NEAR ((float) valueOf (tree, c.id), c.expected, 1.0e-5f) << c.version << " " << c.id << " " << c.text;
    }
}

TEST (LegacyChunkReader, ChordsMoveToTheRootAndLaterParametersStillConvert)
{
    Version2::TarnovexState set;
    const std::string chords = "    <chords><chord><key note=\"60\" /></chord></chords>\n";
    // The chords stand between two parameters on purpose. Moving an element out while walking the
    // children can make the walk skip the next one or stop early; Function behind it shows that
    // this does not happen.
    const auto xml = "<tarnovex version=\"2.1.700\"><patch name=\"C\">"
                     "<parameter name=\"FilterType\" value=\"Hi Pass\" />"
                     + chords
                     + "<parameter name=\"Function\" value=\"Duo\" /></patch></tarnovex>";

    const auto converted = read (set, xml, true);
    ASSERT_TRUE (converted.isValid());
    // Exactly two children, with the chords in front of the patch: the order is part of the
    // result.
    ASSERT_EQ (converted.getNumChildren(), 2);
    EXPECT_EQ (converted.getChild (0).getType().toString(), "chords");
    EXPECT_EQ (converted.getChild (1).getType().toString(), "patch");
    EXPECT_FALSE (converted.getChild (1).getChildWithName ("chords").isValid());
    EXPECT_EQ ((int) converted.getChild (0).getChild (0).getChild (0)["note"], 60);
    EXPECT_FLOAT_EQ ((float) valueOf (converted, "Function"), 0.2f);

    // The raw reading leaves the chords where they were stored.
    const auto raw = read (set, xml, false);
    EXPECT_TRUE (raw.getChildWithName ("patch").getChildWithName ("chords").isValid());
    EXPECT_EQ (valueOf (raw, "Function").toString(), "Duo");
}

TEST (LegacyChunkReader, HostileOrBrokenChunksGiveAnInvalidTree)
{
    Version2::TarnovexState set;

    // With 50000 elements open at once, a parser that calls itself for each level without a limit
    // could run out of stack and take the whole test program down.
    std::string deep = "<tarnovex version=\"1\"><patch>";
    for (int i = 0; i < 50000; ++i)
        deep += "<a>";

    // Together with the root around them, these make 71 open elements.
    std::string manyNested;
    for (int i = 0; i < 70; ++i)
        manyNested += "<a>";

    const std::pair<const char*, std::string> documents[] {
        { "no tarnovex element", "<other version=\"2.1.700\"><patch /></other>" },
        { "not closed", "<tarnovex version=\"2.1.700\"><patch name=\"x\">" },
        { "mismatched", "<tarnovex><patch></tarnovex></patch>" },
        { "deeply nested", deep },
        { "nested beyond the limit", "<tarnovex>" + manyNested },
        { "text only", "just some words" },
        { "empty", "" },
    };
    for (const auto& [name, xml] : documents)
        EXPECT_FALSE (read (set, xml, true).isValid()) << name;

    // Entities declared in the document are never expanded.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE tarnovex [<!ENTITY lol \"lol\">";
    // Each entity names the one before three times, so lol9 would stand for 3^9 = 19683 copies of
    // "lol", or 59049 characters.
    for (int i = 1; i < 10; ++i)
    {
        const auto previous = "&lol" + (i > 1 ? std::to_string (i - 1) : std::string()) + ";";
        laughs += "<!ENTITY lol" + std::to_string (i) + " \"" + previous + previous + previous + "\">";
    }
    laughs += "]><tarnovex version=\"2.1.700\"><patch name=\"&lol9;\" /></tarnovex>";
    const auto expanded = read (set, laughs, true);
    // Both outcomes are accepted: refusing the document, or reading it with the name left short.
    // The reference itself has six characters, well under the 16 allowed.
    if (expanded.isValid())
    {
        EXPECT_LT (expanded.getChildWithName ("patch")["name"].toString().length(), 16);
    }

    // Blocks that are no zlib stream at all, or are cut short.
    const auto good = LegacyFixtures::deflate (LegacyFixtures::chunkXml ("2.1.700", "P", { { "FilterType", "Hi Pass" } }));
    // The whole stream must read well first; otherwise the failures of its shortened forms below
    // would prove nothing.
    ASSERT_TRUE (readLegacyChunk (set, good.getData(), good.getSize(), true).isValid());

    // The first two bytes are a valid zlib header, so the error shows up only in the data behind
    // it.
    const std::string garbage = "\x78\x9c this is not deflated at all";
    EXPECT_FALSE (readLegacyChunk (set, garbage.data(), garbage.size(), true).isValid());
    EXPECT_FALSE (readLegacyChunk (set, good.getData(), good.getSize() / 2, true).isValid());
    EXPECT_FALSE (readLegacyChunk (set, good.getData(), 0, true).isValid());
    // The size claims ten bytes, so the null pointer has to be noticed before anything is read.
    EXPECT_FALSE (readLegacyChunk (set, nullptr, 10, true).isValid());

    // A small stream that inflates far beyond any chunk of ours is cut off.
    std::string huge (LegacyChunk::maxInflatedBytes + 1024, ' ');
    // Ten characters replace ten, so the text stays 1024 bytes above the limit.
    huge.replace (0, 10, "<tarnovex>");
    const auto bomb = LegacyFixtures::deflate (huge);
    // Shows that the compressed input is small, so a check on its size alone would not catch it.
    EXPECT_LT (bomb.getSize(), 100000u);
    EXPECT_FALSE (readLegacyChunk (set, bomb.getData(), bomb.getSize(), true).isValid());
}

TEST (LegacyChunkReader, ReadsEightBitText)
{
    Version2::TarnovexState set;

    // A Latin-1 patch name, as older hosts wrote it, without an encoding declaration.
    const std::string xml = "<tarnovex version=\"2.1.700\"><patch name=\"Caf\xe9\">"
                            "<parameter name=\"FilterType\" value=\"Hi Pass\" /></patch></tarnovex>";
    const auto tree = read (set, xml, true);
    ASSERT_TRUE (tree.isValid());
    // The single byte E9 is not valid UTF-8 before a quote, so the reader has to take it as
    // Latin-1. The expected C3 A9 is the same letter in UTF-8.
    EXPECT_EQ (tree.getChildWithName ("patch")["name"].toString(), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
}
