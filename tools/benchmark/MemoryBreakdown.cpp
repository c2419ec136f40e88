// What one instance's memory goes to, part by part, and what preparing it at a
// host's rate costs in memory and time; then what each further instance in the
// same process adds, which is what a project of many instances pays. The totals
// are the resident size this process gains (every buffer is in memory once
// prepared); the engine's parts are heap in use (mallinfo2) around building and
// preparing an engine of its own (the first, then one more beside it); the effects
// report their own buffers. The benchmark prints this beside the resident size it
// measures through the plug-in formats.
//
//   tvx_memory_breakdown [block] [instances]     (default 256 and 8)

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

    // The heap an engine takes when built (its tables, mip-maps, frame caches, note
    // groups and voice slots) and when prepared (the voices' buffers).
    struct EngineHeap { double built = 0.0, buffers = 0.0; };

    EngineHeap measureEngine (int block)
    {
        EngineHeap heap;
        const double heapStart = heapMB();
        auto voice = std::make_unique<TarnovexVoice>();
        voice->setSampleRate (48000.0f);
        heap.built = heapMB() - heapStart;
        voice->prepare (block);
        heap.buffers = heapMB() - heapStart - heap.built;
        return heap;
    }

    std::unique_ptr<Tarnovex3AudioProcessor> preparedInstance (double rate, int block)
    {
        auto processor = std::make_unique<Tarnovex3AudioProcessor>();
        processor->setPlayConfigDetails (0, 2, rate, block);
        processor->prepareToPlay (rate, block);
        return processor;
    }

    // One instance's parts: the engine's and the effects' own, and what is left of
    // the resident size they were measured in.
    struct Parts
    {
        EngineHeap engine;
        Effects::Memory effects;
        double total = 0.0;

        double frameCaches() const { return mb (2 * sizeof (FrameCache)); }
        double rest() const { return total - engine.built - engine.buffers - mb (effects.total()); }
    };
}

int main (int argc, char* argv[])
{
    const int block = argc > 1 ? juce::jmax (16, juce::String (argv[1]).getIntValue()) : 256;
    const int instances = argc > 2 ? juce::jmax (2, juce::String (argv[2]).getIntValue()) : 8;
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

    const auto& at48 = prepared[0];
    Parts first;
    first.engine = measureEngine (block);
    first.effects = at48.effects;
    first.total = at48.total;

    // Each further instance: what the resident size grows by from the first of a
    // batch to the last, over the instances between; and the heap of one more engine
    // beside one that exists.
    Parts further;
    {
        std::vector<std::unique_ptr<Tarnovex3AudioProcessor>> batch;
        batch.push_back (preparedInstance (48000.0, block));
        const double one = residentMB();

        while ((int) batch.size() < instances)
            batch.push_back (preparedInstance (48000.0, block));

        further.total = (residentMB() - one) / (double) (instances - 1);
        further.effects = batch.back()->getSynth().getEffects().memory();

        const auto existing = std::make_unique<TarnovexVoice>();
        existing->setSampleRate (48000.0f);
        existing->prepare (block);
        further.engine = measureEngine (block);
    }

    auto row = [] (const char* name, double a, double b, const char* note = "")
    {
        std::cout << "  " << juce::String (name).paddedRight (' ', 33) << figure (a) << "  " << figure (b) << note << "\n";
    };

    std::cout << "Memory of an instance at 48000 Hz, block " << block << " (MB), the first and each further one of "
              << instances << " in one process:\n"
              << "  " << juce::String().paddedRight (' ', 33) << "  first  further\n";
    row ("echo lines", mb (first.effects.echo), mb (further.effects.echo));
    row ("reverb lines and predelays", mb (first.effects.reverb), mb (further.effects.reverb));
    row ("chorus ring", mb (first.effects.chorus), mb (further.effects.chorus));
    row ("voices (128 voices' buffers)", first.engine.buffers, further.engine.buffers);
    row ("frame caches (2 x 256 cycles)", first.frameCaches(), further.frameCaches());
    row ("tables, mip-maps, voice slots", first.engine.built - first.frameCaches(), further.engine.built - further.frameCaches(),
         "   (and the engine's note groups)");
    row ("parameters, patches, the rest", first.rest(), further.rest(), "   (the processor, its parameter tree, patch manager)");
    row ("total resident", first.total, further.total);
    std::cout << "  (" << figure (built).trim() << " MB of the first before preparing)\n";

    for (size_t i = 0; i < prepared.size(); ++i)
        std::cout << "  at " << rates[i].name << ": total " << figure (prepared[i].total).trim() << " MB, echo lines "
                  << figure (mb (prepared[i].effects.echo)).trim() << " MB, reverb " << figure (mb (prepared[i].effects.reverb)).trim()
                  << " MB; prepared in " << juce::String (juce::roundToInt (prepared[i].seconds * 1000.0)) << " ms ("
                  << juce::String (juce::roundToInt (prepared[i].cpu * 1000.0)) << " ms of processor time)\n";

    return 0;
}
