// Set-up of a segment on the ground: how a turn ahead is flown, the in-place turn, the throttle, the
// take-off decision and the landing roll.
#include <algorithm>
#include <cmath>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/timeText.h"
#include "liveai/arrival.h"
#include "liveai/groundRules.h"
#include "liveai/liveAircraft.h"
#include "liveai/track.h"
#include "liveai/trackRules.h"
#include "simlink/commandQueues.h"

namespace {


constexpr double TAKE_OFF_DECISION_GS_KT = 43;
constexpr double CLIMBING_VS_FPM = 256;
constexpr double ROLL_OUT_SLOW_KT = 90;

constexpr AiLights TURN_OFF_LIGHTS{.nav = 1, .beacon = 1, .landing = 0, .taxi = 1, .strobes = 0, .logo = 1, .cabin = 1};

}  // namespace

// Except when parked or pushing back, the track needs at least two points. A turn can be planned
// only with a third, moving point, and only above 3 degrees; otherwise the segment may just be
// split for a change of speed. Timing comes last, since the steps before it can change the track.
void LiveAircraft::groundSegmentSetUp() {
    if (phase == g_phaseParked) return lf_parkedSetUp(*this);
    if (phase == g_phasePushBack || phase == g_phaseWaitAfterPush) return lf_pushBackSetUp(*this);
    if (!track[1].stationary) {
        if (track.size() >= 3 && !track[2].stationary) {
            const double turnDeg = std::fabs(turnAtNextPoint()) * g_radToDeg;
            if (turnDeg > 3) {
                const TrackPoint& front = track[0];
                const TrackPoint& next = track[1];
                const TrackPoint& next2 = track[2];
                GroundTurnInput in;
                in.turnDeg = turnDeg;
                in.distanceNm = gf_distanceNm(gf_pointAt(front), gf_pointAt(next));
                in.frontGs = front.gs;
                in.reportedSpacing = gf_stepCount(next.dueTick, front.dueTick);
                // False when the point after next lies exactly on the front point, as when the
                // track goes out and straight back.
                in.frontDiffersFromNext2 = front.lat != next2.lat || front.lon != next2.lon;
                switch (gf_groundTurnPlan(in)) {
                case GroundTurnPlan::Midpoint: lf_insertMidpoint(*this); break;
                case GroundTurnPlan::Curve:
                    setGroundCurve();
                    // The angle was measured before setGroundCurve erased the corner point;
                    // measuring it now would give the turn at a different point. The references
                    // front, next and next2 are out of date here too.
                    curveTurnDeg = turnDeg;
                    break;
                case GroundTurnPlan::Split: splitOnSpeedChange(); break;
                }
            } else {
                splitOnSpeedChange();
            }
        } else if (track.size() >= 3 || syntheticPoints <= 0) {
            splitOnSpeedChange();
        }
        // A curve already turns the nose, so the separate heading turn is used only without one
        // and only for more than 3 degrees between nose and course.
        if (!curveActive()) {
            headingTurnDeg = gf_headingDifferenceDeg(segmentCourse, position.heading);
            headingTurn = headingTurnDeg > 3;
        } else {
            headingTurn = false;
        }
    }
    lf_arrivalTrigger(*this);
    groundTiming();
}

// Needs three points. The curve starts at the aircraft's actual position rather than at the front
// point, so it joins without a jump.
void LiveAircraft::setGroundCurve() {
    const TrackPoint& front = track[0];
    const TrackPoint& next = track[1];
    TrackPoint& next2 = track[2];
    // A missing speed beyond the corner becomes the mean of the two before it: 10 and 6 kt give 8.
    if (next2.gs == 0) next2.gs = (next.gs + front.gs) / 2;
    setCurve(gf_makeGroundCurve({position.latitude, position.longitude}, gf_pointAt(next), gf_pointAt(next2)));
    curveT = 0.0;
    track.erase(track.begin() + 1);  // the aircraft rounds the corner toward the point after it
}

void LiveAircraft::splitOnSpeedChange() {
    const TrackPoint& front = track[0];
    const TrackPoint& next = track[1];
    if (gf_needsSpeedSplit(front.gs, next.gs, gf_distanceNm(gf_pointAt(front), gf_pointAt(next)))) lf_insertMidpoint(*this);
}

