#pragma once
// Arrival and parking at the park airport: the trigger of the stand search at the end of a taxi, the
// choice of a stand and the path onto it, the parked state, and leaving a stand by push back or by
// pulling out. The members of LiveAircraft that belong here are declared with the record.
#include <cstdint>

#include "liveai/liveAircraft.h"

// The path onto a stand takes at least this many AI steps.
inline constexpr int32_t g_minStandPathTicks = 100;

// At the end of a taxi segment set-up (phases 2 to 5): seeks a stand for an aircraft that stopped.
void lf_arrivalTrigger(LiveAircraft& live);
// Predicates over g_liveAircraft of the stand choice: a parked aircraft on the chosen stand, and one
// on a neighbour stand too close for the two wingspans (each removed, with its log line).
bool lf_removeLiveOnStand(int32_t standNumber, LiveAircraft& live);
bool lf_removeLiveOnNeighbour(int32_t neighbourNumber, const LiveAircraft& arriving, int32_t chosenNumber,
                              LiveAircraft& live);
// The ground set-up of a parked aircraft (phase 6), and of one pushing back or waiting after it
// (phases 0 and 1).
void lf_parkedSetUp(LiveAircraft& live);
void lf_pushBackSetUp(LiveAircraft& live);
// Leaving the stand backwards (2.5 stand radii behind, then turned) or forwards (two half wingspans).
void lf_pushBack(LiveAircraft& live);
void lf_pullOut(LiveAircraft& live);
