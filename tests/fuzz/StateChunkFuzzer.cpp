// libFuzzer target: the host state chunk. A host hands back whatever a project
// file holds, so setStateInformation must survive any bytes, and the state it
// then reports must be one it accepts again.

#include "FuzzSupport.h"

#include "PluginProcessor.h"

#include <memory>

namespace
{
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::unique_ptr<Tarnovex3AudioProcessor> processor;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tvxfuzz::scratchFolder();
    juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    processor = std::make_unique<Tarnovex3AudioProcessor>();

    // Registered after the processor exists, so it runs before the statics that
    // the processor's construction made are destroyed.
    std::atexit ([]
    {
        processor.reset();
        juce::DeletedAtShutdown::deleteAll();
        juceInit.reset();
        tvxfuzz::scratchFolder().deleteRecursively();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    processor->setStateInformation (data, (int) size);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    if (state.isEmpty())
        std::abort(); // the processor must always report a state
    processor->setStateInformation (state.getData(), (int) state.getSize());
    return 0;
}
