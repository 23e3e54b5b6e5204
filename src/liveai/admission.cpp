// Track point admission: what a report's point does to the track, by the aircraft's phase.
#include <cmath>

#include "airportdata/standUse.h"
#include "airportdata/stands.h"
#include "core/geodesy.h"
#include "core/log.h"
#include "liveai/liveAircraft.h"
#include "realtraffic/reportQueue.h"

namespace {
constexpr std::size_t s_maxTrackPoints = 200;
constexpr double s_sameSpotDeg = 0.00015;
constexpr double s_standRadiusNm = 0.0458963282937365;     // 85 m
constexpr double s_leaveStandNm = 0.10799136069114472;     // 200 m
constexpr double s_standMoveNm = 0.0016198704103671706;    // 3 m
constexpr double s_restartSearchNm = 0.011879049676025918; // 22 m
constexpr int32_t s_restartSearchTicks = 1500;             // 15 s of due steps


bool lf_samePlace(const TrackPoint& a, const TrackPoint& b) { return a.lat == b.lat && a.lon == b.lon; }

// |angle| in degrees between a heading (radians) and the course from one point to another.
double lf_offCourseDeg(double heading, const TrackPoint& from, const TrackPoint& to) {
    return std::fabs(gf_angleDiff(heading, gf_initialBearing(gf_pointAt(from), gf_pointAt(to)))) * g_radToDeg;
}

bool lf_reportAtStand(LiveAircraft& live, TrackPoint& point);

// A restart after a stop: the stationary points after the last moving one go when it is recent or
// near; a stop on top of a stop cuts an all-stationary track to its first point.
void lf_trimStop(LiveAircraft& live, const TrackPoint& point) {
    auto& track = live.track;
    if (point.airborne || track.empty() || !track.back().stationary) return;
    if (!point.stationary) {
        if (track.size() < 3) return;
        // At most the five points before the last are searched: with 10 points, i runs from 8 down
        // to 4. Stopping at 1 keeps the unsigned i from wrapping.
        const std::size_t lowest = track.size() >= 7 ? track.size() - 6 : 1;
        for (std::size_t i = track.size() - 2; i >= lowest; --i) {
            if (track[i].stationary) continue;
            if (track.back().dueTick - track[i].dueTick < s_restartSearchTicks ||
                gf_distanceNm(gf_pointAt(track[i]), gf_pointAt(point)) <= s_restartSearchNm)
                track.erase(track.begin() + static_cast<std::ptrdiff_t>(i) + 1, track.end());
            return;
        }
        return;
    }
    // Without this cut, repeated stops would pile up to s_maxTrackPoints, where addTrackPoint
    // removes the aircraft.
    for (const TrackPoint& p : track)
        if (!p.stationary) return;
    track.resize(1);
}

// Keeps due ticks strictly rising: a point due at 500 behind one due at 520 moves to 521.
void lf_keepDueOrder(const LiveAircraft& live, TrackPoint& point) {
    if (!live.track.empty() && live.track.back().dueTick >= point.dueTick) point.dueTick = live.track.back().dueTick + 1;
}

// Tells real movement from position scatter. True lets the caller append the point; false means it
// ends here, as scatter or because the aircraft is being removed.
bool lf_reportAtStand(LiveAircraft& live, TrackPoint& point) {
    live.reportAtStand = true;
    const double d = gf_distanceNm(gf_pointAt(point), {live.standLatitude, live.standLongitude});
    const double radius = s_standRadiusNm * (live.previousPhase == g_phaseToStand ? 2.0 : 1.0);
    bool leave = false;
    if (d <= radius) {
        live.standTime = gf_standClockNow();
        // Still reported on its stand: it holds the stand again (a silence had released it).
        if (Stand* stand = gf_findStandByNumber(g_stands, live.standId)) stand->occupied = true;
        // A last distance of 0 means no baseline yet; the first report sets it, so a constant
        // position offset does not count as movement.
        if (live.standDistanceLast == 0.0) {
            live.standDistanceFirst = live.standDistanceLast = d;
            live.standMoves = 0;
            live.leftStand = false;
            return false;
        }
        // With a half wingspan of 18 m and a baseline of 5 m, reports at 8.5, 12 and 15.5 m count
        // three steps and 10.5 m, past the needed 9 m, so the aircraft leaves; one jump to 24 m
        // does it too.
        if (d >= live.standDistanceLast + s_standMoveNm) {
            ++live.standMoves;
            live.standDistanceLast = d;
            const double moved = d - live.standDistanceFirst;
            leave = (live.standMoves >= 3 && moved >= live.halfWingspanNm / 2.0) || moved > live.halfWingspanNm;
            if (!leave) {
                live.leftStand = false;
                return false;
            }
        } else {
            // Moving in restarts the count, but the last counted distance stays, so swinging back
            // out to it adds no step.
            if (d <= live.standDistanceLast - s_standMoveNm) live.standMoves = 0;
            live.leftStand = false;
            return false;
        }
    } else if (live.phase == g_phaseToStand) {
        // Reported away from the stand it was bound for: it taxies on and the stand is free again.
        live.setPhase(g_phaseTaxi);
        gf_freeStand(live.standId, live.hexid);
        live.standId = 0;
        live.cargoStand = false;
        point.stationary = false;
        return true;
    } else if (d <= s_leaveStandNm) {
        leave = true;
    } else {
        gf_removeAiAircraft(live);
        return false;
    }
    point.stationary = false;
    live.leftStand = true;
    // vacateStand reads the phase for its towing test, so it has to run before setPhase.
    if (live.previousPhase != g_phaseParked) {
        live.vacateStand();
        live.setPhase(g_phaseParked);
    }
    return true;
}
}  // namespace

