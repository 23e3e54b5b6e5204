// A slow piece of work on a thread of its own, and what its owner may do while it runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/backgroundTask.h"

using namespace std::chrono_literals;

namespace {

// A task that does not give up when asked (a transfer stuck where it cannot look at its abort flag) is
// left to end on its own; until it has, no second task starts beside it, which would write the same
// files.
TEST(BackgroundTask, ATaskLeftToEndOnItsOwnKeepsTheNextOneWaiting)
{
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    BackgroundTask task;
    ASSERT_TRUE(task.start([&](const std::atomic<bool>&) {
        ++runs;
        while (!release) std::this_thread::sleep_for(1ms);
    }));
    task.stop(20ms);
    EXPECT_TRUE(task.running());
    EXPECT_FALSE(task.finished());
    EXPECT_FALSE(task.start([&](const std::atomic<bool>&) { ++runs; }));

    release = true;
    for (int i = 0; i < 5000 && task.running(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(task.running());
    ASSERT_TRUE(task.start([&](const std::atomic<bool>&) { ++runs; }));
    for (int i = 0; i < 5000 && !task.finished(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(task.finished());
    EXPECT_EQ(runs.load(), 2);
    task.stop(1000ms);
}

} // namespace
