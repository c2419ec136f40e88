#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace varnek
{
// A bounded ring that several threads may push into at once and one thread pops
// from. No push or pop ever locks, waits for another thread or allocates: a push
// into a full ring is refused and changes nothing. `slots` is a power of two; one
// slot always stays free, so at most slots - 1 items wait at a time.
//
// Each slot carries a sequence number that says whose turn it is: a producer claims
// a position by advancing the write counter, fills the slot and then publishes it
// by moving the slot's sequence on; the consumer takes a slot only once it is
// published, so a half-written item is never read.
template <typename T, std::size_t slots>
class MultiProducerQueue
{
public:
    static_assert (slots >= 2 && (slots & (slots - 1)) == 0, "the slot count must be a power of two");
    static_assert (std::is_trivially_copyable_v<T>, "items are copied in and out without constructors");

    static constexpr std::size_t capacity = slots - 1;

    MultiProducerQueue() noexcept
    {
        for (std::size_t i = 0; i < slots; ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    // Any thread. False when the ring already holds `capacity` items.
    bool push (const T& item) noexcept
    {
        auto position = writeCount.load (std::memory_order_relaxed);

        for (;;)
        {
            const auto waiting = (std::intptr_t) (position - readCount.load (std::memory_order_acquire));
            if (waiting < 0)
            {
                // Our position is stale: others pushed and the consumer popped since.
                position = writeCount.load (std::memory_order_relaxed);
                continue;
            }
            if ((std::size_t) waiting >= capacity)
                return false;

            auto& cell = cells[position & mask];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto difference = (std::intptr_t) sequence - (std::intptr_t) position;

            if (difference == 0)
            {
                if (writeCount.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.item = item;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (difference < 0)
            {
                return false;
            }
            else
            {
                position = writeCount.load (std::memory_order_relaxed);
            }
        }
    }

    // The one consumer thread. False when no published item waits.
    bool pop (T& item) noexcept
    {
        const auto position = readCount.load (std::memory_order_relaxed);
        auto& cell = cells[position & mask];

        if (cell.sequence.load (std::memory_order_acquire) != position + 1)
            return false;

        item = cell.item;
        cell.sequence.store (position + slots, std::memory_order_release);
        readCount.store (position + 1, std::memory_order_release);
        return true;
    }

    // How many items were claimed and not yet popped (some may still be being written).
    std::size_t size() const noexcept
    {
        return writeCount.load (std::memory_order_acquire) - readCount.load (std::memory_order_acquire);
    }

private:
    static constexpr std::size_t mask = slots - 1;

    struct Cell
    {
        std::atomic<std::size_t> sequence { 0 };
        T item {};
    };

    std::array<Cell, slots> cells;
    alignas (64) std::atomic<std::size_t> writeCount { 0 };
    alignas (64) std::atomic<std::size_t> readCount { 0 };
};
}
