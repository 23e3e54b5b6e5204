/*
 * Removes AI aircraft that come too close to the user or to each other, keeps the number of live
 * aircraft within its limit, and shows or writes which callsign has which object id. The tests for
 * live aircraft and for the limit consider only objects in state g_simReady. In the air and ahead
 * of a landing user, closeness is the sideways distance from a heading line; on the ground it is
 * the sum of the half wingspans. The ground tests remember the last tested position, so standing
 * still costs almost nothing.
 */
#include "liveai/collisions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/folders.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/mainWindow.h"
#include "core/settings.h"
#include "core/status.h"
#include "core/textFile.h"
#include "liveai/aiCycle.h"
#include "simlink/userAircraft.h"

namespace {
// An aircraft must be farther than the best so far by more than this to replace it, so the result
// is the farthest only to within 0.1 nm.
constexpr double s_giveWayNm = 0.1;

LatLon lf_userAt() { return {g_userSnapshot.latitude, g_userSnapshot.longitude}; }

// Feet across between a line through `from` along `direction` and a point `d` nm away on `bearing`.
double lf_lateralFeet(double d, double direction, double bearing) {
    // The absolute sine treats ahead and behind alike, and the bearing may be taken from either
    // end. At 2 nm and 3 degrees off the line this gives about 636 ft.
    return d * g_feetPerNm * std::fabs(std::sin(gf_angleDiff(bearing, direction)));
}

// An unknown wingspan counts as zero, which leaves only the other aircraft's half.
double lf_userHalfWingspan() { return gf_userHalfWingspan().value_or(0.0); }

// Two aircraft on the ground touch when they are within both half wingspans (x 1.1 for the margin).
// Most are told apart by their latitudes alone, without the haversine's trigonometry.
bool lf_withinWingspans(const LatLon& a, const LatLon& b, double halfWingspanA, double halfWingspanB) {
    // Half wingspans of 0.010 and 0.015 nm give a reach of 0.0275 nm.
    const double reach = (halfWingspanA + halfWingspanB) * 1.1;
    return !gf_latitudeShowsFarther(a, b, reach) && gf_distanceNm(a, b) <= reach;
}

// The user's last position at the ground test of the statically parked aircraft.
LatLon s_lastParkedTestPosition{};
}  // namespace

// Returns true if the aircraft was removed, after which the caller should not go on using it.
bool gf_collisionAvoidanceAir(LiveAircraft& live) {
    if (live.simState != g_simReady) return false;
    const LatLon user = lf_userAt();
    const LatLon at = gf_positionOf(live);
    const double d = gf_distanceNm(user, at);
    // The bearing only for the few aircraft near enough to matter (this runs for every live aircraft).
    if (!live.onGround) {
        // Airborne traffic is measured against its own heading line: the user within 700 ft of it,
        // ahead or behind, is in its way.
        if (d <= 4.0 && std::fabs(live.position.altitude - g_userSnapshot.altitude) < 1000.0 &&
            lf_lateralFeet(d, live.position.heading, gf_initialBearing(user, at)) <= 700.0) {
            gf_removeAiAircraft(live);
            return true;
        }
        return false;
    }
    // For traffic on the ground the line is the user's heading, and only while the user is below
    // 500 ft. This clears what stands within 50 ft of the centre of the path.
    if (g_userSnapshot.heightAboveGround < 500.0 && d <= 1.0 &&
        lf_lateralFeet(d, g_userSnapshot.heading, gf_initialBearing(user, at)) <= 50.0) {
        gf_removeAiAircraft(live);
        return true;
    }
    return false;
}

// Removes at most one aircraft per call. A hit among the live aircraft returns before the parked
// ones are tested; those wait for a later call.
void gf_collisionAvoidanceGround() {
    const LatLon user = lf_userAt();
    const double userHalf = lf_userHalfWingspan();
    for (LiveAircraft& live : g_liveAircraft) {
        if (!live.onGround || live.simState != g_simReady) continue;
        if (lf_withinWingspans(user, gf_positionOf(live), userHalf, live.halfWingspanNm)) {
            gf_removeAiAircraft(live);
            return;
        }
    }
    // Parked aircraft do not move, so the result can change only when the user does. The position
    // is stored before the loop, so after a removal the next parked test waits for the user to
    // move.
    if (user.latitude == s_lastParkedTestPosition.latitude && user.longitude == s_lastParkedTestPosition.longitude)
        return;
    s_lastParkedTestPosition = user;
    for (AiAircraft& parked : g_staticParkedAircraft) {
        if (parked.simState != g_simReady) continue;
        if (lf_withinWingspans(user, {parked.standLatitude, parked.standLongitude}, userHalf, parked.halfWingspanNm)) {
            gf_removeAiAircraft(parked);
            return;
        }
    }
}

