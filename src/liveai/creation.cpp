/*
 * Turns a tracked live aircraft into a creation in the simulator, or drops it. lf_creationStep
 * takes a waiting aircraft through ordered checks that let it wait, drop its front point for a
 * later try, mark it for removal or pass it to lf_prepareCreation. That one settles livery and
 * starting phase, and near the park airport lf_parkingDecision may clear a stand and put the
 * aircraft on it. lf_create then fills the position, sets the queued state and adds the hexid to
 * g_createIds. gf_liveCreateRequest reads that position, and gf_cancelLiveCreation withdraws what
 * still waits in g_createIds or g_liveCreateQueue.
 */
#include "liveai/creation.h"
#include "liveai/parkedLimits.h"

#include <algorithm>
#include <cmath>

#include "airportdata/parkAirport.h"
#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/timeText.h"
#include "liveai/aiCycle.h"
#include "liveai/collisions.h"
#include "liveai/flightPlans.h"
#include "liveai/intake.h"
#include "liveries/matching.h"
#include "realtraffic/reportQueue.h"
#include "refdata/dbase.h"
#include "refdata/wingspans.h"
#include "simlink/hooks.h"
#include "simlink/userAircraft.h"

std::vector<uint32_t> g_createIds;
std::deque<AiCreateRequest> g_liveCreateQueue;
std::set<std::string> g_unmatchedAircraft;
std::unordered_map<uint32_t, std::string_view> g_hexidLiveries;

