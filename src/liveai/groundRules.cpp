/*
 * Turns headings, distances, speeds and step counts into decisions for ground movement: a new
 * heading, a turn plan, a curve, a rate or a throttle index. The functions keep no state between
 * calls and change none of their arguments, so the caller stores each result and may ask in any
 * order. Heading differences go through gf_angleDiff, which keeps them right across north.
 */
#include "liveai/groundRules.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MIDPOINT_MIN_DISTANCE_NM = 0.02699784017278618;  // 50 m
constexpr double MIDPOINT_MAX_GS_KT = 43;
// Steps are 10 ms long, so this is six seconds.
constexpr int32_t MIDPOINT_MIN_SPACING_TICKS = 600;
constexpr double TURN_OFF_DEG = 15;

// Corrects by one full turn at most, so the angle passed in must lie less than a turn outside the
// range.
double lf_wrap(double angle) {
    if (angle >= g_twoPi) angle -= g_twoPi;
    else if (angle < 0) angle += g_twoPi;
    return angle;
}

}  // namespace

double gf_turnToward(double heading, double target, double rate) {
    const double remaining = gf_angleDiff(heading, target);
    if (std::fabs(remaining) <= g_turnDeadBandRad) return heading;
    const double step = std::min(std::fabs(rate), std::fabs(remaining));
    return lf_wrap(heading + (remaining > 0 ? step : -step));
}

// The order of the tests decides. A 90° turn 0.05 nm ahead at 20 kt with 700 ticks gets Midpoint;
// with 500 ticks it falls through to Curve, or to Split if frontDiffersFromNext2 is false. At 170°
// and 500 ticks it is Split.
GroundTurnPlan gf_groundTurnPlan(const GroundTurnInput& in) {
    if (in.turnDeg <= 3) return GroundTurnPlan::Split;
    if (in.turnDeg > 45 && in.distanceNm > MIDPOINT_MIN_DISTANCE_NM && in.frontGs <= MIDPOINT_MAX_GS_KT &&
        in.reportedSpacing >= MIDPOINT_MIN_SPACING_TICKS)
        return GroundTurnPlan::Midpoint;
    if (in.turnDeg <= 160 && in.frontDiffersFromNext2) return GroundTurnPlan::Curve;
    return GroundTurnPlan::Split;
}

GroundCurve gf_makeGroundCurve(const LatLon& origin, const LatLon& control, const LatLon& end) {
    // A degree of longitude shrinks with latitude; the origin's cosine serves all three points,
    // which suits short distances only.
    const double east = std::cos(origin.latitude * g_degToRad) * g_metresPerDegreeLat;
    GroundCurve c;
    c.originLat = origin.latitude;
    c.originLon = origin.longitude;
    c.tStart = 0;
    c.endNorth = (end.latitude - origin.latitude) * g_metresPerDegreeLat;
    c.endEast = east * (end.longitude - origin.longitude);
    c.tEnd = 1;
    c.controlEast = east * (control.longitude - origin.longitude);
    c.controlNorth = (control.latitude - origin.latitude) * g_metresPerDegreeLat;
    return c;
}

bool gf_needsSpeedSplit(double frontGs, double nextGs, double distanceNm) {
    // One moving end is enough, so braking from 20 kt to 0 can still be split.
    if (!(frontGs > 0) && !(nextGs > 0)) return false;
    return std::fabs(frontGs - nextGs) > 5 && distanceNm * 1852 >= 100;
}

FittedTurnRate gf_fitTurnRate(double turnRate, double angleDeg, int32_t ticks, double distanceNm) {
    FittedTurnRate out{turnRate, false};
    if (angleDeg == 0 || !(distanceNm > 0) || !(turnRate > 0)) return out;
    // Steps the turn takes at the plain rate (the angle in degrees against the rate in radians per step).
    const double k = std::max(1.0, std::round(angleDeg / turnRate / 100));
    const double r = ticks / k;
    if (angleDeg > 45) {
        out.rate = turnRate * std::min(r, std::min(angleDeg, 90.0) / 30);
        out.raiseLimits = angleDeg >= 90;
    } else {
        const double f = r < 1.2 ? r : std::min({r, r * 10 / angleDeg, r * 30 * (1.0 / 1852) / distanceNm});
        // With ticks at 0, f is 0 too, and the plain rate stays instead of a division by zero.
        if (f != 0) out.rate = turnRate / f;
    }
    return out;
}

int32_t gf_groundThrottle(bool takeoffStarted, int32_t category, double frontGs, double nextGs) {
    if (category == 5) return 4;
    if (!takeoffStarted) return 0;
    // Both speeds must be low to get past this line. From there the faster demand wins: 18 and 22
    // kt give 1, while 18 and 26 kt give 2.
    if (!(frontGs < 25 && nextGs < 30)) return 4;
    if (frontGs >= 20 || nextGs >= 25) return 2;
    if (frontGs >= 15 || nextGs >= 20) return 1;
    return 0;
}

double gf_headingDifferenceDeg(double a, double b) { return std::fabs(gf_angleDiff(a, b)) * g_radToDeg; }

bool gf_turnedOffRunway(double heading, double touchdownHeading) {
    return gf_headingDifferenceDeg(heading, touchdownHeading) >= TURN_OFF_DEG;
}
