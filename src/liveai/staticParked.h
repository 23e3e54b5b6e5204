#pragma once
// Statically parked aircraft in the simulator: the plan's entries become AI objects one at a time,
// and statics give way to a live twin, the reserved stand, a live flight that turns out to be the
// same aircraft, or a flush.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "airportdata/standUse.h"
#include "liveai/liveAircraft.h"

// The last hexid given to a statically parked aircraft (1, 2, ... 9999, then 1 again).
extern int32_t g_staticHexidCounter;

// The plan's last entry: its creation queued, or dropped.
void gf_createNextStaticParked();
// The callsign of a planned aircraft with coupled callsigns ("*" tail).
std::string lf_staticCallsign(const StaticParkedEntry& entry);
// The statically parked aircraft is the same aircraft as the live one (registration or callsign).
bool gf_parkedReplacedByLive(const LiveAircraft& live, const AiAircraft& parked);
// The once-a-second replacement test of one live aircraft: the first static it replaces is removed.
void gf_removeReplacedParked(const LiveAircraft& live);
// All statically parked aircraft: removed, or their queued creation withdrawn.
void gf_removeStaticParked();
// The reserved stand is kept free.
void gf_clearReservedStand();
// The statics in the simulator by the callsign their live twin has (theirs without the "*") and by
// registration: each key leads to the first such static, and on through the others in list order.
// Built once per twin check; it points into g_staticParkedAircraft, which must not change meanwhile.
struct ParkedTwinIndex {
    std::unordered_map<std::string_view, int32_t> firstByCallsign;
    std::unordered_map<std::string_view, int32_t> firstByRegistration;
    std::vector<int32_t> nextByCallsign;      // the next static with the same key; -1 at the end
    std::vector<int32_t> nextByRegistration;
};
void gf_indexParkedTwins(ParkedTwinIndex& index);
// A live aircraft on the ground with a static twin in the simulator (callsign with "*", or the same
// registration): the first such twin goes.
void gf_removeParkedTwin(const LiveAircraft& live, const ParkedTwinIndex& index);
// The twin check: every live aircraft in turn.
void gf_removeParkedTwins();
