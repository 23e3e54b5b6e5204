/*
 * Takes an aircraft from the end of its taxi onto a stand and later off it again. The trigger
 * starts a stand search; a hit clears the stand and its surroundings, marks it occupied and
 * replaces the track by a short path onto it. On arrival the aircraft is parked, or goes back to
 * taxiing if it missed the stand. Once leftStand is set, the parked set-up chooses between pulling
 * out and pushing back, and pushBackStep then counts the segment set-ups of the push. The track,
 * the phase and standId carry the state between these calls.
 */
#include "liveai/arrival.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "airportdata/stands.h"
#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/timeText.h"
#include "liveai/aiCycle.h"
#include "liveai/creation.h"
#include "liveai/parkedLimits.h"
#include "liveai/track.h"
#include "liveai/trackRules.h"
#include "realtraffic/reportQueue.h"
#include "refdata/wingspans.h"
#include "simlink/commandQueues.h"
#include "simlink/hooks.h"

namespace {

constexpr double STAND_REACHED_NM = 0.0010799136069114472;  // 2 m
constexpr double NEAR_LAST_POINT_NM = 0.018898488120950324;  // 35 m
constexpr double WIDE_SEARCH_NM = 0.029697624190064796;     // 55 m
constexpr double NARROW_SEARCH_NM = 0.010799136069114472;   // 20 m
constexpr double STOPPED_GS_KT = 5;
// Half a second at 100 AI steps per second; it separates the moving stand point from the stop
// point.
constexpr int32_t STAND_STOP_TICKS = 50;

constexpr AiLights LEAVING_LIGHTS{.nav = 1, .beacon = 1, .landing = 0, .taxi = 1, .strobes = 0, .logo = 1, .cabin = 0};


// fmod keeps the sign of its argument, so a negative remainder gets one turn added: -90 degrees
// becomes 270.
double lf_normalHeading(double heading) {
    const double h = std::fmod(heading, g_twoPi);
    return h < 0 ? h + g_twoPi : h;
}

bool lf_parkedInSim(const LiveAircraft& live) {
    return live.phase == g_phaseParked && live.simState == g_simReady;
}

// Ticks to cover distanceNm at the push speed, clamped like every step count.
int32_t lf_pushTicks(double distanceNm, double pushSpeedKt) {
    // Miles over knots gives hours, and 100 * 3600 steps make an hour: 0.01 nm at 4 kt is 0.0025
    // h, or 900 steps. The speed must not be zero; the callers put 1 kt in its place.
    const double ticks = std::round(distanceNm / pushSpeedKt * 100 * 3600);
    // A NaN fails the first comparison and takes the upper bound as well, so the cast only sees
    // values an int32_t can hold.
    return ticks >= 0 && ticks < 1e9 ? static_cast<int32_t>(ticks) : 1000000000;
}

// A point of a push back or pull out: only position, speed and due step.
TrackPoint lf_pushPoint(const LatLon& at, double pushSpeedKt, int32_t dueTick) {
    TrackPoint p;
    p.lat = at.latitude;
    p.lon = at.longitude;
    p.gs = pushSpeedKt;
    p.dueTick = dueTick;
    return p;
}

// The stand is left: engines on, taxi lights, ready to roll.
void lf_leaveStandConfiguration(LiveAircraft& live) {
    live.setLights(LEAVING_LIGHTS);
    gf_queueEngineStart(live.objectId);
    live.setThrottle(0);
    live.setFlaps(1);
}

std::string lf_userStandId() { return lf_userStand(g_userSnapshot.latitude, g_userSnapshot.longitude); }

}  // namespace

// Reads track[1] when there are no synthetic points, so the track must then hold at least the
// front and the next point.
void lf_arrivalTrigger(LiveAircraft& live) {
    if (live.phase != g_phaseTaxi || g_stands.empty() || !live.track.back().stationary) return;
    const int32_t before = live.previousPhase;
    // An aircraft that has just come off a stand would otherwise be put back onto one at its first
    // halt. A towed aircraft is exempt, as it may go from stand to stand.
    if (!live.towed && (before == g_phaseParked || before == g_phasePushBack || before == g_phaseWaitAfterPush))
        return;
    // With no synthetic points, the aircraft must be slow and within 35 m of its last point, and
    // only the narrow 20 m search is used. With synthetic points neither test applies, and an
    // aircraft that landed here gets the wide 55 m search.
    if (live.syntheticPoints <= 0) {
        if (live.track[1].gs <= STOPPED_GS_KT &&
            gf_distanceNm(gf_positionOf(live), gf_pointAt(live.track.back())) <= NEAR_LAST_POINT_NM)
            live.findArrivalStand(false);
    } else {
        live.findArrivalStand(live.landedHere);
    }
}

