/*
 * Checks how the number of running workers is bounded and how a worker is counted in and out. The
 * tests share the global counters g_runningWorkers and g_maxWorkers, so those that start or count
 * workers set them first. A worker goes through three steps: wait for a slot, raise the count, and
 * lower it when done.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/workers.h"

TEST(Workers, LimitIsAtLeastOne)
{
    EXPECT_EQ(gf_workerLimit(0), 1);
    EXPECT_EQ(gf_workerLimit(1), 1);
    EXPECT_EQ(gf_workerLimit(16), 16);
    gf_resetWorkerThrottle();
    EXPECT_EQ(g_runningWorkers.load(), 0);
    EXPECT_GE(g_maxWorkers.load(), 1);
}

TEST(Workers, NeverMoreThanTheLimitRun)
{
    for (const int32_t limit : {0, 1, 3}) {  // a limit of 0 still lets one worker run
        SCOPED_TRACE(limit);
        g_runningWorkers = 0;
        g_maxWorkers = limit;
        // The highest count handed to a worker in this round.
        std::atomic<int32_t> peak{0};
        std::vector<std::thread> workers;
        for (int i = 0; i < 12; ++i) {
            gf_waitForWorkerSlot();
            // Raised on the thread that waited, before the worker starts, so the next wait already
            // sees this worker.
            const int32_t running = ++g_runningWorkers;
            workers.emplace_back([&peak, running] {
                int32_t seen = peak.load();
                // A failed exchange reloads seen, so the loop ends once a value at least as high
                // is stored.
                while (running > seen && !peak.compare_exchange_weak(seen, running)) {}
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                gf_workerDone();
            });
        }
        for (std::thread& worker : workers) worker.join();
        EXPECT_EQ(g_runningWorkers.load(), 0);
        EXPECT_LE(peak.load(), std::max(1, limit));
        EXPECT_GE(peak.load(), 1);
    }
    gf_resetWorkerThrottle();
}

TEST(WorkerSlot, CountsInAtOnceAndOutExactlyOnce)
{
    g_runningWorkers = 0;
    {
        WorkerSlot slot;
        EXPECT_EQ(g_runningWorkers.load(), 1);
        WorkerSlot moved(std::move(slot));  // handed to the worker: still one
        EXPECT_EQ(g_runningWorkers.load(), 1);
        moved.release();
        EXPECT_EQ(g_runningWorkers.load(), 0);
        moved.release();
        EXPECT_EQ(g_runningWorkers.load(), 0);
    }
    EXPECT_EQ(g_runningWorkers.load(), 0);  // neither the moved-from nor the released guard counts again
}
