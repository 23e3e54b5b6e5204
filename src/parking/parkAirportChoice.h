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

// Whether the server keeps an airport's file, and its download, are asked on a worker: the update
// waits while a fetch is pending, and the main loop takes the answer at a later step (every step),
// going on as the update would have gone on. Leaving the airport or a reset stops the worker.
bool gf_parkAirportFetchPending();
// The worker has answered; the next gf_takeParkAirportFetch goes on with the answer.
bool gf_parkAirportFetchAnswered();
void gf_takeParkAirportFetch();
// The worker asked to give up and waited for (bounded); a pending answer is dropped. The end of the
// main loop calls it: the exit then waits for no transfer.
void gf_stopParkAirportFetch();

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
// The reading part of the load, from a path already found (a server path with `downloaded` read from
// its download); a non-empty `failed` is the error met before reading.
std::string lf_readParkAirportStands(const std::string& path, const std::string& failed, bool downloaded = false);
// The choice on the ground once it is known whether the airport has a file.
void lf_chooseOnTheGround(const std::string& icao, bool fileFound, bool showStatus);
// The load of a file that comes from the server starts on the worker (true); false for a local file.
bool lf_startStandsFetch();
// The end of the loading update: the plan, or the error shown and static parking ended.
void lf_finishStandsLoad(const std::string& error);
// Saves learned updates and forgets the park airport.
void lf_endStaticParking();
