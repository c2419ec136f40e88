/*
 * Runs old patch files through the conversion, from choosing a target name up to playing the
 * result. BatchRig writes old files into a scratch folder and owns the processor and converter
 * they go through. The tests climb from the name choice to convertAndRescan and convertFiles, and
 * then to the patch manager, which does the same work in a background job and reports through an
 * alert. Throughout, files already in the target folder must keep their content, and input that
 * cannot be converted is counted as skipped without leaving a file.
 */
#include "ConvertedPatchSound.h"
#include "LegacyChunkFixtures.h"

#include "LegacyCodebase/Conversion/LegacyConversionBatch.h"
#include "LegacyCodebase/Conversion/LegacyPatchConverter.h"
#include "PluginProcessor.h"
#include "VK_Shared_Lib/Threads/AlertThreadJob.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include "MessagePump.h"
#include "Scratch.h"

#include <gtest/gtest.h>

namespace
{
    // Holds the folders, processor and converter for one test. Old files go below "old" and
    // results into "User Patches", both under one root, so a single delete clears them.
    struct BatchRig
    {
        BatchRig()
        {
            root.createDirectory();
            target.createDirectory();
        }

        ~BatchRig() { root.deleteRecursively(); }

        // The name may contain folders, as in "deep/Lead.fxp", so the file's own parent is created
        // and not just "old".
        juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
        {
            auto file = root.getChildFile ("old").getChildFile (name);
            file.getParentDirectory().createDirectory();
            file.replaceWithData (bytes.getData(), bytes.getSize());
            return file;
        }

        // A complete old patch: a user wave through a high-pass below its pitch.
        juce::File legacyFile (const juce::String& name, const std::string& patchName = {})
        {
            // The values are chosen so that the sound can be measured: the high-pass at 30 Hz lies
            // far below note 60 at about 261.6 Hz, and the fundamental at 200 stays stronger than
            // the third harmonic at 90.
            const auto values = LegacyFixtures::withTexts (LegacyFixtures::oldInitPatch(),
                                                           { { "FilterType", "Hi Pass" }, { "FilterFreq", "30.00" },
                                                             { "Osc1Waveform", "User Wave 1" }, { "W1Fund", "200" },
                                                             { "W1Hr03", "90" } });
            const auto chunk = LegacyFixtures::deflate (LegacyFixtures::chunkXml ("2.1.700", patchName, values));
            return write (name, LegacyFixtures::fxpFile (chunk));
        }

        // The order of these members matters. The target is derived from the root, and the
        // converter is built on the processor's tree state, so it has to come after the processor
        // and be destroyed before it.
        juce::File root = tvxtest::makeScratchFolder ("conversion");
        juce::File target = root.getChildFile ("User Patches");
        Tarnovex3AudioProcessor processor;
        LegacyPatchConverter converter { processor.getTreeState() };
    };
}

TEST (LegacyConversionBatch, TargetNamesNeverReplaceAPatch)
{
    BatchRig rig;
    // Starts as true, so the check for false below shows that the call really sets it.
    bool renamed = true;

    // The name is the old file's name without its extension, made safe.
    auto target = LegacyConversion::chooseTargetFile (rig.target, juce::File ("/some/where/Old Bank.fxp"), renamed);
    EXPECT_EQ (target, rig.target.getChildFile ("Old Bank.xml"));
    EXPECT_FALSE (renamed);

    // A taken name gets the first free number, and says so.
    rig.target.getChildFile ("Old Bank.xml").replaceWithText ("mine");
    // With the plain name and number 2 both taken, the next free one is 3; numbering starts at 2.
    rig.target.getChildFile ("Old Bank (2).xml").replaceWithText ("mine too");
    target = LegacyConversion::chooseTargetFile (rig.target, juce::File ("/x/Old Bank.fxp"), renamed);
    EXPECT_EQ (target, rig.target.getChildFile ("Old Bank (3).xml"));
    EXPECT_TRUE (renamed);

    // Names that could leave the folder, or say nothing, stay inside it.
    struct Case { const char* source; const char* expected; };
    // Where the backslash is no separator, these are single file names that contain backslashes.
    // The backslashes and leading dots go, so "a\b" becomes "ab". Of "....fxp" only dots remain
    // without the extension, so the fallback name is used.
    const Case cases[] {
        { "/x/..\\..\\evil.fxp", "evil.xml" },
        { "/x/a\\b.aupreset", "ab.xml" },
        { "/x/....fxp", "Converted Patch.xml" },
    };
    for (const auto& c : cases)
    {
        target = LegacyConversion::chooseTargetFile (rig.target, juce::File (c.source), renamed);
        EXPECT_EQ (target, rig.target.getChildFile (c.expected)) << c.source;
    }

    // Without a target folder there is no target file either; the empty File tells the caller so.
    EXPECT_EQ (LegacyConversion::chooseTargetFile (juce::File(), juce::File ("/x/a.fxp"), renamed), juce::File());
}

