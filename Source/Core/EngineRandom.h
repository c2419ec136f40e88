#pragma once

#include <cstdint>

// The engine's random choices: a free LFO's starting point, sample-and-hold
// values, random pan, random arpeggio notes and octaves.
//
// Each engine owns one generator, drawn from only by its own rendering (the
// audio thread, and the prepare path while no render runs) and restarted from one
// seed each time the engine is prepared, so an offline render plays the same way
// every time, whatever other instances in the host process play or prepare. The C
// library's rand() is no fit: glibc guards its state with a lock and shares it with
// the host and every other plug-in in the process. Gives 15 bits per call, as rand()
// does on every platform, which the callers' bit arithmetic relies on.
class EngineRandom
{
public:
    static constexpr uint32_t defaultSeed = 1;

    void reseed (uint32_t seed = defaultSeed) noexcept { state = seed; }

    // 0 .. 32767.
    int next() noexcept
    {
        state = state * 214013u + 2531011u;
        return (int) ((state >> 16) & 0x7fffu);
    }

private:
    uint32_t state = defaultSeed;
};
