// Set-up of a segment in the air: altitude, pitch, heading and bank steps, lights and the cruise,
// approach and go-around configurations.
#include <algorithm>
#include <cmath>

#include "airportdata/parkAirport.h"
#include "core/geodesy.h"
#include "liveai/airRules.h"
#include "liveai/liveAircraft.h"
#include "liveai/track.h"
#include "liveai/trackRules.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/weatherReader.h"
#include "simlink/commandQueues.h"

namespace {

constexpr double HIGH_LIGHTS_FT = 10000;
constexpr double APPROACH_RANGE_NM = 10;


constexpr AiLights HIGH_LIGHTS{.nav = 1, .beacon = 1, .landing = 0, .taxi = 0, .strobes = 0, .logo = 0, .cabin = 1};
constexpr AiLights LOW_LIGHTS{.nav = 1, .beacon = 1, .landing = 1, .taxi = 1, .strobes = 1, .logo = 1, .cabin = 1};

}  // namespace

// Needs at least two track points: it turns the stretch from track[0] to track[1] into per-step
// increments, spread over the AI steps left until track[1] is due, and then picks the
// configuration by height. Heading and bank are recomputed on every call, altitude and pitch only
// outside the flare.
void LiveAircraft::airSegment() {
    if (phase != g_phaseTakeOff && phase != g_phaseAirborne) setPhase(g_phaseAirborne);
    {
        const TrackPoint& next = track[1];
        targetAirspeed = next.tas;
        targetVs = next.vs;
    }
    // A non-zero flare stage leaves the altitude and pitch steps as they are, so a new segment
    // cannot undo the flare.
    if (flareStage == 0) {
        const int32_t n = gf_stepCount(track[1].dueTick, g_aiTick.load());
        TrackPoint& front = track[0];
        TrackPoint& next = track[1];
        if (!front.airborne && !next.airborne) {
            descendToGroundPoints();
        } else if (!front.airborne) {
            altitudeStep = gf_climbAltitudeStep(next.altitude, position.altitude, n, maxClimbStepFt);
        } else if (!next.airborne) {
            const ParkAirportView park = gf_parkAirportView();
            const DescentStep d = gf_touchdownDescent(g_qnhHpa.load(), park.isSet(), park.elevationFt,
                                                      position.altitude, n, approachDescentRate());
            altitudeStep = d.altitudeStep;
            // An empty d.vs means the step was interpolated to the field elevation; the reported
            // rate then stays in next.vs.
            if (d.vs) next.vs = targetVs = *d.vs;
            setGear(true);
        } else if (!approaching) {
            altitudeStep = gf_cruiseAltitudeStep(next.altitude, position.altitude, n, agl, maxClimbStepFt);
        } else if (front.altitude != next.altitude || agl > 1000 || front.vs + next.vs > 100) {
            // Plain interpolation serves while the reports differ in altitude, the aircraft is
            // above 1000 ft or the two rates together show a climb.
            altitudeStep = (next.altitude - position.altitude) / n;
        } else {
            // Low on the approach with equal reported altitudes, interpolation would hold the
            // aircraft near that level, so it sinks at the approach rate. The rate is stored in
            // the point because the pitch step below reads it there.
            const double v = approachDescentRate();
            next.vs = targetVs = v;
            altitudeStep = gf_descentAtRate(v).altitudeStep;
        }
        if (phase != g_phaseTakeOff) {
            const TrackPoint& now = track[1];  // the descent may have skipped to a later point
            pitchStep = gf_airPitchStep(now.vs, position.pitch, gf_stepCount(now.dueTick, g_aiTick.load()), category);
        }
    }

    // Fetched again, with a new step count, because descendToGroundPoints may have erased points
    // and retimed the next one.
    const TrackPoint& front = track[0];
    const TrackPoint& next = track[1];
    const int32_t n = gf_stepCount(next.dueTick, g_aiTick.load());
    const double reportedTurnBelow = approaching ? 2000 : 1000;
    double turn;
    // The reported heading counts only near the ground, below 2000 ft on approach or 1000 ft
    // otherwise, and only when a roll came with it; otherwise the turn comes from turnAtNextPoint.
    if (next.trueHeadingFromAdsb && next.roll && next.heading && agl < reportedTurnBelow)
        turn = gf_angleDiff(position.heading, *next.heading);
    else
        turn = turnAtNextPoint();
    headingStep = turn / n;
    // A reported roll is reached at the next point without a category limit; a bank derived from
    // the turn is limited.
    if (next.roll) bankStep = (*next.roll - position.bank) / n;
    else setBankStep(turn, n);

    // The two flags exclude each other, so a light set is sent once per crossing of 10000 ft. The
    // return keeps the approach and cruise rules from running up here.
    if (front.altitude >= HIGH_LIGHTS_FT) {
        if (!highLightsSet) {
            highLightsSet = true;
            lowLightsSet = false;
            setLights(HIGH_LIGHTS);
            setThrottle(category == g_catRotorcraft ? 4 : 3);
            setGear(false);
            setFlaps(0);
        }
        return;
    }
    if (!lowLightsSet) {
        lowLightsSet = true;
        highLightsSet = false;
        setLights(LOW_LIGHTS);
    }
    if (agl <= gf_approachHeightFt(category)) approachConfiguration();
    else cruiseConfiguration();
}

