/*
 * Carries a live aircraft from one track point to the next. lf_advanceTrack makes sure that a
 * second point exists, asking extendTrack for a made-up one when the reports have run out, and
 * removes the aircraft when none is granted. lf_nextTrackSegment then fixes the course and the due
 * tick of that point, derives the movement for each step from them, and only at the end drops the
 * front point. The timing methods can change the due tick, so they must run before the steps are
 * counted from it.
 */
#include "liveai/track.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "airportdata/stands.h"
#include "airportdata/standUse.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/runState.h"
#include "core/settings.h"
#include "core/timeText.h"
#include "liveai/aiCycle.h"
#include "liveai/arrival.h"
#include "liveai/groundRules.h"
#include "liveai/trackRules.h"
#include "realtraffic/reportQueue.h"

namespace {



// The category options that can switch a category off while its aircraft fly.
bool lf_categoryOptionOn(int32_t category) {
    switch (category) {
    case g_catLight: return LIGHT_AIRCRAFT.current;
    case g_catHighPerf: return HIGH_PERF_AIRCRAFT.current;
    case g_catRotorcraft: return HELICOPTERS.current;
    default: return true;
    }
}

int32_t lf_addTicks(int32_t due, int64_t ticks) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{due} + ticks, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

void lf_relaxLimits(LiveAircraft& live) {
    live.earlyLimitTicks = gf_relaxedLimit(live.earlyLimitTicks);
    live.lateLimitTicks = gf_relaxedLimit(live.lateLimitTicks);
}

void lf_advanceTrack(LiveAircraft& live) {
    for (;;) {
        if (live.track.size() < 2) {
            if (live.extendTrack()) continue;
            if (live.phase != g_phaseParked) gf_hookLearnSoftOption(live.standView());
            gf_removeAiAircraft(live);
            return;
        }
        // An aeroplane in the air does not stand still: points at which it would are skipped.
        if (!live.onGround && live.track[1].stationary && live.category != g_catRotorcraft) {
            // The front point stays as the place just reached. The size is tested again on the
            // next pass, as this may have been the last point ahead.
            live.track.erase(live.track.begin() + 1);
            continue;
        }
        lf_nextTrackSegment(live);
        return;
    }
}

void lf_nextTrackSegment(LiveAircraft& live) {
    live.clearCurve();
    {
        // These references end with the block, because the set-up calls below may insert or erase
        // points, which invalidates references into a deque.
        const TrackPoint& front = live.track.front();
        TrackPoint& next = live.track[1];
        if (!next.stationary && next.lat == front.lat && next.lon == front.lon) next.stationary = true;
        if (!next.stationary) live.segmentCourse = gf_initialBearing(gf_pointAt(front), gf_pointAt(next));
    }
    if (live.onGround) live.groundSegmentSetUp();
    else live.airTiming();
    if (live.track.size() < 2) return;  // nothing left to fly toward: the track end takes over
    const TrackPoint& next = live.track[1];
    if (next.stationary) {
        live.latStep = live.lonStep = 0.0;
        if (!live.landed && !live.takeoffStarted) lf_relaxLimits(live);
    } else {
        const int32_t n = gf_stepCount(next.dueTick, g_aiTick.load());
        // Measured from where the aircraft is, not from the front point, so any drift is made up
        // along the segment: 0.002 degrees left over 200 steps gives 0.00001 a step.
        live.latStep = (next.lat - live.position.latitude) / n;
        live.lonStep = (next.lon - live.position.longitude) / n;
        if (live.onGround) lf_groundSegment(live, n);
        else live.airSegment();
    }
    // Last, since the set-up reads both points. The point flown toward becomes the front, and its
    // due tick brings the next call.
    live.track.pop_front();
}

bool LiveAircraft::extendTrack() {
    if (phase == g_phaseToStand) arriveAtStand();
    // Negative means no more made-up points, zero not yet decided, and a positive number counts
    // down. A grant of 3 adds points with counts 3, 2 and 1; the next call finds 1, stores -1 and
    // refuses.
    int32_t a = syntheticPoints;
    if (a < 0) return false;
    if (a == 1) {
        syntheticPoints = -1;
        return false;
    }
    if (a > 1) a -= 1;
    if (a == 0) {
        const LatLon user{g_userSnapshot.latitude, g_userSnapshot.longitude};
        TrackEndGrantInput in;
        in.category = category;
        in.categoryOptionOn = lf_categoryOptionOn(category);
        in.onGround = onGround;
        in.phase = phase;
        in.autoRangeAtTen = g_autoRangeTen.load();
        in.userPositionKnown = gf_positionIsSet(user);
        in.distanceToUserNm = in.onGround ? 0.0 : gf_distanceNm({position.latitude, position.longitude}, user);
        in.trafficRadiusNm = g_trafficRadiusNm.load();
        a = gf_trackEndGrant(in);
    }
    if (a <= 0) return false;
    addSyntheticPoint(a);
    return true;
}

void LiveAircraft::addSyntheticPoint(int32_t count) {
    syntheticPoints = count;
    TrackPoint point = track.front();
    const SyntheticSpeed speed = gf_syntheticSpeed(
        {.phase = phase, .onGround = onGround, .landed = landed, .takeoffStarted = takeoffStarted,
         .approaching = approaching, .flareStage = flareStage, .count = count},
        point);
    point.gs = speed.gs;
    point.stationary = speed.stationary;
    if (speed.vs) point.vs = *speed.vs;
    if (point.gs > 0) {
        const double seconds = gf_syntheticSpacingSeconds(onGround);
        // Ticks are 10 ms, hence 100 to the second; one nautical mile at one knot takes an hour,
        // or 360000 ticks. Ten seconds at 36 knots thus give 0.1 nautical miles, which g_feetPerNm
        // turns into feet.
        const LatLon to = gf_destinationPoint(gf_pointAt(point), position.heading,
                                              seconds * 100 * point.gs * g_feetPerNm / g_ticksPerNmAtOneKnot);
        point.stationary = to.latitude == point.lat && to.longitude == point.lon;
        point.lat = to.latitude;
        point.lon = to.longitude;
        if ((approaching && flareStage == 0) || phase == g_phaseTakeOff) {
            point.altitude += speed.altitudeChange;
            // A descent ends at the ground: altitude 50 with a change of -80 gives -30, so the
            // point is set to 0 and not airborne.
            point.airborne = point.altitude > 0;
            if (!point.airborne) point.altitude = 0;
        }
    }
    point.dueTick = lf_addTicks(point.dueTick, gf_syntheticDueOffset(phase, onGround));
    if (phase == g_phaseParked || phase == g_phaseWaitAfterPush) {
        // It keeps its place, but an arrival may take the stand and displace it.
        reportAtStand = false;
        gf_freeStand(standId, hexid);
    }
    track.push_back(point);
}

void LiveAircraft::retimeNextPoint(int32_t ticks) {
    TrackPoint& next = track[1];
    next.dueTick = gf_retimedDue(g_aiTick.load(), ticks, next.dueTick, earlyLimitTicks, lateLimitTicks,
                                 syntheticPoints > 0);
}

double LiveAircraft::segmentSpeed() const {
    const TrackPoint& front = track[0];
    const TrackPoint& next = track[1];
    return gf_segmentSpeed(front.gs, next.gs, gf_distanceNm(gf_pointAt(front), gf_pointAt(next)), front.dueTick, next.dueTick);
}

double LiveAircraft::turnAtNextPoint() const {
    if (track.size() < 3) return 0.0;
    return gf_angleDiff(position.heading, gf_initialBearing(gf_pointAt(track[1]), gf_pointAt(track[2])));
}

void LiveAircraft::airTiming() {
    const TrackPoint& front = track[0];
    const TrackPoint& next = track[1];
    if (next.stationary) {
        // Aeroplanes can get here too, when lf_nextTrackSegment has just marked an equal position
        // as stationary; their due tick stays as it is.
        if (category == g_catRotorcraft) stationaryTiming();
        return;
    }
    const double d = gf_distanceNm(gf_pointAt(front), gf_pointAt(next));
    // Toward the touchdown point at the speed of the approach, not the mean with the roll-out.
    const bool touchdownAhead = approaching && !next.airborne;
    // On such an approach a front speed of 140 is used as it is, even when the next point has 40.
    // Zero is replaced by 100, as no time can be worked out from it.
    retimeNextPoint(gf_segmentTicks(d, touchdownAhead ? (front.gs > 0 ? front.gs : 100.0) : segmentSpeed()));
}

void LiveAircraft::groundTiming() {
    const TrackPoint& front = track[0];
    const TrackPoint& next = track[1];
    if (next.stationary) return stationaryTiming();
    // Started afresh from the normal rate, so that a rate fitted to an earlier segment does not
    // carry over.
    turnRateWork = turnRate;
    const double d = gf_distanceNm(gf_pointAt(front), gf_pointAt(next));
    int32_t ticks = gf_segmentTicks(d, segmentSpeed());
    // The path onto a stand takes at least 100 steps, also from a point already beside the stand.
    if (phase == g_phaseToStand) ticks = std::max(ticks, g_minStandPathTicks);
    if (curveActive() || headingTurn) {
        const FittedTurnRate fitted = gf_fitTurnRate(turnRate, headingTurn ? headingTurnDeg : curveTurnDeg, ticks, d);
        turnRateWork = fitted.rate;
        if (fitted.raiseLimits) {
            // Raised before retimeNextPoint reads them, and never lowered here; lf_relaxLimits
            // brings them back later.
            earlyLimitTicks = std::max(earlyLimitTicks, 2000);
            lateLimitTicks = std::max(lateLimitTicks, 2000);
        }
    }
    retimeNextPoint(ticks);
}

void LiveAircraft::stationaryTiming() {
    TrackPoint& next = track[1];
    next.dueTick = gf_stationaryDue(g_aiTick.load(), track[0].dueTick, next.dueTick, earlyLimitTicks, lateLimitTicks,
                                    syntheticPoints > 0);
}

void lf_insertMidpoint(LiveAircraft& live) {
    live.track.insert(live.track.begin() + 1, gf_midpoint(live.track[0], live.track[1]));
}

bool lf_allFollowingAirborne(const LiveAircraft& live) {
    // With no point after the front the answer is true; the same holds for the speed test below.
    if (live.track.size() <= 1) return true;
    return std::all_of(live.track.begin() + 1, live.track.end(), [](const TrackPoint& p) { return p.airborne; });
}

bool lf_allFollowingAtTakeOffSpeed(const LiveAircraft& live) {
    if (live.track.size() <= 1) return true;
    const double speed = gf_takeOffSpeedKt(live.category);
    return std::all_of(live.track.begin() + 1, live.track.end(), [&](const TrackPoint& p) { return p.gs >= speed; });
}

void LiveAircraft::prepareLiveryChange() {
    if (track.empty()) return;
    if (phase == g_phaseParked) {
        if (track.size() > 1) {
            gf_log(qel::format("{:8}: {} {} livery change stream.size: {} !", gf_standIdText(standId), callsign,
                               gf_utcClockText(), track.size()));
            // Points still waiting are dropped, as the aircraft keeps its stand; the copy then
            // gives the two points that a segment needs.
            track.resize(1);
        }
        TrackPoint copy = track.front();
        copy.stationary = true;
        track.front().stationary = true;
        track.front().track = position.heading * g_radToDeg;
        track.push_front(copy);
    } else {
        TrackPoint copy = track.front();
        // The new front lies where the aircraft is now, so that the re-created one goes on from
        // there toward its old target.
        copy.lat = position.latitude;
        copy.lon = position.longitude;
        copy.roll = position.bank;
        copy.altitude = position.altitude;
        if (track.front().lat == position.latitude && track.front().lon == position.longitude)
            track.front().stationary = true;
        track.push_front(copy);
    }
    // Due on the very next tick, so the segment is set up at once from the new front.
    track.front().dueTick = g_aiTick.load() + 1;
    simState = g_simRecreate;
}
