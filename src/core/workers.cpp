/*
 * Throttles scan workers by polling an atomic count against a limit; WorkerSlot raises the count
 * and gf_workerDone lowers it.
 */
#include "core/workers.h"

#include <algorithm>
#include <chrono>
#include <thread>

std::atomic<int32_t> g_runningWorkers{0};
std::atomic<int32_t> g_maxWorkers{1};

int32_t gf_workerLimit(unsigned hardwareThreads)
{
    // hardware_concurrency() may report 0 when it cannot tell; a limit of 0 would wait for ever.
    return std::max<int32_t>(1, static_cast<int32_t>(std::min<unsigned>(hardwareThreads, 1u << 16)));
}

void gf_resetWorkerThrottle()
{
    g_runningWorkers = 0;
    g_maxWorkers = gf_workerLimit(std::thread::hardware_concurrency());
}

void gf_waitForWorkerSlot()
{
    // The limit is clamped again here, so a stored 0 cannot block the starter while nothing runs.
    while (g_runningWorkers.load() >= std::max<int32_t>(1, g_maxWorkers.load())) {
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::microseconds(10));
    }
}

void gf_workerDone() { --g_runningWorkers; }
