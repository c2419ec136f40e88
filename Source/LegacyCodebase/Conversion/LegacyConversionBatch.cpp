/*
 * Converts a list of old preset files one after another, writes each result under a free name,
 * rescans the library and tells the user what happened. convertFiles does the work and sorts each
 * source it reaches into converted, skipped or not written; chooseTargetFile finds the name.
 * install ties this to the patch manager's hook, where a job, if there is one, carries progress,
 * cancelling and the delayed message.
 */
#include "LegacyCodebase/Conversion/LegacyConversionBatch.h"

#include "LegacyCodebase/Conversion/LegacyPatchConverter.h"
#include "Patches/Tvx_PatchManager.h"
#include "VK_Shared_Lib/Threads/AlertThreadJob.h"
#include "VK_Shared_Lib/Library/PatchFile.h"

namespace LegacyConversion
{
namespace
{
    // The plain name has no number, so the numbered tries run from " (2)" to " (9999)".
    constexpr int maxNumberedNames = 9999;
}

int Result::numRenamed() const
{
    int n = 0;
    for (const auto& c : converted)
        n += c.renamed ? 1 : 0;
    return n;
}

// Skipped files are only counted, while renamed and unwritten ones are named one per line. An
// empty result still gives a sentence, "0 patches were converted."
juce::String Result::getSummary() const
{
    juce::String text;
    text << converted.size() << (converted.size() == 1 ? " patch was" : " patches were") << " converted";
    if (! skipped.isEmpty())
        text << ", " << skipped.size() << (skipped.size() == 1 ? " file was" : " files were")
             << " not a patch of the previous version";
    text << ".";

    for (const auto& c : converted)
        if (c.renamed)
            text << "\n" << c.source.getFileName() << " was saved as " << c.target.getFileName()
                 << " because a patch of that name already exists.";

    for (const auto& f : notWritten)
        text << "\n" << f.getFileName() << " could not be written.";

    if (cancelled)
        text << "\nThe conversion was cancelled.";

    return text;
}

juce::File chooseTargetFile (const juce::File& folder, const juce::File& source, bool& renamed)
{
    renamed = false;

    // The name is taken with juce::File, so any separator of the platform splits it.
    auto stem = varnek::lyx::makeSafeFileName (source.getFileNameWithoutExtension());
    // A name of which nothing usable is left still needs a file name.
    if (stem.isEmpty())
        stem = "Converted Patch";

    auto target = varnek::lyx::getPatchFile (folder, stem);
    if (target == juce::File())
        return {};

    // Each try asks the disk, and nothing is reserved there. The chosen file must be written
    // before the next name is picked, as convertFiles does, or two sources with the same name
    // would get the same target.
    for (int n = 2; target.exists() && n <= maxNumberedNames; ++n)
    {
        renamed = true;
        target = varnek::lyx::getPatchFile (folder, stem + " (" + juce::String (n) + ")");
    }

    // When the last number is taken too, the empty File tells the caller that there is no target.
    return target.exists() ? juce::File() : target;
}

Result convertFiles (LegacyPatchConverter& converter, const juce::Array<juce::File>& files, const juce::File& folder,
                     varnek::gui::AlertThreadJob* job)
{
    Result result;

    for (int i = 0; i < files.size(); ++i)
    {
        if (job != nullptr)
        {
            // Cancelling is checked between files, so a patch is either handled completely or not
            // begun, and those already written stay.
            if (job->shouldExit())
            {
                result.cancelled = true;
                break;
            }
            // The third of four files starts at 2 / 4 = 0.5. The division cannot meet zero, as the
            // loop does not run on an empty list.
            job->setProgress ((double) i / (double) files.size());
        }

        const auto& source = files.getReference (i);
        auto patch = converter.convert (source.getFullPathName());
        if (! patch.isValid())
        {
            result.skipped.add (source);
            continue;
        }

        bool renamed = false;
        const auto target = chooseTargetFile (folder, source, renamed);
        // The folder is created only once there is a patch to put into it; a folder that already
        // exists counts as success.
        if (target == juce::File() || ! target.getParentDirectory().createDirectory())
        {
            result.notWritten.add (source);
            continue;
        }

        // A distinct file name alone would leave two entries of one name in the
        // library; the renamed patch takes its new name when it was named after the file.
        if (renamed)
        {
            auto metadata = patch.getChildWithName ("metadata");
            // A patch with a name of its own keeps it. One named "Bass" after its file takes the
            // name "Bass (2)" along with the target.
            if (metadata["name"].toString() == source.getFileNameWithoutExtension())
                metadata.setProperty ("name", target.getFileNameWithoutExtension(), nullptr);
        }

        if (varnek::lyx::writePatchFile (patch, target))
            result.converted.add ({ source, target, renamed });
        else
            result.notWritten.add (source);
    }

    // A cancelled batch keeps the progress it had reached.
    if (job != nullptr && ! result.cancelled)
        job->setProgress (1.0);

    return result;
}

Result convertAndRescan (LegacyPatchConverter& converter, const juce::Array<juce::File>& files,
                         const juce::File& folder, varnek::gui::AlertThreadJob* job,
                         const std::function<void (varnek::gui::AlertThreadJob*)>& rescanLibrary)
{
    auto result = convertFiles (converter, files, folder, job);

    // The rescan also follows a cancelled batch, because some patches may already be on disk.
    if (rescanLibrary)
        rescanLibrary (job);

    return result;
}

void install (Tvx_PatchManager& manager, Tvx_ValueTreeState& parameterTree)
{
    manager.legacyConversion = [&manager, &parameterTree] (varnek::gui::AlertThreadJob* job, const juce::String& folder)
    {
        // The list stays as the last rescan left it while the job's alert covers the browser.
        const auto files = manager.library != nullptr ? manager.library->legacyFiles : juce::Array<juce::File>();

        LegacyPatchConverter converter (parameterTree);
        const auto result = convertAndRescan (converter, files, varnek::lyx::fileFromStoredPath (folder), job,
                                              [&manager] (varnek::gui::AlertThreadJob* j) { manager.rescanLibrary (j); });

        // The summary is captured by value because the message can be shown after this call and
        // its result are gone. showAlert is tested when the message is due, not now.
        auto tell = [&manager, summary = result.getSummary()]
        {
            if (manager.showAlert)
                manager.showAlert (alertTitle, summary);
        };

        // Without a job there is no later moment to wait for, so the message comes at once on the
        // caller's thread.
        if (job != nullptr)
            job->whenFinished (std::move (tell));
        else
            tell();
    };
}
}
