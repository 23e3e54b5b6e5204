#pragma once
// The rules of motion on the ground: the per-step turn toward a heading, how a turn ahead is flown
// (midpoint, curve, split on a speed change), the turn rate fitted to a segment, the throttle of the
// taxi and of the take-off run, and the turn-off that ends a landing roll. Per-segment computations,
// except the turn step, which is the per-step part.
#include <cstdint>

#include "core/bezier.h"
#include "core/geodesy.h"

// Half a degree: a heading this close to its target is not turned.
inline constexpr double g_turnDeadBandRad = 0.5 * 0.017453292519943295;
// One metre in nautical miles.
inline constexpr double g_nmPerMetre = 1.0 / 1852.0;

// One step of a ground turn from heading toward target (radians) at `rate` radians per step: the short
// way round, by at most the remaining angle, so a rate above the dead band never swings the nose
// around the target; nothing inside the dead band. The result is in [0, 2π).
double gf_turnToward(double heading, double target, double rate);

// How a segment set-up on the ground flies a turn of turnDeg degrees at the next point.
enum class GroundTurnPlan { Midpoint, Curve, Split };
struct GroundTurnInput {
    double turnDeg = 0.0;           // |turn at the next point|
    double distanceNm = 0.0;        // front to next
    double frontGs = 0.0;
    int32_t reportedSpacing = 0;    // max(25, next.dueTick − front.dueTick)
    bool frontDiffersFromNext2 = true;
};
GroundTurnPlan gf_groundTurnPlan(const GroundTurnInput& in);

// The quadratic curve from the origin (the present position) bending toward control and ending at end.
GroundCurve gf_makeGroundCurve(const LatLon& origin, const LatLon& control, const LatLon& end);

// A change of more than 5 kt between points at least 100 m apart is split by a midpoint.
bool gf_needsSpeedSplit(double frontGs, double nextGs, double distanceNm);

// The turn rate of a ground segment with a turn of angleDeg over `ticks` steps and distanceNm:
// faster for a sharp turn (and the limits raised for one of 90° or more), slower for a gentle one.
struct FittedTurnRate {
    double rate = 0.0;          // radians per step
    bool raiseLimits = false;   // early and late limits to at least 2000
};
FittedTurnRate gf_fitTurnRate(double turnRate, double angleDeg, int32_t ticks, double distanceNm);

// Throttle index on the ground outside the landing roll: idle while taxiing (a rotorcraft 4); during
// the take-off run full, or less at the first slow points of the run.
int32_t gf_groundThrottle(bool takeoffStarted, int32_t category, double frontGs, double nextGs);

// The landing roll ends when the heading is 15° or more off the touchdown heading, measured the short
// way round (a runway near north turns off only when the aircraft really turns).
bool gf_turnedOffRunway(double heading, double touchdownHeading);

// |a − b| in degrees, the short way round (0..180).
double gf_headingDifferenceDeg(double a, double b);
