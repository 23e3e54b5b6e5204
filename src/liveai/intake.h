#pragma once
// Intake of flight reports: every report the traffic reader accepted either feeds the live aircraft
// that carries its hexid (after filters against duplicates, speed jumps and reports that add nothing
// to a steady track) or makes a new live aircraft when the category and altitude rules allow it.
#include <string>
#include <vector>

#include "core/flightRecord.h"
#include "liveai/liveAircraft.h"

// Ghost callsigns (each ending "_") removed by gf_removeGhostOf; emptied by the reset and the exit.
extern std::vector<std::string> g_removedGhosts;

// One report from the front of the intake queue; called with g_reportQueueMutex held.
void gf_matchFlightRecord(FlightRecord& report);
// True when the aircraft carries the report's hexid (the report is then consumed).
bool lf_updateLiveFromRecord(FlightRecord& report, LiveAircraft& live);
void lf_newLiveFromRecord(FlightRecord& report);
void lf_createLiveAircraft(FlightRecord& report);
// At or above 10000 ft, on the ground, or more than 120 ft from the park airport's elevation.
bool lf_isCreatableAltitude(const FlightRecord& report);
// Removes the live aircraft whose callsign is this one followed by "_".
void gf_removeGhostOf(const std::string& callsign);
// A live aircraft (not being removed) carries the callsign without its last character.
bool gf_hasOriginalOf(const std::string& callsign);
