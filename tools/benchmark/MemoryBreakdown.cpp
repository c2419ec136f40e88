// What one instance's memory goes to, part by part, and what preparing it at a
// host's rate costs in memory and time. Heap in use is read from the C library
// (mallinfo2) around each step, in this process; the effects report their own
// buffers. The benchmark prints this beside the resident size it measures through
// the plug-in formats.
//
//   tvx_memory_breakdown [block]      (default 256)

#include "PluginProcessor.h"

#include <malloc.h>

#include <chrono>
#include <iostream>
#include <memory>

namespace
{
    double heapMB()
    {
        const auto info = mallinfo2();
        return (double) (info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    }

    double mb (std::size_t bytes) { return (double) bytes / (1024.0 * 1024.0); }

    juce::String figure (double v) { return juce::String (v, 1).paddedLeft (' ', 7); }
}

int main (int argc, char* argv[])
{
    const int block = argc > 1 ? juce::jmax (16, juce::String (argv[1]).getIntValue()) : 256;
    const juce::ScopedJuceInitialiser_GUI juceInit;

    // The engine alone: built (its tables, mip-maps, frame caches and note groups),
    // then prepared (the voices' buffers).
    double engineBuilt = 0.0, engineBuffers = 0.0;
    {
        const double start = heapMB();
        auto voice = std::make_unique<TarnovexVoice>();
        voice->setSampleRate (48000.0f);
        engineBuilt = heapMB() - start;
        voice->prepare (block);
        engineBuffers = heapMB() - start - engineBuilt;
    }

    const double start = heapMB();
    auto processor = std::make_unique<Tarnovex3AudioProcessor>();
    const double built = heapMB() - start;

    std::cout << "Memory of one instance at 48000 Hz, block " << block << " (heap in use, MB):\n";

    struct Rate { double hz; const char* name; };
    for (const Rate rate : { Rate { 48000.0, "48 kHz" }, Rate { 192000.0, "192 kHz" }, Rate { 1.2e6, "1.2 MHz" } })
    {
        processor->setPlayConfigDetails (0, 2, rate.hz, block);
        const auto t0 = std::chrono::steady_clock::now();
        processor->prepareToPlay (rate.hz, block);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        const double total = heapMB() - start;
        const auto effects = processor->getSynth().getEffects().memory();

        if (rate.hz == 48000.0)
        {
            const double rest = total - engineBuilt - engineBuffers - mb (effects.total());
            std::cout << "  echo lines                       " << figure (mb (effects.echo)) << "\n"
                      << "  reverb lines and predelays       " << figure (mb (effects.reverb)) << "\n"
                      << "  chorus ring                      " << figure (mb (effects.chorus)) << "\n"
                      << "  voices (128 voices' buffers)     " << figure (engineBuffers) << "\n"
                      << "  tables, mip-maps, frame caches   " << figure (engineBuilt) << "   (and the engine's note groups and voice slots)\n"
                      << "  parameters, patches, the rest    " << figure (rest) << "   (of which " << figure (built - engineBuilt).trim()
                      << " before preparing)\n"
                      << "  total                            " << figure (total) << "\n";
        }
        else
        {
            std::cout << "  at " << rate.name << ": total " << figure (total).trim() << " MB, echo lines "
                      << figure (mb (effects.echo)).trim() << " MB, reverb " << figure (mb (effects.reverb)).trim()
                      << " MB; prepared in " << juce::String (seconds * 1000.0, 0) << " ms\n";
        }
    }

    processor->releaseResources();
    return 0;
}
