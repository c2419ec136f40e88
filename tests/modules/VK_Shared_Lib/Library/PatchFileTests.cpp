/*
 * Pins down how a patch tree is built, filled from a save form, written as XML text and read back,
 * and how names typed by a user become file names. Most tests start from createEmptyPatchTree,
 * whose children stand in a fixed order (metadata, parameter_data, macro_data), or write raw text
 * into a scratch folder and hand it to readPatchFile. Failure shows as an invalid ValueTree, a
 * false result or an empty juce::File, so the checks look at return values rather than exceptions.
 * The tests share no state, and those that write files each have a TempFolder of their own.
 */
#include <gtest/gtest.h>
#include "Scratch.h"

#include "VK_Shared_Lib/Library/PatchFile.h"

using namespace varnek::lyx;

namespace
{
    // ValueTree keeps properties in the order they were first set, so comparing this list checks
    // the order as well as the names.
    juce::StringArray propertyNames (const juce::ValueTree& tree)
    {
        juce::StringArray names;
        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.add (tree.getPropertyName (i).toString());
        return names;
    }

    // Ties a scratch folder to a scope. The path member is initialised before the constructor body
    // runs, so createDirectory has a path to work on. The destructor also runs when a failed
    // ASSERT leaves the test early.
    struct TempFolder
    {
        TempFolder() { folder.createDirectory(); }
        ~TempFolder() { folder.deleteRecursively(); }
        juce::File folder { tvxtest::makeScratchFolder ("tvx-patchfile") };
    };
}

