// What one instance's memory goes to, part by part, and what preparing it at a
// host's rate costs in memory and time. The totals are the resident size this
// process gains (every buffer is in memory once prepared); the engine's parts are
// heap in use (mallinfo2) around building and preparing an engine of its own; the
// effects report their own buffers. The benchmark prints this beside the resident
// size it measures through the plug-in formats.
//
//   tvx_memory_breakdown [block]      (default 256)

#include "PluginProcessor.h"
#include "Engine/Tables/FrameCache.h"

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
    double heapMB()
    {
        const auto info = mallinfo2();
        return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    }

    // Resident size of this process, from /proc.
    double residentMB()
    {
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        const auto line = status.fromFirstOccurrenceOf ("VmRSS:", false, false).upToFirstOccurrenceOf ("\n", false, false);
        return line.trim().getLargeIntValue() / 1024.0;
    }

    // Processor time of this thread: what preparing costs apart from waiting for a
    // busy machine.
    double threadSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    double mb (std::size_t bytes) { return (double) bytes / (1024.0 * 1024.0); }

    juce::String figure (double v) { return juce::String (v, 1).paddedLeft (' ', 7); }
}

int main (int argc, char* argv[])
{
    const int block = argc > 1 ? juce::jmax (16, juce::String (argv[1]).getIntValue()) : 256;
    const juce::ScopedJuceInitialiser_GUI juceInit;

    // The whole instance first, while no freed heap can be reused for it.
    const double start = residentMB();
    auto processor = std::make_unique<Tarnovex3AudioProcessor>();
    const double built = residentMB() - start;

    struct Rate { double hz; const char* name; };
    struct Prepared { double total = 0.0, seconds = 0.0, cpu = 0.0; Effects::Memory effects; };
    const Rate rates[] = { { 48000.0, "48 kHz" }, { 192000.0, "192 kHz" }, { 1.2e6, "1.2 MHz" } };
    std::vector<Prepared> prepared;

    for (const auto& rate : rates)
    {
        processor->setPlayConfigDetails (0, 2, rate.hz, block);
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = threadSeconds();
        processor->prepareToPlay (rate.hz, block);
        const double cpu = threadSeconds() - cpu0;
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        prepared.push_back ({ residentMB() - start, seconds, cpu, processor->getSynth().getEffects().memory() });
    }

    processor->releaseResources();
    processor.reset();

    // The engine alone: built (its tables, mip-maps, frame caches, note groups and
    // voice slots), then prepared (the voices' buffers).
    double engineBuilt = 0.0, engineBuffers = 0.0;
    {
        const double heapStart = heapMB();
        auto voice = std::make_unique<TarnovexVoice>();
        voice->setSampleRate (48000.0f);
        engineBuilt = heapMB() - heapStart;
        voice->prepare (block);
        engineBuffers = heapMB() - heapStart - engineBuilt;
    }

    const double frameCaches = mb (2 * sizeof (FrameCache));
    const auto& at48 = prepared[0];
    const double rest = at48.total - engineBuilt - engineBuffers - mb (at48.effects.total());

    std::cout << "Memory of one instance at 48000 Hz, block " << block << " (MB):\n"
              << "  echo lines                       " << figure (mb (at48.effects.echo)) << "\n"
              << "  reverb lines and predelays       " << figure (mb (at48.effects.reverb)) << "\n"
              << "  chorus ring                      " << figure (mb (at48.effects.chorus)) << "\n"
              << "  voices (128 voices' buffers)     " << figure (engineBuffers) << "\n"
              << "  frame caches (2 x 256 cycles)    " << figure (frameCaches) << "\n"
              << "  tables, mip-maps, voice slots    " << figure (engineBuilt - frameCaches) << "   (and the engine's note groups)\n"
              << "  parameters, patches, the rest    " << figure (rest) << "   (the processor, its parameter tree, patch manager)\n"
              << "  total resident                   " << figure (at48.total) << "   (" << figure (built).trim() << " of it before preparing)\n";

    for (size_t i = 0; i < prepared.size(); ++i)
        std::cout << "  at " << rates[i].name << ": total " << figure (prepared[i].total).trim() << " MB, echo lines "
                  << figure (mb (prepared[i].effects.echo)).trim() << " MB, reverb " << figure (mb (prepared[i].effects.reverb)).trim()
                  << " MB; prepared in " << juce::String (juce::roundToInt (prepared[i].seconds * 1000.0)) << " ms ("
                  << juce::String (juce::roundToInt (prepared[i].cpu * 1000.0)) << " ms of processor time)\n";

    return 0;
}
