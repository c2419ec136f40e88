/*
 * Checks the table of files built into the plug-in, which can be reached by identifier form, by
 * original file name or by index. The first test walks the table and compares names, hashes and
 * data with each other; the second tries single lookups, hits as well as misses. The last two
 * follow the content further, into the parsed reverb preset trees and into icons that are drawn on
 * an image and judged pixel by pixel. The tests share nothing but the table, so their order does
 * not matter.
 */
#include "Resources/ReverbPresets.h"
#include "Resources/EmbeddedResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

TEST (EmbeddedResources, IdentifierFormOfFileNames)
{
    struct Case { const char* fileName; const char* identifierForm; };
    // A dot or a space becomes an underscore, a dash is dropped, and a name that starts with a
    // digit gets an underscore in front. In "01 Reverb - Slapback.xml" the dash goes but the
    // spaces on both sides of it stay, hence the double underscore.
    for (const auto& c : { Case { "Init.xml", "Init_xml" },
                           Case { "01 Reverb - Slapback.xml", "_01_Reverb__Slapback_xml" },
                           Case { "05 Reverb - Fucking Large.xml", "_05_Reverb__Fucking_Large_xml" },
                           Case { "close-no-circle.svg", "closenocircle_svg" },
                           Case { "tvx3-icon large.png", "tvx3icon_large_png" },
                           Case { "VK-logo-white-orange-dot.png", "VKlogowhiteorangedot_png" },
                           Case { "9lives", "_9lives" },
                           Case { "", "" } })
        EXPECT_EQ (EmbeddedResources::toIdentifierForm (c.fileName), c.identifierForm) << c.fileName;

    // The table's own names are the identifier forms of its file names, and their
    // hashes are distinct, so the hash alone finds each resource.
    std::set<std::uint32_t> hashes;
    for (int i = 0; i < EmbeddedResources::getNumResources(); ++i)
    {
        const char* name = EmbeddedResources::getResourceName (i);
        SCOPED_TRACE (name);
        EXPECT_EQ (EmbeddedResources::toIdentifierForm (EmbeddedResources::getOriginalFileName (i)), name);
        // insert reports false for a value already in the set, so of two names with one hash the
        // second fails here.
        EXPECT_TRUE (hashes.insert (EmbeddedResources::hashName (name)).second);

        int size = 0;
        const char* data = EmbeddedResources::getNamedResource (name, size);
        // Asserted, not just expected, because data is read through below and a null would crash
        // the run.
        ASSERT_NE (data, nullptr);
        EXPECT_GT (size, 0);
        EXPECT_EQ (data[size], 0); // readable as zero-terminated text
    }

    // One step before the first index and one past the last must give null, not a read outside the
    // table.
    EXPECT_EQ (EmbeddedResources::getResourceName (-1), nullptr);
    EXPECT_EQ (EmbeddedResources::getOriginalFileName (EmbeddedResources::getNumResources()), nullptr);
}