// Returns true once the aircraft is removed, which ends the caller's loop. The log line comes
// first because it reads the record.
bool lf_removeLiveOnStand(int32_t standNumber, LiveAircraft& live) {
    if (!lf_parkedInSim(live) || live.standId != standNumber) return false;
    if (LOG.current)
        gf_log(qel::format("{:8}: {:8} removed {}", gf_standIdText(standNumber), live.callsign, gf_currentTime()));
    gf_removeAiAircraft(live);
    return true;
}

bool lf_removeLiveOnNeighbour(int32_t neighbourNumber, const LiveAircraft& arriving, int32_t chosenNumber,
                              LiveAircraft& live) {
    if (!lf_parkedInSim(live) || live.standId != neighbourNumber) return false;
    const Stand* neighbour = gf_findStandByNumber(g_stands, neighbourNumber);
    const Stand* chosen = gf_findStandByNumber(g_stands, chosenNumber);
    // A stand that is not found counts as 0/0. If just one of the two is missing, the distance
    // comes out huge and the parked aircraft stays.
    const LatLon neighbourAt = neighbour ? LatLon{neighbour->latitude, neighbour->longitude} : LatLon{0, 0};
    const LatLon chosenAt = chosen ? LatLon{chosen->latitude, chosen->longitude} : LatLon{0, 0};
    const double d = gf_distanceNm(neighbourAt, chosenAt);
    // Compares the stand positions, not the aircraft positions, and adds no margin: two half
    // wingspans of 0.010 nm need more than 0.020 nm only if the stands are closer than that; at
    // exactly 0.020 nm the parked aircraft stays.
    if (gf_halfWingspan(arriving.type) + gf_halfWingspan(live.type) > d) {
        if (LOG.current)
            gf_log(qel::format("{:8}: {:8} removed by adjacent parking {} {}", gf_standIdText(neighbourNumber),
                               live.callsign, arriving.callsign, gf_utcClockText()));
        gf_removeAiAircraft(live);
        return true;
    }
    if (LOG.current)
        gf_log(qel::format("{:8}: {:8} stays, while live {} at adjacent, and possibly colliding {}, is parking, but "
                           "wingspans fit",
                           gf_standIdText(neighbourNumber), live.callsign, arriving.callsign,
                           gf_standIdText(chosenNumber)));
    return false;
}

// Returns true when a stand was taken and the track now leads onto it. Every refusal comes before
// the first removal, so no parked aircraft disappears for a stand that is not used in the end.
bool LiveAircraft::findArrivalStand(bool wide) {
    const TrackPoint& last = track.back();
    // One search per end point: the position is stored before searching, so a failed search is not
    // repeated until the last point changes.
    if (last.lat == standSearchLatitude && last.lon == standSearchLongitude) return false;
    standSearchLatitude = last.lat;
    standSearchLongitude = last.lon;
    const int32_t number =
        gf_hookNearestFreeStand(last.lat, last.lon, standView(), wide ? WIDE_SEARCH_NM : NARROW_SEARCH_NM, wide);
    if (number == 0) return false;
    Stand* stand = gf_findStandByNumber(g_stands, number);
    if (stand == nullptr) return false;
    // If the nearest free stand is the reserved one or the user's, the search gives up; it does
    // not go on to the next nearest.
    if (!g_reservedStand.empty() && stand->id == g_reservedStand) return false;
    const std::string userStand = lf_userStandId();
    if (!userStand.empty() && stand->id == userStand) return false;

    for (LiveAircraft& other : g_liveAircraft)
        if (&other != this && lf_removeLiveOnStand(number, other)) break;
    for (const int32_t neighbour : stand->neighbours)
        for (LiveAircraft& other : g_liveAircraft)
            if (&other != this) lf_removeLiveOnNeighbour(neighbour, *this, number, other);
    lf_makePlaceForLive(*this, *stand);

    // The position and heading are copied, so that arriving and leaving can use them without
    // looking the stand up again.
    standLatitude = stand->latitude;
    standLongitude = stand->longitude;
    standHeading = stand->heading;
    standId = stand->number;
    cargoStand = stand->cargo;
    // Held from now on, so a second arrival never chooses it while this one taxies onto it.
    stand->occupied = true;

    // Only the front point is kept. addStandPath appends to the back of the track, so leftover
    // reports would otherwise lie between the aircraft and the stand.
    track.resize(1);
    setPhase(g_phaseToStand);
    addStandPath(stand->latitude, stand->longitude, stand->heading);
    return true;
}

