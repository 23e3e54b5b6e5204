#pragma once
// The parking adjustment, every 20 minutes while the park airport's file is loaded: the static parked
// aircraft that still fit stay, those whose flight is now live, that were replaced in the schedule or
// that are surplus go, those about to depart are created again under their departure callsign, and
// new ones are planned for the stands that became free, so that the parked aircraft again match the
// wanted count. Run thread.
#include <cstdint>
#include <string>
#include <vector>

#include "airportdata/stands.h"
#include "core/weekSlot.h"
#include "parking/liveTrafficCalls.h"
#include "parking/occupancy.h"

// A static parked aircraft that keeps its place.
struct StaticStayer {
    StaticStayer(std::string callsign, std::string csPrefix, std::string csSuffix, std::string registration,
                 const OccupantAircraft& aircraft, WeekSlot parkedSlot, int32_t standNumber, bool leaving);

    std::string callsign;
    std::string csPrefix;      // the callsign it was seen with on the stand
    std::string csSuffix;      // the flight it leaves as; may be empty
    std::string registration;
    std::string airline;
    std::string type;
    WeekSlot parkedSlot = 0;   // since when it stands there
    int32_t standNumber = 0;
    bool leaving = false;      // its schedule does not continue into the next half-hour
};

// A static parked aircraft to be removed.
struct StaticRemoval {
    std::string callsign;
    int32_t standNumber = 0;
};

extern std::vector<StaticStayer> g_staticStayers;
extern std::vector<StaticRemoval> g_staticRemovals;

// One adjustment (the main loop calls it when a park airport with stands is loaded).
void gf_adjustStaticParking();

// Steps of the adjustment, exposed for the tests.
void lf_collectStaticStayers(WeekSlot slot, const PlanOccupancy& occupancy);
void lf_reviewStaticAircraft(WeekSlot slot, const OccupantAircraft& aircraft);
// A plan entry on the neighbour stand would touch the aircraft: the earlier parked of the two gives
// way (true). False when no entry there touches it.
bool lf_checkNeighbourCollision(WeekSlot slot, const OccupantAircraft& aircraft, double halfWingspanNm,
                                int32_t neighbour);
// The stand's schedule still has the aircraft within the fit window reached by the last search.
bool lf_optionStillDue(WeekSlot slot, int32_t standNumber, const OccupantAircraft& aircraft);
// The option is the stayer's arrival at the slot's day: sets leaving from the next half-hour (true).
bool lf_markLeavingStayer(StaticStayer& stayer, WeekSlot slot, const std::string& strippedCallsign,
                          const StandOption& option, const Stand& stand);
// Until at most `wanted` aircraft remain: the plan's last entry goes, then the last stayer (the
// earliest parked, as a removal), then, with INITIAL_LOAD_ONLY off, the longest parked live aircraft;
// it stops when nothing may go.
void lf_cutToWanted(int32_t wanted, std::vector<LiveParkedView>& liveParked);
// Every leaving stayer becomes a removal plus a new plan entry under its departure callsign.
void lf_replanLeavingStayers(WeekSlot slot);
