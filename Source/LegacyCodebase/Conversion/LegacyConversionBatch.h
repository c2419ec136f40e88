#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class LegacyPatchConverter;
class Tvx_PatchManager;
class Tvx_ValueTreeState;
namespace varnek::gui { class AlertThreadJob; }

// Converts a list of older preset files into patch files in one folder. Each valid
// result is written as "<old file name>.xml" (the name made safe); a name already
// taken by another file gets the first free " (2)", " (3)", ... so no existing
// patch is ever replaced, and the result says so. Files that hold no readable
// previous-version chunk are skipped; the old files stay where they are.
namespace LegacyConversion
{
    struct Converted
    {
        juce::File source;
        juce::File target;
        bool renamed = false; // the plain name was taken
    };

    struct Result
    {
        juce::Array<Converted> converted;
        juce::Array<juce::File> skipped;      // not a previous-version patch, or unreadable
        juce::Array<juce::File> notWritten;   // converted, but the file could not be written
        bool cancelled = false;

        int numRenamed() const;

        // A short text for the user: how many were converted, and each file that got
        // a different name or could not be written.
        juce::String getSummary() const;
    };

    // The file a converted patch of `source` is written to: folder/<name>.xml, or the
    // first free numbered variant. An empty File when the folder is not absolute.
    juce::File chooseTargetFile (const juce::File& folder, const juce::File& source, bool& renamed);

    // Runs on the caller's thread (a background job's, normally). With a job,
    // progress goes to 0..1 over the files and a cancel stops before the next file.
    Result convertFiles (LegacyPatchConverter& converter, const juce::Array<juce::File>& files,
                         const juce::File& folder, varnek::gui::AlertThreadJob* job);

    // The whole batch as the patch browser starts it: the files, then the rescan of
    // the library (which the caller supplies, so this needs no library of its own);
    // the rescan runs even when nothing was converted.
    Result convertAndRescan (LegacyPatchConverter& converter, const juce::Array<juce::File>& files,
                             const juce::File& folder, varnek::gui::AlertThreadJob* job,
                             const std::function<void (varnek::gui::AlertThreadJob*)>& rescanLibrary);

    constexpr const char* alertTitle = "Patch Conversion";

    // Plugs the batch into the product patch manager's conversion hook: the files the
    // library's last rescan listed as older presets are converted into the folder the
    // browser passes, the library is rescanned, and the summary is shown to the user
    // (through the manager's showAlert, on the message thread once the job has
    // ended). One converter is built per batch. The manager and the tree must outlive
    // any job started through the hook.
    void install (Tvx_PatchManager& manager, Tvx_ValueTreeState& parameterTree);
}