// Appends two points at the same place: the stand, reached at push speed, and a stop point with
// speed 0. The duration is measured from the last point, but the due steps count from the front
// point, so the two should be the same point, as they are after findArrivalStand.
void LiveAircraft::addStandPath(double latitude, double longitude, double heading) {
    const double s = pushSpeedKt > 0 ? pushSpeedKt : 1.0;
    TrackPoint& last = track.back();
    const LatLon at{latitude, longitude};
    const int32_t n = std::max(g_minStandPathTicks, gf_segmentTicks(gf_distanceNm(gf_pointAt(last), at), s));
    last.gs = s;
    TrackPoint stand;
    stand.lat = latitude;
    stand.lon = longitude;
    stand.roll = position.bank;
    // Height and bank stay as they are now, so the path neither climbs nor rolls.
    stand.altitude = position.altitude;
    stand.gs = s;
    // The heading argument is in radians, the track field in degrees.
    stand.track = heading * g_radToDeg;
    stand.tas = s;
    stand.vs = 0;
    stand.airborne = false;
    stand.stationary = last.lat == latitude && last.lon == longitude;
    stand.trueHeadingFromAdsb = track.front().trueHeadingFromAdsb;
    const int32_t frontDue = track.front().dueTick;
    // With a front point due at 5000 and the minimum of 100 steps, the stand is due at 5100 and
    // the stop at 5150.
    stand.dueTick = frontDue + n;
    track.push_back(stand);
    TrackPoint stop = stand;
    stop.gs = 0;
    stop.tas = 0;
    stop.stationary = true;
    stop.dueTick = frontDue + n + STAND_STOP_TICKS;
    track.push_back(stop);
    segmentCourse = lf_normalHeading(heading);
    if (syntheticPoints > 0)
        resetExtension();
}

// The half hour is recorded only if the option was accepted; a refusal leaves the aircraft's
// learned value untouched.
bool LiveAircraft::learnStand(WeekSlot slot, bool leaving) {
    if (!gf_hookAddRealOption(standId, standView(), leaving, slot, leaving)) return false;
    gf_setLearnedHalfHour(hexid, static_cast<int32_t>(gf_slotHalfHour(slot)));
    return true;
}

// Runs when the path onto the stand has been flown; the distance to the stand decides whether the
// aircraft really parks.
void LiveAircraft::arriveAtStand() {
    if (gf_distanceNm(gf_positionOf(*this), {standLatitude, standLongitude}) > STAND_REACHED_NM) {
        // Not on the stand: it taxies on, and the stand is free for others again.
        setPhase(g_phaseTaxi);
        // The stand is freed while standId still names it; only then is the number cleared.
        gf_freeStand(standId, hexid);
        standId = 0;
        cargoStand = false;
        return;
    }
    setPhase(g_phaseParked);
    if (Stand* stand = gf_findStandByNumber(g_stands, standId)) stand->occupied = true;
    parkedSlot = g_weekSlot.load();
    if (LOG.current && towed) gf_log(qel::format("          towed aircraft {} parks", text()));
    track.front().stationary = true;
    standTime = gf_standClockNow();
    standDistanceLast = 0.0;
    standMoves = 0;
    markCargoStand();
    shutDownAtStand();
    if (LOG.current)
        gf_log(qel::format("{:8}: {:8} arrived at stand {}", gf_standIdText(standId), callsign, gf_currentTime()));
    // Queued before the return below, so aircraft without an airline or on a stand of the other
    // kind are queued too.
    g_coupledSearchQueue.push_back(hexid);
    // A freighter on a passenger stand, or the reverse, teaches nothing about where the airline
    // parks.
    if (airline.empty() || cargo != cargoStand) return;
    if (learnStand(parkedSlot, false))
        gf_enforceParkedLimit(0);
}

// Also handles the departure: while leftStand is set, each call tries to leave. The tick limits
// are 30 seconds, or 50 for late after a started take-off.
void lf_parkedSetUp(LiveAircraft& live) {
    live.earlyLimitTicks = 3000;
    live.lateLimitTicks = live.takeoffStarted ? 5000 : 3000;
    if (live.leftStand) {
        // Angle between the stand heading and the bearing to the last track point. With the stand
        // facing 90 degrees, a last point at 170 is 80 off and gives a pull out; one at 200 is 110
        // off and gives a push back.
        const double a = gf_angleDiff(lf_normalHeading(live.standHeading),
                                      gf_initialBearing({live.standLatitude, live.standLongitude},
                                                        gf_pointAt(live.track.back())));
        // Reports ahead of the stand: it pulls out forwards; otherwise it is pushed back.
        if (std::fabs(std::round(a * g_radToDeg)) < 90) lf_pullOut(live);
        else lf_pushBack(live);
    }
    live.groundTiming();
}

