#pragma once
// The timing rules of track following, as plain computations over the values a segment set-up has at
// hand: when a live aircraft is due at its next point, how fast it flies the segment, how many
// synthetic points it gets when its reports stop and how those points move. Everything here runs
// once per segment, never per AI step.
#include <cstdint>
#include <optional>

#include "core/flightRecord.h"

// A segment is never shorter than this many AI steps (the step divisor is never below it).
inline constexpr int32_t g_minSegmentTicks = 25;
// The lower bound of the early and late limits, and what each relaxation takes off them.
inline constexpr int32_t g_baseLimitTicks = 1000;
inline constexpr int32_t g_limitRelaxTicks = 100;
// AI steps per nautical mile at one knot.
inline constexpr double g_ticksPerNmAtOneKnot = 360000.0;

// max(25, round(distanceNm × 360000 / speedKt)), computed in double and clamped into int32 before the
// conversion: a speed of 0, a negative or NaN value gives the longest segment instead of undefined
// behaviour.
int32_t gf_segmentTicks(double distanceNm, double speedKt);

// The segment count of a set-up: max(25, nextDue − aiTick), without overflow.
int32_t gf_stepCount(int32_t nextDue, int32_t aiTick);

// The re-timing rule: the due step planned `ticks` from now, clamped to [reportedDue − early,
// reportedDue + late] while real reports are flown (syntheticRunning false), used unchanged on
// synthetic points; never before aiTick. Works in 64 bits: a far reported due never wraps.
int32_t gf_retimedDue(int32_t aiTick, int32_t ticks, int32_t reportedDue, int32_t earlyLimit, int32_t lateLimit,
                      bool syntheticRunning);

// The due step of a stationary next point on the ground (it keeps its reported spacing from the front
// point, within the limits while real reports are flown).
int32_t gf_stationaryDue(int32_t aiTick, int32_t frontDue, int32_t nextDue, int32_t earlyLimit, int32_t lateLimit,
                         bool syntheticRunning);

// One relaxation of a limit: 100 less, not below 1000 (a limit already at or below 1000 stays).
int32_t gf_relaxedLimit(int32_t limit);

// The speed of a segment (kt): the mean of the two reported ground speeds, a negative one counted as
// 0; when both are 0, the speed that covers the distance between the reported due steps. At least
// 1 kt, so a segment's step count never divides by zero.
double gf_segmentSpeed(double frontGs, double nextGs, double distanceNm, int32_t frontDue, int32_t nextDue);

// What decides the synthetic points granted at the first track end after the last report.
struct TrackEndGrantInput {
    int32_t category = 2;
    bool categoryOptionOn = true;  // LIGHT_AIRCRAFT, HIGH_PERF_AIRCRAFT or HELICOPTERS for 0, 4, 5
    bool onGround = false;
    int32_t phase = 2;
    bool autoRangeAtTen = false;   // the automatic range is on and at its 10 nm step
    bool userPositionKnown = true;
    double distanceToUserNm = 0.0;
    double trafficRadiusNm = 40.0;
};
// 0 for a category switched off; on the ground 1 in phases 6 and 1, else 10; in the air 0 at the
// 10 nm automatic range, 8 while the user position is unknown, 0 from radius − 0.5 nm on, else 8.
int32_t gf_trackEndGrant(const TrackEndGrantInput& in);

// The motion state a synthetic point is made in.
struct SyntheticInput {
    int32_t phase = 2;
    bool onGround = false;
    bool landed = false;          // landing roll
    bool takeoffStarted = false;  // take-off run
    bool approaching = false;
    int32_t flareStage = 0;
    int32_t count = 1;            // the synthetic point's count (n − 1 more may follow)
};
// The point's ground speed and vertical speed by the rules of the landing roll, the take-off run,
// plain taxi and the air; stationary when it is not to move (a stationary copy, parked, plain taxi).
struct SyntheticSpeed {
    double gs = 0.0;
    std::optional<double> vs;     // set when the rule names one
    double altitudeChange = 0.0;  // feet, on a moving point of an approach or a climb-out
    bool stationary = false;
};
SyntheticSpeed gf_syntheticSpeed(const SyntheticInput& in, const TrackPoint& copy);

// Seconds between synthetic points (3 on the ground, 8 in the air) and the due step added to the
// copied point: a week when parked, 300 s while waiting after push back, else those seconds.
int32_t gf_syntheticSpacingSeconds(bool onGround);
int32_t gf_syntheticDueOffset(int32_t phase, bool onGround);

// The point halfway between two points: means of position, gs and altitude, the integer mean of the
// due steps, airborne by the mean altitude, never stationary. The other fields are the front's.
TrackPoint gf_midpoint(const TrackPoint& front, const TrackPoint& next);

// Take-off ground speed (kt) of a category; 0 for a rotorcraft (and out of range categories).
double gf_takeOffSpeedKt(int32_t category);
