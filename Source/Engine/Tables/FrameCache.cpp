#include "FrameCache.h"

#include <cstdint>
#include <cstring>

namespace
{
    // One cycle from an entry or into one (a hit copies a cycle into its reader's
    // buffer, for up to 256 readers a block). memmove, not memcpy: the compiler
    // expands a memcpy of this fixed length inline as a string move, which measured
    // about three times slower here than the C library's vector copy, and it leaves
    // a memmove to the library.
    inline void copyCycle (float* to, const float* from) noexcept
    {
        std::memmove (to, from, sizeof (float) * (size_t) TableBase::frameLength);
    }

    int slotOf (const TableBase& table, int frame, int key) noexcept
    {
        // Frames next to each other, keys next to each other and two tables sharing
        // the cache land far apart.
        const auto address = (uint32_t) (reinterpret_cast<uintptr_t> (&table) >> 6);
        const uint32_t mixed = ((uint32_t) frame << 9 ^ (uint32_t) key ^ address * 40503u) * 2654435761u;
        return (int) (mixed >> 24) & (FrameCache::numEntries - 1);
    }
}

bool FrameCache::render (const TableBase& table, float frequency, int frame, float* out) noexcept
{
    return renderKeyed (table, frequency, table.getRenderKey (frequency), frame, out);
}

bool FrameCache::renderKeyed (const TableBase& table, float frequency, int key, int frame, float* out) noexcept
{
    frame = juce::jlimit (0, TableBase::numFrames - 1, frame);
    const uint32_t stamp = table.getPublicationStamp();
    auto& entry = entries[(size_t) slotOf (table, frame, key)];

    // While a publication runs (odd stamp) nothing is cached: the render below
    // reports the overlap itself.
    const bool publishing = (stamp & 1u) != 0;

    if (! publishing && entry.table == &table && entry.stamp == stamp && entry.frame == frame && entry.key == key)
    {
        copyCycle (out, entry.cycle.data());
        ++hits;
        return true;
    }

    if (! table.renderKeyedFrame (frequency, key, frame, out))
        return false;

    ++misses;

    // Kept only when no publication began since the stamp was read: the cycle is
    // then the one of that publication.
    if (! publishing && table.getPublicationStamp() == stamp)
    {
        entry.table = &table;
        entry.stamp = stamp;
        entry.frame = frame;
        entry.key = key;
        copyCycle (entry.cycle.data(), out);
    }

    return true;
}

void FrameCache::clear() noexcept
{
    for (auto& entry : entries)
    {
        entry.table = nullptr;
        entry.frame = entry.key = -1;
    }
}