// n is the number of steps for the segment and must be above zero, since several rates are divided
// by it.
void lf_groundSegment(LiveAircraft& live, int32_t n) {
    const TrackPoint& front = live.track[0];
    const TrackPoint& next = live.track[1];
    if (live.phase == g_phaseAirborne || live.phase == g_phaseParked) live.setPhase(g_phaseTaxi);
    else if (live.takeoffStarted) live.setThrottle(gf_groundThrottle(true, live.category, front.gs, next.gs));
    else if (live.landed) live.landingRollStep();
    else live.setThrottle(gf_groundThrottle(false, live.category, front.gs, next.gs));
    if (!live.landed && !live.takeoffStarted) lf_relaxLimits(live);
    if (live.flareStage == 0 && live.phase != g_phaseTakeOff) {
        live.position.pitch = live.staticPitch;
        live.pitchStep = 0.0;
        live.position.bank = 0.0;
        live.bankStep = 0.0;
    }
    // The curve parameter runs from 0 to 1 over the segment: with 40 steps it grows by 0.025 each.
    if (live.curveActive()) live.curveTStep = 1.0 / n;
    // On the path to its stand the nose reaches the stand heading by the time the aircraft is there.
    if (live.phase == g_phaseToStand)
        live.turnRateWork =
            std::max(live.turnRateWork, std::fabs(gf_angleDiff(live.position.heading, live.segmentCourse)) / n);
    // A push-back moves the aircraft tail first, so a speed of 3 kt becomes a target of -3.
    live.targetAirspeed = live.phase == g_phasePushBack ? -next.gs : next.gs;

    if (!live.takeoffStarted || live.phase == g_phaseTakeOff || front.gs < TAKE_OFF_DECISION_GS_KT) return;
    // The take-off: at the first point that no longer climbs, only when the whole rest flies fast and
    // airborne; when every following point climbs, at once.
    for (std::size_t i = 1; i < live.track.size(); ++i) {
        if (live.track[i].vs > CLIMBING_VS_FPM) continue;
        if (lf_allFollowingAtTakeOffSpeed(live) && lf_allFollowingAirborne(live)) {
            live.altitudeStep = live.maxClimbStepFt;
            live.takeOff();
        }
        return;
    }
    // The climb to the next point is spread over the segment, 200 ft in 50 steps being 4 ft each;
    // the minimum of 0.1 ft keeps the rate positive.
    live.altitudeStep = lf_allFollowingAirborne(live)
                            ? std::max(next.altitude - live.position.altitude, 0.1) / n
                            : live.maxClimbStepFt;
    live.takeOff();
}

void LiveAircraft::takeOff() {
    climbCounter = rotationTicks;
    // Spreads the rotation evenly over rotationTicks; the lower bound of 1 avoids a division by
    // zero.
    pitchStep = (rotationPitch - position.pitch) / std::max(rotationTicks, 1);
    position.bank = 0.0;
    bankStep = 0.0;
    // Covers a take-off that had no roll before it.
    if (!takeoffStarted) beginTakeOffRoll();
    setPhase(g_phaseTakeOff);
    const ParkAirportView park = gf_parkAirportView();
    // The destination is logged only for departures from the park airport with both ends known.
    const bool fromHere = !origin.empty() && !destination.empty() && origin == park.iata;
    gf_logIndented(qel::format("{:8} took-off{} {}", callsign, fromHere ? " to " + destination : std::string(),
                               gf_currentTime()));
    clearCurve();
    headingStep = 0.0;
    if (landed) {  // touch and go
        landed = false;
        approaching = false;
        landedHere = false;
        setThrottle(4);
        setSpoilers(false);
        setFlaps(1);
    }
}

// lf_groundSegment calls this while landed is set and no take-off has begun. Above 90 kt nothing
// changes, below it spoilers and flaps are reduced, and leaving the runway heading ends the roll.
void LiveAircraft::landingRollStep() {
    if (gf_turnedOffRunway(position.heading, touchdownHeading)) {
        setFlaps(0);
        // Ends the landing roll: later segments get their throttle from gf_groundThrottle.
        landed = false;
        touchdownHeading = 0.0;
        setThrottle(category == g_catRotorcraft ? 4 : 0);
        setSpoilers(false);
        if (category != g_catLight) gf_setControlsOnObject(objectId, ControlsData{0.0, 0.0, 0.0});
        setLights(TURN_OFF_LIGHTS);
        return;
    }
    if (track[0].gs > ROLL_OUT_SLOW_KT) return;
    setSpoilers(false);
    if (category != g_catLight) gf_setControlsOnObject(objectId, ControlsData{0.0, 0.0, 0.0});
    setFlaps(1);
}