TEST (LegacyConversionBatch, FilesThatAreNotOldPatchesAreSkippedAndTheLibraryStillRescans)
{
    BatchRig rig;
    // The extension alone does not make a patch: these five bytes have no program header.
    const auto text = rig.write ("Notes.fxp", juce::MemoryBlock ("hello", 5));
    const auto missing = rig.root.getChildFile ("old/Missing.fxp");

    int rescans = 0;
    // The lambda stands in for the library's rescan and counts its calls. It has to run once even
    // though nothing was converted.
    const auto result = LegacyConversion::convertAndRescan (rig.converter, { text, missing }, rig.target, nullptr,
                                                            [&] (varnek::gui::AlertThreadJob*) { ++rescans; });
    EXPECT_EQ (rescans, 1);
    EXPECT_TRUE (result.converted.isEmpty());
    EXPECT_EQ (result.skipped.size(), 2);
    EXPECT_EQ (rig.target.getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_TRUE (text.existsAsFile());
    EXPECT_TRUE (result.getSummary().startsWith ("0 patches were converted, 2 files were not a patch"));
}

TEST (LegacyConversionBatch, ConvertsOldFilesIntoPatchFiles)
{
    BatchRig rig;
    const auto bank = rig.legacyFile ("Old Bank.fxp");
    const auto named = rig.legacyFile ("deep/Lead.fxp", "Screamer");
    // Takes the name that "Lead.fxp" would get, which forces a rename.
    const auto existing = rig.target.getChildFile ("Lead.xml");
    existing.replaceWithText ("my own patch");

    const auto result = LegacyConversion::convertFiles (rig.converter, { bank, named }, rig.target, nullptr);
    ASSERT_EQ (result.converted.size(), 2) << result.getSummary();
    EXPECT_EQ (result.numRenamed(), 1);

    const auto bankPatch = varnek::lyx::readPatchFile (rig.target.getChildFile ("Old Bank.xml"));
    ASSERT_TRUE (bankPatch.isValid());
    // This chunk was built without a patch name, so the name comes from the file.
    EXPECT_EQ (bankPatch.getChildWithName ("metadata")["name"].toString(), "Old Bank");
    EXPECT_EQ (bankPatch.getChildWithName ("wavetable_data").getNumChildren(), 4);

    // The user's own "Lead.xml" is untouched; the conversion went beside it.
    EXPECT_EQ (existing.loadFileAsString(), "my own patch");
    const auto lead = varnek::lyx::readPatchFile (rig.target.getChildFile ("Lead (2).xml"));
    ASSERT_TRUE (lead.isValid());
    // A name stored in the patch wins over the file name, and the "(2)" of the new file does not
    // get into it.
    EXPECT_EQ (lead.getChildWithName ("metadata")["name"].toString(), "Screamer");
    EXPECT_TRUE (result.getSummary().contains ("Lead.fxp was saved as Lead (2).xml")) << result.getSummary();

    // The old files stay where they are.
    EXPECT_TRUE (bank.existsAsFile());
    EXPECT_TRUE (named.existsAsFile());

    // A program of the first version is read but not converted: no file.
    juce::MemoryOutputStream v1;
    v1.write ("CcnK", 4);
    v1.writeIntBigEndian (52 + 480);
    // "FxCk" marks a program with plain parameter values, where the files from fxpFile have "FPCh"
    // and a chunk. The 120 values follow the 28-byte name directly as big-endian floats.
    v1.write ("FxCk", 4);
    v1.writeIntBigEndian (1);
    v1.write ("TvxQ", 4);
    v1.writeIntBigEndian (1);
    v1.writeIntBigEndian (120);
    v1.writeRepeatedByte (0, 28);
    for (int i = 0; i < 120; ++i)
        v1.writeFloatBigEndian (0.5f);
    const auto first = rig.write ("First.fxp", v1.getMemoryBlock());
    EXPECT_FALSE (rig.converter.convert (first.getFullPathName()).isValid());
    // The batch must treat the converter's invalid tree as a skipped file, not as a patch to
    // write.
    const auto again = LegacyConversion::convertFiles (rig.converter, { first }, rig.target, nullptr);
    EXPECT_EQ (again.skipped.size(), 1);
    EXPECT_FALSE (rig.target.getChildFile ("First.xml").exists());

    // Through the file path, the converter reads the same patch as from memory.
    const auto direct = rig.converter.convert (bank.getFullPathName());
    // The file stores each value as decimal text with the digits a float needs.
    const auto directData = direct.getChildWithName ("parameter_data");
    const auto writtenData = bankPatch.getChildWithName ("parameter_data");
    // The loop goes by index through both trees, so their sizes have to match before it starts.
    ASSERT_EQ (directData.getNumChildren(), writtenData.getNumChildren());
    for (int i = 0; i < directData.getNumChildren(); ++i)
    {
        const auto id = directData.getChild (i)["id"].toString();
        EXPECT_EQ (writtenData.getChild (i)["id"].toString(), id);
        // The floats are compared exactly, so a value written with too few digits fails here.
        EXPECT_EQ ((float) directData.getChild (i)["value"], (float) writtenData.getChild (i)["value"]) << id;
    }
}

TEST (LegacyConversionBatch, ThePatchManagerConvertsTheListedFilesAsAJob)
{
    BatchRig rig;
    auto& manager = rig.processor.getPatchManager();

    juce::StringArray alerts;
    // Replaces the message box, which would wait for a user, with a list the test can read. The
    // list grows over both runs, hence one alert after the first and two after the second.
    manager.showAlert = [&] (const juce::String& title, const juce::String& message)
    {
        EXPECT_EQ (title, LegacyConversion::alertTitle);
        alerts.add (message);
    };

    // A folder that does not exist yet, so deleting it at the end removes only what this test
    // wrote.
    const auto folder = manager.getUserPatchDirectory().getNonexistentChildFile ("Converted", {}, false);

    // As the browser starts it: a background job over the library's legacy list.
    auto runJob = [&] (const juce::Array<juce::File>& files)
    {
        manager.library->legacyFiles = files;
        // The job lives on this stack frame and its work refers to the manager and the folder, so
        // runJob has to wait for it before it returns.
        varnek::gui::AlertThreadJob job ([&] (varnek::gui::AlertThreadJob* j)
                                         { manager.convertLegacyPatches (j, folder.getFullPathName()); },
                                         nullptr);
        job.start();
        // Messages are pumped during the wait, because work that the job hands to the message
        // thread could not run if this thread just blocked. The result is false if the job is not
        // done in time.
        return tvxtest::pumpMessagesUntil ([&] { return job.hasFinished(); }, 20000);
    };

    const auto bank = rig.legacyFile ("Old Bank.fxp");
    ASSERT_TRUE (runJob ({ bank, rig.write ("Junk.fxp", juce::MemoryBlock ("x", 1)) }));

    const auto target = folder.getChildFile ("Old Bank.xml");
    EXPECT_TRUE (target.existsAsFile());
    ASSERT_EQ (alerts.size(), 1);
    // One of each, so the summary has to use the singular, unlike "0 patches" and "2 files" above.
    EXPECT_TRUE (alerts[0].startsWith ("1 patch was converted, 1 file was not a patch")) << alerts[0];

    // The rescan after the batch put the new patch into the library.
    EXPECT_TRUE (manager.library->findEntryByPath (target.getFullPathName()).isValid());

    // The written file loads through the patch manager like any patch and plays.
    {
        // A fresh processor, so nothing the converting one still holds in memory can help the file
        // load.
        Tarnovex3AudioProcessor player;
        ASSERT_TRUE (player.getPatchManager().loadPatchFile (target.getFullPathName()));
        EXPECT_EQ (player.getPatchManager().getCurrentPatch().getChildWithName ("metadata")["name"].toString(), "Old Bank");
        ConvertedPatchSound::expectHeldNoteAtPitch (player, 60, ConvertedPatchSound::noteFrequency (60));
    }

    // A second run never replaces the first one's file, and says so.
    ASSERT_TRUE (runJob ({ bank }));
    // The old file converts again because the first run left it in place; its result now goes
    // beside the earlier one.
    EXPECT_TRUE (folder.getChildFile ("Old Bank (2).xml").existsAsFile());
    ASSERT_EQ (alerts.size(), 2);
    EXPECT_TRUE (alerts[1].contains ("Old Bank.fxp was saved as Old Bank (2).xml")) << alerts[1];

    folder.deleteRecursively();
}
