#pragma once
// The aircraft counters of the main window (live, parked live, parked static) and the parking
// panel's copy of the reserved stand. Recounted on the run thread, by its once-a-second work
// and by the idle step while no flight runs; each panel is repainted only when what it shows
// changed.
#include <cstdint>
#include <string>

// Run thread: recounts the three counters from the run's lists and copies the reserved stand.
void gf_updateCounters();

// The second half of gf_updateCounters, given the counts: stores each that changed and
// invalidates the header panel (live) or the parking panel (parked live, parked static).
void lf_storeCounters(int32_t parkedLive, int32_t live, int32_t parkedStatic);
// Copies the run thread's reserved stand for the parking panel; repaints it when it changed.
void lf_storeReservedStand(const std::string& stand);
// The reserved stand as the parking panel shows it (any thread).
std::string gf_reservedStandShown();
