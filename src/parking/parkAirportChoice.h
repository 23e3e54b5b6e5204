#pragma once
// Static parking happens at one airport at a time, the park airport. Every 16 seconds of a traffic run
// the update decides whether there is one, which, and when to leave it: on the ground the closest
// airport with an airport file, in the air the head of the park airport list while it is within
// AIRPORT_RANGE nm and the user aircraft at most AIRPORT_HEIGHT ft above the ground. A chosen airport
// has its stands loaded and planned at the next update; leaving removes its parked aircraft and saves
// what was learned there. Run thread.
#include <string>

#include "core/geodesy.h"

// The periodic step: the start of a traffic run calls it with true, the main loop with false.
void gf_updateStaticParking(bool showStatus);
// Removes the parked aircraft and ends static parking; also the exit path's call.
void gf_leaveParkAirport();

// An airport was chosen and its stands are to be loaded at the next update.
extern bool g_parkAirportChosen;
// Forgets the chosen flag and the position of the last update (reset of a run, tests).
void gf_resetParkAirportChoice();

// Steps of the update, exposed for the tests.
void lf_chooseParkAirport(const LatLon& position, double heightAboveGroundFt, bool showStatus);
void lf_checkParkAirportInSight(const LatLon& position, double heightAboveGroundFt);
bool lf_setParkAirport(const std::string& icao);
void lf_startLiveCallsignCollection(bool showStatus);
// Empty on success, else the error text to show.
std::string lf_loadParkAirportStands();
// Saves learned updates and forgets the park airport.
void lf_endStaticParking();