// lf_pushBack sets the counter to 2. The first set-up afterwards brings it to 1, at the midpoint,
// and the next to 0, at the end. In the waiting phase the counter rests and only the timing runs.
void lf_pushBackSetUp(LiveAircraft& live) {
    if (live.phase == g_phasePushBack) {
        const int32_t v = --live.pushBackStep;
        if (v == 1 && live.track.size() >= 3) {
            // The midpoint is reached: the tail swings to the side the reports showed, or none.
            if (!live.pushTurnKnown) {
                // Without the turn point at the end, the aircraft is pushed straight back.
                live.track.pop_back();
            } else {
                if (live.pushTurnRight) live.track.back() = live.pushAltPoint;
                live.setGroundCurve();
                live.curveTurnDeg = 90;
            }
        } else if (v <= 0) {
            // The engines start at the end of the push, and leftStand is cleared only now.
            live.segmentCourse = live.position.heading;
            gf_queueEngineStart(live.objectId);
            live.setThrottle(0);
            live.setFlaps(1);
            live.setPhase(g_phaseWaitAfterPush);
            live.pushBackStep = 1;
            live.phaseOneDistance = 900;
            live.syntheticPoints = 0;
            live.leftStand = false;
        }
    }
    live.groundTiming();
}

// Builds the whole push at once: the point behind the stand, a midpoint before it and one turn
// point on each side. Which side is used is decided later, at the midpoint.
void lf_pushBack(LiveAircraft& live) {
    live.syntheticPoints = 0;
    const double back = lf_normalHeading(live.standHeading + std::numbers::pi);
    const Stand* stand = gf_findStandByNumber(g_stands, live.standId);
    if (stand == nullptr) return;  // stays parked and tries again at the next segment
    const double push = live.pushSpeedKt > 0 ? live.pushSpeedKt : 1.0;
    const int32_t now = g_aiTick.load();
    const LatLon from = gf_positionOf(live);
    // The radius is in miles and the distance is passed in feet. A radius of 0.02 nm gives 0.05
    // nm, which at 4 kt takes 4500 steps.
    const LatLon a = gf_destinationPoint(from, back, stand->radius * 2.5 * g_feetPerNm);
    const int32_t l = lf_pushTicks(gf_distanceNm(from, a), push);
    live.track.front().gs = push;
    live.segmentCourse = live.position.heading;
    // The reports ahead are dropped; until the push ends, the aircraft follows only this built
    // path.
    live.track.resize(1);
    live.track.push_back(lf_pushPoint(a, push, now + l));
    lf_insertMidpoint(live);
    const LatLon mid = gf_pointAt(live.track[1]);
    // Both turn points lie half a wingspan to the side of the end point. For a stand facing north
    // the push goes south, so b lies to the west and c to the east.
    const LatLon b = gf_destinationPoint(a, back + std::numbers::pi / 2, live.halfWingspanNm * g_feetPerNm);
    const LatLon c = gf_destinationPoint(a, back - std::numbers::pi / 2, live.halfWingspanNm * g_feetPerNm);
    // Timed from the midpoint, reached after l / 2 steps, because the turn starts there. This
    // point waits outside the track, which holds the other side by default.
    live.pushAltPoint = lf_pushPoint(b, push, now + l / 2 + lf_pushTicks(gf_distanceNm(mid, b), push));
    live.track.push_back(lf_pushPoint(c, push, now + l / 2 + lf_pushTicks(gf_distanceNm(mid, c), push)));
    live.setLights(LEAVING_LIGHTS);
    live.setPhase(g_phasePushBack);
    live.pushBackStep = 2;
    if (LOG.current)
        gf_log(qel::format("{:8}: {:8} push back {}", gf_standIdText(live.standId), live.callsign, gf_currentTime()));
}

void lf_pullOut(LiveAircraft& live) {
    // Cleared at once, since pulling out cannot fail; the push back keeps it set so that it can be
    // retried.
    live.leftStand = false;
    live.syntheticPoints = 0;
    const double push = live.pushSpeedKt > 0 ? live.pushSpeedKt : 1.0;
    // The target is laid out from the stand, while the time is taken from the aircraft's own
    // position. A half wingspan of 0.01 nm puts it 0.02 nm ahead, 1440 steps at 5 kt.
    const LatLon p = gf_destinationPoint({live.standLatitude, live.standLongitude}, lf_normalHeading(live.standHeading),
                                         2 * live.halfWingspanNm * g_feetPerNm);
    live.track.front().gs = push;
    const int32_t due = g_aiTick.load() + lf_pushTicks(gf_distanceNm(gf_positionOf(live), p), push);
    live.track.resize(1);
    live.track.push_back(lf_pushPoint(p, push, due));
    // Straight to taxi with the engines started, as there is no tug phase to wait for.
    live.setPhase(g_phaseTaxi);
    live.segmentCourse = live.position.heading;
    lf_leaveStandConfiguration(live);
    if (LOG.current)
        gf_log(qel::format("{:8}: {:8} pull out {}", gf_standIdText(live.standId), live.callsign, gf_currentTime()));
}