namespace {
constexpr double s_userGroundClearNm = 0.08099352051835854;  // 150 m
constexpr double s_heldClearNm = 500.0 / 1852.0;            // 500 m
constexpr double s_parkAirportNm = 5.0;
constexpr double s_searchLastNm = 0.018898488120950324;     // 35 m
constexpr double s_standSearchNm = 0.029697624190064796;    // 55 m
constexpr double s_groundPitch = 0.010471975511965976;      // 0.6 degrees
constexpr double s_airPitch = -0.05235987755982989;         // -3 degrees
constexpr std::size_t s_liveQueueLimit = 10;

LatLon lf_userAt() { return {g_userSnapshot.latitude, g_userSnapshot.longitude}; }
bool lf_endsWithUnderscore(const std::string& text) { return !text.empty() && text.back() == '_'; }

// Drops the front point; an emptied track drops the aircraft at the next step.
void lf_dropFront(LiveAircraft& live) {
    if (!live.track.empty()) live.track.pop_front();
}

// Only sets the mark and erases nothing, so the reference held by the running step stays valid.
// lf_create refuses an aircraft that carries the mark.
void lf_dropAircraft(LiveAircraft& live) { live.removePending = true; }

// Aircraft still waiting for their first point are in neither state, so they don't count toward
// MAX_LIVE.
int32_t lf_liveInOrToSimulator() {
    return static_cast<int32_t>(std::count_if(g_liveAircraft.begin(), g_liveAircraft.end(), [](const LiveAircraft& a) {
        return a.simState == g_simQueued || a.simState == g_simReady;
    }));
}

// The user on the ground; true when the front point was dropped.
bool lf_heldOnGround(LiveAircraft& live) {
    const TrackPoint& front = live.track.front();
    const double userSpeed = g_userSnapshot.groundSpeed;
    const double toUser = gf_distanceNm(lf_userAt(), gf_pointAt(front));
    // heldForUser was set by lf_heldInAir while the user flew. With the user standing, a held
    // aircraft rolling at 5 kt is still dropped at 400 m but may go on at 600 m. At more than 8 kt
    // on either side it is held at any distance.
    if (live.heldForUser &&
        (userSpeed > 8.0 || (!front.airborne && (front.gs > 8.0 || toUser < s_heldClearNm)))) {
        lf_dropFront(live);
        return true;
    }
    // This applies to aircraft that were never held as well, but only to a front point on the
    // ground.
    if (COLLISION_USER_GND.current && !front.airborne && toUser <= s_userGroundClearNm) {
        lf_dropFront(live);
        return true;
    }
    return false;
}

// The user in the air; true when the front point was dropped.
bool lf_heldInAir(LiveAircraft& live) {
    if (!COLLISION_USER_AIR.current) return false;
    const TrackPoint& front = live.track.front();
    if (front.airborne) {
        // A held aircraft whose path no longer crosses may go on; the flag itself stays set until
        // lf_create clears it.
        if (!live.crossesUserPath()) return false;
        live.heldForUser = true;
        lf_dropFront(live);
        return true;
    }
    // On the ground the hold lasts while the user is airborne, without testing the distance again.
    if (live.heldForUser) {
        lf_dropFront(live);
        return true;
    }
    const LatLon at{live.position.latitude, live.position.longitude};
    const double d = gf_distanceNm(lf_userAt(), at);
    // The sine of the angle between the user's heading and the bearing to the aircraft; times the
    // distance it gives the sideways offset from the line through the user. At 1 nm, 3 degrees
    // give about 318 ft and hold the aircraft, 5 degrees give about 530 ft and don't. The sine
    // doesn't tell ahead from behind, so both directions of the line count.
    const double off = std::fabs(std::sin(gf_angleDiff(g_userSnapshot.heading, gf_initialBearing(lf_userAt(), at))));
    if (d <= 1.5 && g_userSnapshot.heightAboveGround < 1000.0 && off * d * g_feetPerNm <= 500.0) {
        live.heldForUser = true;
        lf_dropFront(live);
        return true;
    }
    return false;
}

// The first registration variant with a record wins and overwrites airline, type and cargo; a
// filled operatorCode takes precedence over the record's airline. A callsign is replaced by the
// registration only when it isn't valid, so lf_creationStep has to call this before its own
// callsign test. Without a record nothing changes.
void lf_completeFromReferenceData(LiveAircraft& live) {
    if (live.registration.empty()) return;
    for (const std::string& variant : gf_regcodeVariants(live.registration)) {
        const std::optional<DbRecord> record = gf_findDbRecord(variant);
        if (!record) continue;
        live.airline = record->airline;
        live.type = record->type;
        if (!record->operatorCode.empty()) live.airline = record->operatorCode;
        live.cargo = record->cargo;
        if (!live.hasValidCallsign()) live.callsign = live.registration;
        return;
    }
}

// True when the newcomer may take the stand (a parked live aircraft there may be removed for it).
bool lf_liveWantsStand(LiveAircraft& newcomer, const Stand& stand) {
    const std::string standText = gf_standIdText(stand.number);
    const std::string& n = newcomer.callsign;
    for (LiveAircraft& parked : g_liveAircraft) {
        // Only aircraft already in the simulator count here, and the first one found on the stand
        // decides. The underscore at the end of a callsign marks a ghost: a parked ABC12_ gives
        // way to XYZ7, while a ghost ABC12_ is refused where XYZ7 is parked.
        if (&parked == &newcomer || parked.phase != g_phaseParked || parked.standId != stand.number ||
            parked.simState != g_simReady)
            continue;
        const std::string& p = parked.callsign;
        const auto logLine = [&](const char* format) {
            if (LOG.current) gf_log(qel::format(fmt::runtime(format), standText, p, n));
        };
        if (p == n) {
            logLine("{:8}: {:8} ac with same callsign {} wants it, remove existing ... ");
        } else if (n == p + "_") {
            // The newcomer is the ghost of the very aircraft parked here, so the original keeps
            // the stand.
            logLine("{:8}: {:8} ghost {} wants it, but don't do it ... ");
            return false;
        } else if (p == n + "_" || (lf_endsWithUnderscore(p) && !lf_endsWithUnderscore(n))) {
            logLine("{:8}: {:8} ghost, replace by {}");
        } else if (lf_endsWithUnderscore(n)) {
            logLine("{:8}: {:8} ghost {} wants it, refused ");
            // Reached only when neither callsign relation above applied and the parked aircraft
            // isn't a ghost, or when both are ghosts of different aircraft.
            return false;
        } else if (parked.reportAtStand) {
            // Between two aircraft that are no ghosts, the parked one keeps the stand if
            // reportAtStand is set; otherwise the newcomer replaces it.
            if (LOG.current)
                gf_log(qel::format("{:8}: {:8} other live {} wants it? {} ", standText, p, n, gf_currentTime()));
            return false;
        } else {
            logLine("{:8}: {:8} removed because of new {}");
        }
        gf_removeAiAircraft(parked);
        return true;
    }
    return true;
}

// True when a live aircraft parked on the neighbour stand would collide with the newcomer.
bool lf_neighbourBlocksStand(int32_t neighbour, const LiveAircraft& newcomer, const Stand& stand) {
    // Live neighbours win over the newcomer, whereas static ones are removed for it in
    // lf_removeStaticNeighbour. Half wingspans are compared with a distance in nautical miles, so
    // both must be in that unit. With stands 45 m apart, half spans of 17 m and 32 m add up to 49
    // m and block; a sum equal to the distance still fits.
    const Stand* other = gf_findStandByNumber(g_stands, neighbour);
    const LatLon otherAt = other != nullptr ? LatLon{other->latitude, other->longitude} : LatLon{};
    const double distance = gf_distanceNm(otherAt, {stand.latitude, stand.longitude});
    for (const LiveAircraft& parked : g_liveAircraft) {
        if (parked.phase != g_phaseParked || parked.standId != neighbour || parked.simState != g_simReady ||
            parked.callsign == newcomer.callsign)
            continue;
        if (gf_halfWingspan(newcomer.type) + gf_halfWingspan(parked.type) > distance) {
            if (LOG.current)
                gf_log(qel::format("{:8}: {:8} at adjacent and colliding, {} blocks live {} parking",
                                   gf_standIdText(neighbour), parked.callsign, gf_standIdText(stand.number),
                                   newcomer.callsign));
            return true;
        }
        if (LOG.current)
            gf_log(qel::format("{:8}: {:8} stays, while live {} at adjacent, and possibly colliding {}, is parking, "
                               "but wingspans fit {}",
                               gf_standIdText(neighbour), parked.callsign, newcomer.callsign,
                               gf_standIdText(stand.number), gf_currentTime()));
    }
    return false;
}

// Handles the first static aircraft found on the stand and then returns, which also keeps the loop
// from running on after the list was changed.
void lf_removeStaticOnStand(const LiveAircraft& newcomer, const Stand& stand) {
    for (AiAircraft& parked : g_staticParkedAircraft) {
        if (parked.standId != stand.number) continue;
        // The static's texts are taken before a cancellation erases it.
        const std::string standText = gf_standIdText(stand.number);
        const std::string callsign = parked.callsign;
        const std::string registration = parked.registration;
        // Affects the log text only; the static aircraft has to leave the stand in either case.
        const bool sameAircraft = parked.coupledCallsign1 == newcomer.callsign ||
                                  (!parked.registration.empty() && parked.registration == newcomer.registration);
        const char* same = sameAircraft ? " the same live version" : "";
        if (parked.simState == g_simReady) {
            if (LOG.current)
                gf_log(qel::format("{:8}: {:8} {} makes place for{} {} {} {}", standText, callsign, registration, same,
                                   newcomer.callsign, newcomer.registration, gf_currentTime()));
            gf_removeAiAircraft(parked);
        } else if (parked.simState == g_simQueued) {
            AiAircraft& target = parked;
            if (gf_cancelStaticCreation(callsign)) {
                if (LOG.current)
                    gf_log(qel::format("queued {:8}: {:8} {} makes place for{} {} {} {}", standText, callsign,
                                       registration, same, newcomer.callsign, newcomer.registration, gf_currentTime()));
            } else {
                // The creation couldn't be withdrawn, so the entry is marked to be removed once
                // the simulator has created it.
                target.removeWhenCreated = true;
            }
        }
        return;
    }
}

void lf_removeStaticNeighbour(const LiveAircraft& newcomer, const Stand& stand, int32_t neighbour) {
    const Stand* other = gf_findStandByNumber(g_stands, neighbour);
    // Without the stand's position there is no distance to compare, so nothing is removed.
    if (other == nullptr) return;
    const double distance = gf_distanceNm({other->latitude, other->longitude}, {stand.latitude, stand.longitude});
    for (AiAircraft& parked : g_staticParkedAircraft) {
        if (parked.standId != neighbour || parked.simState != g_simReady) continue;
        if (gf_halfWingspan(newcomer.type) + gf_halfWingspan(parked.type) <= distance) continue;
        if (LOG.current)
            gf_log(qel::format("{:8}: {:8} removed by adjacent parking {} at {}", gf_standIdText(neighbour),
                               parked.callsign, newcomer.callsign, stand.number));
        gf_removeAiAircraft(parked);
        return;
    }
}

}  // namespace