TEST (EmbeddedResources, LookupByNameAndByFileName)
{
    // For each character the hash so far is multiplied by 31 and the character code added: "a"
    // gives 97, "ab" gives 97 * 31 + 98 = 3105. A null name counts as 0.
    EXPECT_EQ (EmbeddedResources::hashName ("a"), 97u);
    EXPECT_EQ (EmbeddedResources::hashName ("ab"), 97u * 31u + 98u);
    EXPECT_EQ (EmbeddedResources::hashName (nullptr), 0u);

    int size = -1;
    const char* init = EmbeddedResources::getNamedResource ("Init_xml", size);
    ASSERT_NE (init, nullptr);
    // The whole file, and nothing after it but the terminating zero.
    EXPECT_EQ ((int) std::strlen (init), size);
    EXPECT_TRUE (juce::String (init).startsWith ("<?xml"));
    EXPECT_TRUE (juce::String (init).trimEnd().endsWith ("</patch>"));

    // Unknown, null and empty names, and file names in place of identifier forms.
    for (const char* name : { "Init.xml", "NoSuchResource", "", (const char*) nullptr })
    {
        // Set to -1 before each call, so the 0 checked below must have been written by the failed
        // lookup itself.
        size = -1;
        EXPECT_EQ (EmbeddedResources::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "null");
        EXPECT_EQ (size, 0);
    }

    // The table answers by hash: a different name with the same hash gets that
    // resource ('J' * 31 + 'O' == 'I' * 31 + 'n').
    EXPECT_EQ (EmbeddedResources::hashName ("JOit_xml"), EmbeddedResources::hashName ("Init_xml"));
    EXPECT_EQ (EmbeddedResources::getNamedResource ("JOit_xml", size), init);

    // By file name: exact text only.
    const int index = EmbeddedResources::indexOfFile ("Init.xml");
    ASSERT_GE (index, 0);
    EXPECT_STREQ (EmbeddedResources::getResourceName (index), "Init_xml");
    EXPECT_EQ (EmbeddedResources::getResourceForFile ("Init.xml", size), init);
    // A difference in case, the identifier form and a trailing space all miss, and so does an
    // empty name.
    for (const char* fileName : { "init.xml", "Init_xml", "Init.xml ", "" })
    {
        EXPECT_EQ (EmbeddedResources::indexOfFile (fileName), -1) << fileName;
        EXPECT_EQ (EmbeddedResources::getResourceForFile (fileName, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    // The tree takes its type from the root tag, so an embedded file that is no patch must not
    // pass for one.
    EXPECT_TRUE (EmbeddedResources::findXmlTree ("Init.xml").hasType ("patch"));
    EXPECT_FALSE (EmbeddedResources::findXmlTree ("add.svg").hasType ("patch"));
}

TEST (EmbeddedResources, ReverbPresetsAreEmbeddedFiles)
{
    for (int i = 0; i < ReverbPresets::count; ++i)
    {
        SCOPED_TRACE (ReverbPresets::fileNames[i]);
        const char* text = ReverbPresets::getText (i);
        ASSERT_NE (text, nullptr);

        int size = 0;
        // Compares pointers, not characters: the lookup by file name and the lookup by preset
        // index must end at the same embedded bytes.
        EXPECT_EQ (EmbeddedResources::getResourceForFile (ReverbPresets::fileNames[i], size), text);

        const auto tree = EmbeddedResources::findXmlTree (ReverbPresets::fileNames[i]);
        EXPECT_TRUE (tree.hasType ("savedParams"));
        EXPECT_EQ (tree.getNumChildren(), 7);
    }

    // Valid indices run from 0 to count - 1; the neighbours on both sides give null.
    EXPECT_EQ (ReverbPresets::getText (-1), nullptr);
    EXPECT_EQ (ReverbPresets::getText (ReverbPresets::count), nullptr);
}

// Every icon the editors ask for is there, is an SVG the framework draws, and draws
// something black inside its own box.
TEST (EmbeddedResources, IconsInUseDrawAsBlackShapes)
{
    for (const char* fileName : { "browse.svg", "save.svg", "settings.svg", "down-filled.svg", "up-filled.svg",
                                  "heart-filled.svg", "heart-outline.svg", "undo.svg", "redo.svg", "tempo.svg",
                                  "tune-on.svg", "tune-off-wide.svg", "clock.svg", "add.svg", "alpha.svg", "bin.svg",
                                  "close.svg", "folder.svg", "hamburger.svg", "menu-dots.svg", "refresh-clockwise.svg",
                                  "remove.svg", "sort.svg", "close-no-circle.svg" })
    {
        SCOPED_TRACE (fileName);
        int size = 0;
        const char* data = EmbeddedResources::getResourceForFile (fileName, size);
        ASSERT_NE (data, nullptr);

        const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (xml->hasTagName ("svg"));

        const auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr);

        // The last argument clears the image to transparent, so whatever is opaque later was drawn
        // by the icon.
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        {
            // The context lives in its own block so that drawing has ended before the pixels are
            // read.
            juce::Graphics g (image);
            drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        }

        int inked = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                // Pixels on an edge are blended and partly transparent, so only the nearly opaque
                // ones are counted and checked for black.
                if (pixel.getAlpha() > 200)
                {
                    ++inked;
                    EXPECT_LT (pixel.getBrightness(), 0.1f);
                }
            }

        // More than 30 pixels rules out an empty drawing; fewer than 1728, three quarters of the
        // 2304 in the image, rules out a filled box.
        EXPECT_GT (inked, 30);
        EXPECT_LT (inked, 48 * 48 * 3 / 4);
    }
}
