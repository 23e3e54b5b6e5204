#include "liveai/track.h"

#include <cmath>

#include "core/format.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "core/timeText.h"
#include "realtraffic/reportQueue.h"

namespace {
constexpr int32_t s_minSegmentTicks = 25;

LatLon lf_at(const TrackPoint& point) { return {point.lat, point.lon}; }

double lf_wrap(double heading) {
    if (heading >= g_twoPi) return heading - g_twoPi;
    if (heading < 0.0) return heading + g_twoPi;
    return heading;
}

// The limits of the due steps relax toward their plain value of 10 s.
void lf_relaxLimits(LiveAircraft& live) {
    if (live.earlyLimitTicks > 1000) live.earlyLimitTicks = std::max(1000, live.earlyLimitTicks - 100);
    if (live.lateLimitTicks > 1000) live.lateLimitTicks = std::max(1000, live.lateLimitTicks - 100);
}

// A straight segment: speeds, climb and turn spread evenly over the steps to the next point.
void lf_straightSegment(LiveAircraft& live, const TrackPoint& next, int32_t n) {
    live.targetAirspeed = next.airborne ? (next.tas > 0.0 ? next.tas : next.gs) : next.gs;
    live.targetVs = next.vs;
    live.headingStep = gf_angleDiff(live.position.heading, live.segmentCourse) / n;
    live.altitudeStep = next.airborne ? (next.altitude - live.position.altitude) / n : 0.0;
}
}  // namespace

void lf_advanceTrack(LiveAircraft& live) {
    for (;;) {
        if (live.track.size() < 2) {
            if (live.phase != g_phaseParked) gf_hookLearnSoftOption(live.standView());
            gf_removeAiAircraft(live);
            return;
        }
        // An aeroplane in the air does not stand still: points at which it would are skipped.
        if (!live.onGround && live.track[1].stationary && live.category != g_catRotorcraft) {
            live.track.erase(live.track.begin() + 1);
            continue;
        }
        lf_nextTrackSegment(live);
        return;
    }
}

void lf_nextTrackSegment(LiveAircraft& live) {
    live.clearCurve();
    TrackPoint& front = live.track.front();
    TrackPoint& next = live.track[1];
    if (!next.stationary && next.lat == front.lat && next.lon == front.lon) next.stationary = true;
    if (!next.stationary) live.segmentCourse = gf_initialBearing(lf_at(front), lf_at(next));
    if (next.stationary) {
        live.latStep = live.lonStep = 0.0;
        if (!live.landed && !live.takeoffStarted) lf_relaxLimits(live);
    } else {
        const int32_t n = std::max(s_minSegmentTicks, next.dueTick - g_aiTick.load());
        live.latStep = (next.lat - live.position.latitude) / n;
        live.lonStep = (next.lon - live.position.longitude) / n;
        lf_straightSegment(live, next, n);
    }
    live.track.pop_front();
}

void LiveAircraft::moveOneFrame() {
    if (!curveActive()) {
        switch (phase) {
        case g_phasePushBack:
        case g_phaseWaitAfterPush:
        case g_phaseTaxi:
        case g_phaseToStand:
            // On the ground the nose points along the segment.
            position.heading = segmentCourse;
            break;
        default: position.heading = lf_wrap(position.heading + headingStep); break;
        }
        if (phase != g_phaseWaitAfterPush) {
            position.latitude += latStep;
            position.longitude += lonStep;
        }
    }
    if (!onGround) position.altitude += altitudeStep;
    if (position.longitude > 180.0) position.longitude -= 360.0;
    if (position.longitude < -180.0) position.longitude += 360.0;
}

void LiveAircraft::prepareLiveryChange() {
    if (track.empty()) return;
    if (phase == g_phaseParked) {
        if (track.size() > 1) {
            gf_log(qel::format("{:8}: {} {} livery change stream.size: {} !", gf_standIdText(standId), callsign,
                               gf_utcClockText(), track.size()));
            track.resize(1);
        }
        TrackPoint copy = track.front();
        copy.stationary = true;
        track.front().stationary = true;
        track.front().track = position.heading * g_radToDeg;
        track.push_front(copy);
    } else {
        TrackPoint copy = track.front();
        copy.lat = position.latitude;
        copy.lon = position.longitude;
        copy.roll = position.bank;
        copy.altitude = position.altitude;
        if (track.front().lat == position.latitude && track.front().lon == position.longitude)
            track.front().stationary = true;
        track.push_front(copy);
    }
    track.front().dueTick = g_aiTick.load() + 1;
    simState = g_simRecreate;
}