// Handles an aircraft still in the air whose next two points are both on the ground. The summed
// vertical rates of the whole track decide between a late-reported take-off and a landing.
void LiveAircraft::descendToGroundPoints() {
    double climb = 0.0;
    for (const TrackPoint& p : track) climb += p.vs;
    if (!approaching && climb > 100) {
        // A take-off reported late: fly on to the first airborne point instead of down to the runway.
        const int32_t last = static_cast<int32_t>(std::min<std::size_t>(track.size() - 1, 10));
        // j counts points, so j = 3 tests track[2], the first one after the known ground point,
        // and j = 10 tests track[9].
        for (int32_t j = 3; j <= last; ++j)
            if (skipToAirbornePoint(j)) {
                setGear(true);
                return;
            }
        // With no airborne point to skip to, it climbs at the reported rate or 601, whichever is
        // greater.
        TrackPoint& next = track[1];
        next.vs = std::max(next.vs, 601.0);
        targetVs = next.vs;
        altitudeStep = gf_descentAtRate(next.vs).altitudeStep;
    } else {
        const double v = approachDescentRate();
        track[1].vs = targetVs = v;
        altitudeStep = gf_descentAtRate(v).altitudeStep;
    }
    setGear(true);
}

// Makes the n-th point the next one by erasing those between it and the front: with n = 4,
// track[1] and track[2] go and the old track[3] becomes track[1]. On false the track is unchanged.
bool LiveAircraft::skipToAirbornePoint(int32_t n) {
    if (n < 2 || track.size() < static_cast<std::size_t>(n) || !track[n - 1].airborne) return false;
    track.erase(track.begin() + 1, track.begin() + (n - 1));
    // The segment now spans another distance, so the due tick is renewed before the step count
    // below is taken from it.
    retimeNextPoint(gf_segmentTicks(gf_distanceNm(gf_pointAt(track[0]), gf_pointAt(track[1])), segmentSpeed()));
    const TrackPoint& next = track[1];
    altitudeStep = next.altitude > position.altitude
                       ? gf_climbAltitudeStep(next.altitude, position.altitude,
                                              gf_stepCount(next.dueTick, g_aiTick.load()), maxClimbStepFt)
                       : 0.0;
    return true;
}

double LiveAircraft::approachDescentRate() const {
    return gf_approachDescentRate(agl, track[0].vs, track[1].vs, g_qnhHpa.load());
}

void LiveAircraft::setBankStep(double turn, int32_t n) {
    bankStep = gf_bankStepForTurn(turn, n, position.bank, category);
}

// Reached above the approach height and below 10000 ft. Clearing approaching lets a later descent
// begin an approach again.
void LiveAircraft::cruiseConfiguration() {
    lf_relaxLimits(*this);
    gf_queueCabinLights(objectId, 1);
    takeoffStarted = false;
    approaching = false;
    const double vs = track[0].vs;
    if (const auto throttle = gf_cruiseThrottle(vs, throttleIndex, category)) setThrottle(*throttle);
    const CruiseGearFlaps gearFlaps = gf_cruiseGearFlaps(agl, vs, flapsIndex);
    if (gearFlaps.gearUp) setGear(false);
    if (gearFlaps.flaps) setFlaps(*gearFlaps.flaps);
}

void LiveAircraft::approachConfiguration() {
    gf_queueCabinLights(objectId, 0);
    const ParkAirportView park = gf_parkAirportView();
    const bool parkNear = park.isSet() && gf_distanceNm({position.latitude, position.longitude},
                                                        {park.latitude, park.longitude}) <= APPROACH_RANGE_NM;
    // BeginApproach needs approaching to be false and GoAround needs goAround to be false; each
    // case sets its own flag and clears the other, so neither repeats on the next segment.
    switch (gf_approachAction(track[0].vs, approaching, parkNear, goAround)) {
    case ApproachAction::None: return;
    case ApproachAction::BeginApproach:
        setThrottle(category == g_catRotorcraft ? 4 : 1);
        setFlaps(3);
        setGear(true);
        g_coupledSearchQueue.push_back(hexid);
        approaching = true;
        goAround = false;
        // Its stand is chosen anew after the landing.
        gf_freeStand(standId, hexid);
        standLatitude = standLongitude = standHeading = 0.0;
        standId = 0;
        cargoStand = false;
        climbCounter = 1;
        // In 10 ms steps: 50 s after a take-off that cruiseConfiguration has not yet cleared, else
        // 30 s.
        lateLimitTicks = takeoffStarted ? 5000 : 3000;
        earlyLimitTicks = 3000;
        return;
    case ApproachAction::GoAround:
        lf_relaxLimits(*this);
        setThrottle(4);
        setGear(false);
        goAround = true;
        approaching = false;
        setFlaps(0);
        // Hands altitude and pitch back to airSegment, which skips them during a flare.
        flareStage = 0;
        return;
    }
}
