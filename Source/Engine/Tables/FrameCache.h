#pragma once

#include "TableBase.h"

#include <array>
#include <cstdint>

// The cycles a voice engine's table readers rendered last, shared by the readers of
// one table. Voices that play the same frame with the same number of harmonics (the
// voices of a unison, notes struck together whose table positions move with the
// same LFO shape) need the same cycle; the first one renders it and the others copy
// it, instead of running the same inverse transform up to 128 times.
//
// An entry holds the cycle of one frame and one render key (see
// TableBase::getRenderKey) of one publication of the table; a new publication makes
// every entry of that table stale at once. A cycle copied from an entry is the one
// a render would give, bit for bit.
//
// Used by one thread at a time (the rendering thread, or the prepare path while
// nothing renders); it never allocates and never waits.
class FrameCache
{
public:
    static constexpr int numEntries = 256;

    // Writes the cycle of `frame` for playback at `frequency` into out (room for
    // TableBase::renderBufferLength floats; the cycle lands in out[0..255]), as
    // table.renderFrame does, from the cache when it can. Returns false, leaving out
    // untouched, when a publication overlapped the render.
    bool render (const TableBase& table, float frequency, int frame, float* out) noexcept;

    // The same, for a caller that has the frequency's render key already
    // (renderKey == table.getRenderKey (frequency)).
    bool renderKeyed (const TableBase& table, float frequency, int renderKey, int frame, float* out) noexcept;

    // Forgets every entry.
    void clear() noexcept;

    // How many renders came from an entry, and how many were rendered (tests).
    uint64_t getHits() const noexcept { return hits; }
    uint64_t getMisses() const noexcept { return misses; }

private:
    struct Entry
    {
        const TableBase* table = nullptr;
        uint32_t stamp = 0;
        int frame = -1;
        int key = -1;
        alignas (64) std::array<float, TableBase::frameLength> cycle {}; // whole cache lines
    };

    std::array<Entry, numEntries> entries;
    uint64_t hits = 0, misses = 0;
};
