/*
 * Computes the numbers and decisions of flight in the air from plain arguments, keeping no state,
 * so each result depends on its inputs alone. Step functions divide what remains by the steps
 * left, counting at least one, and pitch and bank are then held to a limit per category. Decision
 * functions answer with an empty optional or None where the current setting should stay.
 * LiveAircraft's air segment code applies the results and keeps the flags and indices that it
 * passes back in on the next call.
 */
#include "liveai/airRules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/geodesy.h"

namespace {

// Degrees; the accessors convert.
constexpr std::array<double, 6> MAX_BANK_DEG = {40, 35, 30, 20, 90, 75};
// Per 10 ms step, so 0.02 allows 2 degrees a second.
constexpr std::array<double, 6> MAX_BANK_STEP_DEG = {0.035, 0.0275, 0.02, 0.015, 0.1, 0.06};
constexpr std::array<double, 6> MAX_PITCH_STEP_DEG = {0.01, 0.0085, 0.0075, 0.005, 0.03, 0.03};

double lf_byCategory(const std::array<double, 6>& table, int32_t category) {
    // A category outside 0 to 5 takes entry 2, for example 30 degrees of bank.
    const std::size_t i = category >= 0 && category < 6 ? static_cast<std::size_t>(category) : 2;
    return table[i] * g_degToRad;
}

constexpr double STANDARD_QNH = 1013.0;

}  // namespace

double gf_maxBankRad(int32_t category) { return lf_byCategory(MAX_BANK_DEG, category); }
double gf_maxBankStepRad(int32_t category) { return lf_byCategory(MAX_BANK_STEP_DEG, category); }
double gf_maxPitchStepRad(int32_t category) { return lf_byCategory(MAX_PITCH_STEP_DEG, category); }

double gf_approachDescentRate(double agl, double frontVs, double nextVs, int32_t qnhHpa) {
    if (agl <= 100) return -600;
    // Rates of -700 and -800 at 1023 hPa give -750 - 60 = -810; the cap below keeps the descent at
    // 601 or steeper.
    const double x = (nextVs + frontVs) / 2 - (qnhHpa - STANDARD_QNH) * 6;
    return std::min(x, -601.0);
}

DescentStep gf_touchdownDescent(int32_t qnhHpa, bool parkAirportSet, double parkElevationFt, double altitude,
                                int32_t steps, double approachRate) {
    // Aims straight at the field: from 400 ft to an elevation of 100 ft in 3000 steps is -0.1 ft a
    // step. Otherwise a fixed rate is used, which is also returned for the caller to store.
    if (qnhHpa <= 1013 && parkAirportSet) return {(parkElevationFt - altitude) / std::max(steps, 1), std::nullopt};
    return gf_descentAtRate(qnhHpa < 1014 ? -601.0 : approachRate);
}

double gf_cruiseAltitudeStep(double nextAltitude, double altitude, int32_t steps, double agl, double maxClimbStepFt) {
    const double s = (nextAltitude - altitude) / std::max(steps, 1);
    if (agl > 1000) return std::min(s, maxClimbStepFt);
    // At 1000 ft or lower the step is raised to at least 0.2 ft, so an aircraft not on approach
    // does not sink, unless the climb limit is smaller.
    return std::min(std::max(s, 0.2), maxClimbStepFt);
}

double gf_climbAltitudeStep(double nextAltitude, double altitude, int32_t steps, double maxClimbStepFt) {
    if (nextAltitude <= altitude) return 0;
    return std::min((nextAltitude - altitude) / std::max(steps, 1), maxClimbStepFt);
}

