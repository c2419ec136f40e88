// Prepares the patch round trip for the hosting tests, with the product's own
// processor in a process of its own (a host test cannot link the product's code
// beside the hosting configuration of JUCE): in the data root it shares with the
// test, it writes the Init patch, makes the edits, renders the reference, saves the
// patch through the patch manager and assigns Init and the saved patch to their
// program slots in the library properties. Usage: tvx_patch_reference <render file>

#include "PatchEdits.h"

#include <iostream>

namespace
{
    int prepare (const juce::File& renderFile)
    {
        auto processor = std::make_unique<Tarnovex3AudioProcessor>();
        auto& manager = processor->getPatchManager();

        const auto init = tvxpatch::writeInitPatchFile (*processor);
        manager.rescanLibrary (nullptr);
        manager.selectPatchInLibrary (init.getFullPathName());
        if (manager.getCurrentPatchFile() != init)
        {
            std::cerr << "Init did not load\n";
            return 1;
        }

        tvxpatch::applyEdits (*processor);
        const auto reference = tvxpatch::render (*processor);

        const auto folder = varnek::getUserPatchFolder().getChildFile ("Round Trips");
        if (manager.savePatch (tvxpatch::saveForm(), folder.getFullPathName(), false) != varnek::lyx::PatchManager::FileResult::done)
        {
            std::cerr << "the patch was not saved\n";
            return 1;
        }

        tvxpatch::assignProgramSlot (*processor, tvxpatch::initProgram, init);
        tvxpatch::assignProgramSlot (*processor, tvxpatch::savedProgram, manager.getCurrentPatchFile());
        processor->saveUserSettings();

        if (! tvxpatch::writeRender (reference, renderFile))
        {
            std::cerr << "could not write " << renderFile.getFullPathName() << "\n";
            return 1;
        }

        std::cout << manager.getCurrentPatchPath() << "\n";
        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tvx_patch_reference <render file>\n";
        return 2;
    }

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = prepare (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
        juce::DeletedAtShutdown::deleteAll();
    }
    return result;
}