void LiveAircraft::resetExtension() {
    syntheticPoints = 0;
    earlyLimitTicks = 3000;
    lateLimitTicks = takeoffStarted ? 5000 : 3000;
}

// The point comes by value because the checks rewrite its speed, due tick and stationary mark
// before it is stored. Each phase either finishes with the point and returns, or breaks to the
// common tail, which appends it.
void LiveAircraft::addTrackPoint(TrackPoint point) {
    if (track.size() > s_maxTrackPoints) {
        gf_removeAiAircraft(*this);
        return;
    }
    switch (phase) {
    case g_phaseNew:
        if (!checkStationary(point)) return;
        lf_keepDueOrder(*this, point);
        track.push_back(point);
        return;
    case g_phaseToStand:
    case g_phaseParked:
        // Readiness is tested first because lf_reportAtStand changes the phase and the stand,
        // which must not happen before the aircraft is ready.
        if (simState < g_simReady || !lf_reportAtStand(*this, point)) return;
        break;
    case g_phasePushBack: {
        if (pushBackStep != 2) return;
        double direction = 0.0;
        if (point.heading) {
            direction = *point.heading;
        } else {
            if (point.track == 0.0) return;
            direction = point.track * g_degToRad;
        }
        pushTurnRight = gf_angleDiff(position.heading, direction) > 0.0;
        pushTurnKnown = true;
        return;
    }
    case g_phaseWaitAfterPush: {
        const double d = gf_distanceNm(gf_pointAt(point), {position.latitude, position.longitude});
        // With a half wingspan of 0.01 nm, a distance of 0.03 is enough if the last report was
        // nearer, and anything above 0.06 is enough regardless.
        if (!((d > 2.75 * halfWingspanNm && d > phaseOneDistance) || d > 6.0 * halfWingspanNm)) {
            phaseOneDistance = d;
            return;
        }
        point.stationary = false;
        if (syntheticPoints > 0) {
            // Pulled forward before lf_keepDueOrder runs; otherwise a lone synthetic point due far
            // ahead would push the new point behind it.
            if (!track.empty()) track.front().dueTick = g_aiTick.load() + 1;
            resetExtension();
        }
        pushTurnKnown = false;
        pushBackStep = 0;
        setPhase(g_phaseTaxi);
        break;
    }
    default:
        if (approaching || landed) {
            if (!checkTurnBack(point)) return;
        } else {
            if (!checkStationary(point)) return;
            if (syntheticPoints > 0) {
                // The synthetic points may have carried the aircraft past this report; following
                // it would mean turning back, so it is dropped and the extension goes on.
                if (!onGround && !track.empty() && lf_offCourseDeg(position.heading, track.back(), point) >= 100.0)
                    return;
                resetExtension();
            }
        }
        break;
    }
    // The common tail.
    lf_trimStop(*this, point);
    // Runs after the trim, so that the due tick of an erased stop no longer delays the new point.
    lf_keepDueOrder(*this, point);
    // One fast reading on the ground does not start a take-off: speeds of 20 then 45 leave the
    // aircraft taxiing, 45 then 50 start the roll.
    if (!takeoffStarted && onGround && simState == g_simReady && !track.empty()) {
        const TrackPoint& last = track.back();
        if (landed && last.airborne && point.airborne) {
            // It climbs away from its landing roll: a touch and go.
            setPhase(g_phaseTaxi);
            takeoffStarted = true;
            setThrottle(3);
            setSpoilers(true);
            setFlaps(1);
            approaching = landedHere = goAround = false;
            setLights(AiLights{1, 1, 1, 1, 1, 1, 1});
            earlyLimitTicks = 3000;
            lateLimitTicks = 5000;
        } else if ((point.airborne || (point.gs >= 43.0 && last.gs >= 43.0)) && phase == g_phaseTaxi) {
            beginTakeOffRoll();
        }
    }
    track.push_back(point);
    // A standing aircraft sets off at once: its old point falls due on the next tick and takes the
    // new speed instead of the speed of a stop.
    if (track.size() == 2 && track.front().stationary && !point.stationary) {
        track.front().dueTick = g_aiTick.load() + 1;
        track.front().gs = point.gs;
    }
}

