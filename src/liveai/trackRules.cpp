/*
 * Works out when a live aircraft is due at its next track point, how fast it flies there, and how
 * the points added after its last report move. The functions share no state: each takes due steps,
 * speeds or flags and returns a value, so no call has to come before another. Due steps count
 * hundredths of a second in 32 bits; sums of them are made in 64 bits and clamped or halved back
 * into range. gf_segmentSpeed returns at least 1 kt, which keeps the division in gf_segmentTicks
 * away from zero.
 */
#include "liveai/trackRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr int32_t PARKED_PHASE = 6;
constexpr int32_t WAITING_AFTER_PUSH_PHASE = 1;
constexpr int32_t TAKE_OFF_PHASE = 3;
// 7 × 86400 seconds at 100 steps each.
constexpr int32_t WEEK_OF_TICKS = 60480000;
constexpr int32_t WAIT_AFTER_PUSH_SECONDS = 300;
constexpr double GROUND_SPACING_S = 3.0;
constexpr double AIR_SPACING_S = 8.0;

constexpr std::array<double, 6> TAKE_OFF_SPEED_KT = {90, 110, 140, 150, 220, 0};

int32_t lf_clampToInt(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Landing roll: the synthetic points slow down in steps.
double lf_rollOutSpeed(double gs) {
    if (gs >= 140) return 100;
    if (gs >= 100) return 80;
    if (gs >= 80) return 60;
    if (gs >= 60) return 30;
    return 20;
}

}  // namespace

int32_t gf_segmentTicks(double distanceNm, double speedKt) {
    constexpr double longest = std::numeric_limits<int32_t>::max();
    // Example: 2 nm at 120 kt take 2 × 360000 / 120 = 6000 steps, one minute.
    double ticks = distanceNm * g_ticksPerNmAtOneKnot / speedKt;
    if (std::isnan(ticks) || ticks > longest) ticks = longest;  // 0 kt, NaN: as long as a segment can be
    ticks = std::round(ticks);
    if (ticks < g_minSegmentTicks) return g_minSegmentTicks;
    return static_cast<int32_t>(std::min(ticks, longest));
}

int32_t gf_stepCount(int32_t nextDue, int32_t aiTick) {
    return lf_clampToInt(std::max<int64_t>(g_minSegmentTicks, int64_t{nextDue} - aiTick));
}

int32_t gf_retimedDue(int32_t aiTick, int32_t ticks, int32_t reportedDue, int32_t earlyLimit, int32_t lateLimit,
                      bool syntheticRunning) {
    int64_t due = int64_t{aiTick} + ticks;
    if (!syntheticRunning) {
        const int64_t latest = int64_t{reportedDue} + lateLimit;
        // With a reported due of 14000 and a late limit of 1000, a planned 16000 becomes 15000.
        // With a reported due of 18000 and an early limit of 1000 it becomes 17000.
        due = due > latest ? latest : std::max(due, int64_t{reportedDue} - earlyLimit);
    }
    return lf_clampToInt(std::max(due, int64_t{aiTick}));
}

int32_t gf_stationaryDue(int32_t aiTick, int32_t frontDue, int32_t nextDue, int32_t earlyLimit, int32_t lateLimit,
                         bool syntheticRunning) {
    const int64_t spacing = std::max<int64_t>(g_minSegmentTicks, int64_t{nextDue} - frontDue);
    // The later of aiTick + 25 and frontDue + spacing. Front 1000, next 1500: at step 1200 this is
    // 1500, at step 1600 it is 1625.
    const int64_t e = int64_t{aiTick} + std::max<int64_t>(g_minSegmentTicks, frontDue + spacing - aiTick);
    int64_t due;
    if (syntheticRunning) due = std::max<int64_t>(e, aiTick);
    else if (int64_t{nextDue} + lateLimit < e) due = std::max<int64_t>(int64_t{nextDue} + lateLimit, aiTick);
    else due = std::max({e, int64_t{nextDue} - earlyLimit, int64_t{aiTick}});
    return lf_clampToInt(due);
}

int32_t gf_relaxedLimit(int32_t limit) {
    // 1300 becomes 1200, and 1050 becomes 1000 rather than 950.
    return limit > g_baseLimitTicks ? std::max(g_baseLimitTicks, limit - g_limitRelaxTicks) : limit;
}

double gf_segmentSpeed(double frontGs, double nextGs, double distanceNm, int32_t frontDue, int32_t nextDue) {
    const double a = std::max(frontGs, 0.0);
    const double b = std::max(nextGs, 0.0);
    double v;
    if (a == 0.0 && b == 0.0) {
        const double spacing = std::max<double>(g_minSegmentTicks, static_cast<double>(nextDue) - static_cast<double>(frontDue));
        // The inverse of gf_segmentTicks: 0.5 nm in 6000 steps is 30 kt.
        v = distanceNm * g_ticksPerNmAtOneKnot / spacing;
    } else {
        v = (a + b) / 2;
    }
    // A NaN speed passes through the std::max calls above, so it has to be caught here.
    return std::isnan(v) ? 1.0 : std::max(v, 1.0);
}

