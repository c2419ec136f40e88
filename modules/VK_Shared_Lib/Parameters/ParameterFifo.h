#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace varnek
{
// A single-producer single-consumer ring of pointers. One slot always stays free,
// so at most size - 1 pointers wait at a time; a push into a full ring is refused
// and changes nothing. Positions are published only after the items are written.
template <typename T, int size>
class ParameterFifo
{
public:
    static_assert (size > 1, "a ring needs at least one usable slot");

    static constexpr int capacity = size - 1;

    bool push (T* item) noexcept
    {
        const int write = writePosition.load (std::memory_order_relaxed);
        const int read = readPosition.load (std::memory_order_acquire);
        const int free = write < read ? read - write - 1 : size - write + read - 1;

        if (free < 1)
            return false;

        items[(std::size_t) write] = item;
        writePosition.store ((write + 1) % size, std::memory_order_release);
        return true;
    }

    // Moves every waiting pointer to `out` (room for `capacity` pointers), in push
    // order, and returns how many there were.
    int popAll (T** out) noexcept
    {
        const int read = readPosition.load (std::memory_order_relaxed);
        const int write = writePosition.load (std::memory_order_acquire);
        int n = write - read;
        if (n < 0)
            n += size;

        for (int i = 0; i < n; ++i)
            out[i] = items[(std::size_t) ((read + i) % size)];

        readPosition.store ((read + n) % size, std::memory_order_release);
        return n;
    }

    int getNumReady() const noexcept
    {
        const int n = writePosition.load() - readPosition.load();
        return n < 0 ? n + size : n;
    }

private:
    std::atomic<int> readPosition { 0 };
    std::atomic<int> writePosition { 0 };
    std::array<T*, (std::size_t) size> items {};
};
}
