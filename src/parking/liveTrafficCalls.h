#pragma once
// What static parking asks of live traffic, which sits below it: the aircraft standing at the park
// airport, their removal, the parking controls and the live limit. The one place that reaches into
// live traffic's lists, so the plan and the adjustment work on plain copies.
#include <cstdint>
#include <string>
#include <vector>

#include "core/weekSlot.h"
#include "parking/occupancy.h"

// One live aircraft parked at a stand.
struct LiveParkedView {
    std::string callsign;
    int32_t standNumber = 0;
    int32_t parkedMinutes = 0;
};

// The statically parked aircraft and the live parked callsigns as they stand now (not yet indexed).
PlanOccupancy lf_planOccupancy();
// Locks the parking controls while a plan is made or adjusted, unlocks them when it has been used up.
void lf_setParkingControlsBusy(bool busy);
// The controls are locked (a plan is being made or created).
bool lf_parkingControlsBusy();
// Static parked aircraft in the simulator (simState 2 or 4); with addToSum their parked half-hours up
// to now are added to the sum.
int32_t lf_countStaticInSimulator(int64_t& sumHalfHours, WeekSlot now, bool addToSum);
// Refreshes the main window's live parked average.
void lf_showLiveParkedAverage();
// Leaving the park airport: every static parked aircraft removed, every live aircraft parked at a
// stand removed or its creation withdrawn, and the live aircraft in the simulator lose their stands.
void lf_removeParkedAtAirport();
// MAX_LIVE applied again after it changed.
void lf_enforceMaxLive();
// The live parked aircraft reviewed (those parked too long removed unless INITIAL_LOAD_ONLY) and
// listed by parked minutes, ascending.
std::vector<LiveParkedView> lf_reviewLiveParked();
// Removes that many live parked aircraft, the longest parked first.
void lf_removeLongestParkedLive(int32_t count);
// Removes the first live aircraft parked on the stand with this number (a departure that left it keeps
// its number and is never the one).
void lf_removeLiveOnStand(int32_t standNumber);
// Removes the static parked aircraft with this callsign on this stand that is in the simulator
// (simState 2); one already being removed is never taken again. False when there is none.
bool lf_removeStaticOnStand(int32_t standNumber, const std::string& callsign);
// Empties live traffic's live parked list.
void lf_clearLiveParkedList();
