// What keeping the editor's decoded artwork costs and saves, for a project of many
// instances: the resident memory of N instances without an editor, with all their
// editors open, and after the last editor has closed, and the time a later open takes
// until the editor has painted. Measured either way, one to a process (the second
// argument "kept" for the other): freed with the last editor (what the plug-in does)
// or kept while the instances live (a Keeper held here, as an instance would hold
// one). Offscreen, so no display is needed; the editors' data archive is the one the
// data root names.

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "VK_Shared_Lib/CPT/DataArchive.h"

#include <chrono>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <optional>
#include <vector>

namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
    double now() { return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count(); }

    void pumpMessages (double milliseconds)
    {
        const double end = now() + milliseconds;
        while (now() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    // Resident memory in MB after the allocator has handed back its free pages.
    double residentMb()
    {
        ::malloc_trim (0);
        for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString()))
            if (line.startsWith ("VmRSS:"))
                return (double) line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;
        return 0.0;
    }

    // An editor built and painted once, as a host's window would show it.
    double openAndPaint (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
    {
        const double start = now();
        editor.reset (processor.createEditor());
        (void) editor->createComponentSnapshot (editor->getLocalBounds());
        return now() - start;
    }
}

int main (int argc, char* argv[])
{
    const int instances = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 16;
    const bool keptWithInstances = argc > 2 && juce::String (argv[2]) == "kept";
    const juce::ScopedJuceInitialiser_GUI gui;

    std::vector<std::unique_ptr<Tarnovex3AudioProcessor>> processors;
    for (int i = 0; i < instances; ++i)
        processors.push_back (std::make_unique<Tarnovex3AudioProcessor>());
    pumpMessages (500.0);

    std::optional<DataArchive::Keeper> instancesKeeper;
    if (keptWithInstances)
        instancesKeeper.emplace();

    const double without = residentMb();
    std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors (processors.size());
    const double firstOpen = openAndPaint (*processors[0], editors[0]);
    for (size_t i = 1; i < processors.size(); ++i)
        openAndPaint (*processors[i], editors[i]);
    pumpMessages (500.0);
    const double withEditors = residentMb();

    for (auto& e : editors)
        e.reset();
    pumpMessages (500.0);
    const double afterClose = residentMb();

    std::unique_ptr<juce::AudioProcessorEditor> again;
    const double reopen = openAndPaint (*processors[0], again);
    again.reset();
    pumpMessages (500.0);

    std::cout << "Editor artwork, " << instances << " instances, "
              << (keptWithInstances ? "kept while the instances live" : "freed with the last editor (chosen)") << ": "
              << juce::String (without, 1) << " MB before, " << juce::String (withEditors, 1) << " MB with every editor open, "
              << juce::String (afterClose, 1) << " MB after the last closed (" << juce::String (afterClose - without, 1)
              << " MB kept); open " << juce::String (firstOpen, 0) << " ms, reopen after all closed "
              << juce::String (reopen, 0) << " ms until painted\n";
    return 0;
}
