/*
 * Compares rendered audio to show that a patch file carries the whole sound. The fixture writes an
 * Init patch to an emptied data folder and selects it; a test then edits the sound, renders a
 * reference and saves. Loading Init and the saved file again must give the same samples, in the
 * same processor and in a new one. The other tests show that each kind of edit is audible by
 * itself and that Init brings the initial tables back.
 */
#include <gtest/gtest.h>

#include "CleanDataRoot.h"
#include "../../support/AudioChecks.h"
#include "../../hosting/PatchEdits.h"

#include "Resources/EmbeddedResources.h"
#include "TableStorage/TableState.h"
#include "VK_Shared_Lib/Files/DataFolders.h"

#include <functional>

using FileResult = varnek::lyx::PatchManager::FileResult;

using tvxtest::cleanDataRoot;

// A patch saved after edits to parameters, a macro mapping and a table, then loaded
// again after Init, sounds exactly as it did before it was saved.
class PatchRender : public ::testing::Test
{
protected:
    PatchRender()
    {
        cleanDataRoot();
        processor = std::make_unique<Tarnovex3AudioProcessor>();
        // The Init file is written by the processor, so it appears after the library was first
        // built. The rescan makes it known, and only then can it be selected by path.
        init = tvxpatch::writeInitPatchFile (*processor);
        manager().rescanLibrary (nullptr);
        manager().selectPatchInLibrary (init.getFullPathName());
    }

    ~PatchRender() override
    {
        // The processor goes first, so that it no longer uses the folders when they are removed.
        processor.reset();
        cleanDataRoot();
    }

    Tvx_PatchManager& manager() { return processor->getPatchManager(); }

    juce::File saveEditedPatch()
    {
        tvxpatch::applyEdits (*processor);
        // The reference is rendered between the edits and the save, so it is the sound before the
        // file existed. Rendering after the save would already include anything the save changed.
        reference = tvxpatch::render (*processor);
        EXPECT_EQ (manager().savePatch (tvxpatch::saveForm(), folder.getFullPathName(), false), FileResult::done);
        return folder.getChildFile (juce::String (tvxpatch::savedPatchName) + ".xml");
    }

    const juce::File folder = varnek::getUserPatchFolder().getChildFile ("Round Trips");
    std::unique_ptr<Tarnovex3AudioProcessor> processor;
    juce::File init;
    juce::AudioBuffer<float> reference;
};

TEST_F (PatchRender, SavedPatchLoadedAfterInitRendersBitForBitAsBeforeSaving)
{
    // The order matters: Init is rendered before saveEditedPatch() applies its edits to the same
    // processor.
    const auto initRender = tvxpatch::render (*processor);
    const auto saved = saveEditedPatch();
    ASSERT_TRUE (saved.existsAsFile());
    const auto macros = processor->getMacroManager().getState();
    const auto tables = TableState::createWavetableData (processor->getSynth().getEngineVoice().getTables());

    // These three guard the later comparison. Two silent renders, or an edit that changed nothing,
    // would match bit for bit without proving anything.
    EXPECT_TRUE (tvxtest::allFinite (reference));
    EXPECT_GT (tvxpatch::peak (reference), 0.01f);
    EXPECT_GT (tvxpatch::largestDifference (reference, initRender), 0.01f);

    manager().selectPatchInLibrary (init.getFullPathName());
    ASSERT_EQ (manager().getCurrentPatchName(), "Init");
    // Init must be heard as different from the reference. Otherwise the sound of the saved patch
    // could simply have stayed in place, and the reload would have nothing to restore.
    EXPECT_GT (tvxpatch::largestDifference (tvxpatch::render (*processor), reference), 0.01f);

    manager().selectPatchInLibrary (saved.getFullPathName());
    ASSERT_EQ (manager().getCurrentPatchName(), tvxpatch::savedPatchName);
    // Macros and tables are compared as trees before the audio, so a failure shows which part of
    // the patch was lost.
    EXPECT_TRUE (processor->getMacroManager().getState().isEquivalentTo (macros));
    EXPECT_TRUE (TableState::createWavetableData (processor->getSynth().getEngineVoice().getTables()).isEquivalentTo (tables));

    const auto again = tvxpatch::render (*processor);
    // Exact equality, with no tolerance. On failure the message gives the first place where the
    // two renders part.
    EXPECT_TRUE (tvxpatch::identical (again, reference)) << tvxpatch::firstDifference (again, reference);

    // Another instance that starts from Init finds the saved patch in the library
    // and sounds the same.
    processor.reset();
    // The new instance reads the library left on disk by the first one. Nothing of the edited
    // sound can survive in memory, so the file is its only source.
    processor = std::make_unique<Tarnovex3AudioProcessor>();
    ASSERT_EQ (manager().getCurrentPatchName(), "Init");
    manager().selectPatchInLibrary (saved.getFullPathName());
    ASSERT_EQ (manager().getCurrentPatchName(), tvxpatch::savedPatchName);
    const auto elsewhere = tvxpatch::render (*processor);
    EXPECT_TRUE (tvxpatch::identical (elsewhere, reference)) << tvxpatch::firstDifference (elsewhere, reference);
}

