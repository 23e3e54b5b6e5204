// The per-step integration of a live aircraft: only additions, wraps and, on a curve, one curve point.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "liveai/airRules.h"
#include "liveai/groundRules.h"
#include "liveai/liveAircraft.h"

namespace {

double lf_wrap(double heading) {
    if (heading >= g_twoPi) return heading - g_twoPi;
    if (heading < 0.0) return heading + g_twoPi;
    return heading;
}

}  // namespace

// Advances one step in two halves: first heading and ground position, from the fixed steps or from
// the curve, then pitch, bank and altitude according to the state of flight. The order lets the
// second half override the first only where they share nothing but the longitude wrap at the end.
void LiveAircraft::moveOneFrame() {
    if (!curveActive()) {
        switch (phase) {
        case g_phasePushBack:
        case g_phaseWaitAfterPush:
        case g_phaseTaxi:
            if (headingTurn) position.heading = gf_turnToward(position.heading, segmentCourse, turnRateWork);
            break;
        case g_phaseToStand: position.heading = gf_turnToward(position.heading, segmentCourse, turnRateWork); break;
        default: position.heading = lf_wrap(position.heading + headingStep); break;
        }
        // While waiting after the push the aircraft may still finish its turn, but it stays on the
        // spot.
        if (phase != g_phaseWaitAfterPush) {
            position.latitude += latStep;
            position.longitude += lonStep;
        }
    } else {
        curveT = std::min(curveT + curveTStep, 0.999999);
        LatLon point;
        double tangent = 0.0;
        // Without a point, position and heading stay as they are for this step, although curveT
        // has already moved on.
        if (!gf_bezierPoint(curve, curveT, point, tangent)) {
            gf_log(qel::format("{} error in curve at index: {:.2F}", callsign, curveT));
        } else {
            position.latitude = point.latitude;
            position.longitude = point.longitude;
            // Pushed back, the tail leads: the nose points against the way along the curve.
            if (phase == g_phasePushBack) tangent = lf_wrap(tangent + std::numbers::pi);
            position.heading = gf_turnToward(position.heading, tangent, turnRateWork);
        }
    }

    if (phase == g_phaseTakeOff) {
        climbOutStep();
    } else {
        // Runs before the steps are added, so a new flare stage already shapes this step's
        // altitude and pitch.
        if (agl <= 400 && approaching && !onGround) flareStep();
        if (noseLowering) {
            position.pitch += pitchStep;
            // A smaller pitch is more nose up, so lowering the nose adds to it until the resting
            // pitch is passed. The clamp then ends both the lowering and the flare.
            if (position.pitch > staticPitch) {
                position.pitch = staticPitch;
                pitchStep = 0.0;
                position.bank = 0.0;
                bankStep = 0.0;
                noseLowering = false;
                flareStage = 0;
            }
            position.bank += bankStep;
        } else if (flareStage != 0) {
            position.bank += bankStep;
            position.altitude += altitudeStep;
            position.pitch = std::max(position.pitch + pitchStep, g_flarePitchLimitRad);
        } else if (onGround) {
            position.pitch = staticPitch;
            position.bank = 0.0;
        } else {
            position.bank += bankStep;
            position.altitude += altitudeStep;
            position.pitch += pitchStep;
        }
    }
    // Crossing the 180 degree meridian, 180.1 becomes -179.9.
    if (position.longitude > 180.0) position.longitude -= 360.0;
    if (position.longitude < -180.0) position.longitude += 360.0;
}

void LiveAircraft::climbOutStep() {
    // The counter runs down through zero: from 1 upwards the aircraft rotates and its altitude is
    // left alone here, from 0 downwards it climbs.
    const int32_t c = --climbCounter;
    if (c >= 1) {  // rotation
        onGround = false;
        if (position.pitch > rotationPitch) position.pitch += pitchStep;
        return;
    }
    position.bank += bankStep;
    if (position.pitch > climbPitch) position.pitch += (climbPitch - rotationPitch) / std::max(climbTicks, 1);
    const ClimbOutStep step = gf_climbOutStep(c);
    if (step.gearUp) setGear(false);
    position.altitude += altitudeStep * step.altitudeShare;
    // More than 300 steps into the climb and with the climb pitch reached, the pitch is frozen;
    // take-off ends once 800 ft above ground are reached too.
    if (c < -300 && position.pitch <= climbPitch) {
        pitchStep = 0.0;
        if (agl >= 800) {
            setThrottle(category == g_catRotorcraft ? 4 : 3);
            setPhase(g_phaseAirborne);
            climbCounter = 1;
        }
    }
}

// Until the flare begins, height is taken above the park airport's elevation if one is known,
// otherwise above the ground below. Steps and vertical speed change only when the stage does.
void LiveAircraft::flareStep() {
    double h = agl;
    if (flareStage == 0) {
        if (!fieldElevation) {
            const ParkAirportView park = gf_parkAirportView();
            if (park.isSet()) fieldElevation = park.elevationFt;
        }
        if (fieldElevation) h = position.altitude - *fieldElevation;
        heightAboveField = h;
    }
    const int32_t stage = gf_flareNextStage(flareStage, h, agl, staticCgHeightFt);
    if (stage == flareStage) return;
    // Spreads the remaining pitch change evenly over flareTicks; the lower bound of 1 prevents a
    // division by zero.
    if (stage == 1) pitchStep = (g_flarePitchLimitRad - position.pitch) / std::max(flareTicks, 1);
    if (stage == 3) setThrottle(0);
    const FlareStageSetting setting = gf_flareStageSetting(stage);
    altitudeStep = setting.altitudeStep;
    if (!track.empty()) track.front().vs = setting.vs;
    if (stage != 1) fieldElevation.reset();
    flareStage = stage;
}