int32_t gf_trackEndGrant(const TrackEndGrantInput& in) {
    const bool optionalCategory = in.category == 0 || in.category == 4 || in.category == 5;
    if (optionalCategory && !in.categoryOptionOn) return 0;
    // The automatic range and the distance to the user count in the air alone; an aircraft on the
    // ground is answered before they are looked at.
    if (in.onGround) return in.phase == PARKED_PHASE || in.phase == WAITING_AFTER_PUSH_PHASE ? 1 : 10;
    if (in.autoRangeAtTen) return 0;
    if (!in.userPositionKnown) return 8;
    return in.distanceToUserNm >= in.trafficRadiusNm - 0.5 ? 0 : 8;
}

SyntheticSpeed gf_syntheticSpeed(const SyntheticInput& in, const TrackPoint& copy) {
    SyntheticSpeed out;
    out.gs = copy.gs;
    if (copy.stationary || in.phase == PARKED_PHASE) {
        out.gs = 0;
        out.stationary = true;
        return out;
    }
    if (in.onGround) {
        if (in.landed) {
            // Fed back in, 145 kt steps down through 100, 80, 60 and 30 to 20 kt and stays there;
            // the roll does not reach 0.
            out.gs = lf_rollOutSpeed(copy.gs);
            out.vs = 0.0;
        } else if (in.takeoffStarted) {
            // Fed back in, a standing start runs through 40, 80, 110, 150, 170 and 180 kt, with a
            // climb rate from 150 kt on.
            const double gs = copy.gs;
            if (gs <= 30) out.gs = 40;
            else if (gs <= 60) out.gs = 80;
            else if (gs <= 100) out.gs = 110;
            else if (gs <= 140) out.gs = 150, out.vs = 600.0;
            else if (gs <= 160) out.gs = 170, out.vs = 1200.0;
            else out.gs = 180, out.vs = 2400.0;
        } else {
            out.gs = 0;  // plain taxi: the aircraft stops
            out.stationary = true;
            return out;
        }
    } else if (in.approaching) {
        // Counts below 4 keep the copied speed. The floor of 1 kt keeps a slowed point out of the
        // stationary branch below.
        if (in.count >= 4) out.gs = std::max(copy.gs * 0.9, 1.0);
    } else {
        out.gs = std::max(copy.gs * 0.95, 1.0);
    }
    // Runs after the speed rules, so in phase 3 the 1500 set here replaces a climb rate of the
    // take-off run. 25 ft a second is that same 1500 ft a minute: 200 ft over 8 s.
    if (out.gs > 0) {
        const double o = gf_syntheticSpacingSeconds(in.onGround);
        if (in.approaching && in.flareStage == 0) {
            out.vs = -667.0;
            out.altitudeChange = -o * 10.005;
        } else if (in.phase == TAKE_OFF_PHASE) {
            out.vs = 1500.0;
            out.altitudeChange = o * 25;
        }
    } else {
        out.stationary = true;
    }
    return out;
}

int32_t gf_syntheticSpacingSeconds(bool onGround) {
    return static_cast<int32_t>(onGround ? GROUND_SPACING_S : AIR_SPACING_S);
}

int32_t gf_syntheticDueOffset(int32_t phase, bool onGround) {
    if (phase == PARKED_PHASE) return WEEK_OF_TICKS;
    if (phase == WAITING_AFTER_PUSH_PHASE) return WAIT_AFTER_PUSH_SECONDS * 100;
    return gf_syntheticSpacingSeconds(onGround) * 100;
}

TrackPoint gf_midpoint(const TrackPoint& front, const TrackPoint& next) {
    TrackPoint mid = front;
    mid.lat = (front.lat + next.lat) / 2;
    mid.lon = (front.lon + next.lon) / 2;
    mid.gs = (front.gs + next.gs) / 2;
    mid.altitude = (front.altitude + next.altitude) / 2;
    // Added in 64 bits because two large due steps can exceed int32; 1000 and 1025 give 1012.
    mid.dueTick = static_cast<int32_t>((int64_t{front.dueTick} + next.dueTick) / 2);
    mid.airborne = mid.altitude > 0;
    if (!mid.airborne) mid.altitude = 0;
    mid.stationary = false;
    return mid;
}

double gf_takeOffSpeedKt(int32_t category) {
    return category >= 0 && category < static_cast<int32_t>(TAKE_OFF_SPEED_KT.size()) ? TAKE_OFF_SPEED_KT[category]
                                                                                       : 0.0;
}