void lf_makePlaceForLive(const LiveAircraft& newcomer, const Stand& stand) {
    lf_removeStaticOnStand(newcomer, stand);
    for (const int32_t neighbour : stand.neighbours) lf_removeStaticNeighbour(newcomer, stand, neighbour);
}

namespace {

// Needs a track with a front point, and replaces the whole track by a single standing point at the
// stand. The front is copied first because the assignment at the end discards the original. The
// parked phase set here makes lf_create take standHeading as the heading.
void lf_parkOnStand(LiveAircraft& live, Stand& stand) {
    TrackPoint front = live.track.front();
    front.stationary = true;
    front.gs = 0.0;
    live.standLatitude = stand.latitude;
    live.standLongitude = stand.longitude;
    live.standHeading = stand.heading;
    live.standId = stand.number;
    live.cargoStand = stand.cargo;
    live.setPhase(g_phaseParked);
    stand.occupied = true;
    live.standTime = gf_standClockNow();
    live.standDistanceLast = 0.0;
    live.standMoves = 0;
    // Must follow the assignment of standId and cargoStand, as it looks up the stand by the one
    // and skips stands already marked for cargo by the other.
    live.markCargoStand();
    front.lat = stand.latitude;
    front.lon = stand.longitude;
    // Stand headings are in radians and track directions in degrees: a stand heading of 1.5708
    // becomes a track of 90.
    front.track = stand.heading * g_radToDeg;
    live.track.assign(1, front);
    live.learnStand(g_weekSlot.load(), false);
    gf_enforceParkedLimit(1);
}

// Create covers both a parked and a taxiing start; the phase set before returning tells them
// apart. DropFront leaves the aircraft waiting for a try with its next point, DropAircraft ends
// it.
enum class Decision { Create, DropFront, DropAircraft };

// Needs at least two points, which nearPark in lf_prepareCreation ensures. That function has also
// copied the standing state of the second point to the front, so front.stationary can be relied on
// here.
Decision lf_parkingDecision(LiveAircraft& live) {
    const TrackPoint& front = live.track.front();
    const TrackPoint& next = live.track[1];
    LatLon search = gf_pointAt(front);
    if (!front.stationary) {
        // Real movement means more than 5 kt at the next point, or a last point more than 35 m
        // from the front. With 3 kt and a last point 20 m away, the aircraft counts as arriving,
        // and the search for a stand starts from that last point.
        if (next.gs > 5.0 || gf_distanceNm(gf_pointAt(live.track.back()), gf_pointAt(front)) > s_searchLastNm) {
            live.setPhase(g_phaseTaxi);
            return Decision::Create;
        }
        search = gf_pointAt(live.track.back());
    }
    const int32_t number =
        gf_hookNearestFreeStand(search.latitude, search.longitude, live.standView(), s_standSearchNm, front.stationary);
    Stand* stand = number != 0 ? gf_findStandByNumber(g_stands, number) : nullptr;
    if (stand == nullptr) {
        // A standing aircraft with no stand in reach isn't created on the spot; it loses its front
        // point and is tried again, until it moves or runs out of points. A moving one starts on
        // taxi.
        if (next.stationary) return Decision::DropFront;
        live.setPhase(g_phaseTaxi);
        return Decision::Create;
    }
    // The reserved stand and the one the user occupies are never given to a live aircraft.
    if ((!g_reservedStand.empty() && stand->id == g_reservedStand) ||
        stand->id == lf_userStand(g_userSnapshot.latitude, g_userSnapshot.longitude))
        return Decision::DropAircraft;
    if (!lf_liveWantsStand(live, *stand)) return Decision::DropAircraft;
    for (const int32_t neighbour : stand->neighbours)
        if (lf_neighbourBlocksStand(neighbour, live, *stand)) return Decision::DropAircraft;
    // Static aircraft are cleared only after the live ones on the stand and beside it have let the
    // newcomer in, so none makes way for a refused aircraft.
    lf_makePlaceForLive(live, *stand);
    // This shrinks the track to one point, so the references front and next must not be used after
    // it.
    lf_parkOnStand(live, *stand);
    return Decision::Create;
}

// The result is in radians, with negative values for nose up. Climb is capped at 2400 ft/min and
// descent at 3000, and descent counts half. A climb of 1200 gives -3 - 2 * 2.2 = -7.4 degrees; a
// descent of 3000 counts as 1500 and gives -3 + 5.5 = 2.5 degrees.
double lf_initialPitch(const TrackPoint& front) {
    if (!front.airborne) return s_groundPitch;
    double v = front.vs;
    v = v > 0.0 ? std::min(v, 2400.0) : std::max(v, -3000.0) / 2.0;
    return s_airPitch - v / 600.0 * 2.2 * g_degToRad;
}

void lf_create(LiveAircraft& live) {
    if (live.removePending) return;
    g_coupledSearchQueue.push_back(live.hexid);
    const TrackPoint& front = live.track.front();
    live.position.latitude = front.lat;
    live.position.longitude = front.lon;
    live.position.altitude = front.altitude;
    // Feet per minute become feet per second: 1200 becomes 20.
    live.position.verticalSpeed = front.vs / 60.0;
    live.position.airspeed = front.tas;
    live.position.bank = front.roll.value_or(0.0);
    live.position.pitch = lf_initialPitch(front);
    // Sources in falling order: a saved heading, the stand, the reported track if the next point
    // is standing, then the bearing to the next point. Two standing points may coincide and give
    // no usable bearing, hence the reported track.
    double heading = 0.0;
    if (live.savedHeading)
        heading = *live.savedHeading;
    else if (live.phase == g_phaseParked)
        heading = live.standHeading;
    else if (live.track.size() >= 2 && live.track[1].stationary)
        heading = front.track * g_degToRad;
    else if (live.track.size() >= 2)
        heading = gf_initialBearing(gf_pointAt(front), gf_pointAt(live.track[1]));
    // fmod keeps the sign of its input, so a negative heading needs a full turn added: -0.5
    // becomes about 5.78.
    heading = std::fmod(heading, g_twoPi);
    if (heading < 0.0) heading += g_twoPi;
    live.position.heading = heading;
    live.headingStep = front.airborne ? 0.0 : heading;
    // The queued state and the entry in g_createIds belong together: gf_cancelLiveCreation finds a
    // creation without a request only if both are set.
    live.simState = g_simQueued;
    live.heldForUser = false;
    g_createIds.push_back(live.hexid);
    // An original displaces its ghost here; the reverse case, a ghost arriving after its original,
    // ends in lf_creationStep.
    if (!lf_endsWithUnderscore(live.callsign)) gf_removeGhostOf(live.callsign);
}
}  // namespace

