#pragma once

#include <atomic>
#include <cstdint>

// The engine's random choices: a free LFO's starting point, sample-and-hold
// values, random voice and arpeggio picks, the noise generators' seeds.
//
// The C library's rand() is no fit for the audio thread: glibc guards its state
// with a lock, and the state is shared with the host and every other plug-in in
// the process, so nothing the engine plays could be repeated. This generator is
// lock-free, gives 15 bits per call (as rand() does on every platform, which the
// callers' bit arithmetic relies on), and starts again from one seed each time the
// engine is prepared, so an offline render plays the same way every time.
namespace EngineRandom
{
    inline std::atomic<std::uint32_t> state { 1 };

    inline void reseed (std::uint32_t seed = 1) noexcept
    {
        state.store (seed, std::memory_order_relaxed);
    }

    // 0 .. 32767.
    inline int next() noexcept
    {
        auto current = state.load (std::memory_order_relaxed);
        std::uint32_t updated;

        do
            updated = current * 214013u + 2531011u;
        while (! state.compare_exchange_weak (current, updated, std::memory_order_relaxed));

        return (int) ((updated >> 16) & 0x7fffu);
    }
}
