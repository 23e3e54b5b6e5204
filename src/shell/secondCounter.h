#pragma once
// The run's once-a-second count: 0 when the main loop starts, +1 at every consumed tick, back to
// 0 once a day and at a restart. The main loop counts it; the main window reads it on the GUI
// thread (how long a parking change takes to respond), so it is atomic.
#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> g_secondCounter;
