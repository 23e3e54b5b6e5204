#pragma once
// Creation of live AI aircraft: the per-step checks of an aircraft waiting for its first point
// (collisions with the user, the live limit, blocked callsigns, ghosts, reference data, livery),
// then where it starts (air, taxi or a stand of the park airport) and its initial position.
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "airportdata/stands.h"
#include "liveai/liveAircraft.h"
#include "simlink/commandQueues.h"

// Hexids whose creation is decided; the AI cycle takes the last one per step.
extern std::vector<uint32_t> g_createIds;
// Live creations, sent one per 50 AI steps.
extern std::deque<AiCreateRequest> g_liveCreateQueue;
// Match keys of aircraft for which no livery was found; such aircraft are dropped at once.
extern std::set<std::string> g_unmatchedAircraft;
// The livery title given to each hexid, so an aircraft seen or created again keeps it.
extern std::unordered_map<uint32_t, std::string_view> g_hexidLiveries;

// The step of an aircraft in simState 0.
void lf_creationStep(LiveAircraft& live);
void lf_prepareCreation(LiveAircraft& live);
bool lf_matchLiveLivery(LiveAircraft& live);
// The creation request of a live aircraft from its position, callsign, livery and hexid.
AiCreateRequest gf_liveCreateRequest(const LiveAircraft& live);
// Withdraws every queued creation with this callsign (also a hexid still in g_createIds) and erases
// its live aircraft (the last element moves into its place); true when any was found.
bool gf_cancelLiveCreation(const std::string& callsign);
// The statically parked aircraft on the stand and those on its neighbours too close for the
// newcomer's wingspan are removed (their creation withdrawn).
void lf_makePlaceForLive(const LiveAircraft& newcomer, const Stand& stand);
