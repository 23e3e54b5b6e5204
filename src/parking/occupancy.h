#pragma once
// What the stand search knows of the aircraft already standing at the park airport: the statically
// parked aircraft (neighbour clearance, keeping an aircraft on its stand) and the callsigns of the
// live aircraft parked at stands. Copied from live traffic's lists once per calculation and indexed by
// stand number, so the search never walks the aircraft list for each option.
#include <cstdint>
#include <string>
#include <vector>

#include "core/weekSlot.h"

// One statically parked aircraft as the search and the adjustment see it.
struct OccupantAircraft {
    std::string callsign;
    std::string airline;
    std::string type;
    double latitude = 0.0;   // degrees: where it stands
    double longitude = 0.0;
    int32_t standNumber = 0;  // 0: none
    int32_t simState = 0;     // 1 queued, 2 in the simulator, 4 being removed
    std::string coupledCallsign1;  // the callsign it was seen with on the stand
    std::string coupledCallsign2;  // the flight it leaves as; may be empty
    std::string registration;
    WeekSlot parkedSlot = 0;
    bool standsInForLive = false;
};

struct PlanOccupancy {
    // In the order of the statically parked aircraft list.
    std::vector<OccupantAircraft> statics;
    // Callsigns of the live aircraft parked at stands; index() sorts them for the lookup.
    std::vector<std::string> liveParkedCallsigns;

    // Filled by index(): per stand number, the first static in the simulator (simState 2) on it (-1
    // none) with its half wingspan, and the statics of every state on it, in list order
    // (byStand[standBegin[n]] .. byStand[standBegin[n + 1] - 1]).
    std::vector<int32_t> firstReady;
    std::vector<double> firstReadyHalfWingspan;
    std::vector<int32_t> standBegin;
    std::vector<int32_t> byStand;

    // Builds the indexes for stand numbers 1..standCount (statics on other numbers are left out) and
    // sorts the live parked callsigns.
    void index(int32_t standCount);
    // The first static in the simulator on stand `number`; nullptr when none.
    const OccupantAircraft* firstReadyOn(int32_t number) const;
    // After index().
    bool isLiveParkedCallsign(const std::string& callsign) const;
};