// Changes the stand, not the aircraft, and only when a cargo aircraft is on a stand not yet known
// for cargo. An unknown standId changes nothing.
void LiveAircraft::markCargoStand() const {
    if (!cargo || cargoStand) return;
    Stand* stand = gf_findStandByNumber(g_stands, standId);
    if (stand == nullptr) return;
    stand->cargo = true;
    stand->cargoChange = true;
    gf_hookCountLearnedUpdate();
    gf_logWarning(qel::format("{} stand: {}, cargo attribute set to true, {} parked here", gf_parkAirportView().icao,
                              gf_standIdText(standId), text()));
}

bool LiveAircraft::crossesUserPath() const {
    const TrackPoint& p = track.front();
    const LatLon user = lf_userAt();
    const double d = gf_distanceNm(user, gf_pointAt(p));
    if (d > 6.0) return false;
    if (std::fabs(p.altitude - g_userSnapshot.altitude) >= 3000.0) return false;
    // An aircraft that never moved has no course of its own yet: its track gives it.
    double course = segmentCourse;
    if (phase == g_phaseNew && track.size() >= 2) course = gf_initialBearing(gf_pointAt(p), gf_pointAt(track[1]));
    const double delta = gf_angleDiff(gf_initialBearing(user, gf_pointAt(p)), course);
    return d * g_feetPerNm * std::fabs(std::sin(delta)) <= 4000.0;
}