double gf_airPitchStep(double nextVs, double pitch, int32_t steps, int32_t category) {
    const double d = nextVs >= 0 ? std::min(nextVs, 2400.0) : std::max(nextVs, -3000.0) * 0.5;
    // Climbing makes the target more negative: a rate of 1200 gives -3 - 4.4 = -7.4 degrees.
    // Descent counts half, so -1200 gives -0.8.
    const double target = (-3.0 - (d / 600) * 2.2) * g_degToRad;
    const double limit = gf_maxPitchStepRad(category);
    return std::clamp((target - pitch) / std::max(steps, 1), -limit, limit);
}

double gf_bankStepForTurn(double turnRad, int32_t steps, double bank, int32_t category) {
    const double maxBank = gf_maxBankRad(category);
    // Bank has the opposite sign to the turn and equals its angle up to the limit: a 45 degree
    // turn in category 2 asks for -30 degrees.
    const double target = -std::clamp(turnRad, -maxBank, maxBank);
    const double limit = gf_maxBankStepRad(category);
    return std::clamp((target - bank) / std::max(steps, 1), -limit, limit);
}

ClimbOutStep gf_climbOutStep(int32_t c) {
    if (c >= 0) return {0.0, false};
    if (c >= -99) return {0.1, false};
    if (c >= -199) return {0.2, false};
    if (c >= -299) return {0.5, false};
    // The flag is true at exactly -300, so a counter falling by one raises it once.
    return {1.0, c == -300};
}

// Advances at most one stage per call and never goes back. With a cgHeightFt of 10 the thresholds
// are 40, 30, 20 and 13 ft.
int32_t gf_flareNextStage(int32_t stage, double heightAboveField, double agl, double cgHeightFt) {
    switch (stage) {
    case 0: return std::min(heightAboveField, agl) <= cgHeightFt + 30 ? 1 : 0;
    case 1: return agl <= cgHeightFt + 20 ? 2 : 1;
    case 2: return agl <= cgHeightFt + 10 ? 3 : 2;
    case 3: return agl <= cgHeightFt + 3 ? 4 : 3;
    default: return stage;
    }
}

FlareStageSetting gf_flareStageSetting(int32_t stage) {
    switch (stage) {
    // The two values agree at 100 steps a second: -0.1 ft a step is about -600 ft a minute.
    case 1: return {-0.1, -601};
    case 2: return {-0.075, -450};
    case 3: return {-0.05, -300};
    default: return {-0.025, -150};
    }
}

double gf_approachHeightFt(int32_t category) { return category >= 1 && category <= 3 ? 2050 : 625; }

std::optional<int32_t> gf_cruiseThrottle(double frontVs, int32_t throttleIndex, int32_t category) {
    const bool rotorcraft = category == 5;
    // Rates above -250 and up to 400 change nothing, which keeps the throttle from switching back
    // and forth.
    if (frontVs <= -250 && throttleIndex == 3) return rotorcraft ? 4 : 2;
    if (frontVs > 400 && throttleIndex == 4) return rotorcraft ? 4 : 3;
    return std::nullopt;
}

CruiseGearFlaps gf_cruiseGearFlaps(double agl, double frontVs, int32_t flapsIndex) {
    if (agl >= 2400) return {true, 0};
    if (frontVs > 100) return {};
    if (agl >= 2000) return {false, flapsIndex == 0 ? std::optional<int32_t>(1) : std::nullopt};
    // One notch per call, so flaps go from 0 to 1 and reach 2 on the following call.
    if (flapsIndex == 0) return {false, 1};
    if (flapsIndex == 1) return {false, 2};
    return {};
}

ApproachAction gf_approachAction(double frontVs, bool approaching, bool parkWithinTenNm, bool goAroundSent) {
    if (frontVs <= -250)
        return !approaching && parkWithinTenNm ? ApproachAction::BeginApproach : ApproachAction::None;
    // An approach that levels off away from the park airport falls through to a go-around; near
    // it, only a climb above 600 does.
    if (frontVs <= 600 && (!approaching || parkWithinTenNm)) return ApproachAction::None;
    return goAroundSent ? ApproachAction::None : ApproachAction::GoAround;
}
