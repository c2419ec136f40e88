// Prepares the patch round trip for the hosting tests, with the product's own
// processor in a process of its own (a host test cannot link the product's code
// beside the hosting configuration of JUCE): in the data root it shares with the
// test, it writes the Init patch, makes the edits, renders the reference, saves the
// patch through the patch manager and assigns Init and the saved patch to their
// program slots in the library properties. Usage: tvx_patch_reference <render file>
//
// It writes a second render beside the first (<render file>.restored): what a new
// instance plays when the saved state reaches it after it was prepared, from a
// thread other than its message thread. That is how an LV2 host brings a prepared
// plug-in to a new sample rate or block size: it creates a new instance, which is
// prepared as it is created, and restores the old one's state into it. A load
// into a running engine is not a new start: a waveform that changes while it runs
// band-limits its tables over the following blocks, so the first notes differ from
// the render before saving. The hosted LV2 plug-in is held to this render instead.

#include "PatchEdits.h"

#include <iostream>
#include <thread>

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

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        auto restored = std::make_unique<Tarnovex3AudioProcessor>();
        std::srand (1);
        tvxpatch::prepare (*restored);
        std::thread hostThread ([&] { restored->setStateInformation (state.getData(), (int) state.getSize()); });
        hostThread.join();
        const auto restoredRender = tvxpatch::playPhrase (*restored);
        restored->releaseResources();

        if (! tvxpatch::writeRender (reference, renderFile)
            || ! tvxpatch::writeRender (restoredRender, renderFile.withFileExtension ("restored")))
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