// Returns true if the parked aircraft was removed. It is tested at its stand position, this
// aircraft at its current one.
bool LiveAircraft::removeCollidingParked(AiAircraft& parked) const {
    if (parked.simState != g_simReady) return false;
    if (!lf_withinWingspans(gf_positionOf(*this), {parked.standLatitude, parked.standLongitude}, parked.halfWingspanNm,
                            halfWingspanNm))
        return false;
    if (LOG.current)
        gf_log(qel::format("{:8}: {:8} removed for collision avoidance with live {}", gf_standIdText(parked.standId),
                           parked.callsign, callsign));
    gf_removeAiAircraft(parked);
    return true;
}

// Returns true when no aircraft lies more than 0.1 nm beyond distanceNm, and false when a
// candidate was found.
bool gf_removeFarthestLiveFailed(double distanceNm) {
    const LatLon user = lf_userAt();
    double best = distanceNm;
    const LiveAircraft* candidate = nullptr;
    for (const LiveAircraft& live : g_liveAircraft) {
        if (live.simState != g_simReady) continue;
        const double d = gf_distanceNm(user, gf_positionOf(live));
        if (d > best + s_giveWayNm) {
            candidate = &live;
            best = d;
        }
    }
    if (candidate == nullptr) return true;
    // The loop holds a const pointer, so the record is looked up again by hexid for the removal.
    if (LiveAircraft* farthest = gf_findLive(candidate->hexid)) gf_removeAiAircraft(*farthest);
    return false;
}

void gf_enforceMaxLive() {
    const int32_t maxLive = MAX_LIVE.current;
    if (maxLive == -1) return;
    const auto inSimulator = std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(),
                                           [](const LiveAircraft& live) { return live.simState == g_simReady; });
    // One removal for each aircraft over the limit: with 23 in the simulator and a limit of 20 the
    // loop runs three times. The bound of -1.0 lets even an aircraft at distance 0 qualify.
    for (auto i = static_cast<int64_t>(maxLive); i < inSimulator; ++i) gf_removeFarthestLiveFailed(-1.0);
}

// Needs an exact match and takes the first one. Without a match the old text is cleared, so no
// stale object id stays on show.
void gf_showCallsignObjectId() {
    const std::string typed = CALLSIGN_2_OBJECTID.get();
    for (const LiveAircraft& live : g_liveAircraft) {
        if (live.simState != g_simReady || live.callsign != typed) continue;
        g_selectedObjectId = live.objectId;
        gf_setDisplayText(MainWindow::callsignObjectIdText, qel::format("= {}", live.objectId), g_optionPanel);
        return;
    }
    gf_setDisplayText(MainWindow::callsignObjectIdText, {}, g_optionPanel);
    gf_setStatus(qel::format("callsign \"{}\" is unknown", typed), true);
}

std::string lf_callsignObjectIdLine(const LiveAircraft& live) {
    const std::string parked =
        live.phase == g_phaseParked ? qel::format("Parked at {}", gf_standIdText(live.standId)) : std::string();
    return qel::format("{} {:9} {} {}: {} {}", live.onGround ? "Gnd" : "Air", live.callsign, live.airline, live.type,
                       live.objectId, parked);
}

void gf_writeCallsignObjectIds() {
    std::vector<std::string> lines;
    for (const LiveAircraft& live : g_liveAircraft)
        if (live.simState == g_simReady) lines.push_back(lf_callsignObjectIdLine(live));
    // Every line begins with Air or Gnd followed by the callsign, so the plain text order puts
    // airborne aircraft first and sorts each group by callsign.
    std::sort(lines.begin(), lines.end());
    OutFile file;
    if (!file.open(g_callsignObjectIdsPath)) return;
    for (const std::string& line : lines) file.stream() << line << '\n' << std::flush;
    file.close();
}

void gf_collisionAvoidanceLiveParked()
{
    if (!COLLISION_LIVE_PARKED_GND.current.load() || g_staticParkedAircraft.empty()) return;
    // What the AI step reads of each record is in the caches; the position last checked is not, and
    // is asked for ahead. An aircraft standing where it was checked is passed by on that line alone.
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i) {
        if (i + ahead < g_liveAircraft.size()) __builtin_prefetch(&g_liveAircraft[i + ahead].parkedCheckLatitude);
        LiveAircraft& live = g_liveAircraft[i];
        if (!live.onGround || (live.phase != g_phaseTaxi && live.phase != g_phaseToStand) ||
            live.simState != g_simReady)
            continue;
        if (live.position.latitude == live.parkedCheckLatitude && live.position.longitude == live.parkedCheckLongitude)
            continue;
        // Checked before the position is stored, so an aircraft whose flags clear while it stands
        // still is tested after all.
        if (live.takeoffStarted || live.landed) continue;
        live.parkedCheckLatitude = live.position.latitude;
        live.parkedCheckLongitude = live.position.longitude;
        // At most one parked aircraft goes per tested position; a second one in reach is found
        // once this aircraft has moved.
        for (AiAircraft& parked : g_staticParkedAircraft)
            if (live.removeCollidingParked(parked)) break;
    }
}