void lf_creationStep(LiveAircraft& live) {
    // Until its front point can be due, a waiting aircraft costs the step only the front's view.
    const TrackPoints::FrontView& front = live.track.frontView();
    if (front.empty) return lf_dropAircraft(live);
    // With a due tick of 5000, a front point moving on the ground is handled from tick 4700,
    // others from 4900.
    const int32_t lead = (!front.airborne && front.moving) ? 300 : 100;
    if (g_aiTick.load() < front.dueTick - lead) return;
    // One point gives neither a course nor a segment to fly, so such an aircraft can't be started.
    if (live.track.size() == 1) return lf_dropAircraft(live);
    if (lf_endsWithUnderscore(live.callsign) &&
        std::find(g_removedGhosts.begin(), g_removedGhosts.end(), live.callsign) != g_removedGhosts.end())
        return lf_dropAircraft(live);
    const bool anyAirborne = std::any_of(live.track.begin(), live.track.end(), [](const TrackPoint& p) { return p.airborne; });
    const bool anyGround = std::any_of(live.track.begin(), live.track.end(), [](const TrackPoint& p) { return !p.airborne; });
    // An aircraft starts either wholly in the air or wholly on the ground. Points air, ground,
    // ground lose the first and go on as a ground start; air, ground leaves a single point, which
    // ends the aircraft unless another arrives in time.
    if (anyAirborne && anyGround) return lf_dropFront(live);
    if (g_userOnGround.load() ? lf_heldOnGround(live) : lf_heldInAir(live)) return;
    // With 11 or more requests queued, new aircraft give up points instead of lengthening the
    // queue. Those already past the new phase are let through.
    if (g_liveCreateQueue.size() > s_liveQueueLimit && live.phase == g_phaseNew) return lf_dropFront(live);
    const int32_t maxLive = MAX_LIVE.current;
    // The removal attempt must stay last in this condition, because it really removes an aircraft:
    // it may run only when a limit is set and reached. The newcomer is dropped if no live aircraft
    // is far enough beyond it to be removed.
    if (maxLive != -1 && lf_liveInOrToSimulator() >= maxLive &&
        gf_removeFarthestLiveFailed(gf_distanceNm(lf_userAt(), gf_pointAt(live.track.front()))))
        return lf_dropAircraft(live);
    const std::string blocked = BLOCK_CALLSIGN.get();
    if (!blocked.empty() && blocked == live.callsign) return lf_dropAircraft(live);
    // Has to come before the tests below, since it can supply the callsign, airline and type they
    // work with.
    lf_completeFromReferenceData(live);
    if (!live.hasValidCallsign()) return lf_dropAircraft(live);
    if (live.airline.empty() && !live.airlineFromCallsign()) live.airline = "PVT";
    // Saves a repeated livery search for a key that has already failed in lf_prepareCreation.
    if (g_unmatchedAircraft.contains(live.matchKey())) return lf_dropAircraft(live);
    if (lf_endsWithUnderscore(live.callsign) && gf_hasOriginalOf(live.callsign)) return lf_dropAircraft(live);
    lf_prepareCreation(live);
}

