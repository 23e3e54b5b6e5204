#pragma once
// The per-category attitude limits and the rules of flight in the air (descent toward a touchdown,
// climb, pitch and bank steps, the climb-out after rotation, the flare and the configurations of
// cruise and approach) as computations over the values of one segment set-up or one AI step.
#include <cstdint>
#include <optional>

// Per-category limits in radians (categories 0..5; others read as category 2).
double gf_maxBankRad(int32_t category);
double gf_maxBankStepRad(int32_t category);   // per AI step
double gf_maxPitchStepRad(int32_t category);  // per AI step, in the air

// Steady descent of an approach (ft/min): −600 within 100 ft of the ground, else the mean of the two
// reported vertical speeds corrected by the QNH, at most −601.
double gf_approachDescentRate(double agl, double frontVs, double nextVs, int32_t qnhHpa);

// The altitude step toward a touchdown point: with QNH 1013 or lower and a park airport set, down to
// its elevation over the segment; otherwise a descent rate (−601 below QNH 1014, else the approach
// rate) that also becomes the point's and the sent vertical speed.
struct DescentStep {
    double altitudeStep = 0.0;  // feet per AI step
    std::optional<double> vs;   // ft/min, when a rate was chosen
};
DescentStep gf_touchdownDescent(int32_t qnhHpa, bool parkAirportSet, double parkElevationFt, double altitude,
                                int32_t steps, double approachRate);
// A descent rate as its step: v / 6000 feet per AI step.
inline DescentStep gf_descentAtRate(double vsFpm) { return {vsFpm / 6000.0, vsFpm}; }

// Both points airborne, not approaching: toward the next altitude, capped by the category's largest
// climb step; at or below 1000 ft above ground never down and at least 0.2 ft per step up.
double gf_cruiseAltitudeStep(double nextAltitude, double altitude, int32_t steps, double agl, double maxClimbStepFt);
// Front on the ground, next airborne: up toward the next altitude, capped; 0 when not higher.
double gf_climbAltitudeStep(double nextAltitude, double altitude, int32_t steps, double maxClimbStepFt);

// Pitch step toward the attitude of the next point's vertical speed (negative pitch is nose up),
// limited to the category's largest pitch change per step.
double gf_airPitchStep(double nextVs, double pitch, int32_t steps, int32_t category);
// Bank step toward the bank of a turn without reported roll: the target banks against the turn,
// both limited by the category.
double gf_bankStepForTurn(double turnRad, int32_t steps, double bank, int32_t category);

// One climb-out step after the rotation, by the climb counter's new value c (c ≤ 0): the share of the
// altitude step flown, and whether the gear goes up on this step.
struct ClimbOutStep {
    double altitudeShare = 0.0;
    bool gearUp = false;
};
ClimbOutStep gf_climbOutStep(int32_t c);

// Flare: the stage entered from `stage` at these heights (h above the field, agl above the ground,
// both in feet, cg the static CG height), or `stage` itself when none is entered.
int32_t gf_flareNextStage(int32_t stage, double heightAboveField, double agl, double cgHeightFt);
// What a stage sets: the altitude step and the vertical speed of the point being flown to.
struct FlareStageSetting {
    double altitudeStep;  // feet per AI step
    double vs;            // ft/min
};
FlareStageSetting gf_flareStageSetting(int32_t stage);
// The flare's nose-up limit: 4 degrees (negative pitch).
inline constexpr double g_flarePitchLimitRad = -4.0 * 0.017453292519943295;

// The height above ground (ft) at or below which the approach configuration applies.
double gf_approachHeightFt(int32_t category);

// Cruise throttle by the front point's vertical speed: the new index, or none to keep it.
std::optional<int32_t> gf_cruiseThrottle(double frontVs, int32_t throttleIndex, int32_t category);
// Cruise gear and flaps by height: gear up with flaps 0 from 2400 ft; flaps 1 from 2000 ft when level
// and up; below that, level or descending, one flap setting more (0 → 1, 1 → 2).
struct CruiseGearFlaps {
    bool gearUp = false;
    std::optional<int32_t> flaps;
};
CruiseGearFlaps gf_cruiseGearFlaps(double agl, double frontVs, int32_t flapsIndex);

// The approach configuration's decision by the front point's vertical speed.
enum class ApproachAction { None, BeginApproach, GoAround };
ApproachAction gf_approachAction(double frontVs, bool approaching, bool parkWithinTenNm, bool goAroundSent);