TEST (PatchFile, EmptyTreeHasDefaultMetadataAndFourNamedMacros)
{
    const auto patch = createEmptyPatchTree();
    ASSERT_TRUE (patch.hasType ("patch"));
    ASSERT_EQ (patch.getNumChildren(), 3);
    EXPECT_TRUE (patch.getChild (1).hasType ("parameter_data"));
    EXPECT_EQ (patch.getChild (1).getNumChildren(), 0);

    const auto metadata = patch.getChild (0);
    ASSERT_TRUE (metadata.hasType ("metadata"));
    // StringArray compares item by item, so a reordered default fails here just like a missing
    // one. The order matters because it decides the order of the attributes in the written file.
    EXPECT_EQ (propertyNames (metadata),
               juce::StringArray ({ "name", "author", "collection", "notes", "category", "types", "timbres",
                                    "favourite", "instrument" }));
    EXPECT_EQ (metadata["favourite"].toString(), "0");
    EXPECT_EQ (metadata["instrument"].toString(), "Tarnovex3");
    EXPECT_EQ (metadata["name"].toString(), "");
    EXPECT_FALSE (metadata.hasProperty ("alpha"));

    const auto macros = patch.getChild (2);
    ASSERT_TRUE (macros.hasType ("macro_data"));
    ASSERT_EQ (macros.getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
    {
        // Children count from 0 but types and names from 1: child 0 is "macro1" with the name
        // "Macro 1".
        EXPECT_TRUE (macros.getChild (i).hasType ("macro" + juce::String (i + 1)));
        EXPECT_EQ (macros.getChild (i)["name"].toString(), "Macro " + juce::String (i + 1));
    }
}

// The numbered slots of the form are folded into one text per kind: each filled slot adds its
// value and a comma, and empty slots add nothing. "Bass" in slot 1 and "Dark" in slot 4 give
// "Bass,Dark,", with the closing comma kept.
TEST (PatchFile, SaveFormInputsBecomeMetadata)
{
    struct Case
    {
        const char* label;
        // A vector of pairs rather than a map, because the order in which inputs are set is part
        // of the third case.
        std::vector<std::pair<const char*, const char*>> inputs;
        const char* types;
        const char* timbres;
    };

    const Case cases[] = {
        { "slots 1 and 4", { { "types1", "Bass" }, { "types4", "Dark" } }, "Bass,Dark,", "" },
        { "all slots empty", { { "types0", "" }, { "timbres9", "" } }, "", "" },
        { "slot order, no gaps", { { "timbres9", "Warm" }, { "timbres0", "Deep" }, { "types2", "Poly" } }, "Poly,", "Deep,Warm," },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto patch = createEmptyPatchTree();
        juce::ValueTree inputs ("inputs");
        // The third case sets timbres9 before timbres0, yet expects "Deep,Warm,". Joining the
        // slots in property order would give "Warm,Deep," and fail.
        for (const auto& [key, value] : c.inputs)
            inputs.setProperty (key, value, nullptr);

        parseUserInputtedMetadata (patch, inputs);

        const auto metadata = patch.getChildWithName ("metadata");
        EXPECT_EQ (metadata["types"].toString(), c.types);
        EXPECT_EQ (metadata["timbres"].toString(), c.timbres);
        // The slots must not turn up as properties of their own beside the joined text, or they
        // would be written to the file as extra attributes.
        for (int n = 0; n <= 9; ++n)
            EXPECT_FALSE (metadata.hasProperty ("types" + juce::String (n)));

        // A ValueTree is a shared handle, so even a tree passed by value is the caller's. Removing
        // used slots from it directly would show here as a lower count.
        EXPECT_EQ (inputs.getNumProperties(), (int) c.inputs.size()) << "the caller's inputs must stay as they were";
    }
}

TEST (PatchFile, SaveFormKeepsDefaultsForEmptyInputsAndNeverCopiesPath)
{
    auto patch = createEmptyPatchTree();
    juce::ValueTree inputs ("inputs");
    inputs.setProperty ("name", "Glass Pad", nullptr);
    inputs.setProperty ("author", "", nullptr);
    inputs.setProperty ("path", "/somewhere/Glass Pad.xml", nullptr);
    inputs.setProperty ("alpha", "3", nullptr);

    parseUserInputtedMetadata (patch, inputs);

    const auto metadata = patch.getChildWithName ("metadata");
    EXPECT_EQ (metadata["name"].toString(), "Glass Pad");
    EXPECT_EQ (metadata["author"].toString(), "");
    EXPECT_FALSE (metadata.hasProperty ("path"));
    // A key outside the nine defaults is appended, while a default that gets a value keeps its
    // place, so "alpha" comes last.
    EXPECT_EQ (metadata.getPropertyName (metadata.getNumProperties() - 1).toString(), "alpha");
    EXPECT_EQ (metadata["alpha"].toString(), "3");
}

// Checks the exact text on disk first, then that reading it and writing it again gives the same
// text.
TEST (PatchFile, FileRoundTripsInTheWrittenLayoutWithoutPath)
{
    TempFolder temp;
    auto patch = createEmptyPatchTree();
    // This is a handle on the child inside patch, not a copy, so the properties set below end up
    // in the tree that is written.
    auto metadata = patch.getChildWithName ("metadata");
    metadata.setProperty ("name", "Round Trip", nullptr);
    metadata.setProperty ("collection", "Tests", nullptr);
    metadata.setProperty ("notes", "A rather long note so that the metadata line wraps at sixty", nullptr);
    metadata.setProperty ("types", "Chords,Mono,", nullptr);
    metadata.setProperty ("path", "/secret/location.xml", nullptr);

    juce::ValueTree param ("PARAM");
    param.setProperty ("id", "FilterFreq", nullptr);
    param.setProperty ("value", 100.0, nullptr);
    juce::ValueTree param2 ("PARAM");
    param2.setProperty ("id", "AmpAttack", nullptr);
    // 0.001f is not exactly 0.001. Widened to double it is 0.001000000047497451, and the file must
    // carry all those digits so that the same float comes back.
    param2.setProperty ("value", (double) 0.001f, nullptr);
    patch.getChildWithName ("parameter_data").appendChild (param, nullptr);
    patch.getChildWithName ("parameter_data").appendChild (param2, nullptr);

    const auto file = temp.folder.getChildFile ("Round Trip.xml");
    ASSERT_TRUE (writePatchFile (patch, file));
    // The path has to be left out of the file without removing it from the tree in memory, which
    // this handle still sees.
    EXPECT_EQ (metadata["path"].toString(), "/secret/location.xml") << "the caller's tree is not changed";

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<patch>\r\n  <metadata name=\"Round Trip\""));
    EXPECT_FALSE (text.contains ("path="));
    // With each CRLF pair taken out, a line feed that remains would be a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_TRUE (text.contains ("\r\n    <PARAM id=\"FilterFreq\" value=\"100.0\"/>"));
    EXPECT_TRUE (text.contains ("value=\"0.001000000047497451\""));

    // Attributes wrap under the element's first attribute once a line passes 60 columns.
    const auto wrapped = juce::String ("\r\n") + juce::String::repeatedString (" ", juce::String ("  <metadata ").length());
    // "  <metadata " is 12 characters long, so a wrapped line starts with 12 spaces. The long note
    // carries its line past column 60, which puts category at the start of the next one.
    EXPECT_TRUE (text.contains (" notes=\"A rather long note so that the metadata line wraps at sixty\"" + wrapped + "category=\"\""));

    const auto read = readPatchFile (file);
    ASSERT_TRUE (read.isValid());
    const auto readMetadata = read.getChildWithName ("metadata");
    EXPECT_FALSE (readMetadata.hasProperty ("path"));
    // XML holds nothing but text, so values that were numbers in the written tree come back as
    // strings. The checks below therefore compare "100.0" as text.
    EXPECT_TRUE (readMetadata["favourite"].isString());
    EXPECT_EQ (readMetadata["favourite"].toString(), "0");
    EXPECT_EQ (read.getChildWithName ("parameter_data").getChild (0)["value"].toString(), "100.0");

    // The file holds no path, so it is taken off the original before the two texts are compared.
    // They must match although the values are doubles in one tree and strings in the other.
    metadata.removeProperty ("path", nullptr);
    EXPECT_EQ (createPatchXmlText (read), createPatchXmlText (patch));
}

