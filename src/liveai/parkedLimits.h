#pragma once
// Live aircraft parked at stands of the park airport (phase 6, in the simulator): their count and
// average parked time for the main window, the parking adjustment's review (too long parked ones go,
// the others are handed to static parking in g_liveParkedList), the limit that keeps live and static
// parked aircraft within the wanted count, and the removal of the longest parked on request.
#include <cstdint>
#include <vector>

#include "liveai/liveAircraft.h"

// One live parked aircraft by how long it has stood.
struct LiveParkedSeconds {
    uint64_t hexid = 0;
    int64_t parkedSeconds = 0;
};

// The number of live parked aircraft; with update set also MainWindow::liveAverageFit (hours).
int32_t gf_showLiveParkedAverage(bool update);
// Counts one aircraft when it is live parked; with a sum, adds its parked half-hours up to now.
bool lf_addLiveParkedDuration(const LiveAircraft& live, int64_t* sumHalfHours, WeekSlot now);
// Parking adjustment: removes those parked too long (unless INITIAL_LOAD_ONLY) and lists the others,
// ascending by parked minutes, in g_liveParkedList.
void gf_reviewLiveParked();
// The live parked aircraft, longest parked first.
void lf_liveParkedBySeconds(std::vector<LiveParkedSeconds>& list);
// extra: 1 when a live aircraft is about to be created at a stand, 0 when one has just parked and
// taught its stand. Removes at most one live parked (the longest) and one statically parked aircraft
// (the one parked latest) to keep within MainWindow::maxParkCount.
void gf_enforceParkedLimit(int32_t extra);
// The n longest parked live aircraft are removed.
void gf_removeLongestParkedLive(int32_t n);
