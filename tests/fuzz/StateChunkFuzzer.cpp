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

    void tearDown()
    {
        if (juceInit == nullptr)
            return;
        processor.reset();
        juce::DeletedAtShutdown::deleteAll();
        juceInit.reset();
        tvxfuzz::scratchFolder().deleteRecursively();
    }

    // libFuzzer ends with exit(), which runs the exit handlers and the destructors
    // of function-local statics newest first. JUCE's leak detector counts each
    // class in such a static, built when the first object of that class is made:
    // a class the processor first makes while an input plays (the undo manager's
    // first transaction, say) has its counter built after a teardown registered at
    // start, so the counter is destroyed first and reports the processor's still
    // living object as leaked. The teardown is registered again after every input:
    // the newest registration runs before every counter there is.
    void registerTearDown()
    {
        std::atexit (tearDown);
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tvxfuzz::scratchFolder();
    tvxfuzz::abortOnJuceAssertions();
    juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    processor = std::make_unique<Tarnovex3AudioProcessor>();
    registerTearDown();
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
    registerTearDown();
    return 0;
}
