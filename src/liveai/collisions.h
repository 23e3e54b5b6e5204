#pragma once
// Collision avoidance against the user's aircraft and the statically parked aircraft, the live limit
// (MAX_LIVE) and the look-up of an aircraft's object id by callsign.
#include <string>

#include "liveai/liveAircraft.h"

// The user is airborne: removes the aircraft when it is about to cross the user's path or lies on
// the user's runway line; true when it was removed.
bool gf_collisionAvoidanceAir(LiveAircraft& live);
// The user is on the ground: at most one live or statically parked aircraft where the user stands.
void gf_collisionAvoidanceGround();
// With COLLISION_LIVE_PARKED_GND: each taxiing live aircraft that moved since its last test against
// the statically parked aircraft (the first it would hit is removed).
void gf_collisionAvoidanceLiveParked();
// Removes the live aircraft farthest from the user when it is more than distanceNm + 0.1 nm away;
// true when nothing was removed.
bool gf_removeFarthestLiveFailed(double distanceNm);
// Removes the farthest live aircraft until MAX_LIVE holds (nothing for -1).
void gf_enforceMaxLive();
// The object id of the callsign typed in CALLSIGN_2_OBJECTID.
void gf_showCallsignObjectId();
// Callsign2ObjectId.txt: one line per live aircraft in the simulator.
void gf_writeCallsignObjectIds();
std::string lf_callsignObjectIdLine(const LiveAircraft& live);