// False rejects the point. A standstill is implausible in the air or during a fast take-off run,
// so such a report is dropped, not stored as a stop.
bool LiveAircraft::checkStationary(TrackPoint& point) const {
    if (track.empty()) return true;
    const TrackPoint& last = track.back();
    if (lf_samePlace(point, last)) point.stationary = true;
    if (category == g_catRotorcraft) return true;
    const auto fails = [&](double lastSpeed) {
        return point.airborne || (simState == g_simReady && !onGround) ||
               (takeoffStarted && point.gs > 0.0 && last.gs >= lastSpeed);
    };
    if (point.stationary) {
        if (fails(30.0)) return false;
        point.gs = 0.0;
        return true;
    }
    if (std::fabs(point.lat - last.lat) <= s_sameSpotDeg && std::fabs(point.lon - last.lon) <= s_sameSpotDeg) {
        if (fails(50.0)) return false;
        // The copy brings the old dueTick along, so the caller must run lf_keepDueOrder
        // afterwards. It also keeps the old place, so creeping adds up: steps of 0.0001 degrees
        // count as movement on the second.
        point = last;
        point.gs = 0.0;
        point.stationary = true;
        return true;
    }
    if (point.gs == 0.0 && (point.airborne || takeoffStarted) && last.gs >= 50.0) return false;
    return true;
}

bool LiveAircraft::checkTurnBack(TrackPoint& point) {
    if (track.empty()) return true;
    if (lf_samePlace(point, track.back())) return false;
    if (track.size() >= 2) {
        // Seen from the last point, the new one lies behind the heading, so the last one would
        // lead too far. Up to two such points go, but one stays.
        if (lf_offCourseDeg(position.heading, track.back(), point) >= 90.0) {
            track.pop_back();
            if (track.size() >= 2 && lf_offCourseDeg(position.heading, track.back(), point) >= 90.0) track.pop_back();
        }
    } else {
        const double off = lf_offCourseDeg(position.heading, track.front(), point);
        if (approaching) {
            if (off >= 90.0) return false;
        } else if (off >= 150.0) {
            if (syntheticPoints > 0) return false;
            // A landed aircraft that turns round begins its new leg where it is now, not at the
            // old target.
            TrackPoint here = track.front();
            here.lat = position.latitude;
            here.lon = position.longitude;
            here.dueTick = g_aiTick.load() + 1;
            track.assign(1, here);
        }
    }
    if (syntheticPoints > 0) resetExtension();
    const TrackPoint& last = track.back();
    // Popping may have bared an older point at this very place.
    if (lf_samePlace(point, last)) {
        point.stationary = true;
        return true;
    }
    point.stationary = false;
    // Above 40 the speed may not rise again: 70 after 60 becomes 60, while 38 after 30 stays.
    if (point.gs > 40.0 && point.gs > last.gs) point.gs = last.gs;
    return true;
}

void LiveAircraft::vacateStand() {
    if (syntheticPoints > 0) {
        if (phase == g_phaseParked && landedHere && !track.empty()) {
            // With the front point due a week after tick 1000, elapsed at tick 91000 is 90000:
            // below the 150000 of g_catLarge, so towed, but not below the 90000 of g_catBuzjets.
            const int64_t elapsed = static_cast<int64_t>(g_aiTick.load()) - track.front().dueTick + g_weekOfTicks;
            const int64_t limit = category == g_catHeavy ? 360000 : category == g_catLarge ? 150000
                                  : category == g_catBuzjets ? 90000 : 0;
            if (elapsed < limit) towed = true;
        }
        // Cleared only after the towing test, which needs it.
        landedHere = false;
        if (phase == g_phaseParked && !track.empty()) track.front().dueTick = g_aiTick.load() + 1;
        resetExtension();
    }
    if (!airline.empty() && cargo == cargoStand) {
        learnStand(g_weekSlot.load(), true);
    }
    gf_freeStand(standId, hexid);
}

void LiveAircraft::beginTakeOffRoll() {
    if (towed) gf_logWarning("towed aircraft takes-off?");
    takeoffStarted = true;
    setThrottle(0);
    setSpoilers(false);
    setFlaps(1);
    approaching = false;
    landedHere = false;
    goAround = false;
    setLights(AiLights{1, 1, 1, 1, 1, 1, 0});
    lateLimitTicks = 5000;
    earlyLimitTicks = 3000;
    if (!airline.empty()) gf_hookLearnSoftOption(standView());
}
