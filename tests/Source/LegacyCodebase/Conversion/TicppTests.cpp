/*
 * Pins down the XML wrapper: which lookups succeed, which failures throw, and how nesting is
 * measured before any parsing. Parse errors and missing required elements arrive as one exception
 * type, while optional lookups give a null element that throws only when it is read.
 */
#include "LegacyCodebase/Ticpp/Ticpp.h"

#include <gtest/gtest.h>

TEST (Ticpp, ParsesFindsAndPrintsAnElement)
{
    ticpp::Document document;
    document.Parse ("<?xml version=\"1.0\"?><tarnovex version=\"2.0.401\"><patch name=\"A&amp;B\"/></tarnovex>");

    const auto element = document.FirstChildElement ("tarnovex");
    EXPECT_EQ (element.Value(), "tarnovex");
    EXPECT_EQ (element.GetAttribute ("version"), "2.0.401");
    // A missing attribute reads as empty text, so only HasAttribute can tell it from one that is
    // present but empty.
    EXPECT_EQ (element.GetAttribute ("missing"), "");
    EXPECT_FALSE (element.HasAttribute ("missing"));

    const auto printed = element.Print();
    EXPECT_EQ (printed.find ("<?xml"), std::string::npos);
    // The entity must be escaped again on output, or the printed text could not be parsed back.
    EXPECT_NE (printed.find ("<patch name=\"A&amp;B\" />"), std::string::npos) << printed;
}

TEST (Ticpp, FailuresRaiseExceptions)
{
    struct Case { const char* name; std::string text; const char* messageStart; };
    const Case cases[] {
        { "unclosed", "<tarnovex><patch></tarnovex>", "Error parsing xml." },
        { "empty", "", "Error parsing xml." },
        { "binary", std::string ("\x01\x02\xff\xfe<<", 6), "Error parsing xml." },
    };

    for (const auto& c : cases)
    {
        ticpp::Document document;
        try
        {
            document.Parse (c.text);
            ADD_FAILURE() << c.name << " parsed";
        }
        catch (const ticpp::Exception& e)
        {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ (std::string (e.what()).rfind (c.messageStart, 0), 0u) << c.name << ": " << e.what();
        }
    }

    ticpp::Document document;
    document.Parse ("<other/>");
    EXPECT_THROW (document.FirstChildElement ("tarnovex"), ticpp::Exception);
    EXPECT_TRUE (document.FirstChildElement ("tarnovex", false).IsNull());
    EXPECT_THROW (document.FirstChildElement ("tarnovex", false).GetAttribute ("version"), ticpp::Exception);
}

TEST (Ticpp, DeepNestingIsRefusedBeforeParsing)
{
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    ticpp::Document document;
    EXPECT_THROW (document.Parse (deep), ticpp::Exception);

    // What does not count as nesting.
    struct Case { std::string text; int depth; };
    // In the first case b and c each reach depth 2 and close again, so siblings do not add up.
    const Case cases[] {
        { "<a><b/><c></c></a>", 2 },
        { "<?xml version=\"1.0\"?><!-- <x><y><z> --><a/>", 1 },
        { "<a><![CDATA[<b><c><d>]]></a>", 1 },
        { "<a title=\"x > <b>\"><b/></a>", 2 },
        { "<!DOCTYPE a><a></a>", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ticpp::measureElementDepth (c.text, 64), c.depth) << c.text;
}
