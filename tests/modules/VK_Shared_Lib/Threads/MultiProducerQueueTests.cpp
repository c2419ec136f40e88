/*
 * Checks a bounded queue's capacity and order on one thread, then its behaviour when two producers
 * race one consumer. Consecutive integers serve as items, so each value shows its place in the
 * sequence.
 */
#include "VK_Shared_Lib/Threads/MultiProducerQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using varnek::MultiProducerQueue;

TEST (MultiProducerQueue, HoldsAllButOneSlotRefusesWhenFullAndKeepsOrder)
{
    auto queue = std::make_unique<MultiProducerQueue<int, 8192>>();
    ASSERT_EQ (queue->capacity, 8191u);

    for (int i = 0; i < 8191; ++i)
        ASSERT_TRUE (queue->push (i)) << i;

    EXPECT_FALSE (queue->push (-1)) << "a full ring refuses";
    EXPECT_EQ (queue->size(), 8191u);

    // One out makes room for exactly one in, across the ring's end.
    int item = -2;
    ASSERT_TRUE (queue->pop (item));
    EXPECT_EQ (item, 0);
    // The ring held 0 to 8190, so 8191 continues the run and the drain can expect 1 to 8191
    // without a gap.
    EXPECT_TRUE (queue->push (8191));
    EXPECT_FALSE (queue->push (-1));

    for (int expected = 1; expected <= 8191; ++expected)
    {
        ASSERT_TRUE (queue->pop (item));
        ASSERT_EQ (item, expected);
    }
    EXPECT_FALSE (queue->pop (item)) << "empty";
    EXPECT_EQ (queue->size(), 0u);
}

TEST (MultiProducerQueue, TwoProducersAndAConsumerLoseAndDuplicateNothing)
{
    // Small, so the ring is often full and the producers retry against the consumer.
    MultiProducerQueue<int, 64> queue;
    constexpr int perProducer = 200000;
    std::atomic<int> refused { 0 };

    auto produce = [&] (int base)
    {
        for (int i = 0; i < perProducer; ++i)
            while (! queue.push (base + i))
                refused.fetch_add (1, std::memory_order_relaxed);
    };

    // Bases 0 and 200000 give disjoint ranges, so item / perProducer names the producer: 199999
    // gives 0, 200000 gives 1.
    std::thread a (produce, 0), b (produce, perProducer);

    std::vector<int> lastSeen { -1, -1 };
    std::vector<char> seen ((size_t) (2 * perProducer), 0);
    int received = 0;

    // With duplicates and out-of-range values rejected, 400000 receipts mean every value arrived;
    // a lost one would keep this loop waiting.
    while (received < 2 * perProducer)
    {
        int item = 0;
        if (! queue.pop (item))
        {
            std::this_thread::yield();
            continue;
        }

        ASSERT_GE (item, 0);
        ASSERT_LT (item, 2 * perProducer);
        ASSERT_EQ (seen[(size_t) item], 0) << "twice: " << item;
        seen[(size_t) item] = 1;

        // Each producer's items come out in the order it pushed them.
        const int producer = item / perProducer;
        // Interleaving between producers is free; only order within each is checked.
        ASSERT_GT (item, lastSeen[(size_t) producer]);
        lastSeen[(size_t) producer] = item;
        ++received;
    }

    a.join();
    b.join();
    // Both producers have finished, so an empty queue here is final.
    int item = 0;
    EXPECT_FALSE (queue.pop (item));
}
