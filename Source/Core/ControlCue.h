#pragma once

#include "VoiceEvent.h"

#include <array>
#include <atomic>
#include <memory>

// The rows of a cue. Each row has exactly one writing thread; the cue has one reader.
enum ControlCueType : int
{
    audioThreadRow   = 0, // MIDI pass, keyboard handler, tempo clock, other non-message threads
    messageThreadRow = 1, // parameter changes and macro moves made on the message thread
    spareRow2        = 2  // any other thread, one at a time (the engine's writer lock)
};

// A lock-free event queue of single-writer rows read by one consumer. A read pass
// (prepare, then pop until empty) returns what the rows above row 0 held when it
// began, the highest first, each in arrival order, then row 0 live.
//
// A row holds at most (rowSize - 1) unread events. A push into a full row drops the
// new event and counts it, so unread events are never overwritten.
template <typename Event, int numRows, int log2RowSize>
class EventCue
{
public:
    static constexpr int rows = numRows;
    static constexpr int rowSize = 1 << log2RowSize;
    static constexpr int mask = rowSize - 1;

    EventCue()
        : storage (new Event[(size_t) (numRows * rowSize)])
    {
        for (int r = 0; r < numRows; ++r)
        {
            readIndex[(size_t) r].store (0);
            writeIndex[(size_t) r].store (0);
            dropped[(size_t) r].store (0);
            pending[(size_t) r] = 0;
        }
        pending[0] = 1;
    }

    virtual ~EventCue() = default;

    EventCue (const EventCue&) = delete;
    EventCue& operator= (const EventCue&) = delete;

    // Returns false (and counts the event) when the row is full.
    virtual bool push (int row, const Event& e) noexcept
    {
        auto& w = writeIndex[(size_t) row];
        const int write = w.load (std::memory_order_relaxed);
        const int next = (write + 1) & mask;

        if (next == readIndex[(size_t) row].load (std::memory_order_acquire))
        {
            dropped[(size_t) row].fetch_add (1, std::memory_order_relaxed);
            return false;
        }

        storage[(size_t) (row * rowSize + write)] = e;
        w.store (next, std::memory_order_release);
        return true;
    }

    virtual Event pop() noexcept
    {
        while (currentRow > 0 && pending[(size_t) currentRow] == 0)
            --currentRow;

        const int row = currentRow;
        auto& r = readIndex[(size_t) row];
        const int read = r.load (std::memory_order_relaxed);

        if (row == 0 && read == writeIndex[0].load (std::memory_order_acquire))
            return emptyEvent;

        if (row > 0)
            --pending[(size_t) row];

        Event e = storage[(size_t) (row * rowSize + read)];
        r.store ((read + 1) & mask, std::memory_order_release);
        return e;
    }

    // Starts a read pass.
    virtual void prepare() noexcept
    {
        pending[0] = 1;
        for (int row = 1; row < numRows; ++row)
        {
            int n = writeIndex[(size_t) row].load (std::memory_order_acquire)
                  - readIndex[(size_t) row].load (std::memory_order_relaxed);
            if (n < 0)
                n += rowSize;
            pending[(size_t) row] = n;
        }
        currentRow = numRows - 1;
    }

    // Drops everything pending. Only while no writer is active.
    virtual void clear() noexcept
    {
        for (int r = 0; r < numRows; ++r)
        {
            readIndex[(size_t) r].store (0);
            writeIndex[(size_t) r].store (0);
            pending[(size_t) r] = 0;
        }
        pending[0] = 1;
        currentRow = 0;
    }

    int numDropped (int row) const noexcept { return dropped[(size_t) row].load(); }

    int numUnread (int row) const noexcept
    {
        int n = writeIndex[(size_t) row].load() - readIndex[(size_t) row].load();
        return n < 0 ? n + rowSize : n;
    }

    const Event emptyEvent {};

private:
    std::array<std::atomic<int>, (size_t) numRows> readIndex;
    std::array<std::atomic<int>, (size_t) numRows> writeIndex;
    std::array<std::atomic<int>, (size_t) numRows> dropped;
    std::unique_ptr<Event[]> storage;
    int currentRow = 0;
    std::array<int, (size_t) numRows> pending {};
};

// One row for each kind of writer the engine has, and no more: every row's 2048
// events are memory each instance of the plug-in keeps.
template <typename Event>
class ControlCue : public EventCue<Event, 3, 11>
{
};
