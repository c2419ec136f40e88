// Generates a folder of patch files, rebuilds the metadata library over it in a
// background job with the message loop pumped here, and reports the time taken and
// the progress seen. A second run cancels half-way and checks that the library of
// the first run was kept whole.
//
//   tvx_librarybench [number of patches, default 5000]

#include "VK_Shared_Lib/Threads/AlertThreadJob.h"
#include "VK_Shared_Lib/Library/MDL_Manager.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

#include <juce_events/juce_events.h>

#include <cstdio>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
    using varnek::gui::AlertThreadJob;
    using varnek::lyx::MDL_Manager;

    // Spreads the files over up to 25 subfolders, one per collection, so 5000 patches make 200
    // files in each. The fixed seed gives the parameters the same values on every run.
    void writePatches (const juce::File& folder, int count)
    {
        juce::Random random (1234);

        for (int i = 0; i < count; ++i)
        {
            auto patch = varnek::lyx::createEmptyPatchTree();
            // A ValueTree is a handle to shared data, so what is set through metadata and
            // parameters lands in the patch itself.
            auto metadata = patch.getChildWithName ("metadata");
            const auto collection = "Collection " + juce::String (i % 25);
            metadata.setProperty ("name", "Patch " + juce::String (i), nullptr);
            metadata.setProperty ("author", "Bench", nullptr);
            metadata.setProperty ("collection", collection, nullptr);
            metadata.setProperty ("notes", "Generated for timing the library scan.", nullptr);
            metadata.setProperty ("category", "Pad", nullptr);
            metadata.setProperty ("types", "Chords,Poly,", nullptr);
            metadata.setProperty ("timbres", "Warm,Wide,", nullptr);

            // About as many parameters as the product has, with realistic values.
            auto parameters = patch.getChildWithName ("parameter_data");
            for (int p = 0; p < 185; ++p)
            {
                juce::ValueTree param ("PARAM");
                param.setProperty ("id", "Parameter" + juce::String (p), nullptr);
                param.setProperty ("value", (double) random.nextFloat(), nullptr);
                parameters.appendChild (param, nullptr);
            }

            const auto sub = folder.getChildFile (collection);
            // Called again for every patch of the collection; an existing folder is left as it is.
            sub.createDirectory();
            varnek::lyx::writePatchFile (patch, sub.getChildFile ("Patch " + juce::String (i) + ".xml"));
        }
    }

    // The entries are counted in the library after the job has ended, so for a cancelled run they
    // show what the library still holds. The progress list gets one text per change of the
    // displayed value.
    struct RunResult
    {
        double seconds = 0;
        int entries = 0;
        juce::StringArray progressSeen;
    };

    // Runs one rebuild to its end and pumps messages meanwhile. cancelAt is a fraction of the
    // job's progress, 0.5 being half-way; 0 lets the job run through.
    RunResult runRebuild (MDL_Manager& library, double cancelAt)
    {
        // The job's callbacks hold references to these locals. They are declared before the job
        // and so outlive it.
        juce::Array<juce::File> scanFiles;
        RunResult result;
        bool finished = false;

        AlertThreadJob job ([&] (AlertThreadJob* j) { library.rebuildLibrary (j, scanFiles, {}); },
                            [&] { finished = true; });

        const auto start = juce::Time::getMillisecondCounterHiRes();
        job.start();

        // Starts below any real progress, so that a first value of 0 is recorded too, as "0.0%".
        double lastShown = -1.0;
        while (! finished)
        {
            // With true the call returns at once when no message waits, so the loop can go on to
            // look at the progress; the yield then gives the processor to other threads.
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::yield();

            const auto shown = job.getDisplayedProgress();
            if (shown != lastShown)
            {
                result.progressSeen.add (juce::String (shown * 100.0, 1) + "%");
                lastShown = shown;
            }

            // Tests the job's own progress, not the displayed one, which is read separately above.
            if (cancelAt > 0.0 && job.getProgress() >= cancelAt)
                job.cancel();
        }

        result.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        result.entries = library.getLibrary().getNumChildren();
        return result;
    }
}

int main (int argc, char** argv)
{
    const int count = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 5000;

    const juce::ScopedJuceInitialiser_GUI juceInit;
    const auto root = juce::File::createTempFile ("tvx-librarybench");
    const auto patches = root.getChildFile ("Patches");
    patches.createDirectory();

    std::printf ("Writing %d patch files...\n", count);
    writePatches (patches, count);

    // The library keeps only a pointer to this array, so the array must outlive it; being declared
    // first, it is destroyed last.
    juce::Array<juce::File> folders { patches };
    MDL_Manager library (root.getChildFile ("LYX_md_lib.varnek"), nullptr);
    library.patchFolders = &folders;
    library.setFileWildcard ("*.xml");

    const auto full = runRebuild (library, 0.0);
    std::printf ("Full rebuild: %d entries from %d files in %.2f s (%.0f files/s)\n", full.entries, count, full.seconds,
                 count / juce::jmax (1.0e-6, full.seconds));
    std::printf ("Progress seen by the 100 ms poll: %s\n", full.progressSeen.joinIntoString (" ").toRawUTF8());

    // Uses the same library object as the full rebuild, so the entries of the first run are there
    // to be kept.
    const auto cancelled = runRebuild (library, 0.5);
    std::printf ("Cancelled at 50%%: the previous library kept, %d entries, after %.2f s\n", cancelled.entries,
                 cancelled.seconds);

    root.deleteRecursively();
    juce::DeletedAtShutdown::deleteAll();
    // Success needs one entry per file written after the full rebuild and the same number after
    // the cancelled one: for 5000 patches, 5000 both times.
    return full.entries == count && cancelled.entries == full.entries ? 0 : 1;
}
