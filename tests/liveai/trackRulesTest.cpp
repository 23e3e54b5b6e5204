// Timing rules of track following: step counts, the re-timing rule and its limits, segment speed,
// the track-end grants, synthetic points and midpoints.
#include <gtest/gtest.h>

#include <limits>

#include "liveai/trackRules.h"

namespace {

// Sets nothing but the ground speed, so the tests below lean on the TrackPoint defaults for the
// rest; the midpoint test, for one, needs a default altitude of 0.
TrackPoint lf_pointAt(double gs) {
    TrackPoint p;
    p.gs = gs;
    return p;
}

// One step is 10 ms: 1 nm at 360 kt takes 10 s, which is 1000 steps, and 0.00125 nm at 1 kt takes
// 4.5 s, which is 450. Results under 25 are raised to 25, as with 0.001 nm at 360 kt, which would
// be a single step. Zero speed, NaN and distances too big for int32_t all give the largest
// int32_t.
TEST(SegmentTicks, FloorRoundingAndUnsafeSpeeds) {
    struct Row {
        const char* name;
        double distanceNm;
        double speedKt;
        int32_t expected;
    } rows[] = {
        {"one nm at 360 kt", 1.0, 360, 1000},
        {"slow speed, long segment", 0.00125, 1, 450},
        {"short segment takes 25", 0.001, 360, 25},
        {"zero distance takes 25", 0.0, 100, 25},
        {"zero speed is the longest, not a division fault", 1.0, 0, std::numeric_limits<int32_t>::max()},
        {"huge distance is clamped before the conversion", 1e12, 1, std::numeric_limits<int32_t>::max()},
        {"NaN is the longest", std::numeric_limits<double>::quiet_NaN(), 10, std::numeric_limits<int32_t>::max()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_segmentTicks(row.distanceNm, row.speedKt), row.expected);
    }
    // The same minimum of 25 holds for the difference of two steps: 110 - 100 is 10 and becomes
    // 25.
    EXPECT_EQ(gf_stepCount(110, 100), 25);
    EXPECT_EQ(gf_stepCount(5000, 100), 4900);
    // This difference does not fit in 32 bits, so it has to saturate and not wrap to a negative
    // count.
    EXPECT_EQ(gf_stepCount(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()),
              std::numeric_limits<int32_t>::max());
}

// The wanted step is aiTick + ticks, held between reportedDue - early and reportedDue + late, and
// then raised to aiTick if it lies in the past. For "too late", 1000 + 9000 = 10000 is cut to 3000
// + 1000 = 4000. The raise comes last: with aiTick 5000 the late limit of 4000 is already behind,
// and the answer is 5000. Synthetic points skip the limits. In the last row both the sum and the
// late limit would pass the int32_t maximum.
TEST(RetimedDue, ClampedToTheLimitsNeverInThePastFreeOnSyntheticPoints) {
    struct Row {
        const char* name;
        int32_t aiTick, ticks, reportedDue, early, late;
        bool synthetic;
        int32_t expected;
    } rows[] = {
        {"inside the limits", 1000, 2500, 3000, 1000, 1000, false, 3500},
        {"too late: the late limit", 1000, 9000, 3000, 1000, 1000, false, 4000},
        {"too early: the early limit", 1000, 100, 3000, 1000, 1000, false, 2000},
        {"raised limits let it arrive later", 1000, 9000, 3000, 3000, 5000, false, 8000},
        {"raised limits let it arrive earlier", 1000, 100, 3000, 3000, 3000, false, 1100},
        {"never before now", 5000, 25, 3000, 1000, 1000, false, 5000},
        {"late limit behind now still gives now", 5000, 9000, 3000, 1000, 1000, false, 5000},
        {"synthetic points: unclamped", 1000, 9000, 3000, 1000, 1000, true, 10000},
        {"synthetic points: early too", 1000, 25, 3000, 1000, 1000, true, 1025},
        {"no wrap past the last step", std::numeric_limits<int32_t>::max() - 10, 1000,
         std::numeric_limits<int32_t>::max(), 1000, 1000, false, std::numeric_limits<int32_t>::max()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_retimedDue(row.aiTick, row.ticks, row.reportedDue, row.early, row.late, row.synthetic),
                  row.expected);
    }
}

// The arguments are now, front, next, early limit, late limit and the synthetic flag.
TEST(StationaryDue, KeepsTheReportedSpacingWithinTheLimits) {
    // e = now + max(25, front + max(25, next - front) - now)
    EXPECT_EQ(gf_stationaryDue(1000, 1000, 1500, 1000, 1000, false), 1500);
    EXPECT_EQ(gf_stationaryDue(1000, 1000, 1010, 1000, 1000, false), 1025);  // spacing at least 25
    // The front still lies ahead of now, so its own due step counts: 3000 + 500 = 3500.
    EXPECT_EQ(gf_stationaryDue(1000, 3000, 3500, 1000, 1000, false), 3500);
    // Late: the front was reached 2000 steps after its time; the late limit holds next back.
    EXPECT_EQ(gf_stationaryDue(5000, 3000, 3500, 1000, 1000, false), 5000);
    // The spacing gives 500 + 100 = 600, long past, so the wish is 2000 + 25 = 2025. The late
    // limit 600 + 1000 = 1600 cuts that, and the last rule lifts it to now, 2000.
    EXPECT_EQ(gf_stationaryDue(2000, 500, 600, 1000, 1000, false), 2000);
    // A synthetic point has no late limit to cut it, so the minimum wait of 25 after now survives.
    EXPECT_EQ(gf_stationaryDue(9000, 3000, 3500, 1000, 1000, true), 9025);
}

// The floor of 1000 stops the shrinking but does not lift a limit that is already lower: 1050
// stops at 1000, while 900 stays 900.
TEST(RelaxedLimit, ShrinksByOneHundredDownToOneThousand) {
    EXPECT_EQ(gf_relaxedLimit(3000), 2900);
    EXPECT_EQ(gf_relaxedLimit(1050), 1000);
    EXPECT_EQ(gf_relaxedLimit(1000), 1000);
    EXPECT_EQ(gf_relaxedLimit(900), 900);
}

// Negative speeds count as 0 before the mean is taken, so -40 and 10 give 5. When both are 0, the
// speed comes from the distance: 0.01 nm in 360 steps (3.6 s) is 10 kt, and a spacing of 5 is
// counted as 25 steps, which gives 144 kt.
TEST(SegmentSpeed, MeanOrCoveredDistanceNeverBelowOneKnot) {
    struct Row {
        const char* name;
        double frontGs, nextGs, distanceNm;
        int32_t frontDue, nextDue;
        double expected;
    } rows[] = {
        {"mean of the two", 100, 140, 1, 0, 100, 120},
        {"both 0: distance over the reported spacing", 0, 0, 0.01, 0, 360, 10},
        {"both 0, spacing below 25 counts 25", 0, 0, 0.01, 0, 5, 144},
        {"both 0, no distance: 1 kt", 0, 0, 0, 0, 300, 1},
        {"negative gs counts as 0", -40, 10, 1, 0, 100, 5},
        {"both negative: the covered distance", -10, -20, 0.01, 0, 360, 10},
        {"slow mean at least 1 kt", 0.5, 0.5, 1, 0, 100, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double v = gf_segmentSpeed(row.frontGs, row.nextGs, row.distanceNm, row.frontDue, row.nextDue);
        EXPECT_DOUBLE_EQ(v, row.expected);
        // The speed feeds gf_segmentTicks, so each row also checks that the pair yields a positive
        // number of steps.
        EXPECT_GT(gf_segmentTicks(row.distanceNm, v), 0);
    }
}

// Fields a row leaves out keep the defaults of TrackEndGrantInput, so changing those defaults
// changes what the rows test. In the air the grant ends at the radius minus 0.5 nm, the edge
// itself included: 39.49 of 40 gives 8 and 39.5 gives 0. With an unknown user position the
// distance is ignored, so 4000 nm still gives 8.
TEST(TrackEndGrant, ByCategoryGroundPhaseAndUserDistance) {
    struct Row {
        const char* name;
        TrackEndGrantInput in;
        int32_t expected;
    } rows[] = {
        {"taxi", {.onGround = true, .phase = 2}, 10},
        {"parked", {.onGround = true, .phase = 6}, 1},
        {"waiting after push back", {.onGround = true, .phase = 1}, 1},
        {"air, well inside the radius", {.distanceToUserNm = 20, .trafficRadiusNm = 40}, 8},
        {"air, just inside the edge band", {.distanceToUserNm = 39.49, .trafficRadiusNm = 40}, 8},
        {"air, at radius - 0.5 nm", {.distanceToUserNm = 39.5, .trafficRadiusNm = 40}, 0},
        {"air, automatic range at 10 nm", {.autoRangeAtTen = true, .distanceToUserNm = 1}, 0},
        {"air, user position unknown", {.userPositionKnown = false, .distanceToUserNm = 4000}, 8},
        {"light category switched off", {.category = 0, .categoryOptionOn = false, .onGround = true}, 0},
        {"rotorcraft switched off in the air", {.category = 5, .categoryOptionOn = false}, 0},
        {"large ignores the option flag", {.category = 2, .categoryOptionOn = false, .onGround = true}, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gf_trackEndGrant(row.in), row.expected);
    }
}

// The speeds move in bands whose edges the rows pin: on the take-off run 160 kt still gives 170,
// while 161 gives 180 and doubles the climb rate. On roll out the result does not fall below 20,
// so 10 kt goes up to 20.
TEST(SyntheticSpeed, RollOutTakeOffRunTaxiAndAir) {
    struct Row {
        const char* name;
        SyntheticInput in;
        double gs;
        double expectedGs;
        // An empty value means that no vertical speed is given, which differs from an explicit 0.0
        // as on roll out.
        std::optional<double> expectedVs;
        bool stationary;
    } rows[] = {
        {"roll out 150", {.onGround = true, .landed = true}, 150, 100, 0.0, false},
        {"roll out 100", {.onGround = true, .landed = true}, 100, 80, 0.0, false},
        {"roll out 80", {.onGround = true, .landed = true}, 80, 60, 0.0, false},
        {"roll out 60", {.onGround = true, .landed = true}, 60, 30, 0.0, false},
        {"roll out 10", {.onGround = true, .landed = true}, 10, 20, 0.0, false},
        {"run 30", {.onGround = true, .takeoffStarted = true}, 30, 40, std::nullopt, false},
        {"run 60", {.onGround = true, .takeoffStarted = true}, 60, 80, std::nullopt, false},
        {"run 100", {.onGround = true, .takeoffStarted = true}, 100, 110, std::nullopt, false},
        {"run 140", {.onGround = true, .takeoffStarted = true}, 140, 150, 600.0, false},
        {"run 160", {.onGround = true, .takeoffStarted = true}, 160, 170, 1200.0, false},
        {"run 161", {.onGround = true, .takeoffStarted = true}, 161, 180, 2400.0, false},
        {"plain taxi stops", {.onGround = true}, 20, 0, std::nullopt, true},
        {"parked", {.phase = 6, .onGround = true}, 0, 0, std::nullopt, true},
        {"cruise slows by 5 %", {.phase = 4}, 400, 380, std::nullopt, false},
        {"cruise at least 1 kt", {.phase = 4}, 0.5, 1, std::nullopt, false},
        {"approach keeps its speed for the first three", {.phase = 4, .approaching = true, .count = 3}, 140, 140,
         -667.0, false},
        {"approach then slows by 10 %", {.phase = 4, .approaching = true, .count = 4}, 140, 126, -667.0, false},
        {"climb-out climbs", {.phase = 3}, 160, 152, 1500.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TrackPoint copy;
        copy.gs = row.gs;
        const SyntheticSpeed s = gf_syntheticSpeed(row.in, copy);
        EXPECT_DOUBLE_EQ(s.gs, row.expectedGs);
        EXPECT_EQ(s.vs, row.expectedVs);
        EXPECT_EQ(s.stationary, row.stationary);
    }
    // A copy of a stationary point stays stationary even in a phase that otherwise keeps moving.
    TrackPoint still;
    still.gs = 30;
    still.stationary = true;
    EXPECT_TRUE(gf_syntheticSpeed({.phase = 4}, still).stationary);
    EXPECT_DOUBLE_EQ(gf_syntheticSpeed({.phase = 4, .approaching = true, .count = 1}, lf_pointAt(140))
                         .altitudeChange, -8 * 10.005);
    // 1500 ft per minute is 25 ft per second, and 8 s of it is 200 ft; the 8 s match the 800 steps
    // of airborne spacing in the SyntheticDue test.
    EXPECT_DOUBLE_EQ(gf_syntheticSpeed({.phase = 3}, lf_pointAt(160)).altitudeChange, 8 * 25.0);
    // Same input as the approach above but for flareStage, which alone turns the descent into
    // level flight.
    EXPECT_DOUBLE_EQ(gf_syntheticSpeed({.phase = 4, .approaching = true, .flareStage = 2, .count = 1},
                                       lf_pointAt(140)).altitudeChange, 0.0);
}

TEST(SyntheticDue, WeekWhenParkedFiveMinutesAfterPushBackElseTheSpacing) {
    // At 100 steps per second, 60480000 is seven days and the 30000 below is five minutes. The
    // second argument is the on-ground flag.
    EXPECT_EQ(gf_syntheticDueOffset(6, true), 60480000);
    EXPECT_EQ(gf_syntheticDueOffset(1, true), 30000);
    EXPECT_EQ(gf_syntheticDueOffset(2, true), 300);
    EXPECT_EQ(gf_syntheticDueOffset(4, false), 800);
}

TEST(Midpoint, MeansAndAirborneByTheMeanAltitude) {
    TrackPoint a = lf_pointAt(10);
    a.lat = 47, a.lon = 8, a.dueTick = 101;
    TrackPoint b = lf_pointAt(20);
    b.lat = 47.002, b.lon = 8.004, b.dueTick = 200, b.stationary = true;
    TrackPoint m = gf_midpoint(a, b);
    EXPECT_DOUBLE_EQ(m.lat, 47.001);
    EXPECT_DOUBLE_EQ(m.lon, 8.002);
    EXPECT_DOUBLE_EQ(m.gs, 15);
    // The mean of 101 and 200 is 150.5, and the half step is dropped.
    EXPECT_EQ(m.dueTick, 150);
    EXPECT_FALSE(m.airborne);
    // One stationary end is not enough to make the midpoint stationary.
    EXPECT_FALSE(m.stationary);
    // No airborne flag is set on either end, so the flag of the new midpoint can only come from
    // the mean altitude of 150.
    b.altitude = 300;
    m = gf_midpoint(a, b);
    EXPECT_TRUE(m.airborne);
    EXPECT_DOUBLE_EQ(m.altitude, 150);
}

// Category 5 and numbers outside the table, such as 9, have no take-off speed and give 0.
TEST(TakeOffSpeed, PerCategory) {
    const double expected[] = {90, 110, 140, 150, 220, 0};
    for (int32_t c = 0; c < 6; ++c) EXPECT_DOUBLE_EQ(gf_takeOffSpeedKt(c), expected[c]) << c;
    EXPECT_DOUBLE_EQ(gf_takeOffSpeedKt(9), 0);
}

}  // namespace
