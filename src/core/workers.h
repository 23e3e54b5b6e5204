#pragma once
// The throttle of the scan workers: the one starting thread waits for a slot, then counts the worker in;
// each worker counts itself out as its last action.
#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> g_runningWorkers;
extern std::atomic<int32_t> g_maxWorkers;

// The limit for a machine with this many hardware threads: the count itself, at least 1 (the system
// may report 0 when it does not know).
int32_t gf_workerLimit(unsigned hardwareThreads);
// Start-up: no worker running, the limit from the hardware thread count.
void gf_resetWorkerThrottle();
// Returns once fewer than g_maxWorkers (at least 1) workers run; polls every 10 µs. Does not take the slot.
void gf_waitForWorkerSlot();
void gf_workerDone();

// One scan worker's place in the throttle: counted in when made (before its thread starts), counted out
// exactly once, by release() or at the end of its life, whichever comes first. The starting thread makes
// it, moves it into the worker, and the worker's end releases it; when the start fails the guard that
// stayed behind counts the worker out.
class WorkerSlot {
public:
    WorkerSlot() { g_runningWorkers.fetch_add(1); }
    ~WorkerSlot() { release(); }
    WorkerSlot(WorkerSlot&& other) noexcept : counted_(other.counted_) { other.counted_ = false; }
    WorkerSlot& operator=(WorkerSlot&&) = delete;
    WorkerSlot(const WorkerSlot&) = delete;
    WorkerSlot& operator=(const WorkerSlot&) = delete;

    void release()
    {
        if (counted_) {
            counted_ = false;
            gf_workerDone();
        }
    }

private:
    bool counted_ = true;
};