void lf_prepareCreation(LiveAircraft& live) {
    auto& track = live.track;
    // The second point decides whether the aircraft stands or moves, whatever the front reported.
    // Speeds of the leading standing points are zeroed so that it doesn't start rolling.
    if (track.size() >= 2 && track[1].stationary) {
        track.front().stationary = true;
        track.front().gs = 0.0;
        track[1].gs = 0.0;
        if (track.size() >= 3 && track[2].stationary) track[2].gs = 0.0;
    } else {
        track.front().stationary = false;
    }
    // Only a new aircraft gets its livery and phase here; any other keeps both and goes straight
    // to lf_create.
    if (live.phase == g_phaseNew) {
        if (!lf_matchLiveLivery(live)) {
            g_unmatchedAircraft.insert(live.matchKey());
            return lf_dropAircraft(live);
        }
        if (track.front().airborne) {
            live.setPhase(g_phaseAirborne);
        } else {
            const ParkAirportView park = gf_parkAirportView();
            // The test for two points protects lf_parkingDecision, which reads the second one
            // unchecked.
            const bool nearPark = park.isSet() && !g_stands.empty() && track.size() >= 2 &&
                                  gf_distanceNm(gf_pointAt(track.front()), {park.latitude, park.longitude}) <= s_parkAirportNm;
            if (!nearPark) {
                live.setPhase(g_phaseTaxi);
            } else {
                switch (lf_parkingDecision(live)) {
                case Decision::DropFront: return lf_dropFront(live);
                case Decision::DropAircraft: return lf_dropAircraft(live);
                case Decision::Create: break;
                }
            }
        }
    }
    lf_create(live);
}