// Covers two ways to fail: a target whose parent folder does not exist, and an invalid tree aimed
// at a file that already has content.
TEST (PatchFile, FailedWritesLeaveNoFileAndKeepTheOldOne)
{
    TempFolder temp;
    const auto missingFolderFile = temp.folder.getChildFile ("no such folder/Pad.xml");
    EXPECT_FALSE (writePatchFile (createEmptyPatchTree(), missingFolderFile));
    EXPECT_FALSE (missingFolderFile.exists());
    // The writer must not create the missing folder on the way to failing.
    EXPECT_FALSE (missingFolderFile.getParentDirectory().exists());

    const auto existing = temp.folder.getChildFile ("Keep.xml");
    ASSERT_TRUE (existing.replaceWithText ("old content"));
    EXPECT_FALSE (writePatchFile (juce::ValueTree(), existing));
    EXPECT_EQ (existing.loadFileAsString(), "old content");
    // Counted once without and once with hidden files. Both must give 1, Keep.xml itself, so a
    // leftover temporary file fails the test even when it is hidden.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left behind";
}

TEST (PatchFile, ReaderRefusesBadFilesWithoutCrashing)
{
    TempFolder temp;
    // Returns the written file, so a case can go straight into readPatchFile.
    const auto write = [&] (const char* name, const juce::String& text)
    {
        auto f = temp.folder.getChildFile (name);
        f.replaceWithText (text);
        return f;
    };

    // 200000 opening tags without an end. A reader that calls itself for each level would need as
    // many nested calls and could run out of stack.
    const auto deep = juce::String::repeatedString ("<a>", 200000);

    // Each pair is a file name, which also labels the failure trace, and text that must give an
    // invalid tree. In "comment-opener-ending.xml" the search for "-->" starts after "<!--", so it
    // stops at the one inside the value of b. What follows, <c 1x="v"/>, is then read as markup,
    // with a name that starts with a digit.
    const std::pair<const char*, juce::String> badFiles[] = {
        { "empty.xml", "" },
        { "garbage.xml", "\x01\x02 not xml at all <<<" },
        { "truncated.xml", "<?xml version=\"1.0\"?>\n<patch><metadata name=\"x\"" },
        { "wrong-root.xml", "<preset><metadata name=\"x\"/></preset>" },
        { "no-metadata.xml", "<patch><parameter_data/></patch>" },
        // Names compare exactly: JUCE's own lookups ignore case and assert on these.
        { "root-in-capitals.xml", "<PATCH><metadata/></PATCH>" },
        { "metadata-in-other-case.xml", "<patch><Metadata/></patch>" },
        { "deep.xml", "<patch><metadata/>" + deep + "</patch>" },
        // JUCE's reader would never return from these two.
        { "instruction.xml", "<patch>a<?x?>b" },
        { "instruction-after-broken-tag.xml", "<patch><metadata/>A<b\nc d<?pi?>x</patch>" },
        // Names JUCE's reader takes but asserts on.
        { "digit-name.xml", "<patch><metadata/><1x/></patch>" },
        { "dash-attribute.xml", "<patch -a='1'><metadata/></patch>" },
        // A broken reference, which the reader reads on past the quote or the tag
        // that closes it, into names the walk never saw.
        { "bare-ampersand.xml", "<patch><metadata author=\"& x=\"\" 1y=\"\"/>;</patch>" },
        { "unclosed-reference.xml", "<patch><metadata name=\"&amp\" -z=\"\"/>;</patch>" },
        { "broken-number.xml", "<patch><metadata name=\"&#1\" 2=\"x\"/>;</patch>" },
        { "text-reference.xml", "<patch>&x<metadata n=\"; 1q=\"\"/></patch>" },
        // Where the reader skips comments, instructions or an unclosed instruction's
        // opening, or expands a declared entity, it reads names the walk never saw.
        { "bare-angle.xml", "<<?x pes=\"\" 8y=\"\"" },
        { "comment-inside-tag.xml", "<patch b<!-- -->=\"1\" 2c=\"\"><metadata/></patch>" },
        { "entity-markup.xml", "<!DOCTYPE patch [<!ENTITY e \"<1a/>\">]><patch><metadata/>&e;</patch>" },
        // The reader looks for a comment's or an instruction's end after its whole
        // opener, so "<!-->" and "<?>" do not end where they start.
        { "comment-opener-ending.xml", "<patch><metadata/><!--> <a b=\"--><c 1x=\"v\"/>\"/></patch>" },
        { "instruction-opener-ending.xml", "<?> <patch b=\"?><c 1x=\"v\"/>\"><metadata/></patch>" },
    };

    for (const auto& [name, text] : badFiles)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (readPatchFile (write (name, text)).isValid());
    }

    // A missing file and a folder in place of a file are refused in the same way as bad text.
    EXPECT_FALSE (readPatchFile (temp.folder.getChildFile ("missing.xml")).isValid());
    EXPECT_FALSE (readPatchFile (temp.folder).isValid());

    // Far larger than any patch: refused before it is read.
    const auto huge = temp.folder.getChildFile ("huge.xml");
    {
        // Seeking past the end and writing 8 more characters makes the file maxFileBytes + 24
        // bytes long without writing the bytes between. The inner scope closes the stream, so
        // everything is on disk before the reader looks.
        juce::FileOutputStream out (huge);
        out.writeText ("<patch><metadata/>", false, false, nullptr);
        out.setPosition (PatchFile::maxFileBytes + 16);
        out.writeText ("</patch>", false, false, nullptr);
    }
    EXPECT_FALSE (readPatchFile (huge).isValid());

    // Whole references, as our writer writes them, read as their characters.
    const auto escaped = readPatchFile (write ("escaped.xml",
        "<patch><metadata name=\"Bass &amp; Lead &#34;1&#34; &#x3c;\"/></patch>"));
    ASSERT_TRUE (escaped.isValid());
    EXPECT_EQ (escaped.getChild (0)["name"].toString(), "Bass & Lead \"1\" <");

    // Text content has no place in a value tree; it is skipped, the rest is read.
    const auto mixed = readPatchFile (write ("mixed.xml", "<patch>stray text<metadata name=\"ok\">more</metadata></patch>"));
    ASSERT_TRUE (mixed.isValid());
    EXPECT_EQ (mixed.getNumChildren(), 1);
    EXPECT_EQ (mixed.getChild (0)["name"].toString(), "ok");
    EXPECT_EQ (mixed.getChild (0).getNumChildren(), 0);
}