// The comparison above would catch a load that dropped the parameter values, the
// macro mapping or the table: each of them alone changes the sound.
TEST_F (PatchRender, EachEditThePatchCarriesIsAudible)
{
    const auto saved = saveEditedPatch();
    // Taken from a separate new instance, because this fixture's processor already holds the
    // edited table at this point.
    const auto initTables = [this]
    {
        auto fresh = std::make_unique<Tarnovex3AudioProcessor>();
        return TableState::createWavetableData (fresh->getSynth().getEngineVoice().getTables());
    }();

    struct Case
    {
        const char* edit;
        // Takes back one of the edits on the loaded patch and leaves the other two in place, so
        // the remaining difference comes from that edit alone.
        std::function<void (Tarnovex3AudioProcessor&)> undo;
    };
    const Case cases[] = {
        { "parameter", [] (Tarnovex3AudioProcessor& p) { tvxpatch::setNormalised (p, "FilterQ", 0.0f); } },
        { "macro mapping", [] (Tarnovex3AudioProcessor& p) { p.getMacroManager().getMacro ("macro2")->removeMapping ("FilterFreq"); } },
        { "table", [&initTables] (Tarnovex3AudioProcessor& p) { p.getStateHooks().restoreWavetableData (initTables); } },
    };

    for (const auto& c : cases)
    {
        // Passing through Init first makes the next line a real change of patch, which brings back
        // the edit that the case before took away.
        manager().selectPatchInLibrary (init.getFullPathName());
        manager().selectPatchInLibrary (saved.getFullPathName());
        c.undo (*processor);
        EXPECT_GT (tvxpatch::largestDifference (tvxpatch::render (*processor), reference), 0.01f) << c.edit;
    }
}

// Init is a clean start: it carries the initial tables, so loading it after a patch
// with tables of its own brings the initial ones back.
TEST_F (PatchRender, InitCarriesTheInitialTables)
{
    // Read while Init is loaded and before any edit, so these are the tables the fixture starts
    // with.
    const auto initialTables = TableState::createWavetableData (processor->getSynth().getEngineVoice().getTables());
    const auto builtIn = EmbeddedResources::findXmlTree ("Init.xml").getChildWithName ("wavetable_data");
    EXPECT_EQ (builtIn.getNumChildren(), 4);
    EXPECT_TRUE (builtIn.isEquivalentTo (initialTables));

    saveEditedPatch();
    // Makes sure the edits did change the tables; otherwise the last check would hold without Init
    // restoring anything.
    ASSERT_FALSE (TableState::createWavetableData (processor->getSynth().getEngineVoice().getTables()).isEquivalentTo (initialTables));
    manager().selectPatchInLibrary (init.getFullPathName());
    ASSERT_EQ (manager().getCurrentPatchName(), "Init");
    EXPECT_TRUE (TableState::createWavetableData (processor->getSynth().getEngineVoice().getTables()).isEquivalentTo (initialTables));
}