bool lf_matchLiveLivery(LiveAircraft& live) {
    if (!live.liveryTitle.empty()) return true;
    if (auto known = g_hexidLiveries.find(live.hexid); known != g_hexidLiveries.end()) {
        // A remembered title that the simulator failed to create is forgotten, and the search
        // below picks again.
        if (!gf_titleIsUncreatable(known->second)) {
            live.liveryTitle = known->second;
            // The map keeps only the title, so this flag has to be derived from it again.
            live.reverseOnTouchdown = live.liveryTitle.find("FSLTL_") != std::string_view::npos;
            if (LOG.current && !live.savedHeading) gf_log(qel::format("          {} =c= {}", live.text(), live.liveryTitle));
        } else {
            g_hexidLiveries.erase(known);
        }
    }
    if (!live.liveryTitle.empty()) return true;
    // The texts are built only for logging; with LOG off the request carries empty ones.
    const std::string text = LOG.current ? live.text() : std::string();
    const std::string shortText = LOG.current ? live.shortText() : std::string();
    LiveryAircraft request = live.liveryRequest(text, shortText);
    gf_matchLivery(request);
    if (request.liveryTitle.empty()) return false;
    live.liveryTitle = request.liveryTitle;
    live.reverseOnTouchdown = request.reverseOnTouchdown;
    // The map holds a view, not a copy, so the text behind the title must outlive the entry.
    g_hexidLiveries[live.hexid] = live.liveryTitle;
    return true;
}

// Angles are kept in radians and handed over in degrees. Callsign and title are copied, so the
// request doesn't depend on the aircraft while it is queued.
AiCreateRequest gf_liveCreateRequest(const LiveAircraft& live) {
    AiCreateRequest request;
    request.initPosition = simc::InitPosition{live.position.latitude,
                                              live.position.longitude,
                                              live.position.altitude,
                                              live.position.pitch * g_radToDeg,
                                              live.position.bank * g_radToDeg,
                                              live.position.heading * g_radToDeg,
                                              0,
                                              0};
    request.callsign = live.callsign;
    request.liveryTitle = std::string(live.liveryTitle);
    request.hexid = static_cast<int>(live.hexid);
    return request;
}

bool gf_cancelLiveCreation(const std::string& callsign) {
    // Hexids are collected first and the aircraft erased afterwards, because erasing moves the
    // last element and would upset a running loop over g_liveAircraft.
    std::vector<uint32_t> hexids;
    std::erase_if(g_liveCreateQueue, [&](const AiCreateRequest& request) {
        if (request.callsign != callsign) return false;
        hexids.push_back(static_cast<uint32_t>(request.hexid));
        return true;
    });
    // A creation decided in this step has no request yet: its hexid is withdrawn too.
    for (const LiveAircraft& live : g_liveAircraft)
        if (live.simState == g_simQueued && live.callsign == callsign) {
            auto id = std::find(g_createIds.begin(), g_createIds.end(), live.hexid);
            // No waiting hexid means that the request was already found above or has left the
            // queue; neither needs anything more here.
            if (id == g_createIds.end()) continue;
            g_createIds.erase(id);
            hexids.push_back(live.hexid);
        }
    for (const uint32_t hexid : hexids)
        for (std::size_t i = 0; i < g_liveAircraft.size(); ++i)
            if (g_liveAircraft[i].hexid == hexid) {
                // Positions shift with each erasure, so every hexid is searched from the start and
                // the inner loop ends right after a hit.
                gf_eraseLiveAt(i);
                break;
            }
    return !hexids.empty();
}