// The document declares an entity whose content is another file and uses it in an attribute.
// Refusing the document passes too: an invalid tree has no metadata child, and its name reads as
// empty text.
TEST (PatchFile, ReaderNeverPullsInOtherFiles)
{
    TempFolder temp;
    const auto secret = temp.folder.getChildFile ("secret.txt");
    secret.replaceWithText ("TOP-SECRET");

    const auto file = temp.folder.getChildFile ("entity.xml");
    file.replaceWithText ("<?xml version=\"1.0\"?>\n"
                          "<!DOCTYPE patch [ <!ENTITY leak SYSTEM \"" + secret.getFullPathName() + "\"> ]>\n"
                          "<patch><metadata name=\"&leak;\" author=\"x\"/></patch>");

    const auto patch = readPatchFile (file);
    EXPECT_FALSE (patch.getChildWithName ("metadata")["name"].toString().contains ("TOP-SECRET"));
}

// Separators are dropped rather than replaced, so "a/b\c" gives "abc", and dots and spaces go from
// both ends, so " .hidden. " gives "hidden". "CON" gets an underscore because Windows reserves
// that name for a device.
TEST (PatchFile, NamesNeverEscapeTheirFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        { "808 Bass", "808 Bass" },
        { "Pad #2, soft", "Pad #2, soft" },
        { "../evil", "evil" },
        { "..", "" },
        { "a/b\\c", "abc" },
        { "/etc/passwd", "etcpasswd" },
        { " .hidden. ", "hidden" },
        { "Bass: Deep?", "Bass Deep" },
        { "tab\there", "tabhere" },
        { "CON", "CON_" },
        { "com1.txt", "com1.txt_" },
        { "   ", "" },
    };

    // Used as a path alone; the test does not create the folder.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("patches");

    for (const auto& [name, expected] : cases)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (makeSafeFileName (name), expected);

        const auto file = getPatchFile (folder, name);
        // When nothing is left of a name, as with ".." or blanks, the result must be an empty
        // File. An empty child name would otherwise stand for the folder itself.
        if (juce::String (expected).isEmpty())
        {
            EXPECT_EQ (file, juce::File());
            EXPECT_EQ (getCollectionFolder (folder, name), juce::File());
        }
        else
        {
            // The parent being exactly this folder shows that no separator or ".." in the name
            // survived.
            EXPECT_EQ (file.getParentDirectory(), folder);
            EXPECT_EQ (file.getFileName(), juce::String (expected) + ".xml");
            EXPECT_EQ (getCollectionFolder (folder, name).getParentDirectory(), folder);
        }
    }

    // A relative path would depend on the working directory of the process, so it gives an empty
    // File, while an absolute one is returned unchanged.
    EXPECT_EQ (fileFromStoredPath ("relative/path.xml"), juce::File());
    EXPECT_EQ (fileFromStoredPath (""), juce::File());
    EXPECT_EQ (fileFromStoredPath (folder.getFullPathName()), folder);
}
