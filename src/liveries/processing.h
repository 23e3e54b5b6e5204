#pragma once
// Turns the sorted livery list, once per process, into the livery tables, the registration
// codes and the similar types.
#include <atomic>

// The tables of this process are built.
extern std::atomic<bool> g_liveriesProcessed;

// After a scan or a cache read. A pending reset (switch of simulator) empties the tables first.
void lf_processScannedLiveries();
